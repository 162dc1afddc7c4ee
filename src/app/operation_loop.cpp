/*
 * Runs passes until something ends the session. Each one gets a key, looks it up in the operation
 * table, runs the workflow with the shared context and stores the outcome in the run record, where
 * a later pass replaces an earlier one.
 */
#include "app/operation_loop.h"

#include <optional>
#include <string>

#include "app/script_line.h"
#include "app/select_operation.h"
#include "vcenter/snapshot_manager.h"

namespace app {

void run_operation_loop(OperationContext& context, Args& args, const std::string& program,
                        std::vector<workflows::SaidOption>& said, RunRecord& record) {
  terminal::Console& console = context.console;
  while (true) {
    std::optional<std::string> key;
    if (args.action) {
      key = std::move(args.action);
      // Needed besides the move: a moved-from optional still holds a value, so the next pass would
      // take it for a key.
      args.action.reset();  // later passes show the menu
    } else {
      key = select_operation(context.asker.dialogs(), console);
    }
    if (key) context.replay_command += " --action=" + *key;

    if (!key) break;
    const Operation* op = find_operation(*key);
    if (op != nullptr && op->run == nullptr) break;  // quit
    said.clear();
    if (op != nullptr) {
      // Set before the workflow runs, so the record names the action even if the workflow throws.
      record.action = *key;
      context.manager.begin_pass();  // names read in an earlier pass may be stale now
      record.pass = op->run(context);
    } else {
      console.styled("<red>Invalid operation selected: </red><yellow>{}</yellow>", *key);
      console.styled("<yellow>Please select a valid operation</yellow>");
    }

    if (args.print_command) console.plain(context.replay_command);
    if (args.print_script && op != nullptr) console.plain(script_line(program, *key, args, said));
    console.styled("<blue>========================</blue>");
    // An invalid key reaches this test too, so under --once it ends the run instead of showing the
    // menu again.
    if (args.once || args.unattended()) break;
  }
}

}  // namespace app
