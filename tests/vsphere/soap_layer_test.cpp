// The SOAP layer against the simulator: envelopes, faults, container views, paged
// property reads and task state.
#include <gtest/gtest.h>

#include "net/http_client.h"
#include "support/testbed.h"
#include "vsphere/property_reader.h"
#include "vsphere/service_content.h"
#include "vsphere/soap_client.h"
#include "vsphere/task.h"

namespace {

using vsphere::MoRef;

// Ten VMs so that a page size of 3 needs four pages; one name full of XML syntax.
const char* kInventory = R"({
  "username": "admin", "password": "secret-pw",
  "hosts": [{"name": "esx-01"}],
  "vms": [{"name": "vm-07", "power_state": "poweredOn", "host": "esx-01"},
          {"name": "vm-02", "host": "esx-01"}, {"name": "vm-09", "host": "esx-01"},
          {"name": "<b>&amp; \"q\" 'x'</b>", "host": "esx-01"},
          {"name": "vm-01", "host": "esx-01"}, {"name": "vm-05", "host": "esx-01"},
          {"name": "vm-03", "host": "esx-01"}, {"name": "vm-08", "host": "esx-01"},
          {"name": "vm-04", "host": "esx-01"}, {"name": "vm-06", "host": "esx-01"}]})";

// One simulator serves the whole suite, while each test gets a fresh HTTP client, SOAP client and
// service content, so no login carries over. What a test does to the simulator does stay: its call
// counters keep rising and a powered-on VM is still changed for later tests.
class SoapLayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vcsim_ = new testbed::Vcsim(nlohmann::json::parse(kInventory)); }
  static void TearDownTestSuite() {
    delete vcsim_;
    vcsim_ = nullptr;
  }

  // Members are initialised in declaration order, so http_ must stay declared before soap_, which
  // is built from it. vcsim_ must already exist here; gtest runs SetUpTestSuite before it
  // constructs the first fixture.
  SoapLayerTest()
      : http_(net::TrustOptions{{testbed::certs().ca_file}, {}}),
        soap_(http_, "https://" + vcsim_->host() + "/sdk") {}

  // The service content has to come first, because login takes it as an argument. Helpers that
  // open a view need both steps done.
  void log_in() {
    content_ = vsphere::retrieve_service_content(soap_);
    vsphere::login(soap_, content_, vcsim_->username(), vcsim_->password());
  }

  // The count runs over the simulator's whole life, so tests compare two readings instead of
  // expecting a fixed number. A method not called yet has no entry and reads as 0.
  int calls(const std::string& method) const {
    return vcsim_->stats().at("methods").value(method, 0);
  }

  // Names come back in the order visited, unsorted, so a caller can check the order across page
  // borders as well as the set.
  std::vector<std::string> vm_names(int page_size) {
    vsphere::ContainerView view(soap_, content_, "VirtualMachine");
    std::vector<std::string> names;
    vsphere::retrieve_whole_view(
        soap_, content_, view, "VirtualMachine", {"name"},
        [&](const vsphere::ObjectContent& vm) {
          EXPECT_EQ(vm.obj().type, "VirtualMachine");
          names.emplace_back(vm.property("name").text().get());
        },
        page_size);
    return names;
  }

  // Gives an empty reference when no VM has the name, so callers should check it before use. Each
  // call makes its own view and property read, which also raises the simulator's counters.
  MoRef vm_ref(const std::string& name) {
    vsphere::ContainerView view(soap_, content_, "VirtualMachine");
    MoRef found;
    vsphere::retrieve_whole_view(soap_, content_, view, "VirtualMachine", {"name"},
                                 [&](const vsphere::ObjectContent& vm) {
                                   // The visitor returns nothing and so cannot end the read early;
                                   // the empty() test keeps the first match if a name occurs
                                   // twice.
                                   if (found.empty() && name == vm.property("name").text().get()) {
                                     found = vm.obj();
                                   }
                                 });
    return found;
  }

  static testbed::Vcsim* vcsim_;
  net::HttpClient http_;
  vsphere::SoapClient soap_;
  // Holds no references until log_in() or a direct retrieve_service_content() fills it.
  vsphere::ServiceContent content_;
};
testbed::Vcsim* SoapLayerTest::vcsim_ = nullptr;

TEST_F(SoapLayerTest, LogsInWithTheServiceContentAndOutAgain) {
  log_in();
  EXPECT_EQ(content_.root_folder.type, "Folder");
  EXPECT_EQ(content_.property_collector.type, "PropertyCollector");
  EXPECT_EQ(content_.view_manager.type, "ViewManager");
  EXPECT_EQ(content_.session_manager.type, "SessionManager");
  EXPECT_TRUE(http_.cookie("vmware_soap_session"));

  vsphere::logout(soap_, content_);
  // content_ still holds valid references after the log-out, so the request can be built as before
  // and only the missing session makes it fail.
  try {
    vsphere::ContainerView view(soap_, content_, "VirtualMachine");
    ADD_FAILURE() << "a view was made after the log-out";
  } catch (const vsphere::Fault& fault) {
    EXPECT_EQ(fault.fault_type(), "NotAuthenticated");
  }
}

