/*
 * Passes bodies that return or throw to app::run_with_top_level_handler and checks the three
 * things a run leaves behind: the exit status, the console text and the trace. The run() helper
 * collects them through string streams with colour off, so the expected texts are plain. The last
 * test builds its own console because it needs colour. The status is 0 in every test that checks
 * it, so a failed run shows in the texts and not in the status.
 */
#include "app/top_level_handler.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "base/failure.h"
#include "terminal/console.h"

namespace {

class ProbeError : public base::Failure {
 public:
  using base::Failure::Failure;
  const char* kind() const noexcept override { return "ProbeError"; }
};

struct Outcome {
  int status;
  std::string out;
  std::string trace;
};

template <typename F>
Outcome run(F body) {
  std::ostringstream out, trace;
  terminal::Console console(out, /*colour=*/false);
  const int status = app::run_with_top_level_handler(body, console, trace);
  return {status, out.str(), trace.str()};
}

TEST(TopLevelHandler, NormalEndPrintsNothing) {
  const Outcome r = run([] {});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.trace, "");
}

TEST(TopLevelHandler, InterruptIsACancelWithoutTrace) {
  const Outcome r = run([] { throw base::Interrupted(); });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Operation cancelled by user\n");
  EXPECT_EQ(r.trace, "");
}

TEST(TopLevelHandler, FailureGivesErrorLineAndTraceWithKindAndPlace) {
  // Captured by reference and set inside the body, so it holds the throw's line only once run()
  // has returned.
  int line = 0;
  const Outcome r = run([&] {
    line = __LINE__ + 1;
    throw ProbeError("Vault said <red>no</red>");
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Error: Vault said <red>no</red>\n");
  EXPECT_NE(r.trace.find("top_level_handler_test.cpp:" + std::to_string(line)), std::string::npos)
      << r.trace;
  EXPECT_NE(r.trace.find("ProbeError: Vault said <red>no</red>\n"), std::string::npos) << r.trace;
}

TEST(TopLevelHandler, OtherExceptionsAreNamedByTheirType) {
  const Outcome r = run([] { throw std::out_of_range("index 7"); });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Error: index 7\n");
  EXPECT_NE(r.trace.find("std::out_of_range: index 7"), std::string::npos) << r.trace;
}

TEST(TopLevelHandler, ColouredErrorLineKeepsTheFailureTextLiteral) {
  std::ostringstream out, trace;
  terminal::Console console(out, /*colour=*/true);
  app::run_with_top_level_handler([] { throw ProbeError("a\x1b[2Jb"); }, console, trace);
  // The expected text comes from the same renderer, which alone would not show that the escape
  // sequence was made harmless. The two searches below check that separately, for the console and
  // for the trace.
  EXPECT_EQ(
      out.str(),
      terminal::render_markup("<red>Error: </red><yellow>{}</yellow>", {"a\x1b[2Jb"}, true) + "\n");
  EXPECT_EQ(out.str().find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(trace.str().find("\x1b[2J"), std::string::npos);
}

}  // namespace
