#pragma once
// The operations of the menu: one table drives both the menu (keys and labels, in order)
// and the dispatch of a key to its workflow.
#include <span>
#include <string>
#include <string_view>

#include "workflows/answers.h"
#include "workflows/pass_result.h"

namespace terminal {
class Console;
}
namespace vault {
class VaultClient;
}
namespace vcenter {
class VCenterSnapshotManager;
}

namespace app {

// What a workflow may use during one pass.
struct OperationContext {
  vcenter::VCenterSnapshotManager& manager;
  vault::VaultClient& vault;
  const workflows::Asker& asker;  // the dialogs and the command line's answers
  terminal::Console& console;
  std::string& replay_command;  // --print-command's line, grown by the passes
};

using Workflow = workflows::PassResult (*)(OperationContext&);

// The command-line answers that an operation takes, as bits of Operation::takes.
enum Takes : unsigned {
  kTakesVms = 1U << 0,       // --vm
  kTakesHosts = 1U << 1,     // --host
  kTakesSnapshot = 1U << 2,  // --snapshot
  kTakesCreate = 1U << 3,    // --name, --description, --memory, --quiesce
  kTakesChildren = 1U << 4,  // --children
  kTakesReport = 1U << 5,    // --max-age, --older-than
};

struct Operation {
  std::string_view key;
  std::string_view label;
  Workflow run;        // null for quit, which ends the loop
  unsigned takes = 0;  // Takes bits
};

std::span<const Operation> operation_table();

// The operation with exactly this key (case-sensitive), or null.
const Operation* find_operation(std::string_view key);

}  // namespace app
