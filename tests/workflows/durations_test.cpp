// Durations as written on the command line, and ages as the report shows them.
#include "workflows/durations.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;

// The upper limit is 100 years of 365 days, or 36500 days: 5214 weeks are 36498 days and pass,
// 5215 weeks are 36505 and are refused. Zero is refused too, and the unit is required, in lower
// case and directly after the digits.
TEST(Durations, ParsesEachUnitAndRefusesAnythingElse) {
  const struct {
    const char* text;
    std::optional<seconds> parsed;
  } cases[] = {
      {"90m", minutes(90)},
      {"36h", hours(36)},
      {"3d", hours(72)},
      {"2w", hours(336)},
      {"1m", minutes(1)},
      {"007h", hours(7)},
      {"5214w", hours(5214 * 7 * 24)},  // just within 100 years of 365 days
      {"5215w", std::nullopt},
      {"99999999999999999999999d", std::nullopt},
      {"0h", std::nullopt},
      {"", std::nullopt},
      {"h", std::nullopt},
      {"72", std::nullopt},
      {"3D", std::nullopt},
      {"3s", std::nullopt},
      {"3y", std::nullopt},
      {"-3d", std::nullopt},
      {"+3d", std::nullopt},
      {" 3d", std::nullopt},
      {"3d ", std::nullopt},
      {"3 d", std::nullopt},
      {"1.5d", std::nullopt},
      {"3d12h", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Declared inside the loop so that a reason left by one case cannot count for the next.
    std::string why;
    EXPECT_EQ(workflows::parse_duration(c.text, &why), c.parsed);
    // A reason must be given exactly when parsing fails.
    EXPECT_EQ(why.empty(), c.parsed.has_value()) << why;
  }
}

// The remainder is cut off, not rounded: 5 days, 3 hours and 59 minutes give "5d 3h", and one
// second short of a day gives "23h". Negative ages show as "0m".
TEST(Durations, AgesInDaysAndHoursHoursOrMinutes) {
  const struct {
    seconds age;
    const char* shown;
  } cases[] = {
      {days(5) + hours(3) + minutes(59), "5d 3h"},
      {days(5), "5d 0h"},
      {days(1), "1d 0h"},
      {days(1) - seconds(1), "23h"},
      {hours(17) + minutes(59), "17h"},
      {hours(1), "1h"},
      {minutes(59) + seconds(59), "59m"},
      {minutes(42), "42m"},
      {seconds(59), "0m"},
      {seconds(0), "0m"},
      {seconds(-3600), "0m"},  // a clock ahead of vCenter's
      {days(400) + hours(23), "400d 23h"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(workflows::format_age(c.age), c.shown) << c.age.count();
  }
}

}  // namespace
