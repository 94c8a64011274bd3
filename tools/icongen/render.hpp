#pragma once
// Draws the icon at any size, anti-aliased by supersampling.

#include <cstdint>
#include <vector>

namespace icongen {

// size × size pixels, rows from the top, each pixel red, green, blue, alpha
// (not premultiplied).
std::vector<std::uint8_t> render_icon(int size);

}  // namespace icongen
