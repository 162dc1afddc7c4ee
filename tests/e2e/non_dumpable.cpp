// vcsm holds the Vault token and the vCenter password in memory: the process is marked
// non-dumpable, so that a crash writes no core file with them. The kernel shows the mark
// by giving the process's /proc files to root instead of to the process's user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/tmux.h"

namespace {

TEST(NonDumpable, VcsmIsNotDumpableUnlikeAnOrdinaryProcess) {
  // As root every process's files are root's: run both as another user then.
  const bool root = getuid() == 0;
  const unsigned user = root ? 65534 : getuid();
  std::vector<std::string> as_user;
  if (root) as_user = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};

  const struct {
    std::vector<std::string> command;
    const char* waiting_for;
    unsigned owner;
  } cases[] = {
      // An ordinary program: its files are its user's.
      {{"/bin/sh", "-c", "echo waiting; exec sleep 60"}, "waiting", user},
      // vcsm waits at the token prompt, past its start.
      {{VCSM_BINARY}, "Valult root token :", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command.front());
    tmux::Options options;
    options.argv = as_user;
    options.argv.insert(options.argv.end(), c.command.begin(), c.command.end());
    // LeakSanitizer stops the world by tracing the process at exit, which a non-dumpable
    // process of another user refuses: it would spin there for ever.
    options.env = {{"VAULT_ADDR", "https://127.0.0.1:9"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
    options.cwd = "/";
    tmux::Session session(options);
    session.wait_for(c.waiting_for);
    struct stat status {};
    const std::string path = "/proc/" + std::to_string(session.command_pid()) + "/status";
    ASSERT_EQ(stat(path.c_str(), &status), 0) << path;
    EXPECT_EQ(status.st_uid, c.owner);
  }
}

}  // namespace
