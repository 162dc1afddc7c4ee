// The fake Pi-hole answers as Pi-hole 6 does for log-in, log-out and the configuration.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/testbed.h"

namespace {

using nlohmann::json;
using testbed::https;

// What a client must send back after logging in: the cookie is kept as a ready "sid=..." pair for
// the Cookie header, the token travels in a header of its own.
struct Session {
  std::string cookie;  // "sid=..."
  std::string csrf;
};

// GoogleTest builds a new fixture for each test, so each one starts with its own fake server, and
// session counts, stored configuration and recorded requests do not carry over.
class FakePiholeTest : public ::testing::Test {
 protected:
  std::string url(const std::string& path) const { return "https://" + pihole.host() + path; }

  // Returns the reply unchecked, so that tests can also look at refused log-ins.
  testbed::HttpsReply login(const std::string& password) {
    // Pi-hole takes the JSON body whatever its Content-Type says.
    return https("POST", url("/api/auth"), {{"Content-Type", "application/x-www-form-urlencoded"}},
                 json{{"password", password}}.dump());
  }

  // For tests that only need a valid session; a refused log-in is reported here with the reply's
  // body.
  Session open_session() {
    auto reply = login("secret");
    EXPECT_EQ(reply.status, 200) << reply.body;
    std::string cookie = reply.header("Set-Cookie").value_or("");
    // Keeps the part before the first semicolon: "sid=abc; SameSite=Lax; Path=/" becomes
    // "sid=abc". The attributes are meant for the client and are not sent back.
    return {cookie.substr(0, cookie.find(';')), reply.json()["session"]["csrf"]};
  }

  // Sends cookie and token together. The token's header name is a parameter so that tests can vary
  // its letter case.
  testbed::HttpsReply config(const std::string& method, const Session& s,
                             const std::string& body = {},
                             const char* csrf_header = "X-CSRF-Token") {
    return https(method, url("/api/config"), {{"Cookie", s.cookie}, {csrf_header, s.csrf}}, body);
  }

