#include "context/default_window_icon.hpp"

#include <iterator>

namespace zelvo {
namespace {

// Left unsized so that a generated file of the wrong length fails the
// static_assert instead of being padded with zeros.
constexpr std::uint8_t kPixels[] = {
#include "default_window_icon_pixels.inc"
};
static_assert(std::size(kPixels) == kDefaultWindowIconBytes);

}  // namespace

std::span<const std::uint8_t, kDefaultWindowIconBytes> default_window_icon_rgba() {
  return std::span<const std::uint8_t, kDefaultWindowIconBytes>(kPixels);
}

}  // namespace zelvo
