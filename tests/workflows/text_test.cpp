// Pure formatting used by the workflows: creation times, the default snapshot name,
// the VM table's row values and the UTF-8 width helpers under them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <sstream>

#include "terminal/console.h"
#include "workflows/snapshot_listing.h"
#include "workflows/snapshot_workflows.h"
#include "workflows/text.h"
#include "workflows/vm_table.h"

namespace {

TEST(CreateTime, ConvertsXsdDateTimeKeepingTheOffsetAsSent) {
  const struct {
    const char* sent;
    const char* shown;
  } cases[] = {
      {"2026-12-17T03:46:07Z", "2026-12-17 03:46:07+00:00"},
      {"2026-12-17T03:46:07.123456Z", "2026-12-17 03:46:07.123456+00:00"},
      {"2026-12-17T03:46:07.5+02:00", "2026-12-17 03:46:07.500000+02:00"},
      {"2026-12-17T23:59:59.123456789-05:30", "2026-12-17 23:59:59.123456-05:30"},
      {"2026-12-17T03:46:07.000Z", "2026-12-17 03:46:07+00:00"},
      // Below a microsecond the fraction shows as zero, so it is left out.
      {"2026-12-17T03:46:07.0000009Z", "2026-12-17 03:46:07+00:00"},
      {"2026-01-02T00:00:00-00:00", "2026-01-02 00:00:00-00:00"},
      // No offset sent: none invented.
      {"2026-12-17T03:46:07.25", "2026-12-17 03:46:07.250000"},
      // Not an xsd:dateTime: shown as it came rather than guessed at.
      {"", ""},
      {"yesterday", "yesterday"},
      {"2026-12-17 03:46:07Z", "2026-12-17 03:46:07Z"},
      {"2026-12-17T03:46:07.Z", "2026-12-17T03:46:07.Z"},
      {"2026-12-17T03:46:07+0200", "2026-12-17T03:46:07+0200"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(workflows::format_create_time(c.sent), c.shown) << c.sent;
  }
}

class LocalZone : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  static void use(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  std::optional<std::string> saved_;
};

TEST_F(LocalZone, DefaultSnapshotNameUsesLocalTimeZeroPadded) {
  // 2026-01-02T03:04:05Z
  const auto moment = std::chrono::system_clock::from_time_t(1767323045);
  use("UTC0");
  EXPECT_EQ(workflows::default_snapshot_name(moment), "Snapshot-20260102-030405");
  use("IST-5:30");  // POSIX sign: 5:30 east of UTC
  EXPECT_EQ(workflows::default_snapshot_name(moment), "Snapshot-20260102-083405");
  use("XST11");  // 11 hours west: the previous day, past noon
  EXPECT_EQ(workflows::default_snapshot_name(moment), "Snapshot-20260101-160405");
}

TEST(Utf8Text, WidthsCountCharactersNotBytes) {
  EXPECT_EQ(workflows::utf8_length("abc"), 3u);
  EXPECT_EQ(workflows::utf8_length("Ünïcødé✓"), 8u);
  EXPECT_EQ(workflows::pad_right("Ünï", 5), "Ünï  ");
  EXPECT_EQ(workflows::pad_right("longer than", 4), "longer than");
  EXPECT_EQ(workflows::utf8_prefix("Ωmega✓xyz", 6), "Ωmega✓");
  EXPECT_EQ(workflows::utf8_prefix("short", 20), "short");
}

TEST(DialogText, FillsPlaceholdersLiterallyInOrder) {
  EXPECT_EQ(workflows::fill("Restore {} VM(s) to snapshot '{}'?", {"3", "a{}<b>&"}),
            "Restore 3 VM(s) to snapshot 'a{}<b>&'?");
  EXPECT_EQ(workflows::fill("no placeholders", {"x"}), "no placeholders");
  // A hostile name neither splits the question nor reorders it.
  EXPECT_EQ(workflows::fill("Restore {} VM(s) to snapshot '{}'?", {"2", "a\nb\tc\u202ed"}),
            "Restore 2 VM(s) to snapshot 'a\\x0ab\\x09c\\u202ed'?");
}

std::string table_line(const vcenter::VmInfo& vm) {
  std::ostringstream out;
  terminal::Console console(out, /*colour=*/false);
  const auto row = workflows::vm_table_row(vm);
  console.styled_values(workflows::kVmTableRow, {row.begin(), row.end()});
  return out.str();
}

TEST(VmTable, RowsPadToShownColumnsShowNaAndCutOnlyTheGuestOs) {
  const struct {
    vcenter::VmInfo vm;
    const char* line;
  } cases[] = {
      {{"web01", "poweredOn", {"10.0.0.5"}, "toolsOk", "Ubuntu Linux (64-bit)"},
       "  web01                 poweredOn        10.0.0.5              Ubuntu Linux (64-bit\n"},
      {{"db", "poweredOff", {}, "Unknown", "Unknown"},
       "  db                    poweredOff       N/A                   Unknown\n"},
      {{"multi", "poweredOn", {"10.0.0.6", "fe80::1"}, "toolsOk", "Other"},
       "  multi                 poweredOn        10.0.0.6, fe80::1     Other\n"},
      // Longer than its column: kept whole, the rest of the line moves right.
      {{"a-very-long-vm-name-over-twenty",
        "suspended",
        {"10.1.2.3", "10.1.2.4", "10.1.2.5"},
        "toolsOk",
        "Linux"},
       "  a-very-long-vm-name-over-twenty  suspended        10.1.2.3, 10.1.2.4, 10.1.2.5  "
       "Linux\n"},
      // Multi-byte names take the same columns as ASCII ones.
      {{"Ünïcødé-vm", "poweredOn", {}, "Unknown", "Ωmega Lïnux Édition Ultra"},
       "  Ünïcødé-vm            poweredOn        N/A                   Ωmega Lïnux Édition \n"},
      // Columns count as the terminal shows them: wide characters take two, a
      // combining accent none, and an escaped control its escape.
      {{"東京-vm", "poweredOn", {}, "Unknown", "Other"},
       "  東京-vm               poweredOn        N/A                   Other\n"},
      {{"cafe\u0301-vm", "poweredOn", {}, "Unknown", "Other"},
       "  cafe\u0301-vm               poweredOn        N/A                   Other\n"},
      {{"a\x1b[1mb", "poweredOn", {}, "Unknown", "Other"},
       "  a\\x1b[1mb             poweredOn        N/A                   Other\n"},
      {{"x\u202ey", "poweredOn", {}, "Unknown", "Other"},
       "  x\\u202ey              poweredOn        N/A                   Other\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(table_line(c.vm), c.line) << c.vm.name;
}

TEST(VmTable, PaddingStaysInsideEachColour) {
  std::ostringstream out;
  terminal::Console console(out, /*colour=*/true);
  const auto row = workflows::vm_table_row({"vm", "on", {}, "x", "os"});
  console.styled_values(workflows::kVmTableRow, {row.begin(), row.end()});
  // The blanks follow their value directly, before the colour is switched back.
  EXPECT_NE(out.str().find("vm" + std::string(18, ' ') + "\x1b["), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("on" + std::string(13, ' ') + "\x1b["), std::string::npos);
  EXPECT_NE(out.str().find("N/A" + std::string(17, ' ') + "\x1b["), std::string::npos);
}

}  // namespace
