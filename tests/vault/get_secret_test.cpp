/*
 * Checks how one field of a KV version 2 secret is read and how failures are worded. The first
 * fixture talks over HTTPS to a fake server, which shows the path, token and version handling end
 * to end. The second hands the client a scripted transport, so a test can queue exact answers, in
 * the order of the reads that will use them, and then compare the requests made. The path builder
 * is also tested by itself.
 */
#include <gtest/gtest.h>

#include "support/fake_transport.h"
#include "support/testbed.h"
#include "vault/secrets.h"

namespace {

const std::string kToken = "test-root-token";

// Members are built in the order they are declared: the server first, as the client needs its URL,
// then VAULT_CACERT, so that the test CA is in the environment before the client exists.
class GetSecret : public testing::Test {
 protected:
  testbed::FakeVault vault{kToken};
  testbed::ScopedEnv env{{"VAULT_CACERT", testbed::certs().ca_file}};
  vault::VaultClient client{vault.url(), kToken};
};

TEST_F(GetSecret, ReadsTheNamedFieldOfTheLatestVersion) {
  vault.put_secret("vmware/vcenter", {{"username", "old"}, {"password", "p1"}});
  // Only this second version has a "value" field, so the read without a field name also depends on
  // the latest version being used.
  vault.put_secret("vmware/vcenter", {{"username", "admin"}, {"password", ""}, {"value", "v"}});
  EXPECT_EQ(vault::get_secret(client, "vmware/vcenter", "username"), "admin");
  EXPECT_EQ(vault::get_secret(client, "vmware/vcenter", "password"), "");  // empty is no failure
  EXPECT_EQ(vault::get_secret(client, "vmware/vcenter"), "v");             // "value" by default
}

TEST_F(GetSecret, PathSegmentsAreEscaped) {
  // Unescaped, the question mark would start a query string and the hash a fragment, and the
  // server would see a shorter path. The slash stays, as it separates segments.
  vault.put_secret("team a/x?y#z", {{"value", "found"}});
  EXPECT_EQ(vault::get_secret(client, "team a/x?y#z"), "found");
  EXPECT_EQ(vault.requests().back()["path"], "/v1/secret/data/team%20a/x%3Fy%23z");
}

TEST_F(GetSecret, VaultsOwnErrorsAreShownButNeverTheToken) {
  // A second client on the same server, with a token the server does not know, so the refusal
  // comes from the server and not from the client.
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
  // Declared before the client, which is given this transport when it is built.
  testbed::FakeTransport vault;
  vault::VaultClient client{"https://127.0.0.1:8200", kToken, std::nullopt, vault};

  // Vault's answer to a read of a KV version 2 secret: `data` in version 2 of it.
  static std::string version(const nlohmann::json& data, const char* deletion_time = "",
                             bool destroyed = false) {
    return nlohmann::json{{"data",
                           {{"data", data},
                            {"metadata",
                             {{"created_time", "2026-01-02T03:04:05Z"},
                              {"custom_metadata", nullptr},
                              {"deletion_time", deletion_time},
                              {"destroyed", destroyed},
                              {"version", 2}}}}}}
        .dump();
  }
  // The failure text of a read that must fail.
  std::string failure(const std::string& path, const std::string& name) {
    // Catches VaultError alone: an exception of another type leaves the helper and fails the test.
    // A read that succeeds is recorded as a failure and gives an empty text.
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
  // One answer for each of the three reads below. The three request lines at the end show that
  // each read asks Vault again.
  for (int read = 0; read < 3; ++read) {
    vault.answer(200, version({{"password", nullptr}, {"pin", 1234}, {"tags", {"a", "b"}}}));
  }
  // A JSON null becomes an empty text, while the number and the list come back as compact JSON.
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
  // The status does not settle the case: a 200 whose data is null also counts as gone. With a 404,
  // the version metadata in the body is what sets these cases apart from an absent path.
  for (const Case& c : {
           Case{404, version(nullptr, "2026-01-03T00:00:00Z"), "version 2 is deleted"},
           Case{404, version(nullptr, "", true), "version 2 is destroyed"},
           Case{200, version(nullptr), "version 2 holds no data"},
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
  // The answers are used in the order they are queued: the 404 goes to the read of nothing/here,
  // the 200 to the read of pihole.
  vault.answer(404, R"({"errors":[]})");
  vault.answer(200, version({{"password", "x"}}));
  EXPECT_EQ(failure("nothing/here", "password"), "No secret at 'secret/nothing/here' in Vault");
  EXPECT_EQ(failure("pihole", "user"), "The secret 'secret/pihole' has no field 'user'");
}

TEST(Kv2DataPath, EscapesSegmentsAndRefusesDotSegments) {
  EXPECT_EQ(vault::kv2_data_path("secret", "vmware/vcenter"), "/v1/secret/data/vmware/vcenter");
  // Escaping works on bytes: \xC3\xA9 is one character in UTF-8 but becomes %C3%A9. A percent sign
  // becomes %25, so it cannot be taken for the start of an escape.
  EXPECT_EQ(vault::kv2_data_path("secret", "a b/%/\xC3\xA9"), "/v1/secret/data/a%20b/%25/%C3%A9");
  // Dot segments are refused because URL handling may resolve them: /v1/secret/data/a/../sys would
  // turn into /v1/secret/data/sys, another secret than the one named.
  for (const char* path : {"", "..", "a/../sys", "./a"}) {
    EXPECT_THROW(vault::kv2_data_path("secret", path), vault::VaultError) << path;
  }
}

}  // namespace
