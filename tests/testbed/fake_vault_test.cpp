// The fake Vault answers as Vault's HTTP API does for the token look-up and KV version 2 reads.
#include <gtest/gtest.h>

#include "support/testbed.h"

namespace {

using testbed::https;

// GoogleTest builds a new fixture object for each test, so every test starts its own server and
// the tokens, secrets and request log of one test cannot reach another.
class FakeVaultTest : public ::testing::Test {
 protected:
  // The token defaults to the one the server was started with, so a test names a token only where
  // the token itself matters.
  testbed::HttpsReply get(const std::string& path, const std::string& token = "root-token") {
    return https("GET", vault.url() + path, {{"X-Vault-Token", token}});
  }
  testbed::FakeVault vault{"root-token"};
};

// A token counts whether it comes in X-Vault-Token or as an Authorization bearer. An unknown
// token, an empty header and no header at all get the same 403 and the same body.
TEST_F(FakeVaultTest, TokenLookUpAcceptsOnlyKnownTokens) {
  vault.add_token("second-token");
  struct Case {
    testbed::Headers headers;
    long status;
  } cases[] = {
      {{{"X-Vault-Token", "root-token"}}, 200},
      {{{"X-Vault-Token", "second-token"}}, 200},
      {{{"Authorization", "Bearer root-token"}}, 200},
      {{{"X-Vault-Token", "wrong"}}, 403},
      {{{"X-Vault-Token", ""}}, 403},
      {{}, 403},
  };
  for (const auto& c : cases) {
    auto reply = https("GET", vault.url() + "/v1/auth/token/lookup-self", c.headers);
    // Puts the reply body into the message of a check that fails in this round of the loop; the
    // trace ends with the round.
    SCOPED_TRACE(reply.body);
    EXPECT_EQ(reply.status, c.status);
    if (c.status == 403) {
      EXPECT_EQ(reply.json(), nlohmann::json::parse(R"({"errors": ["permission denied"]})"));
    } else {
      EXPECT_EQ(reply.json()["data"]["policies"], nlohmann::json::array({"root"}));
    }
  }
}

TEST_F(FakeVaultTest, ReadsTheLatestVersionOfASecret) {
  vault.put_secret("vmware/vcenter", {{"username", "old"}, {"password", "p0"}});
  // A second write to the same path adds version 2 and leaves version 1 in place, which the read
  // with ?version=1 below relies on. The empty password must come back as an empty string, not
  // vanish.
  vault.put_secret("vmware/vcenter", {{"username", "admin"}, {"password", ""}});

  auto reply = get("/v1/secret/data/vmware/vcenter");
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.header("Content-Type").value_or(""), "application/json; charset=utf-8");
  auto body = reply.json();
  EXPECT_EQ(body["data"]["data"], nlohmann::json({{"username", "admin"}, {"password", ""}}));
  const auto& meta = body["data"]["metadata"];
  EXPECT_EQ(meta["version"], 2);
  EXPECT_EQ(meta["deletion_time"], "");
  EXPECT_EQ(meta["destroyed"], false);
  EXPECT_TRUE(meta["custom_metadata"].is_null());
  EXPECT_FALSE(meta["created_time"].get<std::string>().empty());

  EXPECT_EQ(get("/v1/secret/data/vmware/vcenter?version=1").json()["data"]["data"]["username"],
            "old");
}

TEST_F(FakeVaultTest, RefusesReadsWithABadTokenAndAnswers404ForAnAbsentPath) {
  vault.put_secret("pihole", {{"password", "x"}});

  auto refused = get("/v1/secret/data/pihole", "wrong");
  EXPECT_EQ(refused.status, 403);
  // The value is searched for with its JSON quotes, so a bare letter x elsewhere in the body would
  // not count as a leak.
  EXPECT_EQ(refused.body.find("\"x\""), std::string::npos);

  // A path never written and version 9 of a secret that has one version give the same answer: 404
  // with an empty error list.
  for (const char* path : {"/v1/secret/data/absent", "/v1/secret/data/pihole?version=9"}) {
    auto absent = get(path);
    EXPECT_EQ(absent.status, 404) << path;
    EXPECT_EQ(absent.json(), nlohmann::json::parse(R"({"errors": []})")) << path;
  }
}

TEST_F(FakeVaultTest, ASoftDeletedLatestVersionIs404WithMetadataWhileOlderOnesRemain) {
  vault.put_secret("pihole", {{"password", "v1"}});
  vault.put_secret("pihole", {{"password", "v2"}});
  vault.delete_latest("pihole");

  // The status alone does not tell a deleted version from an absent path, as both are 404. The
  // body does: here it still carries the metadata of version 2, with null in place of the secret's
  // fields.
  auto latest = get("/v1/secret/data/pihole");
  EXPECT_EQ(latest.status, 404);
  auto body = latest.json();
  EXPECT_TRUE(body["data"]["data"].is_null());
  EXPECT_EQ(body["data"]["metadata"]["version"], 2);
  EXPECT_NE(body["data"]["metadata"]["deletion_time"], "");

  auto older = get("/v1/secret/data/pihole?version=1");
  EXPECT_EQ(older.status, 200);
  EXPECT_EQ(older.json()["data"]["data"]["password"], "v1");

  // A new version after the deletion is readable again.
  vault.put_secret("pihole", {{"password", "v3"}});
  EXPECT_EQ(get("/v1/secret/data/pihole").json()["data"]["data"]["password"], "v3");
}

TEST_F(FakeVaultTest, RecordsEveryRequestWithItsHeaders) {
  get("/v1/auth/token/lookup-self");
  // Sent without get(), which would add a token and takes no other headers. A request without a
  // token must be logged like one that has it.
  https("GET", vault.url() + "/v1/secret/data/x", {{"X-Vault-Namespace", "team"}});

  auto seen = vault.requests();
  // Stops the test here on a wrong count, as the lines below index both entries.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0]["method"], "GET");
  EXPECT_EQ(seen[0]["path"], "/v1/auth/token/lookup-self");
  EXPECT_EQ(seen[0]["headers"]["X-Vault-Token"], "root-token");
  EXPECT_EQ(seen[1]["headers"]["X-Vault-Namespace"], "team");
}

}  // namespace
