// The floor for the VM table: log in, then fetch every page of the same property read
// that vcsm makes, in pages of vcsm's size, looking only for the paging token. Nothing is
// parsed, nothing printed but the totals, so its time is what the network and the server cost.
//
// usage: fetch_floor HOST:PORT USER PASSWORD   (CA from SSL_CERT_FILE)
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vsphere/property_reader.h"  // only for the page size

namespace {

// One handle serves the whole run, so cookies and a kept-alive connection carry over from one post
// to the next.
struct Floor {
  CURL* curl = curl_easy_init();
  std::string url;
  std::string answer;
  long requests = 0;
  size_t bytes = 0;

  // libcurl may call this several times for one answer, so it appends. It is static because
  // libcurl takes a plain function pointer; the object comes back through CURLOPT_WRITEDATA.
  // Returning anything but size * count would abort the transfer.
  static size_t collect(char* data, size_t size, size_t count, void* self) {
    static_cast<Floor*>(self)->answer.append(data, size * count);
    return size * count;
  }

  // The reference returned is to `answer`, which the next post clears and refills, so callers copy
  // out what they need first.
  const std::string& post(const std::string& body) {
    answer.clear();
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: text/xml; charset=\"utf-8\"");
    headers = curl_slist_append(headers, "SOAPAction: urn:vim25/6.5");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // libcurl keeps only the pointer here, so `body` must live until curl_easy_perform returns.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    CURLcode rc = curl_easy_perform(curl);
    // The list must outlast the transfer. Freeing it before the result is checked covers success
    // and failure alike, and the next post sets a new list.
    curl_slist_free_all(headers);
    if (rc != CURLE_OK) {
      std::fprintf(stderr, "fetch_floor: %s\n", curl_easy_strerror(rc));
      std::exit(1);
    }
    // Only completed transfers count, and the bytes are those of the answer's body, without
    // headers or what was sent.
    ++requests;
    bytes += answer.size();
    return answer;
  }
};

// The xsi prefix is declared here because the traversal in main uses xsi:type.
std::string envelope(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope "
         "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soapenv:Body>" +
         body + "</soapenv:Body></soapenv:Envelope>";
}

// A reference element, <tag type="TYPE">value</tag>: vcsm writes them with pugixml, the
// floor as plain text (no value here needs escaping).
std::string ref(const std::string& tag, const std::string& type, const std::string& value) {
  return "<" + tag + " type=\"" + type + "\">" + value + "</" + tag + ">";
}

// The text of the first <tag ...>text</tag> in `xml` (no entities in the values read here).
std::string first(const std::string& xml, const std::string& tag) {
  // The search leaves out the closing bracket so that a tag with attributes matches too. For
  // `<token>5</token>` the tag is at 0, start is 7 and end is 8, which gives "5".
  size_t at = xml.find("<" + tag);
  // An absent tag gives an empty string, which is what ends the paging loop in main.
  if (at == std::string::npos) return {};
  size_t start = xml.find('>', at) + 1;
  size_t end = xml.find("</" + tag + ">", start);
  return xml.substr(start, end - start);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: fetch_floor HOST:PORT USER PASSWORD\n");
    return 2;
  }
  // This must precede the Floor, whose member initializer already calls curl_easy_init.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  Floor floor;
  floor.url = std::string("https://") + argv[1] + "/sdk";
  // Setting this option turns on libcurl's cookie engine, so the session cookie from the login
  // goes out with every later post.
  curl_easy_setopt(floor.curl, CURLOPT_COOKIEFILE, "");
  if (const char* ca = std::getenv("SSL_CERT_FILE"))
    curl_easy_setopt(floor.curl, CURLOPT_CAINFO, ca);

  // The service content can be read before logging in, and it supplies the ids that the login and
  // all later calls are addressed to.
  std::string content = floor.post(envelope("<RetrieveServiceContent xmlns=\"urn:vim25\">" +
                                            ref("_this", "ServiceInstance", "ServiceInstance") +
                                            "</RetrieveServiceContent>"));
  std::string root = first(content, "rootFolder");
  std::string collector = first(content, "propertyCollector");
  std::string views = first(content, "viewManager");
  std::string sessions = first(content, "sessionManager");
  floor.post(envelope("<Login xmlns=\"urn:vim25\">" + ref("_this", "SessionManager", sessions) +
                      "<userName>" + argv[2] + "</userName><password>" + argv[3] +
                      "</password></Login>"));
  // The recursive view gathers the VMs of every folder below the root into one server-side object,
  // which the property read then starts from.
  std::string view = first(
      floor.post(envelope("<CreateContainerView xmlns=\"urn:vim25\">" +
                          ref("_this", "ViewManager", views) + ref("container", "Folder", root) +
                          "<type>VirtualMachine</type><recursive>true</recursive>"
                          "</CreateContainerView>")),
      "returnval");

  const std::string paths[] = {"name",      "runtime.powerState", "guest.ipAddress",
                               "guest.net", "guest.toolsStatus",  "config.guestFullName"};
  std::string spec = "<specSet><propSet><type>VirtualMachine</type>";
  for (const auto& path : paths) spec += "<pathSet>" + path + "</pathSet>";
  // The read starts at the view but skips it as a result; the traversal follows its `view`
  // property to the VMs, and those are returned.
  spec += "</propSet><objectSet>" + ref("obj", "ContainerView", view) +
          "<skip>true</skip><selectSet xsi:type=\"TraversalSpec\"><name>view</name>"
          "<type>ContainerView</type><path>view</path><skip>false</skip></selectSet>"
          "</objectSet></specSet>";
  // maxObjects caps a page, and the answer carries a token while more remain. With a cap of 100
  // and full pages, 250 VMs take this request and two continuations.
  std::string token =
      first(floor.post(envelope("<RetrievePropertiesEx xmlns=\"urn:vim25\">" +
                                ref("_this", "PropertyCollector", collector) + spec +
                                "<options><maxObjects>" + std::to_string(vsphere::kPageSize) +
                                "</maxObjects></options>"
                                "</RetrievePropertiesEx>")),
            "token");
  while (!token.empty()) {
    token = first(floor.post(envelope("<ContinueRetrievePropertiesEx xmlns=\"urn:vim25\">" +
                                      ref("_this", "PropertyCollector", collector) + "<token>" +
                                      token + "</token></ContinueRetrievePropertiesEx>")),
                  "token");
  }
  // The view belongs to the session, so it is destroyed before the logout. Both calls count in the
  // totals printed below.
  floor.post(envelope("<DestroyView xmlns=\"urn:vim25\">" + ref("_this", "ContainerView", view) +
                      "</DestroyView>"));
  floor.post(envelope("<Logout xmlns=\"urn:vim25\">" + ref("_this", "SessionManager", sessions) +
                      "</Logout>"));
  std::printf("requests %ld bytes %zu\n", floor.requests, floor.bytes);
  curl_easy_cleanup(floor.curl);
  return 0;
}
