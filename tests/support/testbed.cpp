/*
 * Runs fake servers as child processes and talks to them over HTTPS. The constructors of Vcsim,
 * FakeVault and FakePihole pass a command line to Server::start(), which spawns it, waits for a
 * "READY <address>" line in its captured output and builds the base URL from that address. Tests
 * then steer and query the server through Server::control(), which sends JSON with https().
 * Servers and client share the certificates of certs(), which are made once per process and must
 * exist before a child starts.
 */
#include "testbed.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <regex>
#include <stdexcept>

#include "support/split_lines.h"

namespace testbed {
namespace {

constexpr const char* kPython = "/usr/bin/python3";
// How long Server::stop() waits after SIGTERM before it sends SIGKILL.
constexpr auto kStopGrace = std::chrono::seconds(5);

std::string temp_root() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

// An unlinked temporary file, open for reading and writing, not inherited by children.
int anonymous_file() {
  std::string name = temp_root() + "/vcsm-testbed-XXXXXX";
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0)
    throw std::runtime_error("cannot make a temporary file: " + std::string(std::strerror(errno)));
  // The file lives on until its last descriptor is closed, so nothing is left behind even if the
  // test process is killed.
  unlink(name.c_str());
  return fd;
}

std::string read_all(int fd) {
  std::string text;
  char buf[4096];
  off_t offset = 0;
  // pread() leaves the file position alone. The child shares that position through its inherited
  // descriptor, so a plain read() would move the place where its next output lands. It also lets
  // the whole text be read again from the start while the child runs.
  for (ssize_t n; (n = pread(fd, buf, sizeof buf, offset)) > 0; offset += n) text.append(buf, n);
  return text;
}

std::string tail(const std::string& text, std::size_t max = 2000) {
  return text.size() <= max ? text : "..." + text.substr(text.size() - max);
}

// Starts argv with the given descriptors as its stdin, stdout and stderr.
pid_t spawn(const std::vector<std::string>& argv, int in, int out, int err) {
  // Everything the child needs is made before fork: the test process may have threads.
  std::vector<char*> args;
  // The pointers refer to the strings in argv, which outlive the execv() call; execv() takes char*
  // but does not write to them.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed: " + std::string(std::strerror(errno)));
  if (pid == 0) {
    // dup2() makes copies without the close-on-exec flag, so descriptors 0, 1 and 2 survive
    // execv() while the O_CLOEXEC originals are closed by it.
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    execv(args[0], args.data());
    const char* msg = "exec failed\n";
    ssize_t ignored = write(2, msg, std::strlen(msg));
    (void)ignored;
    // _exit() skips the exit handlers and stream buffers copied from the test process. The parent
    // sees a failed execv() as a child that exited with status 127.
    _exit(127);
  }
  return pid;
}

std::string describe_status(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "ended";
}

// The process's scratch directory, removed when the test process ends (not in forked children).
struct CertDir {
  Certs certs;
  pid_t owner = getpid();
  ~CertDir() {
    std::error_code ignored;
    if (getpid() == owner && !certs.dir.empty()) std::filesystem::remove_all(certs.dir, ignored);
  }
};

// Removes certificate directories left by test processes that were killed before their
// clean-up ran; the owner's pid is part of the name.
void sweep_stale_cert_dirs() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(temp_root(), ec)) {
    std::string name = entry.path().filename().string();
    const std::string prefix = "vcsm-certs-";
    if (name.rfind(prefix, 0) != 0) continue;
    pid_t owner = static_cast<pid_t>(std::strtol(name.c_str() + prefix.size(), nullptr, 10));
    // Signal 0 sends nothing and only asks whether the process exists. In "vcsm-certs-1234-AbCdEf"
    // strtol stops at the dash and gives 1234; a name without a number gives 0 and is skipped.
    // Only ESRCH shows that the owner is gone: EPERM would mean that it runs under another user.
    if (owner > 0 && kill(owner, 0) < 0 && errno == ESRCH)
      std::filesystem::remove_all(entry.path(), ec);
  }
}

