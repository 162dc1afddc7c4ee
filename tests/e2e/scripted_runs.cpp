// Every operation from the command line alone: no terminal, answers from the options, the
// JSON document on standard output and an exit status that tells how the objects fared.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e/e2e_bed.h"
#include "support/run_binary.h"

namespace {

// The tool's binary is run with plain arguments, and its exit status, its output and the
// simulator's state are compared. The tests of the ScriptedRuns fixture share one simulated
// vCenter and Pi-hole, so what one test changes is there for the next: the dry runs come first and
// must leave everything as it was, then the real operations change it, and later tests build on
// the result. The report and the parallel tests each set up a bed of their own, as they need
// snapshot ages or slow tasks. The last test links both worlds by replaying a line printed in the
// dialogs.
const nlohmann::json kScriptInventory = nlohmann::json::parse(R"json({
  "username": "administrator@vsphere.local", "password": "Script-Pa55",
  "hosts": [{"name": "esx-01.lab.local"}, {"name": "esx-02.lab.local"},
            {"name": "esx-03.lab.local"}],
  "vms": [
    {"name": "snap-a", "power_state": "poweredOn", "ip": "10.2.0.1", "tools_status": "toolsOk",
     "snapshots": [{"name": "base", "children": [{"name": "patched", "children": []}]}]},
    {"name": "snap-b", "power_state": "poweredOn", "ip": "10.2.0.2", "tools_status": "toolsOk",
     "snapshots": [{"name": "base", "children": []}]},
    {"name": "snap-c", "power_state": "poweredOff",
     "snapshots": [{"name": "old", "children": []}, {"name": "older", "children": []}]},
    {"name": "power-on", "power_state": "poweredOff"},
    {"name": "power-stop", "power_state": "poweredOn", "tools_status": "toolsOk"},
    {"name": "power-off-1", "power_state": "poweredOn"},
    {"name": "power-off-2", "power_state": "poweredOn"},
    {"name": "doomed", "power_state": "poweredOff"},
    {"name": "web 01 'quoted'", "power_state": "poweredOn", "ip": "10.2.0.9",
     "guest_full_name": "Ubuntu Linux (64-bit)"}
  ]
})json");

// The environment of a run without a terminal against the bed: its settings and a plain
// PATH, nothing of the test's own.
std::map<std::string, std::string> env_of(e2e::Bed& bed) {
  std::map<std::string, std::string> env;
  for (const auto& [name, value] : bed.options({}).env) env[name] = value;
  // Set after the copy, so this value wins over a PATH among the bed's own settings.
  env["PATH"] = "/usr/bin:/bin";
  return env;
}

// Holds one bed for the whole suite, built before its first test and destroyed after its last.
// State carries over from test to test, so counters must be compared with an earlier reading, and
// a new test has to fit the inventory the ones before it leave behind.
class ScriptedRuns : public testing::Test {
 protected:
  static void SetUpTestSuite() { bed_ = std::make_unique<e2e::Bed>(kScriptInventory); }
  static void TearDownTestSuite() { bed_.reset(); }

  // Puts the binary's path before the arguments and points HOME at the directory of the test
  // certificates. The result carries the exit status and the two output streams separately.
  static testbed::Finished run(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {VCSM_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::map<std::string, std::string> env = env_of(*bed_);
    env["HOME"] = testbed::certs().dir;
    return testbed::run_binary(argv, env);
  }

  // Parses the whole of standard output, so a stray line before or after the JSON is an error. The
  // failure is recorded without ending the test, and the caller gets a null document.
  static nlohmann::json document(const testbed::Finished& f) {
    try {
      return nlohmann::json::parse(f.out);
    } catch (const std::exception&) {
      ADD_FAILURE() << "standard output is not one JSON document:\n" << f.out << "\n" << f.err;
      return {};
    }
  }

  // Asks the simulator afresh on each call and returns a copy, since the inventory is local. An
  // unknown name gives null, which the destroy check uses to tell that the VM is gone.
  static nlohmann::json vm(const std::string& name) {
    const nlohmann::json inventory = bed_->vcsim.inventory();
    for (const auto& v : inventory["vms"]) {
      if (v["name"] == name) return v;
    }
    return {};
  }

  // Names in depth-first order, a parent before its children: 'base' with the child 'patched'
  // gives base, patched. A null or empty forest gives an empty list.
  static std::vector<std::string> snapshot_names(const nlohmann::json& forest) {
    std::vector<std::string> names;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& nodes) {
      for (const auto& n : nodes) {
        names.push_back(n["name"]);
        if (n.contains("children")) walk(n["children"]);
      }
    };
    walk(forest);
    return names;
  }

