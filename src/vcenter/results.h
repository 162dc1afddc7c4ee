#pragma once
// The outcome of each object, as the manager's operations give it.
#include "base/results.h"

namespace vcenter {

using Results = base::Results;

}  // namespace vcenter
