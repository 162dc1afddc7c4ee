/*
 * Writes bytes as a JSON string in alternating steps: it copies the longest run of plain ASCII in
 * one go, then deals with the single character or UTF-8 sequence that stopped the run. Each round
 * moves the index forward, so malformed input cannot stall the loop.
 */
#include "base/json_text.h"

#include "base/text.h"

namespace base {
namespace {

void append_u_escape(std::string& out, unsigned code) {
  constexpr char hex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += hex[(code >> shift) & 0xf];
}

bool needs_no_escape(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

}  // namespace

void append_json_string(std::string& out, std::string_view bytes) {
  out += '"';
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t run = i;
    while (run < bytes.size() && needs_no_escape(static_cast<unsigned char>(bytes[run]))) ++run;
    out.append(bytes.substr(i, run - i));
    i = run;
    // The run may reach the end, where bytes[i] would be out of range.
    if (i == bytes.size()) break;
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x80) {
      unsigned code = 0;
      const std::size_t length = utf8_sequence(bytes, i, code);
      if (length == 0) {
        // For byte 0xff this is 0xdc00 + 0xff = 0xdcff. Only one byte is consumed, so decoding
        // starts afresh at the next.
        append_u_escape(out, 0xdc00 + c);  // one byte of an invalid sequence
        ++i;
      } else {
        out.append(bytes.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        append_u_escape(out, c);
    }
    ++i;
  }
  out += '"';
}

std::string json_string(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 2);
  append_json_string(out, bytes);
  return out;
}

}  // namespace base