  // Adds up the calls of the methods that change a VM or a host. The sum grows over the life of
  // the shared bed, so only the difference between two readings says anything. An operation that
  // uses another method must add it here, or the dry-run check will not notice it.
  static int tasks_started() {
    int n = 0;
    for (const char* method :
         {"CreateSnapshot_Task", "RevertToSnapshot_Task", "RemoveSnapshot_Task",
          "RemoveAllSnapshots_Task", "PowerOnVM_Task", "PowerOffVM_Task", "ShutdownGuest",
          "Destroy_Task", "ShutdownHost_Task", "RebootHost_Task"}) {
      n += bed_->vcsim.calls(method);
    }
    return n;
  }

  static std::unique_ptr<e2e::Bed> bed_;
};

std::unique_ptr<e2e::Bed> ScriptedRuns::bed_;

// The document's objects by name.
std::map<std::string, nlohmann::json> objects_of(const nlohmann::json& doc) {
  // If two objects had the same name, the later would replace the earlier, and the caller's size
  // check would then fail.
  std::map<std::string, nlohmann::json> out;
  for (const auto& o : doc["objects"]) out[o["name"]] = o;
  return out;
}

TEST_F(ScriptedRuns, DryRunsChangeNothingAndSayWhatWouldBeDone) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::map<std::string, bool> objects;  // name -> would succeed
  };
  // The status is 1 as soon as one object would fail: snap-c has no snapshot 'base', and
  // power-off-1, unlike power-stop, has no tools status. Starting power-stop, which already runs,
  // still counts as success. The patterns work as in a shell: 'esx-0[13]' picks the first and
  // third host and leaves out the second.
  const std::vector<Case> cases = {
      {{"-a", "create", "--vm", "snap-*", "--name", "n"},
       0,
       {{"snap-a", true}, {"snap-b", true}, {"snap-c", true}}},
      {{"-a", "restore", "--vm", "snap-a", "--vm", "snap-c", "--snapshot", "base"},
       1,
       {{"snap-a", true}, {"snap-c", false}}},
      {{"-a", "delete", "--vm", "snap-b", "--snapshot", "base"}, 0, {{"snap-b", true}}},
      {{"-a", "delete_all", "--vm", "snap-c"}, 0, {{"snap-c", true}}},
      {{"-a", "vm_start", "--vm", "power-on", "--vm", "power-stop"},
       0,
       {{"power-on", true}, {"power-stop", true}}},
      {{"-a", "vm_stop", "--vm", "power-stop", "--vm", "power-off-1"},
       1,
       {{"power-stop", true}, {"power-off-1", false}}},
      {{"-a", "vm_poweroff", "--vm", "power-off-?"},
       0,
       {{"power-off-1", true}, {"power-off-2", true}}},
      {{"-a", "vm_destroy", "--vm", "doomed"}, 0, {{"doomed", true}}},
      {{"-a", "host_shutdown", "--host", "esx-02.lab.local"}, 0, {{"esx-02.lab.local", true}}},
      {{"-a", "host_restart", "--host", "esx-0[13].lab.local"},
       0,
       {{"esx-01.lab.local", true}, {"esx-03.lab.local", true}}},
  };
  const int before = tasks_started();
  // Taken before the loop and compared after it, so one comparison covers the dry runs of all the
  // rows.
  const nlohmann::json inventory = bed_->vcsim.inventory();
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--dry-run", "--json"});
    // Each row starts with '-a' and the operation, so index 1 is the operation's name here and in
    // the checks below.
    SCOPED_TRACE(c.args[1]);
    const testbed::Finished f = run(args);
    EXPECT_EQ(f.status, c.status) << f.err;
    const nlohmann::json doc = document(f);
    EXPECT_EQ(doc["action"], c.args[1]);
    EXPECT_EQ(doc["dry_run"], true);
    const auto objects = objects_of(doc);
    // The same number of names, with each expected one found below, means that the two sets are
    // equal.
    ASSERT_EQ(objects.size(), c.objects.size()) << doc.dump(2);
    for (const auto& [name, ok] : c.objects) {
      ASSERT_TRUE(objects.count(name)) << name << " missing in " << doc.dump(2);
      EXPECT_EQ(objects.at(name)["ok"], ok) << doc.dump(2);
      if (ok) {
        // What it would do, or why there is nothing to do.
        EXPECT_TRUE(objects.at(name).contains("produced") || objects.at(name).contains("warnings"))
            << doc.dump(2);
      } else {
        EXPECT_FALSE(objects.at(name)["error"].get<std::string>().empty());
      }
    }
    // The plan is looked for on standard error, as standard output holds the JSON document.
    EXPECT_NE(f.err.find("Would "), std::string::npos) << f.err;
  }
  // The two checks complement each other: the count catches a task that left no trace in the
  // inventory, the inventory a change made through some other call.
  EXPECT_EQ(tasks_started(), before);
  EXPECT_EQ(bed_->vcsim.inventory(), inventory);

  // The DNS sync reads and reconciles, and writes nothing.
  const nlohmann::json config = bed_->pihole.config();
  // The request log keeps growing with the bed; this marks where the entries of the coming run
  // begin.
  const std::size_t seen = bed_->pihole.requests().size();
  const testbed::Finished f = run({"-a", "pihole_add", "--dry-run", "--json"});
  EXPECT_EQ(f.status, 1) << f.err;  // the VM whose name Pi-hole would refuse
  const auto objects = objects_of(document(f));
  EXPECT_EQ(objects.at("snap-a")["ok"], true);
  EXPECT_NE(objects.at("web 01 'quoted'")["error"].get<std::string>().find("not a valid DNS name"),
            std::string::npos);
  // The record combines the VM's name, the home.arpa domain and the address from the inventory.
  EXPECT_NE(f.err.find("ADD: snap-a.home.arpa 10.2.0.1"), std::string::npos) << f.err;
  EXPECT_EQ(bed_->pihole.config(), config);
  const nlohmann::json requests = bed_->pihole.requests();
  for (std::size_t i = seen; i < requests.size(); ++i) {
    const std::string method = requests[i]["method"];
    const std::string path = requests[i]["path"];
    // Anything but a GET could write. The login path is exempt, since signing in changes no DNS
    // record.
    EXPECT_TRUE(method == "GET" || path == "/api/auth") << method << " " << path;
  }
}

