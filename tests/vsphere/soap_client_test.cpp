// SoapClient and the paged reads over a scripted vCenter: the request on the wire, what
// each kind of answer becomes, the renewal of a refused session, and paging branches.
#include "vsphere/soap_client.h"

#include <gtest/gtest.h>

#include "support/fake_transport.h"
#include "support/soap_answers.h"
#include "vsphere/property_reader.h"

namespace {

using vsphere::MoRef;
using Strings = std::vector<std::string>;

const char* kEndpoint = "https://127.0.0.1:8989/sdk";

using soap_answers::envelope;
using soap_answers::fault;
using soap_answers::method_of;
using soap_answers::returning;

// The client reports this answer as a NotAuthenticated fault, the one kind in these tests that
// calls the renewal hook.
const std::string kRefused = soap_answers::refused();

// Each test gets a transport and a client of its own. The answers are scripted first and used up
// in order, one for each request. The transport must stay declared before the client, which is
// built on it.
class ScriptedSoap : public testing::Test {
 protected:
  // Lists the requests since the start of the test. Nothing clears them, so a later check in the
  // same test repeats the earlier names.
  Strings methods() const {
    Strings names;
    for (const auto& request : vcenter.sent()) names.push_back(method_of(request));
    return names;
  }

  testbed::FakeTransport vcenter;
  vsphere::SoapClient soap{vcenter, kEndpoint};
};

// The password holds its own closing tag, an ampersand and both quotes. Written without escaping,
// it would end its element early and the envelope would not parse.
TEST_F(ScriptedSoap, PostsOneEscapedEnvelopePerCall) {
  vcenter.answer(200, returning("Login", "<key>s-1</key>"));
  soap.call("Login", {"SessionManager", "SessionManager"},
            {vsphere::Arg::text("userName", "admin"),
             vsphere::Arg::text("password", "</password>&<x>\"'")});
  ASSERT_EQ(vcenter.sent().size(), 1u);
  const auto& request = vcenter.sent()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.url, kEndpoint);
  EXPECT_EQ(request.header("Content-Type"), "text/xml; charset=\"utf-8\"");
  EXPECT_EQ(request.header("SOAPAction"), "urn:vim25/6.5");

  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(request.body->c_str()));
  // pugixml does not resolve namespaces, so elements are found by their literal prefixed names,
  // and another prefix in the envelope would make these look-ups come back empty.
  pugi::xml_node call = doc.child("soapenv:Envelope").child("soapenv:Body").child("Login");
  EXPECT_STREQ(call.attribute("xmlns").value(), "urn:vim25");
  EXPECT_STREQ(call.child("_this").attribute("type").value(), "SessionManager");
  EXPECT_STREQ(call.child("_this").text().get(), "SessionManager");
  EXPECT_STREQ(call.child("userName").text().get(), "admin");
  EXPECT_STREQ(call.child("password").text().get(), "</password>&<x>\"'");
}

