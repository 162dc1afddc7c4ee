#pragma once
// A manager connected to a simulator of a given inventory, printing into a captured,
// coloured console so that tests compare whole lines, tags included.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/testbed.h"
#include "terminal/console.h"
#include "vcenter/snapshot_manager.h"

namespace ops_test {

using nlohmann::json;

// A styled line as the console shows it.
template <typename... V>
std::string line(std::string_view markup, const V&... values) {
  return terminal::render_markup(markup, {terminal::to_text(values)...}, /*colour=*/true);
}

inline std::string completed(std::string_view operation) {
  return line("<green>{} completed successfully</green>", operation);
}
inline std::string error_during(std::string_view operation, std::string_view error) {
  return line("<red>Error during {}: </red><yellow>{}</yellow>", operation, error);
}
inline std::string vm_not_found(std::string_view name) {
  return line("<red>VM '{}' not found</red>", name);
}

// Whether `actual` is `markup` with some value in its one placeholder (a failure's text).
inline ::testing::AssertionResult shows_any_value(const std::string& actual,
                                                  std::string_view markup) {
  const std::string framed = line(markup, "@@");
  const auto at = framed.find("@@");
  const std::string head = framed.substr(0, at), tail = framed.substr(at + 2);
  if (actual.size() >= head.size() + tail.size() && actual.starts_with(head) &&
      actual.ends_with(tail)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "'" << actual << "' is not '" << markup << "'";
}

inline json vm(const std::string& name, const std::string& power_state = "poweredOff",
               const json& snapshots = json::array()) {
  json out{{"name", name}, {"power_state", power_state}};
  if (!snapshots.empty()) out["snapshots"] = snapshots;
  return out;
}
inline json snap(const std::string& name, const json& children = json::array(),
                 const std::string& description = "", bool memory = false) {
  return {{"name", name}, {"description", description}, {"memory", memory}, {"children", children}};
}

class ManagerOnSimulator : public ::testing::Test {
 protected:
  // VMs need a host to live on: one is made up when none is given.
  void start(const json& vms, const json& hosts = json::array({{{"name", "esx-00"}}})) {
    manager_.reset();  // logs out while its simulator still runs
    sim_.reset();
    sim_ = std::make_unique<testbed::Vcsim>(json{{"username", "administrator@vsphere.local"},
                                                 {"password", "s3cret"},
                                                 {"hosts", hosts},
                                                 {"vms", vms}});
    env_.set("SSL_CERT_FILE", testbed::certs().ca_file);
    manager_ = std::make_unique<vcenter::VCenterSnapshotManager>(
        sim_->host(), sim_->username(), sim_->password(), nullptr, 443,
        vcenter::ManagerSettings{std::chrono::milliseconds(10), &out_.console});
    ASSERT_TRUE(manager_->connect()) << out_.text();
    clear();
  }

  testbed::Vcsim& sim() const { return *sim_; }
  vcenter::VCenterSnapshotManager& manager() { return *manager_; }
  std::vector<std::string> lines() const { return out_.lines(); }
  void clear() {
    out_.out.str("");
    out_.out.clear();
  }

  // The simulator's record of the VM of that name (the first of that name).
  json vm_state(const std::string& name) const {
    const json inventory = sim_->inventory();
    for (const json& entry : inventory["vms"]) {
      if (entry["name"] == name) return entry;
    }
    return nullptr;
  }
  int calls(const std::string& method) const { return sim_->stats()["methods"].value(method, 0); }

 private:
  testbed::ScopedEnv env_;
  testbed::CapturedConsole out_{/*colour=*/true};
  std::unique_ptr<testbed::Vcsim> sim_;
  std::unique_ptr<vcenter::VCenterSnapshotManager> manager_;
};

}  // namespace ops_test
