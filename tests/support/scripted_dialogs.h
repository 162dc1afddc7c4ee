#pragma once
// Dialogs for tests: every dialog is answered from a queue of expected answers and
// recorded. A dialog that was not expected (or of another kind) fails the test and
// throws UnexpectedDialog; done() and the destructor fail the test when queued
// answers were left unused.
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "terminal/dialogs.h"

enum class DialogKind { radio, checkbox, text, prompt };
const char* to_string(DialogKind kind);

// One dialog as the code under test asked for it.
struct DialogCall {
  DialogKind kind;
  std::string title;  // the prompt text for a masked prompt
  std::string text;
  std::vector<terminal::Choice> choices;              // radio and checkbox lists
  std::optional<std::string> default_text;            // text input
  bool masked = false;                                // text input; always true for a prompt
  terminal::Typing typing = terminal::Typing::jumps;  // radio and checkbox lists
};

struct UnexpectedDialog : std::logic_error {
  using std::logic_error::logic_error;
};

class ScriptedDialogs : public terminal::Dialogs {
 public:
  ScriptedDialogs() = default;
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;
  ~ScriptedDialogs() override;

  // nullopt answers cancel the dialog. A radio answer must be one of the values
  // offered, as must every checkbox answer; ticked values come back in list order,
  // as the real dialog gives them.
  ScriptedDialogs& expect_radio(std::optional<std::string> answer);
  ScriptedDialogs& expect_checkbox(std::optional<std::vector<std::string>> answer);
  ScriptedDialogs& expect_text(std::optional<std::string> answer);
  // A text input confirmed with its default text unchanged (empty without a default).
  ScriptedDialogs& expect_text_default();
  // nullopt: end of input at the prompt, which raises base::Failure as the real one does.
  ScriptedDialogs& expect_prompt(std::optional<std::string> answer);
  // The next dialog, of this kind, is left with Ctrl-C (throws base::Interrupted).
  ScriptedDialogs& expect_interrupt(DialogKind kind);
  // The next dialog, of this kind, cannot be shown (throws base::Failure(text)).
  ScriptedDialogs& expect_failure(DialogKind kind, std::string text);

  // Fails the test if queued answers are left; called by the destructor too.
  void done();
  const std::vector<DialogCall>& calls() const { return calls_; }
  std::size_t pending() const { return script_.size(); }

  std::optional<std::string> radio_list(const std::string& title, const std::string& text,
                                        const std::vector<terminal::Choice>& choices,
                                        terminal::Typing typing) override;
  std::optional<std::vector<std::string>> checkbox_list(
      const std::string& title, const std::string& text,
      const std::vector<terminal::Choice>& choices, terminal::Typing typing) override;
  std::optional<std::string> text_input(const std::string& title, const std::string& text,
                                        const std::optional<std::string>& default_text,
                                        bool masked) override;
  std::string masked_prompt(const std::string& prompt) override;

 private:
  enum class Action { answer, use_default, interrupt, fail };
  struct Step {
    DialogKind kind;
    Action action = Action::answer;
    std::optional<std::vector<std::string>> answer;  // one element for radio, text, prompt
    std::string failure_text;
  };
  // Records the call and takes the next step, which must be of the call's kind;
  // carries out interrupts and failures.
  Step next(DialogCall call);
  std::deque<Step> script_;
  std::vector<DialogCall> calls_;
  bool checked_ = false;
};
