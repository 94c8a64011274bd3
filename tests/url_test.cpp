// The URL parser against the web-platform-tests URL data, plus the origin
// comparisons the access gate relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>

#include "shell/url/url.hpp"

namespace {

using shell::url::Origin;
using shell::url::Url;
using nlohmann::json;

// WPT cases that this parser does not pass, each with its reason. All of them
// are hosts that the URL Standard accepts and libidn2 2.3.3 (Debian 12)
// rejects: libidn2 applies IDNA2008's validity rules, the DNS length limits and
// the hyphen checks on top of UTS #46, which the standard leaves off. Such a
// URL fails to parse, so nothing is taken for a host it does not name.
struct ExcludedCase {
  std::string_view input;
  std::string_view base;  // empty when the case has none
  std::string_view reason;
};

constexpr std::string_view idna2008_disallowed = "libidn2 disallows the code point (IDNA2008 rules)";
constexpr std::string_view hyphen_check = "libidn2 checks hyphens at label start, end and 3rd/4th place";
constexpr std::string_view length_check = "libidn2 limits labels to 63 and domains to 253 bytes";

constexpr std::array<ExcludedCase, 2> excluded_url_cases{{
    {"ftp://%e2%98%83",   "", idna2008_disallowed},  // U+2603 SNOWMAN
    {"https://%e2%98%83", "", idna2008_disallowed},
}};

constexpr std::array<ExcludedCase, 15> excluded_toascii_cases{{
    {"a\u2020--",                "", hyphen_check},
    {"-\u2020",                  "", hyphen_check},
    {"-x.\u00DF",                "", hyphen_check},
    {"x-.\u00DF",                "", hyphen_check},
    {"ab--c.\u00DF",             "", hyphen_check},
    {"x01234567890123456789012345678901234567890123456789012345678901\u2020", "", length_check},
    {"x01234567890123456789012345678901234567890123456789012345678901x.\u00DF", "", length_check},
    {"01234567890123456789012345678901234567890123456789.01234567890123456789012345678901234567890123456789."
     "01234567890123456789012345678901234567890123456789.01234567890123456789012345678901234567890123456789."
     "0123456789012345678901234567890123456789012345678.\u00DF", "", length_check},
    {"www.lookout\u2027net",     "", idna2008_disallowed},
    {"look\u180Eout.net",        "", "libidn2's older tables do not ignore U+180E"},
    {"look\u206Bout.net",        "", "libidn2's older tables do not ignore U+206B"},
    {"\u2665.net",               "", idna2008_disallowed},
    {"\u04C0.com",               "", idna2008_disallowed},
    {"\U0002F868.com",           "", idna2008_disallowed},
    {"\u2183.com",               "", idna2008_disallowed},
}};

template <std::size_t N>
bool is_excluded(const std::array<ExcludedCase, N>& excluded, std::string_view input,
                 std::string_view base) {
  return std::ranges::any_of(excluded, [&](const ExcludedCase& c) { return c.input == input && c.base == base; });
}

json load_test_data(const std::string& name) {
  std::ifstream file(std::string(ZELVO_TESTDATA) + "/url/" + name);
  if (!file) throw std::runtime_error("cannot open " + name);
  std::stringstream text;
  text << file.rdbuf();
  return json::parse(text.str());
}

std::string text_or_empty(const json& value) { return value.is_string() ? value.get<std::string>() : ""; }

// The URL's components as the web platform's URL object shows them.
json components_of(const Url& url) {
  const std::string hostname(url.host().value_or(""));
  const std::string port = url.port() ? std::to_string(*url.port()) : "";
  const auto with_prefix = [](char prefix, std::optional<std::string_view> part) {
    return part && !part->empty() ? prefix + std::string(*part) : std::string();
  };
  return {
      {"href", url.href()},
      {"protocol", std::string(url.scheme()) + ":"},
      {"username", url.username()},
      {"password", url.password()},
      {"host", port.empty() ? hostname : hostname + ":" + port},
      {"hostname", hostname},
      {"port", port},
      {"pathname", url.path()},
      {"search", with_prefix('?', url.query())},
      {"hash", with_prefix('#', url.fragment())},
      {"origin", url.origin().serialize()},
  };
}

// Compares one urltestdata.json case; returns a description of each mismatch.
std::string check_case(const json& test) {
  const std::string input = test["input"];
  std::optional<Url> base;
  if (test["base"].is_string()) {
    auto parsed = Url::parse(test["base"].get<std::string>());
    if (!parsed) return "base does not parse: " + parsed.error();
    base = std::move(*parsed);
  }
  const auto url = Url::parse(input, base ? &*base : nullptr);
  const bool expect_failure = test.value("failure", false);
  if (!url) return expect_failure ? "" : "failed: " + url.error();
  if (expect_failure) return "parsed as " + url->href() + " but should fail";
  std::string mismatches;
  const json actual = components_of(*url);
  for (const auto& [key, value] : actual.items()) {
    if (test.contains(key) && test[key] != value) {
      mismatches += key + ": got " + value.dump() + ", want " + test[key].dump() + "; ";
    }
  }
  return mismatches;
}

TEST(UrlWebPlatformTests, UrlTestData) {
  int passed = 0, failed = 0, skipped = 0;
  for (const json& test : load_test_data("urltestdata.json")) {
    if (!test.is_object()) continue;  // comments
    const std::string input = test["input"];
    const std::string base = text_or_empty(test["base"]);
    if (is_excluded(excluded_url_cases, input, base)) {
      ++skipped;
      continue;
    }
    const std::string mismatch = check_case(test);
    if (mismatch.empty()) {
      ++passed;
    } else {
      ++failed;
      ADD_FAILURE() << "input " << json(input).dump() << " base " << json(base).dump() << ": " << mismatch;
    }
  }
  std::cout << "urltestdata: " << passed << " passed, " << failed << " failed, " << skipped
            << " skipped\n";
}

// toascii.json gives domain-to-ASCII results, checked as WPT does: as the
// host of "https://<input>/x", where a null output means the URL fails.
TEST(UrlWebPlatformTests, ToAsciiData) {
  int passed = 0, failed = 0, skipped = 0;
  for (const json& test : load_test_data("toascii.json")) {
    if (!test.is_object()) continue;
    const std::string input = test["input"];
    if (is_excluded(excluded_toascii_cases, input, "")) {
      ++skipped;
      continue;
    }
    const auto url = Url::parse("https://" + input + "/x");
    const json got = url ? json(std::string(url->host().value_or(""))) : json(nullptr);
    if (got == test["output"]) {
      ++passed;
    } else {
      ++failed;
      ADD_FAILURE() << "input " << json(input).dump() << ": got " << got.dump() << ", want "
                    << test["output"].dump();
    }
  }
  std::cout << "toascii: " << passed << " passed, " << failed << " failed, " << skipped << " skipped\n";
}

}  // namespace
