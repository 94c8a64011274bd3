#pragma once
// Recognises well-formed UTF-8 (Unicode's Table 3-7): no overlong forms, no
// surrogates, nothing beyond U+10FFFF.

#include <cstddef>
#include <string_view>

namespace shell::utf8 {

struct Sequence {
  std::size_t length;  // the sequence's bytes, or its maximal ill-formed prefix (at least 1)
  bool well_formed;
};

// Scans the UTF-8 sequence at the start of `text` (not empty). An ill-formed
// one has the length of its maximal ill-formed prefix, which a decoder
// replaces by one U+FFFD.
constexpr Sequence scan_sequence(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, true};
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return {1, false};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= text.size() || byte(i) < low || byte(i) > high) return {i, false};
    low = 0x80;
    high = 0xBF;
  }
  return {length, true};
}

}  // namespace shell::utf8
