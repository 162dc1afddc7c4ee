// The filtering list's bookkeeping, without a terminal.
#include "terminal/list_filter.h"

#include <gtest/gtest.h>

namespace {

using terminal::Choice;
using terminal::ListFilter;

std::vector<std::string> shown(const ListFilter& filter, const std::vector<Choice>& choices) {
  std::vector<std::string> labels;
  for (std::size_t i : filter.visible()) labels.push_back(choices[i].label);
  return labels;
}

const std::vector<Choice> vms = {{"web-01", "web-01"},
                                 {"DB-01", "DB-01"},
                                 {"web-02", "web-02"},
                                 {"Zürich-web", "Zürich-web"},
                                 {"db-02", "db-02"}};

TEST(ListFilter, TypingNarrowsCaseInsensitivelyAndBackspaceWidens) {
  ListFilter filter(vms, 10);
  EXPECT_EQ(shown(filter, vms).size(), 5u);
  filter.type("W");
  EXPECT_EQ(shown(filter, vms), (std::vector<std::string>{"web-01", "web-02", "Zürich-web"}));
  filter.type("eb-0");
  EXPECT_EQ(shown(filter, vms), (std::vector<std::string>{"web-01", "web-02"}));
  filter.type("9");
  EXPECT_TRUE(filter.visible().empty());
  EXPECT_EQ(filter.current(), nullptr);
  for (int i = 0; i < 4; ++i) filter.erase();
  EXPECT_EQ(filter.text(), "We");
  EXPECT_EQ(shown(filter, vms), (std::vector<std::string>{"web-01", "web-02", "Zürich-web"}));

  // A UTF-8 character is typed byte by byte and erased whole.
  ListFilter accents(vms, 10);
  accents.type("\xc3");
  accents.type("\xbc");
  EXPECT_EQ(shown(accents, vms), (std::vector<std::string>{"Zürich-web"}));
  accents.erase();
  EXPECT_EQ(accents.text(), "");
  EXPECT_EQ(shown(accents, vms).size(), 5u);
}

// Every letter folds, not only ASCII, either way round.
TEST(ListFilter, CaseFoldsBeyondAscii) {
  const std::vector<Choice> names = {{"a", "Ünïcødé-サーバー"}, {"b", "ÉCOLE"}, {"c", "unico"}};
  for (const auto& [typed, expected] : std::vector<std::pair<std::string, std::size_t>>{
           {"ünï", 1}, {"ÜNÏ", 1}, {"école", 1}, {"サーバー", 1}, {"uni", 1}}) {
    ListFilter filter(names, 10);
    filter.type(typed);
    ASSERT_EQ(filter.visible().size(), expected) << typed;
  }
  ListFilter filter(names, 10);
  filter.type("ünï");
  EXPECT_EQ(filter.current()->value, "a");
}

TEST(ListFilter, TicksBelongToEntriesAndComeBackInListOrder) {
  ListFilter filter(vms, 10);
  filter.type("db");
  filter.move(1);  // db-02
  filter.toggle();
  filter.erase();
  filter.erase();
  filter.type("web");
  filter.end();  // Zürich-web
  filter.toggle();
  filter.home();  // web-01
  filter.toggle();
  EXPECT_EQ(shown(filter, vms).size(), 3u);
  // Every ticked value, the hidden db-02 included, in the order of the list.
  EXPECT_EQ(filter.ticked_values(), (std::vector<std::string>{"web-01", "Zürich-web", "db-02"}));
  filter.toggle();
  EXPECT_EQ(filter.ticked_values(), (std::vector<std::string>{"Zürich-web", "db-02"}));
  EXPECT_TRUE(filter.ticked(4));
  EXPECT_FALSE(filter.ticked(0));

  // Nothing to tick when nothing is in sight.
  filter.type("none");
  filter.toggle();
  EXPECT_EQ(filter.ticked_values(), (std::vector<std::string>{"Zürich-web", "db-02"}));
}

TEST(ListFilter, TheCursorKeepsItsEntryAndTheWindowFollowsIt) {
  std::vector<Choice> many;
  for (int i = 0; i < 100; ++i) {
    std::string name = "vm-" + std::to_string(i);
    many.push_back({name, name});
  }
  ListFilter filter(many, 10);
  EXPECT_EQ(filter.rows_shown(), 10u);
  filter.move(12);
  EXPECT_EQ(filter.cursor(), 12u);
  EXPECT_EQ(filter.top(), 3u);  // scrolled just enough
  filter.page_down(9);
  EXPECT_EQ(filter.cursor(), 21u);
  EXPECT_EQ(filter.top(), 12u);
  filter.move(-15);
  EXPECT_EQ(filter.top(), 6u);
  filter.page_up(9);  // the window stops at the top, the cursor goes on
  EXPECT_EQ(filter.top(), 0u);
  EXPECT_EQ(filter.cursor(), 0u);
  filter.move(95);
  filter.page_down(10);  // the window stops at the last full page
  EXPECT_EQ(filter.top(), 90u);
  EXPECT_EQ(filter.cursor(), 99u);
  filter.end();
  EXPECT_EQ(filter.cursor(), 99u);
  EXPECT_EQ(filter.top(), 90u);
  filter.move(5);
  EXPECT_EQ(filter.cursor(), 99u);

  // Narrowing keeps the cursor on vm-99 while it matches, else puts it on the first entry.
  filter.type("9");
  EXPECT_EQ(filter.current()->value, "vm-99");
  EXPECT_EQ(filter.visible().size(), 19u);
  EXPECT_EQ(filter.top() + filter.rows_shown(), 19u);
  filter.erase();
  filter.home();
  filter.type("5");
  EXPECT_EQ(filter.current()->value, "vm-5");
  EXPECT_EQ(filter.top(), 0u);
  filter.erase();
  EXPECT_EQ(filter.current()->value, "vm-5");  // widening keeps it too
  EXPECT_EQ(filter.cursor(), 5u);
}

}  // namespace
