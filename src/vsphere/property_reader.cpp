#include "vsphere/property_reader.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <optional>

#include "base/interrupt.h"

namespace vsphere {

std::optional<std::string> token_ahead(std::string_view raw) {
  constexpr std::string_view lead = "<returnval><token>";
  std::size_t at = raw.find("<returnval");
  if (at == std::string_view::npos || raw.compare(at, lead.size(), lead) != 0) return std::nullopt;
  std::size_t start = at + lead.size();
  std::size_t end = raw.find('<', start);
  if (end == std::string_view::npos || raw.compare(end, 8, "</token>") != 0) return std::nullopt;
  std::string_view token = raw.substr(start, end - start);
  if (token.empty() || token.find('&') != std::string_view::npos) return std::nullopt;
  return std::string(token);
}

void write_property_spec(pugi::xml_node spec, const std::string& type,
                         const std::vector<std::string>& paths) {
  spec.append_child("type").text().set(type.c_str());
  spec.append_child("all").text().set("false");
  for (const auto& path : paths) spec.append_child("pathSet").text().set(path.c_str());
}

namespace {

// The <val> of one returned property, or an empty node when it is unset: unset ones come
// either not at all or, from some servers, as an empty or nil <val>.
pugi::xml_node value_of(pugi::xml_node prop) {
  pugi::xml_node val = prop.child("val");
  if (!val || std::strcmp(val.attribute("xsi:nil").value(), "true") == 0) return {};
  // Text may be the element's own value (see Reply) or a node of its own.
  return val.first_child() || *val.value() ? val : pugi::xml_node();
}

enum class Paging { on_demand, ahead };

// Visits the objects of one page; false when the visitor stopped.
bool visit_page(pugi::xml_node result, const ObjectVisitor& visit) {
  for (pugi::xml_node object : result.children("objects")) {
    if (!visit(ObjectContent(object))) return false;
  }
  return true;
}

// After a visitor stopped: releases the server's result set, whose token is the one of the
// page fetched ahead when there is one.
void release_rest(SoapClient& soap, const MoRef& collector, std::future<RawReply>& next,
                  std::string token, Generation pages_in) {
  try {
    if (next.valid()) token = child_text(SoapClient::parse(next.get()).returnval(), "token");
    if (!token.empty())
      soap.call("CancelRetrievePropertiesEx", collector, {Arg::text("token", token)}, pages_in);
  } catch (const base::Failure&) {
    // The caller has what it came for; the server drops the result set with the session.
  }
}

// RetrievePropertiesEx, then ContinueRetrievePropertiesEx while a token comes back. Ahead,
// the next page is on its way while this one is parsed and visited; on demand, it is asked
// for only once this one is done, so that a visitor that stops early costs no further page.
// A visitor that stops releases the server's result set with CancelRetrievePropertiesEx.
// `spec_made_in` is given when the spec refers to an object of the session (a view); the
// result set belongs to the session that answered the first call.
void retrieve(SoapClient& soap, const ServiceContent& content, const Arg::Writer& spec,
              int page_size, const ObjectVisitor& visit, Paging paging,
              std::optional<Generation> spec_made_in) {
  const MoRef& collector = content.property_collector;
  RawReply raw = soap.send(
      "RetrievePropertiesEx", collector,
      {Arg::xml("specSet", spec),
       Arg::xml("options",
                [&](pugi::xml_node o) { o.append_child("maxObjects").text().set(page_size); })},
      spec_made_in);
  const Generation pages_in = soap.generation();
  auto continue_with = [&soap, &collector, pages_in](const std::string& token) {
    return soap.send("ContinueRetrievePropertiesEx", collector, {Arg::text("token", token)},
                     pages_in);
  };
  for (;;) {
    std::optional<std::string> ahead;
    if (paging == Paging::ahead) ahead = token_ahead(raw.body);
    // On any failure below, this waits for the fetch when it goes out of scope: the
    // client is never left busy behind the caller's back.
    std::future<RawReply> next;
    if (ahead) next = std::async(std::launch::async, continue_with, *ahead);

    Reply page = SoapClient::parse(std::move(raw));
    pugi::xml_node result = page.returnval();
    if (!result) return;  // nothing matched
    std::string token = child_text(result, "token");
    if (ahead && *ahead != token) {
      throw base::Failure("vCenter's paging token was misread: '" + *ahead + "' for '" + token +
                          "'");
    }
    if (!visit_page(result, visit)) {
      release_rest(soap, collector, next, token, pages_in);
      return;
    }
    if (token.empty()) return;
    page = Reply();  // only one parsed page in memory at a time
    raw = next.valid() ? next.get() : continue_with(token);
  }
}

// Every object of the view (the view itself skipped), with `paths`.
Arg::Writer view_spec(const ContainerView& view, const std::string& type,
                      const std::vector<std::string>& paths) {
  return [&view, &type, &paths](pugi::xml_node spec_set) {
    write_property_spec(spec_set.append_child("propSet"), type, paths);
    pugi::xml_node object_set = spec_set.append_child("objectSet");
    write_ref(object_set.append_child("obj"), view.ref());
    object_set.append_child("skip").text().set("true");
    pugi::xml_node traversal = object_set.append_child("selectSet");
    traversal.append_attribute("xsi:type").set_value("TraversalSpec");
    traversal.append_child("name").text().set("view");
    traversal.append_child("type").text().set("ContainerView");
    traversal.append_child("path").text().set("view");
    traversal.append_child("skip").text().set("false");
  };
}

}  // namespace

MoRef ObjectContent::obj() const { return read_ref(node_.child("obj")); }

pugi::xml_node ObjectContent::property(std::string_view path) const {
  for (pugi::xml_node prop = node_.child("propSet"); prop; prop = prop.next_sibling("propSet")) {
    if (path == prop.child("name").child_value()) return value_of(prop);
  }
  return {};
}

void ObjectContent::properties(std::span<const std::string> paths,
                               std::span<pugi::xml_node> values) const {
  std::fill(values.begin(), values.end(), pugi::xml_node());
  for (pugi::xml_node prop = node_.child("propSet"); prop; prop = prop.next_sibling("propSet")) {
    std::string_view path = prop.child("name").child_value();
    for (std::size_t i = 0; i < paths.size() && i < values.size(); ++i) {
      if (paths[i] == path) {
        values[i] = value_of(prop);
        break;
      }
    }
  }
}

ContainerView::ContainerView(SoapClient& soap, const ServiceContent& content,
                             const std::string& type)
    : soap_(soap) {
  Reply reply = soap.call("CreateContainerView", content.view_manager,
                          {Arg::ref("container", content.root_folder), Arg::texts("type", {type}),
                           Arg::boolean("recursive", true)});
  ref_ = read_ref(reply.returnval());
  made_in_ = soap.generation();  // after a renewal on the way, the new session's
  if (ref_.empty()) throw base::Failure("vCenter returned no container view");
}

ContainerView::~ContainerView() {
  // Unwinding already, or a broken connection: the view dies with the session.
  if (alive_) base::clean_up([this] { destroy(); });
}

void ContainerView::destroy() {
  if (!alive_) return;
  alive_ = false;
  try {
    soap_.call("DestroyView", ref_, {}, made_in_);
  } catch (const SessionRenewed&) {
    // Gone with its session.
  }
}

void retrieve_whole_view(SoapClient& soap, const ServiceContent& content, const ContainerView& view,
                         const std::string& type, const std::vector<std::string>& paths,
                         const ObjectSink& visit, int page_size) {
  retrieve(
      soap, content, view_spec(view, type, paths), page_size,
      [&](const ObjectContent& object) {
        visit(object);
        return true;
      },
      Paging::ahead, view.made_in());
}

void read_every(SoapClient& soap, const ServiceContent& content, const std::string& type,
                const std::vector<std::string>& paths, const ObjectSink& visit, int page_size) {
  for (bool again = true;; again = false) {
    ContainerView view(soap, content, type);
    bool visited = false;
    try {
      retrieve_whole_view(
          soap, content, view, type, paths,
          [&](const ObjectContent& object) {
            visited = true;
            visit(object);
          },
          page_size);
    } catch (const SessionRenewed&) {
      if (visited || !again) throw;
      continue;
    }
    view.destroy();
    return;
  }
}

void retrieve_objects(SoapClient& soap, const ServiceContent& content,
                      const std::vector<MoRef>& objects, const std::vector<std::string>& paths,
                      const ObjectVisitor& visit) {
  if (objects.empty()) return;
  auto spec = [&](pugi::xml_node spec_set) {
    write_property_spec(spec_set.append_child("propSet"), objects.front().type, paths);
    for (const auto& object : objects) {
      pugi::xml_node object_set = spec_set.append_child("objectSet");
      write_ref(object_set.append_child("obj"), object);
      object_set.append_child("skip").text().set("false");
    }
  };
  retrieve(soap, content, spec, kPageSize, visit, Paging::on_demand, std::nullopt);
}

}  // namespace vsphere
