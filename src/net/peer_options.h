#pragma once
// What a client asks of the transport to its peer: the name that failures carry, and the
// bounds that keep a broken or hostile peer from holding the run forever or filling memory.
#include <cstdint>
#include <string>

#include "base/interrupt.h"

namespace net {

struct PeerOptions {
  std::string name = "HTTP peer";  // "vCenter", "Vault", "Pi-hole"
  long connect_seconds = 30;       // TCP connection and TLS handshake
  long total_seconds = 0;          // one whole exchange; 0: no limit
  long stall_seconds = 300;        // an answer that brings less than 1 byte/s for this long fails
  // Once an answer has begun to arrive, each span of this many seconds must bring at least
  // min_bytes_per_second on average, or it fails: a trickle cannot hold the run. The wait
  // for the first byte is left to stall_seconds (a slow call or a long poll). 0: no bound.
  long min_speed_seconds = 30;
  std::uint64_t min_bytes_per_second = 1024;
  std::uint64_t max_answer_bytes = std::uint64_t{4} << 20;  // one answer's body, decoded
  // Polled during every transfer; true ends it with base::Interrupted. The client knows
  // nothing of signals: the process-wide flag is the default.
  bool (*should_abort)() noexcept = base::interrupt_requested;
};

}  // namespace net
