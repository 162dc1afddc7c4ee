#pragma once
// The operations of the menu: one table drives both the menu (keys and labels, in order)
// and the dispatch of a key to its workflow.
#include <span>
#include <string_view>

namespace terminal {
class Dialogs;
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
  terminal::Dialogs& dialogs;
};

using Workflow = void (*)(OperationContext&);

struct Operation {
  std::string_view key;
  std::string_view label;
  Workflow run;  // null for quit, which ends the loop
};

std::span<const Operation> operation_table();

// The operation with exactly this key (case-sensitive), or null.
const Operation* find_operation(std::string_view key);

}  // namespace app
