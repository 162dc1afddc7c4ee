#include "app/dotenv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <system_error>

#include "app/diagnostic_log.h"

namespace app {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// A cursor over the text that counts lines as it goes.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;  // UTF-8 byte order mark
  }
  bool done() const { return pos_ >= text_.size(); }
  char peek() const { return done() ? '\0' : text_[pos_]; }
  char take() {
    const char c = text_[pos_++];
    if (c == '\n') ++line_;
    return c;
  }
  int line() const { return line_; }
  void skip_blanks() {
    while (!done() && is_blank(peek())) take();
  }
  bool at_line_end() const { return done() || peek() == '\n'; }
  void skip_line() {
    while (!done() && take() != '\n') {
    }
  }
  // Moves back to the start of the given line (used after an unterminated quote).
  void restart_after_line(std::size_t line_start_pos, int line) {
    pos_ = line_start_pos;
    line_ = line;
    skip_line();
  }
  std::size_t pos() const { return pos_; }
  bool starts_with(std::string_view s) const { return text_.substr(pos_).starts_with(s); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// After a value: blanks, then an optional comment, then the end of the line.
bool finish_line(Reader& in) {
  in.skip_blanks();
  if (in.peek() == '#') {
    in.skip_line();
    return true;
  }
  if (!in.at_line_end()) return false;
  if (!in.done()) in.take();
  return true;
}

std::optional<std::string> read_single_quoted(Reader& in) {
  in.take();
  std::string value;
  while (!in.done()) {
    const char c = in.take();
    if (c == '\'') return value;
    value += c;
  }
  return std::nullopt;
}

std::optional<std::string> read_double_quoted(Reader& in) {
  in.take();
  std::string value;
  while (!in.done()) {
    const char c = in.take();
    if (c == '"') return value;
    if (c == '\\' && !in.done()) {
      const char e = in.take();
      switch (e) {
        case 'n':
          value += '\n';
          break;
        case 't':
          value += '\t';
          break;
        case 'r':
          value += '\r';
          break;
        case '"':
        case '\\':
        case '$':
        case '\'':
          value += e;
          break;
        default:
          value += '\\';
          value += e;
      }
      continue;
    }
    value += c;
  }
  return std::nullopt;
}

std::string read_unquoted(Reader& in) {
  std::string value;
  while (!in.at_line_end()) {
    const char c = in.peek();
    if (c == '#' && (value.empty() || is_blank(value.back()))) break;  // comment
    value += in.take();
  }
  while (!value.empty() && is_blank(value.back())) value.pop_back();
  return value;
}

bool is_key_char(char c) { return !is_blank(c) && c != '=' && c != '\n' && c != '#' && c != '\0'; }

// "export" only counts as a keyword when a blank follows it.
void skip_export_keyword(Reader& in) {
  if (!in.starts_with("export")) return;
  Reader probe = in;
  for (int i = 0; i < 6; ++i) probe.take();
  if (!probe.done() && is_blank(probe.peek())) {
    in = probe;
    in.skip_blanks();
  }
}

std::optional<std::string> read_value(Reader& in) {
  if (in.peek() == '\'') return read_single_quoted(in);
  if (in.peek() == '"') return read_double_quoted(in);
  return read_unquoted(in);
}

// Reads one line into `content`; false when the line is malformed.
bool read_line(Reader& in, DotenvContent& content) {
  in.skip_blanks();
  if (in.at_line_end() || in.peek() == '#') {
    in.skip_line();
    return true;
  }
  skip_export_keyword(in);
  std::string key;
  while (!in.done() && is_key_char(in.peek())) key += in.take();
  if (key.empty()) return false;
  in.skip_blanks();
  if (in.at_line_end()) {  // a bare key: nothing to set
    if (!in.done()) in.take();
    return true;
  }
  if (in.peek() != '=') return false;
  in.take();
  in.skip_blanks();
  std::optional<std::string> value = read_value(in);
  if (!value || !finish_line(in)) return false;
  content.entries.emplace_back(std::move(key), std::move(*value));
  return true;
}

DotenvFileFacts facts_of(const struct stat& st) {
  return {st.st_uid, st.st_mode, static_cast<std::uint64_t>(st.st_size)};
}

void refuse(const std::filesystem::path& file, const std::string& reason) {
  // The log shows the controls of a planted name escaped.
  log_record(LogLevel::warning, "Not loading " + file.string() + ": " + reason);
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// The text of `file` when the file may be loaded; otherwise a warning and nothing. The
// decision is made on the descriptor that is read, so a file swapped in after the check
// (or a symbolic link to someone else's file) is judged as what it is.
std::optional<std::string> read_trusted(const std::filesystem::path& file) {
  const uid_t me = ::geteuid();
  struct stat st {};
  // A device or a FIFO is refused without being opened: opening one may block or act.
  if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    refuse(file, *dotenv_refusal(facts_of(st), me));
    return std::nullopt;
  }
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
    log_record(LogLevel::warning, "Could not read " + file.string());
    return std::nullopt;
  }
  if (auto reason = dotenv_refusal(facts_of(st), me)) {
    refuse(file, *reason);
    return std::nullopt;
  }
  // Never more than the bound: a file that grew since fstat shows by one byte more.
  std::string text;
  char chunk[1 << 16];
  while (text.size() <= kDotenvMaxBytes) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      log_record(LogLevel::warning, "Could not read " + file.string());
      return std::nullopt;
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
  if (text.size() > kDotenvMaxBytes) {
    refuse(file, *dotenv_refusal({st.st_uid, st.st_mode, text.size()}, me));
    return std::nullopt;
  }
  return text;
}

}  // namespace

