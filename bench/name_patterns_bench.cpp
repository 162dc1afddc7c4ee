// The names given on the command line against an inventory's names: exact names, patterns
// and both, over tens of thousands of VMs. No simulator: the matching alone.
//
//   name_patterns_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/name_patterns.h"

namespace {

std::vector<std::string> names(std::size_t n) {
  std::vector<std::string> all;
  all.reserve(n);
  for (std::size_t i = 1; i <= n; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "bench-vm-%05zu", i);
    all.emplace_back(name);
  }
  return all;
}

void match(benchmark::State& state, const std::vector<std::string>& patterns) {
  const auto all = names(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(base::match_patterns(all, patterns));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void exact_names(benchmark::State& state) {
  match(state, {"bench-vm-00001", "bench-vm-20000", "bench-vm-39999"});
}
void patterns(benchmark::State& state) {
  match(state, {"bench-vm-1*", "*-0000?", "bench-vm-[23]*9"});
}
void names_and_patterns(benchmark::State& state) {
  match(state, {"bench-vm-00001", "bench-vm-3*", "bench-vm-40000"});
}

}  // namespace

BENCHMARK(exact_names)->Arg(1000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(patterns)->Arg(1000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(names_and_patterns)->Arg(1000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
