/*
 * Lays the report out as a table with summary lines below it. For each row, report_row_values
 * makes the padded cells and report_row_markup picks a template by age, and print_snapshot_report
 * joins the two. The cell count, the {} in the templates and the spacing of the heading must
 * change together.
 */
#include "workflows/snapshot_report_console.h"

#include "base/local_time.h"
#include "base/text.h"
#include "workflows/durations.h"
#include "workflows/size_text.h"
#include "workflows/snapshot_listing.h"

namespace workflows {
namespace {

// Six widths for seven cells: the last one ends the line and needs no padding.
constexpr std::array<std::size_t, 6> kWidths{20, 24, 25, 7, 9, 6};

std::string mark(bool set) { return set ? "yes" : "-"; }

}  // namespace

std::array<std::string, 7> report_row_values(const ReportRow& row) {
  const std::string indent(2 * static_cast<std::size_t>(std::max(row.level, 0)), ' ');
  const std::string created =
      row.created ? format_create_time(base::local_iso_time(*row.created)) : row.created_text;
  // The indent is taken out of the name's width: at level 2 it is 4 wide and the name is padded to
  // 20. From level 12 the indent fills all 24, and the test keeps the unsigned subtraction from
  // wrapping.
  return {base::pad_right(row.vm, kWidths[0]),
          indent + base::pad_right(row.name,
                                   kWidths[1] > indent.size() ? kWidths[1] - indent.size() : 0),
          base::pad_right(created, kWidths[2]),
          base::pad_right(format_age(row.age), kWidths[3]),
          base::pad_right(format_size(row.size), kWidths[4]),
          base::pad_right(mark(row.memory), kWidths[5]),
          mark(row.quiesced)};
}

const char* report_row_markup(AgeMark age) {
  switch (age) {
    case AgeMark::over:
      return "  <yellow>{}  {}  {}  {}  {}  {}  {}</yellow>";
    case AgeMark::far_over:
      return "  <red>{}  {}  {}  {}  {}  {}  {}</red>";
    case AgeMark::within:
      break;
  }
  return "  {}  {}  {}  {}  {}  {}  {}";
}

void print_snapshot_report(terminal::Console& console, const SnapshotReport& report) {
  if (report.rows.empty()) {
    console.styled("<yellow>No snapshots found</yellow>");
  } else {
    // The spaces follow kWidths plus the templates' gap of two: "VM" and 20 spaces make 22, the 20
    // of the first column and the gap.
    console.styled(
        "  <blue>VM</blue>                    <blue>Snapshot</blue>                  "
        "<blue>Created</blue>                    <blue>Age</blue>      <blue>Size</blue>       "
        "<blue>Memory</blue>  <blue>Quiesced</blue>");
    {
      terminal::Console::Batch batch(console);
      for (const ReportRow& row : report.rows) {
        const auto values = report_row_values(row);
        console.styled_values(report_row_markup(row.mark), {values.begin(), values.end()});
      }
    }
    console.styled("<blue>{} snapshot(s) on {} VM(s)</blue>", report.rows.size(),
                   report.vms_with_snapshots);
    const std::string total = format_size(report.total_size);
    if (report.unknown_sizes == 0) {
      console.styled("<blue>Total size: {}</blue>", total);
    } else {
      console.styled("<blue>Total size: {}</blue> <yellow>({} size(s) unknown)</yellow>", total,
                     report.unknown_sizes);
    }
    // The rows are sorted oldest first with undated ones last, so the front row lacks a time only
    // when no row has one.
    const ReportRow& oldest = report.rows.front();
    console.styled("<blue>Oldest: </blue><yellow>'{}' on VM '{}', {} old</yellow>", oldest.name,
                   oldest.vm, format_age(oldest.age));
    for (const auto& [vm, depth] : report.deep_chains) {
      console.styled("<yellow>VM '{}' has a snapshot chain {} deep</yellow>", vm, depth);
    }
  }
  // Outside the else, because a VM can need consolidation when the report has no rows.
  for (const std::string& vm : report.needs_consolidation) {
    console.styled("<red>VM '{}' needs consolidation</red>", vm);
  }
}

}  // namespace workflows
