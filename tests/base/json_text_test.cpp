#include "base/json_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "base/text.h"

namespace json_text_test {
namespace {

TEST(JsonString, WritesEveryByteStringAsItsEscapedForm) {
  const struct {
    std::string bytes;
    std::string json;
  } cases[] = {
      {"", R"("")"},
      {"web-01 <&>", R"("web-01 <&>")"},
      {"a\"b\\c/d", R"("a\"b\\c/d")"},
      {"\n\t\r\b\f", R"("\n\t\r\b\f")"},
      {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"Zürich 東京 😀", "\"Zürich 東京 😀\""},  // valid UTF-8 passes as it is
      {"a\xff"
       "b",
       R"("a\udcffb")"},        // a byte that is never UTF-8
      {"\xc3", R"("\udcc3")"},  // a sequence cut at the end
      {"\xe6\x9d"
       "x",
       R"("\udce6\udc9dx")"},                                 // cut before another character
      {"\xc0\xaf", R"("\udcc0\udcaf")"},                      // an overlong "/"
      {"\xed\xb3\xbf", R"("\udced\udcb3\udcbf")"},            // U+DCFF itself, encoded: stays apart
      {"\xf4\x90\x80\x80", R"("\udcf4\udc90\udc80\udc80")"},  // beyond U+10FFFF
      {"\x80", R"("\udc80")"},                                // a lone continuation byte
  };
  for (const auto& c : cases) EXPECT_EQ(base::json_string(c.bytes), c.json) << c.bytes;
}

// Valid UTF-8 reads back exactly through a standard JSON reader.
TEST(JsonString, ValidTextReadsBackThroughAJsonParser) {
  for (const std::string text : {"plain", "q\"uo\\te\n\x01", "Zürich 東京 😀 \u2028", ""}) {
    EXPECT_EQ(nlohmann::json::parse(base::json_string(text)).get<std::string>(), text);
  }
}

// The reading that the README describes: \udcXX is the byte XX, every other escape its
// character. Only what json_string writes is handled.
std::string read_back(const std::string& json) {
  constexpr std::string_view from = "\"\\/bfnrt", to = "\"\\/\b\f\n\r\t";
  std::string bytes;
  for (std::size_t i = 1; i + 1 < json.size(); ++i) {
    if (json[i] != '\\') {
      bytes += json[i];
    } else if (json[++i] == 'u') {
      const unsigned long code = std::stoul(json.substr(i + 1, 4), nullptr, 16);
      i += 4;
      bytes += static_cast<char>(code >= 0xdc80 ? code - 0xdc00 : code);
    } else {
      bytes += to.at(from.find(json[i]));
    }
  }
  return bytes;
}

// Whether the written text is valid UTF-8 without raw control characters, as every JSON
// reader accepts it.
bool clean_utf8(const std::string& json) {
  for (std::size_t i = 0; i < json.size();) {
    const auto c = static_cast<unsigned char>(json[i]);
    if (c < 0x20) return false;
    unsigned code = 0;
    const std::size_t length = c < 0x80 ? 1 : base::utf8_sequence(json, i, code);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// Random byte strings built from the bytes that matter (ASCII, controls, quotes, lead and
// continuation bytes of every length, bytes never in UTF-8) all come back exactly.
TEST(JsonString, AnyBytesComeBackExactlyAndTheTextStaysValidUtf8) {
  const std::string alphabet(
      "a\"\\\n\x01\x7f\x80\xbf\xc2\xc3\xa9\xe2\x82\xac\xed\xa0\xf0\x9f\x98"
      "\x80\xf4\x90\xc0\xff\0",
      25);
  std::mt19937 random(20261217);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), length(0, 9);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    for (std::size_t n = length(random); n > 0; --n) bytes += alphabet[pick(random)];
    const std::string json = base::json_string(bytes);
    ASSERT_EQ(read_back(json), bytes) << json;
    ASSERT_TRUE(clean_utf8(json)) << json;
  }
}

}  // namespace
}  // namespace json_text_test
