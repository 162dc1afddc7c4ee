/*
 * Prints one VM's snapshot records as numbered lines, indented by level. Each creation time goes
 * through format_create_time, which checks the text by position from left to right and gives it
 * back as it came at the first part that does not fit. The two helpers treat a position past the
 * end as a mismatch, so the checks need no length test of their own.
 */
#include "workflows/snapshot_listing.h"

#include <cctype>

namespace workflows {
namespace {

bool digits_at(std::string_view text, std::size_t pos, std::size_t count) {
  if (pos + count > text.size()) return false;
  for (std::size_t i = pos; i < pos + count; ++i) {
    // isdigit is undefined for a negative char other than EOF, hence the cast.
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

bool char_at(std::string_view text, std::size_t pos, char c) {
  return pos < text.size() && text[pos] == c;
}

}  // namespace

std::string format_create_time(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS
  if (!(digits_at(text, 0, 4) && char_at(text, 4, '-') && digits_at(text, 5, 2) &&
        char_at(text, 7, '-') && digits_at(text, 8, 2) && char_at(text, 10, 'T') &&
        digits_at(text, 11, 2) && char_at(text, 13, ':') && digits_at(text, 14, 2) &&
        char_at(text, 16, ':') && digits_at(text, 17, 2))) {
    return std::string(text);
  }
  std::string out = std::string(text.substr(0, 10)) + " " + std::string(text.substr(11, 8));
  std::size_t pos = 19;
  if (char_at(text, pos, '.')) {
    std::size_t end = pos + 1;
    while (digits_at(text, end, 1)) ++end;
    if (end == pos + 1) return std::string(text);
    // Cut, not rounded, then filled with zeros: ".1234567" becomes ".123456" and ".5" becomes
    // ".500000".
    std::string micros(text.substr(pos + 1, std::min<std::size_t>(end - pos - 1, 6)));
    micros.resize(6, '0');
    if (micros != "000000") out += "." + micros;
    pos = end;
  }
  if (pos == text.size()) return out;  // no offset sent: none shown
  if (text.substr(pos) == "Z") return out + "+00:00";
  // The offset must end the text: with anything after it, the input comes back unchanged.
  if ((char_at(text, pos, '+') || char_at(text, pos, '-')) && digits_at(text, pos + 1, 2) &&
      char_at(text, pos + 3, ':') && digits_at(text, pos + 4, 2) && pos + 6 == text.size()) {
    return out + std::string(text.substr(pos));
  }
  return std::string(text);
}

void print_snapshot_listing(terminal::Console& console, const std::string& vm_name,
                            const std::vector<vcenter::SnapshotInfo>& records) {
  console.styled("<yellow>Snapshots for VM '{}':</yellow>", vm_name);
  std::size_t number = 0;
  for (const auto& record : records) {
    // A negative level counts as 0, since the cast would turn it into a huge width.
    console.styled("  <green>{}</green>. {}<blue>{}{} (Created: {})</blue>", ++number,
                   std::string(2 * static_cast<std::size_t>(std::max(record.level, 0)), ' '),
                   record.name, record.memory ? " (with memory)" : "",
                   format_create_time(record.create_time));
  }
}

}  // namespace workflows
