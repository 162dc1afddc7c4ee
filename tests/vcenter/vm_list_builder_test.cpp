/*
 * Adds 2500 numbered records to a VmListBuilder and checks that take() hands them all back in
 * order, and that a second take() finds the builder empty.
 */
#include "vcenter/vm_list_builder.h"

#include <gtest/gtest.h>

namespace {

TEST(VmListBuilder, KeepsEveryRecordInOrderAcrossChunks) {
  vcenter::VmListBuilder builder;
  std::vector<vcenter::VmInfo> expected;
  for (int i = 0; i < 2500; ++i) {  // more than two chunks
    vcenter::VmInfo info{"vm-" + std::to_string(i) + std::string(20, 'x'),
                         "poweredOn",
                         {"10.0.0." + std::to_string(i % 250)},
                         "toolsOk",
                         "Linux"};
    // Copied before the add, which may move the strings out of info.
    expected.push_back(info);
    builder.add(std::move(info));
  }
  EXPECT_EQ(builder.take(), expected);
  EXPECT_TRUE(builder.take().empty());
}

}  // namespace
