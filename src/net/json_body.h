#pragma once
// JSON bodies of HTTP answers, for the Vault and Pi-hole clients. ordered_json keeps the
// members' order and unknown members, so a document read and written back is unchanged.
#include <nlohmann/json.hpp>
#include <string>

#include "net/transport.h"

namespace net {

// An answer with its body read as JSON.
struct JsonAnswer {
  long status = 0;
  nlohmann::ordered_json body;  // is_discarded() when the body is not JSON (empty, a page)

  // The one test of success: a 2xx status.
  bool accepted() const { return status >= 200 && status <= 299; }
  bool is_json() const { return !body.is_discarded(); }
  // "HTTP status 502", for failure texts, which never quote the body: it may hold secrets.
  std::string status_text() const { return "HTTP status " + std::to_string(status); }
};

// Reads the answer's body as JSON; a body that is not JSON is no exception here, since an
// error page is an answer too.
JsonAnswer parse_json_body(const Response& response);

// A request body: the document as compact JSON.
std::string json_body(const nlohmann::ordered_json& document);

}  // namespace net
