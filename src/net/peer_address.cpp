/*
 * Splits a peer's address into host and port and refuses text that does not fit that form. The
 * parser masks the text first, because its failures quote it. It then separates the port, checks
 * the host's characters and lastly the port's range.
 */
#include "net/peer_address.h"

#include <algorithm>
#include <cctype>

#include "base/failure.h"

namespace net {
namespace {

bool all_digits(std::string_view text) {
  // At most five digits keep std::stol from overflowing; 99999 passes here and fails the range
  // check later.
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

std::string PeerAddress::url_host() const {
  return host.find(':') == std::string::npos ? host : "[" + host + "]";
}

std::string masked_user_info(std::string_view text) {
  const std::size_t scheme = text.find("://");
  const std::size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
  const std::size_t at = text.rfind('@');
  if (at == std::string_view::npos || at < start) return std::string(text);
  return std::string(text.substr(0, start)) + "(user info)" + std::string(text.substr(at));
}

PeerAddress parse_peer_address(std::string_view text, std::string_view peer) {
  const std::string shown = masked_user_info(text);
  auto failure = [&](const char* what) {
    return base::Failure("Invalid " + std::string(peer) + what + "'" + shown + "'");
  };
  std::string_view name = text;
  std::string_view port_text;
  bool has_port = false;
  if (name.starts_with('[')) {  // [IPv6] or [IPv6]:port
    auto close = name.find(']');
    if (close == std::string_view::npos) throw failure(" address ");
    std::string_view rest = name.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') throw failure(" address ");
      port_text = rest.substr(1);
      has_port = true;
    }
    // For "[::1]:8443" close is 4, so the host is the 3 characters "::1" and port_text is "8443".
    name = name.substr(1, close - 1);
  } else if (auto colon = name.find(':'); colon != std::string_view::npos &&
                                          name.find(':', colon + 1) == std::string_view::npos) {
    port_text = name.substr(colon + 1);  // host:port; more colons make a bare IPv6 address
    name = name.substr(0, colon);
    has_port = true;
  }
  // A colon with nothing after it, as in "host:", is an error and not an absent port.
  if (has_port && port_text.empty()) throw failure(" address ");
  // Anything that would change the URL's meaning (a path, user info, a second host) is refused.
  bool safe = !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == ':' || c >= 0x80;
  });
  if (!safe) throw failure(" address ");
  PeerAddress address{std::string(name), std::nullopt};
  if (has_port) {
    // -1 stands for text that is no number, so it fails the same range check as 0 or 65536.
    long number = all_digits(port_text) ? std::stol(std::string(port_text)) : -1;
    if (number < 1 || number > 65535) throw failure(" port in ");
    address.port = number;
  }
  return address;
}

}  // namespace net
