// The icon files and the compiled-in window icon: regenerating them gives the
// committed bytes, the window icon is the described clock on a dark tile, and
// every file is well-formed.

#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "context/default_window_icon.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Root of the project tree, taken from the ZELVO_SOURCE_DIR macro that the build must define.
// Committed files are read relative to it, and freshly generated ones relative to the temporary
// output directory.
const fs::path kSourceDir = ZELVO_SOURCE_DIR;

// Every file the generator writes, relative to the project root.
constexpr std::array<std::string_view, 5> kGeneratedFiles{
    "icons/32x32.png",
    "icons/128x128.png",
    "icons/128x128@2x.png",
    "icons/icon.ico",
    "src/context/default_window_icon_pixels.inc",
};

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty vector, which
// the tests treat as a missing file.
Bytes read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Decodes a little-endian unsigned integer of `width` bytes (1 to 4) starting at `at`, folding
// from the last byte down: bytes 01 02 with width 2 give 0x0201 = 513. Indexing is unchecked, so
// callers must first make sure `at + width` lies within `bytes`.
std::uint32_t read_le(std::span<const std::uint8_t> bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

// Decodes a big-endian 32-bit integer, the byte order PNG uses: bytes 00 00 00 80 give 128. There
// must be at least four bytes from `at`.
std::uint32_t read_be32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// Owns a fresh temporary directory for its lifetime and deletes it, with everything in it, on
// destruction. Copying is disabled, so two objects never remove the same directory.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the trailing XXXXXX of this template in place, which is why the writable
    // buffer of `name` is passed. On failure path_ stays empty, and the test checks for that
    // before using it.
    std::string name = (fs::temp_directory_path() / "zelvo-icongen-XXXXXX").string();
    if (mkdtemp(name.data()) != nullptr) path_ = name;
  }
  ~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing if removal fails. An empty path
    // means nothing was created.
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Runs the icongen tool at the ZELVO_ICONGEN path with the temporary directory as its only
// argument. It then compares every file it wrote with the committed copy, byte for byte.
TEST(IconFiles, RegeneratingGivesTheCommittedBytes) {
  TempDir out;
  ASSERT_FALSE(out.path().empty());
  // Both paths are wrapped in double quotes so that spaces in them survive the shell. std::system
  // returning 0 means the tool exited successfully.
  const std::string command =
      std::string("\"") + ZELVO_ICONGEN + "\" \"" + out.path().string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (std::string_view file : kGeneratedFiles) {
    const Bytes committed = read_file(kSourceDir / file);
    // A missing committed file stops the whole test at once, since an empty read cannot be
    // meaningfully compared.
    ASSERT_FALSE(committed.empty()) << file << " is missing from the source tree";
    // EXPECT lets the loop go on, so every differing file is reported in one run.
    EXPECT_TRUE(committed == read_file(out.path() / file))
        << file << " differs from a fresh run of icongen; rebuild the target "
                   "regenerate_icons and commit the result";
  }
}

// The defaulted <=> compares r, g, b and a in that order and also supplies ==. EXPECT_EQ needs ==,
// and the ordering lets Rgba key the std::map in the frequency count.
struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  auto operator<=>(const Rgba&) const = default;
};

// Exact colours the checks compare against. kClear is fully transparent, and the other three have
// alpha 255.
constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kTile{10, 10, 15, 255};
constexpr Rgba kAmber{255, 213, 39, 255};
constexpr Rgba kGrey{215, 215, 217, 255};

