#include "pihole/dns_sync.h"

#include <gtest/gtest.h>

#include <functional>

#include "pihole/pihole_error.h"
#include "support/testbed.h"

namespace {

using Json = nlohmann::json;
using Strings = std::vector<std::string>;

const std::string kPassword = "pihole-pass";

vcenter::VmInfo vm(std::string name, Strings addresses) {
  vcenter::VmInfo info;
  info.name = std::move(name);
  info.power_state = "poweredOn";
  info.ip_addresses = std::move(addresses);
  return info;
}

// The value of every header called `name` (any case), in the order sent.
Strings header_values(const Json& request, const std::string& name) {
  Strings values;
  for (const auto& header : request["headers"]) {
    std::string key = header[0];
    if (key.size() == name.size() &&
        std::equal(key.begin(), key.end(), name.begin(),
                   [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
      values.push_back(header[1]);
    }
  }
  return values;
}

Strings header_names(const Json& request) {
  Strings names;
  for (const auto& header : request["headers"]) names.push_back(header[0]);
  return names;
}

class DnsSync : public testing::Test {
 protected:
  testbed::FakePihole pihole{kPassword};
  testbed::ScopedEnv env{{"SSL_CERT_FILE", testbed::certs().ca_file}};
  testbed::CapturedConsole out;

  vcenter::Results sync(const std::vector<vcenter::VmInfo>& vms,
                        const std::string& password = kPassword) {
    return pihole::sync_dns_records(out.console, pihole.host(), password, vms);
  }
  Strings exchanges() const {
    Strings seen;
    for (const auto& request : pihole.requests()) {
      seen.push_back(request["method"].get<std::string>() + " " +
                     request["path"].get<std::string>());
    }
    return seen;
  }
};

TEST_F(DnsSync, LogsInReadsWritesAndLogsOutWithTheExactExchanges) {
  const Json before = pihole.config();
  auto results = sync({vm("Web", {"fe80::1", "10.0.0.5"}), vm("v6only", {"fe80::2"})});

  EXPECT_EQ(results.entries(), (std::vector<std::pair<std::string, bool>>{{"Web", true}}));
  EXPECT_EQ(out.lines(),
            (Strings{"Adding DNS entries for running VMs to Pi-hole at " + pihole.host() + "...",
                     "ADD: web.home.arpa 10.0.0.5", "ADD: web,web.home.arpa"}));
  ASSERT_EQ(exchanges(), (Strings{"POST /api/auth", "GET /api/config", "PATCH /api/config",
                                  "DELETE /api/auth"}));
  const Json requests = pihole.requests();

  const Json& login = requests[0];
  EXPECT_EQ(header_values(login, "Content-Type"), Strings{"application/x-www-form-urlencoded"});
  EXPECT_EQ(Json::parse(login["body"].get<std::string>()), (Json{{"password", kPassword}}));
  EXPECT_TRUE(header_values(login, "Cookie").empty());

  // Read, write and log-out carry the session cookie, the CSRF token of the log-in and
  // the three headers in their order.
  const Strings csrf = header_values(requests[1], "x-csrf-token");
  ASSERT_EQ(csrf.size(), 1u);
  EXPECT_FALSE(csrf[0].empty());
  for (int i = 1; i <= 3; ++i) {
    const Json& request = requests[i];
    EXPECT_EQ(header_values(request, "x-csrf-token"), csrf) << i;
    EXPECT_EQ(header_values(request, "Content-Type"), Strings{"application/json"}) << i;
    EXPECT_EQ(header_values(request, "User-Agent"), Strings{"insomnia/12.3.0"}) << i;
    ASSERT_EQ(header_values(request, "Cookie").size(), 1u) << i;
    EXPECT_EQ(header_values(request, "Cookie")[0].rfind("sid=", 0), 0u) << i;
    Strings names = header_names(request);
    auto at = [&](const char* name) {
      return std::find(names.begin(), names.end(), name) - names.begin();
    };
    EXPECT_LT(at("x-csrf-token"), at("Content-Type")) << i;
    EXPECT_LT(at("Content-Type"), at("User-Agent")) << i;
  }

  // The write holds the two lists and nothing else, so no other setting can be reverted.
  Json expected = before;
  expected["config"]["dns"]["hosts"].push_back("10.0.0.5 web.home.arpa");
  expected["config"]["dns"]["cnameRecords"] = {"files,nas.lab.internal", "web,web.home.arpa"};
  EXPECT_EQ(Json::parse(requests[2]["body"].get<std::string>()),
            (Json{{"config",
                   {{"dns",
                     {{"hosts", expected["config"]["dns"]["hosts"]},
                      {"cnameRecords", expected["config"]["dns"]["cnameRecords"]}}}}}}));

  EXPECT_EQ(pihole.config(), expected);
  EXPECT_EQ(pihole.open_sessions(), 0);
  EXPECT_EQ(out.text().find(kPassword), std::string::npos);
  EXPECT_EQ(out.text().find(csrf[0]), std::string::npos);
}

struct FailureCase {
  const char* name;
  std::function<void(testbed::FakePihole&)> arrange;
  std::string password;
  std::string text;   // the start of the failure's text
  Strings exchanges;  // what reached Pi-hole
};

class DnsSyncFailure : public DnsSync, public testing::WithParamInterface<FailureCase> {};

TEST_P(DnsSyncFailure, NothingIsWrittenAfterItAndTheSessionIsClosed) {
  const FailureCase& c = GetParam();
  c.arrange(pihole);
  const Json before = pihole.config();
  try {
    sync({vm("web", {"10.0.0.5"})}, c.password);
    FAIL() << "no failure";
  } catch (const base::Failure& e) {
    std::string text = e.what();
    EXPECT_EQ(text.substr(0, c.text.size()), c.text) << text;
    EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
  }
  EXPECT_EQ(exchanges(), c.exchanges);
  EXPECT_EQ(pihole.open_sessions(), 0);
  if (std::find(c.exchanges.begin(), c.exchanges.end(), "PATCH /api/config") == c.exchanges.end()) {
    EXPECT_EQ(pihole.config(), before);
  }
  EXPECT_EQ(out.text().find(kPassword), std::string::npos);
}

const Strings kLoginOnly{"POST /api/auth"};
const Strings kReadThenLogout{"POST /api/auth", "GET /api/config", "DELETE /api/auth"};
const Strings kWriteThenLogout{"POST /api/auth", "GET /api/config", "PATCH /api/config",
                               "DELETE /api/auth"};
auto nothing = [](testbed::FakePihole&) {};
auto config_with_hosts = [](Json hosts) {
  return [hosts](testbed::FakePihole& p) {
    p.set_config({{"config", {{"dns", {{"hosts", hosts}, {"cnameRecords", Json::array()}}}}}});
  };
};
auto answer_next = [](const char* method, const char* path, int status, Json body) {
  return [=](testbed::FakePihole& p) { p.fail_next(method, path, status, body); };
};

INSTANTIATE_TEST_SUITE_P(
    Cases, DnsSyncFailure,
    testing::Values(
        FailureCase{"RefusedPassword", nothing, "wrong-pass",
                    "Pi-hole refused the log-in: password incorrect", kLoginOnly},
        FailureCase{"NoSeatLeft",
                    answer_next("POST", "/api/auth", 429,
                                {{"error",
                                  {{"key", "api_seats_exceeded"},
                                   {"message", "API seats exceeded"},
                                   {"hint", "increase webserver.api.max_sessions"}}}}),
                    kPassword,
                    "Pi-hole refused the log-in: API seats exceeded (api_seats_exceeded): "
                    "increase webserver.api.max_sessions",
                    kLoginOnly},
        FailureCase{"LoginNotJson", answer_next("POST", "/api/auth", 200, "<html>hi</html>"),
                    kPassword, "Pi-hole's answer to the log-in is not JSON", kLoginOnly},
        FailureCase{"LoginWithoutCsrf",
                    answer_next("POST", "/api/auth", 200, {{"session", {{"valid", true}}}}),
                    kPassword, "Pi-hole's answer to the log-in has no session.csrf", kLoginOnly},
        FailureCase{"ReadNotJson", answer_next("GET", "/api/config", 200, "<html>"), kPassword,
                    "Pi-hole's configuration is not JSON", kReadThenLogout},
        FailureCase{"ReadRefused",
                    answer_next("GET", "/api/config", 403,
                                {{"error", {{"key", "forbidden"}, {"message", "Forbidden"}}}}),
                    kPassword,
                    "Pi-hole refused the read of its configuration: Forbidden (forbidden)",
                    kReadThenLogout},
        FailureCase{"ReadLacksAliasList",
                    answer_next("GET", "/api/config", 200,
                                {{"config", {{"dns", {{"hosts", Json::array()}}}}}}),
                    kPassword, "Pi-hole's configuration has no config.dns.cnameRecords",
                    kReadThenLogout},
        FailureCase{"BadHostEntry", config_with_hosts({"10.0.0.1 a.lan", "10.0.0.2"}), kPassword,
                    "Pi-hole host entry '10.0.0.2'", kReadThenLogout},
        FailureCase{"RefusedWrite",
                    answer_next("PATCH", "/api/config", 400,
                                {{"error",
                                  {{"key", "bad_request"},
                                   {"message", "Config item is invalid"},
                                   {"hint", "dns.hosts[0]: invalid hostname"}}}}),
                    kPassword,
                    "Pi-hole refused the write of its configuration: Config item is invalid "
                    "(bad_request): dns.hosts[0]: invalid hostname",
                    kWriteThenLogout},
        FailureCase{"ErrorBodyWithSuccessStatus",
                    answer_next("PATCH", "/api/config", 200,
                                {{"error", {{"key", "read_only"}, {"message", "Read-only mode"}}}}),
                    kPassword, "Pi-hole refused the write of its configuration: Read-only mode",
                    kWriteThenLogout}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(DnsSync, SettingChangedBetweenReadAndWriteStaysChanged) {
  Json changed = {{"config",
                   {{"dns", {{"upstreams", {"1.1.1.1"}}, {"blocking", {{"active", false}}}}},
                    {"misc", {{"privacylevel", 2}}}}}};
  pihole.patch_after_next_read(changed);
  sync({vm("web", {"10.0.0.5"})});
  const Json after = pihole.config();
  EXPECT_EQ(after["config"]["dns"]["upstreams"], Json({"1.1.1.1"}));
  EXPECT_EQ(after["config"]["dns"]["blocking"]["active"], false);
  EXPECT_EQ(after["config"]["misc"]["privacylevel"], 2);
  EXPECT_EQ(after["config"]["dns"]["hosts"].back(), "10.0.0.5 web.home.arpa");
}

// Entries Pi-hole would refuse are never sent: the bad VM is skipped, the others written.
TEST_F(DnsSync, VmWithABadNameOrAddressIsSkippedAndTheRestIsWritten) {
  auto results =
      sync({vm("web", {"10.0.0.5"}), vm("db(1)", {"10.0.0.6"}), vm("Web Server 01", {"10.0.1.60"}),
            vm("mail", {"10.0.1.61 mail.example.com"})});
  EXPECT_EQ(results.entries(),
            (std::vector<std::pair<std::string, bool>>{
                {"web", true}, {"db(1)", false}, {"Web Server 01", false}, {"mail", false}}));
  const Strings lines = out.lines();
  ASSERT_EQ(lines.size(), 6u) << out.text();
  EXPECT_EQ(lines[1], "ADD: web.home.arpa 10.0.0.5");
  EXPECT_EQ(
      lines[2].rfind("Skipping VM 'db(1)': host name 'db(1).home.arpa' is not a valid DNS name", 0),
      0u);
  EXPECT_EQ(lines[3].rfind("Skipping VM 'Web Server 01': host name 'web server 01.home.arpa'", 0),
            0u);
  EXPECT_EQ(lines[4],
            "Skipping VM 'mail': address '10.0.1.61 mail.example.com' is not an IPv4 address");
  EXPECT_EQ(lines[5], "ADD: web,web.home.arpa");
  const Json hosts = pihole.config()["config"]["dns"]["hosts"];
  EXPECT_EQ(hosts, Json({"192.168.10.2 nas.lab.internal", "192.168.10.3 printer.lab.internal",
                         "10.0.0.5 web.home.arpa"}));
}

TEST_F(DnsSync, FailingLogOutAfterAnAcceptedWriteIsOneWarning) {
  pihole.fail_next("DELETE", "/api/auth", 500,
                   {{"error", {{"key", "internal"}, {"message", "Internal error"}}}});
  auto results = sync({vm("web", {"10.0.0.5"})});
  EXPECT_EQ(results.entries(), (std::vector<std::pair<std::string, bool>>{{"web", true}}));
  EXPECT_EQ(out.lines().back(),
            "Pi-hole session not closed: Pi-hole refused the log-out: Internal error (internal)");
  EXPECT_EQ(pihole.config()["config"]["dns"]["cnameRecords"].back(), "web,web.home.arpa");
}

TEST_F(DnsSync, PiholeWithoutPasswordNeedsNoTokenAndNoLogOut) {
  Json document = {
      {"config", {{"dns", {{"hosts", Json::array()}, {"cnameRecords", Json::array()}}}}}};
  pihole.fail_next("POST", "/api/auth", 200,
                   {{"session",
                     {{"valid", true},
                      {"totp", false},
                      {"sid", nullptr},
                      {"csrf", nullptr},
                      {"validity", -1},
                      {"message", "no password set"}}}});
  pihole.fail_next("GET", "/api/config", 200, document);
  pihole.fail_next("PATCH", "/api/config", 200, document);
  auto results = sync({vm("web", {"10.0.0.5"})}, "");
  EXPECT_EQ(results.entries().size(), 1u);
  ASSERT_EQ(exchanges(), (Strings{"POST /api/auth", "GET /api/config", "PATCH /api/config"}));
  const Json requests = pihole.requests();
  EXPECT_EQ(Json::parse(requests[0]["body"].get<std::string>()), (Json{{"password", ""}}));
  EXPECT_TRUE(header_values(requests[1], "x-csrf-token").empty());
  EXPECT_EQ(header_values(requests[2], "User-Agent"), Strings{"insomnia/12.3.0"});
}

}  // namespace
