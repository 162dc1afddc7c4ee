/*
 * Feeds in-memory documents and VM lists to pihole::reconcile and compares the reported decisions,
 * both rewritten lists and the outcome for the VMs; no connection is involved. The table kCases
 * carries most of the rules: one parameterised test builds a document from each Case, lets a
 * Reported collect what goes into the sink, and compares the results exactly, order included. The
 * tests after it cover what a table row does not hold: the outcome entries, a second run on the
 * lists of the first, and documents that have to be refused before a decision is reported.
 */
#include "pihole/reconcile.h"

#include <gtest/gtest.h>

#include "base/results.h"
#include "pihole/pihole_error.h"
#include "support/running_vm.h"

namespace {

using testbed::running_vm;
using OrderedJson = nlohmann::ordered_json;
using Lines = std::vector<std::string>;
using pihole::VmAddresses;

// Both lists are set even when empty, since an empty vector becomes [] in JSON. Leaving one out
// would make reconcile refuse the document instead of adding to the list.
OrderedJson document(const Lines& hosts, const Lines& aliases) {
  OrderedJson doc;
  doc["config"]["dns"]["hosts"] = hosts;
  doc["config"]["dns"]["cnameRecords"] = aliases;
  return doc;
}

// One run of reconcile: the lists as Pi-hole holds them, the VMs in listing order, and what has to
// come out. The order of vms matters, because an address reported twice goes to the first VM, and
// a later VM with the same host name overrides an earlier one's address.
struct Case {
  const char* name;
  Lines hosts;
  Lines aliases;
  std::vector<VmAddresses> vms;
  Lines lines;  // decisions and skips, in the order they were reported
  Lines hosts_out;
  Lines aliases_out;
};

// Gathers decisions and skips in one vector, so that their order relative to each other is checked
// too. Both lambdas hold this: a copy of a Reported would still write into the lines of the object
// it was copied from, so each test makes its own in place.
struct Reported {
  Lines lines;
  pihole::DecisionSink sink{[this](const std::string& line) { lines.push_back(line); },
                            [this](const std::string& vm, const std::string& reason) {
                              lines.push_back("SKIPPED " + vm + ": " + reason);
                            }};
};

class Reconcile : public testing::TestWithParam<Case> {};

// The host decisions for the VMs come first, in listing order, and the alias decisions follow. A
// VM that was skipped gets no alias line, and one without a dotted address gets no line at all.
TEST_P(Reconcile, DecidesAndRewritesBothLists) {
  const Case& c = GetParam();
  Reported reported;
  auto result = pihole::reconcile(document(c.hosts, c.aliases), c.vms, reported.sink);
  EXPECT_EQ(reported.lines, c.lines);
  // The comparison covers order and spacing. An update stays in the place of the old entry and a
  // new host goes to the end; a hand-over takes the former owner's name out of its entry, drops
  // the entry if no name is left, and appends the new one. In WrittenHostOrder that turns x, y, z
  // into x, z, q, r.
  EXPECT_EQ(result.hosts, c.hosts_out);
  // The aliases come out sorted by code point with duplicates dropped, even if no VM is given:
  // "Z,x" stands before "a", and "a" before "a,x". A hand-over removes no alias, so in
  // TwinHeldByTheSecondGoesToTheFirst "b,b.home.arpa" stays although b lost its host entry.
  EXPECT_EQ(result.aliases, c.aliases_out);
}

const Case kCases[] = {
    // Entries no decision touches stay as Pi-hole holds them, in their place: spacing,
    // IPv6 and dual-stack pairs, several names, round robin, malformed-looking names.
    Case{"UntouchedEntriesStayExactlyAsHeld",
         {" 10.0.0.1\t\tA.home.arpa  ", "192.168.1.5 nas.lan", "fd00::5 nas.lan",
          "10.0.0.1 a.lan b.lan", "10.0.0.8 rr.lan", "10.0.0.9 rr.lan", "10.0.0.8 rr.lan"},
         {},
         {running_vm("web", {"10.0.0.50"})},
         {"ADD: web.home.arpa 10.0.0.50", "ADD: web,web.home.arpa"},
         {" 10.0.0.1\t\tA.home.arpa  ", "192.168.1.5 nas.lan", "fd00::5 nas.lan",
          "10.0.0.1 a.lan b.lan", "10.0.0.8 rr.lan", "10.0.0.9 rr.lan", "10.0.0.8 rr.lan",
          "10.0.0.50 web.home.arpa"},
         {"web,web.home.arpa"}},
    // A repeated name is decided by its last entry, and only that entry is rewritten.
    Case{"RepeatedHostNameUpdatesItsLastEntryOnly",
         {"1.1.1.1 x.home.arpa", "2.2.2.2 y", "3.3.3.3 x.home.arpa"},
         {},
         {running_vm("x", {"4.4.4.4"})},
         {"UPDATE: x.home.arpa 3.3.3.3 -> 4.4.4.4", "ADD: x,x.home.arpa"},
         {"1.1.1.1 x.home.arpa", "2.2.2.2 y", "4.4.4.4 x.home.arpa"},
         {"x,x.home.arpa"}},
    Case{"RepeatedHostNameAtItsLastAddressIsCorrect",
         {"1.1.1.1 x.home.arpa", "3.3.3.3   x.home.arpa"},
         {},
         {running_vm("x", {"3.3.3.3"})},
         {"OK: x.home.arpa already correct", "ADD: x,x.home.arpa"},
         {"1.1.1.1 x.home.arpa", "3.3.3.3   x.home.arpa"},
         {"x,x.home.arpa"}},
    // An IPv6 entry of the same name is another record: it stays beside the new one.
    Case{"DualStackEntryOfTheVmStays",
         {"fd00::5 nas.home.arpa"},
         {},
         {running_vm("nas", {"10.0.0.5"})},
         {"ADD: nas.home.arpa 10.0.0.5", "ADD: nas,nas.home.arpa"},
         {"fd00::5 nas.home.arpa", "10.0.0.5 nas.home.arpa"},
         {"nas,nas.home.arpa"}},
    // In an entry with several names, only the VM's name moves; the others keep theirs.
    Case{"UpdateInMultiNameEntryMovesOnlyTheVmName",
         {"10.0.0.1 web.home.arpa www.lan", "10.0.0.2 z"},
         {},
         {running_vm("web", {"10.0.0.7"})},
         {"UPDATE: web.home.arpa 10.0.0.1 -> 10.0.0.7", "ADD: web,web.home.arpa"},
         {"10.0.0.1 www.lan", "10.0.0.7 web.home.arpa", "10.0.0.2 z"},
         {"web,web.home.arpa"}},
    Case{"HandOverFromMultiNameEntryRemovesOnlyTheFormerOwner",
         {"10.0.0.9 old.home.arpa keep.home.arpa", "fd00::9 old.home.arpa"},
         {},
         {running_vm("new", {"10.0.0.9"})},
         {"UPDATE IP OWNER: old.home.arpa -> new.home.arpa", "ADD: new,new.home.arpa"},
         {"10.0.0.9 keep.home.arpa", "fd00::9 old.home.arpa", "10.0.0.9 new.home.arpa"},
         {"new,new.home.arpa"}},
    // A guest's reported address is outside input: it takes no record from a name that
    // vcsm does not manage, not even one standing beside a managed name.
    Case{"AddressOfAnotherNameIsNotTaken",
         {"10.0.0.99 router.lan", "10.0.0.9 old.home.arpa keep.lan"},
         {"gw.lan,router.lan"},
         {running_vm("evil", {"10.0.0.99"}), running_vm("new", {"10.0.0.9"}),
          running_vm("ok", {"10.0.0.10"})},
         {"SKIPPED evil: address '10.0.0.99' is held by 'router.lan'",
          "SKIPPED new: address '10.0.0.9' is held by 'keep.lan'", "ADD: ok.home.arpa 10.0.0.10",
          "ADD: ok,ok.home.arpa"},
         {"10.0.0.99 router.lan", "10.0.0.9 old.home.arpa keep.lan", "10.0.0.10 ok.home.arpa"},
         {"gw.lan,router.lan", "ok,ok.home.arpa"}},
    // A bad name or address is reported where its decision would stand and written
    // nowhere; the other VMs are synced as before.
    Case{"InvalidNamesAndAddressesAreSkippedAndReported",
         {"10.0.0.2 b.home.arpa"},
         {},
         {running_vm("a", {"10.0.0.1"}), running_vm("Web Server 01", {"10.0.1.60"}),
          running_vm("mail", {"fe80::1", "10.0.1.61 mail.example.com"}),
          running_vm("\xC3\x84rger", {"10.0.1.62"}), running_vm("mapped", {"::ffff:10.0.0.9"}),
          running_vm("B", {"10.0.0.2"})},
         {"ADD: a.home.arpa 10.0.0.1",
          "SKIPPED Web Server 01: host name 'web server 01.home.arpa' is not a valid DNS "
          "name: its label 'web server 01' holds a character other than a letter, digit or "
          "hyphen",
          "SKIPPED mail: address '10.0.1.61 mail.example.com' is not an IPv4 address",
          "SKIPPED \xC3\x84rger: host name '\xC3\xA4rger.home.arpa' is not a valid DNS name: "
          "its label '\xC3\xA4rger' holds a character other than a letter, digit or hyphen",
          "SKIPPED mapped: address '::ffff:10.0.0.9' is not an IPv4 address",
          "OK: b.home.arpa already correct", "ADD: a,a.home.arpa", "ADD: b,b.home.arpa"},
         {"10.0.0.2 b.home.arpa", "10.0.0.1 a.home.arpa"},
         {"a,a.home.arpa", "b,b.home.arpa"}},
    Case{"VmWithoutDottedAddressTakesNoPart",
         {"10.0.0.1 a"},
         {"a,a"},
         {running_vm("v6only", {"fe80::1", "2001:db8::5"}), running_vm("none", {})},
         {},
         {"10.0.0.1 a"},
         {"a,a"}},
    Case{"FirstDottedAddressWinsEvenAfterIpv6",
         {},
         {},
         {running_vm("web", {"fe80::1", "10.0.0.5", "10.0.0.6"})},
         {"ADD: web.home.arpa 10.0.0.5", "ADD: web,web.home.arpa"},
         {"10.0.0.5 web.home.arpa"},
         {"web,web.home.arpa"}},
    Case{"UpperCaseNameIsLoweredAndOtherCaseEntryIsAnotherHost",
         {"10.0.0.7 Web.home.arpa"},
         {},
         {running_vm("Web", {"10.0.0.5"})},
         {"ADD: web.home.arpa 10.0.0.5", "ADD: web,web.home.arpa"},
         {"10.0.0.7 Web.home.arpa", "10.0.0.5 web.home.arpa"},
         {"web,web.home.arpa"}},
    Case{"OtherCaseEntryHoldingTheAddressIsHandedOver",
         {"10.0.0.5 Web.home.arpa"},
         {},
         {running_vm("Web", {"10.0.0.5"})},
         {"UPDATE IP OWNER: Web.home.arpa -> web.home.arpa", "ADD: web,web.home.arpa"},
         {"10.0.0.5 web.home.arpa"},
         {"web,web.home.arpa"}},
    // An address that several VMs report goes to the first in listing order, whoever
    // holds it now, so that the next run decides the same.
    Case{"TwoNewVmsWithOneAddressKeepTheFirst",
         {},
         {},
         {running_vm("a", {"10.0.0.1"}), running_vm("b", {"10.0.0.1"})},
         {"ADD: a.home.arpa 10.0.0.1", "SKIPPED b: address '10.0.0.1' is also reported by VM 'a'",
          "ADD: a,a.home.arpa"},
         {"10.0.0.1 a.home.arpa"},
         {"a,a.home.arpa"}},
    Case{"TwinHeldByTheSecondGoesToTheFirst",
         {"10.0.0.1 b.home.arpa"},
         {"b,b.home.arpa"},
         {running_vm("a", {"10.0.0.1"}), running_vm("b", {"10.0.0.1"})},
         {"UPDATE IP OWNER: b.home.arpa -> a.home.arpa",
          "SKIPPED b: address '10.0.0.1' is also reported by VM 'a'", "ADD: a,a.home.arpa"},
         {"10.0.0.1 a.home.arpa"},
         {"a,a.home.arpa", "b,b.home.arpa"}},
    // Not twins: both names lead to one host name.
    Case{"NamesDifferingInCaseWithOneAddress",
         {},
         {},
         {running_vm("Db", {"10.0.0.3"}), running_vm("DB", {"10.0.0.3"})},
         {"ADD: db.home.arpa 10.0.0.3", "OK: db.home.arpa already correct", "ADD: db,db.home.arpa",
          "SKIP (exists): db,db.home.arpa"},
         {"10.0.0.3 db.home.arpa"},
         {"db,db.home.arpa"}},
    Case{"AddressNoHostIsReachedAtIsSkipped",
         {"127.0.0.1 localhost"},
         {},
         {running_vm("lo", {"127.0.0.1"}), running_vm("web", {"10.0.0.5"})},
         {"SKIPPED lo: address '127.0.0.1' is a loopback address", "ADD: web.home.arpa 10.0.0.5",
          "ADD: web,web.home.arpa"},
         {"127.0.0.1 localhost", "10.0.0.5 web.home.arpa"},
         {"web,web.home.arpa"}},
    Case{"NamesDifferingInCaseShareOneHostAndOneAlias",
         {},
         {},
         {running_vm("Db", {"10.0.0.3"}), running_vm("DB", {"10.0.0.4"})},
         {"ADD: db.home.arpa 10.0.0.3", "UPDATE: db.home.arpa 10.0.0.3 -> 10.0.0.4",
          "ADD: db,db.home.arpa", "SKIP (exists): db,db.home.arpa"},
         {"10.0.0.4 db.home.arpa"},
         {"db,db.home.arpa"}},
    Case{"KnownHostAlreadyCorrect",
         {"10.0.0.5 web.home.arpa"},
         {"web,web.home.arpa"},
         {running_vm("web", {"10.0.0.5"})},
         {"OK: web.home.arpa already correct", "SKIP (exists): web,web.home.arpa"},
         {"10.0.0.5 web.home.arpa"},
         {"web,web.home.arpa"}},
    Case{"UpdateIgnoresOtherHoldersOfTheNewAddress",
         {"10.0.0.9 other", "10.0.0.1 web.home.arpa"},
         {},
         {running_vm("web", {"10.0.0.9"})},
         {"UPDATE: web.home.arpa 10.0.0.1 -> 10.0.0.9", "ADD: web,web.home.arpa"},
         {"10.0.0.9 other", "10.0.0.9 web.home.arpa"},
         {"web,web.home.arpa"}},
    Case{"HandOverRemovesOnlyTheFirstHolder",
         {"10.0.0.9 p.home.arpa", "10.0.0.9 q.HOME.ARPA"},
         {},
         {running_vm("new", {"10.0.0.9"})},
         {"UPDATE IP OWNER: p.home.arpa -> new.home.arpa", "ADD: new,new.home.arpa"},
         {"10.0.0.9 q.HOME.ARPA", "10.0.0.9 new.home.arpa"},
         {"new,new.home.arpa"}},
    Case{"AliasInAnotherFormDoesNotCount",
         {},
         {"web,web.home.arpa,300", "Web,web.home.arpa"},
         {running_vm("web", {"10.0.0.5"})},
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
         {running_vm("X", {"10.0.0.11"}), running_vm("q", {"10.0.0.2"}),
          running_vm("r", {"10.0.0.30"})},
         {"UPDATE: x.home.arpa 10.0.0.1 -> 10.0.0.11",
          "UPDATE IP OWNER: y.home.arpa -> q.home.arpa", "ADD: r.home.arpa 10.0.0.30",
          "ADD: x,x.home.arpa", "ADD: q,q.home.arpa", "ADD: r,r.home.arpa"},
         {"10.0.0.11 x.home.arpa", "10.0.0.3 z.home.arpa", "10.0.0.2 q.home.arpa",
          "10.0.0.30 r.home.arpa"},
         {"q,q.home.arpa", "r,r.home.arpa", "x,x.home.arpa"}}};

INSTANTIATE_TEST_SUITE_P(Cases, Reconcile, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

TEST(ReconcileDocument, OutcomeHoldsEveryVmWithADottedAddressSkippedOnesFalse) {
  Reported reported;
  auto result =
      pihole::reconcile(document({}, {}),
                        {running_vm("a", {"10.0.0.1"}), running_vm("v6", {"fe80::1"}),
                         running_vm("bad_name", {"10.0.0.3"}), running_vm("A", {"10.0.0.2"})},
                        reported.sink);
  EXPECT_EQ(result.outcome.entries(), (std::vector<std::pair<std::string, bool>>{
                                          {"a", true}, {"bad_name", false}, {"A", true}}));
}

// Two VMs reporting one address used to move it from one to the other on every run.
TEST(ReconcileDocument, TwinsAreDecidedTheSameOnTheNextRun) {
  const std::vector<VmAddresses> twins = {running_vm("a", {"10.0.0.1"}),
                                          running_vm("b", {"10.0.0.1"})};
  Reported first_lines, second_lines;
  // Here b holds the address at the start, so the first run hands it over to a, the first in the
  // listing.
  auto first = pihole::reconcile(document({"10.0.0.1 b.home.arpa"}, {}), twins, first_lines.sink);
  // The second run starts from the lists that the first one produced, as a later sync would find
  // them in Pi-hole.
  auto second = pihole::reconcile(document(first.hosts, first.aliases), twins, second_lines.sink);
  EXPECT_EQ(second.hosts, first.hosts);
  EXPECT_EQ(second.aliases, first.aliases);
  // a is now the holder, so its hand-over becomes OK. b is skipped again, because its skip comes
  // from the VM list and not from who holds the address.
  EXPECT_EQ(second_lines.lines, (Lines{"OK: a.home.arpa already correct",
                                       "SKIPPED b: address '10.0.0.1' is also reported by VM 'a'",
                                       "SKIP (exists): a,a.home.arpa"}));
  EXPECT_EQ(second.outcome.entries(),
            (std::vector<std::pair<std::string, bool>>{{"a", true}, {"b", false}}));
}

// Each document lacks something that reconcile has to read or holds a value it cannot use. Were a
// broken list taken as empty, writing the result back would wipe what Pi-hole holds.
TEST(ReconcileDocument, RefusesDocumentsItCannotReconcileSafely) {
  // The first member only labels a failed check. In the first document a good entry stands before
  // the empty one, so the check has to go through the whole list.
  const std::vector<std::pair<const char*, OrderedJson>> bad = {
      {"empty entry", document({"10.0.0.1 a", ""}, {})},
      {"blank entry", document({"   "}, {})},
      {"lone word", document({"10.0.0.1"}, {})},
      {"no config", OrderedJson::parse(R"({"took":1})")},
      {"not an object", OrderedJson::parse(R"([1])")},
      {"no dns", OrderedJson::parse(R"({"config":{}})")},
      {"no hosts", OrderedJson::parse(R"({"config":{"dns":{"cnameRecords":[]}}})")},
      {"no aliases", OrderedJson::parse(R"({"config":{"dns":{"hosts":[]}}})")},
      {"hosts not a list",
       OrderedJson::parse(R"({"config":{"dns":{"hosts":"x","cnameRecords":[]}}})")},
      {"host not a text",
       OrderedJson::parse(R"({"config":{"dns":{"hosts":[1],"cnameRecords":[]}}})")},
      {"alias not a text",
       OrderedJson::parse(R"({"config":{"dns":{"hosts":[],"cnameRecords":[null]}}})")},
  };
  // web is valid and would be decided as ADD if a document were accepted. No reported line
  // therefore shows that even a bad alias, which matters only after the host decisions, is found
  // beforehand. Each document gets a new Reported, so that lines from one cannot fail the next.
  for (const auto& [what, doc] : bad) {
    Reported reported;
    EXPECT_THROW(pihole::reconcile(doc, {running_vm("web", {"10.0.0.5"})}, reported.sink),
                 pihole::PiholeError)
        << what;
    EXPECT_TRUE(reported.lines.empty()) << what;  // checked before the first decision
  }
}

// The VM list is empty, so this also shows that the entries are checked when there is nothing to
// decide. The entry is quoted in the text, which lets an admin find it in Pi-hole's list.
TEST(ReconcileDocument, BadHostEntryIsNamedInTheFailure) {
  Reported reported;
  try {
    pihole::reconcile(document({"10.0.0.1"}, {}), {}, reported.sink);
    FAIL() << "no failure";
  } catch (const pihole::PiholeError& e) {
    EXPECT_STREQ(e.what(),
                 "Pi-hole host entry '10.0.0.1' is not an address followed by a host name");
  }
}

}  // namespace
