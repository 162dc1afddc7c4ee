// The system store is used as a hashed directory only when OpenSSL can look certificates
// up in it; otherwise its bundle must be loaded, or the system CAs would be lost.
#include "net/trust.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(HashedCaDir, NeedsAnOpenSslHashLink) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    bool hashed;
  };
  const Case cases[] = {
      {"hash link", {"ca-certificates.crt", "5ad8a5d6.0"}, true},
      {"second link of a hash", {"5ad8a5d6.12"}, true},
      {"bundle and PEM files only", {"ca-certificates.crt", "ISRG_Root_X1.pem"}, false},
      {"upper-case hex is not OpenSSL's", {"5AD8A5D6.0"}, false},
      {"no digit after the dot", {"5ad8a5d6.pem"}, false},
      {"empty", {}, false},
  };
  auto root =
      std::filesystem::temp_directory_path() /
      ("vcsm-hashed-ca-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  for (const auto& c : cases) {
    auto dir = root / c.what;
    std::filesystem::create_directories(dir);
    for (const auto& name : c.files) std::ofstream(dir / name) << "x";
    EXPECT_EQ(net::is_hashed_ca_dir(dir.string()), c.hashed) << c.what;
  }
  EXPECT_FALSE(net::is_hashed_ca_dir((root / "missing").string()));
  std::filesystem::remove_all(root);
}

}  // namespace
