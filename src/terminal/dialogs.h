#pragma once
// The four dialog kinds every workflow asks its questions through. The newt
// implementation shows them full screen; tests use ScriptedDialogs.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace terminal {

struct Choice {
  std::string value;
  std::string label;
  bool operator==(const Choice&) const = default;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // One pick; the first choice is selected at open. Nothing on cancel.
  virtual std::optional<std::string> radio_list(const std::string& title, const std::string& text,
                                                const std::vector<Choice>& choices) = 0;
  // Any number of picks, nothing ticked at open; the ticked values in list order
  // (possibly none). Nothing on cancel.
  virtual std::optional<std::vector<std::string>> checkbox_list(
      const std::string& title, const std::string& text, const std::vector<Choice>& choices) = 0;
  // The entered text (possibly empty). Nothing on cancel.
  virtual std::optional<std::string> text_input(const std::string& title, const std::string& text,
                                                const std::optional<std::string>& default_text,
                                                bool masked) = 0;
  // A plain prompt line with masked typing; returns the line typed.
  virtual std::string masked_prompt(const std::string& prompt) = 0;
};

}  // namespace terminal
