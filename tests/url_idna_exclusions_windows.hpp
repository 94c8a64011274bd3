// Included by url_test.cpp in the Windows build, whose domain-to-ASCII is the
// system's IdnToAscii, as Wine provides it when the tests run here. Wine
// converts by IDNA2003 rules: it maps the deviation characters (ß, ς, ZERO
// WIDTH JOINER and NON-JOINER) away, which the conversion answers by refusing
// the domain; it applies the DNS length and hyphen limits; its tables refuse
// some code points UTS #46 maps or ignores; and it does not apply the bidi
// rule, so two domains the standard refuses are converted.

constexpr std::string_view deviation_refused = "the system maps a deviation character away, so it is refused";
constexpr std::string_view hyphen_check = "the system checks hyphens at label start and end";
constexpr std::string_view length_check = "the system limits labels to 63 and domains to 255 bytes";
constexpr std::string_view tables_refuse = "the system's tables refuse the code point";
constexpr std::string_view bidi_unchecked = "the system does not apply the bidi rule, and converts it";

constexpr std::array<ExcludedCase, 1> excluded_url_cases{{
    {"https://fa\u00DF.ExAmPlE/", "", deviation_refused},
}};

constexpr std::array<ExcludedCase, 24> excluded_toascii_cases{{
    {"a\u2020--",                "", hyphen_check},
    {"-x.\u00DF",                "", deviation_refused},
    {"x-.\u00DF",                "", deviation_refused},
    {"x..\u00DF",                "", deviation_refused},
    {"xn--zca.\u00DF",           "", deviation_refused},
    {"ab--c.\u00DF",             "", deviation_refused},
    {"\u064Aa",                  "", bidi_unchecked},
    {"\u0DC1\u0DCA\u200D\u0DBB\u0DD3", "", deviation_refused},
    {"\u0646\u0627\u0645\u0647\u200C\u0627\u06CC", "", deviation_refused},
    {"x01234567890123456789012345678901234567890123456789012345678901\u2020", "", length_check},
    {"x01234567890123456789012345678901234567890123456789012345678901x.\u00DF", "", length_check},
    {"01234567890123456789012345678901234567890123456789.01234567890123456789012345678901234567890123456789."
     "01234567890123456789012345678901234567890123456789.01234567890123456789012345678901234567890123456789."
     "0123456789012345678901234567890123456789012345678.\u00DF", "", deviation_refused},
    {"fa\u00DF.de",              "", deviation_refused},
    {"\u03B2\u03CC\u03BB\u03BF\u03C2.com", "", deviation_refused},
    {"\u0DC1\u0DCA\u200D\u0DBB\u0DD3.com", "", deviation_refused},
    {"\u0646\u0627\u0645\u0647\u200C\u0627\u06CC.com", "", deviation_refused},
    {"look\u180Eout.net",        "", tables_refuse},
    {"look\u206Bout.net",        "", tables_refuse},
    {"look\u05BEout.net",        "", bidi_unchecked},
    {"\u04C0.com",               "", tables_refuse},
    {"\U0002F868.com",           "", tables_refuse},
    {"\u2183.com",               "", tables_refuse},
    {"\u1E9E.com",               "", deviation_refused},
    {"\u1E9E.foo.com",           "", deviation_refused},
}};

// Refused here (a deviation character), so it names no origin at all; the
// Windows domain-to-ASCII test checks that it never becomes "ss.com".
constexpr std::array<ExcludedCase, 1> excluded_origin_pages{{
    {"https://\u1E9E.com/", "", deviation_refused},
}};
