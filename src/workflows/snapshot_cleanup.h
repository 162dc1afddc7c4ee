#pragma once
// The snapshot report as a workflow: read and show it, then let the administrator pick
// snapshots to delete, or delete every one older than a given age without asking.
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "terminal/dialogs.h"
#include "vcenter/snapshot_manager.h"
#include "workflows/answers.h"
#include "workflows/pass_result.h"
#include "workflows/snapshot_report.h"

namespace workflows {

// The report of the whole inventory, or of the VMs named in `only`. vCenter's failures go
// to the caller.
SnapshotReport read_snapshot_report(vcenter::VCenterSnapshotManager& vcenter,
                                    std::chrono::seconds max_age,
                                    const std::optional<std::set<std::string>>& only = {});

// The heading, then the report read and shown; a failure of the read is shown as an error
// line and gives nothing.
std::optional<SnapshotReport> show_snapshot_report(
    vcenter::VCenterSnapshotManager& vcenter, std::chrono::seconds max_age,
    const std::optional<std::set<std::string>>& only = {});

// The snapshots to delete, picked from the report's rows (oldest first, type-to-filter) and
// confirmed with their count and the size they free. Nothing when none was picked or the
// answer was not "yes".
std::optional<std::vector<vcenter::SnapshotTarget>> ask_snapshot_cleanup(
    vcenter::VCenterSnapshotManager& vcenter, terminal::Dialogs& dialogs,
    const SnapshotReport& report);

// Deletes each target by its reference, with the delete workflow's lines, then the results
// summary.
vcenter::Results run_snapshot_cleanup(vcenter::VCenterSnapshotManager& vcenter,
                                      const std::vector<vcenter::SnapshotTarget>& targets);

// Deletes every snapshot of the report older than `age`, as run_snapshot_cleanup does;
// a line, and no result, when there is none.
vcenter::Results run_remove_older_than(vcenter::VCenterSnapshotManager& vcenter,
                                       const SnapshotReport& report, std::chrono::seconds age);

// What run_remove_older_than would delete, line by line, without starting a task; gives the
// count.
std::size_t show_remove_older_than(terminal::Console& console, const SnapshotReport& report,
                                   std::chrono::seconds age);

// The limits of one report: the age limit, and the age above which the scripted clean-up
// removes (none: no removal).
struct ReportLimits {
  std::chrono::seconds max_age = kDefaultMaxAge;
  std::optional<std::chrono::seconds> older_than;
};

// The menu's operation. A person at a terminal with nothing answered beforehand gets the
// report and the clean-up dialogs. Otherwise --vm narrows the report, and --older-than
// removes (with --yes) or shows what it would remove (with --dry-run). The pass carries the
// report's document and, unless a removal ran, whether it needs attention.
PassResult snapshot_report_pass(vcenter::VCenterSnapshotManager& vcenter, const Asker& asker,
                                const ReportLimits& limits);

// The report, then the clean-up.
void snapshot_report_interactive(vcenter::VCenterSnapshotManager& vcenter,
                                 terminal::Dialogs& dialogs,
                                 std::chrono::seconds max_age = kDefaultMaxAge);

}  // namespace workflows
