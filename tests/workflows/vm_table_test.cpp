// The VM table against the simulator: vCenter's order, the fixed header and the rows.
#include "workflows/vm_table.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/manager_bed.h"
#include "support/patterns.h"
#include "terminal/console.h"

namespace {

using nlohmann::json;
using namespace testbed;

// Checks the VM table both through the whole workflow, against a simulated inventory, and row by
// row from hand-made records. A row is built as padded cells and then filled into the shared row
// markup, so padding and colouring can be tested apart. Name, power state and addresses are padded
// to 20, 15 and 20 columns and never cut; the guest system comes last, is not padded, and is cut
// at 20.
TEST(VmTable, ListsEveryVmInInventoryOrder) {
  json zeta = vm("zeta", "poweredOn");
  zeta["ip"] = "10.0.0.9";
  zeta["guest_full_name"] = "Microsoft Windows Server 2019 (64-bit)";
  json alpha = vm("alpha");
  alpha["guest_full_name"] = "Other Linux";
  // zeta is placed before alpha, so a table sorted by name would fail.
  ManagerBed bed(inventory({zeta, alpha}));

  workflows::list_vms_with_ips_interactive(*bed.manager, bed.dialogs);
  // "Microsoft Windows Se" is the first 20 characters of the guest name. alpha was given no
  // address and shows N/A.
  EXPECT_EQ(bed.take_lines(),
            (std::vector<std::string>{
                line("<blue>=== List VMs with IPs ===</blue>"),
                line("<yellow>VMs with IP addresses:</yellow>"),
                line("  <blue>VM Name</blue>            <blue>Power State</blue>    <blue>IP "
                     "Addresses</blue>              <blue>Guest OS</blue>"),
                line("  <blue>==========================================================</blue>"),
                line(workflows::kVmTableRow, {"zeta                ", "poweredOn      ",
                                              "10.0.0.9            ", "Microsoft Windows Se"}),
                line(workflows::kVmTableRow, {"alpha               ", "poweredOff     ",
                                              "N/A                 ", "Other Linux"}),
            }));
  // The table is printed without asking anything.
  EXPECT_TRUE(bed.dialogs.calls().empty());
}

// Removes the colour sequences (escape, bracket, digits and semicolons, m), which take no room on
// screen but would shift every offset found in the text.
std::string without_colour(const std::string& text) {
  return testbed::erase_matches(text, "\x1b\\[[0-9;]*m");
}

TEST(VmTable, HeaderHeadingsStandAtFixedColumns) {
  ManagerBed bed(inventory({vm("v")}));
  workflows::list_vms_with_ips_interactive(*bed.manager, bed.dialogs);
  const auto lines = bed.take_lines();
  ASSERT_GE(lines.size(), 4u);
  const auto header = without_colour(lines[2]);
  // Offsets count from 0, and the two leading blanks put the first heading at 2. The header is
  // plain ASCII, so byte offsets equal screen columns.
  EXPECT_EQ(header.find("VM Name"), 2u);
  EXPECT_EQ(header.find("Power State"), 21u);
  EXPECT_EQ(header.find("IP Addresses"), 36u);
  EXPECT_EQ(header.find("Guest OS"), 62u);
  EXPECT_EQ(without_colour(lines[3]), "  " + std::string(58, '='));
}

// Renders one record without colour, so the expected lines can be written as they appear on
// screen. The fourth field, such as toolsOk, does not appear in the row.
std::string table_line(const vcenter::VmInfo& vm) {
  std::ostringstream out;
  terminal::Console console(out, /*colour=*/false);
  const auto row = workflows::vm_table_row(vm);
  // The row's cells are copied into the list of values that the console fills into the markup in
  // order.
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
  // Widths follow what is displayed. 東京-vm takes 2 + 2 + 3 = 7 columns and gets 13 blanks of
  // padding, and the name with the combining accent also takes 7. The name with an escape
  // character is written out as nine visible characters and gets 11.
  for (const auto& c : cases) EXPECT_EQ(table_line(c.vm), c.line) << c.vm.name;
}

TEST(VmTable, PaddingStaysInsideEachColour) {
  std::ostringstream out;
  // Colour is on here because the test looks for the escape sequence that follows each padded
  // cell.
  terminal::Console console(out, /*colour=*/true);
  const auto row = workflows::vm_table_row({"vm", "on", {}, "x", "os"});
  console.styled_values(workflows::kVmTableRow, {row.begin(), row.end()});
  // The blanks follow their value directly, before the colour is switched back.
  EXPECT_NE(out.str().find("vm" + std::string(18, ' ') + "\x1b["), std::string::npos) << out.str();
  // "on" with 13 blanks fills the 15 columns of the power state, and N/A with 17 fills the 20 of
  // the addresses.
  EXPECT_NE(out.str().find("on" + std::string(13, ' ') + "\x1b["), std::string::npos);
  EXPECT_NE(out.str().find("N/A" + std::string(17, ' ') + "\x1b["), std::string::npos);
}

}  // namespace
