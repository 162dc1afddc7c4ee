/*
 * Runs app::run_then_close with a body that returns, throws or is interrupted, paired with a
 * closing step that succeeds or throws. The two lambdas in run() log their calls to a shared event
 * list, and run() turns whatever exception comes out into an Escaped value. The table test then
 * compares both the order of events and the surviving exception for all six combinations. The
 * interrupt flag is process-wide state, so each case has to start with it cleared.
 */
#include "app/run_then_close.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/interrupt.h"
#include "terminal/interrupt.h"

namespace {

struct BodyFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct CloseFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class Body { returns, fails, interrupted };
enum class Escaped { nothing, body_failure, close_failure, interrupt };

Escaped run(Body body, bool close_fails, std::vector<std::string>& events) {
  try {
    app::run_then_close(
        [&] {
          events.push_back("body");
          if (body == Body::fails) throw BodyFailure("body");
          if (body == Body::interrupted) {
            base::request_interrupt();  // as SIGINT leaves it
            throw base::Interrupted();
          }
        },
        [&] {
          // The flag is written into the event text, so an interrupt still pending when closing
          // starts makes the comparison with "close" fail.
          events.push_back(base::interrupt_requested() ? "close (interrupt pending)" : "close");
          if (close_fails) throw CloseFailure("close");
        });
  } catch (const BodyFailure&) {
    return Escaped::body_failure;
  } catch (const CloseFailure&) {
    return Escaped::close_failure;
  } catch (const base::Interrupted&) {
    return Escaped::interrupt;
  }
  return Escaped::nothing;
}

TEST(RunThenClose, ClosesOnEveryWayOutAndAFailingCloseTakesThePlace) {
  struct Case {
    Body body;
    bool close_fails;
    Escaped escaped;
  };
  const std::vector<Case> cases = {
      {Body::returns, false, Escaped::nothing},
      {Body::returns, true, Escaped::close_failure},
      {Body::fails, false, Escaped::body_failure},
      {Body::fails, true, Escaped::close_failure},
      {Body::interrupted, false, Escaped::interrupt},
      {Body::interrupted, true, Escaped::close_failure},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "body " << static_cast<int>(c.body) << ", close fails " << c.close_fails);
    std::vector<std::string> events;
    EXPECT_EQ(run(c.body, c.close_fails, events), c.escaped);
    // Closed exactly once, after the body, with no interrupt left to abort the closing.
    EXPECT_EQ(events, (std::vector<std::string>{"body", "close"}));
    // If a case fails with the flag still set, this keeps it from spilling into the cases after
    // it.
    base::clear_interrupt();
  }
}

}  // namespace
