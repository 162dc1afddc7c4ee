// Seconds per object of a several-object operation whose tasks each run for the
// simulator's task delay: how late the end of a task is seen. Creates a snapshot on the
// first COUNT VMs by name.
//
// Environment: VCENTER_HOST, BENCH_VC_USER, BENCH_VC_PASSWORD, SSL_CERT_FILE.
//   task_wait_bench COUNT
// prints "seconds_per_object <s>" and "round_trips_per_object <n>".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "bench_manager.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: task_wait_bench COUNT\n");
    return 2;
  }
  const std::size_t count = static_cast<std::size_t>(std::atoi(argv[1]));
  const auto owner = bench::bench_manager();
  vcenter::VCenterSnapshotManager& manager = *owner;
  if (!manager.connect()) return 1;
  std::vector<std::string> names = manager.get_all_vms();
  if (names.size() < count) return 1;
  names.resize(count);

  const auto before = manager.session().traffic.counts();
  const auto start = std::chrono::steady_clock::now();
  vcenter::Results results = manager.create_snapshot_multiple(names, "bench-wait");
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const auto after = manager.session().traffic.counts();
  manager.disconnect();
  for (const auto& [name, ok] : results.entries()) {
    if (!ok) return 1;
  }
  const double n = static_cast<double>(count);
  std::printf("seconds_per_object %.4f\n", took.count() / n);
  std::printf("round_trips_per_object %.2f\n",
              static_cast<double>(after.requests - before.requests) / n);
  return 0;
}
