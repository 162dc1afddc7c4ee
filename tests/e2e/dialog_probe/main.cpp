// Shows one dialog and prints its answer, so that tests can drive the newt dialogs
// in tmux:
//   dialog_probe [pick-]radio|[pick-]checkbox TITLE TEXT VALUE LABEL [VALUE LABEL...]
//   dialog_probe text|masked TITLE TEXT [DEFAULT]
//   dialog_probe prompt PROMPT
// "pick-" makes the list a picker, where typing filters; in the others a letter jumps.
// It prints "ANSWER:<value>" (checkbox: the ticked values joined by "|"), "CANCELLED",
// "INTERRUPTED" or "FAILURE:<text>", and then "PROBE DONE".
#include <iostream>
#include <string>
#include <vector>

#include "base/failure.h"
#include "terminal/interrupt.h"
#include "terminal/newt_dialogs.h"

namespace {

int usage() {
  std::cerr << "usage: dialog_probe [pick-]radio|[pick-]checkbox TITLE TEXT VALUE LABEL...\n"
               "       dialog_probe text|masked TITLE TEXT [DEFAULT]\n"
               "       dialog_probe prompt PROMPT\n";
  return 2;
}

void show(const std::optional<std::string>& answer) {
  std::cout << (answer ? "ANSWER:" + *answer : std::string("CANCELLED")) << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  terminal::install_interrupt_handler();
  terminal::NewtDialogs dialogs;
  const bool picker = args[0].starts_with("pick-");
  const std::string kind = picker ? args[0].substr(5) : args[0];
  const auto typing = picker ? terminal::Typing::filters : terminal::Typing::jumps;
  std::cout << "PROBE START" << std::endl;
  try {
    if ((kind == "radio" || kind == "checkbox") && args.size() >= 3 && args.size() % 2 == 1) {
      std::vector<terminal::Choice> choices;
      for (std::size_t i = 3; i + 1 < args.size(); i += 2)
        choices.push_back({args[i], args[i + 1]});
      if (kind == "radio") {
        show(dialogs.radio_list(args[1], args[2], choices, typing));
      } else if (auto ticked = dialogs.checkbox_list(args[1], args[2], choices, typing)) {
        std::string joined;
        for (const auto& value : *ticked) joined += (joined.empty() ? "" : "|") + value;
        show(joined);
      } else {
        show(std::nullopt);
      }
    } else if ((kind == "text" || kind == "masked") && (args.size() == 3 || args.size() == 4)) {
      std::optional<std::string> default_text;
      if (args.size() == 4) default_text = args[3];
      show(dialogs.text_input(args[1], args[2], default_text, kind == "masked"));
    } else if (kind == "prompt" && args.size() == 2) {
      show(dialogs.masked_prompt(args[1]));
    } else {
      return usage();
    }
  } catch (const base::Interrupted&) {
    std::cout << "INTERRUPTED" << std::endl;
  } catch (const base::Failure& failure) {
    std::cout << "FAILURE:" << failure.what() << std::endl;
  }
  std::cout << "PROBE DONE" << std::endl;
  return 0;
}
