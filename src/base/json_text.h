#pragma once
// Any byte string as a JSON string, without loss and without failure. Names from vCenter
// are UTF-8 as a rule, but nothing guarantees it, and a results document must still name
// the object exactly: valid UTF-8 passes as it is, each byte of an invalid sequence is
// written as the escape \udcXX (U+DC80 + the byte, the "surrogateescape" convention). No
// valid UTF-8 text holds such a code point, so a reader maps them back to the bytes.
#include <string>
#include <string_view>

namespace base {

// `bytes` as a quoted JSON string: `"` and `\` escaped, the controls below U+0020 as \n, \t,
// \r, \b, \f or \u00XX, invalid UTF-8 as above, everything else unchanged.
std::string json_string(std::string_view bytes);
// json_string, appended to `out`.
void append_json_string(std::string& out, std::string_view bytes);

}  // namespace base
