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

}  // namespace pihole
