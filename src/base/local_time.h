#pragma once
// vCenter's times (xsd:dateTime, in any offset) as moments, and moments in this machine's
// local time as ISO 8601 with the offset written out, so a reader needs no zone of its own
// to place them.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// An xsd:dateTime read: its whole seconds, and the digits of its fraction cut to six (none
// when they are all zero).
struct XsdTime {
  std::chrono::system_clock::time_point seconds;
  std::string fraction;
};

// "2026-12-17T20:05:00Z", "2026-12-17T21:05:00.123+01:00", ... A time without an offset is
// taken as UTC. Nothing for text that is not an xsd:dateTime.
std::optional<XsdTime> parse_xsd_time(std::string_view text);

// The moment in local time with its offset, whole seconds, and `fraction` (digits) after
// them when given: "2026-12-17T21:05:00+01:00".
std::string local_iso_time(std::chrono::system_clock::time_point moment,
                           std::string_view fraction = {});

// xsd:dateTime ("2026-12-17T20:05:00.5Z", "...+02:00") -> the same instant in the local
// time zone, "2026-12-17T21:05:00.500000+01:00". Text that is not an xsd:dateTime comes
// back unchanged.
std::string local_iso_time(std::string_view xsd_date_time);

}  // namespace base
