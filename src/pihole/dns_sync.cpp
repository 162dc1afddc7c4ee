#include "pihole/dns_sync.h"

#include <unordered_set>

#include "pihole/pihole_client.h"
#include "pihole/read_back.h"
#include "pihole/reconcile.h"

namespace pihole {

namespace {

// Rounds of read, reconcile, write and read-back before a VM whose record another writer
// keeps taking away counts as failed.
constexpr int kRounds = 3;

void announce(terminal::Console& console, const std::string& address) {
  console.styled("<blue>Adding DNS entries for running VMs to Pi-hole at {}...</blue>", address);
}

// Shows every decision of the first reconciliation; one made again against lists that
// another writer changed shows only what the user has not seen yet.
class DecisionPrinter {
 public:
  explicit DecisionPrinter(terminal::Console& console) : console_(console) {}

  DecisionSink sink() {
    return {[this](const std::string& line) { show(line, [&] { console_.plain(line); }); },
            [this](const std::string& vm, const std::string& reason) {
              show(vm + '\n' + reason,
                   [&] { console_.styled("<yellow>Skipping VM '{}': {}</yellow>", vm, reason); });
            }};
  }
  void deciding_again() {
    again_ = true;
    announced_ = false;
  }

 private:
  template <typename Print>
  void show(const std::string& key, Print print) {
    if (!shown_.insert(key).second && again_) return;
    if (again_ && !announced_) {
      console_.styled("<yellow>Pi-hole's DNS lists changed meanwhile; deciding again</yellow>");
      announced_ = true;
    }
    print();
  }

  terminal::Console& console_;
  std::unordered_set<std::string> shown_;
  bool again_ = false;
  bool announced_ = false;
};

// Writes `plan` and reads the lists back. When the write's answer failed, the read-back
// tells whether Pi-hole applied it.
DnsLists write_then_read(PiholeClient& client, terminal::Console& console, const DnsLists& read,
                         const Reconciliation& plan) {
  bool uncertain = false;
  try {
    client.write_dns_lists(plan.hosts, plan.aliases);
  } catch (const UncertainWrite& failure) {
    console.styled("<yellow>{}</yellow>", failure.what());
    uncertain = true;
  }
  DnsLists after = dns_lists(client.read_config());
  if (uncertain && !check_read_back(read, plan, after).missing.empty()) {
    throw PiholeError(
        "Pi-hole's answer to the write failed and reading back shows the write was not applied");
  }
  return after;
}

base::Results sync_with(PiholeClient& client, terminal::Console& console,
                        const std::string& password, const std::vector<VmAddresses>& vms,
                        bool dry_run) {
  try {
    client.login(password);
  } catch (const base::Failure& failure) {
    throw LoginFailed(failure.what());
  }

  // On a failure from here on, the client's destructor closes the session quietly: the
  // step's own failure is what the user must see.
  DecisionPrinter printer(console);
  DnsLists read = dns_lists(client.read_config());
  Reconciliation plan = reconcile(read, vms, printer.sink());
  if (dry_run) {
    console.styled("<cyan>Dry run: nothing written to Pi-hole</cyan>");
    client.logout();
    return std::move(plan.outcome);
  }
  ReadBack check;
  for (int round = 1;; ++round) {
    // Right before the write: what another writer changed since the read is kept, and
    // decided on, without asking again.
    DnsLists now = dns_lists(client.read_config());
    if (now != read) {
      read = std::move(now);
      printer.deciding_again();
      plan = reconcile(read, vms, printer.sink());
    }
    DnsLists after = write_then_read(client, console, read, plan);
    check = check_read_back(read, plan, after);
    if (check.complete() || round == kRounds) break;
    read = std::move(after);
    printer.deciding_again();
    plan = reconcile(read, vms, printer.sink());
  }

  base::Results results = std::move(plan.outcome);
  for (const auto& vm : check.missing) {
    console.styled(
        "<yellow>VM '{}' not recorded: another writer changed Pi-hole meanwhile</yellow>", vm);
    results.set(vm, false, "another writer changed Pi-hole meanwhile");
  }

  try {
    client.logout();
  } catch (const base::Failure& failure) {
    // The records are written; an open session only holds one of Pi-hole's seats until it expires.
    console.styled("<yellow>Pi-hole session not closed: {}</yellow>", failure.what());
  }
  return results;
}

}  // namespace

base::Results sync_dns_records(terminal::Console& console, const std::string& address,
                               const std::string& password, const std::vector<VmAddresses>& vms,
                               const net::TrustOptions& trust, bool dry_run) {
  announce(console, address);
  net::HttpClient http(trust, peer_options());
  PiholeClient client(address, http);
  return sync_with(client, console, password, vms, dry_run);
}

base::Results sync_dns_records(terminal::Console& console, const std::string& address,
                               const std::string& password, const std::vector<VmAddresses>& vms,
                               net::Transport& transport, bool dry_run) {
  announce(console, address);
  PiholeClient client(address, transport);
  return sync_with(client, console, password, vms, dry_run);
}

}  // namespace pihole
