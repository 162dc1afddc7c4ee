#pragma once

namespace terminal {

// Where the focus of a dialog is: its middle (the list or entry), Ok or Cancel.
enum class DialogFocus { middle, ok, cancel };

}  // namespace terminal
