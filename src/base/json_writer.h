#pragma once
// A JSON document written as it goes, indented by two blanks per level, one member or
// element per line. Strings go through json_string, so any bytes are written without
// loss and nothing throws on them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base {

class JsonWriter {
 public:
  // In an object, each value follows its key().
  void key(std::string_view name);
  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void text(std::string_view bytes);
  void flag(bool value);
  void number(std::int64_t value);
  void null_value();

  // A member of the open object: key and value in one.
  void member(std::string_view name, std::string_view bytes) {
    key(name);
    text(bytes);
  }
  void member_flag(std::string_view name, bool value) {
    key(name);
    flag(value);
  }
  void member_number(std::string_view name, std::int64_t value) {
    key(name);
    number(value);
  }
  void member_texts(std::string_view name, const std::vector<std::string>& items);

  // The document so far, ending with a line break once the outermost value is closed.
  const std::string& document() const { return out_; }

 private:
  void before_value();
  void open(char bracket);
  void close(char bracket);

  std::string out_;
  std::vector<std::size_t> counts_;  // members or elements of each open container
  bool after_key_ = false;
};

}  // namespace base
