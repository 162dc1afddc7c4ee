#pragma once
// A client for Vault's HTTP API: made from an address and a token, it tests the token and
// reads KV version 2 secrets. HTTPS is verified against the system store plus VAULT_CACERT
// or SSL_CERT_FILE; plain http:// only reaches a Vault on this machine (a dev server), so the
// token never crosses a network in clear. The token never appears in a failure.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "net/http_client.h"
#include "net/json_body.h"

namespace vault {

class VaultError : public base::Failure {
 public:
  using base::Failure::Failure;
  const char* kind() const noexcept override { return "VaultError"; }
};

// "/v1/<mount>/data/<path>" with every segment percent-escaped. Throws VaultError for an
// empty path or a "." or ".." segment, which would lead the request elsewhere.
std::string kv2_data_path(const std::string& mount, const std::string& path);

// 30 s to connect, an answer that stalls for 5 minutes fails; secrets are small.
inline net::PeerOptions peer_options() {
  return {.name = "Vault",
          .connect_seconds = 30,
          .stall_seconds = 300,
          .max_answer_bytes = std::uint64_t{4} << 20};
}

// `address` without trailing slashes. Throws VaultError for what is not an http:// or
// https:// URL, and for plain http:// to anything but this machine.
std::string checked_address(std::string address);

class VaultClient {
 public:
  // Throws VaultError when `address` is neither an https:// URL with a host nor an http://
  // URL whose host is a loopback address.
  // `vault_namespace` (VAULT_NAMESPACE) goes with every request when not empty.
  VaultClient(std::string address, std::string token,
              std::optional<std::string> vault_namespace = std::nullopt,
              const net::TrustOptions& trust = net::trust_from_environment({"VAULT_CACERT"}),
              net::PeerOptions peer = peer_options());
  // The same over `transport`, which stands for an HttpClient with peer_options() and must
  // outlive this client.
  VaultClient(std::string address, std::string token, std::optional<std::string> vault_namespace,
              net::Transport& transport);
  ~VaultClient();
  VaultClient(const VaultClient&) = delete;
  VaultClient& operator=(const VaultClient&) = delete;

  // GET /v1/auth/token/lookup-self: true when Vault accepts the token, false when it
  // refuses it (401, 403); any other answer is a VaultError.
  bool is_authenticated();
  // The latest version of the secret at `path` on the KV version 2 mount `mount`: the
  // answer's "data" member ({"data": {fields}, "metadata": {...}}). An absent path and a
  // deleted or destroyed latest version are VaultErrors, whatever older versions remain.
  nlohmann::json read_secret_version(const std::string& mount, const std::string& path);

  const std::string& address() const { return address_; }

 private:
  net::JsonAnswer get(const std::string& api_path);

  std::string address_;  // without trailing slashes
  std::string token_;
  std::optional<std::string> namespace_;
  std::unique_ptr<net::HttpClient> owned_;  // when this client made its own
  net::Transport& transport_;
};

}  // namespace vault
