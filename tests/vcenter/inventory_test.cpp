// Names, look-ups and the VM list against a simulated inventory.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>

#include "support/fake_vcenter.h"
#include "support/manager_bed.h"
#include "vsphere/property_reader.h"

namespace {

using testbed::kUnconnected;
using testbed::ManagerBed;
using vcenter::VmInfo;

// Two VMs named "dup" in different folders (the first one powered on), names that differ
// only in case, and one beyond ASCII, which sorts after every ASCII name. The simulator's
// view lists a folder's VMs together, so they are written here in that order.
const char* kNamesInventory = R"json({
  "username": "admin", "password": "pw",
  "hosts": [{"name": "esx-b"}, {"name": "ESX-a"}, {"name": "esx-a"}],
  "vms": [
    {"name": "web-01", "folder": "prod", "power_state": "poweredOn", "host": "esx-b",
     "ip": "10.0.0.11", "nets": [["10.0.0.11", "fe80::11"], ["192.168.10.11"]],
     "tools_status": "toolsOk", "guest_full_name": "Ubuntu Linux (64-bit)"},
    {"name": "web-02", "folder": "prod", "power_state": "poweredOn", "host": "esx-b",
     "nets": [["10.0.0.12", "fe80::12"], [], ["192.168.10.12", "2001:db8::12"]],
     "tools_status": "toolsNotRunning", "guest_full_name": "Debian GNU/Linux 12 (64-bit)"},
    {"name": "dup", "folder": "a", "power_state": "poweredOn", "host": "esx-b"},
    {"name": "Ärger", "host": "esx-b"},
    {"name": "dup", "folder": "b", "host": "esx-b"},
    {"name": "Zeta", "host": "esx-a"},
    {"name": "alpha", "host": "esx-a"}]})json";

class InventoryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    vcsim_ = new testbed::Vcsim(nlohmann::json::parse(kNamesInventory));
  }
  static void TearDownTestSuite() {
    delete vcsim_;
    vcsim_ = nullptr;
  }
  void SetUp() override {
    c_ = std::make_unique<ManagerBed>(*vcsim_, kUnconnected);
    ASSERT_TRUE(c_->manager->connect());
    c_->take();
  }
  vcenter::VCenterSnapshotManager& manager() { return *c_->manager; }

  static testbed::Vcsim* vcsim_;
  std::unique_ptr<ManagerBed> c_;
};
testbed::Vcsim* InventoryTest::vcsim_ = nullptr;

TEST_F(InventoryTest, NamesSortByCodePointWithDuplicatesKept) {
  int views = vcsim_->calls("CreateContainerView");
  int destroyed = vcsim_->calls("DestroyView");
  EXPECT_EQ(manager().get_all_vms(),
            (std::vector<std::string>{"Zeta", "alpha", "dup", "dup", "web-01", "web-02", "Ärger"}));
  EXPECT_EQ(manager().get_all_hosts(), (std::vector<std::string>{"ESX-a", "esx-a", "esx-b"}));
  EXPECT_EQ(vcsim_->calls("CreateContainerView"), views + 2);
  EXPECT_EQ(vcsim_->calls("DestroyView"), destroyed + 2);
  EXPECT_EQ(c_->take(), "");
}

TEST_F(InventoryTest, LookUpIsExactAndTakesTheFirstInInventoryOrder) {
  auto dup = manager().get_vm_by_name("dup");
  ASSERT_TRUE(dup);
  EXPECT_EQ(dup->name, "dup");
  EXPECT_EQ(dup->ref.type, "VirtualMachine");
  std::string power;
  vsphere::retrieve_objects(manager().session().soap, manager().session().content, {dup->ref},
                            {"runtime.powerState"}, [&](const vsphere::ObjectContent& vm) {
                              power = vm.property("runtime.powerState").text().get();
                              return true;
                            });
  EXPECT_EQ(power, "poweredOn");  // the one in folder "a"

  EXPECT_FALSE(manager().get_vm_by_name("DUP"));
  EXPECT_FALSE(manager().get_vm_by_name("zeta"));
  EXPECT_FALSE(manager().get_vm_by_name("web-0"));
  EXPECT_TRUE(manager().get_vm_by_name("Ärger"));

  auto host = manager().get_host_by_name("ESX-a");
  ASSERT_TRUE(host);
  EXPECT_EQ(host->ref.type, "HostSystem");
  EXPECT_NE(host->ref, manager().get_host_by_name("esx-a")->ref);
  EXPECT_FALSE(manager().get_host_by_name("app-01"));
  EXPECT_FALSE(manager().get_vm_by_name("esx-b"));  // hosts are not VMs
}

