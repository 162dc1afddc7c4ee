/*
 * Ends a dry run at its first change and words what would have happened. before_change() throws
 * WouldChange there; the code that catches it calls would_do(), which turns the operation's key
 * and success values into a successful Outcome.
 */
#include "vcenter/dry_run.h"

#include <array>
#include <utility>

#include "base/interrupt.h"
#include "base/text.h"

namespace vcenter {

namespace {

// What each operation would do, with the values of its success line.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kWould{{
    {"start_vm", "<cyan>Would start VM '{}'</cyan>"},
    {"stop_vm", "<cyan>Would ask the guest of VM '{}' to shut down</cyan>"},
    {"power_off_vm", "<cyan>Would power off VM '{}'</cyan>"},
    {"delete_vm", "<cyan>Would delete VM '{}'</cyan>"},
    {"shutdown_host", "<cyan>Would shut down host '{}'</cyan>"},
    {"restart_host", "<cyan>Would restart host '{}'</cyan>"},
    {"create_snapshot", "<cyan>Would create snapshot '{}' for VM '{}'</cyan>"},
    {"restore_snapshot", "<cyan>Would restore VM '{}' to snapshot '{}'</cyan>"},
    {"delete_snapshot", "<cyan>Would delete snapshot '{}' from VM '{}'</cyan>"},
    {"delete_all_snapshots", "<cyan>Would delete all snapshots from VM '{}'</cyan>"},
}};

std::string_view would_line(std::string_view key) {
  for (const auto& [op, line] : kWould) {
    if (op == key) return line;
  }
  // A key without a row still gets a line, which has a place for one value.
  return "<cyan>Would act on '{}'</cyan>";
}

}  // namespace

void before_change(const Session& session, std::string_view method) {
  // Tested before the dry-run flag, so a pending interrupt ends a dry run too instead of passing
  // for a WouldChange.
  base::throw_if_interrupted();
  if (session.dry_run) throw WouldChange{std::string(method)};
}

Outcome would_do(const OperationTexts& texts, const std::string& object,
                 const std::vector<std::string>& success_values) {
  const std::string_view line = would_line(texts.key);
  // The values must come in the order of the row's places: create_snapshot with {"s1", "vm1"}
  // gives "Would create snapshot 's1' for VM 'vm1'" once the tags are gone.
  std::string plain = base::fill(line, success_values);
  // The plain text without its colour tags, for the records.
  for (const std::string_view tag : {"<cyan>", "</cyan>"}) {
    for (auto at = plain.find(tag); at != std::string::npos; at = plain.find(tag)) {
      plain.erase(at, tag.size());
    }
  }
  return {object, texts.key, true, {}, plain, {line, success_values}};
}

}  // namespace vcenter
