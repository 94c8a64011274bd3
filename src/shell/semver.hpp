#pragma once
// Versions by Semantic Versioning 2.0.0.

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers
  std::vector<std::string> build;        // build metadata identifiers

  // MAJOR.MINOR.PATCH, then an optional "-" with pre-release identifiers and
  // an optional "+" with build metadata, and nothing after them. A number
  // beyond 64 bits is refused rather than wrapped.
  static std::expected<SemVer, std::string> parse(std::string_view text);

  // Equality as precedence has it: build metadata does not count.
  bool operator==(const SemVer& other) const { return (*this <=> other) == 0; }
  // Precedence. Weak: versions of equal precedence may still differ in their
  // build metadata, so they are equivalent rather than the same.
  std::weak_ordering operator<=>(const SemVer& other) const;

  std::string to_string() const;
};

}  // namespace shell
