#pragma once
// The arguments of CreateSnapshot_Task, in the order of the request's schema.
#include <optional>
#include <string>
#include <vector>

#include "vsphere/soap_client.h"

namespace vcenter {

// No description at all (nullopt) leaves the element out, which is not the same request
// as an empty description.
std::vector<vsphere::Arg> create_snapshot_args(const std::string& name,
                                               const std::optional<std::string>& description,
                                               bool memory, bool quiesce);

}  // namespace vcenter
