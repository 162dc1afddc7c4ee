/*
 * Turns the properties fetched for one VM into a VmInfo. The path list and the value array share
 * the Path positions: ObjectContent::properties puts the value of the path at position i into
 * values[i]. Unset properties stay empty nodes, which become "Unknown", empty text or an empty
 * address list.
 */
#include "vcenter/vm_info.h"

#include <array>
#include <string_view>

namespace vcenter {
namespace {

constexpr const char* kUnknown = "Unknown";

// Enumeration values may come qualified ("vim.VirtualMachinePowerState.poweredOn").
std::string enum_text(pugi::xml_node val, std::string_view qualifier) {
  if (!val) return kUnknown;
  std::string_view text = val.text().get();
  // The qualifier ends in a dot, so rfind finds one: "vim.VirtualMachinePowerState.poweredOn"
  // gives "poweredOn". Text without the qualifier stays whole.
  if (text.starts_with(qualifier)) text.remove_prefix(text.rfind('.') + 1);
  return std::string(text);
}

// Positions in vm_info_paths().
enum Path { kName, kPowerState, kIpAddress, kNet, kToolsStatus, kGuestFullName, kPathCount };

std::vector<std::string> addresses(pugi::xml_node ip_address, pugi::xml_node net) {
  std::string_view main = ip_address.text().get();
  if (!main.empty()) return {std::string(main)};
  std::vector<std::string> all;
  // guest.net is an ArrayOfGuestNicInfo: one element per adapter, each with its ipAddress list.
  for (pugi::xml_node nic : net.children()) {
    for (pugi::xml_node address : nic.children("ipAddress")) all.emplace_back(address.text().get());
  }
  return all;
}

}  // namespace

const std::vector<std::string>& vm_info_paths() {
  static const std::vector<std::string> paths = [] {
    // Filled by position, so the order of these lines is free, but a new Path entry needs its own
    // line or its path stays empty.
    std::vector<std::string> in_order(kPathCount);
    in_order[kName] = "name";
    in_order[kPowerState] = "runtime.powerState";
    in_order[kIpAddress] = "guest.ipAddress";
    in_order[kNet] = "guest.net";
    in_order[kToolsStatus] = "guest.toolsStatus";
    in_order[kGuestFullName] = "config.guestFullName";
    return in_order;
  }();
  return paths;
}

VmInfo make_vm_info(const vsphere::ObjectContent& vm) {
  std::array<pugi::xml_node, kPathCount> values;
  vm.properties(vm_info_paths(), values);
  pugi::xml_node guest_os = values[kGuestFullName];
  return VmInfo{
      values[kName].text().get(),
      enum_text(values[kPowerState], "vim.VirtualMachinePowerState."),
      addresses(values[kIpAddress], values[kNet]),
      enum_text(values[kToolsStatus], "vim.VirtualMachineToolsStatus."),
      guest_os ? guest_os.text().get() : kUnknown,
  };
}

}  // namespace vcenter
