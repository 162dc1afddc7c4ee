#pragma once
// The parsed command line: made once at start and read by the loop, the workflows' answers
// and the run's switches.
#include <optional>
#include <string>
#include <vector>

#include "workflows/answers.h"

namespace app {

struct Args {
  std::optional<std::string> action;  // cleared by the loop after its first pass
  bool once = false;
  bool print_command = false;
  bool launcher = false;  // accepted, read by nothing

  // Answers to the workflows' questions (--vm, --host, --snapshot, --name, --description,
  // --memory, --quiesce, --children, --yes and --dry-run).
  workflows::Answers answers;

  // Scripting switches (--yes and --dry-run are answers).
  bool json = false;
  bool print_script = false;
  bool version = false;
  int parallel = 1;

  // The snapshot report's limits as typed, and in seconds once the command line is checked.
  std::optional<std::string> max_age_text;
  std::optional<std::string> older_than_text;
  long long max_age = 72LL * 3600;
  std::optional<long long> older_than;

  // A run for a script: its exit status tells how the objects fared.
  bool scripted() const { return answers.yes || answers.dry_run || json; }
  // Some option answers a question or asks for a script's run: one pass, no menu.
  bool unattended() const { return scripted() || answers.any_given() || older_than_text; }
};

}  // namespace app
