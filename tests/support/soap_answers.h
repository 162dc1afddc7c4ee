#pragma once
// vCenter's answers as a scripted transport gives them, and the method of a sent request:
// for the tests of the SOAP client and of what is built on it, without a server. The
// builders take plain text and escape it.
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "support/fake_transport.h"
#include "vsphere/service_content.h"

namespace soap_answers {

inline std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

inline std::string envelope(const std::string& body) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>)"
         R"(<soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/" )"
         R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><soapenv:Body>)" +
         body + "</soapenv:Body></soapenv:Envelope>";
}

inline std::string returning(const std::string& method, const std::string& returnval) {
  return envelope("<" + method + R"(Response xmlns="urn:vim25">)" + returnval + "</" + method +
                  "Response>");
}

// A vim25 fault as vCenter sends it: the type in the detail's xsi:type.
inline std::string fault(const std::string& type, const std::string& text) {
  return envelope("<soapenv:Fault><faultcode>ServerFaultCode</faultcode><faultstring>" +
                  escaped(text) + "</faultstring><detail><" + type +
                  R"(Fault xmlns="urn:vim25" xsi:type=")" + type + R"("></)" + type +
                  "Fault></detail></soapenv:Fault>");
}

// What every call of a session that vCenter ended gets.
inline std::string refused() {
  return fault("NotAuthenticated", "The session is not authenticated.");
}

// The HTTP status that comes with `answer`: 500 with a fault, as vCenter sends it.
inline long status_of(const std::string& answer) {
  return answer.find("<soapenv:Fault>") == std::string::npos ? 200 : 500;
}

// The answer of a call that returns nothing (Logout, DestroyView, ShutdownGuest...).
inline std::string empty(const std::string& method) { return returning(method, ""); }

// RetrieveServiceContent naming the managers of content().
inline std::string service_content() {
  return returning("RetrieveServiceContent",
                   R"(<returnval><rootFolder type="Folder">group-d1</rootFolder>)"
                   R"(<propertyCollector type="PropertyCollector">propertyCollector)"
                   R"(</propertyCollector><viewManager type="ViewManager">ViewManager)"
                   R"(</viewManager><sessionManager type="SessionManager">SessionManager)"
                   R"(</sessionManager></returnval>)");
}

inline std::string logged_in() {
  return returning("Login", "<returnval><key>s-1</key><userName>admin</userName></returnval>");
}

// CreateContainerView's answer.
inline std::string view_made(const std::string& view = "session[1]view-1") {
  return returning("CreateContainerView",
                   R"(<returnval type="ContainerView">)" + escaped(view) + "</returnval>");
}

// One property of an object: its value as text, with the type vCenter gives it.
struct Prop {
  std::string name;
  std::string value;
  std::string type = "xsd:string";
};

// One object of a property read, e.g. object("VirtualMachine", "vm-1", {{"name", "web"}}).
inline std::string object(const std::string& type, const std::string& ref,
                          const std::vector<Prop>& props) {
  std::string xml = R"(<objects><obj type=")" + type + R"(">)" + escaped(ref) + "</obj>";
  for (const Prop& prop : props) {
    xml += "<propSet><name>" + prop.name + R"(</name><val xsi:type=")" + prop.type + R"(">)" +
           escaped(prop.value) + "</val></propSet>";
  }
  return xml + "</objects>";
}

// A RetrievePropertiesEx answer holding these objects, the last page of its read.
inline std::string property_page(const std::vector<std::string>& objects) {
  std::string inner;
  for (const std::string& one : objects) inner += one;
  return returning("RetrievePropertiesEx",
                   objects.empty() ? "" : "<returnval>" + inner + "</returnval>");
}

// A VM with its name, as a read of names gives it.
inline std::string named_vm(const std::string& ref, const std::string& name) {
  return object("VirtualMachine", ref, {{"name", name}});
}

// The answer of a task method (PowerOnVM_Task...) that started `task`.
inline std::string task_started(const std::string& method, const std::string& task = "task-7") {
  return returning(method, R"(<returnval type="Task">)" + task + "</returnval>");
}

// A read of the task's info: its state, and with "error" the fault's message.
inline std::string task_state(const std::string& state, const std::string& error = "",
                              const std::string& task = "task-7") {
  std::vector<Prop> props{{"info.state", state, "TaskInfoState"}};
  std::string xml = object("Task", task, props);
  if (!error.empty()) {
    xml.insert(xml.size() - std::string("</objects>").size(),
               R"(<propSet><name>info.error</name><val xsi:type="LocalizedMethodFault">)"
               R"(<fault xsi:type="SystemError"/><localizedMessage>)" +
                   escaped(error) + "</localizedMessage></val></propSet>");
  }
  return property_page({xml});
}

// CreateFilter's answer.
inline std::string filter_made(const std::string& filter = "filter-1") {
  return returning("CreateFilter",
                   R"(<returnval type="PropertyFilter">)" + filter + "</returnval>");
}

// One property change in a WaitForUpdatesEx answer; `val` is the value's XML, none for a
// removal or an unset value.
inline std::string change(const std::string& name, const std::string& op,
                          const std::string& val = "") {
  return "<changeSet><name>" + name + "</name><op>" + op + "</op>" +
         (val.empty() ? "" : "<val>" + val + "</val>") + "</changeSet>";
}

// What a WaitForUpdatesEx answer tells of one task: `kind` (enter, modify, leave) and
// `inner`, its changes (or missingSet).
inline std::string task_update(const std::string& kind, const std::string& inner,
                               const std::string& task = "task-7") {
  return "<objectSet><kind>" + kind + "</kind><obj type=\"Task\">" + task + "</obj>" + inner +
         "</objectSet>";
}

// The <returnval> of a WaitForUpdatesEx answer with these objects, of one filter.
inline std::string update_set(const std::vector<std::string>& objects) {
  std::string inner;
  for (const std::string& one : objects) inner += one;
  return "<returnval><version>3</version><filterSet><filter type=\"PropertyFilter\">f-1</filter>" +
         inner + "</filterSet></returnval>";
}

// A WaitForUpdatesEx answer with these objects; none: the wait ran out.
inline std::string updates(const std::vector<std::string>& objects) {
  return returning("WaitForUpdatesEx", objects.empty() ? "" : update_set(objects));
}

// The SOAP method of a request: the element inside the envelope's body.
inline std::string method_of(const testbed::SentRequest& request) {
  pugi::xml_document doc;
  if (!request.body || !doc.load_string(request.body->c_str())) return "(no envelope)";
  return doc.child("soapenv:Envelope").child("soapenv:Body").first_child().name();
}

// The managers that a scripted vCenter names.
inline vsphere::ServiceContent content() {
  return {{"Folder", "group-d1"},
          {"PropertyCollector", "propertyCollector"},
          {"ViewManager", "ViewManager"},
          {"SessionManager", "SessionManager"}};
}

}  // namespace soap_answers
