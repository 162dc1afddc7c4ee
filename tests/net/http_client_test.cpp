/*
 * Drives the HTTP client over real connections to a Python echo server, started once for the
 * fixture and shared by its tests, and to a silent peer that some tests create for themselves.
 * Clients are built inside the tests, so cookies, counters and limits do not leak from one test to
 * the next. Refusals are checked by catching net::HttpError and matching its text, with a recorded
 * failure right after the call in case nothing was thrown. The last two tests need no server: they
 * cover where the trusted CAs come from.
 */
#include "net/http_client.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/interrupt.h"
#include "echo_server.h"
#include "support/silent_peer.h"
#include "terminal/interrupt.h"

namespace {

using nettest::EchoServer;
using testbed::SilentPeer;

// Adds the test CA as an extra CA file and no extra directory; without it the echo server's
// certificate is refused, as the "unknown CA" case shows.
net::TrustOptions test_trust() { return {{testbed::certs().ca_file}, {}}; }

// 64 bits wide from the start, so products such as 64 * kMiB (67,108,864) and sums with it are
// computed in 64 bits.
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// Short bounds, so that a test waits a second or two where vcsm waits 30 s or 5 minutes.
net::PeerOptions short_limits() {
  // The minimum-speed fields keep their defaults; the test of that rule sets them itself.
  return {.name = "Test peer", .connect_seconds = 1, .stall_seconds = 1, .max_answer_bytes = kMiB};
}

// The server process is started before the fixture's first test and stopped after its last, so its
// state outlives a single test: count requests on the client.
class HttpClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new EchoServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static EchoServer* server_;
};
EchoServer* HttpClientTest::server_ = nullptr;

// Sends one request and returns the server's JSON account of what it received. A null body sends
// none. The status check is an EXPECT because ASSERT cannot be used in a function that returns a
// value; a body that is not JSON makes parse throw, which fails the calling test.
nlohmann::json echo(net::HttpClient& http, const std::string& method, const std::string& url,
                    const std::vector<net::Header>& headers, const std::string* body) {
  net::Response response = http.request(method, url, headers, body);
  EXPECT_EQ(response.status, 200);
  return nlohmann::json::parse(response.body);
}

TEST_F(HttpClientTest, SendsMethodHeadersAndBody) {
  net::HttpClient http(test_trust());
  struct Case {
    std::string method;
    std::optional<std::string> body;
  };
  // POST appears with and without a body, so the body must follow from the pointer passed and not
  // from the method.
  for (const Case& c : std::vector<Case>{{"GET", std::nullopt},
                                         {"POST", R"({"password":"x"})"},
                                         {"PATCH", R"({"config":{}})"},
                                         {"DELETE", std::nullopt},
                                         {"POST", std::nullopt}}) {
    SCOPED_TRACE(c.method);
    // The pointer refers into the case itself, which outlives the call.
    auto seen = echo(http, c.method, server_->url("/echo?q=1"),
                     {{"X-Test-Header", "value with spaces"}, {"Content-Type", "application/json"}},
                     c.body ? &*c.body : nullptr);
    EXPECT_EQ(seen["method"], c.method);
    EXPECT_EQ(seen["path"], "/echo?q=1");
    // The server reports header names in lower case, so the lookups here must be lower case too.
    EXPECT_EQ(seen["headers"]["x-test-header"], "value with spaces");
    EXPECT_EQ(seen["body"], c.body.value_or(""));
    // An Expect header would ask the server for an interim 100 answer before the body is sent,
    // which can cost a round trip or a wait.
    EXPECT_FALSE(seen["headers"].contains("expect"));
  }
}

