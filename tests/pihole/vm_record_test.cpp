/*
 * Checks how a VM's name and reported addresses turn into a DNS record. Three tests take the
 * building blocks alone: lower-casing, the host name rules and the dotted-quad check. The other
 * two go through vm_record, whose variant result holds a Record, a Skipped with its reason, or
 * NoAddress. The tests share no state.
 */
#include "pihole/vm_record.h"

#include <gtest/gtest.h>

#include <string>

#include "base/text.h"

namespace {

TEST(VmRecord, LowerCaseCoversEveryLetterAndKeepsBytesThatAreNotUtf8) {
  EXPECT_EQ(base::lower_case("Web-01"), "web-01");
  // Both bytes of a letter can change: capital sigma CE A3 becomes CF 83.
  EXPECT_EQ(base::lower_case("\xC3\x84RGER-\xCE\xA3\xCE\xA9"), "\xC3\xA4rger-\xCF\x83\xCF\x89");
  // The literals are split because B is a hex digit and would be read as part of the FF escape.
  // The C3 at the end lacks its second byte and must still come through.
  EXPECT_EQ(base::lower_case("A\xFF"
                             "B\xC3"),
            "a\xFF"
            "b\xC3");
}

TEST(VmRecord, HostNameRules) {
  const std::string label63(63, 'a');
  // Four labels of 63 and three dots make 255; cut to 253, the last label keeps 61 characters and
  // the name passes.
  const std::string long_name = label63 + "." + label63 + "." + label63 + "." + label63;  // 255
  const std::vector<std::pair<std::string, bool>> cases = {
      {"web-01.home.arpa", true},
      {"1a.home.arpa", true},
      {label63 + ".home.arpa", true},
      {label63 + "a.home.arpa", false},
      {"web server.home.arpa", false},
      {"web_01.home.arpa", false},
      {"-web.home.arpa", false},
      {"web-.home.arpa", false},
      {"web..home.arpa", false},
      {".home.arpa", false},
      {"\xC3\xA4rger.home.arpa", false},
      {"web\t.home.arpa", false},
      {long_name, false},
      {long_name.substr(0, 253), true},
  };
  for (const auto& [name, valid] : cases) {
    EXPECT_EQ(!pihole::host_name_problem(name).has_value(), valid) << name;
  }
}

TEST(VmRecord, DottedQuadRules) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"10.0.1.60", true},  {"255.255.255.255", true},  {"10.0.1.256", false},
      {"10.0.1", false},    {"10.0.1.60 x.lan", false}, {" 10.0.1.60", false},
      {"010.0.0.1", false}, {"::ffff:10.0.0.9", false}, {"10.0.0.1.", false},
  };
  for (const auto& [address, valid] : cases)
    EXPECT_EQ(pihole::is_dotted_quad(address), valid) << address;
}

// Addresses no VM can be reached at are never written as its record.
TEST(VmRecord, AddressesThatAreNotUnicastHostAddresses) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"0.0.0.0", "an unspecified address"},
      {"0.1.2.3", "an unspecified address"},
      {"127.0.0.1", "a loopback address"},
      {"127.255.0.9", "a loopback address"},
      {"255.255.255.255", "the broadcast address"},
      {"224.0.0.1", "a multicast address"},
      {"239.255.255.250", "a multicast address"},
      {"169.254.10.20", "a link-local address"},
      {"10.0.0.5", nullptr},
      {"1.0.0.0", nullptr},
      {"126.255.255.255", nullptr},
      {"128.0.0.1", nullptr},
      {"169.253.255.255", nullptr},
      {"169.255.0.1", nullptr},
      {"192.168.1.255", nullptr},  // a subnet's broadcast only with a mask that is not known here
      {"223.255.255.254", nullptr},
  };
  for (const auto& [address, kind] : cases) {
    pihole::VmAddresses vm;
    vm.name = "web";
    vm.ip_addresses = {address};
    auto record = pihole::vm_record(vm);
    if (kind == nullptr) {
      EXPECT_TRUE(std::holds_alternative<pihole::Record>(record)) << address;
    } else {
      // ASSERT leaves the test here, since std::get on another alternative would throw.
      ASSERT_TRUE(std::holds_alternative<pihole::Skipped>(record)) << address;
      EXPECT_EQ(std::get<pihole::Skipped>(record).reason,
                "address '" + std::string(address) + "' is " + kind);
    }
  }
}

TEST(VmRecord, RecordSkipOrNothing) {
  auto make = [](std::string name, std::vector<std::string> addresses) {
    pihole::VmAddresses vm;
    vm.name = std::move(name);
    vm.ip_addresses = std::move(addresses);
    return pihole::vm_record(vm);
  };
  auto record = make("Web-01", {"fe80::1", "10.0.0.5"});
  ASSERT_TRUE(std::holds_alternative<pihole::Record>(record));
  EXPECT_EQ(std::get<pihole::Record>(record).host, "web-01.home.arpa");
  EXPECT_EQ(std::get<pihole::Record>(record).address, "10.0.0.5");
  EXPECT_EQ(std::get<pihole::Record>(record).alias, "web-01,web-01.home.arpa");

  EXPECT_TRUE(std::holds_alternative<pihole::NoAddress>(make("bad name", {"fe80::1"})));
  EXPECT_TRUE(std::holds_alternative<pihole::NoAddress>(make("web", {})));
  EXPECT_TRUE(std::holds_alternative<pihole::Skipped>(make("bad name", {"10.0.0.5"})));
  EXPECT_TRUE(std::holds_alternative<pihole::Skipped>(make("web", {"10.0.0.5 x.lan"})));
}

}  // namespace
