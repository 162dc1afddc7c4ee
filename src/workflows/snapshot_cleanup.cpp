/*
 * Reads snapshots into a report, prints it and deletes rows from it, either ticked in a dialog or
 * chosen by age. snapshot_report_pass picks the way: a person gets the dialogs, while a scripted
 * run can narrow the report by VM name and then remove or list the old rows. Both ways of deleting
 * turn the chosen rows into targets and end in run_snapshot_cleanup. The helpers hand around
 * pointers into the report's rows, so the report must outlive them and its rows must not be
 * reordered or grown meanwhile.
 */
#include "workflows/snapshot_cleanup.h"

#include <algorithm>
#include <iostream>

#include "base/failure_trace.h"
#include "vcenter/vm_snapshots.h"
#include "workflows/durations.h"
#include "workflows/pickers.h"
#include "workflows/results_summary.h"
#include "workflows/size_text.h"
#include "workflows/snapshot_report_console.h"
#include "workflows/snapshot_report_json.h"
#include "workflows/workflow_steps.h"

namespace workflows {
namespace {

using Manager = vcenter::VCenterSnapshotManager;

// The two {} take the row count and then freed_text, in the order ask_snapshot_cleanup passes
// them.
const Confirmation kConfirmCleanup{"Confirm Deletion", "Delete {} snapshot(s), freeing {}?",
                                   "Yes, delete now",
                                   "<yellow>Snapshot deletion cancelled</yellow>"};

// "12.3 GB", or "12.3 GB and 2 of unknown size".
std::string freed_text(const std::vector<const ReportRow*>& rows) {
  // Rows of unknown size add nothing to the sum and are counted apart: 2 GB, 3 GB and one unknown
  // give "5.0 GB and 1 of unknown size".
  std::uint64_t bytes = 0;
  std::size_t unknown = 0;
  for (const ReportRow* row : rows) {
    if (row->size) {
      bytes += *row->size;
    } else {
      ++unknown;
    }
  }
  std::string text = format_size(bytes);
  if (unknown > 0) text += " and " + std::to_string(unknown) + " of unknown size";
  return text;
}

std::string choice_label(const ReportRow& row, std::chrono::seconds max_age) {
  std::string label = row.vm + " / " + row.name + " (" + format_age(row.age) + " old, " +
                      format_size(row.size) + ")";
  if (row.over_limit()) label += " - over the limit of " + format_age(max_age);
  return label;
}

vcenter::SnapshotTarget target_of(const ReportRow& row) { return {row.vm, row.name, row.id}; }

// The comparison is strict, so a snapshot of exactly `age` stays. A row without a creation time
// carries age 0, which says nothing about it; the test of `created` keeps it from being removed by
// age.
std::vector<const ReportRow*> rows_older_than(const SnapshotReport& report,
                                              std::chrono::seconds age) {
  std::vector<const ReportRow*> rows;
  for (const ReportRow& row : report.rows) {
    if (row.created && row.age > age) rows.push_back(&row);
  }
  return rows;
}

}  // namespace

SnapshotReport read_snapshot_report(Manager& vcenter, std::chrono::seconds max_age,
                                    const std::optional<std::set<std::string>>& only) {
  const auto vms = vcenter::read_vm_snapshots(vcenter.session(), only);
  // The clock is read once, after vCenter has answered, so all rows are aged against the same
  // instant.
  return build_snapshot_report(vms, max_age, std::chrono::system_clock::now());
}

std::optional<SnapshotReport> show_snapshot_report(
    Manager& vcenter, std::chrono::seconds max_age,
    const std::optional<std::set<std::string>>& only) {
  auto& console = vcenter.console();
  console.styled("<blue>=== Snapshot Report ===</blue>");
  try {
    SnapshotReport report = read_snapshot_report(vcenter, max_age, only);
    print_snapshot_report(console, report);
    return report;
  } catch (const std::exception& failure) {
    // The console gets the message and stderr the trace. The caller gets std::nullopt, which sets
    // a failed read apart from a report without rows.
    console.styled("<red>Error reading snapshots: </red><yellow>{}</yellow>", failure.what());
    std::cerr << base::failure_trace(failure);
    return std::nullopt;
  }
}

std::optional<std::vector<vcenter::SnapshotTarget>> ask_snapshot_cleanup(
    Manager& vcenter, terminal::Dialogs& dialogs, const SnapshotReport& report) {
  if (report.rows.empty()) return std::nullopt;
  std::vector<terminal::Choice> choices;
  choices.reserve(report.rows.size());
  for (std::size_t i = 0; i < report.rows.size(); ++i) {
    // The value is the row's index and not its name, because two snapshots of one VM can share a
    // name.
    choices.push_back({std::to_string(i), choice_label(report.rows[i], report.max_age)});
  }
  const auto ticked = dialogs.checkbox_list(
      "Clean Up Snapshots", "Choose snapshot(s) to delete:", choices, terminal::Typing::filters);
  if (!ticked || ticked->empty()) {
    vcenter.console().styled("<yellow>No snapshots selected</yellow>");
    return std::nullopt;
  }
  // Back in the report's order, oldest first, whatever order the dialog gives.
  std::vector<bool> picked(report.rows.size(), false);
  // Ticked values "4" and "1" set picked[4] and picked[1], and the loop below then yields row 1
  // before row 4. A value given twice still yields one row; at() throws on an index beyond the
  // report.
  for (const std::string& value : *ticked) picked.at(std::stoul(value)) = true;
  std::vector<const ReportRow*> rows;
  for (std::size_t i = 0; i < report.rows.size(); ++i) {
    if (picked[i]) rows.push_back(&report.rows[i]);
  }
  if (!confirm(vcenter, dialogs, kConfirmCleanup,
               {std::to_string(rows.size()), freed_text(rows)})) {
    return std::nullopt;
  }
  std::vector<vcenter::SnapshotTarget> targets;
  targets.reserve(rows.size());
  for (const ReportRow* row : rows) targets.push_back(target_of(*row));
  return targets;
}

vcenter::Results run_snapshot_cleanup(Manager& vcenter,
                                      const std::vector<vcenter::SnapshotTarget>& targets) {
  vcenter::Results results = vcenter.delete_snapshots_by_ref(targets);
  display_results(vcenter.console(), results);
  return results;
}

vcenter::Results run_remove_older_than(Manager& vcenter, const SnapshotReport& report,
                                       std::chrono::seconds age) {
  const auto rows = rows_older_than(report, age);
  if (rows.empty()) {
    vcenter.console().styled("<yellow>No snapshots older than {}</yellow>", format_age(age));
    return {};
  }
  std::vector<vcenter::SnapshotTarget> targets;
  targets.reserve(rows.size());
  for (const ReportRow* row : rows) targets.push_back(target_of(*row));
  return run_snapshot_cleanup(vcenter, targets);
}

std::size_t show_remove_older_than(terminal::Console& console, const SnapshotReport& report,
                                   std::chrono::seconds age) {
  // Selects with the same function as run_remove_older_than, so for one report and age both work
  // on the same rows.
  const auto rows = rows_older_than(report, age);
  if (rows.empty()) {
    console.styled("<yellow>No snapshots older than {}</yellow>", format_age(age));
    return 0;
  }
  console.styled("<blue>Would delete {} snapshot(s) older than {}, freeing {}:</blue>", rows.size(),
                 format_age(age), freed_text(rows));
  for (const ReportRow* row : rows) {
    console.styled("  <cyan>{}</cyan>: {} ({} old, {})", row->vm, row->name, format_age(row->age),
                   format_size(row->size));
  }
  return rows.size();
}

PassResult snapshot_report_pass(Manager& vcenter, const Asker& asker, const ReportLimits& limits) {
  PassResult pass;
  const Answers& given = asker.answers();
  // One of these is enough to make the run scripted, even at a terminal: --vm alone prints the
  // narrowed report and opens no dialog.
  const bool scripted = given.yes || given.dry_run || !given.vms.empty() || limits.older_than;
  if (!scripted && asker.can_ask()) {
    snapshot_report_interactive(vcenter, asker.dialogs(), limits.max_age);
    return pass;
  }
  // Checked before vCenter is read, so the error comes before anything is shown or deleted.
  if (limits.older_than && !given.yes && !given.dry_run) {
    throw CommandLineError{
        "--older-than removes snapshots only with --yes (or shows them with "
        "--dry-run)"};
  }
  // Stays unset without --vm, and the report then covers the whole inventory.
  std::optional<std::set<std::string>> only;
  if (!given.vms.empty()) {
    auto names = vcenter.get_all_vms();
    names.erase(std::unique(names.begin(), names.end()), names.end());
    const auto picked = vms_matching(names, given.vms);
    only.emplace(picked.begin(), picked.end());
  }
  const auto report = show_snapshot_report(vcenter, limits.max_age, only);
  if (!report) {
    pass.attention = true;  // the read failed: nothing is known to be in order
    return pass;
  }
  // Made before a removal, so the document still lists the snapshots deleted below.
  pass.report = snapshot_report_json(*report);
  pass.attention = needs_attention(*report);
  if (limits.older_than) {
    // Tested first, so --dry-run wins when --yes is given too; attention then stays as the report
    // set it.
    if (given.dry_run) {
      show_remove_older_than(vcenter.console(), *report, *limits.older_than);
    } else {
      // The status is then that of the removals.
      pass.results = run_remove_older_than(vcenter, *report, *limits.older_than);
      pass.attention = false;
    }
  }
  return pass;
}

void snapshot_report_interactive(Manager& vcenter, terminal::Dialogs& dialogs,
                                 std::chrono::seconds max_age) {
  const auto report = show_snapshot_report(vcenter, max_age);
  if (!report) return;
  if (auto targets = ask_snapshot_cleanup(vcenter, dialogs, *report)) {
    run_snapshot_cleanup(vcenter, *targets);
  }
}

}  // namespace workflows
