#pragma once
// Unicode IDNA Compatibility Processing (UTS #46) ToASCII, the one step of
// the URL host parser that needs Unicode tables. Each platform supplies it
// from its own IDNA library.

#include <optional>
#include <string>
#include <string_view>

namespace shell::url {

// ToASCII of the UTF-8 `domain` with the options the WHATWG URL Standard's
// "domain to ASCII" uses when not strict: nontransitional processing,
// CheckHyphens off, CheckBidi and CheckJoiners on, UseSTD3ASCIIRules off and
// no DNS length check. Returns nothing when the domain is not valid.
std::optional<std::string> uts46_to_ascii(std::string_view domain);

}  // namespace shell::url
