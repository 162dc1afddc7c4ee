// vCenter's times read in any offset, and written in local time with the local offset.
#include "workflows/local_time.h"

#include <gtest/gtest.h>

#include "support/local_zone.h"

namespace {

using namespace std::chrono;

using testbed::LocalZone;

// Adds the time of day to the calendar date directly, so the result does not depend on the
// machine's time zone.
sys_seconds utc(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s);
}

// An offset is subtracted to reach UTC: 21:05 at +01:00 and 16:35 at -03:30 are both 20:05.
TEST(LocalTime, ReadsEveryOffsetAsTheSameMoment) {
  const auto moment = utc(2026, 12, 17, 20, 5, 0);
  const struct {
    const char* text;
    std::optional<system_clock::time_point> parsed;
  } cases[] = {
      {"2026-12-17T20:05:00Z", moment},
      {"2026-12-17T21:05:00+01:00", moment},
      {"2026-12-17T16:35:00-03:30", moment},
      {"2026-12-17T20:05:00", moment},  // no offset: UTC
      {"2026-12-17T20:05:00.987654Z", moment},
      {"2026-12-18T01:05:00+05:00", moment},
      {"2026-12-17 20:05:00Z", std::nullopt},
      {"2026-13-17T20:05:00Z", std::nullopt},
      {"2026-12-17T20:05:00.Z", std::nullopt},
      {"2026-12-17T20:05:00+0100", std::nullopt},
      {"2026-12-17T20:05:00Zjunk", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = workflows::parse_date_time(c.text);
    // Drops any fraction the parser kept, so the .987654 case can equal the whole second. A failed
    // parse has no value to round, hence the check.
    if (parsed) parsed = floor<seconds>(*parsed);
    EXPECT_EQ(parsed, c.parsed);
  }
}

// The extra 700 ms must vanish without rounding the seconds up to 01.
TEST(LocalTime, WritesLocalTimeWithItsOffset) {
  const auto moment = utc(2026, 12, 17, 20, 5, 0) + milliseconds(700);
  {
    // In a POSIX zone string the sign counts westwards, so CET-1 is one hour ahead of UTC. The
    // rules after it switch to summer time, which gives July +02:00.
    LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(workflows::local_iso_time(moment), "2026-12-17T21:05:00+01:00");
    EXPECT_EQ(workflows::local_listing_time(moment), "2026-12-17 21:05:00+01:00");
    EXPECT_EQ(workflows::local_iso_time(utc(2026, 7, 1, 12, 0, 0)), "2026-07-01T14:00:00+02:00");
  }
  {
    LocalZone zone("<-0330>3:30");
    EXPECT_EQ(workflows::local_iso_time(moment), "2026-12-17T16:35:00-03:30");
  }
  {
    // A zero offset is written as +00:00, not as Z.
    LocalZone zone("UTC0");
    EXPECT_EQ(workflows::local_iso_time(moment), "2026-12-17T20:05:00+00:00");
  }
}

}  // namespace