void run_make_certs(const std::string& dir) {
  int null_in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  int log = anonymous_file();
  // Standard output and standard error share one log, so the exception below shows the messages in
  // the order they were written.
  pid_t pid = spawn({VCSM_SOURCE_DIR "/tests/testbed/make-certs", dir}, null_in, log, log);
  int status = 0;
  // A signal can interrupt waitpid() before the child has ended, so the call is repeated on EINTR.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::string output = read_all(log);
  close(log);
  close(null_in);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("make-certs " + describe_status(status) + ": " + tail(output));
}

// Under ctest the CA comes from the run's fixture (VCSM_TEST_CA names its directory), made
// once for all test processes; run by hand, a process makes its own.
CertDir make_cert_dir() {
  sweep_stale_cert_dirs();
  CertDir made;
  // The pid goes right behind the prefix because sweep_stale_cert_dirs() reads it from there.
  std::string dir = temp_root() + "/vcsm-certs-" + std::to_string(getpid()) + "-XXXXXX";
  if (!mkdtemp(dir.data()))
    throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
  // From here on the destructor of `made` removes the directory if a later step throws.
  made.certs.dir = dir;
  const char* shared = std::getenv("VCSM_TEST_CA");
  // Without a shared CA both names are equal, which is what the test below relies on. The scratch
  // directory is made in either case, as Vcsim writes its inventory file there.
  std::string ca_dir = shared && *shared ? shared : dir;
  made.certs.ca_file = ca_dir + "/ca.pem";
  made.certs.cert_file = ca_dir + "/server.pem";
  made.certs.key_file = ca_dir + "/server-key.pem";
  made.certs.localhost_cert_file = ca_dir + "/localhost.pem";
  made.certs.localhost_key_file = ca_dir + "/localhost-key.pem";
  if (ca_dir == dir) {
    run_make_certs(dir);
  } else {
    // Checked here so that an incomplete fixture is reported by file name and not as a TLS error
    // in some later test.
    for (const std::string& file : {made.certs.ca_file, made.certs.cert_file, made.certs.key_file,
                                    made.certs.localhost_cert_file, made.certs.localhost_key_file})
      if (!std::filesystem::exists(file))
        throw std::runtime_error("the test CA's fixture left no " + file);
  }
  return made;
}

