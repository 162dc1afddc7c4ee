/*
 * Runs pihole::sync_dns_records from log-in to log-out and checks its requests, console lines,
 * per-VM results and the lists Pi-hole ends up with. DnsSync talks to testbed::FakePihole through
 * a host address; ScriptedSync passes in a testbed::FakeTransport whose queued answers are used up
 * in order. Fixed answer lists drive the failure table, while ChangingPihole answers from a
 * document that hooks edit between exchanges, so that a second writer can be played at an exact
 * moment. A script or hook has to be in place before sync() is called, and the recorded requests
 * are read after it returns.
 */
#include "pihole/dns_sync.h"

#include <gtest/gtest.h>

#include <functional>

#include "pihole/pihole_error.h"
#include "support/fake_transport.h"
#include "support/running_vm.h"
#include "support/testbed.h"

namespace {

using testbed::running_vm;
using Json = nlohmann::json;
using Strings = std::vector<std::string>;

const std::string kPassword = "pihole-pass";

// The value of every header called `name` (any case), in the order sent.
Strings header_values(const Json& request, const std::string& name) {
  // A vector rather than a single string lets a test tell a header sent twice from one sent once;
  // an absent header shows as an empty vector.
  Strings values;
  for (const auto& header : request["headers"]) {
    std::string key = header[0];
    // The sizes are compared first because std::equal with three iterators reads as many
    // characters from name as key has; a longer key would read past the end of name.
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
  // OpenSSL looks up its default CA file in SSL_CERT_FILE. As a member, this is set before a test
  // body runs, so it already names the testbed's CA when sync() connects.
  testbed::ScopedEnv env{{"SSL_CERT_FILE", testbed::certs().ca_file}};
  testbed::CapturedConsole out;

  base::Results sync(const std::vector<pihole::VmAddresses>& vms,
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

// Web lists an IPv6 address first and its IPv4 address second; the IPv4 one is recorded, under the
// lower-cased name, while the result keeps the VM's own spelling. v6only has no IPv4 address, so
// it appears neither in the results nor in the output.
TEST_F(DnsSync, LogsInReadsWritesAndLogsOutWithTheExactExchanges) {
  const Json before = pihole.config();
  auto results =
      sync({running_vm("Web", {"fe80::1", "10.0.0.5"}), running_vm("v6only", {"fe80::2"})});

  EXPECT_EQ(results.entries(), (std::vector<std::pair<std::string, bool>>{{"Web", true}}));
  EXPECT_EQ(out.lines(),
            (Strings{"Adding DNS entries for running VMs to Pi-hole at " + pihole.host() + "...",
                     "ADD: web.home.arpa 10.0.0.5", "ADD: web,web.home.arpa"}));
  // The lists are read again right before the write and read back after it.
  ASSERT_EQ(exchanges(), (Strings{"POST /api/auth", "GET /api/config", "GET /api/config",
                                  "PATCH /api/config", "GET /api/config", "DELETE /api/auth"}));
  const Json requests = pihole.requests();

  const Json& login = requests[0];
  EXPECT_EQ(header_values(login, "Content-Type"), Strings{"application/x-www-form-urlencoded"});
  EXPECT_EQ(Json::parse(login["body"].get<std::string>()), (Json{{"password", kPassword}}));
  EXPECT_TRUE(header_values(login, "Cookie").empty());

  // Reads, write and log-out carry the session cookie, the CSRF token of the log-in and
  // the three headers in their order.
  const Strings csrf = header_values(requests[1], "x-csrf-token");
  ASSERT_EQ(csrf.size(), 1u);
  EXPECT_FALSE(csrf[0].empty());
  // Requests 1 to 5 are GET, GET, PATCH, GET and DELETE; the ASSERT on exchanges() above makes
  // sure that they exist before they are indexed.
  for (int i = 1; i <= 5; ++i) {
    const Json& request = requests[i];
    EXPECT_EQ(header_values(request, "x-csrf-token"), csrf) << i;
    EXPECT_EQ(header_values(request, "Content-Type"), Strings{"application/json"}) << i;
    EXPECT_EQ(header_values(request, "User-Agent"), Strings{"insomnia/12.3.0"}) << i;
    ASSERT_EQ(header_values(request, "Cookie").size(), 1u) << i;
    EXPECT_EQ(header_values(request, "Cookie")[0].rfind("sid=", 0), 0u) << i;
    Strings names = header_names(request);
    // Gives the position of the first header with that exact spelling, or names.size() if there is
    // none. A missing User-Agent would therefore still satisfy the last comparison below; the
    // value check above is what rules it out.
    auto at = [&](const char* name) {
      return std::find(names.begin(), names.end(), name) - names.begin();
    };
    EXPECT_LT(at("x-csrf-token"), at("Content-Type")) << i;
    EXPECT_LT(at("Content-Type"), at("User-Agent")) << i;
  }

  // The write holds the two lists and nothing else, so no other setting can be reverted.
  Json expected = before;
  // A new host goes to the end of its list, whereas the alias list is written sorted, so the
  // "files" alias stands before the "web" one.
  expected["config"]["dns"]["hosts"].push_back("10.0.0.5 web.home.arpa");
  expected["config"]["dns"]["cnameRecords"] = {"files,nas.lab.internal", "web,web.home.arpa"};
  EXPECT_EQ(Json::parse(requests[3]["body"].get<std::string>()),
            (Json{{"config",
                   {{"dns",
                     {{"hosts", expected["config"]["dns"]["hosts"]},
                      {"cnameRecords", expected["config"]["dns"]["cnameRecords"]}}}}}}));

  EXPECT_EQ(pihole.config(), expected);
  EXPECT_EQ(pihole.open_sessions(), 0);
  EXPECT_EQ(out.text().find(kPassword), std::string::npos);
  EXPECT_EQ(out.text().find(csrf[0]), std::string::npos);
}

// The same sync over a scripted Pi-hole: its failure branches and decisions without a server.
class ScriptedSync : public testing::Test {
 protected:
  static constexpr const char* kAddress = "127.0.0.1:9343";
  testbed::FakeTransport pihole;
  testbed::CapturedConsole out;

  base::Results sync(const std::vector<pihole::VmAddresses>& vms,
                     const std::string& password = kPassword) {
    return pihole::sync_dns_records(out.console, kAddress, password, vms, pihole);
  }
  // The PATCH's lists.
  Json written(const char* list) const {
    // Looks at the first PATCH and ignores later ones, so a test in which the write is repeated
    // should ask ChangingPihole::list() for the final state instead.
    for (const auto& request : pihole.sent()) {
      if (request.method == "PATCH") return Json::parse(*request.body)["config"]["dns"][list];
    }
    // ADD_FAILURE is used because FAIL and ASSERT return without a value and would not compile in
    // a function that returns Json. The null that follows also fails a comparison with an expected
    // list.
    ADD_FAILURE() << "nothing written";
    return nullptr;
  }
};

const Json kLoggedIn = {{"session",
                         {{"valid", true},
                          {"totp", false},
                          {"sid", "sid-1"},
                          {"csrf", "csrf-1"},
                          {"validity", 1800},
                          {"message", "password correct"}}}};
// The lists before a sync: two hosts and one alias, none of them under home.arpa, so the VMs'
// records can be told from them. ChangingPihole starts from a copy.
const Json kConfig = {
    {"config",
     {{"dns",
       {{"upstreams", {"9.9.9.9"}},
        {"hosts", {"192.168.10.2 nas.lab.internal", "192.168.10.3 printer.lab.internal"}},
        {"cnameRecords", {"files,nas.lab.internal"}}}}}}};

using Script = std::function<void(testbed::FakeTransport&)>;
// Pi-hole's answers, in order.
Script answers(std::vector<std::pair<int, Json>> replies) {
  return [replies](testbed::FakeTransport& t) {
    for (const auto& [status, body] : replies) {
      // A string body is sent as it stands and other JSON is serialised. With dump() alone,
      // "<html>secret-page" would arrive in quotes as valid JSON, and the cases for answers that
      // are not JSON would miss their branch.
      t.answer(status, body.is_string() ? body.get<std::string>() : body.dump());
    }
  };
}
// Objects at namespace scope are initialised from top to bottom, so these and the constants they
// copy have to stay above kFailureCases, which copies them in turn.
const std::pair<int, Json> kLogIn{200, kLoggedIn}, kRead{200, kConfig}, kLogOut{204, ""};

// A Pi-hole over FakeTransport that keeps its document, so that another writer can change
// the lists between any two exchanges: `after_read(n)` runs right after the n-th
// configuration read has been answered, `after_write(n)` right after the n-th accepted write.
class ChangingPihole {
 public:
  Json document = kConfig;
  Json login_answer = kLoggedIn;
  net::Response logout_answer{204, ""};
  std::function<void(Json&, int)> after_read = [](Json&, int) {};
  std::function<void(Json&, int)> after_write = [](Json&, int) {};
  // Transfers of a write that fail after Pi-hole applied it (true) or before (false).
  std::vector<bool> failing_writes;

  // Queues 24 answers that all lead to serve(), more than the tests need; what is left over does
  // no harm, since only ScriptedSyncFailure checks unused(). The lambdas hold this, so the object
  // must neither move nor be copied and has to live as long as the transport answers.
  explicit ChangingPihole(testbed::FakeTransport& transport) {
    for (int i = 0; i < 24; ++i) {
      transport.answer([this](const testbed::SentRequest& request) { return serve(request); });
    }
  }
  Json list(const char* name) const { return document["config"]["dns"][name]; }
  int writes() const { return writes_; }

 private:
  net::Response serve(const testbed::SentRequest& request) {
    if (request.method == "POST") return {200, login_answer.dump()};
    if (request.method == "DELETE") return logout_answer;
    if (request.method == "GET") {
      // The answer is serialised before the hook runs, so the caller sees the lists as they were
      // and learns of the hook's edit only from a later answer.
      net::Response answer{200, document.dump()};
      after_read(document, ++reads_);
      return answer;
    }
    const Json body = Json::parse(*request.body)["config"]["dns"];
    // The front of failing_writes decides this PATCH: true stores the lists and then fails, false
    // fails with nothing stored. An empty vector means that the write is stored and answered.
    const bool applied = failing_writes.empty() || failing_writes.front();
    if (applied) {
      document["config"]["dns"]["hosts"] = body["hosts"];
      document["config"]["dns"]["cnameRecords"] = body["cnameRecords"];
      // Runs after both lists are stored, so the hook can undo or alter what was just written.
      // writes_ counts applied writes, not attempts.
      after_write(document, ++writes_);
    }
    if (!failing_writes.empty()) {
      failing_writes.erase(failing_writes.begin());
      throw net::HttpError("Pi-hole at 127.0.0.1:9343: Connection reset by peer");
    }
    return {200, document.dump()};
  }
  int reads_ = 0;
  int writes_ = 0;
};

Json& hosts_of(Json& document) { return document["config"]["dns"]["hosts"]; }
Json& aliases_of(Json& document) { return document["config"]["dns"]["cnameRecords"]; }

// ScriptedSync is built before state, so pihole already exists when ChangingPihole queues its
// answers in it.
class ConcurrentSync : public ScriptedSync {
 protected:
  ChangingPihole state{pihole};
  Strings exchanges_after_login() const {
    Strings lines = pihole.lines();
    lines.erase(lines.begin());
    return lines;
  }
};

struct FailureCase {
  const char* name;
  Script script;
  std::string text;   // the start of the failure's text
  Strings exchanges;  // what reached Pi-hole
};

class ScriptedSyncFailure : public ScriptedSync, public testing::WithParamInterface<FailureCase> {};

// Runs one case: queue the answers, sync a single VM, then compare the failure and the requests. A
// sync that does not throw ends the test at FAIL(), before the requests are compared.
TEST_P(ScriptedSyncFailure, NothingIsWrittenAfterItAndTheSessionIsClosed) {
  const FailureCase& c = GetParam();
  c.script(pihole);
  try {
    sync({running_vm("web", {"10.0.0.5"})});
    FAIL() << "no failure";
  } catch (const base::Failure& e) {
    std::string text = e.what();
    // Compares only the start, so a case can leave out the rest of a text, as BadHostEntry does
    // after the quoted entry.
    EXPECT_EQ(text.substr(0, c.text.size()), c.text) << text;
    EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
    EXPECT_EQ(text.find("secret-page"), std::string::npos) << text;  // a body is never quoted
  }
  EXPECT_EQ(pihole.lines(), c.exchanges);
  EXPECT_EQ(pihole.unused(), 0u);
  // A case that ends at the log-in has no session to close. Otherwise the last request has to
  // carry the token from kLoggedIn, which ties the log-out to the session that was opened.
  if (c.exchanges.back() == "DELETE /api/auth") {
    EXPECT_EQ(pihole.sent().back().header("x-csrf-token"), "csrf-1");
  }
  EXPECT_EQ(out.text().find(kPassword), std::string::npos);
}

const Strings kLoginOnly{"POST /api/auth"};
const Strings kReadThenLogout{"POST /api/auth", "GET /api/config", "DELETE /api/auth"};
// Two reads precede the PATCH: one to decide, one right before the write to see whether the lists
// changed. There is no read-back when Pi-hole itself refused the write.
const Strings kWriteThenLogout{"POST /api/auth", "GET /api/config", "GET /api/config",
                               "PATCH /api/config", "DELETE /api/auth"};
Json config_with_hosts(Json hosts) {
  return {{"config", {{"dns", {{"hosts", hosts}, {"cnameRecords", Json::array()}}}}}};
}

// Ordered by step: log-in, read, write. A JSON error becomes "message (key): hint", as in "API
// seats exceeded (api_seats_exceeded): increase ...", with the hint left out when absent; a
// refusal without JSON becomes "HTTP status 502". A body with an error member counts as a refusal
// even with status 200. Status 200 with an unreadable body is reported as not JSON for the log-in
// and the read, whereas an error page in answer to the write leads to a read-back.
const FailureCase kFailureCases[] = {
    FailureCase{"RefusedPassword",
                answers({{401,
                          {{"session",
                            {{"valid", false},
                             {"totp", false},
                             {"sid", nullptr},
                             {"validity", -1},
                             {"message", "password incorrect"}}}}}}),
                "Pi-hole refused the log-in: password incorrect", kLoginOnly},
    FailureCase{"NoSeatLeft",
                answers({{429,
                          {{"error",
                            {{"key", "api_seats_exceeded"},
                             {"message", "API seats exceeded"},
                             {"hint", "increase webserver.api.max_sessions"}}}}}}),
                "Pi-hole refused the log-in: API seats exceeded (api_seats_exceeded): "
                "increase webserver.api.max_sessions",
                kLoginOnly},
    FailureCase{"LoginNotJson", answers({{200, "<html>secret-page</html>"}}),
                "Pi-hole's answer to the log-in is not JSON (HTTP status 200)", kLoginOnly},
    FailureCase{"LoginErrorPage", answers({{502, "<html>secret-page</html>"}}),
                "Pi-hole refused the log-in: HTTP status 502", kLoginOnly},
    FailureCase{"LoginWithoutCsrf", answers({{200, {{"session", {{"valid", true}}}}}}),
                "Pi-hole's answer to the log-in has no session.csrf", kLoginOnly},
    FailureCase{"ReadNotJson", answers({kLogIn, {200, "<html>secret-page"}, kLogOut}),
                "Pi-hole's configuration is not JSON (HTTP status 200)", kReadThenLogout},
    FailureCase{"ReadEmpty", answers({kLogIn, {200, ""}, kLogOut}),
                "Pi-hole's configuration is not JSON (HTTP status 200)", kReadThenLogout},
    FailureCase{"ReadRefused",
                answers({kLogIn,
                         {403, {{"error", {{"key", "forbidden"}, {"message", "Forbidden"}}}}},
                         kLogOut}),
                "Pi-hole refused the read of its configuration: Forbidden (forbidden)",
                kReadThenLogout},
    FailureCase{"ReadErrorPage", answers({kLogIn, {500, "<html>secret-page"}, kLogOut}),
                "Pi-hole refused the read of its configuration: HTTP status 500", kReadThenLogout},
    FailureCase{"ReadTransferFails",
                [](testbed::FakeTransport& t) {
                  // answers() can only return a status and a body, so the failing transfer is
                  // queued by hand between two calls of it; the queue order has to be log-in,
                  // read, log-out.
                  answers({kLogIn})(t);
                  t.answer([](const testbed::SentRequest&) -> net::Response {
                    throw net::HttpError("Pi-hole at 127.0.0.1:9343: Connection reset");
                  });
                  answers({kLogOut})(t);
                },
                "Pi-hole at 127.0.0.1:9343: Connection reset", kReadThenLogout},
    FailureCase{
        "ReadLacksAliasList",
        answers({kLogIn, {200, {{"config", {{"dns", {{"hosts", Json::array()}}}}}}}, kLogOut}),
        "Pi-hole's configuration has no config.dns.cnameRecords", kReadThenLogout},
    FailureCase{
        "BadHostEntry",
        answers({kLogIn, {200, config_with_hosts({"10.0.0.1 a.lan", "10.0.0.2"})}, kLogOut}),
        "Pi-hole host entry '10.0.0.2'", kReadThenLogout},
    FailureCase{"RefusedWrite",
                answers({kLogIn,
                         kRead,
                         kRead,
                         {400,
                          {{"error",
                            {{"key", "bad_request"},
                             {"message", "Config item is invalid"},
                             {"hint", "dns.hosts[0]: invalid hostname"}}}}},
                         kLogOut}),
                "Pi-hole refused the write of its configuration: Config item is invalid "
                "(bad_request): dns.hosts[0]: invalid hostname",
                kWriteThenLogout},
    FailureCase{"ErrorBodyWithSuccessStatus",
                answers({kLogIn,
                         kRead,
                         kRead,
                         {200, {{"error", {{"key", "read_only"}, {"message", "Read-only mode"}}}}},
                         kLogOut}),
                "Pi-hole refused the write of its configuration: Read-only mode", kWriteThenLogout},
    // A proxy's error page says nothing of whether Pi-hole applied the write: the
    // read-back tells, here that it did not.
    FailureCase{"WriteAnswerIsAnErrorPage",
                answers({kLogIn, kRead, kRead, {502, "<html>secret-page"}, kRead, kLogOut}),
                "Pi-hole's answer to the write failed and reading back shows the write was "
                "not applied",
                {"POST /api/auth", "GET /api/config", "GET /api/config", "PATCH /api/config",
                 "GET /api/config", "DELETE /api/auth"}}};

INSTANTIATE_TEST_SUITE_P(Cases, ScriptedSyncFailure, testing::ValuesIn(kFailureCases),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.name);
                         });

// Another admin's edit right after vcsm's read, the host list's included, stays.
TEST_F(DnsSync, ChangeBetweenReadAndWriteStaysChanged) {
  // The held list plus the laptop serves as the other admin's edit; with web's entry appended
  // further down, the same variable becomes the expected final list.
  Json hosts = pihole.config()["config"]["dns"]["hosts"];
  hosts.push_back("10.0.0.77 laptop.lan");
  Json changed = {
      {"config",
       {{"dns", {{"upstreams", {"1.1.1.1"}}, {"blocking", {{"active", false}}}, {"hosts", hosts}}},
        {"misc", {{"privacylevel", 2}}}}}};
  pihole.patch_after_next_read(changed);
  auto results = sync({running_vm("web", {"10.0.0.5"})});
  EXPECT_EQ(results.entries(), (std::vector<std::pair<std::string, bool>>{{"web", true}}));
  const Json after = pihole.config();
  EXPECT_EQ(after["config"]["dns"]["upstreams"], Json({"1.1.1.1"}));
  EXPECT_EQ(after["config"]["dns"]["blocking"]["active"], false);
  EXPECT_EQ(after["config"]["misc"]["privacylevel"], 2);
  hosts.push_back("10.0.0.5 web.home.arpa");
  EXPECT_EQ(after["config"]["dns"]["hosts"], hosts);
}

// Entries Pi-hole would refuse are never sent: the bad VM is skipped, the others written.
TEST_F(ConcurrentSync, VmWithABadNameOrAddressIsSkippedAndTheRestIsWritten) {
  // db(1) and Web Server 01 fail on their names. The address of mail carries a host name behind
  // it; written as it stands, it would add a second name to the host entry.
  auto results = sync({running_vm("web", {"10.0.0.5"}), running_vm("db(1)", {"10.0.0.6"}),
                       running_vm("Web Server 01", {"10.0.1.60"}),
                       running_vm("mail", {"10.0.1.61 mail.example.com"})});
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
  EXPECT_EQ(written("hosts"),
            Json({"192.168.10.2 nas.lab.internal", "192.168.10.3 printer.lab.internal",
                  "10.0.0.5 web.home.arpa"}));
}

// The read-back has already confirmed the record when the log-out fails, so the VM still counts as
// recorded and the failure becomes a line of output instead of an exception.
TEST_F(ConcurrentSync, FailingLogOutAfterAnAcceptedWriteIsOneWarning) {
  state.logout_answer = {500, R"({"error": {"key": "internal", "message": "Internal error"}})"};
  auto results = sync({running_vm("web", {"10.0.0.5"})});
  EXPECT_EQ(results.entries(), (std::vector<std::pair<std::string, bool>>{{"web", true}}));
  EXPECT_EQ(out.lines().back(),
            "Pi-hole session not closed: Pi-hole refused the log-out: Internal error (internal)");
  EXPECT_EQ(written("cnameRecords").back(), "web,web.home.arpa");
  EXPECT_EQ(pihole.lines().back(), "DELETE /api/auth");  // tried once, not again on the way out
}

// Here sid and csrf are present but null, and the sync goes on without a token. That differs from
// the LoginWithoutCsrf case, where the member is missing and the sync fails.
TEST_F(ConcurrentSync, PiholeWithoutPasswordNeedsNoTokenAndNoLogOut) {
  state.login_answer = {{"session",
                         {{"valid", true},
                          {"totp", false},
                          {"sid", nullptr},
                          {"csrf", nullptr},
                          {"validity", -1},
                          {"message", "no password set"}}}};
  auto results = sync({running_vm("web", {"10.0.0.5"})}, "");
  EXPECT_EQ(results.entries(), (std::vector<std::pair<std::string, bool>>{{"web", true}}));
  ASSERT_EQ(pihole.lines(), (Strings{"POST /api/auth", "GET /api/config", "GET /api/config",
                                     "PATCH /api/config", "GET /api/config"}));
  const auto& requests = pihole.sent();
  EXPECT_EQ(Json::parse(*requests[0].body), (Json{{"password", ""}}));
  EXPECT_FALSE(requests[1].header("x-csrf-token"));
  EXPECT_EQ(requests[3].header("User-Agent"), "insomnia/12.3.0");
}

// Another writer (a second vcsm, the web page) adds records between the read and the write:
// they are read again before the write and kept, and the decisions made anew.
TEST_F(ConcurrentSync, ChangeBetweenTheReadAndTheWriteIsKept) {
  state.after_read = [](Json& document, int read) {
    // Edits once only; an edit after every read would append the same records again each time.
    if (read != 1) return;
    hosts_of(document).push_back("10.0.0.77 laptop.home.arpa");
    hosts_of(document).push_back("10.0.0.5 web.home.arpa");
    aliases_of(document).push_back("laptop,laptop.home.arpa");
  };
  auto results = sync({running_vm("web", {"10.0.0.5"}), running_vm("db", {"10.0.0.6"})});
  EXPECT_EQ(results.entries(),
            (std::vector<std::pair<std::string, bool>>{{"web", true}, {"db", true}}));
  // The other writer's two hosts keep their places and only db is appended: at the second decision
  // web already stands there with the right address.
  EXPECT_EQ(
      state.list("hosts"),
      Json({"192.168.10.2 nas.lab.internal", "192.168.10.3 printer.lab.internal",
            "10.0.0.77 laptop.home.arpa", "10.0.0.5 web.home.arpa", "10.0.0.6 db.home.arpa"}));
  EXPECT_EQ(state.list("cnameRecords"), Json({"db,db.home.arpa", "files,nas.lab.internal",
                                              "laptop,laptop.home.arpa", "web,web.home.arpa"}));
  // The four ADD lines come from the first decision. After the second one, decisions already
  // reported are not printed again, so only web's change from ADD to OK adds a line.
  EXPECT_EQ(out.lines(),
            (Strings{"Adding DNS entries for running VMs to Pi-hole at 127.0.0.1:9343...",
                     "ADD: web.home.arpa 10.0.0.5", "ADD: db.home.arpa 10.0.0.6",
                     "ADD: web,web.home.arpa", "ADD: db,db.home.arpa",
                     "Pi-hole's DNS lists changed meanwhile; deciding again",
                     "OK: web.home.arpa already correct"}));
  EXPECT_EQ(exchanges_after_login(),
            (Strings{"GET /api/config", "GET /api/config", "PATCH /api/config", "GET /api/config",
                     "DELETE /api/auth"}));
}

struct AfterWriteCase {
  const char* name;
  std::function<void(Json&, int)> writer;  // after the n-th write
  int writes;
  bool recorded;
  Strings hosts;  // what Pi-hole holds at the end
};

class WriterAfterTheWrite : public ConcurrentSync,
                            public testing::WithParamInterface<AfterWriteCase> {};

// What the read after the write lacks is decided and written again, three times at most;
// success is only what that read shows.
TEST_P(WriterAfterTheWrite, IsSeenByTheReadBack) {
  const AfterWriteCase& c = GetParam();
  const Json before = state.document;
  state.after_write = [&](Json& document, int write) {
    // Checked before the writer acts, so an undone entry is known to have been written in the
    // first place.
    if (write == 1) {
      EXPECT_EQ(hosts_of(document).back(), "10.0.0.5 web.home.arpa");
    }
    c.writer(document, write);
  };
  auto results = sync({running_vm("web", {"10.0.0.5"})});
  EXPECT_EQ(results.entries(), (std::vector<std::pair<std::string, bool>>{{"web", c.recorded}}));
  EXPECT_EQ(state.writes(), c.writes);
  EXPECT_EQ(state.list("hosts"), Json(c.hosts));
  const std::string warning = "VM 'web' not recorded: another writer changed Pi-hole meanwhile";
  // Two truth values are compared: with recorded true the last line must differ from the warning,
  // with recorded false it must be the warning. A log-out that succeeds prints nothing after it.
  EXPECT_EQ(out.lines().back() == warning, !c.recorded) << out.text();
  EXPECT_EQ(pihole.lines().back(), "DELETE /api/auth");
}

const Json kHostsBefore = kConfig["config"]["dns"]["hosts"];
const Json kAliasesBefore = kConfig["config"]["dns"]["cnameRecords"];
void undo(Json& document) {
  hosts_of(document) = kHostsBefore;
  aliases_of(document) = kAliasesBefore;
}

// UndoneOnce needs a second write to succeed. UndoneEveryTime is written three times and then
// given up, leaving the lists as they were before the sync.
const AfterWriteCase kAfterWriteCases[] = {
    AfterWriteCase{"UndoneOnce",
                   [](Json& document, int write) {
                     if (write == 1) undo(document);
                   },
                   2,
                   true,
                   {"192.168.10.2 nas.lab.internal", "192.168.10.3 printer.lab.internal",
                    "10.0.0.5 web.home.arpa"}},
    AfterWriteCase{"UndoneEveryTime", [](Json& document, int) { undo(document); }, 3, false,
                   kHostsBefore},
    // A held entry gone after the write: written again against what is there now.
    AfterWriteCase{"HeldEntryRemoved",
                   [](Json& document, int write) {
                     // Index 1 is printer.lab.internal in the list nas, printer, web. web's own
                     // entry is still there, yet a second write follows, and it does not bring the
                     // printer back.
                     if (write == 1) hosts_of(document).erase(1);
                   },
                   2,
                   true,
                   {"192.168.10.2 nas.lab.internal", "10.0.0.5 web.home.arpa"}}};

INSTANTIATE_TEST_SUITE_P(Cases, WriterAfterTheWrite, testing::ValuesIn(kAfterWriteCases),
                         [](const testing::TestParamInfo<AfterWriteCase>& info) {
                           return std::string(info.param.name);
                         });

// The write's answer was lost: whether Pi-hole applied it is what the read-back shows.
TEST_F(ConcurrentSync, FailedAnswerToAnAppliedWriteIsCheckedByReadingBack) {
  state.failing_writes = {true};
  auto results = sync({running_vm("web", {"10.0.0.5"})});
  EXPECT_EQ(results.entries(), (std::vector<std::pair<std::string, bool>>{{"web", true}}));
  EXPECT_EQ(out.lines()[3],
            "Pi-hole's answer to the write failed, so the write may have been applied: "
            "Pi-hole at 127.0.0.1:9343: Connection reset by peer");
  // The read-back finds the records, so the write is not sent again.
  EXPECT_EQ(state.writes(), 1);
  EXPECT_EQ(exchanges_after_login(),
            (Strings{"GET /api/config", "GET /api/config", "PATCH /api/config", "GET /api/config",
                     "DELETE /api/auth"}));
}

// A lost answer with nothing applied ends in an exception, whereas an accepted write that is
// undone later is tried again, as in UndoneOnce.
TEST_F(ConcurrentSync, FailedAnswerToAWriteThatDidNotHappenIsAFailure) {
  state.failing_writes = {false};
  try {
    sync({running_vm("web", {"10.0.0.5"})});
    FAIL() << "no failure";
  } catch (const pihole::PiholeError& e) {
    EXPECT_STREQ(e.what(),
                 "Pi-hole's answer to the write failed and reading back shows the "
                 "write was not applied");
  }
  EXPECT_NE(out.text().find("the write may have been applied"), std::string::npos);
  EXPECT_EQ(state.list("hosts"), kHostsBefore);
}

}  // namespace
