// The simulator launcher starts with an inventory and speaks SOAP on /sdk.
#include <gtest/gtest.h>

#include "support/testbed.h"

namespace {

// This call needs no login, so the test can post it as the first message, without a session
// cookie.
const char* kRetrieveServiceContent = R"(<?xml version="1.0" encoding="UTF-8"?>
<soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/">
  <soapenv:Body>
    <RetrieveServiceContent xmlns="urn:vim25">
      <_this type="ServiceInstance">ServiceInstance</_this>
    </RetrieveServiceContent>
  </soapenv:Body>
</soapenv:Envelope>)";

TEST(VcsimTest, StartsWithAnInventoryAndAnswersSoap) {
  // db-01 is given no power state on purpose; the inventory below must report it as poweredOff.
  testbed::Vcsim vcsim(nlohmann::json::parse(R"({
    "username": "admin", "password": "pw",
    "hosts": [{"name": "esx-01"}],
    "vms": [{"name": "web-01", "power_state": "poweredOn", "host": "esx-01"},
            {"name": "db-01", "host": "esx-01"}]})"));
  // host() includes the port, which is why it can go straight into the URL below.
  EXPECT_EQ(vcsim.host(), vcsim.address());
  EXPECT_EQ(vcsim.username(), "admin");

  auto reply = testbed::https(
      "POST", "https://" + vcsim.host() + "/sdk",
      {{"Content-Type", "text/xml; charset=\"utf-8\""}, {"SOAPAction", "urn:vim25/6.5"}},
      kRetrieveServiceContent);
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_NE(reply.body.find("RetrieveServiceContentResponse"), std::string::npos);
  EXPECT_NE(reply.body.find("rootFolder"), std::string::npos);

  auto inventory = vcsim.inventory();
  std::vector<std::pair<std::string, std::string>> vms;
  // The pairs keep the order of the inventory, and the comparison below depends on it: web-01 was
  // described first, then db-01.
  for (const auto& vm : inventory.at("vms")) vms.emplace_back(vm.at("name"), vm.at("power_state"));
  EXPECT_EQ(vms, (std::vector<std::pair<std::string, std::string>>{{"web-01", "poweredOn"},
                                                                   {"db-01", "poweredOff"}}));
  // Exactly one call is counted, the one posted above, so neither the start-up nor reading the
  // inventory may add to it. A method never called is taken as 0 instead of throwing.
  EXPECT_EQ(vcsim.stats().at("methods").value("RetrieveServiceContent", 0), 1);
}

}  // namespace
