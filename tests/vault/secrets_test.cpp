// Reading secrets (get_secret) and connecting to Vault as the tool starts (setup_vault).
#include "vault/secrets.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/fake_transport.h"
#include "support/kv2_answer.h"
#include "support/scripted_dialogs.h"
#include "support/testbed.h"

namespace {

using testbed::kv2_answer;

const std::string kToken = "test-root-token";

// The order of the members matters: the client takes the server's URL, and the CA variable is set
// before the client is built.
class GetSecret : public testing::Test {
 protected:
  testbed::FakeVault vault{kToken};
  testbed::ScopedEnv env{{"VAULT_CACERT", testbed::certs().ca_file}};
  vault::VaultClient client{vault.url(), kToken};
};

TEST_F(GetSecret, ReadsTheNamedFieldOfTheLatestVersion) {
  vault.put_secret("vmware/vcenter", {{"username", "old"}, {"password", "p1"}});
  vault.put_secret("vmware/vcenter", {{"username", "admin"}, {"password", ""}, {"value", "v"}});
  EXPECT_EQ(vault::get_secret(client, "vmware/vcenter", "username"), "admin");
  EXPECT_EQ(vault::get_secret(client, "vmware/vcenter", "password"), "");  // empty is no failure
  EXPECT_EQ(vault::get_secret(client, "vmware/vcenter"), "v");             // "value" by default
}

TEST_F(GetSecret, PathSegmentsAreEscaped) {
  // The log is read back to see the path as sent. Reading the value alone would not show which
  // characters were escaped.
  vault.put_secret("team a/x?y#z", {{"value", "found"}});
  EXPECT_EQ(vault::get_secret(client, "team a/x?y#z"), "found");
  EXPECT_EQ(vault.requests().back()["path"], "/v1/secret/data/team%20a/x%3Fy%23z");
}

TEST_F(GetSecret, VaultsOwnErrorsAreShownButNeverTheToken) {
  // The server was started with another token, so it answers this client with its own "permission
  // denied", which must reach the message.
  vault::VaultClient stale(vault.url(), "revoked-token-42");
  try {
    vault::get_secret(stale, "pihole", "password");
    FAIL() << "no failure";
  } catch (const vault::VaultError& e) {
    std::string text = e.what();
    EXPECT_NE(text.find("permission denied"), std::string::npos) << text;
    EXPECT_EQ(text.find("revoked-token-42"), std::string::npos) << text;
  }
}

// The same reads over a scripted Vault: what the client makes of its answers.
class ScriptedGetSecret : public testing::Test {
 protected:
  // Must stay above the client, whose constructor takes it.
  testbed::FakeTransport vault;
  vault::VaultClient client{"https://127.0.0.1:8200", kToken, std::nullopt, vault};