// The fault's type comes from the detail's xsi:type without its prefix, else from the detail
// element's name without "Fault", else from the fault code after its colon. So
// "vim25:NoPermission" gives "NoPermission", "ManagedObjectNotFoundFault" gives
// "ManagedObjectNotFound", and "soapenv:Client" gives "Client". A fault counts whatever the HTTP
// status, but a reply counts only under a success status.
TEST_F(ScriptedSoap, EachKindOfAnswerBecomesAReplyAFaultOrAFailure) {
  struct Case {
    const char* what;
    long status;
    std::string body;
    const char* fault_type;  // nullptr: a plain failure, "": a reply
    // Compared whole for a fault, but only as a prefix for a plain failure, because the malformed
    // XML message goes on after the colon.
    std::string text;
  };
  const std::vector<Case> cases = {
      {"reply", 200, returning("Ping", "<returnval><x>1</x></returnval>"), "", ""},
      {"fault with detail", 500, fault("InvalidState", "VM is busy"), "InvalidState",
       "InvalidState: VM is busy"},
      {"prefixed detail type", 500,
       envelope("<soapenv:Fault><faultcode>soapenv:Server</faultcode><faultstring>no</faultstring>"
                R"(<detail><NoPermissionFault xsi:type="vim25:NoPermission"/></detail>)"
                "</soapenv:Fault>"),
       "NoPermission", "NoPermission: no"},
      {"detail without type", 500,
       envelope("<soapenv:Fault><faultcode>ServerFaultCode</faultcode><faultstring>gone"
                "</faultstring><detail><ManagedObjectNotFoundFault/></detail></soapenv:Fault>"),
       "ManagedObjectNotFound", "ManagedObjectNotFound: gone"},
      {"fault code only", 500,
       envelope("<soapenv:Fault><faultcode>soapenv:Client</faultcode><faultstring>bad request"
                "</faultstring></soapenv:Fault>"),
       "Client", "Client: bad request"},
      {"fault under a success status", 200, fault("InvalidLogin", "wrong"), "InvalidLogin",
       "InvalidLogin: wrong"},
      {"proxy's error page", 502, "<html><body>Bad Gateway</body></html>", nullptr,
       "vCenter answered Ping with HTTP status 502"},
      {"text error page", 503, "Service Unavailable", nullptr,
       "vCenter answered Ping with HTTP status 503"},
      {"empty error", 500, "", nullptr, "vCenter answered Ping with HTTP status 500"},
      {"empty success", 200, "", nullptr, "vCenter answered Ping with HTTP status 200"},
      {"reply under an error status", 404, returning("Ping", "<returnval><x>1</x></returnval>"),
       nullptr, "vCenter answered Ping with HTTP status 404"},
      {"malformed XML", 200, "<soapenv:Envelope><soapenv:Body>", nullptr,
       "vCenter sent malformed XML: "},
      {"not an envelope", 200, "<html><body>hello</body></html>", nullptr,
       "vCenter sent XML that is not a SOAP envelope"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vcenter.answer(c.status, c.body);
    try {
      vsphere::Reply reply = soap.call("Ping", {"ServiceInstance", "ServiceInstance"});
      // Getting this far is right only for a case that expects a reply; for the others this check
      // reports the case as answered.
      EXPECT_STREQ(c.fault_type, "") << "answered";
      EXPECT_STREQ(reply.returnval().child("x").text().get(), "1");
    } catch (const vsphere::Fault& fault) {
      // Fault is also a base::Failure, so its handler has to come first. The assertion stops the
      // test before a null fault_type can be compared with a string.
      ASSERT_NE(c.fault_type, nullptr) << fault.what();
      EXPECT_EQ(fault.fault_type(), c.fault_type);
      EXPECT_EQ(std::string(fault.what()), c.text);
    } catch (const base::Failure& failure) {
      EXPECT_EQ(c.fault_type, nullptr) << failure.what();
      EXPECT_EQ(std::string(failure.what()).substr(0, c.text.size()), c.text);
    }
  }
  EXPECT_EQ(vcenter.sent().size(), cases.size());  // no case was sent twice
}

// Only a NotAuthenticated fault reaches the hook; another fault or an error page goes straight to
// the caller. When the hook answers true the call is sent once more, and a second refusal is
// final. When it answers false the call is not repeated.
TEST_F(ScriptedSoap, ARefusedSessionIsRenewedOnceAndTheCallRepeatedOnce) {
  struct Case {
    const char* what;
    std::vector<std::pair<long, std::string>> answers;  // to the call and its repetition
    bool renewed;                                       // what the hook answers
    Strings hook_calls;
    bool succeeds;
  };
  const std::string ok = returning("Ping", "<returnval><x>1</x></returnval>");
  const std::vector<Case> cases = {
      {"renewed", {{500, kRefused}, {200, ok}}, true, {"Ping"}, true},
      {"renewal failed", {{500, kRefused}}, false, {"Ping"}, false},
      {"refused again", {{500, kRefused}, {500, kRefused}}, true, {"Ping"}, false},
      {"another fault", {{500, fault("InvalidState", "busy")}}, true, {}, false},
      {"an error page", {{503, "Service Unavailable"}}, true, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testbed::FakeTransport transport;
    vsphere::SoapClient client(transport, kEndpoint);
    Strings hook_calls;
    // The hook is given the name of the refused method, and its result decides whether that call
    // is sent again.
    client.on_session_refused([&](std::string_view method) {
      hook_calls.emplace_back(method);
      return c.renewed;
    });
    for (const auto& [status, body] : c.answers) transport.answer(status, body);
    if (c.succeeds) {
      EXPECT_STREQ(client.call("Ping", {"ServiceInstance", "ServiceInstance"})
                       .returnval()
                       .child("x")
                       .text()
                       .get(),
                   "1");
    } else {
      // The base type covers both outcomes in the table, a fault and a plain failure from an error
      // page.
      EXPECT_THROW(client.call("Ping", {"ServiceInstance", "ServiceInstance"}), base::Failure);
    }
    EXPECT_EQ(hook_calls, c.hook_calls);
    // Each row scripts exactly the requests it allows. "refused again" has two answers, so a third
    // attempt would show up here as a count of 3.
    EXPECT_EQ(transport.sent().size(), c.answers.size());
    EXPECT_EQ(transport.unused(), 0u);
  }
}

// The hook logs in again through the same client; a refusal of its own calls does not
// come back to it.
TEST_F(ScriptedSoap, TheRenewalsOwnCallsAreNotRenewed) {
  int renewals = 0;
  soap.on_session_refused([&](std::string_view) {
    ++renewals;
    try {
      // This runs inside the refused Ping. If the Login's refusal came back to the hook, the hook
      // would call itself again and renewals would pass 1.
      soap.call("Login", {"SessionManager", "SessionManager"});
    } catch (const vsphere::Fault& fault) {
      EXPECT_EQ(fault.fault_type(), "NotAuthenticated");
      // Answering false leaves the Ping unrepeated, and its caller gets the NotAuthenticated
      // fault.
      return false;
    }
    return true;
  });
  // The first refusal is for the Ping, the second for the Login that the hook sends.
  vcenter.answer(500, kRefused).answer(500, kRefused);
  try {
    soap.call("Ping", {"ServiceInstance", "ServiceInstance"});
    ADD_FAILURE() << "answered";
  } catch (const vsphere::Fault& fault) {
    EXPECT_EQ(fault.fault_type(), "NotAuthenticated");
  }
  EXPECT_EQ(renewals, 1);
  EXPECT_EQ(methods(), (Strings{"Ping", "Login"}));

  // The next refusal is renewed again.
  vcenter.answer(500, kRefused)
      .answer(200, returning("Login", ""))
      .answer(200, returning("Ping", ""));
  soap.call("Ping", {"ServiceInstance", "ServiceInstance"});
  // A failed renewal must not leave the hook switched off: the second refused Ping calls it again,
  // and after a good Login the Ping is repeated.
  EXPECT_EQ(renewals, 2);
  EXPECT_EQ(methods(), (Strings{"Ping", "Login", "Ping", "Login", "Ping"}));
}

// A page of VMs by name, with the token of the next page when there is one.
std::string page(const std::string& method, const Strings& names, const std::string& token) {
  // The name serves both as the object's id and as its name property. An empty token leaves the
  // token element out, which marks the last page.
  std::string objects;
  for (const auto& name : names) {
    objects += R"(<objects><obj type="VirtualMachine">)" + name +
               R"(</obj><propSet><name>name</name><val xsi:type="xsd:string">)" + name +
               "</val></propSet></objects>";
  }
  return returning(method, "<returnval>" + (token.empty() ? "" : "<token>" + token + "</token>") +
                               objects + "</returnval>");
}

// A read that stops at an object before the last page cancels the rest of the answer.
TEST_F(ScriptedSoap, StoppingEarlyCancelsTheRest) {
  const vsphere::ServiceContent content = soap_answers::content();
  vcenter.answer(200, page("RetrievePropertiesEx", {"vm-07", "vm-02", "vm-09"}, "1"))
      .answer(200, page("ContinueRetrievePropertiesEx", {"vm-03", "vm-01", "vm-05"}, "2"))
      .answer(200, returning("CancelRetrievePropertiesEx", ""));
  Strings names;
  std::vector<vsphere::MoRef> vms;
  // Seven objects are asked for and the two scripted pages hold six, so page 2 still carries a
  // token and there is something left to cancel.
  for (const char* vm : {"vm-07", "vm-02", "vm-09", "vm-03", "vm-01", "vm-05", "vm-04"}) {
    vms.push_back({"VirtualMachine", vm});
  }
  vsphere::retrieve_objects(soap, content, vms, {"name"}, [&](const vsphere::ObjectContent& vm) {
    names.emplace_back(vm.property("name").text().get());
    // Returning false stops the read. The fourth name is "vm-03", the first of page 2, so "vm-01"
    // and "vm-05" are not handed over although they have already arrived.
    return names.size() != 4;
  });
  EXPECT_EQ(names, (Strings{"vm-07", "vm-02", "vm-09", "vm-03"}));
  EXPECT_EQ(methods(), (Strings{"RetrievePropertiesEx", "ContinueRetrievePropertiesEx",
                                "CancelRetrievePropertiesEx"}));
  // The set that was cancelled is the rest after page 2.
  pugi::xml_document cancel;
  ASSERT_TRUE(cancel.load_string(vcenter.sent()[2].body->c_str()));
  // Token "1" was used up in fetching page 2, so only "2" still names an open set.
  EXPECT_STREQ(cancel.select_node("//CancelRetrievePropertiesEx/token").node().text().get(), "2");
}

// vCenter ends the session during a read of every object, and the hook opens a new one:
// before the first page, the view is made again and the read starts over; during a later
// page, the read fails. Either way no object is handed out twice, and the ended session's
// view is not destroyed again.
TEST_F(ScriptedSoap, AReadOfEveryObjectMakesItsViewAgainOnlyBeforeTheFirstPage) {
  const vsphere::ServiceContent content = soap_answers::content();
  auto view_made = [](const std::string& view) {
    return returning("CreateContainerView",
                     R"(<returnval type="ContainerView">)" + view + "</returnval>");
  };
  struct Case {
    const char* what;
    std::vector<std::pair<long, std::string>> answers;
    Strings methods;
    Strings names;
    bool fails;
  };
  // The answer to Login stands right after the refusal, because the hook sends its Login before
  // the client does anything else. In the first case the refused read is not simply repeated,
  // since it names view-1 of the ended session: view-2 is made and read instead. In the second
  // case two objects are already out, and starting over would hand them out again.
  const std::vector<Case> cases = {
      {"before the first page",
       {{200, view_made("view-1")},
        {500, kRefused},
        {200, returning("Login", "")},
        {200, view_made("view-2")},
        {200, page("RetrievePropertiesEx", {"vm-1", "vm-2"}, "")},
        {200, returning("DestroyView", "")}},
       {"CreateContainerView", "RetrievePropertiesEx", "Login", "CreateContainerView",
        "RetrievePropertiesEx", "DestroyView"},
       {"vm-1", "vm-2"},
       false},
      {"during a later page",
       {{200, view_made("view-1")},
        {200, page("RetrievePropertiesEx", {"vm-1", "vm-2"}, "1")},
        {500, kRefused},
        {200, returning("Login", "")}},
       {"CreateContainerView", "RetrievePropertiesEx", "ContinueRetrievePropertiesEx", "Login"},
       {"vm-1", "vm-2"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testbed::FakeTransport transport;
    vsphere::SoapClient client(transport, kEndpoint);
    client.on_session_refused([&](std::string_view) {
      // Goes through the client whose call was refused, so the Login takes the next scripted
      // answer and appears among the sent methods.
      client.call("Login", content.session_manager);
      return true;
    });
    for (const auto& [status, body] : c.answers) transport.answer(status, body);
    Strings names;
    auto read = [&] {
      vsphere::read_every(client, content, "VirtualMachine", {"name"},
                          [&](const vsphere::ObjectContent& vm) {
                            names.emplace_back(vm.property("name").text().get());
                          });
    };
    if (c.fails) {
      // The caller gets SessionRenewed, not the refusal itself, because the hook did open a new
      // session.
      EXPECT_THROW(read(), vsphere::SessionRenewed);
    } else {
      read();
    }
    // Checked for the failing read too: the objects of its first page were handed out before the
    // failure, once each.
    EXPECT_EQ(names, c.names);
    Strings sent;
    for (const auto& request : transport.sent()) sent.push_back(method_of(request));
    // The first list has a single DestroyView, after the read of view-2, and the second has none.
    // A clean-up of view-1 would add a method to either.
    EXPECT_EQ(sent, c.methods);
    EXPECT_EQ(transport.unused(), 0u);
  }
}

}  // namespace
