#pragma once
// One connection to vCenter: the transport that the manager was given (an HttpClient in
// the program: one connection, kept alive), the count of its round trips, the SOAP client
// over it and the service content that names the managers the calls go to. The manager
// opens it on the first connect; the operations make their calls over it.
#include <memory>
#include <string>
#include <utility>

#include "net/counting_transport.h"
#include "net/transport.h"
#include "vsphere/service_content.h"
#include "vsphere/soap_client.h"

namespace vcenter {

struct Session {
  Session(std::unique_ptr<net::Transport> transport, const std::string& endpoint)
      : peer(std::move(transport)), traffic(*peer), soap(traffic, endpoint) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  std::unique_ptr<net::Transport> peer;
  net::CountingTransport traffic;  // every call goes through it: tests and benchmarks read it
  vsphere::SoapClient soap;
  vsphere::ServiceContent content;  // read afresh at every connect
  bool dry_run = false;             // no call that changes vCenter is made
};

}  // namespace vcenter
