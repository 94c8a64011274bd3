// icongen PROJECT_ROOT: draws Zelvo's icon and writes every icon file of the
// project, plus the compiled-in window icon pixels, below PROJECT_ROOT.

#include <array>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string_view>

#include "formats.hpp"
#include "render.hpp"

namespace {

using icongen::Bytes;
using icongen::SquareImage;

enum class Format { png, ico, cpp_bytes };

struct Output {
  std::string_view path;  // relative to the project root
  Format format;
  int size;  // pixels; unused for the icon, which holds kIcoSizes
};

// The sizes Windows picks from for the application icon.
constexpr std::array kIcoSizes{16, 24, 32, 48, 64, 256};

// clang-format off
constexpr std::array kOutputs{
  Output{"icons/32x32.png",                             Format::png,       32},
  Output{"icons/128x128.png",                           Format::png,       128},
  Output{"icons/128x128@2x.png",                        Format::png,       256},
  Output{"icons/icon.ico",                              Format::ico,       0},
  Output{"src/context/default_window_icon_pixels.inc",  Format::cpp_bytes, 32},
};
// clang-format on

class Renderings {
 public:
  // Each size is rendered only on its first request, so the 32-pixel image is shared by the PNG,
  // the icon and the C++ bytes. The returned reference stays valid because std::map nodes do not
  // move when others are inserted.
  const SquareImage& at(int size) {
    auto [it, inserted] = images_.try_emplace(size);
    // try_emplace only default-constructs the entry, so rendering happens only for a new key.
    if (inserted) it->second = SquareImage{.size = size, .rgba = icongen::render_icon(size)};
    return it->second;
  }

 private:
  std::map<int, SquareImage> images_;
};

Bytes encode(const Output& output, Renderings& renderings) {
  switch (output.format) {
    case Format::png:
      return icongen::encode_png(renderings.at(output.size));
    case Format::ico: {
      // Each size is copied into the array in kIcoSizes order, which becomes the entry order in
      // the icon.
      std::array<SquareImage, kIcoSizes.size()> images;
      for (std::size_t i = 0; i < kIcoSizes.size(); ++i) images[i] = renderings.at(kIcoSizes[i]);
      return icongen::encode_ico(images);
    }
    case Format::cpp_bytes: {
      const std::string text = icongen::encode_cpp_bytes(renderings.at(output.size));
      return Bytes(text.begin(), text.end());
    }
  }
  // Reached only if no case above matches; the result is an empty byte vector.
  return {};
}

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
  // Creates missing folders such as icons or src/context under the root.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing before the check means a failed final flush also shows up in the stream state.
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: icongen PROJECT_ROOT\n", stderr);
    return 2;
  }
  const std::filesystem::path root = argv[1];
  try {
    Renderings renderings;
    // Outputs are written in kOutputs order; the first exception stops the loop, so files written
    // before it stay written.
    for (const Output& output : kOutputs) write_file(root / output.path, encode(output, renderings));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "icongen: %s\n", error.what());
    // Exit code 1 marks a write or render failure, kept apart from 2 for wrong usage.
    return 1;
  }
  return 0;
}
