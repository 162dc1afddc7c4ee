#pragma once
// The snapshot report on the console: heading, one row per snapshot coloured by its age,
// and the summary lines.
#include <array>
#include <string>

#include "terminal/console.h"
#include "workflows/snapshot_report.h"

namespace workflows {

// A row's seven values: VM, indented name, created (local time), age, size, and the memory
// and quiesced marks, padded to their columns.
std::array<std::string, 7> report_row_values(const ReportRow& row);

// The row template for a row's age mark: plain, yellow (over the limit) or red (three times
// over).
const char* report_row_markup(AgeMark mark);

// Everything below the heading: the rows and the summary, or "No snapshots found" (and
// still the VMs that need consolidation).
void print_snapshot_report(terminal::Console& console, const SnapshotReport& report);

}  // namespace workflows