std::optional<std::string> dotenv_refusal(const DotenvFileFacts& file, uid_t running_uid) {
  if (!S_ISREG(file.mode)) return "not a regular file";
  if (file.owner != running_uid && file.owner != 0) {
    return "owned by another user (uid " + std::to_string(file.owner) + ")";
  }
  if ((file.mode & (S_IWGRP | S_IWOTH)) != 0) return "writable by group or others";
  if (file.size > kDotenvMaxBytes) return "larger than 1 MiB";
  return std::nullopt;
}

DotenvContent parse_dotenv(std::string_view text) {
  DotenvContent content;
  Reader in(text);
  while (!in.done()) {
    const std::size_t start_pos = in.pos();
    const int start_line = in.line();
    if (!read_line(in, content)) {
      content.bad_lines.push_back(start_line);
      in.restart_after_line(start_pos, start_line);
    }
  }
  return content;
}

std::optional<std::filesystem::path> find_dotenv(const std::filesystem::path& start) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::absolute(start, ec);
  if (ec) return std::nullopt;
  while (true) {
    const std::filesystem::path candidate = dir / ".env";
    const std::filesystem::file_status status = std::filesystem::status(candidate, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
      return candidate;
    }
    const std::filesystem::path parent = dir.parent_path();
    if (parent.empty() || parent == dir) return std::nullopt;
    dir = parent;
  }
}

void load_dotenv(const std::filesystem::path& start) {
  const auto file = find_dotenv(start);
  if (!file) return;
  const std::optional<std::string> text = read_trusted(*file);
  if (!text) return;
  const DotenvContent content = parse_dotenv(*text);
  for (const int line : content.bad_lines) {
    log_record(LogLevel::warning, "Could not parse statement starting at line " +
                                      std::to_string(line) + " of " + file->string());
  }
  // The last assignment in the file counts; the environment keeps what it already holds.
  std::map<std::string, std::string> last;
  for (const auto& [key, value] : content.entries) last[key] = value;
  for (const auto& [key, value] : last) ::setenv(key.c_str(), value.c_str(), /*overwrite=*/0);
}

void load_dotenv() {
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (ec) return;
  load_dotenv(cwd);
}

}  // namespace app
