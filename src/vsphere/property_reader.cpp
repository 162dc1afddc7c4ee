#include "vsphere/property_reader.h"

#include <cstring>


namespace vsphere {
namespace {

// An unset property comes either not at all or, from some servers, as an empty <val>.
bool is_unset(pugi::xml_node val) {
  if (!val) return true;
  if (std::strcmp(val.attribute("xsi:nil").value(), "true") == 0) return true;
  return !val.first_child();
}

void write_property_spec(pugi::xml_node spec, const std::string& type,
                         const std::vector<std::string>& paths) {
  spec.append_child("type").text().set(type.c_str());
  spec.append_child("all").text().set("false");
  for (const auto& path : paths) spec.append_child("pathSet").text().set(path.c_str());
}

void write_ref(pugi::xml_node node, const MoRef& ref) {
  node.append_attribute("type").set_value(ref.type.c_str());
  node.text().set(ref.value.c_str());
}

// RetrievePropertiesEx, then ContinueRetrievePropertiesEx while a token comes back. A
// visitor that stops early releases the server's result set with CancelRetrievePropertiesEx.
void retrieve(SoapClient& soap, const ServiceContent& content, const Arg::Writer& spec,
              int page_size, const ObjectVisitor& visit) {
  const MoRef& collector = content.property_collector;
  Reply page = soap.call("RetrievePropertiesEx", collector,
                         {Arg::xml("specSet", spec), Arg::xml("options", [&](pugi::xml_node o) {
                            o.append_child("maxObjects").text().set(page_size);
                          })});
  for (;;) {
    pugi::xml_node result = page.returnval();
    if (!result) return;  // nothing matched
    std::string token = child_text(result, "token");
    for (pugi::xml_node object : result.children("objects")) {
      if (visit(ObjectContent(object))) continue;
      if (!token.empty()) {
        try {
          soap.call("CancelRetrievePropertiesEx", collector, {Arg::text("token", token)});
        } catch (const terminal::Failure&) {
          // The caller has what it came for; the server drops the result set with the session.
        }
      }
      return;
    }
    if (token.empty()) return;
    page = Reply();  // only one page in memory at a time
    page = soap.call("ContinueRetrievePropertiesEx", collector, {Arg::text("token", token)});
  }
}

}  // namespace

MoRef ObjectContent::obj() const { return read_ref(node_.child("obj")); }

pugi::xml_node ObjectContent::property(std::string_view path) const {
  for (pugi::xml_node prop : node_.children("propSet")) {
    if (path == prop.child("name").text().get()) {
      pugi::xml_node val = prop.child("val");
      return is_unset(val) ? pugi::xml_node() : val;
    }
  }
  return {};
}

ContainerView::ContainerView(SoapClient& soap, const ServiceContent& content,
                             const std::string& type)
    : soap_(soap) {
  Reply reply = soap.call("CreateContainerView", content.view_manager,
                          {Arg::ref("container", content.root_folder),
                           Arg::texts("type", {type}), Arg::boolean("recursive", true)});
  ref_ = read_ref(reply.returnval());
  if (ref_.empty()) throw terminal::Failure("vCenter returned no container view");
}

ContainerView::~ContainerView() {
  if (!alive_) return;
  try {
    destroy();
  } catch (...) {
    // Unwinding already, or a broken connection: the view dies with the session.
  }
}

void ContainerView::destroy() {
  if (!alive_) return;
  alive_ = false;
  soap_.call("DestroyView", ref_);
}

void retrieve_view(SoapClient& soap, const ServiceContent& content, const ContainerView& view,
                   const std::string& type, const std::vector<std::string>& paths,
                   const ObjectVisitor& visit, int page_size) {
  auto spec = [&](pugi::xml_node spec_set) {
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
  retrieve(soap, content, spec, page_size, visit);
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
  retrieve(soap, content, spec, kPageSize, visit);
}

}  // namespace vsphere
