// Where well-formed UTF-8 ends and how much of an ill-formed sequence one
// replacement character stands for.

#include "shell/utf8.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct ScanCase {
  const char* name;
  std::string_view bytes;
  std::size_t length;
  bool well_formed;
};

constexpr ScanCase scan_cases[] = {
    {"ASCII",                    "a\xc3",              1, true},
    {"two bytes",                "\xc3\xa9",           2, true},
    {"three bytes, then more",   "\xe2\x82\xac!",      3, true},
    {"four bytes",               "\xf0\x9f\x90\xa2",   4, true},
    {"highest code point",       "\xf4\x8f\xbf\xbf",   4, true},
    {"lone continuation",        "\x80",               1, false},
    {"overlong two bytes",       "\xc0\xaf",           1, false},
    {"overlong three bytes",     "\xe0\x80\xaf",       1, false},
    {"overlong four bytes",      "\xf0\x8f\xbf\xbf",   1, false},
    {"surrogate",                "\xed\xa0\x80",       1, false},
    {"beyond U+10FFFF",          "\xf4\x90\x80\x80",   1, false},
    {"invalid lead",             "\xff",               1, false},
    {"truncated at the end",     "\xe2\x82",           2, false},
    {"cut short by ASCII",       "\xf0\x9f\x90" "a",   3, false},
    {"bad third byte",           "\xe2\x82\xc3",       2, false},
};

TEST(Utf8, ScanFindsTheSequenceOrItsMaximalIllFormedPrefix) {
  for (const auto& c : scan_cases) {
    const auto sequence = shell::utf8::scan_sequence(c.bytes);
    EXPECT_EQ(sequence.length, c.length) << c.name;
    EXPECT_EQ(sequence.well_formed, c.well_formed) << c.name;
  }
}

}  // namespace
