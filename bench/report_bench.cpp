// One whole command in a process of its own, so that scripts/bench can take its wall time,
// round trips and peak memory: `report` logs in, reads and shows the snapshot report, logs
// out; `table` does the same with the VM table, for comparison in the same run. Both print
// into a stream that keeps nothing.
//
// Environment: VCENTER_HOST, BENCH_VC_USER, BENCH_VC_PASSWORD, SSL_CERT_FILE.
#include <iostream>
#include <string>

#include "bench_manager.h"
#include "workflows/snapshot_cleanup.h"
#include "workflows/vm_table.h"

namespace {

// The VM table asks nothing; every question would be cancelled.
struct NoDialogs : terminal::Dialogs {
  std::optional<std::string> radio_list(const std::string&, const std::string&,
                                        const std::vector<terminal::Choice>&,
                                        terminal::Typing) override {
    return std::nullopt;
  }
  std::optional<std::vector<std::string>> checkbox_list(const std::string&, const std::string&,
                                                        const std::vector<terminal::Choice>&,
                                                        terminal::Typing) override {
    return std::nullopt;
  }
  std::optional<std::string> text_input(const std::string&, const std::string&,
                                        const std::optional<std::string>&, bool) override {
    return std::nullopt;
  }
  std::string masked_prompt(const std::string&) override { return {}; }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode != "report" && mode != "table") {
    std::cerr << "usage: report_bench report|table\n";
    return 2;
  }
  const auto owner = bench::bench_manager();
  vcenter::VCenterSnapshotManager& manager = *owner;
  if (!manager.connect()) return 1;
  if (mode == "report") {
    const auto report = workflows::show_snapshot_report(manager, workflows::kDefaultMaxAge);
    if (!report || report.value().rows.empty()) return 1;  // the inventory holds chains
  } else {
    NoDialogs dialogs;
    workflows::list_vms_with_ips_interactive(manager, dialogs);
  }
  manager.disconnect();
  return 0;
}