void curl_init_once() {
  static std::once_flag once;
  // Threads that come here at the same time wait until the one initialisation has finished.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lower(std::string s) {
  // The unsigned char parameter matters: tolower() is undefined for the negative values a plain
  // char can have.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n");
  // Blank text has no first character to start from; substr() would throw on npos.
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Percent-encodes a secret path for a URL, keeping its slashes.
std::string encode_path(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("-._~/", c)) {
      out += static_cast<char>(c);
    } else {
      // The upper four bits give the first digit and the lower four the second: a space, 0x20,
      // becomes "%20", so "my app/db" turns into "my%20app/db".
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string fake_script(const char* name) {
  return std::string(VCSM_SOURCE_DIR) + "/tests/testbed/" + name;
}

size_t collect_body(char* p, size_t, size_t n, void* out) {
  // curl may deliver a body in several pieces, so they are appended. Its size argument is always
  // 1, which makes n the byte count; returning another number would abort the transfer.
  static_cast<std::string*>(out)->append(p, n);
  return n;
}

size_t collect_header(char* p, size_t, size_t n, void* out) {
  auto& headers = *static_cast<std::vector<std::pair<std::string, std::string>>*>(out);
  std::string line(p, n);
  if (line.rfind("HTTP/", 0) == 0) {
    headers.clear();  // a new status line, e.g. after "100 Continue"
  } else if (auto colon = line.find(':'); colon != std::string::npos) {
    // Only the first colon separates, so "Host: a:1" gives "Host" and "a:1". trim() also drops the
    // line's CR and LF. The blank line that ends the headers has no colon and is ignored.
    headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
  }
  return n;
}

}  // namespace

const Certs& certs() {
  // Made on the first call and kept until the process exits. If make_cert_dir() throws, the next
  // call tries again.
  static const CertDir dir = make_cert_dir();
  return dir.certs;
}

// --- HTTPS ---

std::optional<std::string> HttpsReply::header(const std::string& name) const {
  // Names are compared without regard to case, and the first match wins when a header is repeated.
  for (const auto& [n, v] : headers)
    if (lower(n) == lower(name)) return v;
  return std::nullopt;
}

// Sends one request and waits for its reply. An HTTP error status is returned like any other; only
// a failed set-up or transfer throws.
HttpsReply https(const std::string& method, const std::string& url, const Headers& headers,
                 const std::string& body) {
  curl_init_once();
  const std::string& ca = certs().ca_file;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> list(nullptr, curl_slist_free_all);
  if (!curl) throw std::runtime_error("curl_easy_init failed");
  // curl_slist_append() returns the head of the extended list. Without release(), reset() would
  // free the very list it is being given.
  for (const auto& [name, value] : headers)
    list.reset(curl_slist_append(list.release(), (name + ": " + value).c_str()));
  // A header name without a value removes curl's own "Expect: 100-continue", so a large body is
  // sent without waiting for an interim answer.
  list.reset(curl_slist_append(list.release(), "Expect:"));

  HttpsReply reply;
  auto* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  // The custom method name alone changes only the request line; curl would still wait for the body
  // that a HEAD reply announces but does not carry.
  if (method == "HEAD") curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  // An empty POST, PUT or PATCH still goes out with a body of length 0. curl does not copy the
  // data, so `body` has to stay alive until the transfer is over; the explicit size lets it
  // contain zero bytes.
  if (!body.empty() || method == "POST" || method == "PUT" || method == "PATCH") {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());
  curl_easy_setopt(h, CURLOPT_CAINFO, ca.c_str());
  // Bypasses proxies for all hosts, including one named by the environment, which could not reach
  // a server on this machine's loopback.
  curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, 300L);
  // Keeps curl from using signals for its time-outs, which would disturb a process with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &reply.headers);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, collect_header);
  CURLcode rc = curl_easy_perform(h);
  if (rc != CURLE_OK) throw std::runtime_error(method + " " + url + ": " + curl_easy_strerror(rc));
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
  return reply;
}

// --- Server ---

Server::Server(Server&& other) noexcept
    : base_url_(std::move(other.base_url_)),
      pid_(std::exchange(other.pid_, -1)),
      stdin_fd_(std::exchange(other.stdin_fd_, -1)),
      stdout_fd_(std::exchange(other.stdout_fd_, -1)),
      stderr_fd_(std::exchange(other.stderr_fd_, -1)),
      address_(std::move(other.address_)) {}

Server::~Server() {
  // Has to come before stop(), which closes the stderr file. A server that was stopped or moved
  // from has pid_ -1 and prints nothing.
  if (pid_ > 0 && ::testing::Test::HasFailure()) {
    std::string err = stderr_tail();
    if (!err.empty()) std::cerr << "[testbed] stderr of " << address_ << ":\n" << err << "\n";
  }
  stop();
}

