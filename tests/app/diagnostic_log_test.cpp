/*
 * Checks the layout of a log line against a fixed time, and the level filter through a string
 * stream.
 */
#include "app/diagnostic_log.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/patterns.h"

namespace {

TEST(DiagnosticLog, LineFormat) {
  // tm counts years from 1900 and months from 0, so 0 is January.
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 7;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 3;
  // Millisecond 7 is padded to 007, and the line break appears as the four characters \x0a.
  EXPECT_EQ(app::format_log_line(t, 7, app::LogLevel::warning, "disk\nfull"),
            "2026-01-07 09:05:03,007 - WARNING - disk\\x0afull");
  EXPECT_EQ(app::format_log_line(t, 999, app::LogLevel::info, ""),
            "2026-01-07 09:05:03,999 - INFO - ");
}

TEST(DiagnosticLog, RecordsBelowInfoAreDropped) {
  std::ostringstream out;
  app::setup_diagnostic_log(out);
  app::log_record(app::LogLevel::debug, "hidden");
  app::log_record(app::LogLevel::info, "shown");
  app::log_record(app::LogLevel::error, "also shown");
  const std::string expected(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} - INFO - shown\n)"
                             R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} - ERROR - also shown\n)");
  // EXPECT lets the test go on after a mismatch, so the log still leaves the local stream before
  // that is destroyed.
  EXPECT_TRUE(testbed::matches(out.str(), expected)) << out.str();
  app::setup_diagnostic_log(std::cerr);
}

}  // namespace
