#pragma once
// A Transport that passes every request on to another and counts the round trips and the
// bytes of the answers: what the tests and benchmarks of round trips read, whatever the
// transport below (libcurl or a scripted fake).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "net/transport.h"

namespace net {

struct TrafficCounts {
  std::uint64_t requests = 0;        // sent, whether or not an answer came
  std::uint64_t bytes_received = 0;  // of the answers' bodies, as handed on
};

class CountingTransport : public Transport {
 public:
  // `inner` must outlive this.
  explicit CountingTransport(Transport& inner) : inner_(inner) {}

  long request_streamed(std::string_view method, const std::string& url,
                        const std::vector<Header>& headers, const std::string* body,
                        const std::function<void(std::string_view)>& sink) override;

  const TrafficCounts& counts() const { return counts_; }

 private:
  Transport& inner_;
  TrafficCounts counts_;
};

}  // namespace net
