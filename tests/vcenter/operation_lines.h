#pragma once
// The lines every manager operation prints, as the colour console shows them, so that
// tests compare whole lines, tags included.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/manager_bed.h"

namespace ops_test {

using testbed::line;
// Results::entries(): each object with its outcome.
using Entries = std::vector<std::pair<std::string, bool>>;

inline std::string completed(std::string_view operation) {
  return line("<green>{} completed successfully</green>", operation);
}
inline std::string error_during(std::string_view operation, std::string_view error) {
  return line("<red>Error during {}: </red><yellow>{}</yellow>", operation, error);
}
inline std::string vm_not_found(std::string_view name) {
  return line("<red>VM '{}' not found</red>", name);
}

// Whether `actual` is `markup` with some value in its one placeholder (a failure's text).
inline ::testing::AssertionResult shows_any_value(const std::string& actual,
                                                  std::string_view markup) {
  const std::string framed = line(markup, "@@");
  const auto at = framed.find("@@");
  const std::string head = framed.substr(0, at), tail = framed.substr(at + 2);
  if (actual.size() >= head.size() + tail.size() && actual.starts_with(head) &&
      actual.ends_with(tail)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "'" << actual << "' is not '" << markup << "'";
}

}  // namespace ops_test
