/*
 * Checks shell quoting in two ways: against fixed expected texts, and by letting a real /bin/sh
 * split the finished line into words again. The second way runs one long command line holding
 * every awkward word as an option's value, and compares the words that come back with those put
 * in.
 */
#include "base/shell_quote.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace shell_quote_test {
namespace {

const std::vector<std::string> kAwkwardWords = {
    "plain-name_1.2",
    "web 01",
    "it's",
    "'",
    "a\"b",
    "$HOME `id` $(id)",
    "*",
    "db[1]?",
    "back\\slash\\",
    "line\nbreak",
    "tab\there",
    "~root",
    "Zürich 東京",
    "\xff\xfe not UTF-8",
    "!event",
    "semi;colon&amp|pipe>out",
    "",
    "-",
    "--vm",
};

TEST(ShellQuote, QuotesWhatTheShellWouldReadOtherwise) {
  const struct {
    const char* word;
    const char* quoted;
  } cases[] = {
      {"web-01_a@b%c+d=e:f,g./h", "web-01_a@b%c+d=e:f,g./h"},  // stays bare
      {"", "''"},
      {"web 01", "'web 01'"},
      {"it's", "'it'\\''s'"},
      {"*", "'*'"},
      {"~root", "'~root'"},
      {"a\nb", "'a\nb'"},
      {"Zürich", "'Zürich'"},
  };
  for (const auto& c : cases) EXPECT_EQ(base::shell_quote(c.word), c.quoted) << c.word;
}

// What /bin/sh makes of `line`: its words, each ended by a NUL.
std::string shell_reads(const std::string& line) {
  // printf reuses its format for each argument, so every word comes back followed by a NUL. Blanks
  // and line breaks inside a word therefore cannot be mistaken for its end.
  const std::string command = "printf '%s\\0' " + line;
  // Quoted once more because popen hands its text to a shell too: that shell strips this layer,
  // and the inner one reads the line as it was built.
  const std::string script = "/bin/sh -c " + base::shell_quote(command);
  FILE* pipe = popen(script.c_str(), "r");
  if (pipe == nullptr) return "popen failed";
  std::string out;
  char buffer[4096];
  // Appended by length, since the output holds NULs that would end a C string early.
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

TEST(ShellLine, TheShellReadsBackEveryWordExactly) {
  std::vector<base::ShellOption> options{{"--action=create", std::nullopt}};
  // The NULs are added as single characters because one inside a literal would cut the string
  // short there. The program's own path has a blank and a quote, so it needs quoting as well.
  std::string expected = std::string("/usr/local/bin/vcsm it's") + '\0' + "--action=create" + '\0';
  for (const auto& word : kAwkwardWords) {
    options.push_back({"--vm", word});
    expected += std::string("--vm") + '\0' + word + '\0';
  }
  options.push_back({"--yes", std::nullopt});
  expected += std::string("--yes") + '\0';

  const std::string line = base::shell_line({"/usr/local/bin/vcsm it's"}, options);
  EXPECT_EQ(shell_reads(line), expected) << line;
  EXPECT_EQ(line.find('\0'), std::string::npos);
}

TEST(ShellLine, JoinsProgramWordsAndOptionsWithBlanks) {
  // An option with a value becomes two words, quoted separately, and one without a value only its
  // name.
  EXPECT_EQ(base::shell_line({"vcsm", "--log=/tmp/a b"}, {{"--action=delete", std::nullopt},
                                                          {"--snapshot", "before update"},
                                                          {"--yes", std::nullopt}}),
            "vcsm '--log=/tmp/a b' --action=delete --snapshot 'before update' --yes");
}

}  // namespace
}  // namespace shell_quote_test
