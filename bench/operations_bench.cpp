// A multi-object operation at the scale of the inventory: power-off of 20 powered-on VMs
// spread over the whole inventory, after the VM picker's read of the names, with the SOAP
// round trips and seconds per VM. Every run is put back by powering the VMs on again,
// untimed. For comparison, and only up to BENCH_OPS_SCAN_MAX VMs, one run by a manager that
// has read no names: its first look-up reads them, once for the pass.
//
// Environment: VCENTER_HOST, BENCH_VC_USER, BENCH_VC_PASSWORD, SSL_CERT_FILE;
// BENCH_OPS_RUNS (default 5), BENCH_OPS_SCAN_MAX (default 20000).
// Prints one JSON object on standard output.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "net/http_client.h"
#include "null_stream.h"
#include "vcenter/snapshot_manager.h"

namespace {

constexpr std::size_t kObjects = 20;

std::string env(const char* name, const char* fallback = "") {
  const char* value = std::getenv(name);
  return value ? value : fallback;
}

std::unique_ptr<vcenter::VCenterSnapshotManager> connected() {
  static terminal::Console console(bench::null_stream(), false);
  auto m = std::make_unique<vcenter::VCenterSnapshotManager>(
      env("VCENTER_HOST"), env("BENCH_VC_USER"), env("BENCH_VC_PASSWORD"), 443,
      vcenter::ManagerSettings{.max_task_wait = std::chrono::seconds(1),
                               .console = &console,
                               .transport = net::make_http_client});
  if (!m->connect()) std::abort();
  return m;
}

// kObjects powered-on VMs, evenly spaced in inventory order, the last near its end.
std::vector<std::string> spread_over(const std::vector<vcenter::VmInfo>& vms) {
  std::vector<std::string> on;
  for (const auto& vm : vms) {
    if (vm.power_state == "poweredOn") on.push_back(vm.name);
  }
  std::vector<std::string> picked;
  for (std::size_t i = 1; i <= kObjects && !on.empty(); ++i) {
    picked.push_back(on[i * on.size() / kObjects - 1]);
  }
  return picked;
}

// One timed power-off of `names`, then the untimed power-on that puts them back.
nlohmann::json power_off_run(vcenter::VCenterSnapshotManager& m,
                             const std::vector<std::string>& names) {
  const auto before = m.session().traffic.counts().requests;
  const auto start = std::chrono::steady_clock::now();
  const vcenter::Results results = m.power_off_vm_multiple(names);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  const auto requests = m.session().traffic.counts().requests - before;
  for (const auto& [name, ok] : results.entries()) {
    if (!ok) std::abort();
  }
  m.start_vm_multiple(names);
  const double n = static_cast<double>(names.size());
  return {{"seconds_per_vm", seconds.count() / n},
          {"round_trips_per_vm", static_cast<double>(requests) / n}};
}

}  // namespace

int main() {
  auto m = connected();
  const std::vector<vcenter::VmInfo> vms = m->list_vms_with_ips();
  const std::vector<std::string> names = spread_over(vms);
  if (names.size() != kObjects) std::abort();

  nlohmann::json out{{"vms", vms.size()}, {"objects", names.size()}};
  const int runs = std::atoi(env("BENCH_OPS_RUNS", "5").c_str());
  for (int run = 0; run < runs; ++run) {
    m->get_all_vms();  // what the VM picker reads before the operation
    out["indexed"].push_back(power_off_run(*m, names));
  }
  if (vms.size() <=
      static_cast<std::size_t>(std::atol(env("BENCH_OPS_SCAN_MAX", "20000").c_str()))) {
    auto fresh = connected();
    out["no_picker"].push_back(power_off_run(*fresh, names));
  }
  std::cout << out.dump() << "\n";
  return 0;
}
