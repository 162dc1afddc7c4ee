#pragma once
// A Transport that answers from a script and keeps every request it was sent: the clients'
// parsing, paging and failure branches tested without a server. Answers are used in the
// order scripted; a request beyond the script fails the test and the transfer.
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/transport.h"

namespace testbed {

struct SentRequest {
  std::string method;
  std::string url;
  std::vector<net::Header> headers;  // as passed, in order
  std::optional<std::string> body;   // nullopt: the request had none
  // The URL's path and query, e.g. "/api/config".
  std::string path() const;
  // "METHOD /path".
  std::string line() const { return method + " " + path(); }
  // The value of the first header called `name` (any case), or nullopt.
  std::optional<std::string> header(std::string_view name) const;
};

class FakeTransport : public net::Transport {
 public:
  using Answer = std::function<net::Response(const SentRequest&)>;

  // The next request not yet answered gets `status` and `body`.
  FakeTransport& answer(long status, std::string body);
  // ... or what `make` returns for it, or what `make` throws (net::HttpError,
  // base::Interrupted): a failed transfer.
  FakeTransport& answer(Answer make);

  const std::vector<SentRequest>& sent() const { return sent_; }
  std::vector<std::string> lines() const;  // line() of every request, in order
  std::size_t unused() const { return script_.size(); }

  long request_streamed(std::string_view method, const std::string& url,
                        const std::vector<net::Header>& headers, const std::string* body,
                        const std::function<void(std::string_view)>& sink) override;

 private:
  // A read of every page sends the next request from another thread: one at a time.
  std::mutex mutex_;
  std::deque<Answer> script_;
  std::vector<SentRequest> sent_;
};

}  // namespace testbed
