/*
 * Checks how an address typed by a user is split into host and optional port, and how a bad one is
 * reported. The label passed in, here "Pi-hole", is the name the failure messages use for the
 * peer.
 */
#include "net/peer_address.h"

#include <gtest/gtest.h>

#include "base/failure.h"

namespace {

TEST(PeerAddress, SplitsHostAndPortAndBracketsIpv6ForUrls) {
  struct Case {
    const char* text;
    const char* host;
    std::optional<long> port;
    const char* url_host;
  };
  // A bare "::1" has several colons, so none of them starts a port; with brackets, a port may
  // follow. The host is kept without brackets, and url_host() adds them for IPv6 only.
  for (const Case& c : std::vector<Case>{
           {"pi.hole", "pi.hole", std::nullopt, "pi.hole"},
           {"192.168.1.53:9343", "192.168.1.53", 9343, "192.168.1.53"},
           {"::1", "::1", std::nullopt, "[::1]"},
           {"[fd00::5]:8443", "fd00::5", 8443, "[fd00::5]"},
           {"[::1]", "::1", std::nullopt, "[::1]"},
       }) {
    const net::PeerAddress address = net::parse_peer_address(c.text, "Pi-hole");
    EXPECT_EQ(address.host, c.host) << c.text;
    EXPECT_EQ(address.port, c.port) << c.text;
    EXPECT_EQ(address.url_host(), c.url_host) << c.text;
  }
}

TEST(PeerAddress, NamesThePeerAndWhatIsWrong) {
  // 65536 is one above the highest port number.
  const std::vector<std::pair<const char*, const char*>> cases = {
      // User info may hold a password: it is never repeated.
      {"x@host", "Invalid Pi-hole address '(user info)@host'"},
      {"admin:S3cret@pi.lan:443", "Invalid Pi-hole address '(user info)@pi.lan:443'"},
      {"host:port/evil?x=", "Invalid Pi-hole port in 'host:port/evil?x='"},
      {"host/evil", "Invalid Pi-hole address 'host/evil'"},
      {"host:65536", "Invalid Pi-hole port in 'host:65536'"},
  };
  for (const auto& [text, message] : cases) {
    try {
      net::parse_peer_address(text, "Pi-hole");
      ADD_FAILURE() << "taken: " << text;
    } catch (const base::Failure& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
}

}  // namespace
