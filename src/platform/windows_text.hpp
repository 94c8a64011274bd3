#pragma once
// UTF-8, the program's text encoding, to and from UTF-16, the encoding of
// Windows' wide-character calls.

#include <string>
#include <string_view>

namespace platform::detail {

// Ill-formed input becomes U+FFFD replacement characters.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace platform::detail
