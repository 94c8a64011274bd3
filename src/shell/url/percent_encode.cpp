/*
 * Does percent-encoding and decoding one byte at a time. in_encode_set decides which bytes each
 * EncodeSet escapes, append_percent_encoded writes them as upper-case "%XY", percent_decode turns
 * escapes back into bytes, and replace_invalid_utf8 cleans the result with the sequence scanner
 * from shell/utf8.
 */
#include "shell/url/percent_encode.hpp"

#include "shell/url/ascii.hpp"
#include "shell/utf8.hpp"

namespace shell::url {

namespace {

bool is_in_set(unsigned char byte, std::string_view members) {
  return members.find(static_cast<char>(byte)) != std::string_view::npos;
}

bool in_encode_set(unsigned char byte, EncodeSet set) {
  // Bytes outside printable ASCII are in every set, so UTF-8 lead and continuation bytes are
  // always encoded.
  if (byte < 0x20 || byte > 0x7E) return true;
  switch (set) {
    case EncodeSet::c0_control:    return false;
    case EncodeSet::fragment:      return is_in_set(byte, " \"<>`");
    case EncodeSet::query:         return is_in_set(byte, " \"#<>");
    case EncodeSet::special_query: return is_in_set(byte, " \"#<>'");
    case EncodeSet::path:          return is_in_set(byte, " \"#<>?^`{}");
    case EncodeSet::userinfo:      return is_in_set(byte, " \"#<>?^`{}/:;=@[\\]|");
  }
  // Reached only for a value outside the enumerators, which then encodes every byte.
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
    // Needs two characters after the '%'. A '%' near the end, or one followed by non-hex
    // characters as in "%zz", is copied as it is.
    if (input[i] == '%' && i + 2 < input.size()) {
      const char high = input[i + 1], low = input[i + 2];
      if (is_ascii_hex_digit(high) && is_ascii_hex_digit(low)) {
        // For example, "%41" becomes 'A', and "%2f" becomes '/' because either letter case is
        // accepted.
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
    // The scanner's length is used whether the sequence is well-formed or not, so each ill-formed
    // stretch becomes one U+FFFD and the loop always moves forward.
    const auto scan = utf8::scan_sequence(input);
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
