#pragma once
// The one object through which vcsm talks to vCenter. Every operation on one object
// looks it up afresh by exact name (from the pass's names), runs a task, waits for it and prints
// its own outcome; the _multiple twins run the one-object operation per name.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/peer_options.h"
#include "net/transport.h"
#include "terminal/console.h"
#include "vcenter/name_index.h"
#include "vcenter/records.h"
#include "vcenter/reporter.h"
#include "vcenter/results.h"
#include "vcenter/session.h"

namespace vcenter {

// "https://HOST:PORT/sdk"; a port written in `host` ("h:8443", "[::1]:8443") wins over
// `port`, and a bare IPv6 address is bracketed.
std::string endpoint_url(const std::string& host, int port);

// 30 s to connect, and an answer that stalls for 5 minutes fails, as does one that trickles
// in (the transfer's minimum speed); a call that is still answering at speed may take as
// long as it needs. The size bound is generous: a page of 1,000 VMs is a few MiB of XML.
inline net::PeerOptions peer_options() {
  return {.name = "vCenter",
          .connect_seconds = 30,
          .stall_seconds = 300,
          .max_answer_bytes = std::uint64_t{256} << 20};
}

struct ManagerSettings {
  // The longest one wait on vCenter's property collector lasts before the task's state is
  // read again; WaitForUpdatesEx counts whole seconds, and 0 would mean not waiting at all.
  std::chrono::seconds max_task_wait{1};
  // How many vCenter tasks an operation on several objects keeps running at once; 1 runs
  // the objects one after another, each to its end.
  int parallel = 1;
  terminal::Console* console = nullptr;  // standard output when null
  Reporter* reporter = nullptr;          // the console's own reporter when null
  net::PeerOptions http = peer_options();
  // Opens the transport to vCenter with these bounds at the first connect; the program
  // gives net::make_http_client. None: connect() fails.
  std::function<std::unique_ptr<net::Transport>(const net::PeerOptions&)> transport;
  // Everything up to the first change: each operation's outcome says what it would do.
  bool dry_run = false;
};

class VCenterSnapshotManager {
 public:
  VCenterSnapshotManager(std::string host, std::string user, std::string password, int port = 443,
                         const ManagerSettings& settings = {});
  ~VCenterSnapshotManager();  // logs a still-open session out, silently
  VCenterSnapshotManager(const VCenterSnapshotManager&) = delete;
  VCenterSnapshotManager& operator=(const VCenterSnapshotManager&) = delete;

  // Attributes.
  std::string host;
  std::string user;
  std::string password;
  int port;

  // Session and inventory.
  bool connect();
  void disconnect();
  bool connected() const { return logged_in_; }
  // A pass (one operation) begins: the names read so far no longer serve its look-ups.
  void begin_pass();
  // The names also become this pass's index for the look-ups by name that follow.
  std::vector<std::string> get_all_vms();
  std::vector<std::string> get_all_hosts();
  // The first look-up of a pass without an index reads every name once and answers from
  // them; later ones take the index's candidate when it still bears the name, else the first
  // match of a scan.
  std::optional<ManagedObject> get_vm_by_name(const std::string& vm_name);
  std::optional<ManagedObject> get_host_by_name(const std::string& host_name);
  std::vector<VmInfo> list_vms_with_ips();
  void _wait_for_task(const vsphere::MoRef& task, const std::string& operation_name);

  // Snapshots.
  std::vector<SnapshotInfo> list_snapshots(const std::string& vm_name);
  std::vector<std::string> get_common_snapshots(const std::vector<std::string>& vm_names);
  std::optional<SnapshotInfo> _find_snapshot_by_name(const ManagedObject& vm,
                                                     const std::string& snapshot_name);
  bool create_snapshot(const std::string& vm_name, const std::string& snapshot_name,
                       const std::optional<std::string>& description = std::string(),
                       bool memory = false, bool quiesce = false);
  Results create_snapshot_multiple(const std::vector<std::string>& vm_names,
                                   const std::string& snapshot_name,
                                   const std::optional<std::string>& description = std::string(),
                                   bool memory = false, bool quiesce = false);
  bool restore_snapshot(const std::string& vm_name, const std::string& snapshot_name);
  Results restore_snapshot_multiple(const std::vector<std::string>& vm_names,
                                    const std::string& snapshot_name);
  bool delete_snapshot(const std::string& vm_name, const std::string& snapshot_name,
                       bool remove_children = false);
  Results delete_snapshot_multiple(const std::vector<std::string>& vm_names,
                                   const std::string& snapshot_name, bool remove_children = false);
  bool delete_all_snapshots(const std::string& vm_name);
  // Removes each snapshot by its reference (its children stay), one after another, with
  // the lines of delete_snapshot_multiple but its opening. Results are keyed
  // "VM / snapshot", a repeated key numbered " (2)", " (3)"...
  Results delete_snapshots_by_ref(const std::vector<SnapshotTarget>& targets);
  Results delete_all_snapshots_multiple(const std::vector<std::string>& vm_names);

  // VM power, deletion, hosts.
  bool start_vm(const std::string& vm_name);
  bool stop_vm(const std::string& vm_name);
  bool power_off_vm(const std::string& vm_name);
  bool delete_vm(const std::string& vm_name);
  bool shutdown_host(const std::string& host_name);
  bool restart_host(const std::string& host_name);
  Results start_vm_multiple(const std::vector<std::string>& vm_names);
  Results stop_vm_multiple(const std::vector<std::string>& vm_names);
  Results power_off_vm_multiple(const std::vector<std::string>& vm_names);
  Results delete_vm_multiple(const std::vector<std::string>& vm_names);
  Results shutdown_host_multiple(const std::vector<std::string>& host_names);
  Results restart_host_multiple(const std::vector<std::string>& host_names);

  // DNS records of the running VMs into Pi-hole (defined with the Pi-hole code).
  Results add_dns_entries_to_pihole(const std::string& pihole_ip,
                                    const std::string& pihole_password,
                                    const std::vector<VmInfo>& vms_with_ips);

  const ManagerSettings& settings() const { return settings_; }
  // The tasks an operation on several objects keeps running at once from now on (1 or more).
  void set_parallel(int tasks) { settings_.parallel = tasks < 1 ? 1 : tasks; }

  terminal::Console& console() { return *console_; }
  // Where the operations send outcomes, warnings and progress.
  Reporter& reporter() { return *reporter_; }
  // Another reporter from now on; null goes back to the console's.
  void set_reporter(Reporter* reporter);
  // The connection that the operations call over; also for round-trip tests and benchmarks
  // (its counters, a call in this run's session). Throws when connect() was never called.
  Session& session();

 private:
  bool renew_session(std::string_view method);

  ManagerSettings settings_;
  terminal::Console* console_;
  std::unique_ptr<Reporter> console_reporter_;
  Reporter* reporter_;
  std::unique_ptr<Session> session_;
  bool logged_in_ = false;  // a log-in succeeded and has not been logged out
  // This pass's names, read once (by a picker or the first look-up); none before that.
  std::optional<NameIndex> vm_names_;
  std::optional<NameIndex> host_names_;
};

}  // namespace vcenter