  testbed::FakePihole pihole{"secret"};
};

TEST_F(FakePiholeTest, LogInWithTheRightPasswordOpensASession) {
  auto refused = login("wrong");
  EXPECT_EQ(refused.status, 401);
  // The session object is compared whole, so a missing or additional member fails the test too.
  EXPECT_EQ(refused.json()["session"],
            json::parse(R"({"valid": false, "totp": false, "sid": null, "validity": -1,
                            "message": "password incorrect"})"));
  // A refused log-in must not take up one of the limited sessions.
  EXPECT_EQ(pihole.open_sessions(), 0);

  auto ok = login("secret");
  ASSERT_EQ(ok.status, 200);
  auto session = ok.json()["session"];
  EXPECT_EQ(session["valid"], true);
  EXPECT_EQ(session["message"], "password correct");
  EXPECT_EQ(session["validity"], 1800);
  EXPECT_FALSE(session["csrf"].get<std::string>().empty());
  EXPECT_TRUE(ok.json().contains("took"));
  // Ties the header to the body: the cookie carries the same sid, and Max-Age equals the validity
  // of 1800.
  EXPECT_EQ(ok.header("Set-Cookie").value_or(""),
            "sid=" + session["sid"].get<std::string>() +
                "; SameSite=Lax; Path=/; Max-Age=1800; HttpOnly");
  EXPECT_EQ(pihole.open_sessions(), 1);
}

TEST_F(FakePiholeTest, ConfigNeedsTheSessionCookieAndItsCsrfToken) {
  Session s = open_session();
  // A second live session supplies a token that is genuine but belongs to another cookie, which
  // shows that the pair is checked and not just the token's existence.
  Session other = open_session();
  struct Case {
    const char* what;
    testbed::Headers headers;
    long status;
  } cases[] = {
      {"cookie and token", {{"Cookie", s.cookie}, {"X-CSRF-Token", s.csrf}}, 200},
      {"header name in lower case", {{"Cookie", s.cookie}, {"x-csrf-token", s.csrf}}, 200},
      {"no token", {{"Cookie", s.cookie}}, 401},
      {"no cookie", {{"X-CSRF-Token", s.csrf}}, 401},
      {"token of another session", {{"Cookie", s.cookie}, {"X-CSRF-Token", other.csrf}}, 401},
      {"unknown sid", {{"Cookie", "sid=forged"}, {"X-CSRF-Token", s.csrf}}, 401},
  };
  for (const auto& c : cases) {
    // Reading needs the token as much as writing does, so each case runs with both methods. The
    // empty config object changes no key, which leaves the cases independent of their order.
    for (const char* method : {"GET", "PATCH"}) {
      SCOPED_TRACE(std::string(c.what) + " " + method);
      auto reply = https(method, url("/api/config"), c.headers, R"({"config": {}})");
      EXPECT_EQ(reply.status, c.status);
      if (c.status == 401)
        EXPECT_EQ(
            reply.json()["error"],
            json::parse(R"({"key": "unauthorized", "message": "Unauthorized", "hint": null})"));
      else
        EXPECT_TRUE(reply.json()["config"]["dns"]["hosts"].is_array());
    }
  }
}

TEST_F(FakePiholeTest, PatchReplacesTheKeysPresentAndKeepsTheRest) {
  // The starting configuration is the base of the expected one: only the three patched keys are
  // edited in it, so comparing whole documents reveals any other key that was lost or altered.
  json before = pihole.config();
  Session s = open_session();

  auto reply = config("PATCH", s,
                      R"({"config": {"dns": {"hosts": ["10.0.0.5 web.lab", "::1 v6.lab"],
                                             "cnameRecords": ["web,web.lab"],
                                             "cache": {"size": 5}}}})",
                      "x-csrf-token");
  ASSERT_EQ(reply.status, 200) << reply.body;

  json expected = before;
  expected["config"]["dns"]["hosts"] = {"10.0.0.5 web.lab", "::1 v6.lab"};
  expected["config"]["dns"]["cnameRecords"] = {"web,web.lab"};
  expected["config"]["dns"]["cache"]["size"] = 5;
  EXPECT_EQ(reply.json()["config"], expected["config"]);
  EXPECT_EQ(pihole.config(), expected);

  // Member order survives a patch, at every level.
  const std::string doc =
      R"({"config":{"dns":{"zeta":1,"hosts":[],"alpha":{"b":1,"a":2},"cnameRecords":[]},"misc":{}}})";
  // The testbed's own path replaces the stored document without cookie or token, and the session
  // opened earlier stays usable for the next patch.
  ASSERT_EQ(https("PUT", url("/_testbed/config"), {}, doc).status, 200);
  auto patched = config("PATCH", s, R"({"config": {"dns": {"hosts": ["10.0.0.1 a.lab"]}}})");
  // Plain json sorts members by name and would hide a reordering. ordered_json keeps them as
  // written, here zeta, hosts, alpha, and dumping both sides compares that order as text.
  auto want = nlohmann::ordered_json::parse(doc);
  want["config"]["dns"]["hosts"] = {"10.0.0.1 a.lab"};
  EXPECT_EQ(nlohmann::ordered_json::parse(patched.body)["config"].dump(), want["config"].dump());
}

TEST_F(FakePiholeTest, PatchRefusesInvalidHostEntriesAndChangesNothing) {
  json before = pihole.config();
  Session s = open_session();
  struct Case {
    const char* hosts;
    const char* hint;
  } cases[] = {
      {R"(["10.0.0.1 ok.lab", "10.0.0.2"])", R"(dns.hosts[1]: invalid hostname (""))"},
      {R"(["300.0.0.1 bad.lab"])", R"(dns.hosts[0]: invalid IP address ("300.0.0.1"))"},
      {R"(["   "])", R"(dns.hosts[0]: invalid IP address (""))"},
      {R"(["10.0.0.1 bad name!"])", R"(dns.hosts[0]: invalid hostname ("name!"))"},
      {R"("10.0.0.1 x.lab")", "dns.hosts: not of type array"},
  };
  // The hosts text is spliced into the body as raw JSON, which lets the last case send a string
  // where an array belongs.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hosts);
    auto reply =
        config("PATCH", s, std::string(R"({"config": {"dns": {"hosts": )") + c.hosts + "}}}");
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(
        reply.json()["error"],
        json({{"key", "bad_request"}, {"message", "Config item is invalid"}, {"hint", c.hint}}));
  }
  EXPECT_EQ(pihole.config(), before);

  // Tabs and several hosts per entry are valid.
  EXPECT_EQ(
      config("PATCH", s, R"({"config": {"dns": {"hosts": ["10.0.0.1\ta.lab  b.lab"]}}})").status,
      200);
}

