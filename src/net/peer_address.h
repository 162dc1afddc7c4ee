#pragma once
// A peer's address as the environment gives it (VCENTER_HOST, PIHOLE_IP): the authority of
// every URL made for that peer, so nothing in it may change what the URL means.
#include <optional>
#include <string>
#include <string_view>

namespace net {

struct PeerAddress {
  std::string host;          // a name, an IPv4 address, or an IPv6 address without brackets
  std::optional<long> port;  // 1..65535, when the address names one

  // The host as a URL writes it: an IPv6 address in brackets.
  std::string url_host() const;
};

// "host", "host:port", "[IPv6]", "[IPv6]:port" or a bare IPv6 address. User info, a path, a
// query, a fragment, a blank or a second host is refused with base::Failure "Invalid <peer>
// address '<text>'"; a port that is not 1..65535 with "Invalid <peer> port in '<text>'". User
// info in <text> is shown as "(user info)@".
PeerAddress parse_peer_address(std::string_view text, std::string_view peer);

// An address or URL as an error shows it: user info ("user:password@", after "scheme://" if
// there is one) may hold a secret, so everything up to the last "@" is shown as
// "(user info)".
std::string masked_user_info(std::string_view text);

}  // namespace net
