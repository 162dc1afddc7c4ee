#pragma once
// A manager connected to a fresh simulator, a colour console captured in a string,
// and scripted dialogs. Expected lines are written as the markup they come from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/scripted_dialogs.h"
#include "support/testbed.h"
#include "terminal/console.h"
#include "vcenter/snapshot_manager.h"

namespace workflow_test {

using nlohmann::json;

// {"name": n, "children": [...]}
inline json snap(const std::string& name, json children = json::array()) {
  json node{{"name", name}};
  if (!children.empty()) node["children"] = std::move(children);
  return node;
}

inline json vm(const std::string& name, const std::string& power_state = "poweredOff",
               json snapshots = json::array()) {
  json spec{{"name", name}, {"power_state", power_state}};
  if (!snapshots.empty()) spec["snapshots"] = std::move(snapshots);
  return spec;
}

inline json inventory(json vms, std::vector<std::string> hosts = {"esx-1"}) {
  json host_specs = json::array();
  for (const auto& h : hosts) host_specs.push_back({{"name", h}});
  return {{"username", "admin@vsphere.local"},
          {"password", "sim-pass"},
          {"hosts", host_specs},
          {"vms", std::move(vms)}};
}

// The line the console prints for this markup and these values.
inline std::string line(std::string_view markup, const std::vector<std::string>& values = {}) {
  return terminal::render_markup(markup, values, /*colour=*/true);
}

class Bed {
 public:
  explicit Bed(const json& spec) : vcsim(spec), console(out, /*colour=*/true) {
    setenv("SSL_CERT_FILE", testbed::certs().ca_file.c_str(), 1);
    manager = std::make_unique<vcenter::VCenterSnapshotManager>(
        vcsim.host(), vcsim.username(), vcsim.password(), &args, 443,
        vcenter::ManagerSettings{std::chrono::milliseconds(10), &console});
    if (!manager->connect()) ADD_FAILURE() << "connect failed: " << out.str();
    out.str("");
  }
  ~Bed() {
    if (manager) manager->disconnect();
  }

  // Output since the last call, one element per line.
  std::vector<std::string> take_lines() {
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    out.str("");
    return lines;
  }
  json vm_state(const std::string& name) const {
    const auto state = vcsim.inventory();
    for (const auto& v : state["vms"]) {
      if (v["name"] == name) return v;
    }
    ADD_FAILURE() << "no VM " << name;
    return nullptr;
  }

  testbed::Vcsim vcsim;
  std::ostringstream out;
  terminal::Console console;
  vcenter::Args args;
  std::unique_ptr<vcenter::VCenterSnapshotManager> manager;
  ScriptedDialogs dialogs;
};

}  // namespace workflow_test
