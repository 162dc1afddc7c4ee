/*
 * Puts one newt dialog on the screen per call and turns its ending into a plain value. Both lists
 * go through run_list and read the ListFilter it returns, while text input builds its own entry
 * and hands it to run_dialog. Cancelling gives nullopt; Ctrl-C leaves as an exception.
 */
#include "terminal/newt_dialogs.h"

#include <newt.h>
#include <unistd.h>

#include "terminal/list_filter.h"
#include "terminal/masked_prompt.h"
#include "terminal/newt_form.h"
#include "terminal/newt_list.h"

namespace terminal {

// newt does not free a form's list of watched descriptors (8 bytes a dialog): not ours to fix,
// and not to be reported as our leak, nor counted on the screen, by the sanitizer builds.
// The names are the sanitizer's own hooks, hence reserved.
extern "C" const char* __lsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
  return "leak:newtFormWatchFd\n";
}
extern "C" const char* __lsan_default_options() {  // NOLINT(bugprone-reserved-identifier)
  return "print_suppressions=0";
}

std::optional<std::string> NewtDialogs::radio_list(const std::string& title,
                                                   const std::string& text,
                                                   const std::vector<Choice>& choices,
                                                   Typing typing) {
  std::optional<ListFilter> answer = newt::run_list(title, text, choices, ListKind::radio, typing);
  // A confirmed list with no current entry gives nothing too, so callers cannot tell it from a
  // cancel.
  if (!answer || answer->current() == nullptr) return std::nullopt;
  return answer->current()->value;
}

std::optional<std::vector<std::string>> NewtDialogs::checkbox_list(
    const std::string& title, const std::string& text, const std::vector<Choice>& choices,
    Typing typing) {
  std::optional<ListFilter> answer =
      newt::run_list(title, text, choices, ListKind::checkbox, typing);
  if (!answer) return std::nullopt;
  return answer->ticked_values();
}

std::optional<std::string> NewtDialogs::text_input(const std::string& title,
                                                   const std::string& text,
                                                   const std::optional<std::string>& default_text,
                                                   bool masked) {
  // Comes first: newt must be set up before the entry is created, and fit needs the screen's size.
  const newt::Screen screen;
  const newt::Layout layout = newt::fit(screen, title, newt::shown_text(text), 1, 40);
  // RETURNEXIT lets Enter in the entry end the form; SCROLL allows an answer longer than the entry
  // is wide.
  int flags = NEWT_FLAG_SCROLL | NEWT_FLAG_RETURNEXIT | (masked ? NEWT_FLAG_PASSWORD : 0);
  newtComponent entry =
      newtEntry(-1, -1, default_text.value_or("").c_str(), layout.width, nullptr, flags);
  std::string answer;
  // The entry is destroyed before run_dialog returns, so its text is copied while it still lives.
  // A cancelled run skips this callback.
  const newt::Ending ending = newt::run_dialog(title, layout, {entry}, [&] {
    const char* value = newtEntryGetValue(entry);
    answer = value != nullptr ? value : "";
  });
  if (ending.kind == newt::Ending::cancelled) return std::nullopt;
  return answer;
}

std::string NewtDialogs::masked_prompt(const std::string& prompt) {
  return read_masked_line(prompt, STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace terminal
