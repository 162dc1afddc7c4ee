#pragma once
// The process-wide diagnostic log: records of level INFO and above, one line each on
// standard error. Only platform components (the .env loader) write to it; the program's
// own steps report through styled lines instead.
#include <ctime>
#include <ostream>
#include <string>
#include <string_view>

namespace app {

enum class LogLevel { debug = 10, info = 20, warning = 30, error = 40, critical = 50 };

std::string_view level_name(LogLevel level);

// "YYYY-MM-DD HH:MM:SS,mmm - LEVEL - message" (no newline); `local` is local time.
std::string format_log_line(const std::tm& local, int milliseconds, LogLevel level,
                            std::string_view message);

// Sends later records to `out` (standard error in the program); records below `threshold`
// are dropped. Before this is called nothing is written.
void setup_diagnostic_log(std::ostream& out, LogLevel threshold = LogLevel::info);
void log_record(LogLevel level, std::string_view message);

}  // namespace app
