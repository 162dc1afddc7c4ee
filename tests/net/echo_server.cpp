#include "echo_server.h"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace nettest {
namespace {

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

}  // namespace

const TestCerts& test_certs() {
  static const TestCerts certs = [] {
    char pattern[] = "/tmp/vcsm-net-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    TestCerts made{pattern, std::string(pattern) + "/ca.pem", std::string(pattern) + "/server.pem",
                   std::string(pattern) + "/server-key.pem"};
    const std::string d = made.dir;
    run("cd " + d +
        " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "
        "ca-key.pem"
        " -out ca.pem -days 2 -subj '/CN=net test CA' -addext basicConstraints=critical,CA:TRUE"
        " -addext keyUsage=critical,keyCertSign 2>/dev/null"
        " && openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes"
        " -keyout server-key.pem -out server.csr -subj '/CN=localhost' 2>/dev/null"
        " && printf 'subjectAltName=DNS:localhost\\nextendedKeyUsage=serverAuth\\n' > ext"
        " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca-key.pem -CAcreateserial"
        " -days 1 -extfile ext -out server.pem 2>/dev/null");
    return made;
  }();
  static const struct Cleanup {
    ~Cleanup() { std::filesystem::remove_all(certs.dir); }
  } cleanup;
  return certs;
}

EchoServer::EchoServer() {
  const TestCerts& certs = test_certs();
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
  std::string script = std::string(VCSM_SOURCE_DIR) + "/tests/net/echo_server.py";
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    execl("/usr/bin/python3", "python3", script.c_str(), certs.cert_file.c_str(),
          certs.key_file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  stdin_fd_ = in[1];
  // A server that neither starts nor dies must not hold the test program.
  pollfd ready_line{out[0], POLLIN, 0};
  FILE* ready = ::poll(&ready_line, 1, 30'000) == 1 ? fdopen(out[0], "r") : nullptr;
  if (!ready || std::fscanf(ready, "READY %d", &port_) != 1) {
    if (ready) {
      std::fclose(ready);
    } else {
      close(out[0]);
    }
    close(stdin_fd_);
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    throw std::runtime_error("echo server did not start");
  }
  std::fclose(ready);
}

EchoServer::~EchoServer() {
  if (stdin_fd_ >= 0) close(stdin_fd_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

std::string EchoServer::url(const std::string& path) const {
  return "https://localhost:" + std::to_string(port_) + path;
}

}  // namespace nettest
