/*
 * Asks vCenter for the references that calls are addressed to, and opens or closes a session on
 * one of them, so retrieve_service_content has to run before login and logout, which take their
 * target from its result.
 */
#include "vsphere/service_content.h"

namespace vsphere {

ServiceContent retrieve_service_content(SoapClient& soap) {
  Reply reply = soap.call("RetrieveServiceContent", {"ServiceInstance", "ServiceInstance"});
  pugi::xml_node content = reply.returnval();
  ServiceContent result{
      read_ref(content.child("rootFolder")), read_ref(content.child("propertyCollector")),
      read_ref(content.child("viewManager")), read_ref(content.child("sessionManager"))};
  // Checked once here, so that no later call is addressed to an empty reference.
  if (result.root_folder.empty() || result.property_collector.empty() ||
      result.view_manager.empty() || result.session_manager.empty()) {
    throw base::Failure("vCenter's service content lacks the root folder or a manager");
  }
  return result;
}

void login(SoapClient& soap, const ServiceContent& content, const std::string& user,
           const std::string& password) {
  soap.call("Login", content.session_manager,
            {Arg::text("userName", user), Arg::text("password", password)});
}

void logout(SoapClient& soap, const ServiceContent& content) {
  soap.call("Logout", content.session_manager);
}

}  // namespace vsphere
