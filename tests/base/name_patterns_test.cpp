#include "base/name_patterns.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace name_patterns_test {
namespace {

using Names = std::vector<std::string>;

TEST(MatchPatterns, PicksInTheNamesOrderOrNamesTheFirstPatternWithoutMatch) {
  const Names names = {"DB-1",    "app/x", "db-1",  "db-2",   "db-2", "db-10",
                       ".hidden", "web*",  "web-a", "web\\b", "webX"};
  const struct {
    Names patterns;
    Names picked;
    std::optional<std::string> unmatched;
  } cases[] = {
      {{"db-2", "db-1"}, {"db-1", "db-2"}, std::nullopt},  // names' order, a shared name once
      {{"db-?"}, {"db-1", "db-2"}, std::nullopt},
      {{"db-*", "db-1"}, {"db-1", "db-2", "db-10"}, std::nullopt},  // picked once
      {{"db-10", "db-1?"}, {"db-10"}, std::nullopt},  // a pattern matches a name picked by name
      {{"[Dd]B-1"}, {"DB-1"}, std::nullopt},          // case-sensitive
      {{"*"},
       {"DB-1", "app/x", "db-1", "db-2", "db-10", ".hidden", "web*", "web-a", "web\\b", "webX"},
       std::nullopt},
      {{"app*x", ".h*"}, {"app/x", ".hidden"}, std::nullopt},  // "/" and a leading "."
      {{"web\\*"}, {"web*"}, std::nullopt},                    // an escaped "*"
      {{"web\\b"}, {"web\\b"}, std::nullopt},  // no pattern: "\" is a letter of the name
      {{"web[!-]*"}, {"web*", "web\\b", "webX"}, std::nullopt},
      {{"db-1", "DB-2", "nope*"}, {}, "DB-2"},  // the first in the patterns' order
      {{"db-3*", "ghost"}, {}, "db-3*"},
      {{"db-[1"}, {}, "db-[1"},  // an unclosed bracket matches nothing here
      {{""}, {}, ""},
      {{}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    const base::PatternMatch match = base::match_patterns(names, c.patterns);
    EXPECT_EQ(match.picked, c.picked) << ::testing::PrintToString(c.patterns);
    EXPECT_EQ(match.unmatched, c.unmatched) << ::testing::PrintToString(c.patterns);
  }
}

// An escaped name picks itself and nothing else, whatever it holds.
TEST(GlobEscape, AnEscapedNameMatchesOnlyItself) {
  const Names names = {"db*",    "db1",  "db?",  "dbx", "db[1]", "db1]", "a\\b",
                       "a\\*",   "a\\x", "a*",   "[x]", "x",     "we b", "Zürich*",
                       "Zürich", "\\",   "\\\\", "?",   "!",     "[!a]"};
  for (const auto& name : names) {
    const base::PatternMatch match = base::match_patterns(names, {base::glob_escape(name)});
    EXPECT_EQ(match.picked, Names{name}) << name << " as " << base::glob_escape(name);
  }
  EXPECT_EQ(base::glob_escape("db[1]*?\\"), "db\\[1]\\*\\?\\\\");
  EXPECT_EQ(base::glob_escape("a\\b"), "a\\b");  // no pattern: taken as it is
}

}  // namespace
}  // namespace name_patterns_test
