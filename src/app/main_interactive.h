#pragma once
// One run: credentials from Vault, the vCenter session, the operation loop.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/console.h"
#include "terminal/dialogs.h"
#include "vcenter/args.h"

namespace app {

// The vCenter server on the local network, used when VCENTER_HOST is unset or empty.
inline constexpr std::string_view default_vcenter_host = "192.168.1.10";

// VCENTER_HOST's value, or the default when it is absent or empty.
std::string vcenter_host_from(const char* env_value);

struct RunSettings {
  std::chrono::seconds max_task_wait{1};
};

// Failures and interrupts pass on to the caller, after the session has been closed.
void main_interactive(vcenter::Args& args, terminal::Dialogs& dialogs, terminal::Console& console,
                      RunSettings settings = {});

}  // namespace app
