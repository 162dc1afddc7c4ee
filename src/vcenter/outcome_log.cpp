/*
 * Files each outcome under its object's name and passes reported events on to the shown reporter.
 * index_ maps a name to its place in objects_, and early_ holds warning texts until record() first
 * meets their object.
 */
#include "vcenter/outcome_log.h"

#include <algorithm>

namespace vcenter {
namespace {

void add_once(std::vector<std::string>& texts, const std::string& text) {
  if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
}

}  // namespace

void OutcomeLog::record(const std::string& name, bool ok, const std::string& reason,
                        const std::string& produced) {
  // The size before the push is the new object's place: the first name gets 0. A known name keeps
  // its place, and its fields are overwritten below while its warnings stay.
  auto [it, added] = index_.try_emplace(name, objects_.size());
  if (added) {
    objects_.push_back({.name = name});
    // Warnings told before the outcome (a name that several VMs share) belong to it.
    if (auto early = early_.find(name); early != early_.end()) {
      objects_.back().warnings = std::move(early->second);
      early_.erase(early);
    }
  }
  ObjectRecord& object = objects_[it->second];
  object.ok = ok;
  object.error = ok ? std::string() : reason;
  object.produced = produced;
}

void OutcomeLog::outcome(const Outcome& outcome) {
  record(outcome.object, outcome.ok, outcome.reason, outcome.produced);
  shown_.outcome(outcome);
}

void OutcomeLog::warning(const Warning& warning) {
  warnings_.push_back({warning.object, warning.text});
  if (!warning.object.empty()) {
    const auto it = index_.find(warning.object);
    // The text goes to the object once it has an outcome, otherwise to early_, where record()
    // picks it up.
    add_once(it != index_.end() ? objects_[it->second].warnings : early_[warning.object],
             warning.text);
  }
  shown_.warning(warning);
}

void OutcomeLog::add(const base::Results& results) {
  // These go into the records only; the shown reporter is not told.
  for (const auto& [name, ok] : results.entries()) record(name, ok, results.reason(name), {});
}

std::vector<LooseWarning> OutcomeLog::loose_warnings() const {
  std::vector<LooseWarning> loose;
  for (const auto& warning : warnings_) {
    if (warning.object.empty() || !index_.contains(warning.object)) loose.push_back(warning);
  }
  return loose;
}

}  // namespace vcenter
