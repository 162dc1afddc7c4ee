/*
 * Runs read_masked_line on pipes instead of a terminal: the input is written and closed
 * beforehand, so the call meets its data and then end of input, and the prompt's output is
 * collected after it returns.
 */
#include "terminal/masked_prompt.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/failure.h"
#include "base/interrupt.h"
#include "terminal/interrupt.h"

namespace {

// Both ends of a pipe; closed on destruction.
struct Pipe {
  // -1 marks an end that is not open, so the destructor closes each descriptor at most once.
  int fd[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe(fd), 0); }
  ~Pipe() {
    for (int f : fd) {
      if (f >= 0) close(f);
    }
  }
  void write_and_close(const std::string& s) {
    EXPECT_EQ(write(fd[1], s.data(), s.size()), static_cast<ssize_t>(s.size()));
    close(fd[1]);
    fd[1] = -1;
  }
  // The write end must be closed first: while this process holds it open, read would wait for more
  // instead of returning 0.
  std::string drain() {
    close(fd[1]);
    fd[1] = -1;
    std::string out;
    char b[256];
    ssize_t n;
    while ((n = read(fd[0], b, sizeof b)) > 0) out.append(b, static_cast<std::size_t>(n));
    return out;
  }
};

struct LineCase {
  std::string input;
  std::string expected;
};

TEST(MaskedPrompt, ReadsOneLine) {
  for (const LineCase& c : std::vector<LineCase>{{"s3cret\nnext\n", "s3cret"},
                                                 {"\n", ""},
                                                 {"with blanks \n", "with blanks "},
                                                 {"no newline", "no newline"}}) {
    Pipe in, out;
    in.write_and_close(c.input);
    EXPECT_EQ(terminal::read_masked_line("Token: ", in.fd[0], out.fd[1]), c.expected);
    // The prompt, and a line end since the typed Enter is not echoed.
    EXPECT_EQ(out.drain(), "Token: \n");
  }
}

// Nothing at all before the end is a failure, whereas "\n" gives an empty line and unterminated
// text counts as a line.
TEST(MaskedPrompt, EndOfInputIsAFailure) {
  Pipe in, out;
  in.write_and_close("");
  try {
    terminal::read_masked_line("Token: ", in.fd[0], out.fd[1]);
    FAIL() << "no failure";
  } catch (const base::Failure& failure) {
    EXPECT_STREQ(failure.what(), "End of input at the prompt");
  }
}

// The interrupt wins although a whole line is waiting, and throwing takes the flag, so it cannot
// leak into a later test.
TEST(MaskedPrompt, PendingInterruptEndsIt) {
  Pipe in, out;
  in.write_and_close("typed\n");
  base::request_interrupt();
  EXPECT_THROW(terminal::read_masked_line("Token: ", in.fd[0], out.fd[1]), base::Interrupted);
  EXPECT_FALSE(base::interrupt_requested());
}

}  // namespace
