#pragma once
// A manager over a scripted vCenter: the fixture of the manager's branches (not found,
// nothing to do, a task's error, a failure on the way, an interrupt, the name index) that
// need no SOAP semantics. It logs in at once; every answer after that is scripted by the
// test with the builders of soap_answers, and at the end the log-out is the only answer
// left over. The reads of task-7's state are answered apart, from the state set last, so
// that a test need not know how often the manager looks. Lines are compared as the colour
// console prints them.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/fake_transport.h"
#include "support/soap_answers.h"
#include "support/testbed.h"
#include "vcenter/snapshot_manager.h"

namespace testbed {

class FakeVcenter {
 public:
  FakeVcenter() : out(/*colour=*/true) {
    manager = std::make_unique<vcenter::VCenterSnapshotManager>(
        "127.0.0.1", "admin", "pw", 443,
        vcenter::ManagerSettings{.max_task_wait = std::chrono::seconds(1),
                                 .console = &out.console,
                                 .transport = [this](const net::PeerOptions&) {
                                   return std::make_unique<Router>(*this);
                                 }});
    then(soap_answers::service_content()).then(soap_answers::logged_in());
    if (!manager->connect()) ADD_FAILURE() << "connect failed: " << out.text();
    out.out.str("");
    methods_.clear();
  }
  ~FakeVcenter() {
    then(soap_answers::empty("Logout"));
    manager.reset();
    EXPECT_EQ(peer.unused(), 0u) << "answers scripted but never asked for";
  }
  FakeVcenter(const FakeVcenter&) = delete;
  FakeVcenter& operator=(const FakeVcenter&) = delete;

  // The next answer, with the status vCenter sends it with.
  FakeVcenter& then(const std::string& answer) {
    peer.answer(soap_answers::status_of(answer), answer);
    return *this;
  }
  FakeVcenter& then(FakeTransport::Answer make) {
    peer.answer(std::move(make));
    return *this;
  }
  // A read of every VM's name through a view: the view, one page of these, its end.
  FakeVcenter& then_names(const std::vector<std::string>& objects) {
    return then(soap_answers::view_made())
        .then(soap_answers::property_page(objects))
        .then(soap_answers::empty("DestroyView"));
  }

  // From now on every read of task-7's state gives this.
  void task_is(const std::string& state, const std::string& error = "") {
    task_state_ = soap_answers::task_state(state, error);
  }

  // The SOAP methods sent since the last call, the reads of task-7 not among them.
  std::vector<std::string> take_methods() { return std::exchange(methods_, {}); }
  // The lines printed since the last call.
  std::vector<std::string> take_lines() {
    std::vector<std::string> lines = out.lines();
    out.out.str("");
    return lines;
  }

  FakeTransport peer;
  CapturedConsole out;
  std::unique_ptr<vcenter::VCenterSnapshotManager> manager;

 private:
  // Answers the reads of task-7's state itself, the rest from the script.
  class Router : public net::Transport {
   public:
    explicit Router(FakeVcenter& bed) : bed_(bed) {}
    long request_streamed(std::string_view method, const std::string& url,
                          const std::vector<net::Header>& headers, const std::string* body,
                          const std::function<void(std::string_view)>& sink) override {
      SentRequest sent{std::string(method), url, headers,
                       body ? std::optional<std::string>(*body) : std::nullopt};
      const std::string soap_method = soap_answers::method_of(sent);
      if (!bed_.task_state_.empty() && soap_method == "RetrievePropertiesEx" && body &&
          body->find(R"(type="Task">task-7<)") != std::string::npos) {
        sink(bed_.task_state_);
        return 200;
      }
      bed_.methods_.push_back(soap_method);
      return bed_.peer.request_streamed(method, url, headers, body, sink);
    }

   private:
    FakeVcenter& bed_;
  };

  std::string task_state_;
  std::vector<std::string> methods_;
};

}  // namespace testbed
