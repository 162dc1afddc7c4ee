#pragma once
// One Pi-hole API session: log-in, read and write of the configuration document, log-out.
// Every answer is checked: an error status or an {"error": ...} body is a PiholeError
// with Pi-hole's own message, so a refused write is never taken for a done one.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "net/http_client.h"
#include "net/json_body.h"
#include "pihole/pihole_error.h"

namespace pihole {

// Per exchange: 10 s to connect, 60 s in all. The configuration document of a large LAN (a
// host and an alias record for each of 40,000 VMs) is a few MiB.
inline net::PeerOptions peer_options() {
  return {.name = "Pi-hole",
          .connect_seconds = 10,
          .total_seconds = 60,
          .stall_seconds = 60,
          .max_answer_bytes = std::uint64_t{16} << 20};
}

class PiholeClient {
 public:
  // `address` is a host or IP with an optional ":port" (net::parse_peer_address, which
  // throws); every URL is https://<address>/api/... `transport` (an HttpClient with
  // peer_options()) keeps the session cookie and must outlive this client, whose
  // destructor may still log out.
  PiholeClient(const std::string& address, net::Transport& transport);
  ~PiholeClient();
  PiholeClient(const PiholeClient&) = delete;
  PiholeClient& operator=(const PiholeClient&) = delete;

  // POST /api/auth; keeps the session cookie (in the HTTP client) and the CSRF token.
  void login(const std::string& password);
  // GET /api/config: the whole document, member order kept.
  nlohmann::ordered_json read_config();
  // PATCH /api/config with config.dns.hosts and config.dns.cnameRecords alone: Pi-hole
  // applies only the keys present, so a setting changed since the read stays changed.
  // Throws UncertainWrite when the answer failed in a way that leaves open whether
  // Pi-hole applied the write (a broken transfer, a server error).
  void write_dns_lists(const std::vector<std::string>& hosts,
                       const std::vector<std::string>& aliases);
  // DELETE /api/auth when a session is open; the session counts as closed afterwards
  // even when Pi-hole refuses, so it is never tried twice.
  void logout();

 private:
  std::vector<net::Header> session_headers() const;
  net::JsonAnswer exchange(const char* method, const char* path, const std::string* body,
                           const std::vector<net::Header>& headers);

  std::string origin_;  // "https://host[:port]"
  net::Transport& transport_;
  std::optional<std::string> csrf_token_;  // none when Pi-hole has no password set
  bool logged_in_ = false;
};

}  // namespace pihole
