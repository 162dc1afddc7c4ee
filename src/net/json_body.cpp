#include "net/json_body.h"

namespace net {

JsonAnswer parse_json_body(const Response& response) {
  return {response.status,
          nlohmann::ordered_json::parse(response.body, nullptr, /*allow_exceptions=*/false)};
}

std::string json_body(const nlohmann::ordered_json& document) {
  // Invalid UTF-8 in a value is replaced rather than thrown on half way through a request.
  return document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace net
