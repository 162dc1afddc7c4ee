/*
 * Reads secrets from Vault's HTTP API with a token. The constructors pass the address through
 * checked_address, so a refused one throws before a request can be made. Both public reads go
 * through get, which adds the headers and parses the body; they then sort the answer into a result
 * or a VaultError. A secret's path is escaped by kv2_data_path on the way out, and its answer is
 * tested for a gone version before the general failures.
 */
#include "vault/vault_client.h"

#include <algorithm>
#include <cctype>

#include "net/loopback.h"
#include "net/peer_address.h"

namespace vault {
namespace {

// The length test must come first, as std::equal reads prefix.size() characters of the text. The
// casts keep tolower defined for bytes above 0x7f.
bool starts_with_nocase(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

std::string checked_address(std::string address) {
  if (address.empty()) throw VaultError("The Vault address is empty (VAULT_ADDR)");
  std::size_t scheme = starts_with_nocase(address, "https://")  ? 8
                       : starts_with_nocase(address, "http://") ? 7
                                                                : 0;
  if (scheme == 0 || scheme == address.size() || address[scheme] == '/') {
    throw VaultError("The Vault address '" + net::masked_user_info(address) +
                     "' is not an http:// or https:// URL");
  }
  if (scheme == 7 && !net::is_loopback_url(address)) {
    throw VaultError("The Vault address '" + net::masked_user_info(address) +
                     "' is plain http:// to another machine, which would send the token in "
                     "clear; use https:// (http:// is only for 127.0.0.1, ::1 or localhost)");
  }
  while (address.back() == '/') address.pop_back();
  return address;
}

namespace {

// Works byte by byte: a space (0x20) gives "%20", and a two-byte UTF-8 character gives two
// escapes. The unsigned value keeps the index into kHex within 0 to 15.
std::string percent_escape(std::string_view segment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : segment) {
    auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    }
  }
  return out;
}

// Escapes between slashes, so that the slashes go on separating segments: "app/db pass" becomes
// "app/db%20pass". Empty segments stay, as in "a//b".
std::string escaped_path(const std::string& path, const char* what) {
  if (path.empty()) throw VaultError(std::string("The Vault ") + what + " is empty");
  std::string out;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    std::string_view segment(path.data() + start,
                             (slash == std::string::npos ? path.size() : slash) - start);
    // Escaping leaves dots alone, so such a segment would reach the URL unchanged and could be
    // resolved to another path.
    if (segment == "." || segment == "..") {
      throw VaultError(std::string("The Vault ") + what + " '" + path + "' holds a '" +
                       std::string(segment) + "' segment");
    }
    out += percent_escape(segment);
    if (slash == std::string::npos) break;
    out += '/';
    start = slash + 1;
  }
  return out;
}

using Json = nlohmann::ordered_json;

// Vault's "errors" texts, joined, with the status.
std::string errors_text(const net::JsonAnswer& answer) {
  const Json& body = answer.body;
  std::string text;
  if (body.is_object() && body.contains("errors") && body["errors"].is_array()) {
    for (const auto& error : body["errors"]) {
      if (!error.is_string()) continue;
      if (!text.empty()) text += "; ";
      text += error.get<std::string>();
    }
  }
  std::string status = answer.status_text();
  return text.empty() ? status : text + " (" + status + ")";
}

// data.metadata of a KV version 2 answer, when it tells the version is gone.
std::optional<std::string> gone_version(const Json& body) {
  // Each level's type is checked before it is indexed, so an answer of another shape gives nullopt
  // and is left to the caller's later checks.
  if (!body.is_object() || !body.contains("data") || !body["data"].is_object()) return std::nullopt;
  const auto& data = body["data"];
  if (!data.contains("metadata") || !data["metadata"].is_object()) return std::nullopt;
  const auto& metadata = data["metadata"];
  std::string version = metadata.contains("version") ? metadata["version"].dump() : "?";
  if (metadata.contains("destroyed") && metadata["destroyed"] == true)
    return "version " + version + " is destroyed";
  if (metadata.contains("deletion_time") && metadata["deletion_time"].is_string() &&
      !metadata["deletion_time"].get<std::string>().empty()) {
    return "version " + version + " is deleted";
  }
  if (!data.contains("data") || data["data"].is_null())
    return "version " + version + " holds no data";
  return std::nullopt;
}

}  // namespace

