/*
 * Writes timestamped, levelled records to one process-wide stream. Until setup_diagnostic_log has
 * set that stream, log_record drops everything; afterwards it filters by threshold, takes the
 * local time, has the line formatted and flushes it. The stream is borrowed, so it must outlive
 * the last record.
 */
#include "app/diagnostic_log.h"

#include <chrono>
#include <cstdio>

#include "terminal/console.h"

namespace app {

namespace {

struct Sink {
  std::ostream* out = nullptr;
  LogLevel threshold = LogLevel::info;
};

Sink& sink() {
  static Sink instance;
  return instance;
}

}  // namespace

std::string_view level_name(LogLevel level) {
  switch (level) {
    case LogLevel::debug:
      return "DEBUG";
    case LogLevel::info:
      return "INFO";
    case LogLevel::warning:
      return "WARNING";
    case LogLevel::error:
      return "ERROR";
    case LogLevel::critical:
      return "CRITICAL";
  }
  // Reached only by a value outside the cases above, such as one cast from an integer.
  return "UNKNOWN";
}

std::string format_log_line(const std::tm& local, int milliseconds, LogLevel level,
                            std::string_view message) {
  // tm counts years from 1900 and months from 0, so 124 and 0 print as 2024 and 01.
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d,%03d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                milliseconds);
  std::string line(stamp);
  line += " - ";
  line += level_name(level);
  line += " - ";
  // A record is one line: controls in the message are shown escaped.
  line += base::escape_controls(message);
  return line;
}

void setup_diagnostic_log(std::ostream& out, LogLevel threshold) {
  sink().out = &out;
  sink().threshold = threshold;
}

void log_record(LogLevel level, std::string_view message) {
  Sink& s = sink();
  // Levels compare by their numeric value, so the enumerators must stay in rising order of
  // severity.
  if (s.out == nullptr || static_cast<int>(level) < static_cast<int>(s.threshold)) return;
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Seconds and milliseconds come from the same `now`; the remainder keeps the part below a
  // second, so 5123 ms gives 123.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  *s.out << format_log_line(local, static_cast<int>(millis), level, message) << '\n';
  // Flushing each record hands it on at once, so it is not left in the buffer if the process dies.
  s.out->flush();
}

}  // namespace app
