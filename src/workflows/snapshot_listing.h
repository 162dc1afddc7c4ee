#pragma once
// The lines that show one VM's snapshot tree.
#include <string>
#include <string_view>
#include <vector>

#include "terminal/console.h"
#include "vcenter/records.h"

namespace workflows {

// xsd:dateTime as vCenter sent it -> "YYYY-MM-DD HH:MM:SS[.ffffff]+HH:MM". The offset
// is kept as sent ("Z" is "+00:00"), never converted to local time; the fraction is
// cut to six digits and shown only when those are not all zero. Text that is not an
// xsd:dateTime comes back unchanged.
std::string format_create_time(std::string_view xsd_date_time);

// "Snapshots for VM ..." and one numbered, indented line per record, in tree order.
void print_snapshot_listing(terminal::Console& console, const std::string& vm_name,
                            const std::vector<vcenter::SnapshotInfo>& records);

}  // namespace workflows
