#include "pihole/default_address.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "support/patterns.h"

namespace {

TEST(PiholeAddress, AbsentOrEmptyVariableGivesTheBuiltInAddress) {
  const std::string fallback(pihole::kDefaultAddress);
  EXPECT_EQ(pihole::pihole_address(nullptr), fallback);
  EXPECT_EQ(pihole::pihole_address(""), fallback);
  EXPECT_EQ(pihole::pihole_address("127.0.0.1:8443"), "127.0.0.1:8443");
  // A private LAN IPv4 address with Pi-hole's port; never contacted by the tests.
  EXPECT_TRUE(
      testbed::matches(fallback, R"((10|192\.168|172\.(1[6-9]|2\d|3[01]))(\.\d{1,3}){1,3}:9343)"))
      << fallback;
}

// PIHOLE_IP becomes the authority of every URL: nothing may change what the URL means.
TEST(PiholeAddress, TakesWhatVcenterHostTakesAndRefusesTheRest) {
  for (const char* good : {"pi.hole", "pi.hole:9343", "192.168.1.53", "[::1]:8443", "::1"}) {
    EXPECT_EQ(pihole::pihole_address(good), good);
  }
  for (const char* bad : {"x@host", "user:pw@pi.hole:443", "host:port/evil?x=", "pi.hole/admin",
                          "pi.hole?x", "pi.hole#x", "pi.hole:0", "pi.hole:", "a b", "[::1"}) {
    try {
      pihole::pihole_address(bad);
      ADD_FAILURE() << "taken: " << bad;
    } catch (const base::Failure& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Invalid Pi-hole ", 0), 0u) << e.what();
    }
  }
}

}  // namespace
