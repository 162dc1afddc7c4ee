#include "app/options.h"

#include <getopt.h>

#include <algorithm>
#include <optional>
#include <span>

#include "app/operation_table.h"
#include "app/version.h"
#include "base/text.h"
#include "workflows/durations.h"

namespace app {

namespace {

// A count in 1..32, or 0 for anything else (refused by check_args).
int parse_count(const std::string& text) {
  if (text.empty() || text.size() > 2 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  const int n = std::stoi(text);
  return n >= 1 && n <= 32 ? n : 0;
}

constexpr const char* description = "Velkorin helper - use env vars or pass credentials.";

// One row per option: getopt_long's table, the usage line, the help, the names in error lines
// and the shell completion are all made from this table.
struct OptionRow {
  const char* long_name;
  char letter;        // the short form, or 0 for a long option only
  const char* value;  // the value's name in usage and help, or null for a switch
  const char* help;
  void (*set)(app::Args& args, const std::string& value);  // null for --help
};

// Every row after --launcher is an addition of this tool's own.
const OptionRow kOptions[] = {
    {"help", 'h', nullptr, "show this help message and exit", nullptr},
    {"action", 'a', "ACTION", "Action to perform",
     [](app::Args& a, const std::string& v) { a.action = v; }},  // the last one counts
    {"confirm", 0, nullptr, "Autoapprove",
     [](app::Args& a, const std::string&) { a.answers.approve_dns = true; }},
    {"once", 0, nullptr, "Run one operation, then end",
     [](app::Args& a, const std::string&) { a.once = true; }},
    {"print-command", 0, nullptr, "Print the command that replays the chosen operations",
     [](app::Args& a, const std::string&) { a.print_command = true; }},
    {"launcher", 'L', nullptr, "Executed by launcher",
     [](app::Args& a, const std::string&) { a.launcher = true; }},
    {"vm", 0, "PATTERN", "Pick the VMs that match (repeatable; glob with * ? [])",
     [](app::Args& a, const std::string& v) { a.answers.vms.push_back(v); }},
    {"host", 0, "PATTERN", "Pick the ESXi hosts that match (repeatable)",
     [](app::Args& a, const std::string& v) { a.answers.hosts.push_back(v); }},
    {"snapshot", 0, "NAME", "The snapshot to restore or delete",
     [](app::Args& a, const std::string& v) { a.answers.snapshot = v; }},
    {"name", 0, "NAME", "The name of the snapshot to create",
     [](app::Args& a, const std::string& v) { a.answers.name = v; }},
    {"description", 0, "TEXT", "The description of the snapshot to create",
     [](app::Args& a, const std::string& v) { a.answers.description = v; }},
    {"memory", 0, nullptr, "Include the memory state in the snapshot",
     [](app::Args& a, const std::string&) { a.answers.memory = true; }},
    {"quiesce", 0, nullptr, "Quiesce the guest's file systems for the snapshot",
     [](app::Args& a, const std::string&) { a.answers.quiesce = true; }},
    {"children", 0, nullptr, "Delete the snapshot's children as well",
     [](app::Args& a, const std::string&) { a.answers.children = true; }},
    {"yes", 0, nullptr, "Answer every confirmation with yes (implies --confirm)",
     [](app::Args& a, const std::string&) { a.answers.yes = true; }},
    {"dry-run", 0, nullptr, "Show what would be done; change nothing",
     [](app::Args& a, const std::string&) { a.answers.dry_run = true; }},
    {"json", 0, nullptr, "Write the results as one JSON document on standard output",
     [](app::Args& a, const std::string&) { a.json = true; }},
    {"print-script", 0, nullptr, "Print the command that repeats each pass without dialogs",
     [](app::Args& a, const std::string&) { a.print_script = true; }},
    {"parallel", 0, "N", "Keep up to N vCenter tasks running at once (1 to 32)",
     [](app::Args& a, const std::string& v) { a.parallel = parse_count(v); }},
    {"max-age", 0, "DURATION", "Snapshot report: the age limit (default 72h; 90m, 36h, 3d, 2w)",
     [](app::Args& a, const std::string& v) { a.max_age_text = v; }},
    {"older-than", 0, "DURATION", "Snapshot report: delete the snapshots older than this",
     [](app::Args& a, const std::string& v) { a.older_than_text = v; }},
    {"version", 0, nullptr, "Show the version and exit",
     [](app::Args& a, const std::string&) { a.version = true; }},
};

// The usage line keeps to the first rows, as it always read; the help lists every row.
constexpr std::size_t kUsageRows = 6;

// "--print" and "--print-" abbreviated --print-command before --print-script came: they
// still do, where getopt would find them ambiguous.
std::string unabbreviated(const std::string& word) {
  for (const char* prefix : {"--print", "--print-"}) {
    const std::string p(prefix);
    if (word == p) return "--print-command";
    if (word.starts_with(p + "=")) return "--print-command" + word.substr(p.size());
  }
  return word;
}

// The words with those abbreviations written out; after "--" every word is an operand.
std::vector<std::string> unabbreviated(const std::vector<std::string>& argv) {
  std::vector<std::string> words;
  words.reserve(argv.size());
  bool operands = false;
  for (const auto& word : argv) {
    words.push_back(operands ? word : unabbreviated(word));
    operands = operands || word == "--";
  }
  return words;
}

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

// An option that answers a question the action does not ask.
struct Answering {
  unsigned takes;
  bool given;
  const char* option;
};

// What the options decide together; the text of the first thing wrong with them.
std::optional<std::string> check_args(app::Args& args) {
  if (args.parallel == 0) return "argument --parallel: expected a whole number from 1 to 32";
  if (args.max_age_text) {
    std::string why;
    auto limit = workflows::parse_duration(*args.max_age_text, &why);
    if (!limit) return "argument --max-age: " + why;
    args.max_age = limit->count();
  }
  if (args.older_than_text) {
    std::string why;
    auto age = workflows::parse_duration(*args.older_than_text, &why);
    if (!age) return "argument --older-than: " + why;
    args.older_than = age->count();
  }
  for (const auto& pattern : args.answers.vms) {
    if (pattern.empty()) return "argument --vm: empty pattern";
  }
  for (const auto& pattern : args.answers.hosts) {
    if (pattern.empty()) return "argument --host: empty pattern";
  }
  if (!args.unattended()) return std::nullopt;

  // One pass without the menu: it needs an operation to run.
  if (!args.action) return "the options given need --action";
  const Operation* op = find_operation(*args.action);
  if (op == nullptr) return "argument -a/--action: unknown action '" + *args.action + "'";
  if (op->run == nullptr) return "--action=quit does nothing with the options given";
  const workflows::Answers& given = args.answers;
  const Answering answering[] = {
      {kTakesVms, !given.vms.empty(), "--vm"},
      {kTakesHosts, !given.hosts.empty(), "--host"},
      {kTakesSnapshot, given.snapshot.has_value(), "--snapshot"},
      {kTakesCreate, given.name.has_value(), "--name"},
      {kTakesCreate, given.description.has_value(), "--description"},
      {kTakesCreate, given.memory, "--memory"},
      {kTakesCreate, given.quiesce, "--quiesce"},
      {kTakesChildren, given.children, "--children"},
      {kTakesReport, args.older_than.has_value(), "--older-than"},
      {kTakesReport, args.max_age_text.has_value(), "--max-age"},
  };
  for (const Answering& a : answering) {
    if (a.given && (op->takes & a.takes) == 0) {
      return std::string(a.option) + " does not apply to --action=" + *args.action;
    }
  }
  return std::nullopt;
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
  for (const OptionRow& o : std::span(kOptions).first(kUsageRows)) {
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

namespace {

// The words that getopt left over, as typed.
std::string operands(const std::vector<char*>& words, int first, int count) {
  std::string stray;
  for (int i = first; i < count; ++i) {
    if (!stray.empty()) stray += ' ';
    stray += words[static_cast<std::size_t>(i)];
  }
  return stray;
}

}  // namespace

OptionsOutcome parse_options(const std::vector<std::string>& argv) {
  const std::string program = program_name(argv);
  // getopt_long wants writable C strings and may permute them; work on copies.
  std::vector<std::string> storage = unabbreviated(argv);
  if (storage.empty()) storage.emplace_back("vcsm");
  std::vector<char*> cargv;
  cargv.reserve(storage.size() + 1);
  for (auto& s : storage) cargv.push_back(s.data());
  cargv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  app::Args args;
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
    return error_exit(program, "unrecognized arguments: " + operands(cargv, optind, argc));
  }
  if (args.version) return OptionsExit{0, "vcsm " + std::string(VERSION) + "\n", ""};
  if (auto error = check_args(args)) return error_exit(program, *error);
  return args;
}

}  // namespace app