  // The failure text of a read that must fail.
  std::string failure(const std::string& path, const std::string& name) {
    // The text is returned from inside the catch, so getting past it means that the read did not
    // fail; that is recorded and an empty text returned.
    try {
      vault::get_secret(client, path, name);
    } catch (const vault::VaultError& e) {
      return e.what();
    }
    ADD_FAILURE() << "no failure reading " << path << " " << name;
    return {};
  }
};

TEST_F(ScriptedGetSecret, NonTextFieldsComeBackAsText) {
  // Each read takes one queued answer, so three are needed for the three fields, although the
  // answers are the same.
  for (int read = 0; read < 3; ++read) {
    vault.answer(200, kv2_answer({{"password", nullptr}, {"pin", 1234}, {"tags", {"a", "b"}}}));
  }
  EXPECT_EQ(vault::get_secret(client, "pihole", "password"), "");
  EXPECT_EQ(vault::get_secret(client, "pihole", "pin"), "1234");
  EXPECT_EQ(vault::get_secret(client, "pihole", "tags"), R"(["a","b"])");
  EXPECT_EQ(vault.lines(), std::vector<std::string>(3, "GET /v1/secret/data/pihole"));
}

TEST_F(ScriptedGetSecret, GoneLatestVersionFailsAlthoughAnOlderOneRemains) {
  struct Case {
    long status;
    std::string body;
    const char* reason;
  };
  // Three ways for the latest version to be gone: a deletion time, the destroyed flag, or null
  // data under a 200. Each must give its own reason, and each costs one request.
  for (const Case& c : {
           Case{404, kv2_answer(nullptr, "2026-01-03T00:00:00Z"), "version 2 is deleted"},
           Case{404, kv2_answer(nullptr, "", true), "version 2 is destroyed"},
           Case{200, kv2_answer(nullptr), "version 2 holds no data"},
       }) {
    vault.answer(c.status, c.body);
    std::string text = failure("pihole", "password");
    EXPECT_EQ(text,
              std::string("The latest version of the secret 'secret/pihole' is gone: ") + c.reason);
  }
  // Never a fall-back to an older version.
  EXPECT_EQ(vault.lines(), std::vector<std::string>(3, "GET /v1/secret/data/pihole"));
}

TEST_F(ScriptedGetSecret, AbsentPathAndMissingFieldAreFailuresNamingWhatIsMissing) {
  // Here the 404 has no version metadata, so the message says that there is no secret instead of
  // calling its latest version gone.
  vault.answer(404, R"({"errors":[]})");
  vault.answer(200, kv2_answer({{"password", "x"}}));
  EXPECT_EQ(failure("nothing/here", "password"), "No secret at 'secret/nothing/here' in Vault");
  EXPECT_EQ(failure("pihole", "user"), "The secret 'secret/pihole' has no field 'user'");
}

TEST(Kv2DataPath, EscapesSegmentsAndRefusesDotSegments) {
  EXPECT_EQ(vault::kv2_data_path("secret", "vmware/vcenter"), "/v1/secret/data/vmware/vcenter");
  // The slashes split the path into three segments, and each is escaped by itself, byte by byte.
  EXPECT_EQ(vault::kv2_data_path("secret", "a b/%/\xC3\xA9"), "/v1/secret/data/a%20b/%25/%C3%A9");
  // The empty path and those with "." or ".." segments are refused outright, as escaping would not
  // change a dot and the path could then resolve to another place.
  for (const char* path : {"", "..", "a/../sys", "./a"}) {
    EXPECT_THROW(vault::kv2_data_path("secret", path), vault::VaultError) << path;
  }
}

// The environment is set up so that connecting succeeds, and a test then changes the one or two
// variables it is about. The server comes first because VAULT_ADDR is taken from it.
// VAULT_NAMESPACE is removed so that a value from the developer's own shell cannot get into the
// requests.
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
    // The prompt is answered by the scripted dialogs, so a prompt that a test did not script fails
    // that test.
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
  // One entry means that the token is looked up exactly once.
  EXPECT_EQ(tokens_sent(), std::vector<std::string>{kToken});
  EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(SetupVault, RefusedTokenFailsWithoutReadingOrShowingIt) {
  // Changed through the fixture's ScopedEnv, which puts the earlier value back when the test ends.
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
  // setup_vault itself writes VAULT_TOKEN in this test. As the variable is already under the care
  // of ScopedEnv, that write is undone as well.
  env.unset("VAULT_TOKEN");
  dialogs.expect_prompt(kToken);
  setup_vault();
  // Must hold before the first call is indexed below.
  ASSERT_EQ(dialogs.calls().size(), 1u);
  EXPECT_EQ(dialogs.calls()[0].title, "Valult root token : ");
  ASSERT_NE(std::getenv("VAULT_TOKEN"), nullptr);
  EXPECT_EQ(std::string(std::getenv("VAULT_TOKEN")), kToken);
  EXPECT_EQ(out.text(), "Connected to Vault\n");
}

TEST_F(SetupVault, EmptyLineAtThePromptIsTheTokenAndIsKept) {
  env.unset("VAULT_TOKEN");
  // An empty answer is still an answer: it is sent to Vault, refused there and left in the
  // environment. A later run in this process would therefore find the variable present and not
  // prompt.
  dialogs.expect_prompt("");
  EXPECT_THROW(setup_vault(), vault::VaultError);
  ASSERT_NE(std::getenv("VAULT_TOKEN"), nullptr);
  EXPECT_EQ(std::string(std::getenv("VAULT_TOKEN")), "");
  EXPECT_EQ(tokens_sent(), std::vector<std::string>{""});
}

// Presence decides, not content: a variable set to an empty text is sent as the token, and the
// user is asked only when it is absent.
TEST_F(SetupVault, EmptyTokenVariableIsUsedWithoutPrompt) {
  env.set("VAULT_TOKEN", "");
  EXPECT_THROW(setup_vault(), vault::VaultError);
  EXPECT_TRUE(dialogs.calls().empty());
  EXPECT_EQ(tokens_sent(), std::vector<std::string>{""});
}

// The failure must name the variable to correct.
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

// No prompt is scripted, so asking for the token would fail the test. The address has to be judged
// first, or the user would type a token that cannot be used.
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
  // Connecting makes a single request, the token look-up, and that one must already carry the
  // namespace.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["headers"].value("X-Vault-Namespace", "<none>"), "team-a");
}

TEST(VaultAddress, PresentVariableWinsEvenEmptyAbsentGivesVaultsDefault) {
  // A null pointer stands for an absent variable, as getenv returns it.
  EXPECT_EQ(vault::vault_address(nullptr), "https://127.0.0.1:8200");
  EXPECT_EQ(vault::vault_address(""), "");
  EXPECT_EQ(vault::vault_address("http://127.0.0.1:8201"), "http://127.0.0.1:8201");
}

TEST(VaultAddress, MalformedAddressesAreRefusedBeforeAnyRequest) {
  // In turn: nothing at all, no scheme, a scheme other than HTTP, no host, and an empty host
  // before a path. The constructor throws, so there is no client that could send a request.
  for (const char* address : {"", "127.0.0.1:8200", "ftp://127.0.0.1", "https://", "http:///v1"}) {
    EXPECT_THROW(vault::VaultClient(address, "t"), vault::VaultError) << address;
  }
  // A trailing slash, a scheme in capitals and an IPv6 address in brackets are all accepted.
  // Nothing needs to listen there, as building a client must not throw even without a server.
  for (const char* address : {"https://127.0.0.1:8200/", "HTTP://[::1]:8200"}) {
    EXPECT_NO_THROW(vault::VaultClient(address, "t")) << address;
  }
}

}  // namespace
