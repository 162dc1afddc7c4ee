#pragma once
// A manager on the simulator: the one fixture of the tests that drive the vCenter manager,
// a workflow or the DNS sync against vcsim. It runs a simulator of its own or uses one that
// a suite shares, trusts the test CA, prints into a captured console and answers dialogs
// from a script. Expected lines are written as the markup they come from.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/http_client.h"
#include "support/scripted_dialogs.h"
#include "support/testbed.h"
#include "terminal/console.h"
#include "vcenter/snapshot_manager.h"

namespace testbed {

// {"name", "power_state", "snapshots": [...]} of a simulator inventory.
inline nlohmann::json vm(const std::string& name, const std::string& power_state = "poweredOff",
                         nlohmann::json snapshots = nlohmann::json::array()) {
  nlohmann::json spec{{"name", name}, {"power_state", power_state}};
  if (!snapshots.empty()) spec["snapshots"] = std::move(snapshots);
  return spec;
}

// {"name", "children": [...], "description", "memory"}: the simulator's defaults left out.
inline nlohmann::json snap(const std::string& name,
                           nlohmann::json children = nlohmann::json::array(),
                           const std::string& description = "", bool memory = false) {
  nlohmann::json node{{"name", name}};
  if (!children.empty()) node["children"] = std::move(children);
  if (!description.empty()) node["description"] = description;
  if (memory) node["memory"] = true;
  return node;
}

// A whole inventory: these VMs on these hosts (VMs need a host to live on).
inline nlohmann::json inventory(nlohmann::json vms,
                                const std::vector<std::string>& hosts = {"esx-1"}) {
  nlohmann::json host_specs = nlohmann::json::array();
  for (const auto& h : hosts) host_specs.push_back({{"name", h}});
  return {{"username", "admin@vsphere.local"},
          {"password", "sim-pass"},
          {"hosts", std::move(host_specs)},
          {"vms", std::move(vms)}};
}

// The line the colour console prints for this markup and these values.
inline std::string line(std::string_view markup, const std::vector<std::string>& values) {
  return terminal::render_markup(markup, values, /*colour=*/true);
}
template <typename... V>
std::string line(std::string_view markup, const V&... values) {
  return line(markup, std::vector<std::string>{terminal::to_text(values)...});
}

class ManagerBed {
 public:
  struct Options {
    bool colour = true;   // markup shown as colour codes, as on a terminal
    bool connect = true;  // logged in at once, and what that printed cleared
  };

  // With a simulator of its own, of this inventory.
  explicit ManagerBed(const nlohmann::json& spec) : ManagerBed(spec, Options{}) {}
  ManagerBed(const nlohmann::json& spec, const Options& options)
      : own_(std::make_unique<Vcsim>(spec)), vcsim(*own_), out(options.colour) {
    open(options);
  }
  // On a simulator that the suite shares.
  explicit ManagerBed(Vcsim& shared) : ManagerBed(shared, Options{}) {}
  ManagerBed(Vcsim& shared, const Options& options) : vcsim(shared), out(options.colour) {
    open(options);
  }
  ManagerBed(const ManagerBed&) = delete;
  ManagerBed& operator=(const ManagerBed&) = delete;

  // What was printed since the last call, whole and by lines.
  std::string take() {
    std::string text = out.text();
    clear();
    return text;
  }
  std::vector<std::string> take_lines() {
    std::vector<std::string> all = lines();
    clear();
    return all;
  }
  std::vector<std::string> lines() const { return out.lines(); }
  void clear() {
    out.out.str("");
    out.out.clear();
  }

  // The simulator's record of the first VM of that name, or null.
  nlohmann::json vm_state(const std::string& name) const {
    const nlohmann::json state = vcsim.inventory();
    for (const nlohmann::json& entry : state["vms"]) {
      if (entry["name"] == name) return entry;
    }
    return nullptr;
  }
  // That VM's snapshot forest as the simulator holds it; [] when it has none.
  nlohmann::json snapshots(const std::string& vm_name) const {
    const nlohmann::json state = vm_state(vm_name);
    return state.is_object() && state.contains("snapshots") ? state["snapshots"]
                                                            : nlohmann::json::array();
  }

 private:
  void open(const Options& options) {
    env_.set("SSL_CERT_FILE", certs().ca_file);
    manager = std::make_unique<vcenter::VCenterSnapshotManager>(
        vcsim.host(), vcsim.username(), vcsim.password(), 443,
        vcenter::ManagerSettings{.max_task_wait = std::chrono::seconds(1),
                                 .console = &out.console,
                                 .transport = net::make_http_client});
    if (!options.connect) return;
    if (!manager->connect()) ADD_FAILURE() << "connect failed: " << out.text();
    clear();
  }

  // Made first and gone last: the manager logs out while its simulator still runs.
  std::unique_ptr<Vcsim> own_;
  ScopedEnv env_;

 public:
  Vcsim& vcsim;
  CapturedConsole out;
  ScriptedDialogs dialogs;
  std::unique_ptr<vcenter::VCenterSnapshotManager> manager;
};

// Plain text and not yet logged in: for the tests of the log-in itself.
inline const ManagerBed::Options kUnconnected{.colour = false, .connect = false};

}  // namespace testbed
