// The read of every VM's snapshots on the simulator: trees with their sizes from the
// layout, the VMs that need consolidation, the name filter, and the cost of one paged read.
#include "vcenter/vm_snapshots.h"

#include <gtest/gtest.h>

#include "support/manager_bed.h"

namespace {

using nlohmann::json;
using testbed::inventory;
using testbed::snap;
using testbed::vm;

constexpr std::uint64_t kKib = 1024, kMib = kKib * 1024, kGib = kMib * 1024;

// Four VMs: "web" has a chain of three snapshots, "db" has none but needs consolidation, "idle"
// has neither, and "old" has a single one. The two outer snapshots of "web" are both named "base",
// so a read that matched snapshots by name would mix them up.
json snapshot_inventory() {
  json root = snap("base", json::array({snap("base", json::array({snap("tip")}))}), "", true);
  root["age_hours"] = 100;
  root["children"][0]["quiesced"] = true;
  json db = vm("db");
  db["consolidation_needed"] = true;
  return inventory({vm("web", "poweredOn", json::array({root})), db, vm("idle"),
                    vm("old", "poweredOff", json::array({snap("nightly")}))});
}

TEST(VmSnapshots, TreesWithSizesAndTheVmsToConsolidate) {
  testbed::ManagerBed bed(snapshot_inventory());
  const auto vms = vcenter::read_vm_snapshots(bed.manager->session());
  ASSERT_EQ(vms.size(), 3u);  // "idle" has nothing to report

  EXPECT_EQ(vms[0].name, "web");
  EXPECT_EQ(vms[0].power_state, "poweredOn");
  EXPECT_FALSE(vms[0].needs_consolidation);
  ASSERT_EQ(vms[0].snapshots.size(), 3u);
  // The share of 768 MiB grows with the snapshot's place in the chain: one for the first, two for
  // the second, three for "tip". Only the first, the one with memory, has 4 GiB more. The second
  // is thus 1 MiB + 2 KiB + 1536 MiB.
  const struct {
    const char* name;
    int level;
    bool memory, quiesced;
    std::uint64_t size;  // the test bed's layout: snapshot n with one branch
  } expected[] = {
      {"base", 0, true, false, kMib + 4 * kGib + 2 * kKib + 1 * 768 * kMib},
      {"base", 1, false, true, kMib + 2 * kKib + 2 * 768 * kMib},
      {"tip", 2, false, false, kMib + 2 * kKib + 3 * 768 * kMib},
  };
  // The tree comes back as a flat list with each parent before its child, and level gives the
  // depth.
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& s = vms[0].snapshots[i];
    EXPECT_EQ(s.info.name, expected[i].name);
    EXPECT_EQ(s.info.level, expected[i].level);
    EXPECT_EQ(s.info.memory, expected[i].memory);
    EXPECT_EQ(s.info.quiesced, expected[i].quiesced);
    EXPECT_EQ(s.size, expected[i].size);
    EXPECT_EQ(s.info.id.type, "VirtualMachineSnapshot");
    EXPECT_FALSE(s.info.create_time.empty());
  }
  // The names are equal, so the id is what tells the two "base" snapshots apart.
  EXPECT_NE(vms[0].snapshots[0].info.id, vms[0].snapshots[1].info.id);

  EXPECT_EQ(vms[1].name, "db");
  EXPECT_TRUE(vms[1].needs_consolidation);
  EXPECT_TRUE(vms[1].snapshots.empty());
  EXPECT_EQ(vms[2].name, "old");
  EXPECT_EQ(vms[2].snapshots.size(), 1u);
  EXPECT_EQ(bed.take(), "");  // the read prints nothing
}

TEST(VmSnapshots, OneReadLikeTheVmTableWhateverTheFilter) {
  testbed::ManagerBed bed(snapshot_inventory());
  auto& traffic = bed.manager->session().traffic;
  // Takes the difference of a running counter, so requests made before the read don't count.
  auto cost = [&](auto&& read) {
    const auto before = traffic.counts().requests;
    read();
    return traffic.counts().requests - before;
  };
  const auto table = cost([&] { bed.manager->list_vms_with_ips(); });
  std::vector<vcenter::VmSnapshots> narrowed;
  const auto report = cost([&] {
    narrowed =
        vcenter::read_vm_snapshots(bed.manager->session(), std::set<std::string>{"old", "idle"});
  });
  // One more request per VM, or a look-up for each name in the filter, would make the report cost
  // more than the table.
  EXPECT_EQ(report, table);
  ASSERT_EQ(narrowed.size(), 1u);
  // "idle" is in the filter too, but it has no snapshots and needs no consolidation, so it is left
  // out as in the unfiltered read.
  EXPECT_EQ(narrowed[0].name, "old");
}

}  // namespace
