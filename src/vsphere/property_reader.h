#pragma once
// Batched property retrieval: every object of a type through one container view, read
// with RetrievePropertiesEx and paged with ContinueRetrievePropertiesEx, so that round
// trips do not grow with the inventory.
#include <functional>
#include <optional>
#include <pugixml.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vsphere/moref.h"
#include "vsphere/service_content.h"
#include "vsphere/soap_client.h"

namespace vsphere {

// One returned object: its reference and its properties (unset ones are absent).
class ObjectContent {
 public:
  explicit ObjectContent(pugi::xml_node node) : node_(node) {}
  MoRef obj() const;
  // The <val> element of property `path`, or an empty node when it is unset.
  pugi::xml_node property(std::string_view path) const;
  // The <val> elements of `paths`, in their order, from one pass over the properties:
  // what a reader of several properties of many objects uses.
  void properties(std::span<const std::string> paths, std::span<pugi::xml_node> values) const;
  pugi::xml_node node() const { return node_; }

 private:
  pugi::xml_node node_;
};

// Return false to stop reading: no further page is fetched.
using ObjectVisitor = std::function<bool(const ObjectContent&)>;
// For reads of every object; it must not use the SoapClient of the read, which is busy
// fetching the next page meanwhile.
using ObjectSink = std::function<void(const ObjectContent&)>;

// A container view over rootFolder for one type, recursive; destroyed by its destructor
// (or earlier by destroy(), which lets failures through). A view belongs to the session
// that made it: once that has ended, there is nothing left to destroy.
class ContainerView {
 public:
  ContainerView(SoapClient& soap, const ServiceContent& content, const std::string& type);
  ~ContainerView();
  ContainerView(const ContainerView&) = delete;
  ContainerView& operator=(const ContainerView&) = delete;
  const MoRef& ref() const { return ref_; }
  Generation made_in() const { return made_in_; }
  void destroy();

 private:
  SoapClient& soap_;
  MoRef ref_;
  Generation made_in_ = 0;
  bool alive_ = true;
};

// Objects per page asked of vCenter (the server may send fewer): one round trip per 1,000
// objects. Each page is held as one parsed document, about 4 MB for the VM table's
// properties, and dropped before the next is parsed.
inline constexpr int kPageSize = 1000;

// Visits every object of `type` in the view, in the view's order, with `paths`, asking
// for pages of `page_size` objects: each next page is fetched while the current one is
// parsed and visited, so that the client's work hides behind the server's. One more page
// of the answer is held meanwhile.
void retrieve_whole_view(SoapClient& soap, const ServiceContent& content, const ContainerView& view,
                         const std::string& type, const std::vector<std::string>& paths,
                         const ObjectSink& visit, int page_size = kPageSize);

// A read of every object of `type` through a view of its own, made and destroyed here.
// When vCenter ended the session before the first page (the view went with it), the view
// is made again in the new session and the read starts afresh, once: nothing had reached
// `visit` yet. A session that ends while later pages are fetched fails the read.
void read_every(SoapClient& soap, const ServiceContent& content, const std::string& type,
                const std::vector<std::string>& paths, const ObjectSink& visit,
                int page_size = kPageSize);

// The paging token of a RetrievePropertiesEx or ContinueRetrievePropertiesEx answer, read
// from its text before it is parsed (the schema puts <token> first in the result). Nothing
// when there is none or the text is in a form this does not read; the parse has the last
// word either way.
std::optional<std::string> token_ahead(std::string_view raw);

// The PropertySpec part of a PropertyFilterSpec that every read writes: `paths` of `type`.
void write_property_spec(pugi::xml_node spec, const std::string& type,
                         const std::vector<std::string>& paths);

// Visits the given objects (all of one type) with `paths`, in one request and its further
// pages; a visitor that returns false cancels the rest.
void retrieve_objects(SoapClient& soap, const ServiceContent& content,
                      const std::vector<MoRef>& objects, const std::vector<std::string>& paths,
                      const ObjectVisitor& visit);

}  // namespace vsphere