TEST_F(FakePiholeTest, FailNextAnswersOnceWithTheGivenStatusAndBody) {
  Session s = open_session();
  // Prepared answers are matched by method and path, not by the order they were set up: the GET
  // below gets the 502 although the PATCH answer was prepared first. A JSON value is sent as JSON,
  // a string as the raw body.
  pihole.fail_next("PATCH", "/api/config", 403, json::parse(R"({"error": {"key": "forbidden"}})"));
  pihole.fail_next("GET", "/api/config", 502, "<html>Bad Gateway</html>");

  auto raw = config("GET", s);
  EXPECT_EQ(raw.status, 502);
  EXPECT_EQ(raw.body, "<html>Bad Gateway</html>");

  auto refused = config("PATCH", s, R"({"config": {"dns": {"hosts": []}}})");
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.json()["error"]["key"], "forbidden");
  // The prepared answer replaces the real handling, so the empty list was not stored. This check
  // relies on the initial configuration having at least one host.
  EXPECT_NE(pihole.config()["config"]["dns"]["hosts"], json::array());

  EXPECT_EQ(config("GET", s).status, 200);  // used up
}

TEST_F(FakePiholeTest, SeventeenthSessionIsRefusedUntilOneLogsOut) {
  std::vector<Session> sessions;
  for (int i = 0; i < 16; ++i) sessions.push_back(open_session());
  EXPECT_EQ(pihole.open_sessions(), 16);

  // The password is right, so the 429 comes from the 16 sessions already open.
  auto full = login("secret");
  EXPECT_EQ(full.status, 429);
  EXPECT_EQ(full.json()["error"],
            json::parse(R"({"key": "api_seats_exceeded", "message": "API seats exceeded",
                            "hint": "increase webserver.api.max_sessions"})"));

  const Session& s = sessions.front();
  // Logging out needs the token as well. This refused attempt ends nothing, which the count of 15
  // after the second one confirms.
  EXPECT_EQ(https("DELETE", url("/api/auth"), {{"Cookie", s.cookie}}).status, 401);
  auto out = https("DELETE", url("/api/auth"), {{"Cookie", s.cookie}, {"X-CSRF-Token", s.csrf}});
  EXPECT_EQ(out.status, 204);
  EXPECT_TRUE(out.body.empty());
  EXPECT_EQ(pihole.open_sessions(), 15);
  EXPECT_EQ(config("GET", s).status, 401);  // the ended session is gone
  // The seat given up by the log-out can be taken again.
  EXPECT_EQ(login("secret").status, 200);
}

TEST_F(FakePiholeTest, RecordsRequestsWithHeadersInArrivalOrderAndRawBodies) {
  pihole.set_config(json::parse(R"({"config": {"dns": {"hosts": [], "cnameRecords": []}}})"));
  Session s = open_session();
  config("GET", s, {}, "x-csrf-token");

  // Only the log-in and the GET are expected here; setting the configuration directly leaves no
  // entry among the requests.
  auto seen = pihole.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0]["method"], "POST");
  EXPECT_EQ(seen[0]["path"], "/api/auth");
  // Compared as text, not as parsed JSON, to show that the body is kept byte for byte.
  EXPECT_EQ(seen[0]["body"], R"({"password":"secret"})");
  EXPECT_EQ(seen[1]["method"], "GET");
  std::vector<std::string> names;
  // Each header is recorded as a name and value pair in a list, which keeps the order and letter
  // case that an object keyed by name could lose.
  for (const auto& h : seen[1]["headers"]) names.push_back(h[0]);
  auto cookie = std::find(names.begin(), names.end(), "Cookie");
  auto csrf = std::find(names.begin(), names.end(), "x-csrf-token");  // case kept
  ASSERT_NE(cookie, names.end());
  ASSERT_NE(csrf, names.end());
  // The iterators point into the same vector, so the smaller one arrived first: config() sends the
  // cookie ahead of the token.
  EXPECT_LT(cookie, csrf);
  EXPECT_EQ(pihole.config(),
            json::parse(R"({"config": {"dns": {"hosts": [], "cnameRecords": []}}})"));
}

}  // namespace
