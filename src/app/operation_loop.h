#pragma once
// The passes of the session: take a key (from --action once, then from the menu), extend
// the replay command, run the key's workflow, close the pass.
#include "app/operation_table.h"
#include "terminal/console.h"

namespace app {

// Runs until quit, a cancelled menu or the end of a pass under --once. Failures from the
// workflows are not caught here. The options are read through manager.args.
void run_operation_loop(OperationContext& context, terminal::Console& console);

}  // namespace app
