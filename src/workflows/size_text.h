#pragma once
// Sizes as the snapshot report shows them.
#include <cstdint>
#include <optional>
#include <string>

namespace workflows {

// In GB of 1024^3 bytes, as vSphere's client counts them: one decimal below 100 GB
// ("0.0 GB", "12.3 GB", "99.9 GB"), whole ones from there ("100 GB", "2048 GB"), each
// rounded to nearest. Unknown: "-".
std::string format_size(std::optional<std::uint64_t> bytes);

}  // namespace workflows
