/*
 * Parses and serializes URL hosts. parse_host picks the kind of host: a bracketed IPv6 address
 * goes to parse_ipv6 and serialize_ipv6, a non-special scheme gets an opaque host that is only
 * percent-encoded, and anything else is percent-decoded, passed through domain_to_ascii and, when
 * its last label looks numeric, parsed again as IPv4. Each parser returns either a value or the
 * name of the validation error that stopped it, and parse_host returns that name unchanged.
 */
#include "shell/url/host.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <optional>
#include <vector>

#include "shell/url/ascii.hpp"
#include "shell/url/percent_encode.hpp"
#include "shell/url/uts46.hpp"

namespace shell::url {

namespace {

using Ipv6Address = std::array<std::uint16_t, 8>;

// Code points that never stand in a host; a domain also excludes C0 controls,
// '%' and DEL.
constexpr std::string_view forbidden_host_code_points = {"\0\t\n\r #/:<>?@[\\]^|", 17};

// The constant above gives its length explicitly because it starts with NUL, which would otherwise
// end the literal at once.
bool is_forbidden_host_code_point(char c) {
  return forbidden_host_code_points.find(c) != std::string_view::npos;
}

bool is_forbidden_domain_code_point(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return is_forbidden_host_code_point(c) || byte <= 0x1F || c == '%' || byte == 0x7F;
}

// Always returns at least one part. Empty parts are kept: "a..b." gives "a", "", "b", "".
std::vector<std::string_view> split_on_dots(std::string_view input) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t dot = input.find('.');
    parts.push_back(input.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    input.remove_prefix(dot + 1);
  }
}

// The IPv4 number parser: decimal, octal with a leading "0" or hexadecimal
// with a leading "0x". Values beyond 2^32 are clamped there, which is enough
// to reject them.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  // A leading "0x" with no digits after it leaves the input empty, and the loop below then gives
  // 0, so "0x" parses as zero.
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  // A single "0" stays decimal because the octal and hex prefixes need at least two characters.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  // Clamping at 2^33 stops overflow (at most 2^33 * 16 before the min) and still keeps the value
  // above every allowed limit.
  constexpr std::uint64_t clamp = std::uint64_t{1} << 33;
  std::uint64_t value = 0;
  for (const char c : input) {
    const bool is_digit = radix == 16 ? is_ascii_hex_digit(c)
                                      : is_ascii_digit(c) && static_cast<unsigned>(c - '0') < radix;
    if (!is_digit) return std::nullopt;
    // hex_digit_value also works for decimal and octal digits, so one formula covers all three
    // bases.
    value = std::min(value * radix + hex_digit_value(c), clamp);
  }
  return value;
}

bool ends_in_a_number(std::string_view domain) {
  std::vector<std::string_view> parts = split_on_dots(domain);
  // A single trailing dot is ignored, so "1.2.3.4." still ends in a number, while a domain that is
  // just "" does not.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  // Checked before parse_ipv4_number so that a long run of decimal digits counts even when it
  // overflows.
  if (!last.empty() && std::ranges::all_of(last, is_ascii_digit)) return true;
  return parse_ipv4_number(last).has_value();
}

std::expected<std::uint32_t, std::string> parse_ipv4(std::string_view input) {
  std::vector<std::string_view> parts = split_on_dots(input);
  // As in ends_in_a_number, one trailing empty part is dropped.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::unexpected("IPv4-too-many-parts");
  std::vector<std::uint64_t> numbers;
  for (const std::string_view part : parts) {
    const auto number = parse_ipv4_number(part);
    if (!number) return std::unexpected("IPv4-non-numeric-part");
    numbers.push_back(*number);
  }
  const std::uint64_t last = numbers.back();
  numbers.pop_back();
  // Every part except the last must fit in one byte; the last fills the bytes left. For "127.1"
  // there is one leading number, so the last may be below 2^24, and the address is 1 + (127 <<
  // 24), printed as 127.0.0.1.
  if (std::ranges::any_of(numbers, [](std::uint64_t n) { return n > 255; }) ||
      last >= std::uint64_t{1} << (8 * (4 - numbers.size()))) {
    return std::unexpected("IPv4-out-of-range-part");
  }
  std::uint64_t address = last;
  for (std::size_t i = 0; i < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (shift != 24) out += '.';
    out += std::to_string((address >> shift) & 0xFF);
  }
  return out;
}

