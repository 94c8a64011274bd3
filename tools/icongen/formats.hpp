#pragma once
// The file formats the icon is written in.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace icongen {

using Bytes = std::vector<std::uint8_t>;

struct SquareImage {
  int size = 0;
  Bytes rgba;  // size × size pixels, red, green, blue, alpha
};

// An 8-bit RGBA PNG. The same pixels always give the same bytes: no time
// stamp, fixed compression settings.
Bytes encode_png(const SquareImage& image);

// A Windows icon holding each image as a 32-bit PNG entry, in the given order.
Bytes encode_ico(std::span<const SquareImage> images);

// The pixel bytes as the body of a C++ array initializer, one pixel row per
// block of lines.
std::string encode_cpp_bytes(const SquareImage& image);

}  // namespace icongen
