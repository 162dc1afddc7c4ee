/*
 * Plays the server's side for client tests. The answer overloads queue functions, and each
 * request_streamed call records its request, takes the front function and passes the result to the
 * caller's sink. The mutex guards both the queue and the record during these calls.
 */
#include "support/fake_transport.h"

#include <gtest/gtest.h>
#include <strings.h>

namespace testbed {

std::string SentRequest::path() const {
  auto scheme = url.find("://");
  auto start = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  return start == std::string::npos ? "/" : url.substr(start);
}

std::optional<std::string> SentRequest::header(std::string_view name) const {
  for (const auto& header : headers) {
    // Equal sizes are required first, as strncasecmp alone would also accept a longer header that
    // starts with the name.
    if (header.name.size() == name.size() &&
        strncasecmp(header.name.c_str(), name.data(), name.size()) == 0) {
      return header.value;
    }
  }
  return std::nullopt;
}

FakeTransport& FakeTransport::answer(long status, std::string body) {
  return answer([status, body = std::move(body)](const SentRequest&) {
    return net::Response{status, body};
  });
}

FakeTransport& FakeTransport::answer(Answer make) {
  std::lock_guard lock(mutex_);
  script_.push_back(std::move(make));
  return *this;
}

std::vector<std::string> FakeTransport::lines() const {
  std::vector<std::string> lines;
  for (const auto& request : sent_) lines.push_back(request.line());
  return lines;
}

long FakeTransport::request_streamed(std::string_view method, const std::string& url,
                                     const std::vector<net::Header>& headers,
                                     const std::string* body,
                                     const std::function<void(std::string_view)>& sink) {
  Answer next;
  SentRequest request{std::string(method), url, headers,
                      body ? std::optional<std::string>(*body) : std::nullopt};
  {
    std::lock_guard lock(mutex_);
    sent_.push_back(request);
    if (!script_.empty()) {
      next = std::move(script_.front());
      script_.pop_front();
    }
  }
  // The recorded failure stands even if the client under test catches the HttpError.
  if (!next) {
    ADD_FAILURE() << "no answer scripted for " << request.line();
    throw net::HttpError("no answer scripted for " + request.line());
  }
  // Runs with the mutex released, so an answer may itself script another one without deadlock.
  net::Response response = next(request);
  sink(response.body);
  return response.status;
}

}  // namespace testbed
