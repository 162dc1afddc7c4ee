#pragma once
// The echo server of echo_server.py as a child process, with the test CA's certificate
// that names only "localhost": reached as 127.0.0.1 it has the wrong name.
#include <sys/types.h>

#include <string>

#include "support/testbed.h"

namespace nettest {

class EchoServer {
 public:
  EchoServer();
  ~EchoServer();
  EchoServer(const EchoServer&) = delete;
  EchoServer& operator=(const EchoServer&) = delete;
  int port() const { return port_; }
  // "https://localhost:PORT" + path, the name its certificate carries.
  std::string url(const std::string& path) const;

 private:
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int port_ = 0;
};

}  // namespace nettest