void Server::start(const std::vector<std::string>& argv, int ready_seconds) {
  certs();  // made before the child starts, so that its files exist
  int in[2];
  if (pipe2(in, O_CLOEXEC) < 0) throw std::runtime_error("pipe failed");
  // The parent keeps the write end, so the child's standard input reaches its end when stop()
  // closes it or the test process dies. O_CLOEXEC keeps other children from inheriting this end
  // and holding the pipe open.
  stdin_fd_ = in[1];
  stdout_fd_ = anonymous_file();
  stderr_fd_ = anonymous_file();
  try {
    pid_ = spawn(argv, in[0], stdout_fd_, stderr_fd_);
  } catch (...) {
    // The other descriptors are members already and are closed by stop() from the destructor.
    close(in[0]);
    throw;
  }
  close(in[0]);

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ready_seconds);
  for (;;) {
    std::string out = read_all(stdout_fd_);
    // Only lines with their line break count. A half-written "READY host:12" is left alone, and
    // the next round reads the whole output again.
    for (std::size_t pos = 0, end; (end = out.find('\n', pos)) != std::string::npos;
         pos = end + 1) {
      std::string line = out.substr(pos, end - pos);
      if (line.rfind("READY ", 0) == 0) {
        address_ = trim(line.substr(6));
        base_url_ = "https://" + address_;
        return;
      }
    }
    int status = 0;
    std::string why;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // waitpid() has reaped the child, so its pid may be reused; stop() must not send a signal to
      // it.
      pid_ = -1;
      why = describe_status(status);
    } else if (std::chrono::steady_clock::now() > deadline) {
      why = "not ready after " + std::to_string(ready_seconds) + " s";
    }
    if (!why.empty()) {
      // Read before stop() closes the file.
      std::string err = stderr_tail();
      stop();
      throw std::runtime_error(argv.at(0) + " " + why + "; stderr:\n" + err);
    }
    usleep(20 * 1000);
  }
}

