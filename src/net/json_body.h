#pragma once
// JSON bodies of HTTP answers, for the Vault and Pi-hole clients. ordered_json keeps the
// members' order and unknown members, so a document read and written back is unchanged.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "net/http_client.h"

namespace net {

// Parses the answer's body. Throws base::Failure naming `what` (e.g. "Pi-hole") and the
// status when the body is not JSON; the body itself is never quoted, as it may hold secrets.
nlohmann::ordered_json parse_json_body(const Response& response, std::string_view what);

// A request body: the document as compact JSON.
std::string json_body(const nlohmann::ordered_json& document);

}  // namespace net
