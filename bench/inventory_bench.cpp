// In-process timings of the manager's inventory reads against a running simulator, with
// the SOAP round trips and bytes of one call as counters.
//
// Environment: VCENTER_HOST, BENCH_VC_USER, BENCH_VC_PASSWORD, SSL_CERT_FILE, and
// BENCH_DEEP_VM (a VM with a deep snapshot tree).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "net/http_client.h"
#include "null_stream.h"
#include "vcenter/snapshot_manager.h"

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

vcenter::VCenterSnapshotManager& manager() {
  static terminal::Console console(bench::null_stream(), false);
  static auto instance = [] {
    auto m = std::make_unique<vcenter::VCenterSnapshotManager>(
        env("VCENTER_HOST"), env("BENCH_VC_USER"), env("BENCH_VC_PASSWORD"), 443,
        vcenter::ManagerSettings{.max_task_wait = std::chrono::seconds(1),
                                 .console = &console,
                                 .transport = net::make_http_client});
    if (!m->connect()) std::abort();
    return m;
  }();
  return *instance;
}

// Runs `read` per iteration and reports the round trips and bytes of one call.
template <typename Read>
void measure(benchmark::State& state, Read read) {
  auto& m = manager();
  auto before = m.session().traffic.counts();
  for (auto _ : state) benchmark::DoNotOptimize(read(m));
  auto after = m.session().traffic.counts();
  double n = static_cast<double>(state.iterations());
  state.counters["round_trips"] = static_cast<double>(after.requests - before.requests) / n;
  state.counters["bytes"] = static_cast<double>(after.bytes_received - before.bytes_received) / n;
}

// The VM names in inventory order, read once.
const std::vector<vcenter::VmInfo>& vms() {
  static auto list = manager().list_vms_with_ips();
  return list;
}

void get_all_vms(benchmark::State& state) {
  measure(state, [](auto& m) { return m.get_all_vms().size(); });
}

void get_vm_by_name(benchmark::State& state, int where) {
  std::string name = "no such VM";
  if (where >= 0 && !vms().empty()) {
    size_t index = where == 0 ? 0 : where == 1 ? vms().size() / 2 : vms().size() - 1;
    name = vms()[index].name;
  }
  measure(state, [&](auto& m) { return m.get_vm_by_name(name).has_value(); });
}

void list_vms_with_ips(benchmark::State& state) {
  measure(state, [](auto& m) { return m.list_vms_with_ips().size(); });
}

void list_snapshots(benchmark::State& state) {
  std::string vm = env("BENCH_DEEP_VM");
  measure(state, [&](auto& m) { return m.list_snapshots(vm).size(); });
}

// CPU time of the whole process: a whole-view read fetches its pages on a second thread.
// Iterations are counted by wall time, which the server's share dominates.
void settings(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

}  // namespace

BENCHMARK(get_all_vms)->Apply(settings);
BENCHMARK_CAPTURE(get_vm_by_name, first, 0)->Apply(settings);
BENCHMARK_CAPTURE(get_vm_by_name, middle, 1)->Apply(settings);
BENCHMARK_CAPTURE(get_vm_by_name, last, 2)->Apply(settings);
BENCHMARK_CAPTURE(get_vm_by_name, missing, -1)->Apply(settings);
BENCHMARK(list_vms_with_ips)->Apply(settings);
BENCHMARK(list_snapshots)->Apply(settings);

BENCHMARK_MAIN();
