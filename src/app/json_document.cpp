#include "app/json_document.h"

#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "vcenter/console_reporter.h"

namespace app {

using Json = nlohmann::ordered_json;

// Shows every event on the console as usual and keeps each object's outcome and warnings.
struct JsonDocument::Recorder : vcenter::Reporter {
  explicit Recorder(terminal::Console& console) : shown(console) {}
  void outcome(const vcenter::Outcome& o) override {
    shown.outcome(o);
    Entry& e = entry(o.object);
    e.ok = o.ok;
    e.reason = o.reason;
    e.produced = o.produced;
  }
  void warning(const vcenter::Warning& w) override {
    shown.warning(w);
    if (!w.object.empty()) entry(w.object).warnings.push_back(w.text);
  }
  void progress(const vcenter::Progress& p) override { shown.progress(p); }
  void progress_done() override { shown.progress_done(); }

  struct Entry {
    bool ok = false;
    std::string reason;
    std::string produced;
    std::vector<std::string> warnings;
  };
  Entry& entry(const std::string& name) {
    auto [it, added] = index.try_emplace(name, entries.size());
    if (added) entries.emplace_back();
    return entries[it->second];
  }
  const Entry* find(const std::string& name) const {
    auto it = index.find(name);
    return it == index.end() ? nullptr : &entries[it->second];
  }

  vcenter::ConsoleReporter shown;
  std::vector<Entry> entries;
  std::unordered_map<std::string, std::size_t> index;
};

JsonDocument::JsonDocument(const Args& args)
    : action_(args.action), dry_run_(args.answers.dry_run) {}
JsonDocument::~JsonDocument() = default;

vcenter::Reporter* JsonDocument::reporter(terminal::Console& console) {
  recorder_ = std::make_unique<Recorder>(console);
  return recorder_.get();
}

namespace {

Json vm_object(const vcenter::VmInfo& vm) {
  return {{"name", vm.name},
          {"power_state", vm.power_state},
          {"ip_addresses", vm.ip_addresses},
          {"tools_status", vm.tools_status},
          {"guest_os", vm.guest_os}};
}

Json snapshot_object(const vcenter::SnapshotInfo& s) {
  return {{"name", s.name},
          {"description", s.description},
          {"create_time", s.create_time},
          {"memory", s.memory},
          {"id", s.id.value},
          {"level", s.level}};
}

}  // namespace

void JsonDocument::write(std::ostream& out, const RunRecord& record) const {
  Json objects = Json::array();
  const std::optional<std::string> key = record.action ? record.action : action_;
  const std::string action = key.value_or("");
  if (action == "list_vms_ips") {
    for (const auto& vm : record.pass.vm_rows) {
      Json o = vm_object(vm);
      o["ok"] = true;
      objects.push_back(std::move(o));
    }
  } else if (action == "list") {
    for (const auto& [vm, tree] : record.pass.snapshot_trees) {
      Json snapshots = Json::array();
      for (const auto& s : tree) snapshots.push_back(snapshot_object(s));
      objects.push_back({{"name", vm}, {"ok", true}, {"snapshots", std::move(snapshots)}});
    }
  } else {
    for (const auto& [name, ok] : record.pass.results.entries()) {
      Json o = {{"name", name}, {"ok", ok}};
      const Recorder::Entry* e = recorder_ ? recorder_->find(name) : nullptr;
      const std::string& reason = record.pass.results.reason(name);
      if (!ok) o["error"] = reason.empty() && e ? e->reason : reason;
      if (e && !e->produced.empty()) o["produced"] = e->produced;
      if (e && !e->warnings.empty()) o["warnings"] = e->warnings;
      objects.push_back(std::move(o));
    }
  }
  int succeeded = 0;
  int failed = 0;
  for (const auto& o : objects) (o["ok"].get<bool>() ? succeeded : failed) += 1;
  Json document = {{"action", key ? Json(*key) : Json(nullptr)},
                   {"dry_run", dry_run_},
                   {"objects", std::move(objects)},
                   {"summary", {{"succeeded", succeeded}, {"failed", failed}}}};
  if (record.ending != Ending::completed) document["error"] = record.error;
  out << document.dump(2, ' ', false, Json::error_handler_t::replace) << '\n' << std::flush;
}

}  // namespace app