// The operations really run, in the order of the rows and on the shared bed. Rows depend on
// earlier ones: snap-a must be listed with both its snapshots before the delete removes 'base'.
// Each check gets the JSON document and may also ask the simulator, so a report of success without
// an effect is caught.
TEST_F(ScriptedRuns, EveryOperationRunsFromItsOptions) {
  struct Case {
    std::vector<std::string> args;
    std::function<void(const nlohmann::json& doc)> check;
    // Zero unless a row says otherwise; the DNS sync does, as one of its VMs fails.
    int status = 0;
  };
  const std::vector<Case> cases = {
      {{"-a", "list_vms_ips", "--vm", "web*"},
       [](const nlohmann::json& doc) {
         // ASSERT leaves just this lambda, which therefore has to return void; the loop goes on
         // with the next row.
         ASSERT_EQ(doc["objects"].size(), 1U) << doc.dump(2);
         const auto& row = doc["objects"][0];
         EXPECT_EQ(row["name"], "web 01 'quoted'");
         EXPECT_EQ(row["power_state"], "poweredOn");
         EXPECT_EQ(row["ip_addresses"], nlohmann::json::array({"10.2.0.9"}));
         EXPECT_EQ(row["guest_os"], "Ubuntu Linux (64-bit)");
         EXPECT_TRUE(row.contains("tools_status"));
       }},
      {{"-a", "list", "--vm", "snap-a"},
       [](const nlohmann::json& doc) {
         ASSERT_EQ(doc["objects"].size(), 1U);
         const auto& tree = doc["objects"][0]["snapshots"];
         ASSERT_EQ(tree.size(), 1U) << doc.dump(2);
         EXPECT_EQ(tree[0]["name"], "base");
         ASSERT_EQ(tree[0]["children"].size(), 1U) << doc.dump(2);
         EXPECT_EQ(tree[0]["children"][0]["name"], "patched");
         // Levels count the steps down from the root, so a direct child has 1.
         EXPECT_EQ(tree[0]["children"][0]["level"], 1);
         EXPECT_FALSE(tree[0]["create_time"].get<std::string>().empty());
       }},
      {{"-a", "create", "--vm", "snap-b", "--name", "pre patch", "--description", "night",
        "--memory"},
       [](const nlohmann::json& doc) {
         EXPECT_EQ(doc["objects"][0]["ok"], true) << doc.dump(2);
         // Read from the simulator, not from the document, to see that the snapshot really exists.
         const auto names = snapshot_names(vm("snap-b")["snapshots"]);
         EXPECT_NE(std::find(names.begin(), names.end(), "pre patch"), names.end());
       }},
      {{"-a", "restore", "--vm", "snap-b", "--snapshot", "base"},
       [](const nlohmann::json& doc) { EXPECT_EQ(doc["summary"]["succeeded"], 1) << doc.dump(2); }},
      {{"-a", "delete", "--vm", "snap-a", "--snapshot", "base"},
       [](const nlohmann::json& doc) {
         EXPECT_EQ(doc["summary"]["succeeded"], 1) << doc.dump(2);
         // Without --children the child stays.
         EXPECT_EQ(snapshot_names(vm("snap-a")["snapshots"]), std::vector<std::string>{"patched"});
       }},
      {{"-a", "delete_all", "--vm", "snap-c"},
       [](const nlohmann::json& doc) {
         EXPECT_EQ(doc["summary"]["succeeded"], 1) << doc.dump(2);
         EXPECT_TRUE(snapshot_names(vm("snap-c")["snapshots"]).empty());
       }},
      {{"-a", "vm_start", "--vm", "power-on"},
       [](const nlohmann::json&) { EXPECT_EQ(vm("power-on")["power_state"], "poweredOn"); }},
      {{"-a", "vm_stop", "--vm", "power-stop"},
       [](const nlohmann::json& doc) { EXPECT_EQ(doc["objects"][0]["ok"], true) << doc.dump(2); }},
      {{"-a", "vm_poweroff", "--vm", "power-off-*"},
       [](const nlohmann::json& doc) {
         EXPECT_EQ(doc["summary"]["succeeded"], 2) << doc.dump(2);
         EXPECT_EQ(vm("power-off-1")["power_state"], "poweredOff");
         EXPECT_EQ(vm("power-off-2")["power_state"], "poweredOff");
       }},
      {{"-a", "vm_destroy", "--vm", "doomed"},
       [](const nlohmann::json& doc) {
         EXPECT_EQ(doc["objects"][0]["ok"], true) << doc.dump(2);
         EXPECT_TRUE(vm("doomed").is_null());
       }},
      {{"-a", "host_shutdown", "--host", "esx-02.lab.local"},
       [](const nlohmann::json& doc) { EXPECT_EQ(doc["objects"][0]["ok"], true) << doc.dump(2); }},
      {{"-a", "host_restart", "--host", "esx-03.lab.local"},
       [](const nlohmann::json& doc) { EXPECT_EQ(doc["objects"][0]["ok"], true) << doc.dump(2); }},
      // A VM whose name Pi-hole would refuse fails with the reason; the others are written.
      {{"-a", "pihole_add"},
       [](const nlohmann::json& doc) {
         const auto objects = objects_of(doc);
         EXPECT_EQ(objects.at("snap-b")["ok"], true) << doc.dump(2);
         EXPECT_NE(
             objects.at("web 01 'quoted'")["error"].get<std::string>().find("not a valid DNS name"),
             std::string::npos);
         EXPECT_EQ(doc["summary"]["failed"], 1);
         // The configuration is searched as text, so the check does not depend on where the record
         // is kept in it.
         EXPECT_NE(bed_->pihole.config().dump().find("snap-b.home.arpa"), std::string::npos);
       },
       1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // --yes answers the confirmation that the dialogs would ask for; without it a run such as
    // vm_start ends with status 2, as the next test shows.
    args.insert(args.end(), {"--yes", "--json"});
    SCOPED_TRACE(c.args[1]);
    const testbed::Finished f = run(args);
    EXPECT_EQ(f.status, c.status) << f.out << f.err;
    const nlohmann::json doc = document(f);
    EXPECT_EQ(doc["action"], c.args[1]);
    EXPECT_EQ(doc["dry_run"], false);
    // The exit status and the summary must agree: status 0 means no failed object. The row with
    // status 1 checks its own count.
    if (c.status == 0) {
      EXPECT_EQ(doc["summary"]["failed"], 0) << doc.dump(2);
    }
    c.check(doc);
    EXPECT_TRUE(bed_->shows_no_secret(f.out + f.err));
  }
}

// Status 2 stands for a request that cannot be carried out as given, 1 for an object that failed,
// 0 for success, even when there was nothing to do. The last row expects power-on to be running
// already; the inventory starts it powered off, so this test needs the one before it to have
// started it.
TEST_F(ScriptedRuns, ExitStatusesTellHowTheRunEnded) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // found in standard error
  };
  const std::vector<Case> cases = {
      {{"-a", "vm_start", "--vm", "nope-*", "--yes"}, 2, "No VM matches 'nope-*'"},
      {{"-a", "vm_start", "--vm", "power-on"}, 2, "--yes"},
      {{"-a", "restore", "--vm", "snap-a", "--yes"}, 2, "--snapshot"},
      {{"-a", "vm_poweroff", "--yes"}, 2, "--vm"},
      {{"-a", "vm_start", "--vm", "ghost", "--yes"}, 2, "No VM matches 'ghost'"},
      {{"-a", "restore", "--vm", "snap-a", "--snapshot", "missing", "--yes"},
       1,
       "Snapshot 'missing' not found"},
      {{"-a", "vm_start", "--vm", "power-on", "--yes"}, 0, "already running"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const int before = tasks_started();
    const testbed::Finished f = run(c.args);
    EXPECT_EQ(f.status, c.status) << f.out << f.err;
    // Both streams are searched, so a row does not fix which of the two carries its message.
    EXPECT_NE((f.out + f.err).find(c.err), std::string::npos) << f.out << f.err;
    // A refused request must be turned down before the first task, not halfway through a batch.
    if (c.status == 2) {
      EXPECT_EQ(tasks_started(), before);
    }
  }
}