TEST_F(HttpClientTest, CarriesCookiesToLaterRequestsOverOneConnection) {
  net::HttpClient http(test_trust());
  // The cookie store starts empty; the value checked below can only come from the first answer.
  EXPECT_FALSE(http.cookie("session"));
  net::Response set = http.request("GET", server_->url("/set-cookie"), {});
  net::Response next = http.request("GET", server_->url("/echo"), {});
  EXPECT_EQ(nlohmann::json::parse(next.body)["headers"]["cookie"], "session=abc123");
  EXPECT_EQ(http.cookie("session"), "abc123");

  const net::TransferStats& stats = http.stats();
  EXPECT_EQ(stats.requests, 2u);
  EXPECT_EQ(stats.connections, 1u);  // the second request reused the first connection
  // Only body bytes are counted: the two body lengths add up exactly, with no headers included.
  EXPECT_EQ(stats.bytes_received, set.body.size() + next.body.size());
}

TEST_F(HttpClientTest, RefusesUnverifiedPeers) {
  struct Case {
    const char* what;
    net::TrustOptions trust;
    std::string url;
  };
  const std::string port = std::to_string(server_->port());
  // The first case trusts no extra CA; the second trusts the right CA but connects by an IP
  // address the certificate does not name. Both carry a token in the query and another in a
  // header, so the error text can be searched for either.
  for (const Case& c : std::vector<Case>{{"unknown CA", {}, server_->url("/echo?token=s3cret")},
                                         {"name not in certificate", test_trust(),
                                          "https://127.0.0.1:" + port + "/echo?token=s3cret"}}) {
    SCOPED_TRACE(c.what);
    net::HttpClient http(c.trust);
    try {
      http.request("GET", c.url, {{"X-Vault-Token", "hidden-token"}});
      ADD_FAILURE() << "the request went through";
    } catch (const net::HttpError& error) {
      std::string text = error.what();
      // The expected host is taken from the case's own URL, since the two cases reach the same
      // server under different names.
      EXPECT_NE(text.find(c.url.find("127.0.0.1") != std::string::npos ? "127.0.0.1" : "localhost"),
                std::string::npos)
          << text;
      EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
      EXPECT_EQ(text.find("hidden-token"), std::string::npos) << text;
    }
  }
}

TEST_F(HttpClientTest, RefusesHeaderValuesThatWouldSplitTheRequest) {
  net::HttpClient http(test_trust());
  try {
    // The CR LF inside the value would end the X-Token line and make X-Evil a header of its own.
    http.request("GET", server_->url("/echo"), {{"X-Token", "secret\r\nX-Evil: 1"}});
    ADD_FAILURE() << "the request went through";
  } catch (const net::HttpError& error) {
    EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos) << error.what();
  }
  // The refusal comes before the request is counted, and the message must not repeat the value.
  EXPECT_EQ(http.stats().requests, 0u);
}

TEST_F(HttpClientTest, HostilePeersFailNamingThePeerAndItsAddress) {
  SilentPeer silent;
  const std::string silent_address = "127.0.0.1:" + std::to_string(silent.port());
  const std::string echo_address = "localhost:" + std::to_string(server_->port());
  struct Case {
    const char* what;
    std::string url;
    std::string address;
    std::string cause;  // a part of the failure text
    // Cases that leave this out keep the 1 s bound; only the gzip case raises it, so that the size
    // limit and not the stall bound ends it.
    long stall_seconds = 1;
  };
  for (const Case& c : std::vector<Case>{
           {"TLS handshake never completes", "https://" + silent_address + "/", silent_address,
            "timeout"},
           {"plain HTTP answer never comes", "http://" + silent_address + "/", silent_address,
            "too slow"},
           {"HTTPS answer never comes", server_->url("/hang"), echo_address, "too slow"},
           {"gzip bomb", server_->url("/body?encoding=gzip&size=" + std::to_string(64 * kMiB)),
            echo_address, "larger than 1 MiB (decoded)", 60},  // the server packs it slowly
           {"4 MB header line", server_->url("/long-header"), echo_address,
            "header is too large"}}) {
    SCOPED_TRACE(c.what);
    net::PeerOptions limits = short_limits();
    limits.stall_seconds = c.stall_seconds;
    // A new client for each case keeps the byte count below to that case alone: at most 1,048,576
    // + 65,536 = 1,114,112 bytes, against the 67,108,864 the gzip answer would decode to.
    net::HttpClient http(test_trust(), limits);
    try {
      http.request("GET", c.url, {});
      ADD_FAILURE() << "the request went through";
    } catch (const net::HttpError& error) {
      std::string text = error.what();
      // Searching backwards from position 0 can only match at the start, so this checks a prefix.
      EXPECT_EQ(text.rfind("Test peer at " + c.address + ": ", 0), 0u) << text;
      EXPECT_NE(text.find(c.cause), std::string::npos) << text;
    }
    // Inflating stopped at the limit: memory never held the bomb.
    EXPECT_LE(http.stats().bytes_received, kMiB + 64 * 1024);
  }
}

