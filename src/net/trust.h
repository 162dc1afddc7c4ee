#pragma once
// Building the trust store of an HttpClient: the system store plus the extra PEM files,
// so that an extra CA never replaces the system store. The system store is taken as its
// hashed directory where there is one: OpenSSL then reads only the certificates a chain
// needs, where parsing the whole bundle costs about 0.15 s per connection.
#include <string>
#include <vector>

namespace net {

// The PEM text of `system_bundle` (skipped when unreadable) followed by every file of
// `files`. Throws HttpError naming a file that cannot be read.
std::string ca_bundle(const std::string& system_bundle, const std::vector<std::string>& files);

// True when `dir` holds OpenSSL's hash links (names such as "5ad8a5d6.0"), so that it can
// serve as a trust store by itself.
bool is_hashed_ca_dir(const std::string& dir);

// Hashed certificate directories as OpenSSL takes several: joined with ':'.
std::string join_ca_dirs(const std::vector<std::string>& dirs);

}  // namespace net
