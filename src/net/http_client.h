#pragma once
// One HTTPS peer, one libcurl handle: the connection is kept alive and reused for every
// request of the run. TLS is always verified (peer and host name) against the system
// trust store plus the extra CAs of TrustOptions; nothing turns that off.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/interrupt.h"
#include "net/transport.h"

namespace net {

// Per-peer settings: the name that failures carry, and the bounds that keep a broken or
// hostile peer from holding the run forever or filling memory.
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

struct TrustOptions {
  std::vector<std::string> extra_ca_files;  // PEM bundles trusted besides the system store
  std::vector<std::string> extra_ca_dirs;   // hashed certificate directories
};

// SSL_CERT_FILE and SSL_CERT_DIR, plus any further CA-file variables named (VAULT_CACERT).
TrustOptions trust_from_environment(const std::vector<std::string>& extra_file_vars = {});

struct TransferStats {
  std::uint64_t requests = 0;
  std::uint64_t bytes_received = 0;
  std::uint64_t connections = 0;  // new connections opened; stays 1 while keep-alive works
};

class HttpClient : public Transport {
 public:
  explicit HttpClient(const TrustOptions& trust = trust_from_environment(), PeerOptions peer = {});
  ~HttpClient() override;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The cookies that answers set are kept and sent with later requests. Throws HttpError,
  // naming the peer and its address, on a transfer failure or a bound of PeerOptions
  // exceeded, and base::Interrupted when should_abort says so.
  long request_streamed(std::string_view method, const std::string& url,
                        const std::vector<Header>& headers, const std::string* body,
                        const std::function<void(std::string_view)>& sink) override;

  std::optional<std::string> cookie(std::string_view name) const;
  const TransferStats& stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace net
