#pragma once
// A peer on 127.0.0.1 that takes connections and then says nothing: the kernel completes the
// TCP handshake for its backlog, but it never accepts, so TLS never starts and no request is
// ever answered. For the time-out tests of every HTTP peer.
namespace testbed {

class SilentPeer {
 public:
  SilentPeer();
  ~SilentPeer();
  SilentPeer(const SilentPeer&) = delete;
  SilentPeer& operator=(const SilentPeer&) = delete;
  int port() const { return port_; }

 private:
  int listener_ = -1;
  int port_ = 0;
};

}  // namespace testbed