// The report as a check for cron: its status says whether anything needs attention, its
// document lists the snapshots oldest first, and --older-than --yes removes by reference.
TEST(ScriptedReport, StatusDocumentAndRemoval) {
  // The ages are chosen around the limits used below: 200 hours lie above '3d' (72 hours) and
  // below '2w' (336 hours), while 20 and 2 hours lie under both. Two VMs have a snapshot named
  // 'weekly', so a removal that went by name would hit the wrong one too. stuck-1 has no snapshot
  // and only needs consolidation.
  e2e::Bed bed(nlohmann::json::parse(R"json({
    "username": "administrator@vsphere.local", "password": "Report-Pa55",
    "hosts": [{"name": "esx-01.lab.local"}],
    "vms": [
      {"name": "old-1", "snapshots": [{"name": "weekly", "age_hours": 200, "memory": true,
                                       "children": [{"name": "daily", "age_hours": 20,
                                                     "children": []}]}]},
      {"name": "fresh-1", "snapshots": [{"name": "weekly", "age_hours": 2, "children": []}]},
      {"name": "stuck-1", "consolidation_needed": true}
    ]
  })json"));
  // The arguments are taken by value because the binary's path is inserted in front of them.
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), VCSM_BINARY);
    return testbed::run_binary(args, env_of(bed));
  };

  const testbed::Finished all = run({"-a", "snapshot_report", "--json"});
  EXPECT_EQ(all.status, 1) << all.err;  // one over the limit, one VM needs consolidation
  const nlohmann::json doc = nlohmann::json::parse(all.out);
  ASSERT_EQ(doc["objects"].size(), 3U) << doc.dump(2);
  // Oldest first across the VMs: 200, 20, then 2 hours. stuck-1 has no snapshot to list and
  // appears under needs_consolidation instead.
  EXPECT_EQ(doc["objects"][0]["vm"], "old-1");
  EXPECT_EQ(doc["objects"][0]["name"], "weekly");
  EXPECT_EQ(doc["objects"][0]["over_limit"], true);
  EXPECT_EQ(doc["objects"][0]["memory"], true);
  // The age is in seconds: 200 * 3600 = 720000, less a tolerance of two minutes. There is no upper
  // bound, as the snapshot goes on ageing while the test runs.
  EXPECT_GE(doc["objects"][0]["age"].get<long long>(), 200 * 3600 - 120);
  EXPECT_EQ(doc["objects"][1]["name"], "daily");
  EXPECT_EQ(doc["objects"][1]["level"], 1);
  EXPECT_EQ(doc["objects"][2]["vm"], "fresh-1");
  EXPECT_EQ(doc["needs_consolidation"], nlohmann::json::array({"stuck-1"}));
  EXPECT_EQ(doc["summary"]["failed"], 1);

  // Narrowed to a VM with nothing over the limit: all is well.
  const testbed::Finished fresh = run({"-a", "snapshot_report", "--vm", "fresh-*", "--yes"});
  // stuck-1 still needs consolidation, but the VM pattern leaves it out, so it does not affect the
  // status.
  EXPECT_EQ(fresh.status, 0) << fresh.out << fresh.err;
  // A longer limit takes the old one in.
  EXPECT_EQ(run({"-a", "snapshot_report", "--vm", "old-1", "--max-age", "2w", "--yes"}).status, 0);

  // A dry run names what would go and removes nothing.
  const testbed::Finished dry = run({"-a", "snapshot_report", "--older-than", "3d", "--dry-run"});
  EXPECT_NE(dry.out.find("weekly"), std::string::npos) << dry.out;
  EXPECT_EQ(bed.vcsim.calls("RemoveSnapshot_Task"), 0);

  // Only the old parent goes, by its reference: the same-named snapshot of fresh-1 and the
  // child stay.
  const testbed::Finished removed =
      run({"-a", "snapshot_report", "--older-than", "3d", "--yes", "--json"});
  // This run covers stuck-1 as well and yet must end with 0: here the status tells how the removal
  // went.
  EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
  // The dry run above left the count at zero, so this is the one removal of the whole test.
  EXPECT_EQ(bed.vcsim.calls("RemoveSnapshot_Task"), 1);
  const nlohmann::json inventory = bed.vcsim.inventory();
  for (const auto& vm : inventory["vms"]) {
    if (vm["name"] == "old-1") {
      // When the parent goes without its children, 'daily' moves up and becomes the root.
      ASSERT_EQ(vm["snapshots"].size(), 1U) << vm.dump(2);
      EXPECT_EQ(vm["snapshots"][0]["name"], "daily");
    }
    if (vm["name"] == "fresh-1") {
      EXPECT_EQ(vm["snapshots"][0]["name"], "weekly");
    }
  }
}

