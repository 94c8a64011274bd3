#pragma once
// The host parser and serializer of the WHATWG URL Standard.

#include <expected>
#include <string>
#include <string_view>

namespace shell::url {

// Parses `input` (UTF-8, percent-encoded as it stands in a URL) as the host of
// a URL with a special scheme (domain, IPv4 or IPv6 address) or, when
// `opaque`, of a URL with another scheme (IPv6 address or opaque host).
// Returns the serialized host, or the name of the validation error that made
// the input no host.
std::expected<std::string, std::string> parse_host(std::string_view input, bool opaque);

// The standard's "domain to ASCII" (not strict), followed by its check for
// forbidden domain code points.
std::expected<std::string, std::string> domain_to_ascii(std::string_view domain);

}  // namespace shell::url
