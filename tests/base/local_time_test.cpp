// vCenter's times read in any offset, and written in local time with the local offset.
#include "base/local_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "support/local_zone.h"

namespace local_time_test {
namespace {

using namespace std::chrono;
using testbed::LocalZone;

// POSIX zone rules, so that no zone database is needed.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
// POSIX offsets count westward from Greenwich, so NST3:30 is UTC-03:30 and CET-1 is UTC+01:00.
// M3.2.0 means the second Sunday of March, and a week number of 5, as in M3.5.0, the last one.
constexpr const char* kNewfoundland = "NST3:30NDT,M3.2.0,M11.1.0";

sys_seconds utc(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s);
}

TEST(XsdTime, ReadsEveryOffsetAsTheSameMomentWithItsFraction) {
  const auto moment = utc(2026, 12, 17, 20, 5, 0);
  const struct {
    const char* text;
    std::optional<system_clock::time_point> seconds;
    // The digits after the point, filled up or cut to six, so ".5" becomes "500000". Empty when
    // there is no fraction or it is zero.
    const char* fraction;
  } cases[] = {
      {"2026-12-17T20:05:00Z", moment, ""},
      {"2026-12-17T21:05:00+01:00", moment, ""},
      {"2026-12-17T16:35:00-03:30", moment, ""},
      {"2026-12-17T20:05:00", moment, ""},  // no offset: UTC
      {"2026-12-17T20:05:00.987654Z", moment, "987654"},
      {"2026-12-17T20:05:00.1234567Z", moment, "123456"},  // cut to six digits
      {"2026-12-17T20:05:00.5Z", moment, "500000"},
      {"2026-12-17T20:05:00.000Z", moment, ""},  // a zero fraction is none
      {"2026-12-18T01:05:00+05:00", moment, ""},
      {"2026-12-17 20:05:00Z", std::nullopt, ""},
      {"2026-13-17T20:05:00Z", std::nullopt, ""},
      {"2026-12-17T20:05:00.Z", std::nullopt, ""},
      {"2026-12-17T20:05:00+0100", std::nullopt, ""},
      {"2026-12-17T20:05:00+15:00", std::nullopt, ""},
      {"2026-12-17T20:05:00Zjunk", std::nullopt, ""},
      {"2026-12-17T20:05", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = base::parse_xsd_time(c.text);
    // An assertion, not an expectation: past this point both sides hold a value or neither does,
    // so the dereferences below cannot touch an empty optional.
    ASSERT_EQ(read.has_value(), c.seconds.has_value());
    if (!read) continue;
    EXPECT_EQ(read->seconds, *c.seconds);
    EXPECT_EQ(read->fraction, c.fraction);
  }
}

// Each row goes through UTC. For example, 21:05 at +05:30 is 15:35 UTC, which Berlin in December
// shows as 16:35+01:00, while its July row gets +02:00 from the summer rule.
TEST(LocalIsoTime, GivesTheInstantInTheLocalZoneWithItsOffset) {
  const struct {
    const char* zone;
    const char* sent;
    const char* local;
  } cases[] = {
      {kBerlin, "2026-12-17T20:05:00Z", "2026-12-17T21:05:00+01:00"},
      {kBerlin, "2026-07-01T12:00:00.123Z", "2026-07-01T14:00:00.123000+02:00"},
      {kBerlin, "2026-12-31T23:30:00Z", "2027-01-01T00:30:00+01:00"},  // into the next year
      {kBerlin, "2026-12-17T21:05:00+05:30", "2026-12-17T16:35:00+01:00"},
      {kBerlin, "2026-12-17T03:46:07.1234567-02:00", "2026-12-17T06:46:07.123456+01:00"},
      {kBerlin, "2026-12-17T20:05:00.000Z", "2026-12-17T21:05:00+01:00"},  // zero fraction
      {kBerlin, "2026-12-17T20:05:00", "2026-12-17T21:05:00+01:00"},       // no offset: UTC
      {kNewfoundland, "2026-12-17T20:05:00Z", "2026-12-17T16:35:00-03:30"},
      {"UTC0", "2026-12-17T20:05:00+01:00", "2026-12-17T19:05:00+00:00"},
  };
  for (const auto& c : cases) {
    // Made anew in each pass and before the conversion, since the local zone is what the expected
    // text depends on.
    LocalZone zone(c.zone);
    EXPECT_EQ(base::local_iso_time(std::string_view(c.sent)), c.local) << c.zone << " " << c.sent;
  }
}

// Apart from "yesterday", these are texts that the parser test above expects to be rejected. A
// caller gets the original text back instead of an error or an empty string.
TEST(LocalIsoTime, TextThatIsNoDateTimeComesBackUnchanged) {
  LocalZone zone(kBerlin);
  for (const char* text :
       {"", "yesterday", "2026-12-17 20:05:00Z", "2026-12-17T20:05:00.Z",
        "2026-12-17T20:05:00+0100", "2026-12-17T20:05:00Zjunk", "2026-12-17T20:05"}) {
    EXPECT_EQ(base::local_iso_time(std::string_view(text)), text);
  }
}

// A moment in whole seconds, the fraction only when given.
TEST(LocalIsoTime, WritesAMomentInWholeSeconds) {
  // The 700 milliseconds show that the fraction is dropped, not rounded: the result stays at
  // second 00 and does not move to 01. It appears only when passed as text in the second argument.
  const auto moment = utc(2026, 12, 17, 20, 5, 0) + milliseconds(700);
  {
    LocalZone zone(kBerlin);
    EXPECT_EQ(base::local_iso_time(moment), "2026-12-17T21:05:00+01:00");
    EXPECT_EQ(base::local_iso_time(utc(2026, 7, 1, 12, 0, 0)), "2026-07-01T14:00:00+02:00");
    EXPECT_EQ(base::local_iso_time(moment, "700000"), "2026-12-17T21:05:00.700000+01:00");
  }
  {
    // The angle brackets let a zone's name hold a sign and digits. With no summer rule, the offset
    // stays at -03:30 all year.
    LocalZone zone("<-0330>3:30");
    EXPECT_EQ(base::local_iso_time(moment), "2026-12-17T16:35:00-03:30");
  }
  {
    LocalZone zone("UTC0");
    EXPECT_EQ(base::local_iso_time(moment), "2026-12-17T20:05:00+00:00");
  }
}

}  // namespace
}  // namespace local_time_test
