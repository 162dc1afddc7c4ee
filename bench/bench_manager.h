#pragma once
// The manager of a benchmark: the simulator that VCENTER_HOST names, logged into as
// BENCH_VC_USER with BENCH_VC_PASSWORD (SSL_CERT_FILE trusts its CA), lines discarded.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "net/http_client.h"
#include "null_stream.h"
#include "vcenter/snapshot_manager.h"

namespace bench {

inline std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Not yet connected.
inline std::unique_ptr<vcenter::VCenterSnapshotManager> bench_manager() {
  static terminal::Console console(null_stream(), false);
  return std::make_unique<vcenter::VCenterSnapshotManager>(
      env("VCENTER_HOST"), env("BENCH_VC_USER"), env("BENCH_VC_PASSWORD"), 443,
      vcenter::ManagerSettings{.max_task_wait = std::chrono::seconds(1),
                               .console = &console,
                               .transport = net::make_http_client});
}

}  // namespace bench
