// Sizes in GB of 1024^3 bytes: a decimal below 100 GB, whole GB from there.
#include "workflows/size_text.h"

#include <gtest/gtest.h>

namespace {

TEST(SizeText, OneDecimalBelowAHundredGbWholeAbove) {
  constexpr std::uint64_t kGb = std::uint64_t{1} << 30;
  const struct {
    std::optional<std::uint64_t> bytes;
    const char* shown;
  } cases[] = {
      {std::nullopt, "-"},
      {0, "0.0 GB"},
      {kGb / 20 - 1, "0.0 GB"},  // just under 0.05 rounds down
      {kGb / 20 + 1, "0.1 GB"},
      {kGb, "1.0 GB"},
      {kGb * 123 / 10, "12.3 GB"},
      {kGb * 999 / 10, "99.9 GB"},
      {kGb * 9996 / 100, "100 GB"},  // rounds to 100.0, which has no decimal
      {kGb * 100, "100 GB"},
      {kGb * 1005 / 10, "101 GB"},  // half a GB rounds up
      {kGb * 2048, "2048 GB"},
      {1000000000, "0.9 GB"},  // a decimal gigabyte is less than a GB here
  };
  for (const auto& c : cases) {
    EXPECT_EQ(workflows::format_size(c.bytes), c.shown) << c.bytes.value_or(0);
  }
}

}  // namespace
