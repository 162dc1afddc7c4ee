// The vm_info rules on property sets as a RetrievePropertiesEx answer carries them.
#include "vcenter/vm_info.h"

#include <gtest/gtest.h>

namespace {

using vcenter::VmInfo;

// The value goes in as a ready-made val element, so a case can also pass an empty or nil one.
std::string prop(const std::string& path, const std::string& val) {
  return "<propSet><name>" + path + "</name>" + val + "</propSet>";
}
// Nothing is escaped, so a value must hold no markup characters. The xsi prefix used here is
// declared on the root element that info_of writes.
std::string text(const std::string& type, const std::string& value) {
  return "<val xsi:type=\"" + type + "\">" + value + "</val>";
}
std::string nic(const std::vector<std::string>& addresses) {
  std::string xml = "<GuestNicInfo><network>VM Network</network>";
  for (const auto& a : addresses) xml += "<ipAddress>" + a + "</ipAddress>";
  return xml + "<connected>true</connected></GuestNicInfo>";
}
// Each inner list becomes one adapter. An empty inner list gives an adapter without any ipAddress
// element, which must add nothing to the result.
std::string nets(const std::vector<std::vector<std::string>>& adapters) {
  std::string xml;
  for (const auto& a : adapters) xml += nic(a);
  return prop("guest.net", "<val xsi:type=\"ArrayOfGuestNicInfo\">" + xml + "</val>");
}

// Puts the case's properties after the name "web" in one objects element, the form in which
// ObjectContent takes an object. Each expected record in the table therefore has the name "web".
VmInfo info_of(const std::string& props) {
  std::string xml = R"(<objects xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">)"
                    R"(<obj type="VirtualMachine">vm-1</obj>)" +
                    prop("name", text("xsd:string", "web")) + props + "</objects>";
  // Parsed both ways text can be held: in a node of its own, and as the element's value
  // (as vCenter's answers are).
  pugi::xml_document nodes, embedded;
  EXPECT_TRUE(nodes.load_string(xml.c_str()));
  // With parse_embed_pcdata pugixml keeps the text as the element's own value and makes no text
  // node below it. Code that looked for a child text node would find nothing in this document, so
  // the two records are compared whole.
  EXPECT_TRUE(embedded.load_string(xml.c_str(), pugi::parse_default | pugi::parse_embed_pcdata));
  VmInfo info = vcenter::make_vm_info(vsphere::ObjectContent(nodes.child("objects")));
  EXPECT_EQ(vcenter::make_vm_info(vsphere::ObjectContent(embedded.child("objects"))), info);
  return info;
}

// An unset text field comes out as "Unknown", while unset addresses stay an empty list. An
// enumeration value keeps only its last part: "vim.VirtualMachinePowerState.poweredOff" gives
// "poweredOff".
TEST(VmInfoRules, Table) {
  struct Case {
    const char* what;
    std::string props;
    VmInfo expected;
  };
  // Fills the fields that the address cases don't vary, so their expected records hold real values
  // instead of "Unknown".
  const std::string full_guest =
      prop("guest.toolsStatus", text("VirtualMachineToolsStatus", "toolsOk")) +
      prop("config.guestFullName", text("xsd:string", "Debian GNU/Linux 12 (64-bit)")) +
      prop("runtime.powerState", text("VirtualMachinePowerState", "poweredOn"));
  const std::vector<Case> cases = {
      {"main address wins over adapters",
       prop("guest.ipAddress", text("xsd:string", "10.0.0.5")) +
           nets({{"10.0.0.5", "10.0.1.9"}, {"192.168.1.4"}}) + full_guest,
       {"web", "poweredOn", {"10.0.0.5"}, "toolsOk", "Debian GNU/Linux 12 (64-bit)"}},
      {"adapters concatenated in order, IPv4 and IPv6 alike",
       nets({{"10.0.0.7", "fe80::1"}, {}, {"10.0.2.7", "2001:db8::7"}}) + full_guest,
       {"web",
        "poweredOn",
        {"10.0.0.7", "fe80::1", "10.0.2.7", "2001:db8::7"},
        "toolsOk",
        "Debian GNU/Linux 12 (64-bit)"}},
      {"an empty main address falls back to the adapters",
       prop("guest.ipAddress", text("xsd:string", "")) + nets({{"10.0.0.8"}}),
       {"web", "Unknown", {"10.0.0.8"}, "Unknown", "Unknown"}},
      {"nothing but the name", "", {"web", "Unknown", {}, "Unknown", "Unknown"}},
      {"unset values sent as empty or nil elements",
       prop("guest.ipAddress", "<val/>") +
           prop("guest.net", "<val xsi:type=\"ArrayOfGuestNicInfo\"/>") +
           prop("guest.toolsStatus", "<val xsi:nil=\"true\"/>") +
           prop("config.guestFullName", "<val/>"),
       {"web", "Unknown", {}, "Unknown", "Unknown"}},
      {"qualified enumeration values",
       prop("runtime.powerState", text("xsd:string", "vim.VirtualMachinePowerState.poweredOff")) +
           prop("guest.toolsStatus",
                text("xsd:string", "vim.VirtualMachineToolsStatus.toolsNotRunning")),
       {"web", "poweredOff", {}, "toolsNotRunning", "Unknown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VmInfo info = info_of(c.props);
    // The fields are compared one by one, so that a failure shows which rule gave another value.
    EXPECT_EQ(info.name, c.expected.name);
    EXPECT_EQ(info.power_state, c.expected.power_state);
    EXPECT_EQ(info.ip_addresses, c.expected.ip_addresses);
    EXPECT_EQ(info.tools_status, c.expected.tools_status);
    EXPECT_EQ(info.guest_os, c.expected.guest_os);
  }
}

}  // namespace
