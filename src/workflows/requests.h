#pragma once
// What a workflow's questions decided, between the asking and the doing: a request holds
// everything its run needs, so that the dialogs (or, later, the command line) make it and the
// run carries it out without asking anything.
#include <optional>
#include <string>
#include <vector>

namespace workflows {

// Create, restore, delete one and delete all snapshots.
struct SnapshotRequest {
  std::vector<std::string> vms;
  std::string snapshot;                    // created, restored or deleted; unused by delete all
  std::optional<std::string> description;  // create: none when its question was cancelled
  bool memory = false;                     // create
  bool quiesce = false;                    // create
  bool remove_children = false;            // delete one
};

// VM start, stop, power-off and deletion; host shutdown and restart.
struct ObjectsRequest {
  std::vector<std::string> names;
};

}  // namespace workflows
