/*
 * Turns vCenter's timestamps into moments, and moments into local text. Parsing reads date and
 * time from fixed columns, then walks over an optional fraction and offset, and shifts the result
 * to UTC. For output, local_iso_time builds the text and local_listing_time hands that same text
 * to format_create_time.
 */
#include "workflows/local_time.h"

#include <cctype>
#include <cstdio>
#include <ctime>

#include "workflows/snapshot_listing.h"

namespace workflows {
namespace {

// `count` digits at text[pos] as a number, or -1.
int digits(std::string_view text, std::size_t pos, std::size_t count) {
  // Text that ends too early gives -1 as well, so the caller's range checks also catch short
  // input.
  if (pos + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool is(std::string_view text, std::size_t pos, char c) {
  return pos < text.size() && text[pos] == c;
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> parse_date_time(std::string_view text) {
  const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
  const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
  // Second 60 is let through for leap seconds; timegm carries it into the next minute.
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 60 || !is(text, 4, '-') ||
      !is(text, 7, '-') || !is(text, 10, 'T') || !is(text, 13, ':') || !is(text, 16, ':')) {
    return std::nullopt;
  }
  std::size_t pos = 19;
  if (is(text, pos, '.')) {
    ++pos;
    const std::size_t first = pos;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
    if (pos == first) return std::nullopt;  // whole seconds are what the report shows
  }
  int offset_minutes = 0;
  if (pos < text.size()) {
    if (text.substr(pos) == "Z") {
      pos = text.size();
    } else if ((is(text, pos, '+') || is(text, pos, '-')) && is(text, pos + 3, ':') &&
               pos + 6 == text.size()) {
      // The length check above leaves exactly a sign, two digits, a colon and two digits, so
      // nothing can trail the offset.
      const int hours = digits(text, pos + 1, 2), minutes = digits(text, pos + 4, 2);
      if (hours < 0 || hours > 14 || minutes < 0 || minutes > 59) return std::nullopt;
      offset_minutes = (hours * 60 + minutes) * (text[pos] == '-' ? -1 : 1);
    } else {
      return std::nullopt;
    }
  }
  std::tm utc{};
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  utc.tm_mday = day;
  utc.tm_hour = hour;
  utc.tm_min = minute;
  utc.tm_sec = second;
  // timegm reads the fields as UTC, where mktime would apply this machine's zone. The offset then
  // comes off: 21:05 at +01:00 is 60 minutes, giving 20:05 UTC, while a negative offset adds time.
  const std::time_t seconds = timegm(&utc);
  return std::chrono::system_clock::from_time_t(seconds) - std::chrono::minutes(offset_minutes);
}

std::string local_iso_time(std::chrono::system_clock::time_point moment) {
  // Flooring first keeps moments before 1970 from being rounded up towards zero.
  const std::time_t seconds =
      std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(moment));
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
  const long offset = local.tm_gmtoff / 60;
  // The sign is written separately, so the division works on a positive number: -210 minutes
  // becomes 210 and prints as -03:30.
  const long magnitude = offset < 0 ? -offset : offset;
  char zone[8];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', magnitude / 60 % 100,
                magnitude % 60);
  return std::string(stamp) + zone;
}

std::string local_listing_time(std::chrono::system_clock::time_point moment) {
  return format_create_time(local_iso_time(moment));
}

}  // namespace workflows
