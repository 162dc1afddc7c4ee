// Names, look-ups and the VM list against a simulated inventory.
#include <gtest/gtest.h>

#include <iostream>

#include "session_fixture.h"
#include "vsphere/property_reader.h"

namespace {

using sessiontest::calls;
using sessiontest::Connected;
using vcenter::VmInfo;

// Two VMs named "dup" in different folders (the first one powered on), names that differ
// only in case, and one beyond ASCII, which sorts after every ASCII name. The simulator's
// view lists a folder's VMs together, so they are written here in that order.
const char* kInventory = R"json({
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
  static void SetUpTestSuite() { vcsim_ = new testbed::Vcsim(nlohmann::json::parse(kInventory)); }
  static void TearDownTestSuite() {
    delete vcsim_;
    vcsim_ = nullptr;
  }
  void SetUp() override {
    c_ = std::make_unique<Connected>(*vcsim_);
    ASSERT_TRUE(c_->manager->connect());
    c_->take();
  }
  vcenter::VCenterSnapshotManager& manager() { return *c_->manager; }

  static testbed::Vcsim* vcsim_;
  std::unique_ptr<Connected> c_;
};
testbed::Vcsim* InventoryTest::vcsim_ = nullptr;

TEST_F(InventoryTest, NamesSortByCodePointWithDuplicatesKept) {
  int views = calls(*vcsim_, "CreateContainerView");
  int destroyed = calls(*vcsim_, "DestroyView");
  EXPECT_EQ(manager().get_all_vms(),
            (std::vector<std::string>{"Zeta", "alpha", "dup", "dup", "web-01", "web-02", "Ärger"}));
  EXPECT_EQ(manager().get_all_hosts(), (std::vector<std::string>{"ESX-a", "esx-a", "esx-b"}));
  EXPECT_EQ(calls(*vcsim_, "CreateContainerView"), views + 2);
  EXPECT_EQ(calls(*vcsim_, "DestroyView"), destroyed + 2);
  EXPECT_EQ(c_->take(), "");
}

TEST_F(InventoryTest, LookUpIsExactAndTakesTheFirstInInventoryOrder) {
  auto dup = manager().get_vm_by_name("dup");
  ASSERT_TRUE(dup);
  EXPECT_EQ(dup->name, "dup");
  EXPECT_EQ(dup->ref.type, "VirtualMachine");
  std::string power;
  vsphere::retrieve_objects(manager().soap(), manager().content(), {dup->ref},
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
  int reads = calls(*vcsim_, "RetrievePropertiesEx");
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
  EXPECT_EQ(calls(*vcsim_, "RetrievePropertiesEx"), reads + 1);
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
  testbed::Vcsim vcsim(nlohmann::json::parse(R"({"username": "u", "password": "p", "hosts": [{"name": "esx-01"}], "vms": []})"));
  Connected c(vcsim);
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
    Connected c(vcsim);
    EXPECT_TRUE(c.manager->connect());
    std::vector<std::uint64_t> counts;
    auto measure = [&](auto&& action) {
      std::uint64_t before = c.manager->http().stats().requests;
      action();
      counts.push_back(c.manager->http().stats().requests - before);
    };
    const auto n = static_cast<std::size_t>(vm_count);
    measure([&] { EXPECT_EQ(c.manager->get_all_vms().size(), n); });
    measure([&] { EXPECT_FALSE(c.manager->get_vm_by_name("absent")); });
    measure([&] { EXPECT_EQ(c.manager->list_vms_with_ips().size(), n); });
    return counts;
  };
  // Create the view, read, destroy the view.
  EXPECT_EQ(round_trips(10), (std::vector<std::uint64_t>{3, 3, 3}));
  const std::uint64_t more_pages = (1000 + vsphere::kPageSize - 1) / vsphere::kPageSize - 1;
  EXPECT_EQ(round_trips(1000),
            (std::vector<std::uint64_t>{3 + more_pages, 3 + more_pages, 3 + more_pages}));
}

}  // namespace
