/*
 * Collects the CA files and directories that the environment names, and turns such lists into one
 * PEM text or one colon-joined string. Absent and empty variables are treated alike, and a path
 * named twice is kept once, at its first place. The file helper reports failure by its return
 * value; ca_bundle decides whether that is fatal.
 */
#include "net/trust.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "net/http_client.h"

namespace net {
namespace {

std::string env(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::string(value) : std::string();
}

void add_unique(std::vector<std::string>& list, const std::string& item) {
  if (item.empty()) return;
  for (const auto& existing : list) {
    if (existing == item) return;
  }
  list.push_back(item);
}

bool read_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  // An empty file sets failbit on text, not badbit on in, so it still counts as read.
  text << in.rdbuf();
  out += text.str();
  return !in.bad();
}

}  // namespace

TrustOptions trust_from_environment(const std::vector<std::string>& extra_file_vars) {
  TrustOptions trust;
  add_unique(trust.extra_ca_files, env("SSL_CERT_FILE"));
  // OpenSSL reads SSL_CERT_DIR as a colon-separated list.
  std::stringstream dirs(env("SSL_CERT_DIR"));
  // "/a::/b" yields an empty middle piece, which add_unique drops.
  for (std::string dir; std::getline(dirs, dir, ':');) add_unique(trust.extra_ca_dirs, dir);
  for (const auto& var : extra_file_vars) add_unique(trust.extra_ca_files, env(var));
  return trust;
}

std::string ca_bundle(const std::string& system_bundle, const std::vector<std::string>& files) {
  std::string pem;
  // The system store may be missing on a minimal machine; the extra CAs still count.
  if (!system_bundle.empty() && read_file(system_bundle, pem)) pem += '\n';
  for (const auto& file : files) {
    if (!read_file(file, pem)) throw HttpError("Cannot read the CA file '" + file + "'");
    // Keeps the next file's BEGIN line apart from this file's last line when that has no line end.
    pem += '\n';
  }
  return pem;
}

bool is_hashed_ca_dir(const std::string& dir) {
  std::error_code error;
  // With an error_code, a missing or unreadable directory does not throw: the loop ends and the
  // answer is false.
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    std::string name = it->path().filename().string();
    // The shortest match is 8 hex digits, a dot and one digit, 10 characters; "5ad8a5d6.r0" fails
    // on the 'r'.
    if (name.size() < 10 || name[8] != '.') continue;
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    bool hashed =
        std::all_of(name.begin(), name.begin() + 8, hex) &&
        std::all_of(name.begin() + 9, name.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (hashed) return true;
  }
  return false;
}

std::string join_ca_dirs(const std::vector<std::string>& dirs) {
  std::string joined;
  for (const auto& dir : dirs) {
    if (!joined.empty()) joined += ':';
    joined += dir;
  }
  return joined;
}

}  // namespace net
