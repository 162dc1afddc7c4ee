#pragma once
// The test bed: the vCenter simulator launcher and the fake Vault and Pi-hole, each a
// child process on loopback with TLS from one test CA made at start-up. Every object
// stops its process when destroyed; nothing is left running.
#include <sys/types.h>

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "terminal/console.h"

namespace testbed {

// The test CA (tests/testbed/make-certs) and its server certificates: under ctest the run's
// one CA, otherwise made once per test process in `dir`.
struct Certs {
  std::string dir;                  // a temporary directory of this process (removed at exit)
  std::string ca_file;              // PEM of the CA: SSL_CERT_FILE / VAULT_CACERT for clients
  std::string cert_file;            // server certificate for 127.0.0.1, ::1 and localhost
  std::string key_file;             // its key
  std::string localhost_cert_file;  // server certificate for the name localhost only
  std::string localhost_key_file;   // its key
};
const Certs& certs();

// One HTTPS exchange over libcurl, trusting the test CA and never a proxy. For checks of
// what a server answers on the wire, independent of the code under test.
struct HttpsReply {
  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
  std::string body;
  // The first header of that name (case-insensitive), or nullopt.
  std::optional<std::string> header(const std::string& name) const;
  nlohmann::json json() const { return nlohmann::json::parse(body); }
};
using Headers = std::vector<std::pair<std::string, std::string>>;
HttpsReply https(const std::string& method, const std::string& url, const Headers& headers = {},
                 const std::string& body = {});

// A child process that printed "READY <address>" on its standard output.
class Server {
 public:
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  Server(Server&&) noexcept;
  Server& operator=(Server&&) = delete;
  virtual ~Server();
  const std::string& address() const { return address_; }  // as printed after READY
  pid_t pid() const { return pid_; }

 protected:
  Server() = default;
  // Starts argv[0] and waits up to `ready_seconds` for its READY line; throws, with the
  // tail of the child's standard error, when it does not come.
  void start(const std::vector<std::string>& argv, int ready_seconds = 30);
  // HTTPS request to this server's control endpoints (trusting the test CA).
  nlohmann::json control(const std::string& method, const std::string& path,
                         const nlohmann::json& body = nullptr) const;
  std::string base_url_;  // "https://127.0.0.1:PORT"

 private:
  void stop();
  std::string stderr_tail() const;

  pid_t pid_ = -1;
  int stdin_fd_ = -1;  // kept open: the child exits when it closes
  // The child's stdout and stderr go to unlinked temporary files: nothing can block
  // on a full pipe, and the stderr tail is at hand when something goes wrong.
  int stdout_fd_ = -1;
  int stderr_fd_ = -1;
  std::string address_;
};

// The vCenter simulator with an inventory (see tests/testbed/vcsim/README.md).
class Vcsim : public Server {
 public:
  explicit Vcsim(const nlohmann::json& inventory);
  std::string host() const;      // "127.0.0.1:PORT", the value for VCENTER_HOST
  std::string username() const;  // of the inventory
  std::string password() const;
  // The next task of `method` on the VM or host named `object` ends in error with `fault`.
  void fail_next_task(const std::string& method, const std::string& object,
                      const std::string& fault);
  // The next call of `method` on `object` is answered with a SOAP fault carrying `fault`,
  // of the vim25 fault type `type` (the launcher's default when empty).
  void refuse_next_call(const std::string& method, const std::string& object,
                        const std::string& fault, const std::string& type = "");
  // Ends every other session from a session of its own (SessionManager.TerminateSession),
  // as vCenter ends idle ones; gives how many it ended.
  int terminate_other_sessions() const;
  // The next call of `method` (after `skip` more of it) first ends the session that makes
  // it, as vCenter ends one (its property filters and container views go with it), and is
  // refused.
  void end_session_at(const std::string& method, int skip = 0);
  // Every later task reads as running for this long before it ends.
  void set_task_delay_ms(int ms);
  // The simulator's state: {"vms": [{"name", "power_state", "snapshots": [tree]}], "hosts": [...]}
  nlohmann::json inventory() const;
  // SOAP requests served so far, by method name.
  nlohmann::json stats() const;
  int calls(const std::string& method) const;  // of one method
  // Every task started so far, {"tasks": [{"method", "object", "task", "started_ms",
  // "ended_ms"}], "max_in_flight": N}: see tests/testbed/vcsim/README.md.
  nlohmann::json tasks() const;

 private:
  nlohmann::json inventory_;
};

// The fake Vault: tokens, KV version 2 secrets under the mount "secret".
class FakeVault : public Server {
 public:
  explicit FakeVault(const std::string& token = "test-root-token");
  std::string url() const { return base_url_; }                          // for VAULT_ADDR
  void put_secret(const std::string& path, const nlohmann::json& data);  // a new version
  void delete_latest(const std::string& path);                           // soft delete
  void add_token(const std::string& token);                              // one more accepted
  nlohmann::json requests() const;  // [{"method","path","headers"}]
};

// The fake Pi-hole 6 API.
class FakePihole : public Server {
 public:
  explicit FakePihole(const std::string& password = "pihole-pass");
  std::string host() const;  // "127.0.0.1:PORT", the value for PIHOLE_IP
  void set_config(const nlohmann::json& config_document);  // the whole {"config": ...}
  nlohmann::json config() const;                           // what it holds now
  // [{"method","path","headers":[[name,value],...],"body"}] in arrival order
  nlohmann::json requests() const;
  // The next request to `path` (e.g. "/api/config") with `method` is answered with
  // `status` and `body` (a JSON value, or a string sent raw).
  void fail_next(const std::string& method, const std::string& path, int status,
                 const nlohmann::json& body);
  // Another admin's change: `patch_document` ({"config": ...}) is applied like a PATCH
  // right after the next configuration read has been answered.
  void patch_after_next_read(const nlohmann::json& patch_document);
  int open_sessions() const;
};

// Sets or unsets environment variables until the end of the scope, then restores them.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  // nullopt unsets the variable.
  ScopedEnv(std::initializer_list<std::pair<std::string, std::optional<std::string>>> vars);
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv();
  void set(const std::string& name, const std::string& value);
  void unset(const std::string& name);

 private:
  void save(const std::string& name);
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A Console that writes into a string.
struct CapturedConsole {
  explicit CapturedConsole(bool colour = false) : console(out, colour) {}
  std::string text() const { return out.str(); }
  std::vector<std::string> lines() const;

  std::ostringstream out;
  terminal::Console console;
};

}  // namespace testbed
