#pragma once
// The passes of the session: take a key (from --action once, then from the menu), extend
// the replay command, run the key's workflow, close the pass.
#include <string>
#include <vector>

#include "app/args.h"
#include "app/operation_table.h"
#include "app/run_record.h"
#include "terminal/console.h"

namespace app {

// Runs until quit, a cancelled menu, or the end of a pass under --once or a run whose
// questions the command line answers. Failures from the workflows are not caught here.
// `said` is where the context's asker keeps the dialogs' answers; `program` is argv[0].
void run_operation_loop(OperationContext& context, Args& args, const std::string& program,
                        std::vector<workflows::SaidOption>& said, RunRecord& record);

}  // namespace app
