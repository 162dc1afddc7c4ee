#pragma once
// vCenter's answers as a scripted transport gives them, and the method of a sent request:
// for the tests of the SOAP client and of what is built on it, without a server.
#include <pugixml.hpp>
#include <string>

#include "support/fake_transport.h"
#include "vsphere/service_content.h"

namespace soap_answers {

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
  return envelope("<soapenv:Fault><faultcode>ServerFaultCode</faultcode><faultstring>" + text +
                  "</faultstring><detail><" + type + R"(Fault xmlns="urn:vim25" xsi:type=")" +
                  type + R"("></)" + type + "Fault></detail></soapenv:Fault>");
}

// What every call of a session that vCenter ended gets.
inline std::string refused() {
  return fault("NotAuthenticated", "The session is not authenticated.");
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
