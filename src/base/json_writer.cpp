/*
 * Appends indented JSON to one string, guided by a stack that holds an item count for each open
 * container. Keys and values alike pass through before_value, which places commas, line breaks and
 * indentation. Callers must pair begin and end calls and give a key before each value in an
 * object.
 */
#include "base/json_writer.h"

#include "base/json_text.h"

namespace base {

void JsonWriter::before_value() {
  // The key has already been counted and indented, so its value stays on the same line.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (counts_.empty()) return;
  if (counts_.back()++ > 0) out_ += ',';
  out_ += '\n';
  // Two spaces per open container: four inside an array within an object.
  out_.append(2 * counts_.size(), ' ');
}

void JsonWriter::key(std::string_view name) {
  before_value();
  append_json_string(out_, name);
  out_ += ": ";
  after_key_ = true;
}

void JsonWriter::open(char bracket) {
  before_value();
  out_ += bracket;
  counts_.push_back(0);
}

void JsonWriter::close(char bracket) {
  // Needs a matching open, as the stack must not be empty here. A container without items closes
  // on its own line, as {} or [].
  const bool empty = counts_.back() == 0;
  counts_.pop_back();
  if (!empty) {
    out_ += '\n';
    out_.append(2 * counts_.size(), ' ');
  }
  out_ += bracket;
  if (counts_.empty()) out_ += '\n';
}

void JsonWriter::begin_object() { open('{'); }
void JsonWriter::end_object() { close('}'); }
void JsonWriter::begin_array() { open('['); }
void JsonWriter::end_array() { close(']'); }

void JsonWriter::text(std::string_view bytes) {
  before_value();
  append_json_string(out_, bytes);
}

void JsonWriter::flag(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void JsonWriter::number(std::int64_t value) {
  before_value();
  out_ += std::to_string(value);
}

void JsonWriter::null_value() {
  before_value();
  out_ += "null";
}

void JsonWriter::member_texts(std::string_view name, const std::vector<std::string>& items) {
  key(name);
  begin_array();
  for (const auto& item : items) text(item);
  end_array();
}

}  // namespace base
