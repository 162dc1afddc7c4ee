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

#include "net/peer_options.h"
#include "net/transport.h"

namespace net {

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

// An HttpClient for `peer` that trusts the CAs that the environment names besides the
// system store: the transport that the program gives its vCenter manager.
std::unique_ptr<Transport> make_http_client(const PeerOptions& peer);

}  // namespace net
