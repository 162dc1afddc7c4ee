// The text helpers under the workflows' lines and dialogs: UTF-8 widths and the {} fill.
#include "workflows/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8Text, WidthsCountCharactersNotBytes) {
  EXPECT_EQ(workflows::utf8_length("abc"), 3u);
  EXPECT_EQ(workflows::utf8_length("Ünïcødé✓"), 8u);
  EXPECT_EQ(workflows::pad_right("Ünï", 5), "Ünï  ");
  EXPECT_EQ(workflows::pad_right("longer than", 4), "longer than");
  EXPECT_EQ(workflows::utf8_prefix("Ωmega✓xyz", 6), "Ωmega✓");
  EXPECT_EQ(workflows::utf8_prefix("short", 20), "short");
}

TEST(DialogText, FillsPlaceholdersLiterallyInOrder) {
  EXPECT_EQ(workflows::fill("Restore {} VM(s) to snapshot '{}'?", {"3", "a{}<b>&"}),
            "Restore 3 VM(s) to snapshot 'a{}<b>&'?");
  EXPECT_EQ(workflows::fill("no placeholders", {"x"}), "no placeholders");
  // A hostile name neither splits the question nor reorders it.
  EXPECT_EQ(workflows::fill("Restore {} VM(s) to snapshot '{}'?", {"2", "a\nb\tc\u202ed"}),
            "Restore 2 VM(s) to snapshot 'a\\x0ab\\x09c\\u202ed'?");
}

}  // namespace
