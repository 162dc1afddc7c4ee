#pragma once
// vCenter's times (xsd:dateTime, in any offset) as moments, and moments in this machine's
// local time.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace workflows {

// "2026-12-17T20:05:00Z", "2026-12-17T21:05:00.123+01:00", ... A time without an offset is
// taken as UTC. Nothing for text that is not an xsd:dateTime.
std::optional<std::chrono::system_clock::time_point> parse_date_time(std::string_view text);

// ISO 8601 in local time with its offset, whole seconds: "2026-12-17T21:05:00+01:00".
std::string local_iso_time(std::chrono::system_clock::time_point moment);

// The same as the snapshot listing writes a time: "2026-12-17 21:05:00+01:00".
std::string local_listing_time(std::chrono::system_clock::time_point moment);

}  // namespace workflows
