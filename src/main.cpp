// vcsm: snapshots, power and DNS records of a vSphere installation, from the terminal.
#include <sys/prctl.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "app/diagnostic_log.h"
#include "app/dotenv.h"
#include "app/json_document.h"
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
  app::Args& args = std::get<app::Args>(outcome);

  terminal::NewtDialogs dialogs;
  // Under --json standard output carries the document alone; the lines go to standard error.
  terminal::Console& console =
      args.json ? terminal::Console::errors() : terminal::Console::standard();
  app::RunSettings settings{.can_ask = isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1,
                            .program = argv[0]};
  app::RunRecord record;
  app::JsonDocument document(args);
  if (args.json) settings.reporter = document.reporter(console);
  const int status = app::run_with_top_level_handler(
      [&] { app::main_interactive(args, dialogs, console, settings, &record); }, console, std::cerr,
      &record, args.scripted());
  if (args.json) document.write(std::cout, record);
  return status;
}
