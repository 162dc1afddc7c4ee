// Prints vcsm's bash completion script; with --keys, the operation keys one per line.
#include <cstring>
#include <iostream>

#include "app/completion.h"
#include "app/operation_table.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--keys") == 0) {
    for (const app::Operation& op : app::operation_table()) std::cout << op.key << '\n';
    return 0;
  }
  std::cout << app::bash_completion();
  return 0;
}
