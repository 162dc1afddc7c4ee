/*
 * Wraps the caller's sink so that each body piece is counted on its way through, with nothing
 * buffered here.
 */
#include "net/counting_transport.h"

namespace net {

long CountingTransport::request_streamed(std::string_view method, const std::string& url,
                                         const std::vector<Header>& headers,
                                         const std::string* body,
                                         const std::function<void(std::string_view)>& sink) {
  // Counted before the call, so a request that throws counts too.
  ++counts_.requests;
  return inner_.request_streamed(method, url, headers, body, [&](std::string_view piece) {
    counts_.bytes_received += piece.size();
    sink(piece);
  });
}

}  // namespace net
