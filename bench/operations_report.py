"""Reports bench/operations_bench's results of one scripts/bench run, from
OUT/operations-N.json, as Markdown: round trips and seconds per VM of the power-off of 20
VMs at each N, and the targets (seconds per VM at the largest N within 1.2 times those at
the smallest; round trips per VM equal at every N). With the glob samples of OUT/samples.csv,
also the round trips per VM of the scripted power-off of 20 VMs named by one glob, which
must not exceed the picker's at the same N."""
import csv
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
      "(median of the runs; \"no_picker\": one run by a manager that read no names before, "
      "whose first look-up reads them):\n")
print("| VMs | look-up | runs | s per VM (median) | s per VM (fastest run) | round trips per VM |")
print("|---:|---|---:|---:|---:|---:|")
for n in sorted(runs):
    for mode in ("indexed", "no_picker"):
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

samples = os.path.join(out, "samples.csv")
glob = {}
if os.path.exists(samples):
    for r in csv.DictReader(open(samples)):
        if r["what"] in ("glob_none", "glob_poweroff"):
            glob.setdefault(int(r["n"]), {}).setdefault(r["what"], []).append(int(r["round_trips"]))
if glob:
    print("\nScripted power-off of the 20 VMs that one glob names (`--vm PATTERN --yes --json`), "
          "whole process; the same command with a glob that matches nothing gives the fixed part:\n")
    print("| VMs | round trips, no match | round trips, 20 VMs | round trips per VM | picker's per VM | |")
    print("|---:|---:|---:|---:|---:|---|")
    for n in sorted(glob):
        none = statistics.median(glob[n]["glob_none"])
        poweroff = statistics.median(glob[n]["glob_poweroff"])
        per_vm = (poweroff - none) / 20
        picker = trips.get(n)
        verdict = "" if picker is None else ("met" if per_vm <= picker else "MISSED")
        print(f"| {n} | {none:.0f} | {poweroff:.0f} | {per_vm:.1f} | "
              f"{'' if picker is None else f'{picker:.1f}'} | {verdict} |")
