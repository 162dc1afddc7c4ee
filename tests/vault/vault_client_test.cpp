// What VaultClient makes of Vault's answers, over a scripted Vault; a Vault reached over
// plain http:// (a dev server, or TLS ended by a local proxy), which is only allowed on this
// machine; and a Vault that never answers.
#include "vault/vault_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "support/fake_transport.h"
#include "support/silent_peer.h"
#include "support/testbed.h"

namespace {

const std::string kClientToken = "s.secret-token-7";

class ScriptedVault : public testing::Test {
 protected:
  testbed::FakeTransport vault;
  vault::VaultClient client{"https://127.0.0.1:8200/", kClientToken, "team-a", vault};

  std::string failure(const std::function<void()>& call) {
    try {
      call();
    } catch (const vault::VaultError& e) {
      std::string text = e.what();
      EXPECT_EQ(text.find(kClientToken), std::string::npos) << text;
      EXPECT_EQ(text.find("secret-page"), std::string::npos) << text;  // a body is never quoted
      return text;
    }
    ADD_FAILURE() << "no failure";
    return {};
  }
};

TEST_F(ScriptedVault, EveryRequestCarriesTokenAndNamespace) {
  vault.answer(200, R"({"data":{"id":"x"}})");
  EXPECT_TRUE(client.is_authenticated());
  ASSERT_EQ(vault.sent().size(), 1u);
  const auto& request = vault.sent()[0];
  EXPECT_EQ(request.url, "https://127.0.0.1:8200/v1/auth/token/lookup-self");
  EXPECT_EQ(request.method, "GET");
  EXPECT_FALSE(request.body);
  EXPECT_EQ(request.header("X-Vault-Token"), kClientToken);
  EXPECT_EQ(request.header("X-Vault-Namespace"), "team-a");
}

TEST_F(ScriptedVault, TokenCheckAcceptsRefusesOrFails) {
  struct Case {
    long status;
    const char* body;
    std::optional<bool> accepted;  // nullopt: a failure
    const char* text;
  };
  for (const Case& c : {
           Case{200, R"({"data":{}})", true, ""},
           Case{204, "", true, ""},
           Case{401, R"({"errors":["missing client token"]})", false, ""},
           Case{403, R"({"errors":["permission denied"]})", false, ""},
           Case{500, R"({"errors":["internal error","try later"]})", std::nullopt,
                "Vault could not check the token: internal error; try later (HTTP status 500)"},
           Case{502, "<html>secret-page</html>", std::nullopt,
                "Vault could not check the token: HTTP status 502"},
       }) {
    SCOPED_TRACE(c.status);
    vault.answer(c.status, c.body);
    if (c.accepted) {
      EXPECT_EQ(client.is_authenticated(), *c.accepted);
    } else {
      EXPECT_EQ(failure([&] { client.is_authenticated(); }), c.text);
    }
  }
}

TEST_F(ScriptedVault, SecretReadFailures) {
  struct Case {
    long status;
    const char* body;
    const char* text;
  };
  for (const Case& c : {
           Case{403, R"({"errors":["permission denied"]})",
                "Vault refused reading the secret 'secret/pihole': permission denied (HTTP status "
                "403)"},
           Case{503, "<html>secret-page</html>",
                "Vault refused reading the secret 'secret/pihole': HTTP status 503"},
           Case{200, "<html>secret-page</html>",
                "Vault's answer for the secret 'secret/pihole' is not JSON"},
           Case{200, "", "Vault's answer for the secret 'secret/pihole' is not JSON"},
           Case{200, R"({"data":{}})",
                "Vault's answer for the secret 'secret/pihole' holds no data.data"},
           Case{200, R"({"data":{"data":"text","metadata":{}}})",
                "Vault's answer for the secret 'secret/pihole' holds no data.data"},
       }) {
    SCOPED_TRACE(c.body);
    vault.answer(c.status, c.body);
    EXPECT_EQ(failure([&] { client.read_secret_version("secret", "pihole"); }), c.text);
  }
}

TEST_F(ScriptedVault, ATransferFailureComesThroughAsItIs) {
  vault.answer([](const testbed::SentRequest&) -> net::Response {
    throw net::HttpError("Vault at 127.0.0.1:8200: Connection refused");
  });
  EXPECT_THROW(client.read_secret_version("secret", "pihole"), net::HttpError);
}

// Answers one HTTP request on 127.0.0.1 with 200 and `body`, and keeps the request head.
class OneShotServer {
 public:
  explicit OneShotServer(std::string body) : body_(std::move(body)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ADD_FAILURE() << "cannot listen on 127.0.0.1";
      return;
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~OneShotServer() {
    ::shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  const std::string& head() const { return head_; }  // read after the request returned

 private:
  void serve() {
    int conn = ::accept(listener_, nullptr, nullptr);
    if (conn < 0) return;
    char buffer[4096];
    while (head_.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::read(conn, buffer, sizeof buffer);
      if (n <= 0) break;
      head_.append(buffer, static_cast<std::size_t>(n));
    }
    std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                         std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
    (void)!::write(conn, answer.data(), answer.size());
    ::close(conn);
  }

  std::string body_;
  int listener_ = -1;
  int port_ = 0;
  std::string head_;
  std::thread thread_;
};

TEST(VaultOverPlainHttp, TokenCheckWorksAndTakesNoProxy) {
  OneShotServer server(R"({"data":{"id":"x"}})");
  // A proxy would read the token in clear; this one would only refuse the connection.
  testbed::SilentPeer proxy;
  const std::string proxy_url = "http://127.0.0.1:" + std::to_string(proxy.port());
  testbed::ScopedEnv env{{"http_proxy", proxy_url},
                         {"HTTP_PROXY", proxy_url},
                         {"all_proxy", proxy_url},
                         {"no_proxy", std::nullopt},
                         {"NO_PROXY", std::nullopt}};
  vault::VaultClient client(server.url() + "/", "plain-token");
  EXPECT_TRUE(client.is_authenticated());
  EXPECT_EQ(server.head().rfind("GET /v1/auth/token/lookup-self HTTP/1.1\r\n", 0), 0u)
      << server.head();
}

TEST(VaultOverPlainHttp, OnlyToThisMachineAndRefusedBeforeTheTokenIsSent) {
  for (const char* address : {"http://127.0.0.1:8200", "http://127.9.8.7:8200/",
                              "http://[::1]:8200", "http://localhost:8200", "HTTP://LocalHost"}) {
    EXPECT_NO_THROW(vault::VaultClient(address, "t")) << address;
  }
  // The constructor refuses, so no request can carry the token. The address is named, user
  // info (which may hold a password) masked.
  struct Refused {
    const char* address;
    const char* shown;
  };
  for (const Refused& c : std::vector<Refused>{
           {"http://vault.example.lan:8200", "http://vault.example.lan:8200"},
           {"http://10.0.0.5:8200", "http://10.0.0.5:8200"},
           {"http://128.0.0.1", "http://128.0.0.1"},
           {"http://[::2]:8200", "http://[::2]:8200"},
           {"http://[::ffff:10.0.0.5]", "http://[::ffff:10.0.0.5]"},
           {"http://localhost.example.lan", "http://localhost.example.lan"},
           {"http://127.0.0.1@vault.example.lan", "http://(user info)@vault.example.lan"},
           {"http://admin:S3cret@vault.example.lan:8200/v1",
            "http://(user info)@vault.example.lan:8200/v1"},
           {"http://admin:S3/cret@vault.example.lan", "http://(user info)@vault.example.lan"},
           {"http://127.0.0.1.example.lan", "http://127.0.0.1.example.lan"}}) {
    try {
      vault::VaultClient client(c.address, "plain-token");
      ADD_FAILURE() << "accepted " << c.address;
    } catch (const vault::VaultError& error) {
      std::string text = error.what();
      EXPECT_NE(text.find(std::string("'") + c.shown + "'"), std::string::npos) << text;
      EXPECT_NE(text.find("https://"), std::string::npos) << text;
      EXPECT_EQ(text.find("plain-token"), std::string::npos) << text;
      EXPECT_EQ(text.find("cret"), std::string::npos) << text;
    }
  }
  // Not a URL Vault speaks: named the same way.
  try {
    vault::VaultClient client("ftp://admin:S3cret@vault.example.lan", "plain-token");
    ADD_FAILURE() << "accepted ftp://";
  } catch (const vault::VaultError& error) {
    EXPECT_STREQ(error.what(),
                 "The Vault address 'ftp://(user info)@vault.example.lan' is not an http:// or "
                 "https:// URL");
  }
}

TEST(VaultPeer, ASilentVaultFailsNamingVaultAndItsAddress) {
  testbed::SilentPeer silent;
  const std::string address = "127.0.0.1:" + std::to_string(silent.port());
  for (const std::string scheme : {"https://", "http://"}) {  // no handshake; no answer
    SCOPED_TRACE(scheme);
    vault::VaultClient client(scheme + address, "t", std::nullopt, {},
                              {.name = "Vault", .connect_seconds = 1, .stall_seconds = 1});
    try {
      client.is_authenticated();
      ADD_FAILURE() << "Vault answered";
    } catch (const net::HttpError& error) {
      EXPECT_EQ(std::string(error.what()).rfind("Vault at " + address + ": ", 0), 0u)
          << error.what();
    }
  }
}

}  // namespace
