/*
 * Checks shell::SemVer against shared lists of valid and invalid strings, then against the fields
 * of one full version, precedence and equality. Valid strings must parse and print back unchanged,
 * invalid ones must fail with a diagnostic that quotes them, and ordering is a weak ordering in
 * which build metadata never counts.
 */
#include "shell/semver.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <compare>
#include <fstream>
#include <type_traits>

namespace {

// Reads the JSON object holding the "valid" and "invalid" arrays from the test data folder; an
// unreadable file leaves the stream empty, and nlohmann::json::parse then throws, failing the
// test.
nlohmann::json load_semver_lists() {
  std::ifstream in(ZELVO_TESTDATA "/semver.json");
  return nlohmann::json::parse(in);
}

// The one valid string whose numbers exceed 64 bits: we hold major, minor and
// patch as unsigned 64-bit numbers, so it is refused instead of wrapped.
constexpr std::string_view kBeyond64Bits = "99999999999999999999999.999999999999999999.99999999999999999";

TEST(SemVer, AcceptsEveryValidStringThatFitsIn64Bits) {
  const auto lists = load_semver_lists();
  for (const auto& text : lists["valid"]) {
    auto s = text.get<std::string>();
    auto parsed = shell::SemVer::parse(s);
    if (s == kBeyond64Bits) {
      ASSERT_FALSE(parsed) << s;
      EXPECT_NE(parsed.error().find("64 bits"), std::string::npos);
      continue;
    }
    ASSERT_TRUE(parsed) << s << ": " << parsed.error();
    EXPECT_EQ(parsed->to_string(), s);
  }
}

// Each diagnostic must contain the refused text itself; the two extra cases show that a separator
// with nothing after it is refused.
TEST(SemVer, RefusesEveryInvalidStringWithADiagnostic) {
  const auto lists = load_semver_lists();
  for (const auto& text : lists["invalid"]) {
    auto s = text.get<std::string>();
    auto parsed = shell::SemVer::parse(s);
    ASSERT_FALSE(parsed) << s;
    EXPECT_NE(parsed.error().find(s), std::string::npos) << parsed.error();
  }
  EXPECT_FALSE(shell::SemVer::parse("1.0.0-"));
  EXPECT_FALSE(shell::SemVer::parse("1.0.0+"));
}

// Pre-release and build text are split at each dot into separate identifiers.
TEST(SemVer, FieldsOfAFullVersion) {
  auto v = shell::SemVer::parse("1.2.3-rc.1+build.5");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 1u);
  EXPECT_EQ(v->minor, 2u);
  EXPECT_EQ(v->patch, 3u);
  EXPECT_EQ(v->pre_release, (std::vector<std::string>{"rc", "1"}));
  EXPECT_EQ(v->build, (std::vector<std::string>{"build", "5"}));
}

TEST(SemVer, PrecedenceFollowsTheStandardsExample) {
  const char* ordered[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                           "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0",
                           "2.0.0", "2.1.0", "2.1.1"};
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    auto a = shell::SemVer::parse(ordered[i]), b = shell::SemVer::parse(ordered[i + 1]);
    ASSERT_TRUE(a && b);
    EXPECT_LT(*a, *b) << ordered[i] << " < " << ordered[i + 1];
  }
}

// Equal precedence does not make two versions the same value, so the order
// may not claim substitutability.
static_assert(std::is_same_v<std::compare_three_way_result_t<shell::SemVer>, std::weak_ordering>);

// Versions differing only after the plus sign compare equal, while a pre-release still sets
// 1.0.0-a apart from 1.0.0.
TEST(SemVer, BuildMetadataDoesNotAffectEquality) {
  EXPECT_EQ(*shell::SemVer::parse("1.0.0+a"), *shell::SemVer::parse("1.0.0+b"));
  EXPECT_NE(*shell::SemVer::parse("1.0.0-a"), *shell::SemVer::parse("1.0.0"));
}

}  // namespace
