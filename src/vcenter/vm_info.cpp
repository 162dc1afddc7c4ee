#include "vcenter/vm_info.h"

#include <string_view>

namespace vcenter {
namespace {

constexpr const char* kUnknown = "Unknown";

// Enumeration values may come qualified ("vim.VirtualMachinePowerState.poweredOn").
std::string enum_text(pugi::xml_node val, std::string_view qualifier) {
  if (!val) return kUnknown;
  std::string_view text = val.text().get();
  if (text.starts_with(qualifier)) text.remove_prefix(text.rfind('.') + 1);
  return std::string(text);
}

std::vector<std::string> addresses(const vsphere::ObjectContent& vm) {
  std::string_view main = vm.property("guest.ipAddress").text().get();
  if (!main.empty()) return {std::string(main)};
  std::vector<std::string> all;
  // guest.net is an ArrayOfGuestNicInfo: one element per adapter, each with its ipAddress list.
  for (pugi::xml_node nic : vm.property("guest.net").children()) {
    for (pugi::xml_node address : nic.children("ipAddress")) all.emplace_back(address.text().get());
  }
  return all;
}

}  // namespace

const std::vector<std::string>& vm_info_paths() {
  static const std::vector<std::string> paths = {
      "name",      "runtime.powerState", "guest.ipAddress",
      "guest.net", "guest.toolsStatus",  "config.guestFullName"};
  return paths;
}

VmInfo make_vm_info(const vsphere::ObjectContent& vm) {
  pugi::xml_node guest_os = vm.property("config.guestFullName");
  return VmInfo{
      vm.property("name").text().get(),
      enum_text(vm.property("runtime.powerState"), "vim.VirtualMachinePowerState."),
      addresses(vm),
      enum_text(vm.property("guest.toolsStatus"), "vim.VirtualMachineToolsStatus."),
      guest_os ? guest_os.text().get() : kUnknown,
  };
}

}  // namespace vcenter
