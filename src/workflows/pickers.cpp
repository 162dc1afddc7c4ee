/*
 * Settles which VMs, hosts or snapshot an operation acts on, from the command line if it answered
 * and from a dialog otherwise. VMs and hosts share pick(), which is steered by a PickerTexts
 * constant: given patterns go through matching(), and without them the names are offered in a
 * dialog. What a dialog gave is recorded through Asker::said, escaped so that matching() would
 * find the same names again. Snapshots take their own path, because the choice depends on the VMs
 * already selected.
 */
#include "workflows/pickers.h"

#include <fnmatch.h>

#include <algorithm>
#include <unordered_set>

#include "base/text.h"

namespace workflows {
namespace {

using Listing = std::vector<std::string> (vcenter::VCenterSnapshotManager::*)();

// Holds what differs between the kinds of object, so that pick() and matching() need no branch on
// the kind. The two member pointers are applied to the manager and the Answers at hand; a further
// kind needs a listing method of this signature and a pattern list in Answers.
struct PickerTexts {
  Listing listing;
  std::vector<std::string> Answers::*patterns;
  const char* option;    // the option that answers the picker
  const char* what;      // what it picks, for an error line
  const char* no_match;  // the error when a pattern matches nothing
  const char* no_objects;
  const char* checkbox_title;
  const char* checkbox_text;
  const char* nothing_picked;
  const char* radio_title;
  const char* radio_text;
};

// Values go to fields by position, and most are plain strings, so two swapped lines would still
// compile and only show up as wrong texts.
constexpr PickerTexts kVmPicker{
    &vcenter::VCenterSnapshotManager::get_all_vms,
    &Answers::vms,
    "--vm",
    "the VMs",
    "No VM matches '{}'",
    "<red>No VMs found in vCenter</red>",
    "Select VMs",
    "Choose VM(s) to manage:",
    "<yellow>No VMs selected</yellow>",
    "Select VM",
    "Choose a VM to manage:",
};

constexpr PickerTexts kHostPicker{
    &vcenter::VCenterSnapshotManager::get_all_hosts,
    &Answers::hosts,
    "--host",
    "the hosts",
    "No host matches '{}'",
    "<red>No hosts found in vCenter</red>",
    "Select Hosts",
    "Choose host(s) to manage:",
    "<yellow>No hosts selected</yellow>",
    "Select Host",
    "Choose a host to manage:",
};

std::vector<terminal::Choice> same_value_and_label(const std::vector<std::string>& names) {
  std::vector<terminal::Choice> choices;
  choices.reserve(names.size());
  for (const auto& name : names) choices.push_back({name, name});
  return choices;
}

bool is_glob(const std::string& pattern);

// A name as a pattern that matches only itself; a name without *, ? or [ already is one.
std::string glob_escape(const std::string& name) {
  if (!is_glob(name)) return name;
  std::string out;
  // "web[1]" becomes "web\[1]". It still contains a bracket, so matching() treats it as a glob,
  // and fnmatch takes the escaped bracket literally. A backslash needs escaping only here, since a
  // name without wildcards is compared as it stands.
  for (char c : name) {
    if (c == '*' || c == '?' || c == '[' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

bool is_glob(const std::string& pattern) {
  return pattern.find_first_of("*?[") != std::string::npos;
}

// Every name that a pattern matches, in the order of `names`, each once.
std::vector<std::string> matching(const std::vector<std::string>& names,
                                  const std::vector<std::string>& patterns,
                                  const PickerTexts& texts) {
  std::unordered_set<std::string> exact;
  // These point into `patterns`, as do the entries of `used`, so that vector must not change while
  // they are in use.
  std::vector<const std::string*> globs;
  for (const auto& pattern : patterns) {
    if (pattern.empty()) throw CommandLineError{std::string("empty pattern for ") + texts.option};
    if (is_glob(pattern)) {
      globs.push_back(&pattern);
    } else {
      exact.insert(pattern);
    }
  }
  // Tracks patterns by address and not by text, so each one given is accounted for separately.
  std::unordered_set<const std::string*> used;
  std::vector<std::string> picked;
  for (const auto& name : names) {
    bool hit = false;
    if (exact.count(name) != 0) {
      hit = true;
      // A pattern given twice has two addresses, and both must be marked or the second would be
      // reported as matching nothing.
      for (const auto& pattern : patterns) {
        if (pattern == name) used.insert(&pattern);
      }
    }
    // The loop does not stop at the first match, because every glob that fits this name has to
    // count as used.
    for (const std::string* glob : globs) {
      if (fnmatch(glob->c_str(), name.c_str(), 0) == 0) {
        hit = true;
        used.insert(glob);
      }
    }
    if (hit) picked.push_back(name);
  }
  // One pattern without a match rejects the whole selection, even if others found names.
  for (const auto& pattern : patterns) {
    if (used.count(&pattern) == 0) throw CommandLineError{base::fill(texts.no_match, {pattern})};
  }
  return picked;
}

// Nothing comes back when the listing is empty; an empty list comes back when the user picked
// nothing. Callers can tell the two apart. `multiple` only chooses the kind of dialog, so patterns
// may yield several names either way.
std::optional<std::vector<std::string>> pick(vcenter::VCenterSnapshotManager& manager,
                                             const Asker& asker, bool multiple,
                                             const PickerTexts& texts) {
  const std::vector<std::string>& patterns = asker.answers().*texts.patterns;
  // Checked before the listing, so a run that cannot ask fails without querying vCenter for names.
  if (patterns.empty()) asker.must_ask(texts.what, texts.option);
  auto names = (manager.*texts.listing)();
  if (names.empty()) {
    manager.console().styled(texts.no_objects);
    return std::nullopt;
  }
  // A name that several objects share is offered once: an operation by name acts on the
  // first of them, however often the name were ticked.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  // Patterns already stand on the command line, so this way out records nothing through said().
  if (!patterns.empty()) return matching(names, patterns, texts);
  const auto choices = same_value_and_label(names);
  std::optional<std::vector<std::string>> picked;
  if (multiple) {
    picked = asker.dialogs().checkbox_list(texts.checkbox_title, texts.checkbox_text, choices,
                                           terminal::Typing::filters);
    if (!picked || picked->empty()) {
      manager.console().styled(texts.nothing_picked);
      return std::vector<std::string>{};
    }
  } else {
    auto chosen = asker.dialogs().radio_list(texts.radio_title, texts.radio_text, choices,
                                             terminal::Typing::filters);
    if (!chosen) return std::vector<std::string>{};
    picked = std::vector<std::string>{*chosen};
  }
  // One option is recorded per name, so three ticked VMs give three --vm entries.
  for (const auto& name : *picked) asker.said(texts.option, glob_escape(name));
  return picked;
}

}  // namespace

std::optional<std::vector<std::string>> select_vm_interactive(
    vcenter::VCenterSnapshotManager& snapshot_manager, const Asker& asker, bool multiple) {
  return pick(snapshot_manager, asker, multiple, kVmPicker);
}

std::optional<std::vector<std::string>> select_host_interactive(
    vcenter::VCenterSnapshotManager& snapshot_manager, const Asker& asker, bool multiple) {
  return pick(snapshot_manager, asker, multiple, kHostPicker);
}

// The VM texts supply the option name and the message for the CommandLineError thrown on an empty
// or unmatched pattern.
std::vector<std::string> vms_matching(const std::vector<std::string>& names,
                                      const std::vector<std::string>& patterns) {
  return matching(names, patterns, kVmPicker);
}

std::optional<std::string> select_snapshot_interactive(
    vcenter::VCenterSnapshotManager& snapshot_manager, const Asker& asker,
    const std::vector<std::string>& vm_names) {
  // A name from the command line is returned as given, without a check that the VMs have such a
  // snapshot.
  if (asker.answers().snapshot) return asker.answers().snapshot;
  asker.must_ask("the snapshot", "--snapshot");
  auto& console = snapshot_manager.console();
  auto names = snapshot_manager.get_common_snapshots(vm_names);
  if (!names.empty()) {
    console.styled("<green>Found common snapshots: </green><yellow>{}</yellow>", base::join(names));
  } else {
    // Callers end the workflow before an empty list reaches here; guard anyway.
    if (vm_names.empty()) return std::nullopt;
    const auto& first_vm = vm_names.front();
    // The first VM is listed a second time on purpose: its own lines show again.
    const auto records = snapshot_manager.list_snapshots(first_vm);
    if (records.empty()) {
      console.styled("<red>No snapshots found for VM '{}'</red>", first_vm);
      return std::nullopt;
    }
    console.styled(
        "<yellow>No common snapshots found. Showing snapshots from first VM '{}'</yellow>",
        first_vm);
    // From here the fallback names go through the same dialog as common ones.
    for (const auto& record : records) names.push_back(record.name);
  }
  auto chosen = asker.dialogs().radio_list(
      "Select Snapshot",
      "Choose a snapshot to operate on (common to all selected VMs):", same_value_and_label(names),
      terminal::Typing::filters);
  // Recorded without escaping, unlike VM and host names, because the snapshot answer is not
  // matched as a pattern here. A cancelled dialog records nothing and returns nothing.
  if (chosen) asker.said("--snapshot", *chosen);
  return chosen;
}

}  // namespace workflows
