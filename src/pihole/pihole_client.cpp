#include "pihole/pihole_client.h"

#include "base/interrupt.h"
#include "net/peer_address.h"

namespace pihole {
namespace {

using Json = nlohmann::ordered_json;

const Json* member(const Json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

std::string text_of(const Json* value) {
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

// Pi-hole's account of a refusal: {"error": {"key", "message", "hint"}}, or for the log-in
// {"session": {"message"}}; else only the status.
std::string refusal_text(const net::JsonAnswer& answer) {
  if (const Json* error = member(answer.body, "error"); error && error->is_object()) {
    std::string message = text_of(member(*error, "message"));
    std::string key = text_of(member(*error, "key"));
    std::string hint = text_of(member(*error, "hint"));
    std::string text = message.empty() ? key : message;
    if (!message.empty() && !key.empty()) text += " (" + key + ")";
    if (!hint.empty()) text += ": " + hint;
    if (!text.empty()) return text;
  }
  if (const Json* session = member(answer.body, "session")) {
    std::string message = text_of(member(*session, "message"));
    if (!message.empty()) return message;
  }
  return answer.status_text();
}

bool is_refusal(const net::JsonAnswer& answer) {
  if (!answer.accepted()) return true;
  const Json* error = member(answer.body, "error");
  return error && error->is_object();
}

PiholeError refused(const char* step, const net::JsonAnswer& answer) {
  return PiholeError(std::string("Pi-hole refused ") + step + ": " + refusal_text(answer));
}

// A document that an accepted answer must carry.
void require_json(const net::JsonAnswer& answer, const char* document) {
  if (answer.accepted() && !answer.is_json()) {
    throw PiholeError(std::string("Pi-hole's ") + document + " is not JSON (" +
                      answer.status_text() + ")");
  }
}

}  // namespace

PiholeClient::PiholeClient(const std::string& address, net::Transport& transport)
    : transport_(transport) {
  const net::PeerAddress peer = net::parse_peer_address(address, "Pi-hole");
  origin_ = "https://" + peer.url_host();
  if (peer.port) origin_ += ":" + std::to_string(*peer.port);
}

PiholeClient::~PiholeClient() {
  // A session still open here means a step failed: close it without hiding that failure.
  if (logged_in_) base::clean_up([this] { logout(); });
}

std::vector<net::Header> PiholeClient::session_headers() const {
  std::vector<net::Header> headers;
  if (csrf_token_) headers.push_back({"x-csrf-token", *csrf_token_});
  headers.push_back({"Content-Type", "application/json"});
  headers.push_back({"User-Agent", "insomnia/12.3.0"});
  return headers;
}

net::JsonAnswer PiholeClient::exchange(const char* method, const char* path,
                                       const std::string* body,
                                       const std::vector<net::Header>& headers) {
  return net::parse_json_body(transport_.request(method, origin_ + path, headers, body));
}

void PiholeClient::login(const std::string& password) {
  // JSON under the form content type: what Pi-hole is sent today, and it accepts it.
  const std::string body = net::json_body(Json{{"password", password}});
  auto answer =
      exchange("POST", "/api/auth", &body, {{"Content-Type", "application/x-www-form-urlencoded"}});
  require_json(answer, "answer to the log-in");
  const Json* session = member(answer.body, "session");
  const Json* valid = session ? member(*session, "valid") : nullptr;
  if (is_refusal(answer) || (valid && valid->is_boolean() && !valid->get<bool>())) {
    throw refused("the log-in", answer);
  }
  const Json* csrf = session ? member(*session, "csrf") : nullptr;
  if (!csrf || !(csrf->is_string() || csrf->is_null())) {
    throw PiholeError("Pi-hole's answer to the log-in has no session.csrf");
  }
  // A Pi-hole without a password answers with a null token and opens no session.
  if (csrf->is_string()) {
    csrf_token_ = csrf->get<std::string>();
    logged_in_ = true;
  }
}

Json PiholeClient::read_config() {
  auto answer = exchange("GET", "/api/config", nullptr, session_headers());
  require_json(answer, "configuration");
  if (is_refusal(answer)) throw refused("the read of its configuration", answer);
  return std::move(answer.body);
}

void PiholeClient::write_dns_lists(const std::vector<std::string>& hosts,
                                   const std::vector<std::string>& aliases) {
  Json document;
  document["config"]["dns"]["hosts"] = hosts;
  document["config"]["dns"]["cnameRecords"] = aliases;
  const std::string body = net::json_body(document);
  const char* uncertain =
      "Pi-hole's answer to the write failed, so the write may have been applied: ";
  const net::JsonAnswer answer = [&] {
    try {
      return exchange("PATCH", "/api/config", &body, session_headers());
    } catch (const net::HttpError& failure) {
      throw UncertainWrite(uncertain + std::string(failure.what()));
    }
  }();
  // A server error (Pi-hole's own or a proxy's) may come after the change was made; a
  // refusal (4xx, or an error member) says it was not.
  if (answer.status >= 500) throw UncertainWrite(uncertain + refusal_text(answer));
  // A 2xx answer without an error member is an accepted write, whatever else it holds.
  if (is_refusal(answer)) throw refused("the write of its configuration", answer);
}

void PiholeClient::logout() {
  if (!logged_in_) return;
  logged_in_ = false;
  auto answer = exchange("DELETE", "/api/auth", nullptr, session_headers());
  if (is_refusal(answer)) throw refused("the log-out", answer);
}

}  // namespace pihole
