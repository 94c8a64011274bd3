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

// Whether two pages share an origin decides which pages count as the
// application's own, so the ways a URL can name the same or another origin
// are checked here one by one.
struct OriginCase {
  std::string_view page;
  std::string_view frontend;
  bool same;
  std::string_view page_origin;  // serialized origin of `page`
};

constexpr std::array origin_cases = std::to_array<OriginCase>({
    // page                               frontend                   same   page origin
    {"https://h/any/path?q#f",            "https://h/",              true,  "https://h"},
    {"https://h:443/",                    "https://h/",              true,  "https://h"},
    {"https://h:0443/",                   "https://h/",              true,  "https://h"},
    {"https://evil@h/",                   "https://h/",              true,  "https://h"},
    {"https://h:pw@h/",                   "https://h/",              true,  "https://h"},
    {"https://h@evil/",                   "https://h/",              false, "https://evil"},
    {"https://h:443@evil/",               "https://h/",              false, "https://evil"},
    {"https://h\\@evil/",                 "https://h/",              true,  "https://h"},
    {"https://H/",                        "https://h/",              true,  "https://h"},
    {"https://%68/",                      "https://h/",              true,  "https://h"},
    {"https://\uFF48/",                   "https://h/",              true,  "https://h"},
    {"https://h%2Eevil/",                 "https://h/",              false, "https://h.evil"},
    {"https://h.evil/",                   "https://h/",              false, "https://h.evil"},
    {"https://evil.h/",                   "https://h/",              false, "https://evil.h"},
    {"https://h./",                       "https://h/",              false, "https://h."},
    {"https://h:8443/",                   "https://h/",              false, "https://h:8443"},
    {"https://h:8443/",                   "https://h:8443/",         true,  "https://h:8443"},
    {"http://h/",                         "https://h/",              false, "http://h"},
    {"http://h:443/",                     "https://h/",              false, "http://h:443"},
    {"wss://h/",                          "https://h/",              false, "wss://h"},
    {"https://[::1]/",                    "https://[0:0::0001]:443/", true, "https://[::1]"},
    {"https://[::1]/",                    "https://[::2]/",          false, "https://[::1]"},
    {"https://[::ffff:127.0.0.1]/",       "https://[::ffff:7f00:1]/", true, "https://[::ffff:7f00:1]"},
    {"https://0x7f.1/",                   "https://127.0.0.1/",      true,  "https://127.0.0.1"},
    {"https://\u1E9E.com/",               "https://ss.com/",         false, "https://xn--zca.com"},
    {"blob:https://h/0-1",                "https://h/",              true,  "https://h"},
    {"blob:https://evil/0-1",             "https://h/",              false, "https://evil"},
    {"data:text/html,x",                  "https://h/",              false, "null"},
    {"file:///h/",                        "https://h/",              false, "null"},
    {"h:/",                               "https://h/",              false, "null"},
});

TEST(UrlOrigin, SameOriginAsFrontend) {
  for (const OriginCase& c : origin_cases) {
    const auto page = Url::parse(c.page);
    const auto frontend = Url::parse(c.frontend);
    ASSERT_TRUE(page.has_value()) << c.page << ": " << page.error();
    ASSERT_TRUE(frontend.has_value()) << c.frontend << ": " << frontend.error();
    EXPECT_EQ(page->origin().same_origin(frontend->origin()), c.same) << c.page << " vs " << c.frontend;
    EXPECT_EQ(frontend->origin().same_origin(page->origin()), c.same) << c.frontend << " vs " << c.page;
    EXPECT_EQ(page->origin().serialize(), c.page_origin) << c.page;
  }
}

TEST(UrlOrigin, OpaqueOriginIsNoOriginsSameOrigin) {
  for (const std::string_view input : {"data:text/html,x", "file:///a", "about:blank", "blob:nothing"}) {
    const auto url = Url::parse(input);
    ASSERT_TRUE(url.has_value()) << input;
    EXPECT_TRUE(url->origin().opaque) << input;
    EXPECT_FALSE(url->origin().same_origin(url->origin())) << input;
  }
  EXPECT_FALSE(Origin{}.same_origin(Origin{}));
}

