#pragma once
// SOAP over one Transport: builds envelopes (every value escaped by pugixml), posts
// them to https://HOST[:PORT]/sdk and turns faults into vsphere::Fault.
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "net/transport.h"
#include "vsphere/moref.h"

namespace vsphere {

// A SOAP fault: kind() is the fault type (e.g. "InvalidLogin"), what() is
// "<type>: <faultstring>".
class Fault : public base::Failure {
 public:
  Fault(std::string fault_type, const std::string& message,
        std::source_location where = std::source_location::current());
  const std::string& fault_type() const { return fault_type_; }
  const char* kind() const noexcept override { return "SoapFault"; }

 private:
  std::string fault_type_;
};

// A call that refers to an object of the session (a property filter, a container view, a
// paged result set) after vCenter ended that session: the object went with it, so the call
// cannot be repeated in the new one as it stands. The object's owner makes it again there.
class SessionRenewed : public base::Failure {
 public:
  explicit SessionRenewed(std::string_view method,
                          std::source_location where = std::source_location::current());
  const char* kind() const noexcept override { return "SessionRenewed"; }
};

// The session that an object belongs to: SoapClient::generation() when it was made.
using Generation = unsigned long long;

// A typed argument of a method call, written as a child element of the request.
struct Arg {
  using Writer = std::function<void(pugi::xml_node parent)>;
  std::string name;
  std::variant<std::string, bool, long long, MoRef, std::vector<std::string>, Writer> value;

  static Arg text(std::string name, std::string v) { return {std::move(name), std::move(v)}; }
  static Arg boolean(std::string name, bool v) { return {std::move(name), v}; }
  static Arg ref(std::string name, MoRef v) { return {std::move(name), std::move(v)}; }
  // Repeated elements of one name (an xsd array), e.g. the type list of a container view.
  static Arg texts(std::string name, std::vector<std::string> v) {
    return {std::move(name), std::move(v)};
  }
  // Anything structured: `write` fills the element named `name`.
  static Arg xml(std::string name, Writer write) { return {std::move(name), std::move(write)}; }
};

// One parsed answer; returnval() is the method's <returnval> (empty when it has none).
// The document is parsed in place, so the buffer lives beside it on the heap and a
// moved Reply stays valid.
class Reply {
 public:
  Reply() = default;
  explicit Reply(std::string buffer);
  pugi::xml_node body() const;       // the <...Response> element
  pugi::xml_node returnval() const;  // first <returnval>

 private:
  struct Parsed;
  std::shared_ptr<const Parsed> parsed_;
};

// An answer as it came off the wire, not yet parsed: what SoapClient::send returns so that
// a caller can fetch the next answer while it parses this one.
struct RawReply {
  std::string method;
  long status = 0;
  std::string body;
};

class SoapClient {
 public:
  // `endpoint` is the full URL, e.g. "https://vc.example:443/sdk".
  // `transport` (an HttpClient in the program) keeps the session cookie.
  SoapClient(net::Transport& transport, std::string endpoint);

  // Calls `method` on `target`. Throws Fault on a SOAP fault, net::HttpError on a
  // transfer failure, base::Interrupted on SIGINT. `made_in` is given for a call that
  // refers to an object of the session, made in that generation (see on_session_refused).
  Reply call(std::string_view method, const MoRef& target, const std::vector<Arg>& args = {},
             std::optional<Generation> made_in = std::nullopt);

  // call() in two halves: the exchange, and the parse of its answer (which may run on
  // another thread while this client sends the next request).
  RawReply send(std::string_view method, const MoRef& target, const std::vector<Arg>& args = {},
                std::optional<Generation> made_in = std::nullopt);
  static Reply parse(RawReply raw);

  // Called with the method's name when vCenter refuses a call because the session is no
  // longer authenticated; when it answers true (having opened a new session), the
  // generation goes up by one and the call is sent once more, unless it refers to an
  // object of the ended session: that one throws SessionRenewed, as does any later call
  // that refers to an object of an older generation, unsent. Neither the hook's own calls
  // nor the repeated one come back to it.
  void on_session_refused(std::function<bool(std::string_view method)> hook) {
    on_session_refused_ = std::move(hook);
  }
  // The number of sessions that the hook opened again so far.
  Generation generation() const { return generation_; }

 private:
  std::function<bool(std::string_view)> on_session_refused_;
  bool renewing_ = false;
  Generation generation_ = 0;
  net::Transport& transport_;
  std::string endpoint_;
  std::string request_;         // the envelope, reused between calls
  std::size_t last_reply_ = 0;  // size of the previous answer, to reserve for the next
};

// Reads the text of a child element, or "" when it is absent.
std::string child_text(pugi::xml_node node, const char* name);

}  // namespace vsphere
