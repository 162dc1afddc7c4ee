/*
 * Runs the Python echo server with the localhost certificate and key; the port follows the
 * address's last colon.
 */
#include "echo_server.h"

namespace nettest {

EchoServer::EchoServer() {
  start({"/usr/bin/python3", "-B", VCSM_SOURCE_DIR "/tests/net/echo_server.py",
         testbed::certs().localhost_cert_file, testbed::certs().localhost_key_file});
}

int EchoServer::port() const { return std::stoi(address().substr(address().rfind(':') + 1)); }

}  // namespace nettest
