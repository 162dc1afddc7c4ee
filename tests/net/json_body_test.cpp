/*
 * Checks that parsing an answer never depends on its status: acceptance follows the status alone
 * and is_json() the body alone, so the cases mix the two freely.
 */
#include "net/json_body.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JsonBody, ParsesKeepingMemberOrderAndTellsSuccessByA2xxStatus) {
  // "z" stands before "a" on purpose: a parser that sorts its members would write them back the
  // other way round.
  auto answer = net::parse_json_body({200, R"({"z":1,"a":{"y":2,"b":3}})"});
  EXPECT_EQ(net::json_body(answer.body), R"({"z":1,"a":{"y":2,"b":3}})");
  struct Case {
    long status;
    const char* body;
    bool accepted;
    bool json;
  };
  // 199, 200, 299 and 300 sit on both edges of the accepted range.
  for (const Case& c :
       {Case{200, "{}", true, true}, Case{204, "", true, false}, Case{299, "[1]", true, true},
        Case{199, "{}", false, true}, Case{300, "{}", false, true},
        Case{404, R"({"errors":[]})", false, true},
        Case{502, "<html>secret-page</html>", false, false}, Case{200, R"({"a":1)", true, false}}) {
    net::JsonAnswer parsed = net::parse_json_body({c.status, c.body});
    EXPECT_EQ(parsed.accepted(), c.accepted) << c.status << " " << c.body;
    EXPECT_EQ(parsed.is_json(), c.json) << c.status << " " << c.body;
    EXPECT_EQ(parsed.status_text(), "HTTP status " + std::to_string(c.status));
  }
}

}  // namespace
