#pragma once
// The trace of a failure, for the error stream: its type, where it arose when known, and
// its text (controls escaped). One format for every place that reports a failure.
#include <exception>
#include <string>

namespace base {

// A base::Failure is named by its kind and placed by its source location; any other
// exception by its demangled type name.
std::string failure_trace(const std::exception& failure);

}  // namespace base
