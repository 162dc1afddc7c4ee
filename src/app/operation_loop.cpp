#include "app/operation_loop.h"

#include <optional>
#include <string>

#include "app/select_operation.h"
#include "vcenter/snapshot_manager.h"

namespace app {

void run_operation_loop(OperationContext& context, terminal::Console& console) {
  vcenter::VCenterSnapshotManager& manager = context.manager;
  vcenter::Args no_options;
  vcenter::Args& args = manager.args != nullptr ? *manager.args : no_options;

  while (true) {
    std::optional<std::string> key;
    if (args.action) {
      key = std::move(args.action);
      args.action.reset();  // later passes show the menu
    } else {
      key = select_operation(context.dialogs, console);
    }
    if (key) manager.command += " --action=" + *key;

    if (!key) break;
    const Operation* op = find_operation(*key);
    if (op != nullptr && op->run == nullptr) break;  // quit
    if (op != nullptr) {
      op->run(context);
    } else {
      console.styled("<red>Invalid operation selected: </red><yellow>{}</yellow>", *key);
      console.styled("<yellow>Please select a valid operation</yellow>");
    }

    if (args.print_command) console.plain(manager.command);
    console.styled("<blue>========================</blue>");
    if (args.once) break;
  }
}

}  // namespace app