// Reads the pixel at (x, y) from row-major RGBA data 32 pixels wide: (16, 16) starts at byte (16 *
// 32 + 16) * 4 = 2112. Coordinates are not checked and must lie in 0..31.
Rgba pixel(std::span<const std::uint8_t> rgba, int x, int y) {
  const auto at = static_cast<std::size_t>(y * static_cast<int>(zelvo::kDefaultWindowIconWidth) + x) * 4;
  return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

// The one of tile, amber and grey that `colour` is closest to.
Rgba nearest_face_colour(Rgba colour) {
  // Squared distance over RGB only, ignoring alpha. The uint8 channels are promoted to int, so
  // differences can go negative without wrapping.
  const auto distance = [colour](Rgba other) {
    const int dr = colour.r - other.r, dg = colour.g - other.g, db = colour.b - other.b;
    return dr * dr + dg * dg + db * db;
  };
  const std::array palette{kTile, kAmber, kGrey};
  // Picks the palette entry at the smallest distance, so blended pixels count as the colour they
  // are nearest to. On a tie min_element keeps the first entry, so tile wins over amber and amber
  // over grey.
  return *std::ranges::min_element(palette, {}, distance);
}

// The span must cover exactly 32 x 32 pixels of four bytes each, which is 4096 bytes.
TEST(DefaultWindowIcon, IsThirtyTwoSquareRgbaReferencedInPlace) {
  static_assert(zelvo::kDefaultWindowIconWidth == 32 && zelvo::kDefaultWindowIconHeight == 32);
  const auto pixels = zelvo::default_window_icon_rgba();
  EXPECT_EQ(pixels.size(), 32u * 32u * 4u);
  // The same constant bytes every time, not a fresh copy per call.
  EXPECT_EQ(pixels.data(), zelvo::default_window_icon_rgba().data());
}

TEST(DefaultWindowIcon, TellingFactsHold) {
  const auto pixels = zelvo::default_window_icon_rgba();
  EXPECT_EQ(pixel(pixels, 0, 0), kClear);
  EXPECT_EQ(pixel(pixels, 16, 16), kAmber);

  std::map<Rgba, int> counts;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const Rgba p = pixel(pixels, x, y);
      ++counts[p];
      if (p.a == 0) {
        // 3 and 28 are the first and last opaque depths from each side, matching the depth-3 step
        // of the soft-edge test (31 - 3 = 28).
        EXPECT_FALSE(x >= 3 && x <= 28 && y >= 3 && y <= 28)
            << "transparent pixel inside the tile at (" << x << ", " << y << ")";
      }
    }
  }
  // Counts are compared by exact colour, not by nearest colour. On equal counts max_element
  // returns the first entry in the map's Rgba order.
  const auto most_frequent = std::ranges::max_element(
      counts, {}, [](const auto& entry) { return entry.second; });
  EXPECT_EQ(most_frequent->first, kTile);
}

// Along the middle of each side, from the image border inwards: clear, a
// faint rim, the soft edge, then the opaque tile.
TEST(DefaultWindowIcon, TileHasASoftEdge) {
  // The allowed alpha range for the pixel at a given depth.
  struct Step {
    int depth;  // pixels from the image border
    int min_alpha;
    int max_alpha;
  };
  constexpr std::array kSteps{
      Step{0, 0, 0},
      Step{1, 1, 63},
      Step{2, 64, 254},
      Step{3, 255, 255},
  };
  // Where a side's probe line starts on the image border, and the unit step that moves it inwards.
  // The bottom side starts at (10, 31) and steps up, so depth 2 is (10, 29).
  struct Side {
    const char* name;
    int x_at_depth0, y_at_depth0, dx, dy;
  };
  constexpr std::array kSides{
      Side{"top", 10, 0, 0, 1},
      Side{"bottom", 10, 31, 0, -1},
      Side{"left", 0, 21, 1, 0},
      Side{"right", 31, 21, -1, 0},
  };
  const auto pixels = zelvo::default_window_icon_rgba();
  for (const Side& side : kSides) {
    for (const Step& step : kSteps) {
      const Rgba p = pixel(pixels, side.x_at_depth0 + side.dx * step.depth,
                           side.y_at_depth0 + side.dy * step.depth);
      EXPECT_GE(p.a, step.min_alpha) << side.name << " edge, depth " << step.depth;
      EXPECT_LE(p.a, step.max_alpha) << side.name << " edge, depth " << step.depth;
      // Fully transparent pixels carry no meaningful colour, so only pixels with some alpha are
      // checked. Those must be nearest to the tile, so the edge blends tile and not ring or hand
      // colours.
      if (p.a > 0) {
        EXPECT_EQ(nearest_face_colour(p), kTile) << side.name << " edge, depth " << step.depth;
      }
    }
  }
}

