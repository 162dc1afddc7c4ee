#include "echo_server.h"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace nettest {

EchoServer::EchoServer() {
  const testbed::Certs& certs = testbed::certs();
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
  std::string script = std::string(VCSM_SOURCE_DIR) + "/tests/net/echo_server.py";
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    execl("/usr/bin/python3", "python3", script.c_str(), certs.localhost_cert_file.c_str(),
          certs.localhost_key_file.c_str(), static_cast<char*>(nullptr));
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
