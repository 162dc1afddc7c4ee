/*
 * Turns a method call into a SOAP envelope, posts it, and parses the answer into a node tree or a
 * thrown failure. call() is send() followed by parse(): send builds the request and gathers the
 * raw answer, and parse, which uses no member of the client, may run beside the next send. When an
 * answer shows that the session was refused, send lets the hook open a new one and raises
 * generation_. That number, handed back as made_in, tells whether an object still belongs to the
 * current session.
 */
#include "vsphere/soap_client.h"

#include <cstring>

#include "vsphere/local_name.h"

namespace vsphere {
namespace {

constexpr const char* kSoapAction = "urn:vim25/6.5";

pugi::xml_node first_element(pugi::xml_node node) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element) return child;
  }
  return {};
}

struct StringWriter : pugi::xml_writer {
  std::string& out;
  explicit StringWriter(std::string& target) : out(target) {}
  void write(const void* data, size_t size) override {
    out.append(static_cast<const char*>(data), size);
  }
};

void write_arg(pugi::xml_node parent, const Arg& arg) {
  struct Visitor {
    // Mutable because append_child is not const while the call operators are.
    mutable pugi::xml_node parent;
    const std::string& name;
    void operator()(const std::string& v) const {
      parent.append_child(name.c_str()).text().set(v.c_str());
    }
    void operator()(bool v) const {
      parent.append_child(name.c_str()).text().set(v ? "true" : "false");
    }
    void operator()(long long v) const { parent.append_child(name.c_str()).text().set(v); }
    void operator()(const MoRef& v) const { write_ref(parent.append_child(name.c_str()), v); }
    // One element per item, side by side under the same parent; an empty vector writes nothing at
    // all.
    void operator()(const std::vector<std::string>& items) const {
      for (const auto& item : items) parent.append_child(name.c_str()).text().set(item.c_str());
    }
    void operator()(const Arg::Writer& write) const { write(parent.append_child(name.c_str())); }
  };
  std::visit(Visitor{parent, arg.name}, arg.value);
}

// The type is looked for in three places: xsi:type on the first element of the detail, then that
// element's own name, then the faultcode.
std::string fault_type_of(pugi::xml_node fault) {
  pugi::xml_node detail = first_element(child_by_local_name(fault, "detail"));
  if (detail) {
    if (auto type = detail.attribute("xsi:type")) return std::string(local_name(type.value()));
    std::string_view name = local_name(detail.name());
    // "NotAuthenticatedFault" becomes "NotAuthenticated", the spelling session_refused compares
    // with; an element named just "Fault" keeps its name.
    if (name.size() > 5 && name.ends_with("Fault")) name.remove_suffix(5);
    return std::string(name);
  }
  std::string code(local_name(child_text(fault, "faultcode")));
  return code.empty() ? "SoapFault" : code;
}

// A fault comes with an error status: the parse is paid only then.
bool session_refused(const RawReply& raw) {
  try {
    // parse takes its argument by value, so this works on a copy and send can still return the
    // answer whole. Fault is caught ahead of its base Failure; an answer that fails in another way
    // counts as not refused, and the caller's own parse reports it.
    SoapClient::parse(raw);
  } catch (const Fault& fault) {
    return fault.fault_type() == "NotAuthenticated";
  } catch (const base::Failure&) {
  }
  return false;
}

}  // namespace

SessionRenewed::SessionRenewed(std::string_view method, std::source_location where)
    : base::Failure(
          "The vCenter session ended, and with it what " + std::string(method) + " referred to",
          where) {}

// The base is initialised before the member, so fault_type is read for the message before it is
// moved from.
Fault::Fault(std::string fault_type, const std::string& message, std::source_location where)
    : base::Failure(message.empty() ? fault_type : fault_type + ": " + message, where),
      fault_type_(std::move(fault_type)) {}

struct Reply::Parsed {
  std::string buffer;
  pugi::xml_document doc;
  pugi::xml_node body;
};