// The clock face: a ring open in the upper left, a hand up, a hand towards
// four o'clock, a hub; elsewhere the bare tile.
TEST(DefaultWindowIcon, ShowsTheClockFace) {
  // A pixel to sample, the palette colour it must be nearest to, and a label for failure messages.
  struct Probe {
    int x, y;
    Rgba colour;
    const char* what;
  };
  constexpr std::array kProbes{
      Probe{16, 8, kAmber, "ring at twelve o'clock"},
      Probe{24, 15, kAmber, "ring at three o'clock"},
      Probe{15, 24, kAmber, "ring at six o'clock"},
      Probe{7, 16, kAmber, "ring at nine o'clock"},
      Probe{7, 15, kAmber, "ring just above nine o'clock"},
      Probe{10, 10, kTile, "opening at half past ten"},
      Probe{13, 8, kTile, "opening left of twelve o'clock"},
      Probe{15, 12, kGrey, "hand pointing up"},
      Probe{16, 11, kGrey, "hand pointing up"},
      Probe{18, 17, kGrey, "hand towards four o'clock"},
      Probe{15, 15, kAmber, "hub"},
      Probe{12, 19, kTile, "empty face, lower left"},
      Probe{20, 12, kTile, "empty face, upper right"},
  };
  const auto pixels = zelvo::default_window_icon_rgba();
  for (const Probe& probe : kProbes) {
    const Rgba p = pixel(pixels, probe.x, probe.y);
    // Every probe lies inside the opaque tile region, so any alpha below 255 is a failure.
    EXPECT_EQ(p.a, 255) << probe.what;
    // Comparing by nearest colour rather than exactly tolerates anti-aliased pixels along the ring
    // and hands.
    EXPECT_EQ(nearest_face_colour(p), probe.colour)
        << probe.what << " at (" << probe.x << ", " << probe.y << ")";
  }
}

// The size and tightly packed RGBA bytes of a decoded PNG, filled by expect_rgba_png.
struct DecodedPng {
  int width = 0;
  int height = 0;
  Bytes rgba;
};

