#include "base/text.h"

#include <gtest/gtest.h>

namespace {

// Columns as a terminal lays the text out, whatever the process's locale.
TEST(DisplayText, WidthCountsTerminalColumns) {
  const struct {
    const char* text;
    std::size_t columns;
  } cases[] = {
      {"plain ascii", 11},
      {"Zürich", 6},
      {"東京", 4},
      {"😀", 2},
      {"cafe\u0301", 4},  // a combining accent takes no column
      {"a\xff"
       "b",
       3},  // a byte that is not UTF-8 takes one
  };
  for (const auto& c : cases) EXPECT_EQ(base::display_width(c.text), c.columns) << c.text;
  // What is escaped counts as shown.
  EXPECT_EQ(base::shown_width("a\x01"
                              "b\u202e"),
            12u);
}

// In dialogs a tab or line break would break a frame or split a text: escaped too.
TEST(DisplayText, DialogEscapingCoversTabsAndLineBreaks) {
  EXPECT_EQ(base::escape_controls("a\tb\nc"), "a\tb\\x0ac");
  EXPECT_EQ(base::escape_all_controls("a\tb\nc\u2067d"), "a\\x09b\\x0ac\\u2067d");
}

// Invisible format characters would make two different names look the same ("w\u200beb"
// and "web"): each is shown escaped, the visible characters around it unchanged.
TEST(DisplayText, InvisibleFormatCharactersAreShownEscaped) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"w\u200beb", "w\\u200beb"},               // zero width space
      {"a\u00adb", "a\\u00adb"},                 // soft hyphen
      {"a\u200c\u200d", "a\\u200c\\u200d"},      // zero width (non-)joiner
      {"a\u2060\u2064b", "a\\u2060\\u2064b"},    // word joiner .. invisible plus
      {"\ufeffweb", "\\ufeffweb"},               // byte order mark
      {"a\u180eb\u061cc", "a\\u180eb\\u061cc"},  // Mongolian vowel separator, ALM
      {"a\u206fb\ufffbc", "a\\u206fb\\ufffbc"},  // deprecated format, annotation
      {"a\U000e0041b", "a\\U000e0041b"},         // a tag character, beyond 16 bits
      {"a\U0001d173b", "a\\U0001d173b"},         // a musical format control
      // Neighbours that are visible pass: a hyphen, a no-break space, a narrow no-break
      // space, a superscript, a combining mark.
      {"a-b\u00a0c\u202fd\u2070\u0301", "a-b\u00a0c\u202fd\u2070\u0301"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::escape_controls(c.text), c.shown) << c.text;
    EXPECT_EQ(base::escape_all_controls(c.text), c.shown) << c.text;
  }
  // Escaped as shown, so padding counts the escape's columns.
  EXPECT_EQ(base::shown_width("w\u200beb"), 9u);
}

TEST(Utf8Text, WidthsCountCharactersNotBytes) {
  EXPECT_EQ(base::utf8_prefix("abc", 2), "ab");
  EXPECT_EQ(base::utf8_prefix("Ünïcødé✓", 7), "Ünïcødé");
  EXPECT_EQ(base::utf8_prefix("a\x80"
                              "b\xc3",
                              3),
            "a\x80"
            "b");  // a byte that is not UTF-8 counts as one, as in display_width
  EXPECT_EQ(base::pad_right("Ünï", 5), "Ünï  ");
  EXPECT_EQ(base::pad_right("longer than", 4), "longer than");
  EXPECT_EQ(base::utf8_prefix("Ωmega✓xyz", 6), "Ωmega✓");
  EXPECT_EQ(base::utf8_prefix("short", 20), "short");
}

TEST(DialogText, FillsPlaceholdersLiterallyInOrder) {
  EXPECT_EQ(base::fill("Restore {} VM(s) to snapshot '{}'?", {"3", "a{}<b>&"}),
            "Restore 3 VM(s) to snapshot 'a{}<b>&'?");
  EXPECT_EQ(base::fill("no placeholders", {"x"}), "no placeholders");
  // A hostile name neither splits the question nor reorders it.
  EXPECT_EQ(base::fill("Restore {} VM(s) to snapshot '{}'?", {"2", "a\nb\tc\u202ed"}),
            "Restore 2 VM(s) to snapshot 'a\\x0ab\\x09c\\u202ed'?");
}

}  // namespace
