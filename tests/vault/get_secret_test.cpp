#include <gtest/gtest.h>

#include "support/testbed.h"
#include "vault/secrets.h"

namespace {

const std::string kToken = "test-root-token";

class GetSecret : public testing::Test {
 protected:
  testbed::FakeVault vault{kToken};
  testbed::ScopedEnv env{{"VAULT_CACERT", testbed::certs().ca_file}};
  vault::VaultClient client{vault.url(), kToken};

  // The failure text of a read that must fail.
  std::string failure(const std::string& path, const std::string& name) {
    try {
      vault::get_secret(client, path, name);
    } catch (const vault::VaultError& e) {
      return e.what();
    }
    ADD_FAILURE() << "no failure reading " << path << " " << name;
    return {};
  }
};

TEST_F(GetSecret, ReadsTheNamedFieldOfTheLatestVersion) {
  vault.put_secret("vmware/vcenter", {{"username", "old"}, {"password", "p1"}});
  vault.put_secret("vmware/vcenter", {{"username", "admin"}, {"password", ""}, {"value", "v"}});
  EXPECT_EQ(vault::get_secret(client, "vmware/vcenter", "username"), "admin");
  EXPECT_EQ(vault::get_secret(client, "vmware/vcenter", "password"), "");  // empty is no failure
  EXPECT_EQ(vault::get_secret(client, "vmware/vcenter"), "v");             // "value" by default
}

TEST_F(GetSecret, NonTextFieldsComeBackAsText) {
  vault.put_secret("pihole", {{"password", nullptr}, {"pin", 1234}});
  EXPECT_EQ(vault::get_secret(client, "pihole", "password"), "");
  EXPECT_EQ(vault::get_secret(client, "pihole", "pin"), "1234");
}

TEST_F(GetSecret, DeletedLatestVersionFailsAlthoughAnOlderOneRemains) {
  vault.put_secret("pihole", {{"password", "v1"}});
  vault.put_secret("pihole", {{"password", "v2"}});
  vault.delete_latest("pihole");
  std::string text = failure("pihole", "password");
  EXPECT_NE(text.find("'secret/pihole'"), std::string::npos) << text;
  EXPECT_NE(text.find("deleted"), std::string::npos) << text;
  EXPECT_EQ(text.find("v1"), std::string::npos) << text;
}

TEST_F(GetSecret, AbsentPathAndMissingFieldAreFailuresNamingWhatIsMissing) {
  vault.put_secret("pihole", {{"password", "x"}});
  EXPECT_EQ(failure("nothing/here", "password"), "No secret at 'secret/nothing/here' in Vault");
  EXPECT_EQ(failure("pihole", "user"), "The secret 'secret/pihole' has no field 'user'");
}

TEST_F(GetSecret, PathSegmentsAreEscaped) {
  vault.put_secret("team a/x?y#z", {{"value", "found"}});
  EXPECT_EQ(vault::get_secret(client, "team a/x?y#z"), "found");
  EXPECT_EQ(vault.requests().back()["path"], "/v1/secret/data/team%20a/x%3Fy%23z");
}

TEST_F(GetSecret, VaultsOwnErrorsAreShownButNeverTheToken) {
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

TEST(Kv2DataPath, EscapesSegmentsAndRefusesDotSegments) {
  EXPECT_EQ(vault::kv2_data_path("secret", "vmware/vcenter"), "/v1/secret/data/vmware/vcenter");
  EXPECT_EQ(vault::kv2_data_path("secret", "a b/%/\xC3\xA9"), "/v1/secret/data/a%20b/%25/%C3%A9");
  for (const char* path : {"", "..", "a/../sys", "./a"}) {
    EXPECT_THROW(vault::kv2_data_path("secret", path), vault::VaultError) << path;
  }
}

}  // namespace
