#pragma once
// Vault's answer to a read of a KV version 2 secret, for a scripted transport.
#include <nlohmann/json.hpp>
#include <string>

namespace testbed {

// `data` as version 2 of the secret; a deletion time or `destroyed` marks that version gone.
inline std::string kv2_answer(const nlohmann::json& data, const char* deletion_time = "",
                              bool destroyed = false) {
  return nlohmann::json{{"data",
                         {{"data", data},
                          {"metadata",
                           {{"created_time", "2026-01-02T03:04:05Z"},
                            {"custom_metadata", nullptr},
                            {"deletion_time", deletion_time},
                            {"destroyed", destroyed},
                            {"version", 2}}}}}}
      .dump();
}

}  // namespace testbed
