/*
 * Turns xsd:dateTime text into a UTC moment and writes moments as local time with a numeric
 * offset. Parsing checks the date and time at fixed positions, then walks past an optional
 * fraction to the offset. The fraction travels beside the moment as digits, not inside it, so the
 * text overload of local_iso_time parses first and hands both to the other overload.
 */
#include "base/local_time.h"

#include <cstdio>
#include <ctime>

namespace base {
namespace {

// `count` digits at text[pos] as a number, or -1.
int digits(std::string_view text, std::size_t pos, std::size_t count) {
  // Text that is too short gives -1 here, so parse_xsd_time can read all its fields before
  // checking any length.
  if (pos + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool is(std::string_view text, std::size_t pos, char c) {
  return pos < text.size() && text[pos] == c;
}

// The offset that ends the text at `pos`, in minutes east of UTC; nothing when the rest is
// no offset ("Z", "+HH:MM", "-HH:MM" or nothing).
std::optional<int> offset_minutes(std::string_view text, std::size_t pos) {
  if (pos == text.size()) return 0;
  if (text.substr(pos) == "Z") return 0;
  // The exact length refuses anything after the minutes.
  if (!(is(text, pos, '+') || is(text, pos, '-')) || !is(text, pos + 3, ':') ||
      pos + 6 != text.size()) {
    return std::nullopt;
  }
  const int hours = digits(text, pos + 1, 2), minutes = digits(text, pos + 4, 2);
  if (hours < 0 || hours > 14 || minutes < 0 || minutes > 59) return std::nullopt;
  // The sign covers the whole sum: "-05:30" gives -(5 * 60 + 30) = -330.
  return (hours * 60 + minutes) * (text[pos] == '-' ? -1 : 1);
}

}  // namespace

std::optional<XsdTime> parse_xsd_time(std::string_view text) {
  const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
  const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
  // A missing or non-digit field is -1 and fails its lower bound. Second 60, a leap second,
  // passes, and timegm carries it into the next minute.
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 60 || !is(text, 4, '-') ||
      !is(text, 7, '-') || !is(text, 10, 'T') || !is(text, 13, ':') || !is(text, 16, ':')) {
    return std::nullopt;
  }
  XsdTime read;
  std::size_t pos = 19;
  if (is(text, pos, '.')) {
    const std::size_t first = ++pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    if (pos == first) return std::nullopt;
    // Cut, not rounded, then padded: "5" becomes "500000" and "1234567" becomes "123456".
    read.fraction = text.substr(first, std::min<std::size_t>(pos - first, 6));
    read.fraction.resize(6, '0');
    if (read.fraction == "000000") read.fraction.clear();
  }
  const std::optional<int> offset = offset_minutes(text, pos);
  if (!offset) return std::nullopt;
  std::tm utc{};
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  utc.tm_mday = day;
  utc.tm_hour = hour;
  utc.tm_min = minute;
  utc.tm_sec = second;
  // Local time is UTC plus the offset, so the offset is subtracted: 21:05+01:00 gives 20:05 UTC.
  read.seconds =
      std::chrono::system_clock::from_time_t(timegm(&utc)) - std::chrono::minutes(*offset);
  return read;
}

std::string local_iso_time(std::chrono::system_clock::time_point moment,
                           std::string_view fraction) {
  // The floor keeps a moment before 1970 in its own second: -0.5 s becomes -1, not 0.
  const std::time_t seconds =
      std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(moment));
  std::tm local{};
  localtime_r(&seconds, &local);  // the zone as the first call read it (tests: after tzset)
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
  std::string out = stamp;
  if (!fraction.empty()) out.append(".").append(fraction);
  const long offset = local.tm_gmtoff / 60;
  // The sign is written apart from the digits: -12600 s is -210 minutes, written "-03:30".
  const long magnitude = offset < 0 ? -offset : offset;
  char zone[16];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', magnitude / 60 % 100,
                magnitude % 60);
  return out + zone;
}

std::string local_iso_time(std::string_view xsd_date_time) {
  const std::optional<XsdTime> read = parse_xsd_time(xsd_date_time);
  if (!read) return std::string(xsd_date_time);
  return local_iso_time(read->seconds, read->fraction);
}

}  // namespace base
