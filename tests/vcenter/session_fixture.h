#pragma once
// A manager against a simulator, printing into a string without colour.
#include <stdlib.h>

#include <memory>
#include <sstream>

#include "support/testbed.h"
#include "vcenter/snapshot_manager.h"

namespace sessiontest {

struct Connected {
  std::ostringstream out;
  terminal::Console console{out, /*colour=*/false};
  std::unique_ptr<vcenter::VCenterSnapshotManager> manager;

  Connected(const testbed::Vcsim& vcsim, std::chrono::milliseconds poll = std::chrono::milliseconds(10),
            std::string password = {}) {
    setenv("SSL_CERT_FILE", testbed::certs().ca_file.c_str(), 1);
    manager = std::make_unique<vcenter::VCenterSnapshotManager>(
        vcsim.host(), vcsim.username(), password.empty() ? vcsim.password() : password, nullptr,
        443, vcenter::ManagerSettings{poll, &console});
  }
  // What was printed since the last call.
  std::string take() {
    std::string text = out.str();
    out.str("");
    return text;
  }
};

inline int calls(const testbed::Vcsim& vcsim, const std::string& method) {
  return vcsim.stats().at("methods").value(method, 0);
}

}  // namespace sessiontest
