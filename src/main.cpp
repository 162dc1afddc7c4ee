// vcsm: snapshots, power and DNS records of a vSphere installation, from the terminal.
#include <sys/prctl.h>

#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "app/diagnostic_log.h"
#include "app/dotenv.h"
#include "app/main_interactive.h"
#include "app/options.h"
#include "app/top_level_handler.h"
#include "terminal/console.h"
#include "terminal/interrupt.h"
#include "terminal/newt_dialogs.h"

// Before the top-level handler takes over, only a failed allocation can throw, and ending at
// once is the right answer to it.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  // The Vault token and the vCenter password live in this process's memory: a crash
  // must not write them to disk in a core dump.
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  terminal::install_interrupt_handler();
  app::setup_diagnostic_log(std::cerr);
  app::load_dotenv();

  auto outcome = app::parse_options(std::vector<std::string>(argv, argv + argc));
  if (auto* exit = std::get_if<app::OptionsExit>(&outcome)) {
    std::cout << exit->out << std::flush;
    std::cerr << exit->err << std::flush;
    return exit->status;
  }
  vcenter::Args& args = std::get<vcenter::Args>(outcome);

  terminal::NewtDialogs dialogs;
  terminal::Console& console = terminal::Console::standard();
  return app::run_with_top_level_handler([&] { app::main_interactive(args, dialogs, console); },
                                         console, std::cerr);
}