// Reads the dotted IPv4 address that ends an IPv6 address into two pieces.
std::expected<void, std::string> parse_ipv4_in_ipv6(std::string_view input, std::size_t& pointer,
                                                    Ipv6Address& address, std::size_t& piece_index) {
  // Reading past the end gives NUL, which never matches '.' or a digit, so the checks below fail
  // at the end.
  const auto at = [&] { return pointer < input.size() ? input[pointer] : '\0'; };
  int numbers_seen = 0;
  while (pointer < input.size()) {
    if (numbers_seen > 0) {
      // Each number after the first must follow a '.', and there can be no fifth number.
      if (at() != '.' || numbers_seen >= 4) return std::unexpected("IPv4-in-IPv6-invalid-code-point");
      ++pointer;
    }
    if (pointer >= input.size() || !is_ascii_digit(at())) {
      return std::unexpected("IPv4-in-IPv6-invalid-code-point");
    }
    std::optional<unsigned> part;
    while (pointer < input.size() && is_ascii_digit(at())) {
      const auto digit = static_cast<unsigned>(at() - '0');
      // part already engaged and equal to 0 means a leading zero such as "01".
      if (part == 0u) return std::unexpected("IPv4-in-IPv6-invalid-code-point");
      part = part.value_or(0) * 10 + digit;
      if (*part > 255) return std::unexpected("IPv4-in-IPv6-out-of-range-part");
      ++pointer;
    }
    address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *part);
    ++numbers_seen;
    if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
  }
  if (numbers_seen != 4) return std::unexpected("IPv4-in-IPv6-too-few-parts");
  return {};
}

std::expected<Ipv6Address, std::string> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  // The code point at the pointer; the end reads as U+0000, which is only
  // ever compared with code points other than U+0000.
  const auto at = [&] { return pointer < input.size() ? input[pointer] : '\0'; };
  const auto at_end = [&] { return pointer >= input.size(); };

  // A leading ':' is allowed only as "::"; it moves to piece 1 and marks the compression there.
  if (at() == ':') {
    if (pointer + 1 >= input.size() || input[pointer + 1] != ':') {
      return std::unexpected("IPv6-invalid-compression");
    }
    pointer += 2;
    compress = ++piece_index;
  }
  while (!at_end()) {
    // Checked before each piece, so a ninth piece is refused even when it is empty.
    if (piece_index == 8) return std::unexpected("IPv6-too-many-pieces");
    if (at() == ':') {
      if (compress) return std::unexpected("IPv6-multiple-compression");
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // At most four hex digits go into one piece; a fifth digit is left unread and fails on the ':'
    // check below.
    while (length < 4 && !at_end() && is_ascii_hex_digit(at())) {
      value = value * 0x10 + hex_digit_value(at());
      ++pointer;
      ++length;
    }
    if (at() == '.') {
      if (length == 0) return std::unexpected("IPv4-in-IPv6-invalid-code-point");
      // Moves the pointer back to the start of the digits just read, because they belong to the
      // dotted IPv4 part and are read again in decimal.
      pointer -= length;
      // The embedded IPv4 address needs two free pieces, 6 and 7.
      if (piece_index > 6) return std::unexpected("IPv4-in-IPv6-too-many-pieces");
      if (auto ok = parse_ipv4_in_ipv6(input, pointer, address, piece_index); !ok) {
        return std::unexpected(ok.error());
      }
      break;
    }
    if (at() == ':') {
      ++pointer;
      // A single trailing ':' after a piece, as in "1:", is an error.
      if (at_end()) return std::unexpected("IPv6-invalid-code-point");
    } else if (!at_end()) {
      return std::unexpected("IPv6-invalid-code-point");
    }
    address[piece_index++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // The pieces written after the compression point are moved to the end of the address, and the
    // gap between stays zero. For "::1", compress is 1 and piece 1 holds 1; one swap moves it to
    // piece 7.
    std::size_t swaps = piece_index - *compress;
    for (piece_index = 7; piece_index != 0 && swaps > 0; --piece_index, --swaps) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
    }
  } else if (piece_index != 8) {
    return std::unexpected("IPv6-too-few-pieces");
  }
  return address;
}

