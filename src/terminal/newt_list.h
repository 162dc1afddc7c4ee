#pragma once
// A radio or checkbox list shown with newt, its keys decided by a ListController. For the
// dialogs' own files only.
#include <optional>
#include <string>
#include <vector>

#include "terminal/dialogs.h"
#include "terminal/list_controller.h"
#include "terminal/list_filter.h"

namespace terminal::newt {

// The list as it was when confirmed (its cursor and ticks); nothing on cancel.
std::optional<ListFilter> run_list(const std::string& title, const std::string& text,
                                   const std::vector<Choice>& choices, ListKind kind,
                                   Typing typing);

}  // namespace terminal::newt