TEST(UrlOrigin, PortIsAbsentOnlyForTheDefaultPort) {
  const auto defaulted = Url::parse("https://h:443/");
  const auto explicit_port = Url::parse("http://h:443/");
  ASSERT_TRUE(defaulted && explicit_port);
  EXPECT_EQ(defaulted->port(), std::nullopt);
  EXPECT_EQ(defaulted->origin().port, std::nullopt);
  EXPECT_EQ(explicit_port->port(), 443);
  EXPECT_EQ(explicit_port->origin().port, 443);
}

// Absent and empty components read differently, which the WPT data (written
// in terms of the web's URL object) cannot tell apart.
struct ComponentCase {
  std::string_view input;
  std::optional<std::string_view> host, query, fragment;
  std::string_view path;
  bool opaque_path;
};

constexpr std::array component_cases = std::to_array<ComponentCase>({
    // input                              host           query          fragment      path       opaque
    {"https://h/?minimal=1",              "h",           "minimal=1",   std::nullopt, "/",       false},
    {"https://h/?",                       "h",           "",            std::nullopt, "/",       false},
    {"https://h/#",                       "h",           std::nullopt,  "",           "/",       false},
    {"https://u:p@h:1/a/b?q#f",           "h",           "q",           "f",          "/a/b",    false},
    {"file:///p",                         "",            std::nullopt,  std::nullopt, "/p",      false},
    {"mailto:a@b?x#y",                    std::nullopt,  "x",           "y",          "a@b",     true},
    {"non-special:/.//p",                 std::nullopt,  std::nullopt,  std::nullopt, "//p",     false},
    {"non-special://",                    "",            std::nullopt,  std::nullopt, "",        false},
});

TEST(UrlComponents, AbsentAndEmptyStayApart) {
  for (const ComponentCase& c : component_cases) {
    const auto url = Url::parse(c.input);
    ASSERT_TRUE(url.has_value()) << c.input << ": " << url.error();
    EXPECT_EQ(url->host(), c.host) << c.input;
    EXPECT_EQ(url->query(), c.query) << c.input;
    EXPECT_EQ(url->fragment(), c.fragment) << c.input;
    EXPECT_EQ(url->path(), c.path) << c.input;
    EXPECT_EQ(url->has_opaque_path(), c.opaque_path) << c.input;
  }
}

TEST(UrlComponents, ParsedUrlServesAsBase) {
  const auto base = Url::parse("https://u:p@h:8443/a/b?q#f");
  ASSERT_TRUE(base.has_value());
  const auto resolved = Url::parse("../c?r", &*base);
  ASSERT_TRUE(resolved.has_value());
  EXPECT_EQ(resolved->href(), "https://u:p@h:8443/c?r");
  EXPECT_TRUE(resolved->origin().same_origin(base->origin()));
}

// A failure names the validation error that stopped the parser.
struct FailureCase {
  std::string_view input;
  std::string_view error;
};

constexpr std::array failure_cases = std::to_array<FailureCase>({
    {"no scheme",               "missing-scheme-non-relative-URL"},
    {"https://u@/",             "host-missing"},
    {"https://h:65536/",        "port-out-of-range"},
    {"https://h:8a/",           "port-invalid"},
    {"https://[::1/",           "IPv6-unclosed"},
    {"https://[1:2::3::4]/",    "IPv6-multiple-compression"},
    {"https://[1:2:3]/",        "IPv6-too-few-pieces"},
    {"https://[::1.2.3]/",      "IPv4-in-IPv6-too-few-parts"},
    {"https://1.2.3.256/",      "IPv4-out-of-range-part"},
    {"https://1.2.3.4.5/",      "IPv4-too-many-parts"},
    {"https://a.0x/x.1/",       "IPv4-non-numeric-part"},
    {"https://a%20b/",          "domain-invalid-code-point"},
    {"https://a%ff/",           "domain-to-ASCII"},
    {"non-special://a<b/",      "host-invalid-code-point"},
});

TEST(UrlFailure, NamesTheValidationError) {
  for (const FailureCase& c : failure_cases) {
    const auto url = Url::parse(c.input);
    ASSERT_FALSE(url.has_value()) << c.input << " parsed as " << url->href();
    EXPECT_EQ(url.error(), c.error) << c.input;
  }
}

}  // namespace
