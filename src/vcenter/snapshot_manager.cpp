// The manager itself: session, inventory reads and task waiting. The snapshot, power and
// host operations live in their own files.
#include "vcenter/snapshot_manager.h"

#include <algorithm>
#include <iostream>

#include "base/failure_trace.h"
#include "base/interrupt.h"
#include "net/peer_address.h"
#include "vcenter/console_reporter.h"
#include "vcenter/task_steps.h"
#include "vcenter/vm_info.h"
#include "vcenter/vm_list_builder.h"
#include "vsphere/property_reader.h"
#include "vsphere/soap_client.h"
#include "vsphere/task.h"
#include "vsphere/task_wait.h"

namespace vcenter {
namespace {

constexpr const char* kVirtualMachine = "VirtualMachine";
constexpr const char* kHostSystem = "HostSystem";

}  // namespace

std::string endpoint_url(const std::string& host, int port) {
  const net::PeerAddress address = net::parse_peer_address(host, "vCenter");
  const long number = address.port.value_or(port);
  if (number < 1 || number > 65535) {
    throw base::Failure("Invalid vCenter port in '" + host + "'");
  }
  return "https://" + address.url_host() + ":" + std::to_string(number) + "/sdk";
}

VCenterSnapshotManager::VCenterSnapshotManager(std::string host, std::string user,
                                               std::string password, int port,
                                               const ManagerSettings& settings)
    : host(std::move(host)),
      user(std::move(user)),
      password(std::move(password)),
      port(port),
      settings_(settings),
      console_(settings.console ? settings.console : &terminal::Console::standard()),
      console_reporter_(std::make_unique<ConsoleReporter>(*console_)),
      reporter_(settings.reporter ? settings.reporter : console_reporter_.get()) {}

void VCenterSnapshotManager::set_reporter(Reporter* reporter) {
  reporter_ = reporter ? reporter : console_reporter_.get();
}

// The log-out at exit: silent, and nothing may escape a destructor.
VCenterSnapshotManager::~VCenterSnapshotManager() {
  if (logged_in_) base::clean_up([this] { vsphere::logout(session_->soap, session_->content); });
}

bool VCenterSnapshotManager::connect() {
  try {
    if (!session_) {
      const std::string endpoint = endpoint_url(host, port);
      if (!settings_.transport) throw base::Failure("no transport to vCenter was given");
      session_ = std::make_unique<Session>(settings_.transport(settings_.http), endpoint);
      session_->dry_run = settings_.dry_run;
      session_->soap.on_session_refused(
          [this](std::string_view method) { return renew_session(method); });
    }
    // The session manager's reference comes with the service content, so it is read first.
    session_->content = vsphere::retrieve_service_content(session_->soap);
    vsphere::login(session_->soap, session_->content, user, password);
    logged_in_ = true;
    console().styled("<green>Connected to vCenter: </green><yellow>{}</yellow>", host);
    return true;
  } catch (const std::exception& failure) {
    console().styled("<red>Failed to connect to vCenter: </red><yellow>{}</yellow>",
                     failure.what());
    return false;
  }
}

// vCenter ends idle sessions and every session when it restarts. A refused call was not
// carried out, so after a new log-in with this run's credentials it is repeated once (one
// that refers to a filter or view of the ended session is made good by its owner).
// Not so the log-in and log-out themselves, nor the paging of a result set that belonged
// to the ended session: that read fails, rather than hand out objects twice.
bool VCenterSnapshotManager::renew_session(std::string_view method) {
  if (!logged_in_ || method == "Login" || method == "Logout" ||
      method == "ContinueRetrievePropertiesEx" || method == "CancelRetrievePropertiesEx") {
    return false;
  }
  vsphere::login(session_->soap, session_->content, user, password);
  reporter().warning({.object = {},
                      .text = "The vCenter session had expired and was opened again",
                      .line = {"<yellow>The vCenter session had expired and was opened "
                               "again</yellow>"}});
  return true;
}

void VCenterSnapshotManager::begin_pass() {
  vm_names_.reset();
  host_names_.reset();
}

void VCenterSnapshotManager::disconnect() {
  if (!logged_in_) return;
  try {
    vsphere::logout(session_->soap, session_->content);
  } catch (const vsphere::Fault& fault) {
    // A session that vCenter ended already is as closed as one logged out.
    if (fault.fault_type() != "NotAuthenticated") throw;
  }
  logged_in_ = false;
  console().styled("<green>Disconnected from vCenter</green>");
}

Session& VCenterSnapshotManager::session() {
  if (!session_) throw base::Failure("Not connected to vCenter");
  return *session_;
}

namespace {

// Every object's name, in inventory order, as an index; `names` (when given) receives them.
NameIndex read_names(Session& session, const std::string& type,
                     std::vector<std::string>* names = nullptr) {
  NameIndex read;
  vsphere::read_every(session.soap, session.content, type, {"name"},
                      [&](const vsphere::ObjectContent& object) {
                        const char* name = object.property("name").text().get();
                        read.add(name, object.obj());
                        if (names) names->emplace_back(name);
                      });
  return read;
}

std::vector<std::string> sorted_names(Session& session, const std::string& type,
                                      std::optional<NameIndex>& index) {
  std::vector<std::string> names;
  index = read_names(session, type, &names);
  // std::string compares bytes unsigned, and UTF-8 byte order is code point order.
  std::sort(names.begin(), names.end());
  return names;
}

// Whether the object still exists and bears `name`: one read, whatever the inventory's size.
bool still_named(Session& session, const vsphere::MoRef& ref, const std::string& name) {
  bool same = false;
  try {
    vsphere::retrieve_objects(session.soap, session.content, {ref}, {"name"},
                              [&](const vsphere::ObjectContent& object) {
                                same = name == object.property("name").text().get();
                                return false;
                              });
  } catch (const vsphere::Fault& fault) {
    if (fault.fault_type() != "ManagedObjectNotFound") throw;
  }
  return same;
}

std::optional<ManagedObject> find_by_name(Session& session, const std::string& type,
                                          std::optional<NameIndex>& pass_index,
                                          const std::string& name) {
  if (!pass_index) {
    // The pass's first look-up reads every name, which costs what one scan costs; the
    // look-ups after it start from those names, whether or not a picker read them.
    pass_index = read_names(session, type);
    const NameIndex::Entry* entry = pass_index->find(name);
    if (entry == nullptr) return std::nullopt;
    return ManagedObject{entry->first, name, entry->count};
  }
  NameIndex& index = *pass_index;
  if (const NameIndex::Entry* entry = index.find(name)) {
    if (still_named(session, entry->first, name)) {
      return ManagedObject{entry->first, name, entry->count};
    }
  }
  // Not in the index, deleted or renamed since: the whole view, which also counts the
  // objects that share the name.
  ManagedObject found{{}, name, 0};
  vsphere::read_every(session.soap, session.content, type, {"name"},
                      [&](const vsphere::ObjectContent& object) {
                        if (name != object.property("name").text().get()) return;
                        if (found.sharing++ == 0) found.ref = object.obj();
                      });
  index.record(name, found.ref, found.sharing);
  if (found.sharing == 0) return std::nullopt;
  return found;
}

}  // namespace

std::vector<std::string> VCenterSnapshotManager::get_all_vms() {
  return sorted_names(session(), kVirtualMachine, vm_names_);
}

std::vector<std::string> VCenterSnapshotManager::get_all_hosts() {
  return sorted_names(session(), kHostSystem, host_names_);
}

std::optional<ManagedObject> VCenterSnapshotManager::get_vm_by_name(const std::string& vm_name) {
  return find_by_name(session(), kVirtualMachine, vm_names_, vm_name);
}

std::optional<ManagedObject> VCenterSnapshotManager::get_host_by_name(
    const std::string& host_name) {
  return find_by_name(session(), kHostSystem, host_names_, host_name);
}

std::vector<VmInfo> VCenterSnapshotManager::list_vms_with_ips() {
  try {
    Session& connection = session();
    VmListBuilder vms;
    vsphere::read_every(connection.soap, connection.content, kVirtualMachine, vm_info_paths(),
                        [&](const vsphere::ObjectContent& vm) { vms.add(make_vm_info(vm)); });
    return vms.take();
  } catch (const std::exception& failure) {
    console().styled("<red>Error listing VMs with IPs: </red><yellow>{}</yellow>", failure.what());
    std::cerr << base::failure_trace(failure);
    return {};
  }
}

void VCenterSnapshotManager::_wait_for_task(const vsphere::MoRef& task,
                                            const std::string& operation_name) {
  Session& connection = session();
  const std::string& operation = operation_name;
  {
    struct Erase {
      Reporter& reporter;
      ~Erase() { reporter.progress_done(); }
    } erase{reporter()};
    vsphere::wait_for_task_end(
        connection.soap, connection.content, task, task_wait_seconds(settings_),
        [&](const vsphere::TaskInfo& at) {
          if (!at.progress) return;
          reporter().progress(Progress::shown(
              {}, {}, {"<blue>{}: {}%</blue>", {operation, std::to_string(*at.progress)}}, false));
        });
  }
  report_task_end(*this, operation, task);
}

}  // namespace vcenter
