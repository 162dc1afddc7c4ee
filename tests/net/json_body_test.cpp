#include "net/json_body.h"

#include <gtest/gtest.h>

#include <string>

#include "base/failure.h"

namespace {

TEST(JsonBody, ParsesAndKeepsMemberOrderButRefusesNonJson) {
  auto document = net::parse_json_body({200, R"({"z":1,"a":{"y":2,"b":3}})"}, "Pi-hole");
  EXPECT_EQ(net::json_body(document), R"({"z":1,"a":{"y":2,"b":3}})");
  try {
    net::parse_json_body({502, "<html>secret-page</html>"}, "Pi-hole");
    ADD_FAILURE() << "accepted HTML";
  } catch (const base::Failure& failure) {
    std::string text = failure.what();
    EXPECT_NE(text.find("Pi-hole"), std::string::npos) << text;
    EXPECT_NE(text.find("502"), std::string::npos) << text;
    EXPECT_EQ(text.find("secret-page"), std::string::npos) << text;
  }
}

}  // namespace