TEST_F(SoapLayerTest, RefusedLoginIsAFaultWithTypeAndTextAndAnEscapedPassword) {
  // log_in() would send the right password, so the two steps are made by hand here.
  content_ = vsphere::retrieve_service_content(soap_);
  // Unescaped, this password would break the envelope and give a parse fault instead.
  const std::string password = "</password><x>&amp;]]>\"'";
  try {
    vsphere::login(soap_, content_, vcsim_->username(), password);
    ADD_FAILURE() << "log-in accepted";
  } catch (const vsphere::Fault& fault) {
    EXPECT_EQ(fault.fault_type(), "InvalidLogin");
    // what() joins the fault type and the server's text with a colon.
    EXPECT_EQ(std::string(fault.what()),
              "InvalidLogin: Cannot complete login due to an incorrect user name or password.");
  }
}

TEST_F(SoapLayerTest, PagesThroughTheViewInItsOrder) {
  log_in();
  const std::vector<std::string> expected = {"vm-07", "vm-02", "vm-09", "<b>&amp; \"q\" 'x'</b>",
                                             "vm-01", "vm-05", "vm-03", "vm-08",
                                             "vm-04", "vm-06"};
  // Other tests may have paged already, so the count is taken as a baseline.
  int continued = calls("ContinueRetrievePropertiesEx");
  EXPECT_EQ(vm_names(vsphere::kPageSize), expected);
  // All ten VMs fit into one page of the default size, so nothing is continued.
  EXPECT_EQ(calls("ContinueRetrievePropertiesEx"), continued);
  EXPECT_EQ(vm_names(3), expected);
  // Ten VMs by threes make pages of 3, 3, 3 and 1: the first comes with RetrievePropertiesEx, the
  // other three each need a continue call.
  EXPECT_EQ(calls("ContinueRetrievePropertiesEx"), continued + 3);
}

// A whole read asks for each next page while it visits this one: the same objects in the
// same order, one ContinueRetrievePropertiesEx per further page; and when the visitor
// fails mid-read, the page on its way is waited for, so the client is free afterwards.
TEST_F(SoapLayerTest, WholeViewReadFetchesAheadAndLeavesTheClientFree) {
  log_in();
  const std::vector<std::string> expected = {"vm-07", "vm-02", "vm-09", "<b>&amp; \"q\" 'x'</b>",
                                             "vm-01", "vm-05", "vm-03", "vm-08",
                                             "vm-04", "vm-06"};
  vsphere::ContainerView view(soap_, content_, "VirtualMachine");
  // Further pages are the page count less one: size 5 gives two pages and one continue call. Size
  // 10 is the border case, where a full first page must not lead to a request for an empty second
  // one.
  for (auto [page_size, further_pages] :
       std::vector<std::pair<int, int>>{{3, 3}, {5, 1}, {10, 0}, {vsphere::kPageSize, 0}}) {
    SCOPED_TRACE(page_size);
    int continued = calls("ContinueRetrievePropertiesEx");
    std::vector<std::string> names;
    vsphere::retrieve_whole_view(
        soap_, content_, view, "VirtualMachine", {"name"},
        [&](const vsphere::ObjectContent& vm) {
          names.emplace_back(vm.property("name").text().get());
        },
        page_size);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(calls("ContinueRetrievePropertiesEx"), continued + further_pages);
  }

  int seen = 0;
  EXPECT_THROW(vsphere::retrieve_whole_view(
                   soap_, content_, view, "VirtualMachine", {"name"},
                   [&](const vsphere::ObjectContent&) {
                     // The second object is still on the first page of three, so the failure comes
                     // while further pages remain.
                     if (++seen == 2) throw base::Failure("the visitor failed");
                   },
                   3),
               base::Failure);
  // The visitor is not called again once it has thrown.
  EXPECT_EQ(seen, 2);
  // A full read over the same client shows that no answer of the broken-off read is left to be
  // mistaken for a new one.
  EXPECT_EQ(vm_names(vsphere::kPageSize), expected);
  view.destroy();
}

