/*
 * Answers the dialogs of the code under test from a queue of steps that the test fills beforehand
 * through the expect_ methods. The four dialog overrides pack their arguments into a DialogCall
 * and hand it to next(), which records it, takes the front step and checks its kind; the override
 * then turns the step's answer into its own return type. Steps must therefore be queued in the
 * order the dialogs will appear. A mismatch is both a gtest failure and an exception, so the test
 * fails even when the code under test catches the exception.
 */
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "base/failure.h"

const char* to_string(DialogKind kind) {
  switch (kind) {
    case DialogKind::radio:
      return "radio list";
    case DialogKind::checkbox:
      return "checkbox list";
    case DialogKind::text:
      return "text input";
    case DialogKind::prompt:
      return "masked prompt";
  }
  return "?";
}

namespace {

bool offered(const std::vector<terminal::Choice>& choices, const std::string& value) {
  return std::any_of(choices.begin(), choices.end(),
                     [&](const terminal::Choice& c) { return c.value == value; });
}

std::string describe(const DialogCall& call) {
  std::ostringstream s;
  s << to_string(call.kind) << " \"" << call.title << "\"";
  if (!call.text.empty()) s << " (\"" << call.text << "\")";
  return s.str();
}

}  // namespace

ScriptedDialogs::~ScriptedDialogs() {
  if (!checked_) done();
}

ScriptedDialogs& ScriptedDialogs::expect_radio(std::optional<std::string> answer) {
  // A step starts without an answer, which stands for a cancelled dialog. A given answer is
  // wrapped in a vector because the field is shared with checkbox lists: "a" is stored as {"a"}.
  Step step{DialogKind::radio, Action::answer, {}, {}};
  if (answer) step.answer = std::vector<std::string>{*answer};
  script_.push_back(std::move(step));
  return *this;
}

ScriptedDialogs& ScriptedDialogs::expect_checkbox(std::optional<std::vector<std::string>> answer) {
  script_.push_back(Step{DialogKind::checkbox, Action::answer, std::move(answer), {}});
  return *this;
}

ScriptedDialogs& ScriptedDialogs::expect_text(std::optional<std::string> answer) {
  Step step{DialogKind::text, Action::answer, {}, {}};
  if (answer) step.answer = std::vector<std::string>{*answer};
  script_.push_back(std::move(step));
  return *this;
}

ScriptedDialogs& ScriptedDialogs::expect_text_default() {
  // This needs an action of its own because the default text is known only once the dialog is
  // shown.
  script_.push_back(Step{DialogKind::text, Action::use_default, {}, {}});
  return *this;
}

ScriptedDialogs& ScriptedDialogs::expect_prompt(std::optional<std::string> answer) {
  Step step{DialogKind::prompt, Action::answer, {}, {}};
  if (answer) step.answer = std::vector<std::string>{*answer};
  script_.push_back(std::move(step));
  return *this;
}

ScriptedDialogs& ScriptedDialogs::expect_interrupt(DialogKind kind) {
  script_.push_back(Step{kind, Action::interrupt, {}, {}});
  return *this;
}

ScriptedDialogs& ScriptedDialogs::expect_failure(DialogKind kind, std::string text) {
  script_.push_back(Step{kind, Action::fail, {}, std::move(text)});
  return *this;
}

void ScriptedDialogs::done() {
  checked_ = true;
  if (script_.empty()) return;
  std::ostringstream s;
  s << script_.size()
    << " expected dialog(s) never shown; the next: " << to_string(script_.front().kind);
  ADD_FAILURE() << s.str();
  // Cleared so that a later call does not report the same steps again.
  script_.clear();
}

ScriptedDialogs::Step ScriptedDialogs::next(DialogCall call) {
  // Recorded before any check, so calls() also shows the dialog that failed, and calls_.back() is
  // the current dialog in the overrides' messages.
  calls_.push_back(call);
  if (script_.empty()) {
    ADD_FAILURE() << "unexpected dialog: " << describe(call);
    throw UnexpectedDialog("unexpected dialog: " + describe(call));
  }
  Step step = std::move(script_.front());
  // The step is used up even when its kind turns out wrong, so done() does not report it a second
  // time.
  script_.pop_front();
  if (step.kind != call.kind) {
    ADD_FAILURE() << "expected a " << to_string(step.kind) << ", got " << describe(call);
    throw UnexpectedDialog("wrong dialog kind: " + describe(call));
  }
  switch (step.action) {
    case Action::interrupt:
      throw base::Interrupted();
    case Action::fail:
      throw base::Failure(step.failure_text);
    case Action::answer:
    case Action::use_default:
      break;
  }
  return step;
}

std::optional<std::string> ScriptedDialogs::radio_list(const std::string& title,
                                                       const std::string& text,
                                                       const std::vector<terminal::Choice>& choices,
                                                       terminal::Typing typing) {
  Step step = next({DialogKind::radio, title, text, choices, std::nullopt, false, typing});
  if (!step.answer) return std::nullopt;
  const std::string& value = step.answer->front();
  if (!offered(choices, value)) {
    ADD_FAILURE() << "scripted answer '" << value << "' is not offered by "
                  << describe(calls_.back());
    throw UnexpectedDialog("answer not offered: " + value);
  }
  return value;
}

std::optional<std::vector<std::string>> ScriptedDialogs::checkbox_list(
    const std::string& title, const std::string& text, const std::vector<terminal::Choice>& choices,
    terminal::Typing typing) {
  Step step = next({DialogKind::checkbox, title, text, choices, std::nullopt, false, typing});
  if (!step.answer) return std::nullopt;
  // All answers are checked before a result is built. An empty vector passes and gives an empty
  // result, a dialog confirmed with nothing ticked, which differs from the nullopt of a cancelled
  // one.
  for (const auto& value : *step.answer) {
    if (!offered(choices, value)) {
      ADD_FAILURE() << "scripted answer '" << value << "' is not offered by "
                    << describe(calls_.back());
      throw UnexpectedDialog("answer not offered: " + value);
    }
  }
  // The real dialog hands back the ticked entries in list order.
  std::vector<std::string> ticked;
  // Walking the choices instead of the answer gives the order: choices a, b, c with the answer {c,
  // a} return {a, c}. A value repeated in the answer comes back once.
  for (const auto& choice : choices) {
    if (std::find(step.answer->begin(), step.answer->end(), choice.value) != step.answer->end()) {
      ticked.push_back(choice.value);
    }
  }
  return ticked;
}

std::optional<std::string> ScriptedDialogs::text_input(
    const std::string& title, const std::string& text,
    const std::optional<std::string>& default_text, bool masked) {
  Step step = next({DialogKind::text, title, text, {}, default_text, masked, {}});
  // Must come before the check below: a use_default step has no answer and would be taken for a
  // cancelled dialog.
  if (step.action == Action::use_default) return default_text.value_or("");
  if (!step.answer) return std::nullopt;
  return step.answer->front();
}

std::string ScriptedDialogs::masked_prompt(const std::string& prompt) {
  Step step = next({DialogKind::prompt, prompt, {}, {}, std::nullopt, true, {}});
  if (!step.answer) throw base::Failure("End of input at the prompt");
  return step.answer->front();
}
