/*
 * Queues a copy of each event in the selected object's block, or passes it straight to the inner
 * reporter when none is selected; flush() later replays one block in arrival order.
 */
#include "vcenter/block_reporter.h"

#include <utility>

namespace vcenter {

void BlockReporter::flush(std::size_t object) {
  inner_.progress_done();
  struct Pass {
    Reporter& to;
    void operator()(const Outcome& event) const { to.outcome(event); }
    void operator()(const Warning& event) const { to.warning(event); }
    void operator()(const Progress& event) const { to.progress(event); }
  };
  // The block is swapped for an empty one before the replay, so a second flush repeats nothing.
  // `object` must be below the count given to the constructor.
  for (const Event& event : std::exchange(blocks_[object], {})) std::visit(Pass{inner_}, event);
}

void BlockReporter::outcome(const Outcome& outcome) {
  if (selected_) {
    blocks_[*selected_].emplace_back(outcome);
  } else {
    inner_.outcome(outcome);
  }
}

void BlockReporter::warning(const Warning& warning) {
  if (selected_) {
    blocks_[*selected_].emplace_back(warning);
  } else {
    inner_.warning(warning);
  }
}

void BlockReporter::progress(const Progress& progress) {
  if (!progress.lasting) return;
  if (selected_) {
    blocks_[*selected_].emplace_back(progress);
  } else {
    inner_.progress(progress);
  }
}

void BlockReporter::progress_done() {
  // The percentages it ends were never shown.
}

}  // namespace vcenter
