/*
 * Checks how endpoint_url builds the https address from a host and a fallback port, and which
 * hosts make it throw base::Failure.
 */
#include <gtest/gtest.h>

#include "vcenter/snapshot_manager.h"

namespace {

// A bare "::1" is all address despite its colons; a port after IPv6 counts only behind the closing
// bracket.
TEST(EndpointUrl, PortInTheAddressWinsAndIpv6IsBracketed) {
  struct Case {
    std::string host;
    int port;
    std::string url;
  };
  for (const Case& c : std::vector<Case>{
           {"vc.example.lan", 443, "https://vc.example.lan:443/sdk"},
           {"vc.example.lan:8443", 443, "https://vc.example.lan:8443/sdk"},
           {"192.168.1.10", 9443, "https://192.168.1.10:9443/sdk"},
           {"::1", 443, "https://[::1]:443/sdk"},
           {"[::1]", 8443, "https://[::1]:8443/sdk"},
           {"[fd00::5]:8443", 443, "https://[fd00::5]:8443/sdk"},
       }) {
    EXPECT_EQ(vcenter::endpoint_url(c.host, c.port), c.url) << c.host;
  }
}

// 65536 is one past the highest port; "/", "?", "#" and "@" would move where the URL's host ends
// or begins.
TEST(EndpointUrl, RefusesAddressesThatWouldChangeTheUrl) {
  for (const std::string host :
       {"", "vc:", "vc:0", "vc:65536", "vc:44x", "[::1", "[::1]x", "[::1]:", "evil.example/x",
        "user@vc", "vc?x", "vc#x", "vc example", "[::1]:99999"}) {
    EXPECT_THROW(vcenter::endpoint_url(host, 443), base::Failure) << host;
  }
}

}  // namespace
