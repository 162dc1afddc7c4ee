/*
 * Builds one shell command from the program, the operation key and two sources of answers: those
 * parsed from the command line, turned back into options here, and those the caller passes in.
 * Both go through the same quoting step, the command line's first, and --yes closes the line.
 */
#include "app/script_line.h"

#include "base/shell_quote.h"

namespace app {

namespace {

// The answers that the command line itself gave, as options.
std::vector<workflows::SaidOption> given(const Args& options) {
  const workflows::Answers& args = options.answers;
  std::vector<workflows::SaidOption> out;
  // Seven is the number of options below that occur at most once; two VMs and one host reserve ten
  // places.
  out.reserve(args.vms.size() + args.hosts.size() + 7);
  for (const auto& vm : args.vms) out.emplace_back("--vm", vm);
  for (const auto& host : args.hosts) out.emplace_back("--host", host);
  if (args.snapshot) out.emplace_back("--snapshot", *args.snapshot);
  if (args.name) out.emplace_back("--name", *args.name);
  if (args.description) out.emplace_back("--description", *args.description);
  if (args.memory) out.emplace_back("--memory", std::nullopt);
  if (args.quiesce) out.emplace_back("--quiesce", std::nullopt);
  if (args.children) out.emplace_back("--children", std::nullopt);
  if (options.parallel != 1) out.emplace_back("--parallel", std::to_string(options.parallel));
  return out;
}

// Option and value are quoted separately, so they stay two shell words; an option without a value
// adds only one.
void append(std::string& line, const workflows::SaidOption& option) {
  line += ' ' + base::shell_quote(option.first);
  if (option.second) line += ' ' + base::shell_quote(*option.second);
}

}  // namespace

std::string script_line(const std::string& program, const std::string& key, const Args& args,
                        const std::vector<workflows::SaidOption>& said) {
  std::string line = base::shell_quote(program) + ' ' + base::shell_quote("--action=" + key);
  for (const auto& option : given(args)) append(line, option);
  for (const auto& option : said) append(line, option);
  return line + " --yes";
}

}  // namespace app
