/*
 * Reads durations such as 36h into seconds and writes ages back as short text, both on the same
 * unit constants. Parsing takes the unit from the last character, then checks and converts the
 * digits before it; each rejection goes through refuse(), which stores the reason only when the
 * caller wants one.
 */
#include "workflows/durations.h"

#include <charconv>
#include <cstdint>

namespace workflows {
namespace {

using std::chrono::seconds;

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;
constexpr std::int64_t kWeek = 7 * kDay;
// Far beyond any snapshot's age, and well inside what the clocks' arithmetic holds.
constexpr std::int64_t kLongest = std::int64_t{100} * 365 * kDay;

std::optional<seconds> refuse(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return std::nullopt;
}

}  // namespace

std::optional<seconds> parse_duration(std::string_view text, std::string* why) {
  const std::string form = "a whole number and m, h, d or w, such as 90m, 36h, 3d or 2w";
  if (text.size() < 2) return refuse(why, "expected " + form);
  std::int64_t unit = 0;
  switch (text.back()) {
    case 'm':
      unit = kMinute;
      break;
    case 'h':
      unit = kHour;
      break;
    case 'd':
      unit = kDay;
      break;
    case 'w':
      unit = kWeek;
      break;
    default:
      return refuse(why, "expected " + form);
  }
  const std::string_view digits = text.substr(0, text.size() - 1);
  std::int64_t count = 0;
  // from_chars would accept a leading minus, so "-5d" has to be turned away here.
  for (char c : digits) {
    if (c < '0' || c > '9') return refuse(why, "expected " + form);
  }
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  // Dividing the limit instead of multiplying the count keeps the check free of overflow: for
  // weeks it is 36500 / 7 = 5214, so 5214w passes and 5215w does not.
  if (error == std::errc::result_out_of_range ||
      (error == std::errc() && count > kLongest / unit)) {
    return refuse(why, "at most 100 years");
  }
  if (error != std::errc() || end != digits.data() + digits.size()) {
    return refuse(why, "expected " + form);
  }
  if (count == 0) return refuse(why, "must be at least 1");
  return seconds(count * unit);
}

std::string format_age(seconds age) {
  const std::int64_t s = age.count() < 0 ? 0 : age.count();
  // 273600 seconds give 3 days and a rest of 14400, hence "3d 4h".
  if (s >= kDay) return std::to_string(s / kDay) + "d " + std::to_string(s % kDay / kHour) + "h";
  if (s >= kHour) return std::to_string(s / kHour) + "h";
  return std::to_string(s / kMinute) + "m";
}

}  // namespace workflows
