// Domain-to-ASCII as each build's IDNA library gives it: whatever the
// library, a domain becomes its own ASCII form or is refused, never the
// ASCII form of another domain.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "shell/url/uts46.hpp"

namespace {

using shell::url::uts46_to_ascii;

struct Conversion {
  std::string_view domain;
  std::string_view ascii;
};

TEST(Uts46ToAscii, MapsAndEncodesPlainInternationalDomains) {
  constexpr Conversion cases[] = {
      {"b\u00FCcher.de",      "xn--bcher-kva.de"},
      {"B\u00DCCHER.DE",      "xn--bcher-kva.de"},
      {"\uFF48.com",          "h.com"},  // FULLWIDTH LATIN SMALL LETTER H
      {"\u4E2D\u6587.example", "xn--fiq228c.example"},
  };
  for (const auto& c : cases) EXPECT_EQ(uts46_to_ascii(c.domain), std::optional<std::string>(c.ascii)) << c.domain;
}

TEST(Uts46ToAscii, RefusesWhatIsNoDomain) {
  constexpr std::string_view cases[] = {
      std::string_view("a\0b.com", 7),
      "\xff.com",          // not UTF-8
      "\xc3.com",          // truncated sequence
  };
  for (auto domain : cases) EXPECT_EQ(uts46_to_ascii(domain), std::nullopt) << domain;
}

// Nontransitional processing keeps ß, ς and the joiners; a library that maps
// them away (as IDNA2003 did) would turn "faß.de" into "fass.de", another
// domain with another owner.
TEST(Uts46ToAscii, DeviationCharactersAreKeptOrTheDomainIsRefused) {
  constexpr Conversion cases[] = {
      {"fa\u00DF.de",                      "xn--fa-hia.de"},
      {"\u1E9E.com",                       "xn--zca.com"},
      {"\u03B2\u03CC\u03BB\u03BF\u03C2.com", "xn--nxasmm1c.com"},
      {"\u0DC1\u0DCA\u200D\u0DBB\u0DD3",   "xn--10cl1a0b660p"},
      {"\u0646\u0627\u0645\u0647\u200C\u0627\u06CC", "xn--mgba3gch31f060k"},
  };
  for (const auto& c : cases) {
    const auto ascii = uts46_to_ascii(c.domain);
    if (ascii) {
      EXPECT_EQ(*ascii, c.ascii) << c.domain;
    }
  }
}

}  // namespace
