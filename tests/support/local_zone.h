#pragma once
// This process's local time zone for a scope: TZ set, and read again (localtime_r reads it
// only after tzset()) on the way in and on the way out.
#include <ctime>
#include <string>

#include "support/testbed.h"

namespace testbed {

class LocalZone {
 public:
  explicit LocalZone(const std::string& zone) {
    env_.set("TZ", zone);
    tzset();
  }

 private:
  struct ReadAgain {
    ~ReadAgain() { tzset(); }
  } read_again_;  // destroyed after env_ has put TZ back
  ScopedEnv env_;
};

}  // namespace testbed
