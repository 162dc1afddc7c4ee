#pragma once
// The echo server of echo_server.py, a child process of the test bed harness whose
// certificate names only "localhost": reached as 127.0.0.1 it has the wrong name.
#include <string>

#include "support/testbed.h"

namespace nettest {

class EchoServer : public testbed::Server {
 public:
  EchoServer();
  int port() const;
  // "https://localhost:PORT" + path, the name its certificate carries.
  std::string url(const std::string& path) const { return base_url_ + path; }
};

}  // namespace nettest