// Can be called again without effect, since the pid and the descriptors are set to -1 once they
// are dealt with.
void Server::stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + kStopGrace;
    int status = 0;
    // The result is 0 only while the child runs; its pid or an error ends the loop.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        // SIGKILL cannot be caught or ignored, so this wait can block without a deadline.
        waitpid(pid_, &status, 0);
        break;
      }
      usleep(10 * 1000);
    }
    pid_ = -1;
  }
  for (int* fd : {&stdin_fd_, &stdout_fd_, &stderr_fd_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

std::string Server::stderr_tail() const {
  return stderr_fd_ < 0 ? std::string() : tail(read_all(stderr_fd_));
}

nlohmann::json Server::control(const std::string& method, const std::string& path,
                               const nlohmann::json& body) const {
  Headers headers;
  std::string text;
  // A null body means no body and no Content-Type, while an empty object is still sent as "{}". In
  // the same way an empty reply comes back as null.
  if (!body.is_null()) {
    headers.emplace_back("Content-Type", "application/json");
    text = body.dump();
  }
  HttpsReply reply = https(method, base_url_ + path, headers, text);
  if (reply.status < 200 || reply.status >= 300)
    throw std::runtime_error("control " + method + " " + path + " answered " +
                             std::to_string(reply.status) + ": " + reply.body);
  return reply.body.empty() ? nlohmann::json() : reply.json();
}

// --- Vcsim ---

Vcsim::Vcsim(const nlohmann::json& inventory) : inventory_(inventory) {
  std::string file = certs().dir + "/inventory-XXXXXX.json";
  // The 5 is the length of ".json", the suffix that mkstemps() leaves in place behind the
  // characters it fills in.
  int fd = mkstemps(file.data(), 5);
  if (fd < 0) throw std::runtime_error("cannot write the inventory file");
  close(fd);
  std::ofstream(file) << inventory.dump();
  // Big inventories take about 1.3 ms per VM to build.
  std::size_t vms = inventory.contains("vms") ? inventory["vms"].size() : 0;
  // Listed and generated VMs add up, as both lengthen the start.
  if (inventory.contains("generate")) vms += inventory["generate"].value("vms", std::size_t{0});
  try {
    // One second more per 200 VMs: 10000 VMs give 120 + 50 = 170 s, where 1.3 ms each would take
    // 13 s. start() returns only after READY, so the inventory file is there for the whole
    // start-up and is removed on either way out.
    start(
        {VCSIM_LAUNCHER, "-inventory", file, "-cert", certs().cert_file, "-key", certs().key_file},
        120 + static_cast<int>(vms / 200));
  } catch (...) {
    std::filesystem::remove(file);
    throw;
  }
  std::filesystem::remove(file);
}

std::string Vcsim::host() const { return address(); }
std::string Vcsim::username() const { return inventory_.at("username").get<std::string>(); }
std::string Vcsim::password() const { return inventory_.at("password").get<std::string>(); }

void Vcsim::fail_next_task(const std::string& method, const std::string& object,
                           const std::string& fault) {
  control("POST", "/_testbed/fail-task",
          {{"method", method}, {"object", object}, {"fault", fault}});
}

void Vcsim::refuse_next_call(const std::string& method, const std::string& object,
                             const std::string& fault, const std::string& type) {
  nlohmann::json rule{{"method", method}, {"object", object}, {"fault", fault}};
  if (!type.empty()) rule["type"] = type;
  control("POST", "/_testbed/refuse", rule);
}

// Logs in with a session of its own, lists the sessions, ends all but its own and logs out.
// Returns how many it ended; a call that is not answered with status 200 throws.
int Vcsim::terminate_other_sessions() const {
  auto escaped = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '<')
        out += "&lt;";
      else if (c == '>')
        out += "&gt;";
      else if (c == '&')
        out += "&amp;";
      else
        out += c;
    }
    return out;
  };
  std::string cookie;
  // Reads `cookie` at the time of the call: it is still empty for Login, and the later calls carry
  // the session that Login opened.
  auto soap = [&](const std::string& call) {
    Headers headers{{"Content-Type", "text/xml"}, {"SOAPAction", "urn:vim25/6.5"}};
    if (!cookie.empty()) headers.emplace_back("Cookie", cookie);
    const HttpsReply reply = https(
        "POST", base_url_ + "/sdk", headers,
        R"(<?xml version="1.0" encoding="UTF-8"?><soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/"><soapenv:Body>)" +
            call + "</soapenv:Body></soapenv:Envelope>");
    if (reply.status != 200) throw std::runtime_error("vcsim answered " + reply.body);
    return reply;
  };
  const std::string manager = R"(<_this type="SessionManager">SessionManager</_this>)";
  const HttpsReply login =
      soap(R"(<Login xmlns="urn:vim25">)" + manager + "<userName>" + escaped(username()) +
           "</userName><password>" + escaped(password()) + "</password></Login>");
  cookie = login.header("Set-Cookie").value_or("");
  // Keeps the name=value part only: "a=b; Path=/" becomes "a=b". Without a semicolon find() gives
  // npos and the whole text stays.
  cookie = cookie.substr(0, cookie.find(';'));
  const std::regex key("<key>([^<]+)</key>");
  std::smatch own;
  if (!std::regex_search(login.body, own, key)) throw std::runtime_error("no session key");
  const std::string sessions =
      soap(
          R"(<RetrievePropertiesEx xmlns="urn:vim25"><_this type="PropertyCollector">propertyCollector</_this><specSet><propSet><type>SessionManager</type><pathSet>sessionList</pathSet></propSet><objectSet><obj type="SessionManager">SessionManager</obj></objectSet></specSet><options/></RetrievePropertiesEx>)")
          .body;
  int ended = 0;
  // The iterator points into `sessions`, so the answer is kept in a named string and not searched
  // as a temporary.
  for (std::sregex_iterator it(sessions.begin(), sessions.end(), key), end; it != end; ++it) {
    // Ending its own session would leave the remaining calls without a login.
    if ((*it)[1] == own[1]) continue;
    soap(R"(<TerminateSession xmlns="urn:vim25">)" + manager + "<sessionId>" + (*it)[1].str() +
         "</sessionId></TerminateSession>");
    ++ended;
  }
  soap(R"(<Logout xmlns="urn:vim25">)" + manager + "</Logout>");
  return ended;
}

