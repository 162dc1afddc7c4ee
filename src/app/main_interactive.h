#pragma once
// One run: credentials from Vault, the vCenter session, the operation loop.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "app/args.h"
#include "app/run_record.h"
#include "terminal/console.h"
#include "terminal/dialogs.h"
#include "vcenter/reporter.h"

namespace app {

// The vCenter server on the local network, used when VCENTER_HOST is unset or empty.
inline constexpr std::string_view default_vcenter_host = "192.168.1.10";

// VCENTER_HOST's value, or the default when it is absent or empty.
std::string vcenter_host_from(const char* env_value);

struct RunSettings {
  std::chrono::seconds max_task_wait{1};
  bool can_ask = true;           // a person at a terminal answers what the options leave open
  std::string program = "vcsm";  // argv[0], for --print-script
  vcenter::Reporter* reporter = nullptr;  // the console's own when null
};

// Failures and interrupts pass on to the caller, after the session has been closed. The
// record learns whether the work began and what the last pass came to.
void main_interactive(Args& args, terminal::Dialogs& dialogs, terminal::Console& console,
                      RunSettings settings = {}, RunRecord* record = nullptr);

}  // namespace app
