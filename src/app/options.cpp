#include "app/options.h"

#include <getopt.h>

#include <optional>

#include "base/text.h"

namespace app {

namespace {

constexpr const char* description = "Velkorin helper - use env vars or pass credentials.";

constexpr int opt_confirm = 1000;
constexpr int opt_once = 1001;
constexpr int opt_print_command = 1002;

const option long_options[] = {
    {"help", no_argument, nullptr, 'h'},
    {"action", required_argument, nullptr, 'a'},
    {"confirm", no_argument, nullptr, opt_confirm},
    {"once", no_argument, nullptr, opt_once},
    {"print-command", no_argument, nullptr, opt_print_command},
    {"launcher", no_argument, nullptr, 'L'},
    {nullptr, 0, nullptr, 0},
};

std::string program_name(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return "vcsm";
  const auto slash = argv[0].find_last_of('/');
  return slash == std::string::npos ? argv[0] : argv[0].substr(slash + 1);
}

std::string option_display(int code, const char* arg) {
  switch (code) {
    case 'h':
      return "-h/--help";
    case 'a':
      return "-a/--action";
    case 'L':
      return "-L/--launcher";
    case opt_confirm:
      return "--confirm";
    case opt_once:
      return "--once";
    case opt_print_command:
      return "--print-command";
    default:
      return arg != nullptr ? arg : "?";
  }
}

// The message repeats what was typed, which may hold terminal controls: shown escaped.
OptionsExit error_exit(const std::string& program, const std::string& message) {
  return OptionsExit{2, "",
                     usage_line(program) + base::escape_controls(program) +
                         ": error: " + base::escape_controls(message) + "\n"};
}

// A word of the command line that names an option (or ends them), never a value of one.
bool looks_like_option(const char* word) { return word[0] == '-' && word[1] != '\0'; }

// The value of -a as given: "-a KEY", "-aKEY" or "-a=KEY" (the '=' is no part of the key).
// Nothing when getopt took the next word, and that word is itself an option.
std::optional<std::string> action_value(const char* word, const char* value) {
  if (value == word) {  // the next word
    if (looks_like_option(value)) return std::nullopt;
    return std::string(value);
  }
  const bool short_form = word[1] != '-';
  if (short_form && value[0] == '=' && value[-1] == 'a') return std::string(value + 1);
  return std::string(value);
}

}  // namespace

std::vector<OptionSpelling> option_spellings() {
  std::vector<OptionSpelling> out;
  for (const option* o = long_options; o->name != nullptr; ++o) {
    const bool has_letter = o->val > 0 && o->val < 128;  // the others are long-only codes
    out.push_back({has_letter ? std::string{'-', static_cast<char>(o->val)} : std::string(),
                   std::string("--") + o->name, o->has_arg == required_argument});
  }
  return out;
}

std::string usage_line(const std::string& program) {
  return "usage: " + base::escape_controls(program) +
         " [-h] [-a ACTION] [--confirm] [--once] [--print-command] [-L]\n";
}

std::string help_text(const std::string& program) {
  return usage_line(program) + "\n" + description + "\n\n" +
         "options:\n"
         "  -h, --help            show this help message and exit\n"
         "  -a ACTION, --action ACTION\n"
         "                        Action to perform\n"
         "  --confirm             Autoapprove\n"
         "  --once                Run one operation, then end\n"
         "  --print-command       Print the command that replays the chosen operations\n"
         "  -L, --launcher        Executed by launcher\n";
}

OptionsOutcome parse_options(const std::vector<std::string>& argv) {
  const std::string program = program_name(argv);
  // getopt_long wants writable C strings and may permute them; work on copies.
  std::vector<std::string> storage(argv.begin(), argv.end());
  if (storage.empty()) storage.emplace_back("vcsm");
  std::vector<char*> cargv;
  cargv.reserve(storage.size() + 1);
  for (auto& s : storage) cargv.push_back(s.data());
  cargv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  vcenter::Args args;
  // getopt keeps its state in globals: a full reset each time, and no printing of its own.
  optind = 0;
  opterr = 0;
  while (true) {
    int index = -1;
    const int code = getopt_long(argc, cargv.data(), ":ha:L", long_options, &index);
    if (code == -1) break;
    const char* current = cargv[optind - 1];
    switch (code) {
      case 'h':
        return OptionsExit{0, help_text(program), ""};
      case 'a': {
        std::optional<std::string> value = action_value(current, optarg);
        if (!value) {
          return error_exit(program,
                            "argument " + option_display('a', current) + ": expected one argument");
        }
        args.action = std::move(value);  // the last one given counts
        break;
      }
      case 'L':
        args.launcher = true;
        break;
      case opt_confirm:
        args.confirm = true;
        break;
      case opt_once:
        args.once = true;
        break;
      case opt_print_command:
        args.print_command = true;
        break;
      case ':':
        return error_exit(
            program, "argument " + option_display(optopt, current) + ": expected one argument");
      default: {  // '?'
        // optopt tells the cases apart: a known option's code when a long option was given a
        // value it does not take, an unknown short option's letter, or 0 for an unknown long
        // option (then `current` is that argument).
        const bool known = optopt == 'h' || optopt == 'L' || optopt >= opt_confirm;
        if (known) {
          return error_exit(program, "argument " + option_display(optopt, current) +
                                         ": ignored explicit argument in '" + current + "'");
        }
        if (optopt != 0) {
          return error_exit(program,
                            std::string("unrecognized arguments: -") + static_cast<char>(optopt));
        }
        return error_exit(program, std::string("unrecognized arguments: ") + current);
      }
    }
  }
  if (optind < argc) {
    std::string stray;
    for (int i = optind; i < argc; ++i) {
      if (!stray.empty()) stray += ' ';
      stray += cargv[i];
    }
    return error_exit(program, "unrecognized arguments: " + stray);
  }
  return args;
}

}  // namespace app
