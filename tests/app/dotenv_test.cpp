#include "app/dotenv.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

// The trust decision: who could have written the file, and how much of it there is.
TEST(Dotenv, TrustsOnlyASmallRegularFileThatNoOtherUserCanWrite) {
  constexpr uid_t me = 1000;
  constexpr std::uint64_t mib = app::kDotenvMaxBytes;
  const struct {
    const char* what;
    app::DotenvFileFacts file;
    std::optional<std::string> refusal;
  } cases[] = {
      {"mine", {me, S_IFREG | 0600, 10}, std::nullopt},
      {"mine, readable by all", {me, S_IFREG | 0644, 10}, std::nullopt},
      {"root's", {0, S_IFREG | 0644, 10}, std::nullopt},
      {"mine, exactly 1 MiB", {me, S_IFREG | 0600, mib}, std::nullopt},
      {"another user's", {65534, S_IFREG | 0644, 10}, "owned by another user (uid 65534)"},
      {"another user's, read-only", {1001, S_IFREG | 0400, 10}, "owned by another user (uid 1001)"},
      {"group-writable", {me, S_IFREG | 0660, 10}, "writable by group or others"},
      {"world-writable", {0, S_IFREG | 0602, 10}, "writable by group or others"},
      {"world-writable, sticky", {me, S_IFREG | 01666, 10}, "writable by group or others"},
      {"one byte over 1 MiB", {me, S_IFREG | 0600, mib + 1}, "larger than 1 MiB"},
      {"200 MB", {me, S_IFREG | 0600, 200'000'000}, "larger than 1 MiB"},
      {"a FIFO", {me, S_IFIFO | 0600, 0}, "not a regular file"},
      {"a character device", {0, S_IFCHR | 0666, 0}, "not a regular file"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::dotenv_refusal(c.file, me), c.refusal) << c.what;
  }
  // Root trusts only its own files too.
  EXPECT_EQ(app::dotenv_refusal({me, S_IFREG | 0600, 10}, 0), "owned by another user (uid 1000)");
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
  // A file of the running user that only it may write, whatever the umask.
  static void write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file) << text;
    std::filesystem::permissions(file, std::filesystem::perms(0644));
  }
  // Loads from root_/a/b with the log captured; returns the log.
  std::string load_logged() {
    std::ostringstream log;
    app::setup_diagnostic_log(log);
    app::load_dotenv(root_ / "a" / "b");
    app::setup_diagnostic_log(std::cerr);
    return log.str();
  }
  // The refusal is one warning naming the file and why, and nothing was loaded: neither
  // the refused file nor the trusted one above it.
  static void expect_refused(const std::string& log, const std::string& shown_path,
                             const std::string& reason) {
    EXPECT_NE(log.find(" - WARNING - Not loading " + shown_path + ": " + reason + "\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_EQ(env("VCSM_T_ONE"), "<unset>");
    EXPECT_EQ(env("VCSM_T_THREE"), "<unset>");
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

// Files the running user may own but that are still not to be trusted. Each sits in
// root_/a with a trusted file above it, which must not be read instead.
TEST_F(DotenvLoad, RefusesAnUntrustworthyFileAndLooksNoFurther) {
  const std::filesystem::path file = root_ / "a" / ".env";
  const struct {
    const char* what;
    std::function<void()> make;
    const char* reason;
  } cases[] = {
      {"writable by others",
       [&] {
         write(file, "VCSM_T_ONE=planted\n");
         std::filesystem::permissions(file, std::filesystem::perms(0666));
       },
       "writable by group or others"},
      {"writable by its group",
       [&] {
         write(file, "VCSM_T_ONE=planted\n");
         std::filesystem::permissions(file, std::filesystem::perms(0620));
       },
       "writable by group or others"},
      // 200 MB that take no disk: refused before any of it is read.
      {"200 MB",
       [&] {
         write(file, "VCSM_T_ONE=planted\n");
         std::filesystem::resize_file(file, 200'000'000);
       },
       "larger than 1 MiB"},
      // Opening a FIFO for reading would wait for a writer for ever.
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(file);
    write(root_ / ".env", "VCSM_T_THREE=from-root\n");
    c.make();
    expect_refused(load_logged(), file.string(), c.reason);
  }
}

TEST_F(DotenvLoad, ANameWithControlsIsShownEscaped) {
  const std::filesystem::path dir = root_ / "a" / "b" / "x\x1b[2Jy";
  std::filesystem::create_directories(dir);
  write(dir / ".env", "VCSM_T_ONE=planted\n");
  std::filesystem::permissions(dir / ".env", std::filesystem::perms(0646));
  std::ostringstream log;
  app::setup_diagnostic_log(log);
  app::load_dotenv(dir);
  app::setup_diagnostic_log(std::cerr);
  expect_refused(log.str(), (root_ / "a" / "b" / "x\\x1b[2Jy" / ".env").string(),
                 "writable by group or others");
}

// Another user's file, planted as in a shared directory like /tmp, directly or behind a
// link of the running user's own.
TEST_F(DotenvLoad, RefusesAFileOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const std::filesystem::path file = root_ / "a" / ".env";
  const std::filesystem::path elsewhere = root_ / "planted";
  std::filesystem::permissions(root_ / "a", std::filesystem::perms(01777));
  for (const bool through_link : {false, true}) {
    SCOPED_TRACE(through_link ? "through a link" : "the file itself");
    std::filesystem::remove(file);
    write(root_ / ".env", "VCSM_T_THREE=from-root\n");
    const std::filesystem::path target = through_link ? elsewhere : file;
    write(target, "VCSM_T_ONE=planted\n");
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    if (through_link) std::filesystem::create_symlink(elsewhere, file);
    expect_refused(load_logged(), file.string(), "owned by another user (uid 65534)");
  }
}

TEST_F(DotenvLoad, ALinkToAFileOfTheUserItselfIsFollowed) {
  write(root_ / "real.env", "VCSM_T_ONE=linked\n");
  std::filesystem::create_symlink(root_ / "real.env", root_ / "a" / ".env");
  EXPECT_EQ(load_logged(), "");
  EXPECT_EQ(env("VCSM_T_ONE"), "linked");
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
