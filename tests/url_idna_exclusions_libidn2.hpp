// Included by url_test.cpp in the build whose domain-to-ASCII is libidn2's.
//
// All of them are hosts that the URL Standard accepts and libidn2 2.3.3 (Debian 12)
// rejects: libidn2 applies IDNA2008's validity rules, the DNS length limits and
// the hyphen checks on top of UTS #46, which the standard leaves off. Such a
// URL fails to parse, so nothing is taken for a host it does not name.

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

// Origin cases whose page does not parse with this IDNA library: none.
constexpr std::array<ExcludedCase, 0> excluded_origin_pages{};
