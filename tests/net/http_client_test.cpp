#include "net/http_client.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "echo_server.h"
#include "net/json_body.h"
#include "terminal/interrupt.h"

namespace {

using nettest::EchoServer;
using nettest::test_certs;

net::TrustOptions test_trust() { return {{test_certs().ca_file}, {}}; }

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
  for (const Case& c : std::vector<Case>{{"GET", std::nullopt},
                                         {"POST", R"({"password":"x"})"},
                                         {"PATCH", R"({"config":{}})"},
                                         {"DELETE", std::nullopt},
                                         {"POST", std::nullopt}}) {
    SCOPED_TRACE(c.method);
    auto seen = echo(http, c.method, server_->url("/echo?q=1"),
                     {{"X-Test-Header", "value with spaces"}, {"Content-Type", "application/json"}},
                     c.body ? &*c.body : nullptr);
    EXPECT_EQ(seen["method"], c.method);
    EXPECT_EQ(seen["path"], "/echo?q=1");
    EXPECT_EQ(seen["headers"]["x-test-header"], "value with spaces");
    EXPECT_EQ(seen["body"], c.body.value_or(""));
    EXPECT_FALSE(seen["headers"].contains("expect"));
  }
}

TEST_F(HttpClientTest, CarriesCookiesToLaterRequestsOverOneConnection) {
  net::HttpClient http(test_trust());
  EXPECT_FALSE(http.cookie("session"));
  net::Response set = http.request("GET", server_->url("/set-cookie"), {});
  net::Response next = http.request("GET", server_->url("/echo"), {});
  EXPECT_EQ(nlohmann::json::parse(next.body)["headers"]["cookie"], "session=abc123");
  EXPECT_EQ(http.cookie("session"), "abc123");

  const net::TransferStats& stats = http.stats();
  EXPECT_EQ(stats.requests, 2u);
  EXPECT_EQ(stats.connections, 1u);  // the second request reused the first connection
  EXPECT_EQ(stats.bytes_received, set.body.size() + next.body.size());
}

TEST_F(HttpClientTest, RefusesUnverifiedPeers) {
  struct Case {
    const char* what;
    net::TrustOptions trust;
    std::string url;
  };
  const std::string port = std::to_string(server_->port());
  for (const Case& c : std::vector<Case>{
           {"unknown CA", {}, server_->url("/echo?token=s3cret")},
           {"name not in certificate", test_trust(), "https://127.0.0.1:" + port + "/echo?token=s3cret"}}) {
    SCOPED_TRACE(c.what);
    net::HttpClient http(c.trust);
    try {
      http.request("GET", c.url, {{"X-Vault-Token", "hidden-token"}});
      ADD_FAILURE() << "the request went through";
    } catch (const net::HttpError& error) {
      std::string text = error.what();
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
    http.request("GET", server_->url("/echo"), {{"X-Token", "secret\r\nX-Evil: 1"}});
    ADD_FAILURE() << "the request went through";
  } catch (const net::HttpError& error) {
    EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos) << error.what();
  }
  EXPECT_EQ(http.stats().requests, 0u);
}

TEST_F(HttpClientTest, InterruptAbortsATransferAndTheClientStaysUsable) {
  net::HttpClient http(test_trust(), net::Timeouts{5, 30});
  terminal::install_interrupt_handler();
  terminal::clear_interrupt();
  pthread_t main_thread = pthread_self();
  std::thread interrupter([main_thread] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pthread_kill(main_thread, SIGINT);  // as Ctrl-C does, to the thread blocked in the transfer
  });
  EXPECT_THROW(http.request("GET", server_->url("/hang"), {}), terminal::Interrupted);
  interrupter.join();
  signal(SIGINT, SIG_DFL);
  EXPECT_FALSE(terminal::interrupt_requested());
  EXPECT_EQ(echo(http, "GET", server_->url("/echo"), {}, nullptr)["method"], "GET");
}

TEST(TrustFromEnvironment, ReadsTheStandardAndNamedVariables) {
  setenv("SSL_CERT_FILE", "/a/ca.pem", 1);
  setenv("SSL_CERT_DIR", "/d1:/d2", 1);
  setenv("VCSM_TEST_CACERT", "/b/vault.pem", 1);
  net::TrustOptions trust = net::trust_from_environment({"VCSM_TEST_CACERT", "VCSM_TEST_UNSET"});
  unsetenv("SSL_CERT_FILE");
  unsetenv("SSL_CERT_DIR");
  unsetenv("VCSM_TEST_CACERT");
  EXPECT_EQ(trust.extra_ca_files, (std::vector<std::string>{"/a/ca.pem", "/b/vault.pem"}));
  EXPECT_EQ(trust.extra_ca_dirs, (std::vector<std::string>{"/d1", "/d2"}));
}

TEST(HttpClientTrust, AnUnreadableCaFileIsAFailureNamingIt) {
  try {
    net::HttpClient http(net::TrustOptions{{"/nonexistent/ca.pem"}, {}});
    ADD_FAILURE() << "accepted a missing CA file";
  } catch (const net::HttpError& error) {
    EXPECT_NE(std::string(error.what()).find("/nonexistent/ca.pem"), std::string::npos);
  }
}

TEST(JsonBody, ParsesAndKeepsMemberOrderButRefusesNonJson) {
  auto document = net::parse_json_body({200, R"({"z":1,"a":{"y":2,"b":3}})"}, "Pi-hole");
  EXPECT_EQ(net::json_body(document), R"({"z":1,"a":{"y":2,"b":3}})");
  try {
    net::parse_json_body({502, "<html>secret-page</html>"}, "Pi-hole");
    ADD_FAILURE() << "accepted HTML";
  } catch (const terminal::Failure& failure) {
    std::string text = failure.what();
    EXPECT_NE(text.find("Pi-hole"), std::string::npos) << text;
    EXPECT_NE(text.find("502"), std::string::npos) << text;
    EXPECT_EQ(text.find("secret-page"), std::string::npos) << text;
  }
}

}  // namespace