// Checks the header for 8-bit RGBA of the given size, then decodes all of it
// (which checks the chunks' checksums and the compressed data).
void expect_rgba_png(std::span<const std::uint8_t> png, int size, const std::string& what,
                     DecodedPng* decoded = nullptr) {
  constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // 33 bytes is the signature plus a complete IHDR chunk (4 length, 4 type, 13 data and 4 CRC
  // bytes). So the type sits at 12..15, width at 16, height at 20, bit depth at 24 and colour type
  // at 25.
  ASSERT_GE(png.size(), 33u) << what;
  // A fatal assertion in this void helper returns from the helper only and leaves *decoded
  // untouched, so the caller's later pixel comparison sees an empty buffer.
  ASSERT_TRUE(std::ranges::equal(png.first(8), kSignature)) << what;
  ASSERT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR") << what;
  EXPECT_EQ(read_be32(png, 16), static_cast<std::uint32_t>(size)) << what << ": width";
  EXPECT_EQ(read_be32(png, 20), static_cast<std::uint32_t>(size)) << what << ": height";
  EXPECT_EQ(png[24], 8) << what << ": bits per channel";
  EXPECT_EQ(png[25], 6) << what << ": colour type (6 is RGBA)";

  // libpng's simplified API needs a zeroed png_image with its version set before reading begins.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << what;
  // Set after begin_read, which fills format from the file, to ask libpng for 8-bit RGBA output.
  // PNG_IMAGE_SIZE then sizes the buffer for that format.
  image.format = PNG_FORMAT_RGBA;
  Bytes rgba(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, and no colormap is wanted. On failure
  // image.message holds libpng's text.
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
      << what << ": " << image.message;
  if (decoded != nullptr) {
    *decoded = {static_cast<int>(image.width), static_cast<int>(image.height), std::move(rgba)};
  }
}

// ranges::equal also compares lengths, so a decode of the wrong size never matches.
bool equals_window_icon(const Bytes& rgba) {
  return std::ranges::equal(rgba, zelvo::default_window_icon_rgba());
}

TEST(IconFiles, PngFilesAreRgbaOfTheirSize) {
  struct PngFile {
    std::string_view path;
    int size;
  };
  constexpr std::array kPngFiles{
      PngFile{"icons/32x32.png", 32},
      PngFile{"icons/128x128.png", 128},
      PngFile{"icons/128x128@2x.png", 256},
  };
  for (const PngFile& file : kPngFiles) {
    const Bytes png = read_file(kSourceDir / file.path);
    DecodedPng decoded;
    expect_rgba_png(png, file.size, std::string(file.path), &decoded);
    // Only the 32-pixel file can match, since the window icon is 32 x 32.
    if (file.size == 32) {
      EXPECT_TRUE(equals_window_icon(decoded.rgba)) << file.path << " differs from the window icon";
    }
  }
}

// The ICO header is three little-endian 16-bit fields, followed by one 16-byte directory entry per
// image in the order of kSizes. Each image must be an embedded RGBA PNG of its size.
TEST(IconFiles, IcoHoldsSixRgbaPngs) {
  constexpr std::array kSizes{16, 24, 32, 48, 64, 256};
  constexpr std::size_t kEntryBytes = 16;
  const Bytes ico = read_file(kSourceDir / "icons/icon.ico");
  // 6 + 16 * 6 = 102 bytes covers the header and the full directory, so the directory reads below
  // stay in bounds.
  ASSERT_GE(ico.size(), 6 + kEntryBytes * kSizes.size());
  EXPECT_EQ(read_le(ico, 0, 2), 0u) << "reserved";
  EXPECT_EQ(read_le(ico, 2, 2), 1u) << "resource type: icon";
  ASSERT_EQ(read_le(ico, 4, 2), kSizes.size()) << "image count";

  std::size_t data_end = 6 + kEntryBytes * kSizes.size();
  for (std::size_t i = 0; i < kSizes.size(); ++i) {
    const std::size_t entry = 6 + kEntryBytes * i;
    const std::string what = "entry " + std::to_string(i) + " (" + std::to_string(kSizes[i]) + " px)";
    // In the ICO format a width or height byte of 0 stands for 256, since one byte cannot hold
    // 256.
    const std::uint32_t size_byte = kSizes[i] == 256 ? 0 : static_cast<std::uint32_t>(kSizes[i]);
    EXPECT_EQ(ico[entry], size_byte) << what << ": width";
    EXPECT_EQ(ico[entry + 1], size_byte) << what << ": height";
    EXPECT_EQ(ico[entry + 2], 0) << what << ": palette colours";
    EXPECT_EQ(ico[entry + 3], 0) << what << ": reserved";
    EXPECT_EQ(read_le(ico, entry + 4, 2), 1u) << what << ": colour planes";
    EXPECT_EQ(read_le(ico, entry + 6, 2), 32u) << what << ": bits per pixel";
    const std::uint32_t length = read_le(ico, entry + 8, 4);
    const std::uint32_t offset = read_le(ico, entry + 12, 4);
    // Images follow the directory, one after the other, inside the file.
    ASSERT_GE(offset, data_end) << what;
    // The sum is taken in size_t, so a large offset plus length cannot wrap around in 32 bits.
    ASSERT_LE(std::size_t{offset} + length, ico.size()) << what;
    // data_end becomes the end of this image, so the next offset must lie beyond it. Images
    // therefore cannot overlap and are stored in ascending order.
    data_end = std::size_t{offset} + length;

    DecodedPng decoded;
    // The subspan is in bounds because of the two checks above.
    expect_rgba_png(std::span(ico).subspan(offset, length), kSizes[i], what, &decoded);
    if (kSizes[i] == 32) {
      EXPECT_TRUE(equals_window_icon(decoded.rgba)) << what << " differs from the window icon";
    }
  }
}

}  // namespace
