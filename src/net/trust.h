#pragma once
// Building the trust store of an HttpClient: the system bundle plus the extra PEM files,
// handed to libcurl as one blob, so that an extra CA never replaces the system store.
#include <string>
#include <vector>

namespace net {

// The PEM text of `system_bundle` (skipped when unreadable) followed by every file of
// `files`. Throws HttpError naming a file that cannot be read.
std::string ca_bundle(const std::string& system_bundle, const std::vector<std::string>& files);

// Hashed certificate directories as OpenSSL takes several: joined with ':'.
std::string join_ca_dirs(const std::vector<std::string>& dirs);

}  // namespace net