// --parallel from the command line: up to N tasks at once, the document in the order given.
// Six running VMs, par-1 to par-6, whose tasks run for `task_ms`.
std::unique_ptr<e2e::Bed> parallel_bed(int task_ms) {
  nlohmann::json vms = nlohmann::json::array();
  for (int i = 1; i <= 6; ++i) {
    vms.push_back({{"name", "par-" + std::to_string(i)}, {"power_state", "poweredOn"}});
  }
  // The extra braces around the host make an array with one object; with one pair fewer, 'hosts'
  // would be an object itself.
  auto bed = std::make_unique<e2e::Bed>(nlohmann::json{{"username", "administrator@vsphere.local"},
                                                       {"password", "Par-Pa55"},
                                                       {"hosts", {{{"name", "esx-01.lab.local"}}}},
                                                       {"vms", vms}});
  // Set before the tool runs, so that its tasks last long enough to overlap.
  bed->vcsim.set_task_delay_ms(task_ms);
  return bed;
}

// par-4 is asked for first and yet must come fourth in the document. The tasks take 400 ms each,
// which gives them time to run side by side.
TEST(ScriptedParallel, BoundedTasksAndTheGivenOrder) {
  const auto owner = parallel_bed(400);
  e2e::Bed& bed = *owner;
  std::map<std::string, std::string> env = env_of(bed);
  const testbed::Finished f =
      testbed::run_binary({VCSM_BINARY, "-a", "vm_poweroff", "--vm", "par-4", "--vm", "par-[12356]",
                           "--parallel", "3", "--yes", "--json"},
                          env);
  EXPECT_EQ(f.status, 0) << f.err;
  const nlohmann::json doc = nlohmann::json::parse(f.out);
  std::vector<std::string> names;
  for (const auto& o : doc["objects"]) names.push_back(o["name"]);
  // The picker's order: the patterns pick, the sorted names decide the order.
  EXPECT_EQ(names,
            (std::vector<std::string>{"par-1", "par-2", "par-3", "par-4", "par-5", "par-6"}));
  EXPECT_EQ(doc["summary"]["succeeded"], 6);
  const nlohmann::json tasks = bed.vcsim.tasks();
  EXPECT_EQ(tasks["tasks"].size(), 6U);
  // The upper bound is the limit from the command line. The lower one shows that tasks did
  // overlap; a peak of exactly three is not demanded, as it depends on timing.
  EXPECT_LE(tasks["max_in_flight"].get<int>(), 3);
  EXPECT_GE(tasks["max_in_flight"].get<int>(), 2);
}

