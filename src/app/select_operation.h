#pragma once
// The operation menu.
#include <optional>
#include <string>
#include <string_view>

#include "app/version.h"
#include "terminal/console.h"
#include "terminal/dialogs.h"

namespace app {

// Shows the menu and returns the chosen key; nothing when it was cancelled or could not
// be shown (its error line then). An interrupt passes on.
std::optional<std::string> select_operation(terminal::Dialogs& dialogs, terminal::Console& console);

}  // namespace app
