#include "pihole/reconcile.h"

#include <gtest/gtest.h>

#include "pihole/pihole_error.h"

namespace {

using Json = nlohmann::ordered_json;
using Lines = std::vector<std::string>;
using vcenter::VmInfo;

VmInfo vm(std::string name, std::vector<std::string> addresses) {
  VmInfo info;
  info.name = std::move(name);
  info.power_state = "poweredOn";
  info.ip_addresses = std::move(addresses);
  return info;
}

Json document(const Lines& hosts, const Lines& aliases) {
  Json doc;
  doc["config"]["dns"]["hosts"] = hosts;
  doc["config"]["dns"]["cnameRecords"] = aliases;
  return doc;
}

struct Case {
  const char* name;
  Lines hosts;
  Lines aliases;
  std::vector<VmInfo> vms;
  Lines lines;
  Lines hosts_out;
  Lines aliases_out;
};

class Reconcile : public testing::TestWithParam<Case> {};

TEST_P(Reconcile, DecidesAndRewritesBothLists) {
  const Case& c = GetParam();
  auto result = pihole::reconcile(document(c.hosts, c.aliases), c.vms);
  EXPECT_EQ(result.lines, c.lines);
  EXPECT_EQ(result.document["config"]["dns"]["hosts"].get<Lines>(), c.hosts_out);
  EXPECT_EQ(result.document["config"]["dns"]["cnameRecords"].get<Lines>(), c.aliases_out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reconcile,
    testing::Values(
        Case{"WhitespaceRunsAreReadAndWrittenAsOneSpace",
             {" 10.0.0.1\t\tA.home.arpa  ", "10.0.0.2   b"},
             {},
             {},
             {},
             {"10.0.0.1 A.home.arpa", "10.0.0.2 b"},
             {}},
        Case{"RepeatedHostNameKeepsFirstPlaceAndLastAddress",
             {"1.1.1.1 x", "2.2.2.2 y", "3.3.3.3 x"},
             {},
             {},
             {},
             {"3.3.3.3 x", "2.2.2.2 y"},
             {}},
        Case{"VmWithoutDottedAddressTakesNoPart",
             {"10.0.0.1 a"},
             {"a,a"},
             {vm("v6only", {"fe80::1", "2001:db8::5"}), vm("none", {})},
             {},
             {"10.0.0.1 a"},
             {"a,a"}},
        Case{"FirstDottedAddressWinsEvenAfterIpv6OrAsIpv6Tail",
             {},
             {},
             {vm("web", {"fe80::1", "10.0.0.5", "10.0.0.6"}), vm("mapped", {"::ffff:10.0.0.9"})},
             {"ADD: web.home.arpa 10.0.0.5", "ADD: mapped.home.arpa ::ffff:10.0.0.9",
              "ADD: web,web.home.arpa", "ADD: mapped,mapped.home.arpa"},
             {"10.0.0.5 web.home.arpa", "::ffff:10.0.0.9 mapped.home.arpa"},
             {"mapped,mapped.home.arpa", "web,web.home.arpa"}},
        Case{"UpperCaseNameIsLoweredAndOtherCaseEntryIsAnotherHost",
             {"10.0.0.7 Web.home.arpa"},
             {},
             {vm("Web", {"10.0.0.5"})},
             {"ADD: web.home.arpa 10.0.0.5", "ADD: web,web.home.arpa"},
             {"10.0.0.7 Web.home.arpa", "10.0.0.5 web.home.arpa"},
             {"web,web.home.arpa"}},
        Case{"OtherCaseEntryHoldingTheAddressIsHandedOver",
             {"10.0.0.5 Web.home.arpa"},
             {},
             {vm("Web", {"10.0.0.5"})},
             {"UPDATE IP OWNER: Web.home.arpa -> web.home.arpa", "ADD: web,web.home.arpa"},
             {"10.0.0.5 web.home.arpa"},
             {"web,web.home.arpa"}},
        Case{"TwoNewVmsWithOneAddressLeaveTheSecond",
             {},
             {},
             {vm("a", {"10.0.0.1"}), vm("b", {"10.0.0.1"})},
             {"ADD: a.home.arpa 10.0.0.1", "UPDATE IP OWNER: a.home.arpa -> b.home.arpa",
              "ADD: a,a.home.arpa", "ADD: b,b.home.arpa"},
             {"10.0.0.1 b.home.arpa"},
             {"a,a.home.arpa", "b,b.home.arpa"}},
        Case{"NamesDifferingInCaseShareOneHostAndOneAlias",
             {},
             {},
             {vm("Db", {"10.0.0.3"}), vm("DB", {"10.0.0.4"})},
             {"ADD: db.home.arpa 10.0.0.3", "UPDATE: db.home.arpa 10.0.0.3 -> 10.0.0.4",
              "ADD: db,db.home.arpa", "SKIP (exists): db,db.home.arpa"},
             {"10.0.0.4 db.home.arpa"},
             {"db,db.home.arpa"}},
        Case{"KnownHostAlreadyCorrect",
             {"10.0.0.5 web.home.arpa"},
             {"web,web.home.arpa"},
             {vm("web", {"10.0.0.5"})},
             {"OK: web.home.arpa already correct", "SKIP (exists): web,web.home.arpa"},
             {"10.0.0.5 web.home.arpa"},
             {"web,web.home.arpa"}},
        Case{"UpdateIgnoresOtherHoldersOfTheNewAddress",
             {"10.0.0.9 other", "10.0.0.1 web.home.arpa"},
             {},
             {vm("web", {"10.0.0.9"})},
             {"UPDATE: web.home.arpa 10.0.0.1 -> 10.0.0.9", "ADD: web,web.home.arpa"},
             {"10.0.0.9 other", "10.0.0.9 web.home.arpa"},
             {"web,web.home.arpa"}},
        Case{"HandOverRemovesOnlyTheFirstHolder",
             {"10.0.0.9 p", "10.0.0.9 q"},
             {},
             {vm("new", {"10.0.0.9"})},
             {"UPDATE IP OWNER: p -> new.home.arpa", "ADD: new,new.home.arpa"},
             {"10.0.0.9 q", "10.0.0.9 new.home.arpa"},
             {"new,new.home.arpa"}},
        Case{"AliasInAnotherFormDoesNotCount",
             {},
             {"web,web.home.arpa,300", "Web,web.home.arpa"},
             {vm("web", {"10.0.0.5"})},
             {"ADD: web.home.arpa 10.0.0.5", "ADD: web,web.home.arpa"},
             {"10.0.0.5 web.home.arpa"},
             {"Web,web.home.arpa", "web,web.home.arpa", "web,web.home.arpa,300"}},
        Case{"AliasesSortedByCodePointWithoutDuplicatesWhenNothingIsAdded",
             {},
             {"\xC3\xA9,x", "z,x", "a,x", "Z,x", "a", "z,x"},
             {},
             {},
             {},
             {"Z,x", "a", "a,x", "z,x", "\xC3\xA9,x"}},
        // X, Y, Z held in that order; P updates X, Q takes Y's address, R is new.
        Case{"WrittenHostOrder",
             {"10.0.0.1 x.home.arpa", "10.0.0.2 y.home.arpa", "10.0.0.3 z.home.arpa"},
             {},
             {vm("X", {"10.0.0.11"}), vm("q", {"10.0.0.2"}), vm("r", {"10.0.0.30"})},
             {"UPDATE: x.home.arpa 10.0.0.1 -> 10.0.0.11",
              "UPDATE IP OWNER: y.home.arpa -> q.home.arpa", "ADD: r.home.arpa 10.0.0.30",
              "ADD: x,x.home.arpa", "ADD: q,q.home.arpa", "ADD: r,r.home.arpa"},
             {"10.0.0.11 x.home.arpa", "10.0.0.3 z.home.arpa", "10.0.0.2 q.home.arpa",
              "10.0.0.30 r.home.arpa"},
             {"q,q.home.arpa", "r,r.home.arpa", "x,x.home.arpa"}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ReconcileDocument, EveryOtherMemberIsWrittenBackAsReadAndInOrder) {
  const std::string text = R"({"config":{"zeta":{"b":1,"a":[3,"x",null]},)"
                           R"("dns":{"upstreams":["9.9.9.9"],"hosts":["10.0.0.1 a"],)"
                           R"("domain":{"name":"lan","local":true},"cnameRecords":[],"port":53},)"
                           R"("alpha":0.5},"took":0.001})";
  auto result = pihole::reconcile(Json::parse(text), {vm("b", {"10.0.0.2"})});
  EXPECT_EQ(result.document.dump(),
            R"({"config":{"zeta":{"b":1,"a":[3,"x",null]},)"
            R"("dns":{"upstreams":["9.9.9.9"],"hosts":["10.0.0.1 a","10.0.0.2 b.home.arpa"],)"
            R"("domain":{"name":"lan","local":true},"cnameRecords":["b,b.home.arpa"],"port":53},)"
            R"("alpha":0.5},"took":0.001})");
}

TEST(ReconcileDocument, NamesTheVmsThatTookPart) {
  auto result = pihole::reconcile(
      document({}, {}), {vm("a", {"10.0.0.1"}), vm("v6", {"fe80::1"}), vm("A", {"10.0.0.2"})});
  EXPECT_EQ(result.vms_with_ipv4, (Lines{"a", "A"}));
}

TEST(ReconcileDocument, RefusesDocumentsItCannotReconcileSafely) {
  const std::vector<std::pair<const char*, Json>> bad = {
      {"empty entry", document({"10.0.0.1 a", ""}, {})},
      {"blank entry", document({"   "}, {})},
      {"lone word", document({"10.0.0.1"}, {})},
      {"two host names", document({"10.0.0.1 a b"}, {})},
      {"no config", Json::parse(R"({"took":1})")},
      {"not an object", Json::parse(R"([1])")},
      {"no dns", Json::parse(R"({"config":{}})")},
      {"no hosts", Json::parse(R"({"config":{"dns":{"cnameRecords":[]}}})")},
      {"no aliases", Json::parse(R"({"config":{"dns":{"hosts":[]}}})")},
      {"hosts not a list", Json::parse(R"({"config":{"dns":{"hosts":"x","cnameRecords":[]}}})")},
      {"host not a text", Json::parse(R"({"config":{"dns":{"hosts":[1],"cnameRecords":[]}}})")},
      {"alias not a text", Json::parse(R"({"config":{"dns":{"hosts":[],"cnameRecords":[null]}}})")},
  };
  for (const auto& [what, doc] : bad) {
    EXPECT_THROW(pihole::reconcile(doc, {vm("web", {"10.0.0.5"})}), pihole::PiholeError) << what;
  }
}

TEST(ReconcileDocument, BadHostEntryIsNamedInTheFailure) {
  try {
    pihole::reconcile(document({"10.0.0.1 a b"}, {}), {});
    FAIL() << "no failure";
  } catch (const pihole::PiholeError& e) {
    EXPECT_STREQ(e.what(),
                 "Pi-hole host entry '10.0.0.1 a b' is not an address followed by one host name");
  }
}

}  // namespace