// Ctrl-C in the middle of a parallel batch: no task starts after it, each task still running
// is named with its id, the tasks' filter goes, the session is logged out, and the status is
// 130.
TEST(ScriptedParallel, AnInterruptStartsNoMoreTasksAndNamesThoseStillRunning) {
  // With 30 seconds per task, the first three are still running when the interrupt arrives.
  const auto owner = parallel_bed(30000);
  e2e::Bed& bed = *owner;
  std::map<std::string, std::string> env = env_of(bed);
  const int logouts = bed.vcsim.calls("Logout");
  // The signal is sent once three tasks exist and a filter has been created, so it falls in the
  // middle of the batch and there is a filter to clean up.
  const testbed::SignalWhen three_running{
      [&] { return bed.vcsim.tasks()["tasks"].size() == 3 && bed.vcsim.calls("CreateFilter") > 0; },
      SIGINT};
  const testbed::Finished f = testbed::run_binary(
      {VCSM_BINARY, "-a", "vm_poweroff", "--vm", "par-*", "--parallel", "3", "--yes"}, env, 120,
      three_running);
  // 128 plus 2, the number of SIGINT, as shells report a program ended by Ctrl-C.
  EXPECT_EQ(f.status, 130) << f.out << f.err;
  EXPECT_EQ(bed.vcsim.tasks()["tasks"].size(), 3U);
  for (const char* name : {"par-1", "par-2", "par-3"}) {
    EXPECT_THAT(f.out, ::testing::ContainsRegex(std::string("Still running on vCenter: ") + name +
                                                " \\(task-[0-9]+\\)"));
  }
  // Output before this heading may name the selected VMs, par-4 among them, so it is cut off
  // first. If the heading were missing, find would give npos and substr would throw, which fails
  // the test.
  const std::string after_opening = f.out.substr(f.out.find("Powering off 6 VM(s)..."));
  EXPECT_THAT(after_opening, ::testing::Not(::testing::HasSubstr("par-4")));
  EXPECT_THAT(after_opening, ::testing::HasSubstr("Disconnected from vCenter\n"));
  // As many filters destroyed as created, so none is left behind.
  EXPECT_EQ(bed.vcsim.calls("DestroyPropertyFilter"), bed.vcsim.calls("CreateFilter"));
  EXPECT_EQ(bed.vcsim.calls("Logout"), logouts + 1);
}

