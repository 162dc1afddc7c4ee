/*
 * libcurl extracts the URL's host, and that text alone is judged, with no name lookup. A URL that
 * libcurl cannot parse is not loopback.
 */
#include "net/loopback.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <strings.h>

namespace net {
namespace {

bool is_loopback_host(std::string host) {
  // libcurl answers "localhost" itself, without asking the resolver.
  if (strcasecmp(host.c_str(), "localhost") == 0) return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  // libcurl hands out an IPv6 host in brackets, which inet_pton rejects, so "[::1]" is tested as
  // "::1".
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    in6_addr v6{};
    host = host.substr(1, host.size() - 2);
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
  }
  return false;
}

}  // namespace

bool is_loopback_url(const std::string& url) {
  bool loopback = false;
  CURLU* parsed = curl_url();
  char* host = nullptr;
  if (parsed && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && host) {
    loopback = is_loopback_host(host);
  }
  // Either pointer may still be null here; both libcurl calls accept that.
  curl_free(host);
  curl_url_cleanup(parsed);
  return loopback;
}

}  // namespace net
