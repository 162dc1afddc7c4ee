#pragma once
// The rules that turn one VM's properties, as a batched read returns them, into a VmInfo.
#include <string>
#include <vector>

#include "vcenter/records.h"
#include "vsphere/property_reader.h"

namespace vcenter {

// The property paths make_vm_info reads; exactly these are fetched, not all of guest/config.
const std::vector<std::string>& vm_info_paths();

// Unset values read as "Unknown"; the guest's main address wins over the adapters' lists.
VmInfo make_vm_info(const vsphere::ObjectContent& vm);

}  // namespace vcenter
