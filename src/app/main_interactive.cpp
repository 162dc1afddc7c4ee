/*
 * Carries one run from credentials to a closed session. The Vault client comes first because the
 * vCenter user name and password are read through it; then the manager connects, and the operation
 * loop works on a context that refers to locals of this function. Each early return comes before
 * the run is marked as started, which lets the caller tell a run that never began from one that
 * did.
 */
#include "app/main_interactive.h"

#include <cstdlib>

#include "app/operation_loop.h"
#include "app/run_then_close.h"
#include "base/failure.h"
#include "net/http_client.h"
#include "vault/secrets.h"
#include "vault/vault_client.h"
#include "vcenter/snapshot_manager.h"

namespace app {

std::string vcenter_host_from(const char* env_value) {
  if (env_value == nullptr || *env_value == '\0') return std::string(default_vcenter_host);
  return env_value;
}

void main_interactive(Args& args, terminal::Dialogs& dialogs, terminal::Console& console,
                      RunSettings settings, RunRecord* record) {
  // Stands in when the caller passes no record, so the code below can write to `run` without
  // testing for null.
  RunRecord own;
  RunRecord& run = record != nullptr ? *record : own;
  auto prompt = [&](const std::string& label) {
    // Without a terminal the prompt throws instead of waiting for an answer that cannot come.
    if (!settings.can_ask) {
      throw base::Failure("No terminal to ask for the " + label + ": set VAULT_TOKEN");
    }
    return dialogs.masked_prompt(label);
  };
  std::unique_ptr<vault::VaultClient> vault_client =
      vault::setup_vault(prompt, [&](const std::string& line) { console.plain(line); });
  const std::string host = vcenter_host_from(std::getenv("VCENTER_HOST"));
  const std::string user = vault::get_secret(*vault_client, "vmware/vcenter", "username");
  const std::string password = vault::get_secret(*vault_client, "vmware/vcenter", "password");
  if (host.empty() || user.empty() || password.empty()) {
    console.styled("<red>Error: Missing required environment variables</red>");
    console.styled(
        "<yellow>Please set VCENTER_HOST, VCENTER_USER, and VCENTER_PASSWORD in your .env "
        "file</yellow>");
    return;
  }

  vcenter::VCenterSnapshotManager manager(
      host, user, password, 443,
      vcenter::ManagerSettings{.max_task_wait = settings.max_task_wait,
                               .parallel = args.parallel,
                               .console = &console,
                               .reporter = settings.reporter,
                               .transport = net::make_http_client,
                               .dry_run = args.answers.dry_run});
  // A failed connect returns before the closing step is set up, so disconnect is not called for
  // it.
  if (!manager.connect()) return;
  run.started = true;

  run_then_close(
      [&] {
        console.styled("<blue>=== vCenter Snapshot Manager ===</blue>");
        console.styled("<blue>================================</blue>");
        // Shared by the asker, which holds its address, and the loop, which clears it before each
        // pass; both must get this same vector.
        std::vector<workflows::SaidOption> said;
        const workflows::Asker asker(dialogs, args.answers, settings.can_ask, &said);
        // Grows by one option per chosen key: after "list" and then "vm_stop" it reads "vcsm
        // --action=list --action=vm_stop".
        std::string replay_command = "vcsm";
        OperationContext context{manager, *vault_client, asker, console, replay_command, args};
        run_operation_loop(context, args, settings.program, said, run);
      },
      [&] { manager.disconnect(); });
}

}  // namespace app
