"""Reports bench/operations_bench's results of one scripts/bench run, from
OUT/operations-N.json, as Markdown: round trips and seconds per VM of the power-off of 20
VMs at each N, and the targets (seconds per VM at the largest N within 1.2 times those at
the smallest; round trips per VM equal at every N)."""
import json
import os
import statistics
import sys

out = sys.argv[1]
runs = {}
for name in os.listdir(out):
    if name.startswith("operations-") and name.endswith(".json"):
        runs[int(name[len("operations-"):-len(".json")])] = json.load(open(os.path.join(out, name)))
if not runs:
    sys.exit(0)

def med(samples, key):
    return statistics.median(s[key] for s in samples)

print("\nPower-off of 20 VMs spread over the inventory, after the picker's read of the names "
      "(median of the runs; \"scan\": one run by a manager that read no names):\n")
print("| VMs | look-up | runs | s per VM (median) | s per VM (fastest run) | round trips per VM |")
print("|---:|---|---:|---:|---:|---:|")
for n in sorted(runs):
    for mode in ("indexed", "scan"):
        samples = runs[n].get(mode)
        if samples:
            fastest = min(s["seconds_per_vm"] for s in samples)
            print(f"| {n} | {mode} | {len(samples)} | {med(samples, 'seconds_per_vm'):.4f} | "
                  f"{fastest:.4f} | {med(samples, 'round_trips_per_vm'):.1f} |")

sizes = sorted(runs)
small, large = sizes[0], sizes[-1]
seconds = {n: med(runs[n]["indexed"], "seconds_per_vm") for n in sizes}
trips = {n: med(runs[n]["indexed"], "round_trips_per_vm") for n in sizes}
ratio = seconds[large] / seconds[small]
print("\n| target | measured | limit | |")
print("|---|---:|---:|---|")
print(f"| s per VM at {large} / at {small} | {ratio:.2f} | 1.20 | "
      f"{'met' if ratio <= 1.2 else 'MISSED'} |")
equal = len(set(trips.values())) == 1
print(f"| round trips per VM, N = {', '.join(map(str, sizes))} | "
      f"{', '.join(f'{trips[n]:.1f}' for n in sizes)} | equal | {'met' if equal else 'MISSED'} |")
