#include "app/dotenv.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/diagnostic_log.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

struct ParseCase {
  std::string text;
  Entries entries;
  std::vector<int> bad_lines = {};
};

TEST(Dotenv, ParsesAssignments) {
  const std::vector<ParseCase> cases = {
      {"A=1\nB=two words\n", {{"A", "1"}, {"B", "two words"}}},
      {"export A=1\n  export\tB = 2  \n", {{"A", "1"}, {"B", "2"}}},
      {"exported=1\nexport=2\n", {{"exported", "1"}, {"export", "2"}}},
      {"# comment\n\n   # indented comment\nA=1 # trailing\nB=x#not-a-comment\n",
       {{"A", "1"}, {"B", "x#not-a-comment"}}},
      {"A='single $HOME \\n # kept'\n", {{"A", "single $HOME \\n # kept"}}},
      {"A=\"dq \\\"q\\\" \\\\ \\n\\t end\" # c\n", {{"A", "dq \"q\" \\ \n\t end"}}},
      {"A=\"line1\nline2\"\nB=3\n", {{"A", "line1\nline2"}, {"B", "3"}}},
      {"A=\nB=''\nC=\"\"\n", {{"A", ""}, {"B", ""}, {"C", ""}}},
      {"A=1\r\nB=2\r\n", {{"A", "1"}, {"B", "2"}}},
      {"\xEF\xBB\xBF"
       "A=1",
       {{"A", "1"}}},  // byte order mark, no final newline
      {"A=a=b\n", {{"A", "a=b"}}},
      {"BARE\nA=1\n", {{"A", "1"}}},
      {"A=1\nA=2\n", {{"A", "1"}, {"A", "2"}}},
      // Statements that cannot be read are reported by line and skipped.
      {"A=\"open\nB=2\n", {{"B", "2"}}, {1}},  // an unclosed quote spoils its line only
      {"A='x' junk\nB=2\n", {{"B", "2"}}, {1}},
      {"=1\nB=2\n", {{"B", "2"}}, {1}},
      {"A B=1\nC=3\n", {{"C", "3"}}, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    const app::DotenvContent content = app::parse_dotenv(c.text);
    EXPECT_EQ(content.entries, c.entries);
    EXPECT_EQ(content.bad_lines, c.bad_lines);
  }
}

class DotenvLoad : public testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("vcsm-dotenv-" + std::to_string(::getpid()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root_ / "a" / "b");
    for (const char* name : {"VCSM_T_ONE", "VCSM_T_TWO", "VCSM_T_THREE"}) ::unsetenv(name);
  }
  void TearDown() override {
    std::filesystem::remove_all(root_);
    for (const char* name : {"VCSM_T_ONE", "VCSM_T_TWO", "VCSM_T_THREE"}) ::unsetenv(name);
  }
  void write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file) << text;
  }
  static std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v == nullptr ? "<unset>" : v;
  }
  std::filesystem::path root_;
};

TEST_F(DotenvLoad, NearestFileAboveTheStartWinsAndTheEnvironmentKeepsItsValues) {
  write(root_ / ".env", "VCSM_T_THREE=from-root\n");
  write(root_ / "a" / ".env", "VCSM_T_ONE=first\nVCSM_T_ONE=last\nVCSM_T_TWO=from-file\n");
  ::setenv("VCSM_T_TWO", "from-environment", 1);

  EXPECT_EQ(app::find_dotenv(root_ / "a" / "b"), root_ / "a" / ".env");
  app::load_dotenv(root_ / "a" / "b");

  EXPECT_EQ(env("VCSM_T_ONE"), "last");  // the last assignment in the file
  EXPECT_EQ(env("VCSM_T_TWO"), "from-environment");
  EXPECT_EQ(env("VCSM_T_THREE"), "<unset>");  // only the first file found is read
}

TEST_F(DotenvLoad, EmptyEnvironmentValueStillWins) {
  write(root_ / ".env", "VCSM_T_ONE=from-file\n");
  ::setenv("VCSM_T_ONE", "", 1);
  app::load_dotenv(root_);
  EXPECT_EQ(env("VCSM_T_ONE"), "");
}

TEST_F(DotenvLoad, DirectoryNamedDotEnvIsNotAFile) {
  std::filesystem::create_directories(root_ / "a" / "b" / ".env");
  write(root_ / ".env", "VCSM_T_ONE=root\n");
  app::load_dotenv(root_ / "a" / "b");
  EXPECT_EQ(env("VCSM_T_ONE"), "root");
}

TEST_F(DotenvLoad, UnreadableStatementIsLoggedByLineWithoutItsText) {
  write(root_ / ".env", "VCSM_T_ONE=1\nVCSM_T_TWO='hunter2\nVCSM_T_THREE=3\n");
  std::ostringstream log;
  app::setup_diagnostic_log(log);
  app::load_dotenv(root_);
  app::setup_diagnostic_log(std::cerr);
  EXPECT_NE(log.str().find(" - WARNING - Could not parse statement starting at line 2 of "),
            std::string::npos)
      << log.str();
  EXPECT_EQ(log.str().find("hunter2"), std::string::npos);
  EXPECT_EQ(env("VCSM_T_ONE"), "1");
  EXPECT_EQ(env("VCSM_T_TWO"), "<unset>");
  EXPECT_EQ(env("VCSM_T_THREE"), "3");
}

TEST_F(DotenvLoad, MissingFileIsSilent) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // The temporary directory's ancestors hold no .env on this machine; check that first.
  ASSERT_EQ(app::find_dotenv(root_ / "a" / "b"), std::nullopt);
  app::load_dotenv(root_ / "a" / "b");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(env("VCSM_T_ONE"), "<unset>");
}

}  // namespace
