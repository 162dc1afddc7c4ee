#pragma once
// The texts that tell one manager operation from another; the steps they share are
// written once (task_steps.h, twins.h) and driven by a row of these.
#include <string_view>

namespace vcenter {

struct OperationTexts {
  std::string_view key = {};         // the operation's name in reports, e.g. "start_vm"
  std::string_view wait_name = {};   // what _wait_for_task calls the task
  std::string_view success = {};     // markup; its values are given by the operation
  std::string_view failure = {};     // markup with the task's info.error
  std::string_view error = {};       // markup with the text of a failure on the way
  std::string_view opening = {};     // the twin's opening line; empty for none
  std::string_view per_object = {};  // the twin's line before each name
};

}  // namespace vcenter