TEST_F(HttpClientTest, TheSizeLimitIsOnTheDecodedAnswer) {
  struct Case {
    const char* encoding;
    std::uint64_t size;
    bool fits;
  };
  // One client serves all the cases, so an answer refused for its size must leave it usable: the
  // fourth case succeeds right after the third fails. The limit is inclusive: 1,048,576 bytes pass
  // and 1,048,577 do not.
  net::HttpClient http(test_trust(), short_limits());
  for (const Case& c : std::vector<Case>{{"gzip", 1000, true},
                                         {"gzip", kMiB, true},
                                         {"gzip", kMiB + 1, false},
                                         {"identity", kMiB, true},
                                         {"identity", kMiB + 1, false}}) {
    SCOPED_TRACE(std::string(c.encoding) + " " + std::to_string(c.size));
    std::string url = server_->url("/body?encoding=" + std::string(c.encoding) +
                                   "&size=" + std::to_string(c.size));
    if (c.fits) {
      net::Response response = http.request("GET", url, {});
      EXPECT_EQ(response.body, std::string(c.size, 'a'));
    } else {
      EXPECT_THROW(http.request("GET", url, {}), net::HttpError);
    }
  }
}

TEST_F(HttpClientTest, ASlowAnswerThatKeepsComingIsNotAStall) {
  // The speed floor stays at its default here, and 10 bytes a second for 2.5 s must not trip it.
  net::HttpClient http(test_trust(), short_limits());
  // 2.5 s in all, longer than the 1 s stall limit, but a byte every 0.1 s.
  net::Response response = http.request("GET", server_->url("/trickle?size=25&interval=0.1"), {});
  EXPECT_EQ(response.body, std::string(25, 'a'));
}

// Once an answer arrives it must keep a minimum speed; the wait before it starts is the
// stall bound's alone. A 1 s span and 1 KiB/s stand for vcsm's 30 s here.
TEST_F(HttpClientTest, AnAnswerThatTricklesFailsButOneThatStartsLateDoesNot) {
  struct Case {
    const char* what;
    std::string query;
    bool fails;
  };
  for (const Case& c : std::vector<Case>{
           // 10 bytes a second: no stall, but far below the minimum speed.
           {"trickle", "size=40&interval=0.1", true},
           {"late start, then a trickle", "size=40&interval=0.1&delay=1.5", true},
           // 1.5 s before the first byte is longer than a span, but the answer then comes.
           {"late start", "size=4096&chunk=4096&interval=0&delay=1.5", false},
           // About 3 KiB a second for 2 s: slow, but above the minimum.
           {"slow but steady", "size=6000&chunk=300&interval=0.1", false}}) {
    SCOPED_TRACE(c.what);
    net::PeerOptions limits = short_limits();
    // Longer than the 1.5 s delay, so a late start does not end as a stall and the failures below
    // come from the speed rule alone.
    limits.stall_seconds = 5;
    limits.min_speed_seconds = 1;
    limits.min_bytes_per_second = 1024;
    net::HttpClient http(test_trust(), limits);
    const std::string url = server_->url("/trickle?" + c.query);
    if (!c.fails) {
      EXPECT_EQ(http.request("GET", url, {}).status, 200);
      continue;
    }
    try {
      http.request("GET", url, {});
      ADD_FAILURE() << "the trickle was accepted";
    } catch (const net::HttpError& error) {
      // The whole text is compared: 1024 bytes must be shown as 1 KiB/s, and the span as 1 s.
      EXPECT_EQ(std::string(error.what()),
                "Test peer at localhost:" + std::to_string(server_->port()) +
                    ": the answer arrives too slowly (less than 1 KiB/s over 1 s)");
    }
  }
}