// A pass answered in the dialogs prints the line that repeats it; run by a shell without a
// terminal, that line does the same again.
TEST_F(ScriptedRuns, PrintedScriptRepeatsAnInteractivePass) {
  // The two names hold blanks, both kinds of quotes, a star and a dollar sign, which a shell would
  // split, expand or drop unless the printed line quotes them properly.
  const std::string vm_name = "web 01 'quoted'";
  const std::string snapshot = "it's a \"test\" * $HOME";
  // Counts the snapshots with exactly this name in the simulator; a name changed by the shell
  // would not be counted.
  auto count = [&] {
    const auto names = snapshot_names(vm(vm_name)["snapshots"]);
    return std::count(names.begin(), names.end(), snapshot);
  };
  tmux::Options options = bed_->options({"--print-script", "--once"});
  options.width = 400;  // the printed line stays on one screen line
  tmux::Session s(options);
  e2e::choose_operation(s, "create");
  s.wait_for("Choose VM(s) to manage:");
  s.type("quoted");  // the picker narrows to the one VM
  // Waits until the filter has taken effect; a Space sent earlier could tick another VM.
  s.wait_for("(1 of ");
  s.key("Space");
  s.wait_for("[*] " + vm_name);
  s.key("Enter");
  s.wait_for("Enter snapshot name:");
  // More backspaces than the default name has characters, as the field must be empty before
  // typing.
  for (int i = 0; i < 30; ++i) s.key("BSpace");
  s.wait_gone("Snapshot-");
  s.type(snapshot);
  s.key("Enter");
  s.wait_for("Enter snapshot description (optional):");
  // Letters beyond ASCII, so the printed line has to carry multi-byte text as well.
  s.type("é ünïcode");
  s.key("Enter");
  s.wait_for("Snapshot Options");
  // One option ticked and one not, so that the line can be checked for both: --quiesce must be
  // there and --memory must not.
  e2e::tick_and_confirm(s, {"Include memory", "Quiesce filesystem"}, {"Quiesce filesystem"});
  s.wait_for("Yes, create now");
  s.key("Enter");
  // --once ends the tool after this pass, so no quit is chosen.
  EXPECT_EQ(s.wait_exit(), 0);
  ASSERT_EQ(count(), 1);

  std::string line;
  // If several lines match, the last one is kept; if none does, the line stays empty and the
  // assertion below reports it.
  for (const auto& shown : testbed::split_lines(s.transcript())) {
    if (shown.find("--action=create") != std::string::npos) line = shown;
  }
  ASSERT_FALSE(line.empty()) << s.transcript();
  EXPECT_NE(line.find("--yes"), std::string::npos) << line;
  EXPECT_NE(line.find("--quiesce"), std::string::npos) << line;
  EXPECT_EQ(line.find("--memory"), std::string::npos) << line;

  std::map<std::string, std::string> env = env_of(*bed_);
  // The line must work without a usable home directory. This also exposes a $HOME left unquoted:
  // the snapshot's name would then contain /nonexistent and the count below would stay at 1.
  env["HOME"] = "/nonexistent";
  const testbed::Finished again = testbed::run_binary({"/bin/sh", "-c", line}, env);
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  // One snapshot from the dialogs and one from the script, with the same name on the same VM.
  EXPECT_EQ(count(), 2) << again.out;
  EXPECT_NE(again.out.find("Snapshot '" + snapshot + "' created successfully"), std::string::npos)
      << again.out;
}

}  // namespace
