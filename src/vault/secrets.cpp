#include "vault/secrets.h"

#include <cstdlib>

namespace vault {

std::string vault_address(const char* vault_addr) {
  return vault_addr ? std::string(vault_addr) : std::string(kDefaultAddress);
}

std::unique_ptr<VaultClient> setup_vault(const TokenPrompt& ask_token, const LineOut& say) {
  // Checked before the token is asked for: a refused address must not cost a typed token.
  const std::string address = checked_address(vault_address(std::getenv("VAULT_ADDR")));
  const char* from_environment = std::getenv("VAULT_TOKEN");
  std::string token =
      from_environment ? std::string(from_environment) : ask_token("Valult root token : ");
  // The rest of the process (and anything it starts) finds the token where Vault's tools look.
  ::setenv("VAULT_TOKEN", token.c_str(), 1);

  std::optional<std::string> vault_namespace;
  if (const char* ns = std::getenv("VAULT_NAMESPACE")) vault_namespace = ns;
  auto client = std::make_unique<VaultClient>(address, std::move(token), vault_namespace);
  if (!client->is_authenticated()) throw VaultError("Failed to authenticate with Vault");
  say("Connected to Vault");
  return client;
}

std::string get_secret(VaultClient& client, const std::string& path, const std::string& name) {
  const auto version = client.read_secret_version("secret", path);
  const auto& fields = version["data"];
  auto field = fields.find(name);
  if (field == fields.end()) {
    throw VaultError("The secret 'secret/" + path + "' has no field '" + name + "'");
  }
  if (field->is_string()) return field->get<std::string>();
  if (field->is_null()) return std::string();
  return field->dump();
}

}  // namespace vault