TEST_F(InventoryTest, ListsEveryVmWithItsAddressesInInventoryOrder) {
  const std::vector<VmInfo> expected = {
      {"web-01", "poweredOn", {"10.0.0.11"}, "toolsOk", "Ubuntu Linux (64-bit)"},
      {"web-02",
       "poweredOn",
       {"10.0.0.12", "fe80::12", "192.168.10.12", "2001:db8::12"},
       "toolsNotRunning",
       "Debian GNU/Linux 12 (64-bit)"},
      {"dup", "poweredOn", {}, "Unknown", "Unknown"},
      {"Ärger", "poweredOff", {}, "Unknown", "Unknown"},
      {"dup", "poweredOff", {}, "Unknown", "Unknown"},
      {"Zeta", "poweredOff", {}, "Unknown", "Unknown"},
      {"alpha", "poweredOff", {}, "Unknown", "Unknown"},
  };
  int reads = vcsim_->calls("RetrievePropertiesEx");
  std::vector<VmInfo> vms = manager().list_vms_with_ips();
  ASSERT_EQ(vms.size(), expected.size());
  for (std::size_t i = 0; i < vms.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(vms[i].name, expected[i].name);
    EXPECT_EQ(vms[i].power_state, expected[i].power_state);
    EXPECT_EQ(vms[i].ip_addresses, expected[i].ip_addresses);
    EXPECT_EQ(vms[i].tools_status, expected[i].tools_status);
    EXPECT_EQ(vms[i].guest_os, expected[i].guest_os);
  }
  EXPECT_EQ(vcsim_->calls("RetrievePropertiesEx"), reads + 1);
  EXPECT_EQ(c_->take(), "");
}

TEST_F(InventoryTest, AFailedListingPrintsItsLineAndTraceAndReturnsNothing) {
  manager().disconnect();  // the session is gone, as when it expires
  c_->take();
  testing::internal::CaptureStderr();
  std::vector<VmInfo> vms = manager().list_vms_with_ips();
  std::string trace = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(vms.empty());
  EXPECT_TRUE(c_->take().starts_with("Error listing VMs with IPs: NotAuthenticated"));
  EXPECT_NE(trace.find("SoapFault"), std::string::npos) << trace;
  EXPECT_NE(trace.find(".cpp:"), std::string::npos) << trace;
  // The others let the failure through to their caller.
  EXPECT_THROW(manager().get_all_vms(), vsphere::Fault);
  EXPECT_THROW(manager().get_vm_by_name("dup"), vsphere::Fault);
}

TEST(InventoryEmpty, NoVmsGiveEmptyListsAndNoOutput) {
  testbed::Vcsim vcsim(nlohmann::json::parse(
      R"({"username": "u", "password": "p", "hosts": [{"name": "esx-01"}], "vms": []})"));
  ManagerBed c(vcsim, kUnconnected);
  ASSERT_TRUE(c.manager->connect());
  c.take();
  EXPECT_TRUE(c.manager->get_all_vms().empty());
  EXPECT_TRUE(c.manager->list_vms_with_ips().empty());
  EXPECT_FALSE(c.manager->get_vm_by_name("anything"));
  EXPECT_EQ(c.manager->get_all_hosts(), std::vector<std::string>{"esx-01"});
  EXPECT_EQ(c.take(), "");
}

// Round trips do not grow with the number of VMs: every read is one batched request over
// a container view, plus one per further page of vsphere::kPageSize objects.
TEST(InventoryRoundTrips, DoNotGrowWithTheInventory) {
  auto round_trips = [](int vm_count) {
    testbed::Vcsim vcsim({{"username", "u"},
                          {"password", "p"},
                          {"hosts", {{{"name", "esx-01"}}}},
                          {"vms", nlohmann::json::array()},
                          {"generate", {{"vms", vm_count}, {"prefix", "gen-"}}}});
    ManagerBed c(vcsim, kUnconnected);
    EXPECT_TRUE(c.manager->connect());
    std::vector<std::uint64_t> counts;
    auto measure = [&](auto&& action) {
      std::uint64_t before = c.manager->session().traffic.counts().requests;
      action();
      counts.push_back(c.manager->session().traffic.counts().requests - before);
    };
    const auto n = static_cast<std::size_t>(vm_count);
    measure([&] { EXPECT_EQ(c.manager->get_all_vms().size(), n); });
    // The last VM, by the names just read: one read of its name.
    measure([&] { EXPECT_TRUE(c.manager->get_vm_by_name("gen-" + std::to_string(vm_count))); });
    measure([&] { EXPECT_FALSE(c.manager->get_vm_by_name("absent")); });
    measure([&] { EXPECT_EQ(c.manager->list_vms_with_ips().size(), n); });
    return counts;
  };
  // Create the view, read, destroy the view.
  EXPECT_EQ(round_trips(10), (std::vector<std::uint64_t>{3, 1, 3, 3}));
  const std::uint64_t more_pages = (1000 + vsphere::kPageSize - 1) / vsphere::kPageSize - 1;
  EXPECT_EQ(round_trips(1000),
            (std::vector<std::uint64_t>{3 + more_pages, 1, 3 + more_pages, 3 + more_pages}));
}

