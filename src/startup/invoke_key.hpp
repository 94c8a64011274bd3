#pragma once
// The invoke key: a secret drawn at every start that the page bridge sends
// with each request, so the shell can tell its own bridge from other scripts.

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace zelvo {

// The Z85 alphabet of ZeroMQ RFC 32, in digit order. It holds no double
// quote, single quote or backslash, so a key needs no escaping in a script.
inline constexpr std::string_view z85_alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
static_assert(z85_alphabet.size() == 85);

// Z85 as ZeroMQ RFC 32 defines it: each 4-byte group, read big-endian, becomes
// five characters, most significant first. The input length must be a
// multiple of 4; any other length is refused with a diagnostic.
std::expected<std::string, std::string> encode_z85(std::span<const std::byte> bytes);

inline constexpr std::size_t invoke_key_random_bytes = 16;
inline constexpr std::size_t invoke_key_length = 20;
static_assert(invoke_key_random_bytes / 4 * 5 == invoke_key_length);

using InvokeKey = std::string;

// 16 bytes from the operating system's random-number service, Z85-encoded. A
// failing random-number service is a fatal failure: a key that is not random
// would not protect anything.
InvokeKey draw_invoke_key();

}  // namespace zelvo
