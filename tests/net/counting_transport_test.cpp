// The counting decorator: requests pass through unchanged, every one is counted (a failed
// one too), and the bytes are those of the answers handed on.
#include "net/counting_transport.h"

#include <gtest/gtest.h>

#include "support/fake_transport.h"

namespace {

TEST(CountingTransport, PassesRequestsThroughAndCountsThem) {
  testbed::FakeTransport peer;
  peer.answer(200, "hello")
      .answer(503, "")
      .answer([](const testbed::SentRequest&) -> net::Response {
        throw net::HttpError("Test peer at 127.0.0.1:1: Connection refused");
      });
  net::CountingTransport counted(peer);
  const std::string body = "{}";
  const net::Response first =
      counted.request("POST", "https://127.0.0.1:1/a", {{"X-A", "1"}}, &body);
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.body, "hello");
  EXPECT_EQ(counted.request("GET", "https://127.0.0.1:1/b", {}).status, 503);
  EXPECT_THROW(counted.request("GET", "https://127.0.0.1:1/c", {}), net::HttpError);

  ASSERT_EQ(peer.sent().size(), 3u);
  EXPECT_EQ(peer.sent()[0].line(), "POST /a");
  EXPECT_EQ(peer.sent()[0].header("X-A"), "1");
  EXPECT_EQ(peer.sent()[0].body, "{}");
  EXPECT_FALSE(peer.sent()[1].body);
  EXPECT_EQ(counted.counts().requests, 3u);
  EXPECT_EQ(counted.counts().bytes_received, 5u);
}

}  // namespace
