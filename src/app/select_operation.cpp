/*
 * Offers the operation table as a radio list, in table order, and hands back the key the dialog
 * returns. A failing dialog becomes a styled line and an empty result, which the caller cannot
 * tell from a cancelled menu.
 */
#include "app/select_operation.h"

#include <exception>
#include <vector>

#include "app/operation_table.h"
#include "base/failure.h"

namespace app {

std::optional<std::string> select_operation(terminal::Dialogs& dialogs,
                                            terminal::Console& console) {
  std::vector<terminal::Choice> choices;
  for (const Operation& op : operation_table()) {
    choices.push_back({std::string(op.key), std::string(op.label)});
  }
  std::optional<std::string> key;
  // base::Interrupted does not derive from std::exception, so it leaves through this handler
  // untouched.
  try {
    key = dialogs.radio_list("Select Operation - Version " + std::string(VERSION),
                             "Choose an operation to perform:", choices, terminal::Typing::jumps);
  } catch (const std::exception& failure) {
    console.styled("<red>Error selecting operation: </red><yellow>{}</yellow>", failure.what());
    return std::nullopt;
  }
  console.plain("Selected operation: " + key.value_or("None"));
  return key;
}

}  // namespace app