// After a picker's read, a look-up by name confirms the object that the names gave with one
// read; an object renamed or deleted since, or a name not read, takes a scan of the view.
// Before any read of the pass, the first look-up reads the names itself.
TEST(InventoryNameIndex, TheNamesJustReadServeUntilTheObjectIsRenamedOrDeleted) {
  testbed::Vcsim vcsim(nlohmann::json::parse(R"json({
    "username": "u", "password": "p", "hosts": [{"name": "esx-01"}],
    "vms": [{"name": "web", "folder": "a"}, {"name": "db", "folder": "a"},
            {"name": "web", "folder": "b"}]})json"));
  ManagerBed c(vcsim, kUnconnected);
  ASSERT_TRUE(c.manager->connect());
  vcenter::VCenterSnapshotManager& manager = *c.manager;
  auto run_task = [&](const char* method, const vsphere::MoRef& ref,
                      const std::vector<vsphere::Arg>& args = {}) {
    manager._wait_for_task(
        vsphere::read_ref(manager.session().soap.call(method, ref, args).returnval()), method);
  };

  const auto scanned = manager.get_vm_by_name("web");  // reads the names itself
  ASSERT_TRUE(scanned);
  EXPECT_EQ(scanned->sharing, 2u);
  manager.get_all_vms();

  struct Step {
    const char* what;
    std::function<void()> change;
    std::string name;
    std::optional<vsphere::MoRef> first;  // nullopt: another object than `scanned`
    std::size_t sharing;                  // 0: not found
    int scans;
  };
  const std::vector<Step> steps = {
      {"shared name", [] {}, "web", scanned->ref, 2, 0},
      {"indexed", [] {}, "db", std::nullopt, 1, 0},
      {"renamed",
       [&] { run_task("Rename_Task", scanned->ref, {vsphere::Arg::text("newName", "web-a")}); },
       "web", std::nullopt, 1, 1},
      {"not among the names read", [] {}, "web-a", scanned->ref, 1, 1},
      {"deleted", [&] { run_task("Destroy_Task", manager.get_vm_by_name("db")->ref); }, "db",
       std::nullopt, 0, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    const int views = vcsim.calls("CreateContainerView");
    const auto found = manager.get_vm_by_name(step.name);
    EXPECT_EQ(vcsim.calls("CreateContainerView"), views + step.scans);
    ASSERT_EQ(found.has_value(), step.sharing > 0);
    if (!found) continue;
    EXPECT_EQ(found->sharing, step.sharing);
    if (step.first) {
      EXPECT_EQ(found->ref, *step.first);
    } else {
      EXPECT_NE(found->ref, scanned->ref);
    }
  }
}

// The index's fall-backs, call by call: a candidate that still bears the name costs one
// read; one renamed or deleted since costs that read and a scan, whose outcome the index
// keeps; any other fault of the confirming read is the look-up's failure.
TEST(InventoryNameIndex, ConfirmsItsCandidateOrFallsBackToAScan) {
  namespace sa = soap_answers;
  using Strings = std::vector<std::string>;
  const Strings scan{"CreateContainerView", "RetrievePropertiesEx", "DestroyView"};
  const Strings confirm{"RetrievePropertiesEx"};
  const std::string vm_gone =
      sa::fault("ManagedObjectNotFound", "The object has already been deleted");
  struct Step {
    const char* what;
    Strings answers;                   // after the names' read
    std::optional<std::string> found;  // the reference given; nullopt: not found
    std::size_t sharing;
    Strings methods;
  };
  const std::vector<Step> steps{
      {"index hit", {sa::property_page({sa::named_vm("vm-1", "web")})}, "vm-1", 2, confirm},
      {"renamed since",
       {sa::property_page({sa::named_vm("vm-1", "web-a")}), sa::view_made(),
        sa::property_page({sa::named_vm("vm-1", "web-a"), sa::named_vm("vm-3", "web")}),
        sa::empty("DestroyView")},
       "vm-3",
       1,
       {"RetrievePropertiesEx", "CreateContainerView", "RetrievePropertiesEx", "DestroyView"}},
      // The scan's outcome is the index's entry now.
      {"after the scan", {sa::property_page({sa::named_vm("vm-3", "web")})}, "vm-3", 1, confirm},
      {"deleted since",
       {vm_gone, sa::view_made(), sa::property_page({sa::named_vm("vm-1", "web-a")}),
        sa::empty("DestroyView")},
       std::nullopt,
       0,
       {"RetrievePropertiesEx", "CreateContainerView", "RetrievePropertiesEx", "DestroyView"}},
      // Known to be missing: not in the index, so a scan again.
      {"still missing",
       {sa::view_made(), sa::property_page({sa::named_vm("vm-1", "web-a")}),
        sa::empty("DestroyView")},
       std::nullopt,
       0,
       scan},
  };
  testbed::FakeVcenter bed;
  bed.then_names(
      {sa::named_vm("vm-1", "web"), sa::named_vm("vm-2", "db"), sa::named_vm("vm-3", "web")});
  EXPECT_EQ(bed.manager->get_all_vms(), (Strings{"db", "web", "web"}));
  bed.take_methods();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    for (const std::string& answer : step.answers) bed.then(answer);
    const auto found = bed.manager->get_vm_by_name("web");
    EXPECT_EQ(bed.take_methods(), step.methods);
    ASSERT_EQ(found.has_value(), step.found.has_value());
    if (!found) continue;
    EXPECT_EQ(found->ref.value, *step.found);
    EXPECT_EQ(found->sharing, step.sharing);
  }

  // A confirming read that fails otherwise is no reason to scan: the failure goes up.
  bed.then(sa::property_page({sa::named_vm("vm-2", "db")}));  // "db" is confirmed first
  ASSERT_TRUE(bed.manager->get_vm_by_name("db"));
  bed.then(sa::fault("NoPermission", "Permission to perform this operation was denied."));
  EXPECT_THROW(bed.manager->get_vm_by_name("db"), vsphere::Fault);
  EXPECT_EQ(bed.take_methods(), (Strings{"RetrievePropertiesEx", "RetrievePropertiesEx"}));
}

