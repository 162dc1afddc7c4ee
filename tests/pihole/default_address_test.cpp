#include "pihole/default_address.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(PiholeAddress, AbsentOrEmptyVariableGivesTheBuiltInAddress) {
  const std::string fallback(pihole::kDefaultAddress);
  EXPECT_EQ(pihole::pihole_address(nullptr), fallback);
  EXPECT_EQ(pihole::pihole_address(""), fallback);
  EXPECT_EQ(pihole::pihole_address("127.0.0.1:8443"), "127.0.0.1:8443");
  // A private LAN IPv4 address with Pi-hole's port; never contacted by the tests.
  EXPECT_TRUE(std::regex_match(
      fallback, std::regex(R"((10|192\.168|172\.(1[6-9]|2\d|3[01]))(\.\d{1,3}){1,3}:9343)")))
      << fallback;
}

}  // namespace
