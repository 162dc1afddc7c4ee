/*
 * Runs the snapshot operations in two halves: an ask step gathers the VMs and any details into a
 * SnapshotRequest and ends with the confirmation, and a run step hands that request to the manager
 * without asking anything. An ask step that returns nothing means the run step is not called.
 * Restore and delete share the VM and snapshot pickers, while create has questions of its own. The
 * interactive functions join both halves through ask_then_run and give the outcome back in a
 * PassResult. Listing goes without a request or a confirmation and prints as it walks the picked
 * VMs.
 */
#include "workflows/snapshot_workflows.h"

#include <algorithm>
#include <ctime>

#include "workflows/pickers.h"
#include "workflows/snapshot_listing.h"
#include "workflows/workflow_steps.h"

namespace workflows {
namespace {

using Manager = vcenter::VCenterSnapshotManager;

// The fixed texts and the picker of one operation. The number and order of the {} in the
// confirmation text must match the values its ask function passes to confirm, since they are
// filled in by position.
struct SnapshotWorkflow {
  Opening opening;
  Confirmation confirmation;
};

// Only the pointer to heading is kept, so it must be a literal or outlive the Opening. The true
// lets the picker take several VMs.
constexpr Opening several_vms(const char* heading) {
  return {heading, &select_vm_interactive, true, "<red>No VMs selected</red>",
          "<green>Selected VMs: </green><yellow>{}</yellow>"};
}

// clang-format off
const SnapshotWorkflow kCreate{
    several_vms("<blue>=== Create Snapshot ===</blue>"),
    {"Confirm Creation", "Create snapshot '{}' for {} VM(s)?", "Yes, create now",
     "<yellow>Snapshot creation cancelled</yellow>"}};
// The count comes before the name here, the reverse of the create and delete questions, and
// ask_restore_snapshot passes its values in that order.
const SnapshotWorkflow kRestore{
    several_vms("<blue>=== Restore Snapshot ===</blue>"),
    {"Confirm Restore", "Restore {} VM(s) to snapshot '{}'?", "Yes, restore now",
     "<yellow>Restore operation cancelled</yellow>"}};
const SnapshotWorkflow kDelete{
    several_vms("<blue>=== Delete Snapshot ===</blue>"),
    {"Confirm Deletion", "Delete snapshot '{}' from {} VM(s)?", "Yes, delete now",
     "<yellow>Snapshot deletion cancelled</yellow>"}};
// This question has a single {}, for the count, because no snapshot is picked.
const SnapshotWorkflow kDeleteAll{
    several_vms("<blue>=== Delete All Snapshots ===</blue>"),
    {"Confirm Deletion", "Delete ALL snapshots from {} VM(s)?", "Yes, delete all snapshots",
     "<yellow>All snapshots deletion cancelled</yellow>"}};
// clang-format on
const Opening kListOpening{"<blue>=== List Snapshots ===</blue>", &select_vm_interactive, false,
                           "<red>No VM selected</red>",
                           "<green>Selected VM: </green><yellow>{}</yellow>"};

// Confirmation values are strings, so a count becomes text first: three names give "3".
std::string count_of(const std::vector<std::string>& names) { return std::to_string(names.size()); }

// The snapshot picker and its echo, shared by restore and delete. Empty: ended.
std::optional<std::string> pick_snapshot(Manager& manager, const Asker& asker,
                                         const std::vector<std::string>& vm_names) {
  // The picker needs the chosen VMs, so this can only run after open_workflow has returned some.
  auto snapshot = select_snapshot_interactive(manager, asker, vm_names);
  if (!snapshot) {
    manager.console().styled("<red>No snapshot selected</red>");
    return std::nullopt;
  }
  manager.console().styled("<green>Selected snapshot: </green><yellow>{}</yellow>", *snapshot);
  return snapshot;
}

// The VMs and then the snapshot, shared by restore and delete. Nothing: ended.
std::optional<SnapshotRequest> open_with_snapshot(Manager& manager, const Asker& asker,
                                                  const Opening& opening) {
  SnapshotRequest request;
  request.vms = open_workflow(manager, asker, opening);
  // open_workflow has already printed its line for an empty pick, so this ends without another
  // message.
  if (request.vms.empty()) return std::nullopt;
  auto snapshot = pick_snapshot(manager, asker, request.vms);
  if (!snapshot) return std::nullopt;
  request.snapshot = std::move(*snapshot);
  return request;
}

// Checkbox answers come back as the keys of the ticked entries, so the value searched for must be
// spelled exactly like the key in the dialog's list.
bool ticked(const std::vector<std::string>& values, const std::string& value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// The name, description and options of a new snapshot. False: the creation ends.
bool ask_create_details(Manager& vcenter, const Asker& asker, SnapshotRequest& request) {
  const Answers& given = asker.answers();
  // Either the command line has answered the creation or no dialog can be opened. In both cases
  // the whole request is built here, without mixing in single questions.
  if (given.create_answered() || !asker.can_ask()) {
    // The dialogs' defaults for what the command line leaves out.
    request.snapshot = given.name.value_or(default_snapshot_name(std::chrono::system_clock::now()));
    // The default name starts with "Snapshot-" and is never empty, so only a name given as an
    // empty string gets here.
    if (request.snapshot.empty()) throw CommandLineError{"empty snapshot name for --name"};
    // A missing description becomes an empty string here, while a cancelled description dialog
    // leaves the field without a value.
    request.description = given.description.value_or(std::string());
    request.memory = given.memory;
    request.quiesce = given.quiesce;
    return true;
  }
  terminal::Dialogs& dialogs = asker.dialogs();
  // The default is the moment the dialog opens.
  const auto default_name = default_snapshot_name(std::chrono::system_clock::now());
  const auto name =
      dialogs.text_input("Snapshot Name", "Enter snapshot name:", default_name, false);
  // A cancelled dialog and an empty entry end the creation alike.
  if (!name || name->empty()) {
    vcenter.console().styled("<red>No snapshot name provided</red>");
    return false;
  }
  request.snapshot = *name;
  // A cancelled description still goes on, without any description at all.
  request.description = dialogs.text_input(
      "Snapshot Description", "Enter snapshot description (optional):", std::nullopt, false);
  const auto options = dialogs.checkbox_list(
      "Snapshot Options", "Include memory state,quiesce in snapshot?",
      {{"memory", "Include memory"}, {"quiesce", "Quiesce filesystem"}}, terminal::Typing::jumps);
  // Unlike the description, cancelling the options ends the creation, whereas confirming with
  // nothing ticked goes on with both options off.
  if (!options) return false;
  request.memory = ticked(*options, "memory");
  request.quiesce = ticked(*options, "quiesce");
  // The answers are passed on in their command-line form only after the last dialog, so a creation
  // that ended at the name or the options passes on none of them.
  asker.said("--name", request.snapshot);
  if (request.description) asker.said("--description", *request.description);
  if (request.memory) asker.said("--memory");
  if (request.quiesce) asker.said("--quiesce");
  return true;
}

// The children question: --children, or the absence of it in a run that answers its
// questions on the command line, answers it.
bool ask_remove_children(const Asker& asker) {
  const Answers& given = asker.answers();
  // Any of these conditions skips the dialog and returns given.children as it stands. With
  // given.snapshot set and given.children not, the result is false and the child snapshots are
  // kept.
  if (given.children || given.snapshot || given.yes || !asker.can_ask()) return given.children;
  // "no" and a cancelled question both keep the children.
  const bool remove =
      asker.dialogs().radio_list(
          "Delete Children", "Delete child snapshots as well?",
          {{"yes", "Yes, delete child snapshots"}, {"no", "No, only delete this snapshot"}},
          terminal::Typing::jumps) == "yes";
  // Only a "yes" is passed on, since leaving the option out already means that the children stay.
  if (remove) asker.said("--children");
  return remove;
}

// The _interactive functions: ask, and run what the answers asked for.
template <typename Request>
PassResult ask_then_run(Manager& vcenter, const Asker& asker,
                        std::optional<Request> (*ask)(Manager&, const Asker&),
                        vcenter::Results (*run)(Manager&, const Request&)) {
  // The results keep their default state when ask returns nothing, which is how a caller gets a
  // pass that ran no operation. Both function pointers must name the same Request type, or the
  // template argument can't be deduced.
  PassResult pass;
  if (auto request = ask(vcenter, asker)) pass.results = run(vcenter, *request);
  return pass;
}

}  // namespace

// For 7 January 2026, 09:05:03 local time, this gives "Snapshot-20260107-090503". The stamp stops
// at seconds, so two calls within one second return the same name.
std::string default_snapshot_name(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  // localtime_r writes into the caller's struct, where localtime would use a buffer shared by the
  // whole process.
  localtime_r(&seconds, &local);
  // The stamp takes 15 characters and a terminating zero, well within the 32 bytes.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return std::string("Snapshot-") + stamp;
}

// The VMs come first, then the details, then the confirmation, because its text needs both the
// final name and the count: "Create snapshot 'base' for 3 VM(s)?".
std::optional<SnapshotRequest> ask_create_snapshot(Manager& vcenter, const Asker& asker) {
  SnapshotRequest request;
  request.vms = open_workflow(vcenter, asker, kCreate.opening);
  if (request.vms.empty()) return std::nullopt;
  if (!ask_create_details(vcenter, asker, request)) return std::nullopt;
  if (!confirm(vcenter, asker, kCreate.confirmation, {request.snapshot, count_of(request.vms)})) {
    return std::nullopt;
  }
  return request;
}

// The lambdas capture the request by reference. That holds because run_one_or_several calls them
// before it returns and does not store them.
vcenter::Results run_create_snapshot(Manager& vcenter, const SnapshotRequest& request) {
  return run_one_or_several(
      vcenter, request.vms,
      [&](const std::string& vm) {
        return vcenter.create_snapshot(vm, request.snapshot, request.description, request.memory,
                                       request.quiesce);
      },
      [&](const std::vector<std::string>& vms) {
        return vcenter.create_snapshot_multiple(vms, request.snapshot, request.description,
                                                request.memory, request.quiesce);
      });
}

// Both picks are made in open_with_snapshot, which leaves only the confirmation to ask here.
std::optional<SnapshotRequest> ask_restore_snapshot(Manager& vcenter, const Asker& asker) {
  auto request = open_with_snapshot(vcenter, asker, kRestore.opening);
  if (!request) return std::nullopt;
  if (!confirm(vcenter, asker, kRestore.confirmation,
               {count_of(request->vms), request->snapshot})) {
    return std::nullopt;
  }
  return request;
}

// The same snapshot name is used for every VM of the request.
vcenter::Results run_restore_snapshot(Manager& vcenter, const SnapshotRequest& request) {
  return run_one_or_several(
      vcenter, request.vms,
      [&](const std::string& vm) { return vcenter.restore_snapshot(vm, request.snapshot); },
      [&](const std::vector<std::string>& vms) {
        return vcenter.restore_snapshot_multiple(vms, request.snapshot);
      });
}

std::optional<SnapshotRequest> ask_delete_snapshot(Manager& vcenter, const Asker& asker) {
  auto request = open_with_snapshot(vcenter, asker, kDelete.opening);
  if (!request) return std::nullopt;
  // This is asked before the confirmation, so that the confirmation stays the last question before
  // anything is deleted.
  request->remove_children = ask_remove_children(asker);
  if (!confirm(vcenter, asker, kDelete.confirmation, {request->snapshot, count_of(request->vms)})) {
    return std::nullopt;
  }
  return request;
}

// remove_children goes to both the single and the multiple call, so the answer applies to each VM
// alike.
vcenter::Results run_delete_snapshot(Manager& vcenter, const SnapshotRequest& request) {
  return run_one_or_several(
      vcenter, request.vms,
      [&](const std::string& vm) {
        return vcenter.delete_snapshot(vm, request.snapshot, request.remove_children);
      },
      [&](const std::vector<std::string>& vms) {
        return vcenter.delete_snapshot_multiple(vms, request.snapshot, request.remove_children);
      });
}

// Only the VMs are filled in; the other fields of the request keep their defaults, and
// run_delete_all_snapshots reads none of them.
std::optional<SnapshotRequest> ask_delete_all_snapshots(Manager& vcenter, const Asker& asker) {
  SnapshotRequest request;
  request.vms = open_workflow(vcenter, asker, kDeleteAll.opening);
  if (request.vms.empty()) return std::nullopt;
  if (!confirm(vcenter, asker, kDeleteAll.confirmation, {count_of(request.vms)})) {
    return std::nullopt;
  }
  return request;
}

vcenter::Results run_delete_all_snapshots(Manager& vcenter, const SnapshotRequest& request) {
  return run_one_or_several(
      vcenter, request.vms, [&](const std::string& vm) { return vcenter.delete_all_snapshots(vm); },
      [&](const std::vector<std::string>& vms) {
        return vcenter.delete_all_snapshots_multiple(vms);
      });
}

// This and the three wrappers like it only pair an ask function with its run function; a
// mismatched pair would compile, since all of them share SnapshotRequest.
PassResult create_snapshot_interactive(Manager& vcenter, const Asker& asker) {
  return ask_then_run(vcenter, asker, ask_create_snapshot, run_create_snapshot);
}
PassResult restore_snapshot_interactive(Manager& vcenter, const Asker& asker) {
  return ask_then_run(vcenter, asker, ask_restore_snapshot, run_restore_snapshot);
}
PassResult delete_snapshot_interactive(Manager& vcenter, const Asker& asker) {
  return ask_then_run(vcenter, asker, ask_delete_snapshot, run_delete_snapshot);
}
PassResult delete_all_snapshots_interactive(Manager& vcenter, const Asker& asker) {
  return ask_then_run(vcenter, asker, ask_delete_all_snapshots, run_delete_all_snapshots);
}

// With no VM picked the loop body never runs and the returned pass has no trees.
PassResult list_snapshots_interactive(Manager& vcenter, const Asker& asker) {
  PassResult pass;
  // --vm may narrow the listing to several VMs: each is listed in turn.
  for (const auto& vm_name : open_workflow(vcenter, asker, kListOpening)) {
    const auto records = vcenter.list_snapshots(vm_name);
    if (records.empty()) {
      vcenter.console().styled("<yellow>No snapshots found for VM '{}'</yellow>", vm_name);
    } else {
      print_snapshot_listing(vcenter.console(), vm_name, records);
    }
    // A VM without snapshots is added too, with empty records, so the pass holds one entry for
    // each VM listed, in the order printed.
    pass.snapshot_trees.emplace_back(vm_name, records);
  }
  return pass;
}

}  // namespace workflows