// Appends `value` in lower-case hex without leading zeros.
void append_hex(std::string& out, std::uint16_t value) {
  static constexpr std::string_view digits = "0123456789abcdef";
  int shift = 12;
  while (shift > 0 && (value >> shift) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) out += digits[(value >> shift) & 0xF];
}

// Lower-case hex pieces, with the first longest run of two or more zero
// pieces written as "::".
std::string serialize_ipv6(const Ipv6Address& address) {
  std::optional<std::size_t> compress;
  // Starting at 1 means only runs of two or more zero pieces are compressed; the strict '>' keeps
  // the first of equal runs.
  std::size_t longest = 1;
  for (std::size_t i = 0; i < address.size();) {
    std::size_t run = 0;
    while (i + run < address.size() && address[i + run] == 0) ++run;
    if (run > longest) {
      longest = run;
      compress = i;
    }
    i += std::max<std::size_t>(run, 1);
  }
  std::string out = "[";
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (compress == i) {
      // The preceding piece already wrote its ':', so only one more is needed except at the start.
      // [1,0,0,0,1,0,0,0] prints as "[1::1:0:0:0]".
      out += i == 0 ? "::" : ":";
      i += longest - 1;
      continue;
    }
    append_hex(out, address[i]);
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

std::expected<std::string, std::string> parse_opaque_host(std::string_view input) {
  if (std::ranges::any_of(input, is_forbidden_host_code_point)) {
    return std::unexpected("host-invalid-code-point");
  }
  std::string out;
  // Only C0 controls and bytes above 0x7E are encoded, so other percent escapes in an opaque host
  // stay as written.
  append_percent_encoded(out, input, EncodeSet::c0_control);
  return out;
}

}  // namespace

// Returns the lower-case ASCII form of the domain or the name of the error that stopped it.
std::expected<std::string, std::string> domain_to_ascii(std::string_view domain) {
  std::string ascii;
  const bool is_ascii =
      std::ranges::all_of(domain, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (is_ascii) {
    // An ASCII domain is only lower-cased, "xn--" labels included: their
    // Punycode is not checked when the domain is not parsed strictly.
    ascii.resize(domain.size());
    std::ranges::transform(domain, ascii.begin(), ascii_lower);
  } else {
    auto converted = uts46_to_ascii(domain);
    // Any failure from the UTS #46 conversion is reported with this one error name.
    if (!converted) return std::unexpected("domain-to-ASCII");
    ascii = std::move(*converted);
  }
  // An empty result, whether from empty input or from the conversion, is not a domain.
  if (ascii.empty()) return std::unexpected("domain-to-ASCII");
  if (std::ranges::any_of(ascii, is_forbidden_domain_code_point)) {
    return std::unexpected("domain-invalid-code-point");
  }
  return ascii;
}

std::expected<std::string, std::string> parse_host(std::string_view input, bool opaque) {
  if (input.starts_with('[')) {
    // A lone "[" or text without the closing bracket is not an IPv6 host.
    if (input.size() < 2 || !input.ends_with(']')) return std::unexpected("IPv6-unclosed");
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::unexpected(address.error());
    return serialize_ipv6(*address);
  }
  if (opaque) return parse_opaque_host(input);
  // Percent-decoding can produce bytes that are not valid UTF-8, so they become U+FFFD before the
  // domain conversion.
  const std::string domain = replace_invalid_utf8(percent_decode(input));
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return ascii;
  if (!ends_in_a_number(*ascii)) return ascii;
  const auto address = parse_ipv4(*ascii);
  if (!address) return std::unexpected(address.error());
  return serialize_ipv4(*address);
}

}  // namespace shell::url
