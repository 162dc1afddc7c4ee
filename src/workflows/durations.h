#pragma once
// Durations as an administrator writes them ("90m", "36h", "3d", "2w") and ages as the
// snapshot report shows them ("5d 3h", "17h", "42m").
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace workflows {

// A whole number of at least 1 followed by m (minutes), h (hours), d (days) or w (weeks),
// nothing else around it, and at most 100 years in all. Otherwise nothing, and `why`, when
// given, says what is wrong.
std::optional<std::chrono::seconds> parse_duration(std::string_view text,
                                                   std::string* why = nullptr);

// Days and hours from one day on ("5d 0h", "5d 3h"), whole hours from one hour on ("17h"),
// else whole minutes ("42m", "0m"); a negative age (a clock ahead of vCenter's) shows "0m".
std::string format_age(std::chrono::seconds age);

}  // namespace workflows
