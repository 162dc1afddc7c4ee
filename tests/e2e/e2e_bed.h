#pragma once
// The real binary in a tmux terminal against the whole test bed: the simulator, the fake
// Vault holding the vCenter and Pi-hole secrets, and the fake Pi-hole. Helpers to drive
// the newt dialogs as a person would and to read what the terminal shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/operation_table.h"
#include "support/split_lines.h"
#include "support/testbed.h"
#include "support/tmux.h"

namespace e2e {

inline const std::string vault_token = "e2e-vault-root-token";
inline const std::string pihole_password = "e2e-pihole-pass";

class Bed {
 public:
  explicit Bed(const nlohmann::json& inventory)
      : vcsim(inventory), vault(vault_token), pihole(pihole_password) {
    vault.put_secret("vmware/vcenter",
                     {{"username", vcsim.username()}, {"password", vcsim.password()}});
    vault.put_secret("pihole", {{"password", pihole_password}});
  }

  // vcsm with these arguments in a fresh terminal that knows only this bed. The pane is
  // tall and wide so that a whole run stays on screen without wrapping, and the working
  // directory holds no .env.
  std::unique_ptr<tmux::Session> run(const std::vector<std::string>& args) const {
    return std::make_unique<tmux::Session>(options(args));
  }
  // The same terminal's settings, for a test to change before it starts.
  tmux::Options options(const std::vector<std::string>& args) const {
    tmux::Options options;
    options.argv = {VCSM_BINARY};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.env = {{"VCENTER_HOST", vcsim.host()},
                   {"VAULT_ADDR", vault.url()},
                   {"VAULT_TOKEN", vault_token},
                   {"PIHOLE_IP", pihole.host()},
                   {"SSL_CERT_FILE", testbed::certs().ca_file}};
    options.cwd = testbed::certs().dir;
    options.width = 160;
    options.height = 100;
    return options;
  }

  // No secret of the bed shows anywhere on the screen.
  testing::AssertionResult shows_no_secret(const std::string& screen) const {
    for (const std::string& secret : {vault_token, pihole_password, vcsim.password()}) {
      if (screen.find(secret) != std::string::npos) {
        return testing::AssertionFailure() << "a secret is shown:\n" << screen;
      }
    }
    return testing::AssertionSuccess();
  }

  testbed::Vcsim vcsim;
  testbed::FakeVault vault;
  testbed::FakePihole pihole;
};

// The screen's non-empty lines.
inline std::vector<std::string> shown_lines(const std::string& screen) {
  auto all = testbed::split_lines(screen);
  all.erase(std::remove(all.begin(), all.end(), std::string()), all.end());
  return all;
}

// `block` stands on the screen as consecutive lines.
inline testing::AssertionResult shows_block(const std::string& screen,
                                            const std::vector<std::string>& block) {
  const auto shown = testbed::split_lines(screen);
  if (std::search(shown.begin(), shown.end(), block.begin(), block.end()) != shown.end()) {
    return testing::AssertionSuccess();
  }
  auto failure = testing::AssertionFailure() << "these lines are not shown together:\n";
  for (const auto& line : block) failure << "  |" << line << "\n";
  return failure << "the screen:\n" << screen;
}

// The screen's text with the dialog frames taken out and every run of blanks and line
// breaks made one blank, so that a dialog text that newt wrapped reads as one line.
inline std::string flat(const std::string& screen) {
  std::string out;
  bool blank = false;
  for (std::size_t i = 0; i < screen.size(); ++i) {
    if (screen.compare(i, 3, "\u2502") == 0) {  // the frame's vertical line
      i += 2;
      blank = true;
      continue;
    }
    const char c = screen[i];
    if (c == ' ' || c == '\n') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

inline void poll_until(const std::function<bool()>& done, const std::string& what,
                       const tmux::Session& session,
                       std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      throw tmux::Timeout("timed out waiting for " + what + "; the screen:\n" + session.screen());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Waits until `text` shows, also when a dialog wrapped it over several lines.
inline void wait_for_words(const tmux::Session& session, const std::string& text) {
  poll_until([&] { return flat(session.screen()).find(flat(text)) != std::string::npos; },
             "\"" + text + "\" to show", session);
}

// Picks an operation in the menu, whose entries are the operation table's in its order:
// down to its entry, then Enter.
inline void choose_operation(tmux::Session& session, const std::string& key) {
  session.wait_for("Select Operation - Version");
  const auto menu = app::operation_table();
  const auto at = std::find_if(menu.begin(), menu.end(),
                               [&](const app::Operation& entry) { return entry.key == key; });
  if (at == menu.end()) throw std::invalid_argument("no menu entry " + key);
  for (auto i = at - menu.begin(); i > 0; --i) session.key("Down");
  session.key("Enter");
}

// In an open checkbox list showing `entries` in this order, ticks `ticked` (in the same
// order) and confirms. Space ticks and moves on to the next entry.
inline void tick_and_confirm(tmux::Session& session, const std::vector<std::string>& entries,
                             const std::vector<std::string>& ticked) {
  session.wait_for("[ ] " + entries.back());
  std::ptrdiff_t at = 0;
  for (const auto& label : ticked) {
    const auto position = std::find(entries.begin(), entries.end(), label) - entries.begin();
    if (position < at || position == static_cast<std::ptrdiff_t>(entries.size())) {
      throw std::invalid_argument("cannot tick " + label);
    }
    for (; at < position; ++at) session.key("Down");
    session.key("Space");
    ++at;
  }
  for (const auto& label : ticked) session.wait_for("[*] " + label);
  session.key("Enter");
}

}  // namespace e2e
