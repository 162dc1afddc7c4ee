#pragma once
// The command line: parsed into app::Args, or into the decision to end the process
// (help: status 0; a command-line error: status 2) together with what to print.
#include <string>
#include <variant>
#include <vector>

#include "app/args.h"

namespace app {

struct OptionsExit {
  int status = 0;
  std::string out;  // for standard output (the help)
  std::string err;  // for standard error (usage and the error)
};

using OptionsOutcome = std::variant<app::Args, OptionsExit>;

// `argv` as main received it, argv[0] being the program's name.
OptionsOutcome parse_options(const std::vector<std::string>& argv);

// Every option as it may be typed: its short form ("-h", or empty), its long form
// ("--help") and whether it takes a value. Shell completion is made from it.
struct OptionSpelling {
  std::string short_form;
  std::string long_form;
  bool takes_value = false;
};
std::vector<OptionSpelling> option_spellings();

std::string usage_line(const std::string& program);
std::string help_text(const std::string& program);

}  // namespace app
