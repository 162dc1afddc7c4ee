#pragma once
// The dialogs shown full screen with newt (the library behind whiptail). newt is set
// up only while a dialog shows, so styled lines and child processes keep the plain
// terminal between dialogs.
#include "terminal/dialogs.h"

namespace terminal {

class NewtDialogs : public Dialogs {
 public:
  std::optional<std::string> radio_list(const std::string& title, const std::string& text,
                                        const std::vector<Choice>& choices, Typing typing) override;
  std::optional<std::vector<std::string>> checkbox_list(const std::string& title,
                                                        const std::string& text,
                                                        const std::vector<Choice>& choices,
                                                        Typing typing) override;
  std::optional<std::string> text_input(const std::string& title, const std::string& text,
                                        const std::optional<std::string>& default_text,
                                        bool masked) override;
  // Not full screen: see masked_prompt.h.
  std::string masked_prompt(const std::string& prompt) override;
};

}  // namespace terminal
