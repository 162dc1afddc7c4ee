#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "vault/vault_client.h"

namespace vault {

// Vault's own default, used only when VAULT_ADDR is absent.
inline constexpr std::string_view kDefaultAddress = "https://127.0.0.1:8200";

// VAULT_ADDR when present (even empty), else the default; `vault_addr` is the variable's
// value or nullptr.
std::string vault_address(const char* vault_addr);

// How setup_vault reaches the user, handed in by the layer that talks to them: a masked
// prompt with the given label, and a plain line of output.
using TokenPrompt = std::function<std::string(const std::string& label)>;
using LineOut = std::function<void(const std::string& line)>;

// The run's Vault client, its token accepted: the token comes from VAULT_TOKEN when present
// (even empty), else from `ask_token`, and is written back into VAULT_TOKEN; "Connected to
// Vault" goes to `say`. Throws VaultError "Failed to authenticate with Vault" when Vault
// refuses it.
std::unique_ptr<VaultClient> setup_vault(const TokenPrompt& ask_token, const LineOut& say);

// Field `name` of the latest version of secret `path` on the mount "secret". A text comes
// back as it is, null as empty, any other value as its JSON text. A missing field is a
// VaultError naming the path and the field.
std::string get_secret(VaultClient& client, const std::string& path,
                       const std::string& name = "value");

}  // namespace vault
