#pragma once
#include "vsphere/moref.h"
#include "vsphere/soap_client.h"

namespace vsphere {

struct ServiceContent {
  MoRef root_folder;
  MoRef property_collector;
  MoRef view_manager;
  MoRef session_manager;
};

ServiceContent retrieve_service_content(SoapClient& soap);

// SessionManager.Login; the session cookie is kept by the HttpClient.
void login(SoapClient& soap, const ServiceContent& content, const std::string& user,
           const std::string& password);
// SessionManager.Logout.
void logout(SoapClient& soap, const ServiceContent& content);

}  // namespace vsphere