void Vcsim::end_session_at(const std::string& method, int skip) {
  control("POST", "/_testbed/end-session", {{"method", method}, {"skip", skip}});
}

void Vcsim::set_task_delay_ms(int ms) { control("POST", "/_testbed/task-delay", {{"ms", ms}}); }
nlohmann::json Vcsim::inventory() const { return control("GET", "/_testbed/inventory"); }
nlohmann::json Vcsim::stats() const { return control("GET", "/_testbed/stats"); }
nlohmann::json Vcsim::tasks() const { return control("GET", "/_testbed/tasks"); }
// A method missing from the statistics counts as 0 calls.
int Vcsim::calls(const std::string& method) const { return stats().at("methods").value(method, 0); }

// --- FakeVault ---

FakeVault::FakeVault(const std::string& token) {
  // -B keeps Python from writing bytecode files into the source tree.
  start({kPython, "-B", fake_script("fake_vault.py"), "--cert", certs().cert_file, "--key",
         certs().key_file, "--token", token});
}

void FakeVault::put_secret(const std::string& path, const nlohmann::json& data) {
  control("PUT", "/_testbed/secret/" + encode_path(path), data);
}

void FakeVault::delete_latest(const std::string& path) {
  control("POST", "/_testbed/delete/" + encode_path(path));
}

void FakeVault::add_token(const std::string& token) {
  control("POST", "/_testbed/token", {{"token", token}});
}

nlohmann::json FakeVault::requests() const { return control("GET", "/_testbed/requests"); }

// --- FakePihole ---

FakePihole::FakePihole(const std::string& password) {
  start({kPython, "-B", fake_script("fake_pihole.py"), "--cert", certs().cert_file, "--key",
         certs().key_file, "--password", password});
}

std::string FakePihole::host() const { return address(); }

void FakePihole::set_config(const nlohmann::json& config_document) {
  control("PUT", "/_testbed/config", config_document);
}

nlohmann::json FakePihole::config() const { return control("GET", "/_testbed/config"); }
nlohmann::json FakePihole::requests() const { return control("GET", "/_testbed/requests"); }

void FakePihole::fail_next(const std::string& method, const std::string& path, int status,
                           const nlohmann::json& body) {
  control("POST", "/_testbed/fail-next",
          {{"method", method}, {"path", path}, {"status", status}, {"body", body}});
}

void FakePihole::patch_after_next_read(const nlohmann::json& patch_document) {
  control("POST", "/_testbed/patch-after-read", patch_document);
}

int FakePihole::open_sessions() const {
  return control("GET", "/_testbed/sessions").at("open").get<int>();
}

// --- ScopedEnv ---

ScopedEnv::ScopedEnv(
    std::initializer_list<std::pair<std::string, std::optional<std::string>>> vars) {
  for (const auto& [name, value] : vars) {
    if (value)
      set(name, *value);
    else
      unset(name);
  }
}

ScopedEnv::~ScopedEnv() {
  // Newest first, so a variable touched twice ends as it was before the first touch.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    // nullopt means the variable did not exist, which differs from an empty value and is restored
    // by removing it.
    if (it->second)
      setenv(it->first.c_str(), it->second->c_str(), 1);
    else
      unsetenv(it->first.c_str());
  }
}

void ScopedEnv::save(const std::string& name) {
  const char* old = std::getenv(name.c_str());
  // The value is copied because a later setenv() may invalidate the pointer. If X was unset and is
  // set to "1" and then "2", saved_ holds nullopt and "1"; undone in reverse, X becomes "1" and is
  // then removed.
  saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
}

void ScopedEnv::set(const std::string& name, const std::string& value) {
  save(name);
  setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnv::unset(const std::string& name) {
  save(name);
  unsetenv(name.c_str());
}

// --- CapturedConsole ---

std::vector<std::string> CapturedConsole::lines() const { return split_lines(out.str()); }

}  // namespace testbed
