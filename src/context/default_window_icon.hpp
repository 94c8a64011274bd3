#pragma once
// The window's small (caption) icon: a clock on a dark tile, compiled into
// the program as raw pixels.

#include <cstddef>
#include <cstdint>
#include <span>

namespace zelvo {

inline constexpr std::uint32_t kDefaultWindowIconWidth = 32;
inline constexpr std::uint32_t kDefaultWindowIconHeight = 32;
inline constexpr std::size_t kDefaultWindowIconBytes =
    std::size_t{kDefaultWindowIconWidth} * kDefaultWindowIconHeight * 4;

// The pixels in the program image, referenced in place: rows from the top,
// each row from the left, each pixel red, green, blue, alpha; no header.
std::span<const std::uint8_t, kDefaultWindowIconBytes> default_window_icon_rgba();

}  // namespace zelvo
