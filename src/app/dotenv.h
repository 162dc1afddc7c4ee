#pragma once
// The .env file: variables for the process environment, found in the current directory
// or the nearest directory above it. The environment always wins over the file, and a
// file that someone else could have written is not read at all.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

struct DotenvContent {
  std::vector<std::pair<std::string, std::string>> entries;  // in file order, repeats kept
  std::vector<int> bad_lines;  // 1-based line where a statement that could not be read starts
};

// KEY=value, export KEY=value, # comments (whole line, or after a blank in an unquoted
// value), 'single' quotes taken literally, "double" quotes with \n \t \r \" \\ \$ escapes;
// quoted values may span lines. A line with a key but no '=' is ignored.
DotenvContent parse_dotenv(std::string_view text);

// What the trust decision needs of a .env, as fstat tells it of the opened file.
struct DotenvFileFacts {
  uid_t owner = 0;
  mode_t mode = 0;  // file type and permission bits, as in st_mode
  std::uint64_t size = 0;
};

inline constexpr std::uint64_t kDotenvMaxBytes = std::uint64_t{1} << 20;

// Why a .env with these facts must not be loaded by `running_uid`; nothing when it may be.
// Only a regular file of at most kDotenvMaxBytes, owned by that user or by root and not
// writable by group or others, is trusted: anyone else could have planted it.
std::optional<std::string> dotenv_refusal(const DotenvFileFacts& file, uid_t running_uid);

// The nearest entry named .env in `start` or a directory above it that is not a directory
// (a virtual environment is often called .env). Whether it may be read is for the loader.
std::optional<std::filesystem::path> find_dotenv(const std::filesystem::path& start);

// Loads the nearest .env into the environment without replacing variables already set
// (within the file the last assignment counts). A missing file is silent; unreadable
// statements are logged as warnings. A file that dotenv_refusal refuses is named with the
// reason in one warning, and then no .env is loaded: the search does not go further up.
void load_dotenv(const std::filesystem::path& start);
void load_dotenv();  // from the current working directory

}  // namespace app
