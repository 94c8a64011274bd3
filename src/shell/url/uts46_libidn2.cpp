// UTS #46 ToASCII through libidn2.
#include <idn2.h>

#include <cstdint>
#include <memory>

#include "shell/url/uts46.hpp"

namespace shell::url {

namespace {
constexpr std::string_view capital_sharp_s = "\u1E9E";
constexpr std::string_view small_sharp_s = "\u00DF";
}  // namespace

std::optional<std::string> uts46_to_ascii(std::string_view domain) {
  // libidn2 takes a NUL-terminated text. A domain holding U+0000 cannot be
  // passed on, and is no valid host anyway.
  if (domain.find('\0') != std::string_view::npos) return std::nullopt;
  // libidn2's tables predate Unicode 15.1, where U+1E9E (capital sharp s)
  // came to map to U+00DF rather than to "ss". Mapping it first keeps a host
  // with it from turning into a different one.
  std::string input;
  for (std::size_t i = 0; i < domain.size(); ++i) {
    if (domain.substr(i).starts_with(capital_sharp_s)) {
      input += small_sharp_s;
      i += capital_sharp_s.size() - 1;
    } else {
      input += domain[i];
    }
  }
  char* output = nullptr;
  const int rc = idn2_lookup_u8(reinterpret_cast<const std::uint8_t*>(input.c_str()),
                                reinterpret_cast<std::uint8_t**>(&output),
                                IDN2_NONTRANSITIONAL);
  const std::unique_ptr<char, decltype(&idn2_free)> owned(output, &idn2_free);
  if (rc != IDN2_OK || output == nullptr) return std::nullopt;
  return std::string(output);
}

}  // namespace shell::url