Reply::Reply(std::string buffer) {
  auto parsed = std::make_shared<Parsed>();
  // The buffer takes its final place before the parse: a short string moved afterwards would leave
  // the nodes pointing at its old characters.
  parsed->buffer = std::move(buffer);
  // Text kept in its element rather than in a node of its own: half the nodes of a page.
  pugi::xml_parse_result ok = parsed->doc.load_buffer_inplace(
      parsed->buffer.data(), parsed->buffer.size(), pugi::parse_default | pugi::parse_embed_pcdata);
  if (!ok) throw base::Failure(std::string("vCenter sent malformed XML: ") + ok.description());
  pugi::xml_node envelope = first_element(parsed->doc);
  if (local_name(envelope.name()) != "Envelope") {
    throw base::Failure("vCenter sent XML that is not a SOAP envelope");
  }
  // Either the method's response or a Fault; SoapClient::parse tells them apart. An empty Body
  // leaves an empty node.
  parsed->body = first_element(child_by_local_name(envelope, "Body"));
  parsed_ = std::move(parsed);
}

pugi::xml_node Reply::body() const { return parsed_ ? parsed_->body : pugi::xml_node(); }

pugi::xml_node Reply::returnval() const { return body().child("returnval"); }

SoapClient::SoapClient(net::Transport& transport, std::string endpoint)
    : transport_(transport), endpoint_(std::move(endpoint)) {}

Reply SoapClient::call(std::string_view method, const MoRef& target, const std::vector<Arg>& args,
                       std::optional<Generation> made_in) {
  return parse(send(method, target, args, made_in));
}

RawReply SoapClient::send(std::string_view method, const MoRef& target,
                          const std::vector<Arg>& args, std::optional<Generation> made_in) {
  if (made_in && *made_in != generation_) throw SessionRenewed(method);
  {
    pugi::xml_document doc;
    pugi::xml_node envelope = doc.append_child("soapenv:Envelope");
    envelope.append_attribute("xmlns:soapenv") = "http://schemas.xmlsoap.org/soap/envelope/";
    envelope.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
    envelope.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    pugi::xml_node call =
        envelope.append_child("soapenv:Body").append_child(std::string(method).c_str());
    call.append_attribute("xmlns") = "urn:vim25";
    write_arg(call, Arg::ref("_this", target));
    for (const auto& arg : args) write_arg(call, arg);
    request_.clear();
    request_ = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    StringWriter writer(request_);
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  }

  RawReply raw;
  raw.method.assign(method);
  raw.body.reserve(last_reply_);
  static const std::vector<net::Header> headers = {{"Content-Type", "text/xml; charset=\"utf-8\""},
                                                   {"SOAPAction", kSoapAction}};
  raw.status = transport_.request_streamed("POST", endpoint_, headers, &request_,
                                           [&](std::string_view piece) { raw.body.append(piece); });
  last_reply_ = raw.body.size();
  // The cheap tests come first, so that an answer with status 200 is not parsed twice. renewing_
  // keeps the hook's own calls, which come through here too, from starting another renewal.
  if (raw.status != 200 && on_session_refused_ && !renewing_ && session_refused(raw)) {
    renewing_ = true;
    // Clears the flag on every way out, also when the hook or the repeated call throws. It is
    // still set during the repeat, so a second refusal is returned as it is and parse throws it as
    // a Fault.
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{renewing_};
    if (on_session_refused_(method)) {
      // Raised only after the hook succeeded. With generation 0 going to 1, a later call with
      // made_in 0 is stopped at the top of send.
      ++generation_;
      if (made_in) throw SessionRenewed(method);
      // Calls the hook made through this client have overwritten request_, so the envelope is
      // built again from the arguments.
      raw = send(method, target, args);
    }
  }
  return raw;
}

// A fault takes precedence over the status, as it carries the better reason: 500 with a fault
// envelope throws Fault, 500 with an HTML page throws the status failure, and 200 with malformed
// XML throws the parser's own failure.
Reply SoapClient::parse(RawReply raw) {
  auto status_failure = [&] {
    return base::Failure("vCenter answered " + raw.method + " with HTTP status " +
                         std::to_string(raw.status));
  };
  if (raw.body.empty()) throw status_failure();
  Reply reply;
  try {
    // Only the body is moved out; status_failure still needs the method and the status.
    reply = Reply(std::move(raw.body));
  } catch (const base::Failure&) {
    if (raw.status != 200) throw status_failure();  // e.g. a proxy's HTML error page
    throw;
  }
  pugi::xml_node body = reply.body();
  if (local_name(body.name()) == "Fault") {
    throw Fault(fault_type_of(body), child_text(body, "faultstring"));
  }
  if (raw.status != 200) throw status_failure();
  return reply;
}

std::string child_text(pugi::xml_node node, const char* name) {
  return node.child(name).text().get();
}

}  // namespace vsphere
