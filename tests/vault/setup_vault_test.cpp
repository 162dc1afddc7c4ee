#include <gtest/gtest.h>

#include <cstdlib>

#include "support/scripted_dialogs.h"
#include "support/testbed.h"
#include "vault/secrets.h"

namespace {

const std::string kToken = "test-root-token";

class SetupVault : public testing::Test {
 protected:
  testbed::FakeVault vault{kToken};
  testbed::ScopedEnv env{{"VAULT_ADDR", vault.url()},
                         {"VAULT_TOKEN", kToken},
                         {"VAULT_CACERT", testbed::certs().ca_file},
                         {"VAULT_NAMESPACE", std::nullopt}};
  ScriptedDialogs dialogs;
  testbed::CapturedConsole out;

  // As the tool runs it: the token asked for in a masked prompt, the line on the console.
  std::unique_ptr<vault::VaultClient> setup_vault() {
    return vault::setup_vault(
        [this](const std::string& label) { return dialogs.masked_prompt(label); },
        [this](const std::string& line) { out.console.plain(line); });
  }

  // The token look-ups that reached Vault, as the X-Vault-Token header values.
  std::vector<std::string> tokens_sent() const {
    std::vector<std::string> tokens;
    for (const auto& request : vault.requests()) {
      EXPECT_EQ(request["path"], "/v1/auth/token/lookup-self");
      tokens.push_back(request["headers"].value("X-Vault-Token", "<none>"));
    }
    return tokens;
  }
};

TEST_F(SetupVault, AcceptedTokenFromEnvironmentConnectsWithoutPrompt) {
  auto client = setup_vault();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(out.text(), "Connected to Vault\n");
  EXPECT_EQ(tokens_sent(), std::vector<std::string>{kToken});
  EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(SetupVault, RefusedTokenFailsWithoutReadingOrShowingIt) {
  env.set("VAULT_TOKEN", "wrong-token-123");
  try {
    setup_vault();
    FAIL() << "no failure";
  } catch (const vault::VaultError& e) {
    EXPECT_STREQ(e.what(), "Failed to authenticate with Vault");
  }
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(tokens_sent(), std::vector<std::string>{"wrong-token-123"});  // no secret read
}

TEST_F(SetupVault, AbsentTokenIsAskedOnceAndWrittenIntoTheEnvironment) {
  env.unset("VAULT_TOKEN");
  dialogs.expect_prompt(kToken);
  setup_vault();
  ASSERT_EQ(dialogs.calls().size(), 1u);
  EXPECT_EQ(dialogs.calls()[0].title, "Valult root token : ");
  ASSERT_NE(std::getenv("VAULT_TOKEN"), nullptr);
  EXPECT_EQ(std::string(std::getenv("VAULT_TOKEN")), kToken);
  EXPECT_EQ(out.text(), "Connected to Vault\n");
}

TEST_F(SetupVault, EmptyLineAtThePromptIsTheTokenAndIsKept) {
  env.unset("VAULT_TOKEN");
  dialogs.expect_prompt("");
  EXPECT_THROW(setup_vault(), vault::VaultError);
  ASSERT_NE(std::getenv("VAULT_TOKEN"), nullptr);
  EXPECT_EQ(std::string(std::getenv("VAULT_TOKEN")), "");
  EXPECT_EQ(tokens_sent(), std::vector<std::string>{""});
}

TEST_F(SetupVault, EmptyTokenVariableIsUsedWithoutPrompt) {
  env.set("VAULT_TOKEN", "");
  EXPECT_THROW(setup_vault(), vault::VaultError);
  EXPECT_TRUE(dialogs.calls().empty());
  EXPECT_EQ(tokens_sent(), std::vector<std::string>{""});
}

TEST_F(SetupVault, EmptyAddressIsAClearFailureNotTheDefault) {
  env.set("VAULT_ADDR", "");
  try {
    setup_vault();
    FAIL() << "no failure";
  } catch (const vault::VaultError& e) {
    EXPECT_NE(std::string(e.what()).find("VAULT_ADDR"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(vault.requests().empty());
}

TEST_F(SetupVault, RefusedAddressIsReportedBeforeTheTokenIsAskedFor) {
  env.unset("VAULT_TOKEN");
  env.set("VAULT_ADDR", "http://vault.invalid:8200");  // never resolves
  EXPECT_THROW(setup_vault(), vault::VaultError);
  EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(SetupVault, NamespaceGoesWithTheRequest) {
  env.set("VAULT_NAMESPACE", "team-a");
  setup_vault();
  auto requests = vault.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["headers"].value("X-Vault-Namespace", "<none>"), "team-a");
}

TEST(VaultAddress, PresentVariableWinsEvenEmptyAbsentGivesVaultsDefault) {
  EXPECT_EQ(vault::vault_address(nullptr), "https://127.0.0.1:8200");
  EXPECT_EQ(vault::vault_address(""), "");
  EXPECT_EQ(vault::vault_address("http://127.0.0.1:8201"), "http://127.0.0.1:8201");
}

TEST(VaultAddress, MalformedAddressesAreRefusedBeforeAnyRequest) {
  for (const char* address : {"", "127.0.0.1:8200", "ftp://127.0.0.1", "https://", "http:///v1"}) {
    EXPECT_THROW(vault::VaultClient(address, "t"), vault::VaultError) << address;
  }
  for (const char* address : {"https://127.0.0.1:8200/", "HTTP://[::1]:8200"}) {
    EXPECT_NO_THROW(vault::VaultClient(address, "t")) << address;
  }
}

}  // namespace
