/*
 * Parses, orders and prints semantic versions. SemVer::parse cuts the text at the first '+' and
 * then at the first '-', reads three decimal numbers from the core, and checks the pre-release and
 * build parts with the same identifier splitter; it reports the first problem as text. The
 * ordering compares the three numbers, then pre-release identifiers through compare_identifier,
 * and ignores build metadata. to_string puts the parts back together with join.
 */
#include "shell/semver.hpp"

#include <algorithm>
#include <charconv>
#include <ranges>

namespace shell {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool is_numeric(std::string_view s) { return std::ranges::all_of(s, is_digit); }

std::expected<std::uint64_t, std::string> parse_number(std::string_view s, std::string_view what) {
  // The digit check comes first, so from_chars below can only fail by overflow.
  if (s.empty() || !is_numeric(s)) return std::unexpected(std::string(what) + " is not a number");
  // "0" is accepted, but "007" is refused.
  if (s.size() > 1 && s.front() == '0')
    return std::unexpected(std::string(what) + " has a leading zero");
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  // For example, "18446744073709551616" (2^64) fails here instead of wrapping.
  if (error != std::errc{} || end != s.data() + s.size())
    return std::unexpected(std::string(what) + " does not fit in 64 bits");
  return value;
}

// Splits a dot-separated identifier list, checking each identifier.
std::expected<std::vector<std::string>, std::string> parse_identifiers(std::string_view s,
                                                                       bool pre_release) {
  // An empty part left after "1.2.3-" or "1.2.3+" is refused as well.
  if (s.empty()) return std::unexpected("empty identifier");
  std::vector<std::string> identifiers;
  for (auto part : std::views::split(s, '.')) {
    std::string_view id(part.begin(), part.end());
    if (id.empty()) return std::unexpected("empty identifier");
    if (!std::ranges::all_of(id, is_identifier_char))
      return std::unexpected("invalid character in identifier \"" + std::string(id) + "\"");
    // Only pre-release identifiers made up entirely of digits are checked for leading zeros; "0a"
    // and build metadata "007" are allowed.
    if (pre_release && id.size() > 1 && id.front() == '0' && is_numeric(id))
      return std::unexpected("numeric pre-release identifier with a leading zero");
    identifiers.emplace_back(id);
  }
  return identifiers;
}

// Pre-release identifiers compare numerically when both are numbers, as
// texts otherwise, and a number sorts before a text.
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  bool a_numeric = is_numeric(a), b_numeric = is_numeric(b);
  if (a_numeric && b_numeric) {
    // With leading zeros refused, a longer digit string is the larger number, so "9" < "10" holds
    // without converting to an integer.
    if (auto c = a.size() <=> b.size(); c != 0) return c;
    return a <=> b;
  }
  // For example, "1" < "alpha" whatever the characters.
  if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a <=> b;
}

std::string join(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) {
    if (!out.empty()) out += '.';
    out += id;
  }
  return out;
}

}  // namespace

std::expected<SemVer, std::string> SemVer::parse(std::string_view text) {
  // Every error message is prefixed with the full input text.
  auto fail = [text](const std::string& why) {
    return std::unexpected("invalid semantic version \"" + std::string(text) + "\": " + why);
  };
  std::string_view core = text, pre, build;
  bool has_pre = false, has_build = false;
  // The text is split at '+' first, so '-' inside build metadata stays there: "1.2.3-rc.1+build-7"
  // gives pre-release "rc.1" and build "build-7".
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    build = core.substr(plus + 1);
    core = core.substr(0, plus);
    has_build = true;
  }
  // Only the first '-' splits, so hyphens later on stay inside the pre-release identifiers.
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    pre = core.substr(dash + 1);
    core = core.substr(0, dash);
    has_pre = true;
  }

  SemVer version;
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  const char* names[] = {"major version", "minor version", "patch version"};
  std::size_t index = 0;
  for (auto part : std::views::split(core, '.')) {
    if (index == 3) return fail("more than three version numbers");
    auto number = parse_number(std::string_view(part.begin(), part.end()), names[index]);
    if (!number) return fail(number.error());
    *fields[index++] = *number;
  }
  // Catches "1.2" and other cores with fewer than three numbers.
  if (index != 3) return fail("expected MAJOR.MINOR.PATCH");

  if (has_pre) {
    auto ids = parse_identifiers(pre, true);
    if (!ids) return fail("pre-release: " + ids.error());
    version.pre_release = std::move(*ids);
  }
  if (has_build) {
    auto ids = parse_identifiers(build, false);
    if (!ids) return fail("build metadata: " + ids.error());
    version.build = std::move(*ids);
  }
  return version;
}

std::weak_ordering SemVer::operator<=>(const SemVer& other) const {
  // The std::strong_ordering from the tuple comparison converts to the weak ordering this function
  // returns.
  if (auto c = std::tie(major, minor, patch) <=> std::tie(other.major, other.minor, other.patch); c != 0)
    return c;
  // A version with pre-release identifiers sorts before the release itself.
  if (pre_release.empty() != other.pre_release.empty())
    return pre_release.empty() ? std::weak_ordering::greater : std::weak_ordering::less;
  // Identifiers are compared pairwise up to the shorter list; the first one that differs decides.
  for (std::size_t i = 0; i < std::min(pre_release.size(), other.pre_release.size()); ++i)
    if (auto c = compare_identifier(pre_release[i], other.pre_release[i]); c != 0) return c;
  // When one list is a prefix of the other, the longer one sorts later: 1.0.0-alpha <
  // 1.0.0-alpha.1 < 1.0.0-beta < 1.0.0.
  return pre_release.size() <=> other.pre_release.size();
}

std::string SemVer::to_string() const {
  // Build metadata is printed even though comparison ignores it, so two equal versions can print
  // differently.
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) out += "-" + join(pre_release);
  if (!build.empty()) out += "+" + join(build);
  return out;
}

}  // namespace shell
