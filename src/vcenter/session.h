#pragma once
// One connection to vCenter: the HTTP client (one connection, kept alive), the SOAP client
// over it and the service content that names the managers the calls go to. The manager
// opens it on the first connect; the operations make their calls over it.
#include <string>

#include "net/http_client.h"
#include "vsphere/service_content.h"
#include "vsphere/soap_client.h"

namespace vcenter {

struct Session {
  Session(const std::string& endpoint, const net::PeerOptions& peer)
      : http(net::trust_from_environment(), peer), soap(http, endpoint) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  net::HttpClient http;
  vsphere::SoapClient soap;
  vsphere::ServiceContent content;  // read afresh at every connect
};

}  // namespace vcenter
