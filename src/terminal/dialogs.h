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

// What typing does in a list. Only the object pickers (VMs, hosts, snapshots) filter: there
// is something to find there. Every other list jumps, as a plain newt list does: a letter
// moves to the next row that starts with it, so "n" in a confirmation always reaches "No".
enum class Typing { jumps, filters };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // One pick; the first choice is selected at open. Nothing on cancel.
  virtual std::optional<std::string> radio_list(const std::string& title, const std::string& text,
                                                const std::vector<Choice>& choices,
                                                Typing typing) = 0;
  // Any number of picks, nothing ticked at open; the ticked values in list order
  // (possibly none). Nothing on cancel.
  virtual std::optional<std::vector<std::string>> checkbox_list(const std::string& title,
                                                                const std::string& text,
                                                                const std::vector<Choice>& choices,
                                                                Typing typing) = 0;
  // The entered text (possibly empty). Nothing on cancel.
  virtual std::optional<std::string> text_input(const std::string& title, const std::string& text,
                                                const std::optional<std::string>& default_text,
                                                bool masked) = 0;
  // A plain prompt line with masked typing; returns the line typed.
  virtual std::string masked_prompt(const std::string& prompt) = 0;
};

}  // namespace terminal