// The token is read from the raw answer only in the form the schema gives it; anything
// else reads as none, and the page then waits for the parse.
TEST(TokenAhead, OnlyTheLeadingPlainToken) {
  struct Case {
    const char* raw;
    std::optional<std::string> token;
  };
  const std::string head = "<soapenv:Envelope><soapenv:Body><RetrievePropertiesExResponse>";
  // An entity or a comment inside the token makes its raw text differ from the parsed value:
  // "a&amp;amp;b" stands for "a&amp;b". A token behind the objects, an empty one, a prefixed name,
  // an attribute on returnval and a cut-off answer also give none.
  for (const Case& c : std::vector<Case>{
           {"<returnval><token>1</token><objects><obj>vm-1</obj></objects></returnval>", "1"},
           {"<returnval><token>52a1-b3</token></returnval>", "52a1-b3"},
           {"<returnval><objects><obj>vm-1</obj><token>2</token></objects></returnval>", {}},
           {"<returnval><token></token><objects/></returnval>", {}},
           {"<returnval><token>a&amp;b</token></returnval>", {}},
           {"<returnval><token>1<!-- x --></token></returnval>", {}},
           {"<returnval xmlns=\"urn:vim25\"><token>1</token></returnval>", {}},
           {"<returnval><vim25:token>1</vim25:token></returnval>", {}},
           {"<returnval><token>1", {}},
           {"", {}},
       }) {
    EXPECT_EQ(vsphere::token_ahead(head + c.raw), c.token) << c.raw;
  }
}

TEST_F(SoapLayerTest, RetrievesListedObjectsInOneRequest) {
  log_in();
  MoRef a = vm_ref("vm-01"), b = vm_ref("vm-08");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  // Taken after both vm_ref() calls, since these send RetrievePropertiesEx themselves.
  int before = calls("RetrievePropertiesEx");
  std::vector<std::pair<MoRef, std::string>> seen;
  vsphere::retrieve_objects(soap_, content_, {a, b}, {"name", "runtime.powerState"},
                            [&](const vsphere::ObjectContent& vm) {
                              seen.emplace_back(vm.obj(), vm.property("name").text().get());
                              // Neither VM has a power state in the inventory, and no test here
                              // powers them on, so the order of tests does not matter.
                              EXPECT_STREQ(vm.property("runtime.powerState").text().get(),
                                           "poweredOff");
                              return true;
                            });
  // The objects arrive in the order they were listed.
  EXPECT_EQ(seen, (std::vector<std::pair<MoRef, std::string>>{{a, "vm-01"}, {b, "vm-08"}}));
  EXPECT_EQ(calls("RetrievePropertiesEx"), before + 1);
}

TEST_F(SoapLayerTest, ReadsTaskStateAndItsErrorText) {
  log_in();
  MoRef vm = vm_ref("vm-02");
  vsphere::Reply started = soap_.call("PowerOnVM_Task", vm);
  MoRef task = vsphere::read_ref(started.returnval());
  EXPECT_EQ(task.type, "Task");
  // A single read without waiting, so this relies on the simulator having finished the task by
  // then.
  vsphere::TaskInfo info = vsphere::read_task(soap_, content_, task);
  EXPECT_EQ(info.state, "success");
  EXPECT_EQ(info.error, "");

  // Set up before the call it is to affect, and matched by method and VM name. The angle brackets
  // show that the text survives escaping and parsing.
  vcsim_->fail_next_task("PowerOffVM_Task", "vm-02", "The host is in <maintenance> mode");
  task = vsphere::read_ref(soap_.call("PowerOffVM_Task", vm).returnval());
  info = vsphere::read_task(soap_, content_, task);
  EXPECT_EQ(info.state, "error");
  EXPECT_EQ(info.error, "The host is in <maintenance> mode");

  // An unknown task throws; it does not come back as a TaskInfo with an empty state.
  EXPECT_THROW(vsphere::read_task(soap_, content_, {"Task", "task-does-not-exist"}), base::Failure);
}

TEST(FaultText, LocalizedMessageElseTheFaultType) {
  struct Case {
    const char* xml;
    const char* text;
  };
  // The three cases are a message that wins over the type, an empty message that counts as none,
  // and a missing one, where the type also loses its "vim25:" prefix.
  for (
      const Case& c : std::vector<Case>{
          {R"(<val xmlns:xsi="x"><fault xsi:type="InvalidState"/><localizedMessage>VM is busy</localizedMessage></val>)",
           "VM is busy"},
          {R"(<val xmlns:xsi="x"><fault xsi:type="InvalidState"/><localizedMessage></localizedMessage></val>)",
           "InvalidState"},
          {R"(<val xmlns:xsi="x"><fault xsi:type="vim25:NotAuthenticated"/></val>)",
           "NotAuthenticated"},
      }) {
    pugi::xml_document doc;
    // pugixml does not resolve namespaces, so the xsi prefix is matched as plain text and the URI
    // bound to it is of no account.
    ASSERT_TRUE(doc.load_string(c.xml));
    EXPECT_EQ(vsphere::fault_text(doc.child("val")), c.text) << c.xml;
  }
}

}  // namespace
