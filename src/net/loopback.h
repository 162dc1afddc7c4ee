#pragma once
// Whether a URL leads to this machine only: plain HTTP is acceptable there and nowhere else.
#include <string>

namespace net {

// True when the host of `url`, read as libcurl reads it, is localhost, an address of
// 127.0.0.0/8 or ::1. Anything else, a name that merely resolves to loopback included, is not.
bool is_loopback_url(const std::string& url);

}  // namespace net