// The mount and the path are escaped separately because "/data/" goes between them: "secret" and
// "app/db" give "/v1/secret/data/app/db".
std::string kv2_data_path(const std::string& mount, const std::string& path) {
  return "/v1/" + escaped_path(mount, "mount") + "/data/" + escaped_path(path, "secret path");
}

// transport_ is bound to *owned_, so the class must declare owned_ before transport_: members are
// initialized in the order of declaration.
VaultClient::VaultClient(std::string address, std::string token,
                         std::optional<std::string> vault_namespace, const net::TrustOptions& trust,
                         net::PeerOptions peer)
    : address_(checked_address(std::move(address))),
      token_(std::move(token)),
      namespace_(std::move(vault_namespace)),
      owned_(std::make_unique<net::HttpClient>(trust, std::move(peer))),
      transport_(*owned_) {}

// Requests go through the caller's transport, which must outlive the client.
VaultClient::VaultClient(std::string address, std::string token,
                         std::optional<std::string> vault_namespace, net::Transport& transport)
    : address_(checked_address(std::move(address))),
      token_(std::move(token)),
      namespace_(std::move(vault_namespace)),
      transport_(transport) {}

VaultClient::~VaultClient() = default;

net::JsonAnswer VaultClient::get(const std::string& api_path) {
  std::vector<net::Header> headers{{"X-Vault-Token", token_}};
  // An empty namespace counts as none, so a VAULT_NAMESPACE set to nothing sends no header.
  if (namespace_ && !namespace_->empty()) headers.push_back({"X-Vault-Namespace", *namespace_});
  return net::parse_json_body(transport_.request("GET", address_ + api_path, headers));
}

bool VaultClient::is_authenticated() {
  auto answer = get("/v1/auth/token/lookup-self");
  if (answer.accepted()) return true;
  // Only these two statuses mean a refused token. Another failure, such as a 503 from a sealed
  // Vault, throws with Vault's own error texts, so it isn't mistaken for a bad token.
  if (answer.status == 401 || answer.status == 403) return false;
  throw VaultError("Vault could not check the token: " + errors_text(answer));
}

nlohmann::json VaultClient::read_secret_version(const std::string& mount, const std::string& path) {
  const std::string where = "'" + mount + "/" + path + "'";
  auto answer = get(kv2_data_path(mount, path));
  const Json& body = answer.body;
  // Vault answers 404 for a deleted version as well, but with its metadata in the body. This test
  // must therefore precede the plain 404 below, which would report the secret as missing.
  if (answer.status == 404 || answer.accepted()) {
    // A deleted or destroyed latest version is a failure, never a fall-back to an older one.
    if (auto gone = gone_version(body)) {
      throw VaultError("The latest version of the secret " + where + " is gone: " + *gone);
    }
  }
  if (answer.status == 404) throw VaultError("No secret at " + where + " in Vault");
  if (!answer.accepted()) {
    throw VaultError("Vault refused reading the secret " + where + ": " + errors_text(answer));
  }
  if (!answer.is_json()) {
    throw VaultError("Vault's answer for the secret " + where + " is not JSON");
  }
  if (!body.is_object() || !body.contains("data") || !body["data"].is_object() ||
      !body["data"].contains("data") || !body["data"]["data"].is_object()) {
    throw VaultError("Vault's answer for the secret " + where + " holds no data.data");
  }
  // Returns the outer "data", which holds the fields under its own "data" key. get_secret indexes
  // that key on a const value without looking for it first, and relies on the check above.
  return nlohmann::json(body["data"]);
}

}  // namespace vault
