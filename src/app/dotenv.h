#pragma once
// The .env file: variables for the process environment, found in the current directory
// or the nearest directory above it. The environment always wins over the file.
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

// The first regular file named .env in `start` or a directory above it.
std::optional<std::filesystem::path> find_dotenv(const std::filesystem::path& start);

// Loads the nearest .env into the environment without replacing variables already set
// (within the file the last assignment counts). A missing file is silent; unreadable
// statements are logged as warnings.
void load_dotenv(const std::filesystem::path& start);
void load_dotenv();  // from the current working directory

}  // namespace app
