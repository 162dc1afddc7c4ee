#include "base/local_time.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace base {
namespace {

// Reads `count` digits at `pos` into `value`; false when they are not all there.
bool read_number(std::string_view text, std::size_t pos, std::size_t count, int& value) {
  if (pos + count > text.size()) return false;
  value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

bool is_at(std::string_view text, std::size_t pos, char c) {
  return pos < text.size() && text[pos] == c;
}

}  // namespace

std::string local_iso_time(std::string_view text) {
  std::tm utc{};
  int year = 0, month = 0;
  if (!(read_number(text, 0, 4, year) && is_at(text, 4, '-') && read_number(text, 5, 2, month) &&
        is_at(text, 7, '-') && read_number(text, 8, 2, utc.tm_mday) && is_at(text, 10, 'T') &&
        read_number(text, 11, 2, utc.tm_hour) && is_at(text, 13, ':') &&
        read_number(text, 14, 2, utc.tm_min) && is_at(text, 16, ':') &&
        read_number(text, 17, 2, utc.tm_sec))) {
    return std::string(text);
  }
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  std::size_t pos = 19;
  std::string fraction;
  if (is_at(text, pos, '.')) {
    const std::size_t start = ++pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    if (pos == start) return std::string(text);
    fraction = text.substr(start, std::min<std::size_t>(pos - start, 6));
    fraction.resize(6, '0');
    if (fraction == "000000") fraction.clear();
  }
  long offset = 0;  // of the time as sent, in seconds east of UTC
  if (is_at(text, pos, 'Z')) {
    ++pos;
  } else if (is_at(text, pos, '+') || is_at(text, pos, '-')) {
    int hours = 0, minutes = 0;
    if (!(read_number(text, pos + 1, 2, hours) && is_at(text, pos + 3, ':') &&
          read_number(text, pos + 4, 2, minutes))) {
      return std::string(text);
    }
    offset = (text[pos] == '-' ? -1 : 1) * (hours * 3600L + minutes * 60L);
    pos += 6;
  }
  if (pos != text.size()) return std::string(text);

  const std::time_t instant = timegm(&utc) - offset;
  std::tm local{};
  tzset();  // localtime_r need not read TZ itself
  if (localtime_r(&instant, &local) == nullptr) return std::string(text);
  char stamp[32];
  if (std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local) == 0)
    return std::string(text);
  std::string out = stamp;
  if (!fraction.empty()) out += "." + fraction;
  const long east = local.tm_gmtoff;
  const long minutes = (east < 0 ? -east : east) / 60;
  char zone[32];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", east < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return out + zone;
}

}  // namespace base
