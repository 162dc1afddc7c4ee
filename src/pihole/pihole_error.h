#pragma once
#include "base/failure.h"

namespace pihole {

// Pi-hole refused an exchange, or its configuration cannot be reconciled safely.
// The text never carries the password, the CSRF token or the session cookie.
class PiholeError : public base::Failure {
 public:
  using base::Failure::Failure;
  const char* kind() const noexcept override { return "PiholeError"; }
};

// The answer to a write did not come, or came broken: Pi-hole may have applied the write
// all the same, and only reading it back tells.
class UncertainWrite : public PiholeError {
 public:
  using PiholeError::PiholeError;
};

// The log-in to Pi-hole failed (refused, or Pi-hole not reached): nothing was read or written.
class LoginFailed : public PiholeError {
 public:
  using PiholeError::PiholeError;
};

}  // namespace pihole
