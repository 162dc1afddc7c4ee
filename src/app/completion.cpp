/*
 * Builds the bash script as text from two tables. Options supply the words to offer and two case
 * patterns, one for options whose value is an operation key and one for those with any other
 * value. Operations supply the keys. The script looks at the word before the cursor to choose
 * between keys, nothing and the option words.
 */
#include "app/completion.h"

#include "app/operation_table.h"
#include "app/options.h"

namespace app {
namespace {

// The abbreviations of `long_form` that no other long option shares, as a case pattern.
std::string unique_prefixes(const std::string& long_form, const std::vector<OptionSpelling>& all) {
  // Starts at length 3, two dashes and a letter. With only --vm and --version, "--v" is shared and
  // dropped, leaving "--vm" for the first and "--ve" up to "--version" for the second.
  std::string pattern;
  for (std::size_t length = 3; length <= long_form.size(); ++length) {
    const std::string prefix = long_form.substr(0, length);
    bool shared = false;
    for (const auto& other : all) {
      if (other.long_form != long_form && other.long_form.starts_with(prefix)) shared = true;
    }
    if (shared) continue;
    if (!pattern.empty()) pattern += '|';
    pattern += prefix;
  }
  return pattern;
}

}  // namespace

std::string bash_completion() {
  const auto options = option_spellings();
  std::string words;
  std::string keyed;  // case pattern of the spellings that take an operation key
  std::string free;   // and of those that take any other value: nothing to offer
  for (const auto& o : options) {
    for (const auto* form : {&o.short_form, &o.long_form}) {
      if (form->empty()) continue;
      if (!words.empty()) words += ' ';
      words += *form;
    }
    if (!o.takes_value) continue;
    // Only --action completes to operation keys; other options with a value land in the branch
    // that offers nothing.
    std::string& pattern = o.long_form == "--action" ? keyed : free;
    if (!pattern.empty()) pattern += '|';
    if (!o.short_form.empty()) pattern += o.short_form + '|';
    pattern += unique_prefixes(o.long_form, options);
  }
  // The keys end up inside single quotes and are split at spaces by compgen, so a key can hold
  // neither.
  std::string keys;
  for (const Operation& op : operation_table()) {
    if (!keys.empty()) keys += ' ';
    keys += op.key;
  }
  return "# bash completion for vcsm, made from its option and operation tables\n"
         "_vcsm() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]}\n"
         "  local prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "  local keys='" +
         keys +
         "'\n"
         "  # bash splits --action=KEY at the '=' by default.\n"
         "  if [[ $prev == = && $COMP_CWORD -ge 2 ]]; then prev=${COMP_WORDS[COMP_CWORD-2]}; fi\n"
         "  if [[ $cur == = ]]; then cur=''; fi\n"
         "  case $prev in\n"
         "    " +
         keyed +
         ")\n"
         "      COMPREPLY=($(compgen -W \"$keys\" -- \"$cur\"))\n"
         "      return ;;\n"
         "    " +
         free +
         ")\n"
         "      COMPREPLY=()\n"
         "      return ;;\n"
         "  esac\n"
         "  COMPREPLY=($(compgen -W '" +
         words +
         "' -- \"$cur\"))\n"
         "}\n"
         "complete -F _vcsm vcsm\n";
}

}  // namespace app
