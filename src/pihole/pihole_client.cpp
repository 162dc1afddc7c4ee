#include "pihole/pihole_client.h"

#include "net/json_body.h"

namespace pihole {
namespace {

using Json = nlohmann::ordered_json;

Json parse_body(const net::Response& response) {
  return Json::parse(response.body, nullptr, /*allow_exceptions=*/false);
}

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
std::string refusal_text(const net::Response& response, const Json& body) {
  if (const Json* error = member(body, "error"); error && error->is_object()) {
    std::string message = text_of(member(*error, "message"));
    std::string key = text_of(member(*error, "key"));
    std::string hint = text_of(member(*error, "hint"));
    std::string text = message.empty() ? key : message;
    if (!message.empty() && !key.empty()) text += " (" + key + ")";
    if (!hint.empty()) text += ": " + hint;
    if (!text.empty()) return text;
  }
  if (const Json* session = member(body, "session")) {
    std::string message = text_of(member(*session, "message"));
    if (!message.empty()) return message;
  }
  return "HTTP status " + std::to_string(response.status);
}

bool is_refusal(const net::Response& response, const Json& body) {
  if (response.status < 200 || response.status > 299) return true;
  const Json* error = member(body, "error");
  return error && error->is_object();
}

}  // namespace

PiholeClient::PiholeClient(std::string address, net::TrustOptions trust)
    : address_(std::move(address)),
      http_(std::make_unique<net::HttpClient>(std::move(trust), peer_options())) {}

PiholeClient::~PiholeClient() {
  // A session still open here means a step failed: close it without hiding that failure.
  if (logged_in_) {
    try {
      logout();
    } catch (...) {
    }
  }
}

std::vector<net::Header> PiholeClient::session_headers() const {
  std::vector<net::Header> headers;
  if (csrf_token_) headers.push_back({"x-csrf-token", *csrf_token_});
  headers.push_back({"Content-Type", "application/json"});
  headers.push_back({"User-Agent", "insomnia/12.3.0"});
  return headers;
}

net::Response PiholeClient::exchange(const char* method, const char* path, const std::string* body,
                                     const std::vector<net::Header>& headers) {
  return http_->request(method, "https://" + address_ + path, headers, body);
}

void PiholeClient::login(const std::string& password) {
  // JSON under the form content type: what Pi-hole is sent today, and it accepts it.
  const std::string body = net::json_body(Json{{"password", password}});
  auto response =
      exchange("POST", "/api/auth", &body, {{"Content-Type", "application/x-www-form-urlencoded"}});
  Json answer = parse_body(response);
  if (answer.is_discarded()) {
    if (response.status < 200 || response.status > 299) {
      throw PiholeError("Pi-hole refused the log-in: HTTP status " +
                        std::to_string(response.status));
    }
    throw PiholeError("Pi-hole's answer to the log-in is not JSON (HTTP status " +
                      std::to_string(response.status) + ")");
  }
  const Json* session = member(answer, "session");
  const Json* valid = session ? member(*session, "valid") : nullptr;
  if (is_refusal(response, answer) || (valid && valid->is_boolean() && !valid->get<bool>())) {
    throw PiholeError("Pi-hole refused the log-in: " + refusal_text(response, answer));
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
  auto response = exchange("GET", "/api/config", nullptr, session_headers());
  Json document = parse_body(response);
  if (document.is_discarded()) {
    if (response.status < 200 || response.status > 299) {
      throw PiholeError("Pi-hole refused the read of its configuration: HTTP status " +
                        std::to_string(response.status));
    }
    throw PiholeError("Pi-hole's configuration is not JSON (HTTP status " +
                      std::to_string(response.status) + ")");
  }
  if (is_refusal(response, document)) {
    throw PiholeError("Pi-hole refused the read of its configuration: " +
                      refusal_text(response, document));
  }
  return document;
}

void PiholeClient::write_dns_lists(const std::vector<std::string>& hosts,
                                   const std::vector<std::string>& aliases) {
  Json document;
  document["config"]["dns"]["hosts"] = hosts;
  document["config"]["dns"]["cnameRecords"] = aliases;
  const std::string body = net::json_body(document);
  auto response = exchange("PATCH", "/api/config", &body, session_headers());
  // A 2xx answer without an error member is an accepted write, whatever else it holds.
  Json answer = parse_body(response);
  if (is_refusal(response, answer)) {
    throw PiholeError("Pi-hole refused the write of its configuration: " +
                      refusal_text(response, answer));
  }
}

void PiholeClient::logout() {
  if (!logged_in_) return;
  logged_in_ = false;
  auto response = exchange("DELETE", "/api/auth", nullptr, session_headers());
  Json answer = parse_body(response);
  if (is_refusal(response, answer)) {
    throw PiholeError("Pi-hole refused the log-out: " + refusal_text(response, answer));
  }
}

}  // namespace pihole
