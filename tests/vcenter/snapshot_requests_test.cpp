/*
 * Pins down the argument list that create_snapshot_args builds for a snapshot request. Each case
 * passes through shown(), which flattens the typed arguments to text, so one vector comparison
 * checks names, values, order and count together.
 */
#include "vcenter/snapshot_requests.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

// "name=value" per argument, in order.
std::vector<std::string> shown(const std::vector<vsphere::Arg>& args) {
  std::vector<std::string> out;
  for (const auto& arg : args) {
    if (const auto* text = std::get_if<std::string>(&arg.value)) {
      out.push_back(arg.name + "=" + *text);
    } else if (const auto* flag = std::get_if<bool>(&arg.value)) {
      out.push_back(arg.name + "=" + (*flag ? "true" : "false"));
    } else {
      // An argument of another type shows as "name=?", which equals no expected entry, so the
      // comparison fails with a readable difference.
      out.push_back(arg.name + "=?");
    }
  }
  return out;
}

TEST(CreateSnapshotArgs, DescriptionOnlyWhenGivenAndFlagsUnchanged) {
  struct Case {
    std::optional<std::string> description;
    bool memory;
    bool quiesce;
    std::vector<std::string> expected;
  };
  // A missing description and an empty one differ: nullopt gives three arguments, while "" gives
  // four, with "description=" between the name and the flags.
  const std::vector<Case> cases{
      {std::nullopt, false, false, {"name=s <1> & \"x\"", "memory=false", "quiesce=false"}},
      {"", true, false, {"name=s <1> & \"x\"", "description=", "memory=true", "quiesce=false"}},
      {"why & <how>",
       false,
       true,
       {"name=s <1> & \"x\"", "description=why & <how>", "memory=false", "quiesce=true"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        shown(vcenter::create_snapshot_args("s <1> & \"x\"", c.description, c.memory, c.quiesce)),
        c.expected);
  }
}

}  // namespace
