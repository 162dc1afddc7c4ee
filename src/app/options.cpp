#include "app/options.h"

#include <getopt.h>

#include <optional>

#include "base/text.h"

namespace app {

namespace {

constexpr const char* description = "Velkorin helper - use env vars or pass credentials.";

// One row per option: getopt_long's table, the usage line, the help, the names in error lines
// and the shell completion are all made from this table.
struct OptionRow {
  const char* long_name;
  char letter;        // the short form, or 0 for a long option only
  const char* value;  // the value's name in usage and help, or null for a switch
  const char* help;
  void (*set)(vcenter::Args& args, const std::string& value);  // null for --help
};

const OptionRow kOptions[] = {
    {"help", 'h', nullptr, "show this help message and exit", nullptr},
    {"action", 'a', "ACTION", "Action to perform",
     [](vcenter::Args& a, const std::string& v) { a.action = v; }},  // the last one counts
    {"confirm", 0, nullptr, "Autoapprove",
     [](vcenter::Args& a, const std::string&) { a.confirm = true; }},
    {"once", 0, nullptr, "Run one operation, then end",
     [](vcenter::Args& a, const std::string&) { a.once = true; }},
    {"print-command", 0, nullptr, "Print the command that replays the chosen operations",
     [](vcenter::Args& a, const std::string&) { a.print_command = true; }},
    {"launcher", 'L', nullptr, "Executed by launcher",
     [](vcenter::Args& a, const std::string&) { a.launcher = true; }},
};

// getopt's code for a row: its letter, or a number past every character for a long option.
constexpr int kLongOnly = 1000;
int code_of(std::size_t row) {
  return kOptions[row].letter != 0 ? kOptions[row].letter : kLongOnly + static_cast<int>(row);
}

const OptionRow* row_of(int code) {
  for (std::size_t row = 0; row < std::size(kOptions); ++row) {
    if (code != 0 && code_of(row) == code) return &kOptions[row];
  }
  return nullptr;
}

std::vector<option> getopt_table() {
  std::vector<option> table;
  for (std::size_t row = 0; row < std::size(kOptions); ++row) {
    const OptionRow& o = kOptions[row];
    table.push_back(
        {o.long_name, o.value != nullptr ? required_argument : no_argument, nullptr, code_of(row)});
  }
  table.push_back({nullptr, 0, nullptr, 0});
  return table;
}

// getopt's short options: a leading ':' reports a missing value apart from an unknown option.
std::string getopt_letters() {
  std::string letters = ":";
  for (const OptionRow& o : kOptions) {
    if (o.letter == 0) continue;
    letters += o.letter;
    if (o.value != nullptr) letters += ':';
  }
  return letters;
}

std::string short_form(const OptionRow& o) {
  return o.letter != 0 ? std::string{'-', o.letter} : std::string();
}
std::string long_form(const OptionRow& o) { return std::string("--") + o.long_name; }

// As error lines name an option: "-a/--action", "--once".
std::string display(const OptionRow& o) {
  return o.letter != 0 ? short_form(o) + "/" + long_form(o) : long_form(o);
}

// As the help lists it: "-a ACTION, --action ACTION", "--once".
std::string invocation(const OptionRow& o) {
  const std::string value = o.value != nullptr ? std::string(" ") + o.value : std::string();
  std::string text = long_form(o) + value;
  if (o.letter != 0) text = short_form(o) + value + ", " + text;
  return text;
}

std::string program_name(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return "vcsm";
  const auto slash = argv[0].find_last_of('/');
  return slash == std::string::npos ? argv[0] : argv[0].substr(slash + 1);
}

// The message repeats what was typed, which may hold terminal controls: shown escaped.
OptionsExit error_exit(const std::string& program, const std::string& message) {
  return OptionsExit{2, "",
                     usage_line(program) + base::escape_controls(program) +
                         ": error: " + base::escape_controls(message) + "\n"};
}

// A word of the command line that names an option (or ends them), never a value of one.
bool looks_like_option(const char* word) { return word[0] == '-' && word[1] != '\0'; }

// The value as given: "-a KEY", "-aKEY" or "-a=KEY" (the '=' is no part of the value).
// Nothing when getopt took the next word, and that word is itself an option.
std::optional<std::string> option_value(const char* word, const char* value, char letter) {
  if (value == word) {  // the next word
    if (looks_like_option(value)) return std::nullopt;
    return std::string(value);
  }
  const bool short_form = word[1] != '-';
  if (short_form && value[0] == '=' && value[-1] == letter) return std::string(value + 1);
  return std::string(value);
}

// What getopt's '?' means: a known option's code when a long option was given a value it does
// not take, an unknown short option's letter, or 0 for an unknown long option (then `current`
// is that argument).
OptionsExit refused(const std::string& program, const char* current) {
  if (const OptionRow* row = row_of(optopt)) {
    return error_exit(
        program, "argument " + display(*row) + ": ignored explicit argument in '" + current + "'");
  }
  if (optopt != 0) {
    return error_exit(program,
                      std::string("unrecognized arguments: -") + static_cast<char>(optopt));
  }
  return error_exit(program, std::string("unrecognized arguments: ") + current);
}

}  // namespace

std::vector<OptionSpelling> option_spellings() {
  std::vector<OptionSpelling> out;
  for (const OptionRow& o : kOptions)
    out.push_back({short_form(o), long_form(o), o.value != nullptr});
  return out;
}

std::string usage_line(const std::string& program) {
  std::string line = "usage: " + base::escape_controls(program);
  for (const OptionRow& o : kOptions) {
    line += " [" + (o.letter != 0 ? short_form(o) : long_form(o));
    if (o.value != nullptr) line += std::string(" ") + o.value;
    line += "]";
  }
  return line + "\n";
}

std::string help_text(const std::string& program) {
  // The help column starts at 24; a longer invocation puts its help on the next line.
  constexpr std::size_t column = 24;
  std::string text = usage_line(program) + "\n" + description + "\n\noptions:\n";
  for (const OptionRow& o : kOptions) {
    std::string line = "  " + invocation(o);
    if (line.size() + 2 <= column) {
      line.resize(column, ' ');
    } else {
      line += "\n" + std::string(column, ' ');
    }
    text += line + o.help + "\n";
  }
  return text;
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
  const std::vector<option> table = getopt_table();
  const std::string letters = getopt_letters();
  // getopt keeps its state in globals: a full reset each time, and no printing of its own.
  optind = 0;
  opterr = 0;
  while (true) {
    int index = -1;
    const int code = getopt_long(argc, cargv.data(), letters.c_str(), table.data(), &index);
    if (code == -1) break;
    const char* current = cargv[optind - 1];
    if (code == ':') {
      const OptionRow* row = row_of(optopt);
      return error_exit(program, "argument " + (row != nullptr ? display(*row) : current) +
                                     ": expected one argument");
    }
    const OptionRow* row = row_of(code);
    if (row == nullptr) return refused(program, current);  // '?'
    if (row->set == nullptr) return OptionsExit{0, help_text(program), ""};
    std::string value;
    if (row->value != nullptr) {
      std::optional<std::string> given = option_value(current, optarg, row->letter);
      if (!given) {
        return error_exit(program, "argument " + display(*row) + ": expected one argument");
      }
      value = std::move(*given);
    }
    row->set(args, value);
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
