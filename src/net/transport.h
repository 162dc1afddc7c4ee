#pragma once
// The one way the clients of vCenter, Vault and Pi-hole reach their peer: HttpClient
// (libcurl) in the program, a scripted fake in tests. Connection, cookies, time-outs,
// size bounds and the abort check belong to the implementation, not to this surface.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"

namespace net {

// A transfer that failed (unreachable peer, TLS not verified, broken connection, time-out,
// an answer too large).
class HttpError : public base::Failure {
 public:
  using base::Failure::Failure;
  const char* kind() const noexcept override { return "HttpError"; }
};

struct Header {
  std::string name;
  std::string value;
};

struct Response {
  long status = 0;
  std::string body;
};

class Transport {
 public:
  virtual ~Transport() = default;

  // Sends one request and hands the answer's body to `sink` piece by piece as it arrives;
  // returns the status. Any status is an answer; a failed transfer throws HttpError, an
  // abort base::Interrupted.
  virtual long request_streamed(std::string_view method, const std::string& url,
                                const std::vector<Header>& headers, const std::string* body,
                                const std::function<void(std::string_view)>& sink) = 0;

  // The same with the body collected whole.
  Response request(std::string_view method, const std::string& url,
                   const std::vector<Header>& headers, const std::string* body = nullptr) {
    Response response;
    response.status = request_streamed(
        method, url, headers, body, [&](std::string_view piece) { response.body.append(piece); });
    return response;
  }

 protected:
  Transport() = default;
  Transport(const Transport&) = default;
  Transport& operator=(const Transport&) = default;
};

}  // namespace net
