#pragma once
#include "terminal/console.h"
#include "vcenter/results.h"

namespace workflows {

// One line per object with its outcome, then the totals.
void display_results(terminal::Console& console, const vcenter::Results& results);

}  // namespace workflows
