/*
 * Encodes bytes as Z85 text and draws the invoke key by encoding 16 bytes from the platform random
 * source. A failing random source stops the process through platform::fatal.
 */
#include "startup/invoke_key.hpp"

#include "platform/fatal.hpp"
#include "platform/platform.hpp"

#include <array>
#include <cstdint>

namespace zelvo {
namespace {

constexpr std::size_t group_bytes = 4;
constexpr std::size_t group_characters = 5;

// 85^4, 85^3, 85^2, 85, 1: the weight of each character of a group.
constexpr std::array<std::uint32_t, group_characters> digit_weights{52'200'625, 614'125, 7'225, 85, 1};

std::uint32_t read_big_endian(std::span<const std::byte> group) {
  std::uint32_t value = 0;
  // Each byte is shifted in from the right, so the group's first byte ends most significant; four
  // bytes fill exactly 32 bits.
  for (std::byte b : group) value = (value << 8) | std::to_integer<std::uint32_t>(b);
  return value;
}

}  // namespace

std::expected<std::string, std::string> encode_z85(std::span<const std::byte> bytes) {
  if (bytes.size() % group_bytes != 0) {
    return std::unexpected("Z85 input of " + std::to_string(bytes.size()) + " bytes is not a multiple of 4");
  }
  std::string text;
  text.reserve(bytes.size() / group_bytes * group_characters);
  for (std::size_t at = 0; at < bytes.size(); at += group_bytes) {
    const std::uint32_t value = read_big_endian(bytes.subspan(at, group_bytes));
    // Example: value 85 yields digits 0,0,0,1,0, since 85/85%85 is 1 and 85/1%85 is 0. The first
    // digit never exceeds 82, because 2^32-1 divided by 85^4 is 82.
    for (std::uint32_t weight : digit_weights) text.push_back(z85_alphabet[value / weight % 85]);
  }
  return text;
}

InvokeKey draw_invoke_key() {
  std::array<std::byte, invoke_key_random_bytes> random{};
  if (auto filled = platform::fill_random(random); !filled) {
    platform::fatal("unable to draw the invoke key: " + filled.error().describe());
  }
  return *encode_z85(random);  // 16 is a multiple of 4
}

}  // namespace zelvo
