#include "terminal/list_filter.h"

#include <algorithm>
#include <numeric>

#include "base/text.h"

namespace terminal {
namespace {

// Every letter, not only ASCII: "ünï" finds "Ünïcødé". A character typed half-way (its
// first bytes only) is not UTF-8 yet and stays as it is.
std::string fold(std::string_view text) { return base::lower_case(text); }

}  // namespace

ListFilter::ListFilter(const std::vector<Choice>& choices, int height)
    : choices_(choices),
      ticked_(choices.size(), false),
      visible_(choices.size()),
      height_(static_cast<std::size_t>(std::max(1, height))) {
  folded_.reserve(choices.size());
  for (const auto& choice : choices) folded_.push_back(fold(choice.label));
  std::iota(visible_.begin(), visible_.end(), std::size_t{0});
}

std::size_t ListFilter::rows_shown() const { return std::min(height_, visible_.size() - top_); }

const Choice* ListFilter::current() const {
  return visible_.empty() ? nullptr : &choices_[visible_[cursor_]];
}

void ListFilter::type(std::string_view typed) {
  if (typed.empty()) return;
  text_ += typed;
  folded_text_ = fold(text_);
  refilter(true);
}

void ListFilter::erase() {
  if (text_.empty()) return;
  std::size_t end = text_.size() - 1;
  // Back over UTF-8 continuation bytes to the start of the character.
  while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xc0) == 0x80) --end;
  text_.resize(end);
  folded_text_ = fold(text_);
  refilter(false);
}

void ListFilter::refilter(bool narrowing) {
  const std::size_t was = visible_.empty() ? choices_.size() : visible_[cursor_];
  auto matches = [&](std::size_t i) { return folded_[i].find(folded_text_) != std::string::npos; };
  if (narrowing) {
    // What did not match the shorter text cannot match the longer one.
    std::erase_if(visible_, [&](std::size_t i) { return !matches(i); });
  } else {
    visible_.clear();
    for (std::size_t i = 0; i < choices_.size(); ++i) {
      if (matches(i)) visible_.push_back(i);
    }
  }
  // The cursor stays on its entry while that is visible, else it goes to the first one.
  auto at = std::lower_bound(visible_.begin(), visible_.end(), was);
  cursor_ =
      at != visible_.end() && *at == was ? static_cast<std::size_t>(at - visible_.begin()) : 0;
  top_ = 0;
  move(0);
}

void ListFilter::move(long rows) {
  if (visible_.empty()) {
    cursor_ = top_ = 0;
    return;
  }
  const long last = static_cast<long>(visible_.size()) - 1;
  cursor_ = static_cast<std::size_t>(std::clamp(static_cast<long>(cursor_) + rows, 0L, last));
  if (cursor_ < top_) top_ = cursor_;
  if (cursor_ >= top_ + height_) top_ = cursor_ + 1 - height_;
}

void ListFilter::page_up(std::size_t rows) {
  top_ -= std::min(top_, rows);
  cursor_ -= std::min(cursor_, rows);
}

void ListFilter::page_down(std::size_t rows) {
  if (visible_.empty()) return;
  const std::size_t size = visible_.size();
  top_ = std::min(top_ + rows, size > height_ ? size - height_ : 0);
  cursor_ = std::min(cursor_ + rows, size - 1);
}

void ListFilter::toggle() {
  if (visible_.empty()) return;
  std::size_t index = visible_[cursor_];
  ticked_[index] = !ticked_[index];
}

std::vector<std::string> ListFilter::ticked_values() const {
  std::vector<std::string> values;
  for (std::size_t i = 0; i < choices_.size(); ++i) {
    if (ticked_[i]) values.push_back(choices_[i].value);
  }
  return values;
}

}  // namespace terminal
