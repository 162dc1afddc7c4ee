// The VM table against the simulator: vCenter's order, the fixed header and the rows.
#include "workflows/vm_table.h"

#include <gtest/gtest.h>

#include <regex>

#include "support/manager_bed.h"

namespace {

using nlohmann::json;
using namespace testbed;

TEST(VmTable, ListsEveryVmInInventoryOrder) {
  json zeta = vm("zeta", "poweredOn");
  zeta["ip"] = "10.0.0.9";
  zeta["guest_full_name"] = "Microsoft Windows Server 2019 (64-bit)";
  json alpha = vm("alpha");
  alpha["guest_full_name"] = "Other Linux";
  ManagerBed bed(inventory({zeta, alpha}));

  workflows::list_vms_with_ips_interactive(*bed.manager, bed.dialogs);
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
  EXPECT_TRUE(bed.dialogs.calls().empty());
}

std::string without_colour(const std::string& text) {
  return std::regex_replace(text, std::regex("\x1b\\[[0-9;]*m"), "");
}

TEST(VmTable, HeaderHeadingsStandAtFixedColumns) {
  ManagerBed bed(inventory({vm("v")}));
  workflows::list_vms_with_ips_interactive(*bed.manager, bed.dialogs);
  const auto lines = bed.take_lines();
  ASSERT_GE(lines.size(), 4u);
  const auto header = without_colour(lines[2]);
  EXPECT_EQ(header.find("VM Name"), 2u);
  EXPECT_EQ(header.find("Power State"), 21u);
  EXPECT_EQ(header.find("IP Addresses"), 36u);
  EXPECT_EQ(header.find("Guest OS"), 62u);
  EXPECT_EQ(without_colour(lines[3]), "  " + std::string(58, '='));
}

}  // namespace
