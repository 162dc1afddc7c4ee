/*
 * Writes one document through base::JsonWriter, with nested, empty and mixed containers, and
 * compares it with nlohmann's dump of the same data. A key() call is followed by exactly one value
 * or container, and each begin needs its matching end before document() is read.
 */
#include "base/json_writer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace json_writer_test {
namespace {

// The layout is the common one: what a JSON library writes with an indent of two.
TEST(JsonWriter, LaysOutLikeATwoBlankIndentedDump) {
  base::JsonWriter writer;
  writer.begin_object();
  writer.member("action", "list");
  writer.member_flag("dry_run", false);
  writer.key("objects");
  writer.begin_array();
  writer.begin_object();
  writer.member("name", "web \"1\"");
  writer.member_texts("ip_addresses", {"10.0.0.5", "fe80::1"});
  writer.member_texts("none", {});
  writer.key("children");
  writer.begin_array();
  writer.end_array();
  writer.key("empty");
  writer.begin_object();
  writer.end_object();
  writer.end_object();
  writer.number(-7);
  writer.flag(true);
  writer.end_array();
  writer.member_number("count", 40000);
  writer.end_object();

  // The ordered variant keeps members as written; the plain json type sorts its keys, which would
  // put "count" before "dry_run".
  const auto expected = nlohmann::ordered_json::parse(R"({
    "action": "list", "dry_run": false,
    "objects": [{"name": "web \"1\"", "ip_addresses": ["10.0.0.5", "fe80::1"], "none": [],
                 "children": [], "empty": {}}, -7, true],
    "count": 40000})");
  EXPECT_EQ(writer.document(), expected.dump(2) + "\n");
}

}  // namespace
}  // namespace json_writer_test
