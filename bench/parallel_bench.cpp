// An operation on several VMs with several tasks at once, against a simulator whose tasks
// run for a set time: wall time, round trips per VM and the process's peak memory.
//
// Environment: VCENTER_HOST, BENCH_VC_USER, BENCH_VC_PASSWORD, SSL_CERT_FILE.
//   parallel_bench snapshot|power_off COUNT PARALLEL
// Takes the first COUNT VMs by name (for power_off the first COUNT that run, started
// again afterwards, unmeasured) and prints "seconds <s>", "round_trips_per_object <n>" and
// "peak_kb <kb>".
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_manager.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: parallel_bench snapshot|power_off COUNT PARALLEL\n");
    return 2;
  }
  const std::string operation = argv[1];
  const std::size_t count = static_cast<std::size_t>(std::atoi(argv[2]));
  const auto owner = bench::bench_manager();
  vcenter::VCenterSnapshotManager& manager = *owner;
  if (!manager.connect()) return 1;
  manager.set_parallel(std::atoi(argv[3]));
  std::vector<std::string> names;
  if (operation == "power_off") {
    for (const vcenter::VmInfo& vm : manager.list_vms_with_ips()) {
      if (vm.power_state == "poweredOn" && names.size() < count) names.push_back(vm.name);
    }
  } else {
    names = manager.get_all_vms();
    if (names.size() > count) names.resize(count);
  }
  if (names.size() < count) return 1;

  const auto before = manager.session().traffic.counts();
  const auto start = std::chrono::steady_clock::now();
  const vcenter::Results results = operation == "power_off"
                                       ? manager.power_off_vm_multiple(names)
                                       : manager.create_snapshot_multiple(names, "bench-parallel");
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const auto after = manager.session().traffic.counts();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  if (operation == "power_off") manager.start_vm_multiple(names);
  manager.disconnect();
  for (const auto& [name, ok] : results.entries()) {
    if (!ok) return 1;
  }
  std::printf("seconds %.4f\n", took.count());
  std::printf("round_trips_per_object %.2f\n",
              static_cast<double>(after.requests - before.requests) / static_cast<double>(count));
  std::printf("peak_kb %ld\n", usage.ru_maxrss);
  return 0;
}
