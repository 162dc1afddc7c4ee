#pragma once
// A dry run goes as far as the first change: the object is looked up and its state tested
// as in a real run, and where the real run would call a method that changes vCenter, the
// object's outcome says what would be done instead.
#include <string>
#include <string_view>
#include <vector>

#include "vcenter/operation_texts.h"
#include "vcenter/reporter.h"
#include "vcenter/session.h"

namespace vcenter {

// Thrown where a change would be made in a dry run. Not a std::exception: the operations'
// failure handlers do not take it for a failure.
struct WouldChange {
  std::string method;
};

// Before a call of `method` that changes vCenter: throws WouldChange in a dry run, and
// base::Interrupted when an interrupt is pending (one that a clean-up on the way kept), so
// that nothing changes after the user asked to stop.
void before_change(const Session& session, std::string_view method);

// The outcome of a dry run that reached the change: a success that says what would be done,
// with the same values as the operation's success line.
Outcome would_do(const OperationTexts& texts, const std::string& object,
                 const std::vector<std::string>& success_values);

}  // namespace vcenter
