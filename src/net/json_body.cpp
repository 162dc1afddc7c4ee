#include "net/json_body.h"

namespace net {

nlohmann::ordered_json parse_json_body(const Response& response, std::string_view what) {
  auto document = nlohmann::ordered_json::parse(response.body, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) {
    std::string text(what);
    text += response.body.empty() ? " sent an empty answer" : " sent an answer that is not JSON";
    text += " (HTTP status " + std::to_string(response.status) + ")";
    throw base::Failure(text);
  }
  return document;
}

std::string json_body(const nlohmann::ordered_json& document) {
  // Invalid UTF-8 in a value is replaced rather than thrown on half way through a request.
  return document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace net
