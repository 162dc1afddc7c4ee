#include "base/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace local_time_test {
namespace {

// Sets TZ for one test and puts the former value back.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;
  ~ZoneScope() {
    if (previous_) {
      setenv("TZ", previous_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> previous_;
};

// POSIX zone rules, so that no zone database is needed.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* kNewfoundland = "NST3:30NDT,M3.2.0,M11.1.0";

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
    ZoneScope zone(c.zone);
    EXPECT_EQ(base::local_iso_time(c.sent), c.local) << c.zone << " " << c.sent;
  }
}

TEST(LocalIsoTime, TextThatIsNoDateTimeComesBackUnchanged) {
  ZoneScope zone(kBerlin);
  for (const char* text :
       {"", "yesterday", "2026-12-17 20:05:00Z", "2026-12-17T20:05:00.Z",
        "2026-12-17T20:05:00+0100", "2026-12-17T20:05:00Zjunk", "2026-12-17T20:05"}) {
    EXPECT_EQ(base::local_iso_time(text), text);
  }
}

}  // namespace
}  // namespace local_time_test
