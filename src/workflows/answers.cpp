/*
 * Turns a question that nobody can answer into a CommandLineError, and appends answers to the
 * caller's list, or drops them when the Asker was given none.
 */
#include "workflows/answers.h"

namespace workflows {

const Answers Asker::kNone{};

void Asker::must_ask(std::string_view what, std::string_view option) const {
  if (can_ask_) return;
  throw CommandLineError{"no terminal to ask for " + std::string(what) + ": give " +
                         std::string(option)};
}

void Asker::said(std::string option, std::optional<std::string> value) const {
  if (said_ != nullptr) said_->emplace_back(std::move(option), std::move(value));
}

}  // namespace workflows
