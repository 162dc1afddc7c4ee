#include "terminal/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/failure.h"

namespace {

struct RenderCase {
  const char* name;
  std::string markup;
  std::vector<std::string> values;
  bool colour;
  std::string expected;
};

const std::string red = "\x1b[31m", green = "\x1b[32m", yellow = "\x1b[33m", blue = "\x1b[34m",
                  cyan = "\x1b[36m", reset = "\x1b[0m";

const std::vector<RenderCase> render_cases = {
    {"tags become colours",
     "<red>Error: </red><yellow>{}</yellow>",
     {"boom"},
     true,
     red + "Error: " + reset + yellow + "boom" + reset + reset},
    {"tags vanish without colour",
     "<red>Error: </red><yellow>{}</yellow>",
     {"boom"},
     false,
     "Error: boom"},
    {"text outside tags, reset at the end", "Selected: {}", {"x"}, true, "Selected: x" + reset},
    {"nested tags restore the outer colour",
     "<blue>a<green>b</green>c</blue>",
     {},
     true,
     blue + "a" + green + "b" + reset + blue + "c" + reset + reset},
    {"adjacent tags",
     "<green>{}</green><cyan>{}</cyan>",
     {"1", "2"},
     true,
     green + "1" + reset + cyan + "2" + reset + reset},
    {"placeholders filled in order", "{} of {}", {"3", "4"}, false, "3 of 4"},
    {"a missing value leaves the placeholder", "{} and {}", {"a"}, false, "a and {}"},
    {"markup in values is literal",
     "<cyan>{}</cyan> {}",
     {"<red>x</red> {}", "y"},
     true,
     cyan + "<red>x</red> {}" + reset + " y" + reset},
    {"a closing tag in a value closes nothing",
     "<red>{}</red>",
     {"</red>after"},
     false,
     "</red>after"},
    {"unknown and broken tags are text", "<b>x</b> <red y", {}, false, "<b>x</b> <red y"},
    {"a stray closing tag is dropped", "a</green>b", {}, false, "ab"},
    {"escape sequence in a value", "{}", {"a\x1b[31mb"}, false, "a\\x1b[31mb"},
    {"C0 but tab, and DEL",
     "{}",
     {std::string("\x07\x7f\tt\n\r\0z", 8)},
     false,
     "\\x07\\x7f\tt\\x0a\\x0d\\x00z"},
    {"C1 controls in UTF-8 form",
     "{}",
     {"\xc2\x9b"
      "31m\xc2\x85"},
     false,
     "\\x9b31m\\x85"},
    {"valid UTF-8 untouched",
     "{}",
     {"Zürich 東京 ✓ 😀 \xc2\xa0"},
     false,
     "Zürich 東京 ✓ 😀 \xc2\xa0"},
    {"bidirectional controls",
     "{}",
     {"\u202eemanresu\u202c \u2066a\u2069 \u2067\u2068\u200e\u200f\u061c\u202a\u202b\u202d"},
     false,
     "\\u202eemanresu\\u202c \\u2066a\\u2069 "
     "\\u2067\\u2068\\u200e\\u200f\\u061c\\u202a\\u202b\\u202d"},
    {"invalid bytes shown as hex",
     "{}",
     {"a\xff\xc3 \xc0\xaf \xed\xa0\x80 \xe2\x82"},
     false,
     "a\\xff\\xc3 \\xc0\\xaf \\xed\\xa0\\x80 \\xe2\\x82"},
};

void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

class Render : public testing::TestWithParam<RenderCase> {};

TEST_P(Render, Renders) {
  const auto& c = GetParam();
  EXPECT_EQ(terminal::render_markup(c.markup, c.values, c.colour), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Markup, Render, testing::ValuesIn(render_cases),
                         [](const testing::TestParamInfo<RenderCase>& info) {
                           std::string name;
                           for (char ch : std::string(info.param.name)) {
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

// Counts flushes, so a test can see that each line is flushed.
class CountingBuf : public std::stringbuf {
 public:
  int syncs = 0;

 protected:
  int sync() override {
    ++syncs;
    return std::stringbuf::sync();
  }
};

TEST(Console, WritesLinesAndFlushesEach) {
  CountingBuf buf;
  std::ostream out(&buf);
  terminal::Console console(out, /*colour=*/true);
  console.styled("<green>{}</green> VM(s) in {}", 3, std::string("<b>"));
  EXPECT_EQ(buf.syncs, 1);
  console.plain("<red>raw</red>\x1b[2J");
  EXPECT_EQ(buf.syncs, 2);
  EXPECT_EQ(buf.str(),
            green + "3" + reset + " VM(s) in <b>" + reset + "\n" + "<red>raw</red>\\x1b[2J\n");
}

// A long table goes out in large blocks, whole and in order, and nothing stays behind once
// the batch ends; lines outside a batch still leave one by one.
TEST(Console, BatchWritesBlocksWholeAndInOrder) {
  CountingBuf buf;
  std::ostream out(&buf);
  terminal::Console console(out, /*colour=*/false);
  const int rows = 5000;  // about 90 KB: more than one block
  std::string expected;
  {
    terminal::Console::Batch batch(console);
    for (int i = 0; i < rows; ++i) {
      console.styled("<cyan>row {}</cyan> of a long table", i);
      expected += "row " + std::to_string(i) + " of a long table\n";
      if (i == 10) {
        terminal::Console::Batch inner(console);  // nested: only the outer one writes
        console.plain("inner");
        expected += "inner\n";
      }
    }
    EXPECT_LT(buf.syncs, 5);
    EXPECT_LT(buf.str().size(), expected.size());  // the tail waits for the end
  }
  EXPECT_EQ(buf.str(), expected);
  const int before = buf.syncs;
  console.plain("after");
  EXPECT_EQ(buf.syncs, before + 1);
  EXPECT_EQ(buf.str(), expected + "after\n");
}

// A transient line on a terminal is erased before any lasting line takes its place, and
// only once; lines that follow one another directly need no erasing.
TEST(Console, ATransientLineIsErasedBeforeTheNextLine) {
  const std::string erase = "\r\x1b[K";
  struct Case {
    const char* what;
    std::function<void(terminal::Console&)> write;
    std::string lasting;
  };
  const std::vector<Case> cases = {
      {"styled", [](auto& c) { c.styled("<yellow>session {}</yellow>", "renewed"); },
       "session renewed\n"},
      {"plain", [](auto& c) { c.plain("HOST : esx-01"); }, "HOST : esx-01\n"},
      {"in a batch",
       [](auto& c) {
         terminal::Console::Batch batch(c);
         c.plain("row");
       },
       "row\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::ostringstream out;
    terminal::Console console(out, /*colour=*/false, /*transient=*/true);
    console.progress("<blue>{}: {}%</blue>", "Powering off VM", 0);
    k.write(console);
    k.write(console);
    console.clear_progress();  // nothing left to erase
    EXPECT_EQ(out.str(), "\rPowering off VM: 0%\x1b[K" + erase + k.lasting + k.lasting);
  }
}

// Writes nothing, as standard output once the reader of a pipe has gone.
class ClosedBuf : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// A closed output ends the run once (OutputClosed is an interrupt); the lines of the
// way out, such as the log-out's, are then dropped instead of ending it again.
TEST(Console, ClosedOutputEndsTheRunOnceThenStaysQuiet) {
  ClosedBuf buf;
  std::ostream out(&buf);
  terminal::Console console(out, /*colour=*/false);
  EXPECT_THROW(console.styled("<cyan>{}</cyan>", "row"), base::OutputClosed);
  EXPECT_NO_THROW(console.styled("<green>Disconnected from vCenter</green>"));
  EXPECT_NO_THROW(console.plain("Operation cancelled by user"));
}

// A batch that finds the output closed as it ends cannot throw from its destructor:
// the next line does.
TEST(Console, ClosedOutputAtTheEndOfABatchEndsTheRunAtTheNextLine) {
  ClosedBuf buf;
  std::ostream out(&buf);
  terminal::Console console(out, /*colour=*/false);
  {
    terminal::Console::Batch batch(console);
    EXPECT_NO_THROW(console.plain("a row of the table"));
  }
  EXPECT_THROW(console.plain("the separator"), base::Interrupted);
  EXPECT_NO_THROW(console.plain("after"));
}

}  // namespace
