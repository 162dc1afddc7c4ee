#pragma once
#include "terminal/failure.h"

namespace pihole {

// Pi-hole refused an exchange, or its configuration cannot be reconciled safely.
// The text never carries the password, the CSRF token or the session cookie.
class PiholeError : public terminal::Failure {
 public:
  using terminal::Failure::Failure;
  const char* kind() const noexcept override { return "PiholeError"; }
};

}  // namespace pihole
