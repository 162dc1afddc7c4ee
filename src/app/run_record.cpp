/*
 * Reduces a run's record to the process's exit status: the ending picks the code, and for a
 * completed run the last pass's results decide between 0 and 1.
 */
#include "app/run_record.h"

namespace app {

namespace {

bool any_failed(const workflows::PassResult& pass) {
  for (const auto& [name, ok] : pass.results.entries()) {
    if (!ok) return true;
  }
  // With no failed entry, or no entries at all, the attention flag alone decides.
  return pass.attention;
}

}  // namespace

int exit_status(bool scripted, const RunRecord& record) {
  if (record.ending == Ending::command_line_error) return 2;
  if (!scripted) return 0;
  switch (record.ending) {
    case Ending::completed:
      if (!record.started) return 3;
      return any_failed(record.pass) ? 1 : 0;
    case Ending::not_started:
      return 3;
    case Ending::failed:
      return record.started ? 1 : 3;
    case Ending::interrupted:
      return 130;
    case Ending::command_line_error:
      break;
  }
  return 2;
}

}  // namespace app
