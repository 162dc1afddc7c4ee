#include "workflows/size_text.h"

namespace workflows {

std::string format_size(std::optional<std::uint64_t> bytes) {
  if (!bytes) return "-";
  constexpr std::uint64_t kGb = std::uint64_t{1} << 30;
  if (*bytes < 100 * kGb) {
    const std::uint64_t tenths = (*bytes * 10 + kGb / 2) / kGb;
    // 99.95 GB and more round up to 100, which has no decimal.
    if (tenths < 1000) {
      return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
    }
  }
  return std::to_string(*bytes / kGb + (*bytes % kGb >= kGb / 2 ? 1 : 0)) + " GB";
}

}  // namespace workflows