TEST_F(HttpClientTest, InterruptAbortsATransferAtEveryStepAndTheClientStaysUsable) {
  SilentPeer silent;
  struct Case {
    const char* what;
    std::string url;
  };
  // Without a handler, SIGINT's default action would end the test process.
  terminal::install_interrupt_handler();
  for (const Case& c : std::vector<Case>{
           {"in the TLS handshake", "https://127.0.0.1:" + std::to_string(silent.port()) + "/"},
           {"waiting for the answer", server_->url("/hang")},
           {"while the answer trickles in", server_->url("/trickle?size=100&interval=0.05")}}) {
    SCOPED_TRACE(c.what);
    net::HttpClient http(test_trust());  // vcsm's own bounds: only the interrupt ends these
    base::clear_interrupt();
    // Taken here because pthread_self() inside the lambda would name the interrupting thread.
    pthread_t main_thread = pthread_self();
    std::thread interrupter([main_thread] {
      // Gives the request time to reach the step under test; the trickle lasts about 100 * 0.05 =
      // 5 s, so it is still running.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      pthread_kill(main_thread, SIGINT);  // as Ctrl-C does, to the thread blocked in the transfer
    });
    EXPECT_THROW(http.request("GET", c.url, {}), base::Interrupted);
    // Joined before the thread object goes out of scope, since destroying a joinable std::thread
    // terminates the process.
    interrupter.join();
    // Throwing Interrupted must also use up the request, or the next transfer on this client would
    // be cut short too.
    EXPECT_FALSE(base::interrupt_requested());
    EXPECT_EQ(echo(http, "GET", server_->url("/echo"), {}, nullptr)["method"], "GET");
  }
  // Puts the default action back, so Ctrl-C ends the test program again in later tests.
  signal(SIGINT, SIG_DFL);
}

TEST(TrustFromEnvironment, ReadsTheStandardAndNamedVariables) {
  setenv("SSL_CERT_FILE", "/a/ca.pem", 1);
  setenv("SSL_CERT_DIR", "/d1:/d2", 1);
  setenv("VCSM_TEST_CACERT", "/b/vault.pem", 1);
  // The standard file comes first, then the named variables; the unset one adds no entry. The
  // directory list is split at its colon.
  net::TrustOptions trust = net::trust_from_environment({"VCSM_TEST_CACERT", "VCSM_TEST_UNSET"});
  // Cleared before the checks, so the made-up paths do not reach later tests.
  unsetenv("SSL_CERT_FILE");
  unsetenv("SSL_CERT_DIR");
  unsetenv("VCSM_TEST_CACERT");
  EXPECT_EQ(trust.extra_ca_files, (std::vector<std::string>{"/a/ca.pem", "/b/vault.pem"}));
  EXPECT_EQ(trust.extra_ca_dirs, (std::vector<std::string>{"/d1", "/d2"}));
}

TEST(HttpClientTrust, AnUnreadableCaFileIsAFailureNamingIt) {
  try {
    // The constructor itself must throw: no request is ever made.
    net::HttpClient http(net::TrustOptions{{"/nonexistent/ca.pem"}, {}});
    ADD_FAILURE() << "accepted a missing CA file";
  } catch (const net::HttpError& error) {
    EXPECT_NE(std::string(error.what()).find("/nonexistent/ca.pem"), std::string::npos);
  }
}

}  // namespace
