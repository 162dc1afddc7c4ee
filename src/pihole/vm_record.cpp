#include "pihole/vm_record.h"

#include <arpa/inet.h>
#include <locale.h>
#include <wctype.h>

#include "base/text.h"

namespace pihole {
namespace {

void encode(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Unicode case mapping from the C library's built-in UTF-8 locale, whatever the
// process locale is; ASCII only where the library has none.
char32_t lower_letter(char32_t code) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (code < 0x80 || !utf8) return code >= 'A' && code <= 'Z' ? code - 'A' + 'a' : code;
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(code), utf8));
}

bool is_label_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

std::string lower_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    unsigned code = 0;
    std::size_t length = byte < 0x80 ? 0 : base::utf8_sequence(text, i, code);
    if (length == 0) {  // ASCII, or a byte that is not UTF-8
      out += byte < 0x80 ? static_cast<char>(lower_letter(byte)) : text[i];
      ++i;
      continue;
    }
    encode(lower_letter(code), out);
    i += length;
  }
  return out;
}

std::optional<std::string> host_name_problem(std::string_view name) {
  if (name.size() > 253) return "it is longer than 253 characters";
  std::size_t start = 0;
  while (true) {
    std::size_t end = name.find('.', start);
    std::string_view label = name.substr(start, end == std::string_view::npos ? end : end - start);
    if (label.empty()) return std::string("it has an empty label");
    if (label.size() > 63)
      return "its label '" + std::string(label) + "' is longer than 63 characters";
    for (char c : label) {
      if (!is_label_character(c)) {
        return "its label '" + std::string(label) +
               "' holds a character other than a letter, digit or hyphen";
      }
    }
    if (label.front() == '-' || label.back() == '-')
      return "its label '" + std::string(label) + "' starts or ends with a hyphen";
    if (end == std::string_view::npos) return std::nullopt;
    start = end + 1;
  }
}

bool is_dotted_quad(std::string_view address) {
  // inet_pton takes exactly four decimal parts and refuses leading zeros and trailers.
  std::string text(address);
  in_addr parsed{};
  return inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

std::optional<std::string> vm_ipv4_address(const vcenter::VmInfo& vm) {
  for (const auto& address : vm.ip_addresses) {
    if (address.find('.') != std::string::npos) return address;
  }
  return std::nullopt;
}

std::string vm_host_name(const vcenter::VmInfo& vm) {
  return lower_case(vm.name) + "." + std::string(kLocalDomain);
}

std::string vm_alias_entry(const vcenter::VmInfo& vm) {
  return lower_case(vm.name) + "," + vm_host_name(vm);
}

VmRecord vm_record(const vcenter::VmInfo& vm) {
  auto address = vm_ipv4_address(vm);
  if (!address) return NoAddress{};
  std::string host = vm_host_name(vm);
  if (auto problem = host_name_problem(host)) {
    return Skipped{"host name '" + host + "' is not a valid DNS name: " + *problem};
  }
  if (!is_dotted_quad(*address)) {
    return Skipped{"address '" + *address + "' is not an IPv4 address"};
  }
  return Record{std::move(host), std::move(*address), vm_alias_entry(vm)};
}

}  // namespace pihole
