/*
 * Checks the text base::failure_trace builds: a heading, the place of the raise, then the type and
 * message. A base::Failure supplies its own kind and place, while for other exceptions the name
 * comes from the runtime type and the place is given as unknown.
 */
#include "base/failure_trace.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <typeinfo>

#include "base/failure.h"

namespace probe {

class Broken : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class VaultSaidNo : public base::Failure {
 public:
  using base::Failure::Failure;
  const char* kind() const noexcept override { return "VaultSaidNo"; }
};

}  // namespace probe

namespace {

// Any exception is named as it is written in the source, never by its mangled name.
TEST(FailureTrace, NamesOtherExceptionsByTheirDemangledType) {
  const probe::Broken failure("disk \x1b[2J full");
  const std::string trace = base::failure_trace(failure);
  EXPECT_EQ(trace,
            "Traceback:\n"
            "  raised at an unknown place\n"
            "probe::Broken: disk \\x1b[2J full\n");
  EXPECT_EQ(trace.find(typeid(failure).name()), std::string::npos) << trace;
}

TEST(FailureTrace, NamesAFailureByItsKindAndPlace) {
  // The place expected in the trace is where the failure object is constructed, so this must stay
  // directly above the declaration; nothing is thrown here.
  const int line = __LINE__ + 1;
  const probe::VaultSaidNo failure("no");
  const std::string trace = base::failure_trace(failure);
  EXPECT_EQ(trace.rfind("Traceback:\n  raised at ", 0), 0u) << trace;
  EXPECT_NE(trace.find("failure_trace_test.cpp:" + std::to_string(line) + " in "),
            std::string::npos)
      << trace;
  EXPECT_TRUE(trace.ends_with("\nVaultSaidNo: no\n")) << trace;
}

}  // namespace
