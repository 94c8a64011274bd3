#include "shell/url/percent_encode.hpp"

#include "shell/url/ascii.hpp"

namespace shell::url {

namespace {

bool is_in_set(unsigned char byte, std::string_view members) {
  return members.find(static_cast<char>(byte)) != std::string_view::npos;
}

// Scans the UTF-8 sequence at the start of `s` (not empty). Returns its
// length when it is well-formed; otherwise the length of its maximal ill-formed
// prefix (at least 1), which a decoder replaces by one U+FFFD.
struct Utf8Scan {
  std::size_t length;
  bool well_formed;
};

Utf8Scan scan_utf8(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, true};
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {1, false};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= s.size() || byte(i) < low || byte(i) > high) return {i, false};
    low = 0x80;
    high = 0xBF;
  }
  return {length, true};
}

bool in_encode_set(unsigned char byte, EncodeSet set) {
  if (byte < 0x20 || byte > 0x7E) return true;
  switch (set) {
    case EncodeSet::c0_control:    return false;
    case EncodeSet::fragment:      return is_in_set(byte, " \"<>`");
    case EncodeSet::query:         return is_in_set(byte, " \"#<>");
    case EncodeSet::special_query: return is_in_set(byte, " \"#<>'");
    case EncodeSet::path:          return is_in_set(byte, " \"#<>?^`{}");
    case EncodeSet::userinfo:      return is_in_set(byte, " \"#<>?^`{}/:;=@[\\]|");
  }
  return true;
}

}  // namespace

void append_percent_encoded(std::string& out, std::string_view input, EncodeSet set) {
  static constexpr std::string_view hex_digits = "0123456789ABCDEF";
  for (const char c : input) {
    const auto byte = static_cast<unsigned char>(c);
    if (!in_encode_set(byte, set)) {
      out += c;
      continue;
    }
    out += '%';
    out += hex_digits[byte >> 4];
    out += hex_digits[byte & 0xF];
  }
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '%' && i + 2 < input.size()) {
      const char high = input[i + 1], low = input[i + 2];
      if (is_ascii_hex_digit(high) && is_ascii_hex_digit(low)) {
        out += static_cast<char>(hex_digit_value(high) << 4 | hex_digit_value(low));
        i += 2;
        continue;
      }
    }
    out += input[i];
  }
  return out;
}

std::string replace_invalid_utf8(std::string_view input) {
  static constexpr std::string_view replacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(input.size());
  while (!input.empty()) {
    const Utf8Scan scan = scan_utf8(input);
    if (scan.well_formed) {
      out.append(input.substr(0, scan.length));
    } else {
      out += replacement;
    }
    input.remove_prefix(scan.length);
  }
  return out;
}

}  // namespace shell::url
