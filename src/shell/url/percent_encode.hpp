#pragma once
// Percent-encoding and -decoding with the encode sets of the WHATWG URL
// Standard. Input is UTF-8, so encoding byte by byte encodes each code point
// as the percent-encoded bytes of its UTF-8 form.

#include <string>
#include <string_view>

namespace shell::url {

enum class EncodeSet {
  c0_control,     // C0 controls and everything above U+007E
  fragment,       // c0_control + space " < > `
  query,          // c0_control + space " # < >
  special_query,  // query + '
  path,           // query + ? ^ ` { }
  userinfo,       // path + / : ; = @ [ \ ] |
};

// Appends `input` to `out`, percent-encoding every byte in `set`.
void append_percent_encoded(std::string& out, std::string_view input, EncodeSet set);

// Replaces each "%XY" with two hex digits by its byte; other bytes stay.
std::string percent_decode(std::string_view input);

// Returns `input` with every ill-formed UTF-8 sequence replaced by U+FFFD, as
// UTF-8 decoding without BOM does.
std::string replace_invalid_utf8(std::string_view input);

}  // namespace shell::url
