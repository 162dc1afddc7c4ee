// What VaultClient makes of Vault's answers, over a scripted Vault.
#include "vault/vault_client.h"

#include <gtest/gtest.h>

#include "support/fake_transport.h"

namespace {

const std::string kToken = "s.secret-token-7";

class ScriptedVault : public testing::Test {
 protected:
  testbed::FakeTransport vault;
  vault::VaultClient client{"https://127.0.0.1:8200/", kToken, "team-a", vault};

  std::string failure(const std::function<void()>& call) {
    try {
      call();
    } catch (const vault::VaultError& e) {
      std::string text = e.what();
      EXPECT_EQ(text.find(kToken), std::string::npos) << text;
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
  EXPECT_EQ(request.header("X-Vault-Token"), kToken);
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

}  // namespace
