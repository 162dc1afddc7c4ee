#include "net/http_client.h"

#include <curl/curl.h>
#include <strings.h>

#include <chrono>
#include <exception>
#include <sstream>
#include <utility>

#include "net/trust.h"

namespace net {
namespace {

constexpr const char* kDefaultCaBundle = "/etc/ssl/certs/ca-certificates.crt";
constexpr const char* kDefaultCaDir = "/etc/ssl/certs";

struct GlobalInit {
  GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

void ensure_global_init() { static GlobalInit once; }

// "host:port" of a URL, for failure texts: never the path, query or credentials.
std::string address_of(const std::string& url) {
  std::string address = "(invalid URL)";
  CURLU* parsed = curl_url();
  if (parsed && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && host) {
      address = host;
      if (curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK && port) {
        address += std::string(":") + port;
      }
    }
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(parsed);
  return address;
}

std::string size_text(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  constexpr std::uint64_t kKiB = std::uint64_t{1} << 10;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " bytes";
}

bool is_token(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

bool has_line_break(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos || text.find('\0') != text.npos;
}

struct SlistOwner {
  curl_slist* list = nullptr;
  ~SlistOwner() { curl_slist_free_all(list); }
  void add(const std::string& line) {
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (!grown) throw HttpError("Out of memory building request headers");
    list = grown;
  }
};

}  // namespace

struct HttpClient::Impl {
  CURL* handle = nullptr;  // owned here, so that a constructor that throws still frees it
  PeerOptions peer;
  TransferStats stats;
  std::string method;  // kept alive for CURLOPT_CUSTOMREQUEST
  char error_buffer[CURL_ERROR_SIZE] = {};
  const std::function<void(std::string_view)>* sink = nullptr;
  const std::string* url = nullptr;
  std::uint64_t answer_bytes = 0;  // of the answer in hand, decoded
  bool headers_done = false;
  std::exception_ptr sink_failure;
  // The minimum speed of an answer that is arriving: bytes (head and body on the wire)
  // counted since the first line of its head, and the span being measured.
  using Clock = std::chrono::steady_clock;
  bool arriving = false;
  std::uint64_t head_bytes = 0;
  Clock::time_point span_start;
  std::uint64_t span_start_bytes = 0;
  std::exception_ptr too_slow;

  // "vCenter at vc.example.lan:443: " and the cause.
  HttpError failure(const std::string& cause) const {
    return HttpError(peer.name + " at " + address_of(*url) + ": " + cause);
  }

  // What ended a transfer other than with an answer, as the failure to throw: a bound that a
  // callback enforced, an interrupt, the sink's own failure, or libcurl's error.
  void throw_if_failed(CURLcode rc) const {
    if (rc == CURLE_ABORTED_BY_CALLBACK) {
      if (too_slow) std::rethrow_exception(too_slow);
      base::throw_if_interrupted();
      throw base::Interrupted();
    }
    if (sink_failure) std::rethrow_exception(sink_failure);
    if (rc == CURLE_OUT_OF_MEMORY && !headers_done) {
      // libcurl reports a header line beyond its size limit as "Out of memory".
      throw failure("the answer's header is too large (a header line over " +
                    size_text(CURL_MAX_HTTP_HEADER) + ")");
    }
    if (rc != CURLE_OK) {
      std::string detail = error_buffer[0] ? error_buffer : curl_easy_strerror(rc);
      throw failure(detail);
    }
  }

  static size_t on_data(char* data, size_t size, size_t count, void* self) {
    auto* impl = static_cast<Impl*>(self);
    size_t bytes = size * count;
    try {
      impl->stats.bytes_received += bytes;
      impl->answer_bytes += bytes;
      // libcurl inflates a compressed answer piece by piece, so stopping here bounds memory
      // however small the answer was on the wire.
      if (impl->answer_bytes > impl->peer.max_answer_bytes) {
        throw impl->failure("the answer is larger than " + size_text(impl->peer.max_answer_bytes) +
                            " (decoded)");
      }
      (*impl->sink)(std::string_view(data, bytes));
      return bytes;
    } catch (...) {
      impl->sink_failure = std::current_exception();
      return CURL_WRITEFUNC_ERROR;
    }
  }

  static size_t on_header(char* line, size_t size, size_t count, void* self) {
    // Lines come whole: a status line starts a head (a 1xx one may come first), an empty
    // line ends it.
    auto* impl = static_cast<Impl*>(self);
    size_t bytes = size * count;
    if (std::string_view(line, bytes).starts_with("HTTP/")) impl->headers_done = false;
    if (bytes <= 2) impl->headers_done = true;
    if (!impl->arriving) {
      impl->arriving = true;
      impl->span_start = Clock::now();
      impl->span_start_bytes = 0;
    }
    impl->head_bytes += bytes;
    return bytes;
  }

  static int on_progress(void* self, curl_off_t, curl_off_t body_bytes, curl_off_t, curl_off_t) {
    auto* impl = static_cast<Impl*>(self);
    if (impl->peer.should_abort && impl->peer.should_abort()) return 1;
    return impl->keeps_minimum_speed(static_cast<std::uint64_t>(body_bytes)) ? 0 : 1;
  }

