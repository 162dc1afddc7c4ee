// The harness itself: child processes end with their owner, start-up failures are reported
// with the child's own words, and environment changes are undone.
#include "support/testbed.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

namespace {

bool alive(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

struct Script : testbed::Server {
  explicit Script(const std::string& code, int ready_seconds = 10) {
    start({"/usr/bin/python3", "-c", code}, ready_seconds);
  }
};

TEST(HarnessTest, ServersStopWithTheirOwnerAndMovesKeepOneOwner) {
  pid_t pid;
  {
    testbed::FakeVault vault;
    pid = vault.pid();
    ASSERT_TRUE(alive(pid));
    testbed::FakeVault moved(std::move(vault));
    EXPECT_EQ(moved.pid(), pid);
    EXPECT_EQ(moved.requests(), nlohmann::json::array());  // still reachable after the move
  }
  EXPECT_FALSE(alive(pid));
}

TEST(HarnessTest, AChildThatFailsBeforeReadyIsReportedWithItsStderr) {
  try {
    Script failing("import sys; sys.stderr.write('no port for you'); sys.exit(3)");
    FAIL() << "started";
  } catch (const std::runtime_error& e) {
    std::string what = e.what();
    EXPECT_NE(what.find("exited with status 3"), std::string::npos) << what;
    EXPECT_NE(what.find("no port for you"), std::string::npos) << what;
  }
}

// A child that hangs before its ready line, even half-way through it, fails the test at the
// deadline instead of holding it.
TEST(HarnessTest, AChildThatHangsBeforeReadyFailsAtTheDeadline) {
  try {
    Script hung(
        "import sys, time; sys.stdout.write('READY 127'); sys.stdout.flush(); time.sleep(60)", 1);
    FAIL() << "started";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("not ready after 1 s"), std::string::npos) << e.what();
  }
}

TEST(HarnessTest, ReadyLineMayFollowOtherOutput) {
  Script chatty(
      "import sys; print('starting'); print('READY 127.0.0.1:1', flush=True); sys.stdin.read()");
  EXPECT_EQ(chatty.address(), "127.0.0.1:1");
}

TEST(HarnessTest, ScopedEnvRestoresEveryVariableAsItWas) {
  setenv("TESTBED_SET", "before", 1);
  unsetenv("TESTBED_ABSENT");
  auto get = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  {
    testbed::ScopedEnv env{{"TESTBED_SET", std::nullopt}, {"TESTBED_ABSENT", "now"}};
    env.set("TESTBED_SET", "");  // touched twice
    EXPECT_EQ(get("TESTBED_SET"), "");
    EXPECT_EQ(get("TESTBED_ABSENT"), "now");
  }
  EXPECT_EQ(get("TESTBED_SET"), "before");
  EXPECT_EQ(get("TESTBED_ABSENT"), std::nullopt);
  unsetenv("TESTBED_SET");
}

}  // namespace