// Without a picker, the pass's first look-up reads every name once (what one scan costs) and
// answers from them; the next look-ups confirm their candidate with one read. A new pass
// reads the names again: one read before it may be stale.
TEST(InventoryNameIndex, APassWithoutAPickerReadsTheNamesOnce) {
  namespace sa = soap_answers;
  using Strings = std::vector<std::string>;
  const Strings names_read{"CreateContainerView", "RetrievePropertiesEx", "DestroyView"};
  const Strings confirm{"RetrievePropertiesEx"};
  const std::vector<std::string> inventory{sa::named_vm("vm-1", "web"), sa::named_vm("vm-2", "db"),
                                           sa::named_vm("vm-3", "web")};
  testbed::FakeVcenter bed;
  bed.then_names(inventory);
  auto found = bed.manager->get_vm_by_name("web");
  EXPECT_EQ(bed.take_methods(), names_read);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->ref.value, "vm-1");
  EXPECT_EQ(found->sharing, 2u);

  bed.then(sa::property_page({sa::named_vm("vm-2", "db")}));
  found = bed.manager->get_vm_by_name("db");
  EXPECT_EQ(bed.take_methods(), confirm);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->ref.value, "vm-2");

  // Absent from the names the look-up itself just read: no second scan.
  bed.manager->begin_pass();
  bed.then_names(inventory);
  EXPECT_FALSE(bed.manager->get_vm_by_name("absent"));
  EXPECT_EQ(bed.take_methods(), names_read);

  bed.manager->begin_pass();
  bed.then_names({sa::named_vm("vm-4", "db")});
  found = bed.manager->get_vm_by_name("db");
  EXPECT_EQ(bed.take_methods(), names_read);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->ref.value, "vm-4");
  EXPECT_EQ(found->sharing, 1u);
}

}  // namespace