  // Checked span by span from the answer's first line on; libcurl calls back at least once
  // a second, so a span ends at most a second late.
  bool keeps_minimum_speed(std::uint64_t body_bytes) {
    const long span = peer.min_speed_seconds;
    if (!arriving || span <= 0) return true;
    const Clock::time_point now = Clock::now();
    if (now - span_start < std::chrono::seconds(span)) return true;
    const std::uint64_t received = head_bytes + body_bytes;
    const std::uint64_t wanted = peer.min_bytes_per_second * static_cast<std::uint64_t>(span);
    if (received - span_start_bytes < wanted) {
      too_slow = std::make_exception_ptr(failure("the answer arrives too slowly (less than " +
                                                 size_text(peer.min_bytes_per_second) + "/s over " +
                                                 std::to_string(span) + " s)"));
      return false;
    }
    span_start = now;
    span_start_bytes = received;
    return true;
  }

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    if (handle) curl_easy_cleanup(handle);
  }
};

HttpClient::HttpClient(const TrustOptions& trust, PeerOptions peer)
    : impl_(std::make_unique<Impl>()) {
  ensure_global_init();
  impl_->peer = std::move(peer);
  CURL* h = curl_easy_init();
  if (!h) throw HttpError("Cannot create an HTTP client");
  impl_->handle = h;

  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, impl_->error_buffer);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_USERAGENT, "vcsm");
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");  // cookie engine on, in memory only

  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  char* system_bundle = nullptr;
  char* system_dir = nullptr;
  curl_easy_getinfo(h, CURLINFO_CAINFO, &system_bundle);
  curl_easy_getinfo(h, CURLINFO_CAPATH, &system_dir);
  std::vector<std::string> dirs = trust.extra_ca_dirs;
  std::string bundle_base = system_bundle ? system_bundle : kDefaultCaBundle;
  if (std::string dir = system_dir ? system_dir : kDefaultCaDir; is_hashed_ca_dir(dir)) {
    // The system store by its hashed directory instead of its bundle (see trust.h).
    curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
    dirs.insert(dirs.begin(), dir);
    bundle_base.clear();
  }
  if (!trust.extra_ca_files.empty()) {
    // A CA blob replaces libcurl's bundle, so the system bundle goes into it first unless
    // the directory above stands for it.
    std::string pem = ca_bundle(bundle_base, trust.extra_ca_files);
    curl_blob blob{pem.data(), pem.size(), CURL_BLOB_COPY};
    curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
  }
  if (!dirs.empty()) curl_easy_setopt(h, CURLOPT_CAPATH, join_ca_dirs(dirs).c_str());

  const PeerOptions& limits = impl_->peer;
  if (limits.connect_seconds > 0) {
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, limits.connect_seconds);
  }
  if (limits.total_seconds > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT, limits.total_seconds);
  if (limits.stall_seconds > 0) {
    // A slow answer that still moves is fine; one that stopped is a failure, not a hang.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.stall_seconds);
  }

  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Impl::on_data);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, impl_.get());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Impl::on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, impl_.get());
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Impl::on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, impl_.get());
}

HttpClient::~HttpClient() = default;

long HttpClient::request_streamed(std::string_view method, const std::string& url,
                                  const std::vector<Header>& headers, const std::string* body,
                                  const std::function<void(std::string_view)>& sink) {
  if (!is_token(method)) throw HttpError("Invalid HTTP method");
  CURL* h = impl_->handle;

  SlistOwner header_list;
  for (const auto& header : headers) {
    // A line break would smuggle a header of its own; the value may be secret, so it is
    // not shown.
    if (!is_token(header.name) || has_line_break(header.value)) {
      throw HttpError("Invalid value for the HTTP header '" +
                      (is_token(header.name) ? header.name : std::string("?")) + "'");
    }
    header_list.add(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
  }
  header_list.add("Expect:");  // no 100-continue round trip before large bodies

  impl_->method.assign(method);
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  // Plain http goes only to this machine (Vault's dev server); a proxy from the environment
  // would see the token in clear, so such a transfer never takes one.
  const bool plain = strncasecmp(url.c_str(), "http://", 7) == 0;
  curl_easy_setopt(h, CURLOPT_PROXY, plain ? "" : nullptr);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.list);
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
  curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  if (body || impl_->method == "POST") {
    static const std::string empty;
    const std::string& payload = body ? *body : empty;
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, payload.data());
  }
  if (impl_->method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (impl_->method != "GET" && impl_->method != "POST") {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, impl_->method.c_str());
  }

  impl_->sink = &sink;
  impl_->url = &url;
  impl_->answer_bytes = 0;
  impl_->headers_done = false;
  impl_->sink_failure = nullptr;
  impl_->arriving = false;
  impl_->head_bytes = 0;
  impl_->too_slow = nullptr;
  impl_->error_buffer[0] = '\0';
  ++impl_->stats.requests;
  CURLcode rc = curl_easy_perform(h);
  impl_->sink = nullptr;
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);  // the list dies with this call

  long new_connections = 0;
  curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &new_connections);
  impl_->stats.connections += static_cast<std::uint64_t>(new_connections);

  impl_->throw_if_failed(rc);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

std::optional<std::string> HttpClient::cookie(std::string_view name) const {
  curl_slist* cookies = nullptr;
  if (curl_easy_getinfo(impl_->handle, CURLINFO_COOKIELIST, &cookies) != CURLE_OK) {
    return std::nullopt;
  }
  std::optional<std::string> found;
  // Netscape format: domain, subdomains, path, secure, expiry, name, value.
  for (curl_slist* item = cookies; item; item = item->next) {
    std::istringstream line(item->data);
    std::string field;
    std::vector<std::string> fields;
    while (std::getline(line, field, '\t')) fields.push_back(field);
    if (fields.size() >= 7 && fields[5] == name) found = fields[6];
    if (fields.size() == 6 && fields[5] == name) found = std::string();
  }
  curl_slist_free_all(cookies);
  return found;
}

const TransferStats& HttpClient::stats() const { return impl_->stats; }

std::unique_ptr<Transport> make_http_client(const PeerOptions& peer) {
  return std::make_unique<HttpClient>(trust_from_environment(), peer);
}

}  // namespace net
