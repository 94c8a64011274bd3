// UTS #46 ToASCII through Windows' IdnToAscii (normaliz.dll; kernel32 too
// from Windows 8 on).
//
// How it differs from the options uts46.hpp names: IdnToAscii always applies
// the DNS length limits (63 bytes a label, 255 in all) and refuses empty
// labels, so such a domain is refused where the URL Standard accepts it. The
// Unicode version of its tables is the system's. Some systems (older Windows,
// and Wine) process by IDNA2003 rules: they map the four deviation
// characters (ß, ς, ZERO WIDTH JOINER and NON-JOINER) away, as transitional
// processing does, and skip the bidi check. A mapped deviation character would
// turn the domain into another one ("faß.de" into "fass.de"), so a domain
// whose deviation characters do not survive the conversion is refused here
// instead; a domain the bidi rule forbids may still be converted there.
#include "shell/url/uts46.hpp"

#include <algorithm>
#include <array>
#include <string>

#include <windows.h>

namespace shell::url {

namespace {

// IDN_ALLOW_UNASSIGNED off (unassigned code points are refused) and
// IDN_USE_STD3_ASCII_RULES off (UseSTD3ASCIIRules off).
constexpr DWORD idn_flags = 0;

constexpr wchar_t capital_sharp_s = L'\u1E9E';
constexpr wchar_t small_sharp_s = L'\u00DF';
constexpr std::array<wchar_t, 4> deviation_characters{small_sharp_s, L'\u03C2', L'\u200C', L'\u200D'};

// Strict UTF-16 of the domain: ill-formed UTF-8 is no valid domain.
std::optional<std::wstring> to_utf16(std::string_view utf8) {
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring utf16(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, utf16.data(), length);
  return utf16;
}

using IdnConversion = int(WINAPI*)(DWORD flags, LPCWSTR input, int input_length, LPWSTR output, int output_length);

std::optional<std::wstring> convert(IdnConversion conversion, const std::wstring& input) {
  const int input_length = static_cast<int>(input.size());
  const int length = conversion(idn_flags, input.data(), input_length, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring output(static_cast<std::size_t>(length), L'\0');
  if (conversion(idn_flags, input.data(), input_length, output.data(), length) != length) return std::nullopt;
  return output;
}

std::size_t deviation_count(std::wstring_view text) {
  return static_cast<std::size_t>(std::ranges::count_if(
      text, [](wchar_t c) { return std::ranges::find(deviation_characters, c) != deviation_characters.end(); }));
}

}  // namespace

std::optional<std::string> uts46_to_ascii(std::string_view domain) {
  if (domain.empty() || domain.find('\0') != std::string_view::npos) return std::nullopt;
  auto unicode = to_utf16(domain);
  if (!unicode) return std::nullopt;
  // Since Unicode 15.1 UTS #46 maps U+1E9E (capital sharp s) to U+00DF;
  // system tables may predate that and map it to "ss".
  std::ranges::replace(*unicode, capital_sharp_s, small_sharp_s);

  const auto ascii = convert(IdnToAscii, *unicode);
  if (!ascii) return std::nullopt;
  if (const std::size_t deviations = deviation_count(*unicode); deviations > 0) {
    const auto back = convert(IdnToUnicode, *ascii);
    if (!back || deviation_count(*back) != deviations) return std::nullopt;
  }
  // The result is ASCII, one byte for each UTF-16 unit.
  return std::string(ascii->begin(), ascii->end());
}

}  // namespace shell::url
