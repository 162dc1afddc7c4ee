#pragma once
// What the read after a write shows of it: the proof a sync's success rests on. No I/O.
#include <string>
#include <vector>

#include "pihole/reconcile.h"

namespace pihole {

struct ReadBack {
  std::vector<std::string> missing;  // VMs whose host record or alias entry is not there
  bool kept = true;  // every entry read before the write and written unchanged is still there
  bool complete() const { return missing.empty() && kept; }
};

// `before`: the lists that `written` was reconciled against; `after`: the lists read after
// the write. Throws PiholeError for a host entry in `after` that cannot be read.
ReadBack check_read_back(const DnsLists& before, const Reconciliation& written,
                         const DnsLists& after);

}  // namespace pihole
