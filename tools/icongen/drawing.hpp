#pragma once
// The one description of Zelvo's icon: a clock face on a dark tile. Every
// output size is rendered from these layers, so the picture only changes here.
// Coordinates are in units of a 32-pixel canvas, origin at the top left,
// y pointing down; the renderer scales them to the output size.

#include <array>
#include <cstdint>
#include <variant>

namespace icongen {

struct Point {
  double x = 0;
  double y = 0;
};

struct Colour {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
};

// An axis-aligned rectangle with circular corners.
struct RoundedRect {
  Point top_left;
  Point bottom_right;
  double corner_radius = 0;
};

struct Disc {
  Point centre;
  double radius = 0;
};

// A straight stroke with round ends.
struct Stroke {
  Point from;
  Point to;
  double half_width = 0;
};

// A circular stroke with round ends, drawn clockwise from `start_degrees` to
// `end_degrees`; angles run clockwise from twelve o'clock. The part left out
// must be less than a half turn.
struct Arc {
  Point centre;
  double radius = 0;  // of the stroke's middle line
  double half_width = 0;
  double start_degrees = 0;
  double end_degrees = 0;
};

using Shape = std::variant<RoundedRect, Disc, Stroke, Arc>;

// One layer, painted over the ones before it. Inside its shape a layer is
// opaque; with a feather it fades out over that distance beyond the shape.
// Layers of the clock face are fitted to the pixel grid as one (see
// kFaceStrokeWidth).
struct Layer {
  Shape shape;
  Colour colour;
  double feather = 0;
  bool on_face = false;
};

inline constexpr double kCanvasSize = 32;
inline constexpr Point kFaceCentre{16, 16};
// The ring and the hands are this wide. The face is centred on a pixel corner,
// which puts strokes an even number of pixels wide on whole pixels; where they
// come out an odd number of pixels wide (one pixel at 16 pixels), the renderer
// moves the face by half a pixel so that they stay sharp.
inline constexpr double kFaceStrokeWidth = 2;
inline constexpr double kFaceStrokeHalfWidth = kFaceStrokeWidth / 2;

inline constexpr Colour kTileColour{10, 10, 15};
inline constexpr Colour kAmber{255, 213, 39};
inline constexpr Colour kHandGrey{215, 215, 217};

// Clock hands, as clock positions: the minute hand straight up, the hour
// hand towards four o'clock.
inline constexpr double kMinuteHandLength = 5.5;
inline constexpr double kHourHandLength = 3.75;
inline constexpr double kHourHandX = kFaceCentre.x + kHourHandLength * 0.8660254037844386;  // sin 120°
inline constexpr double kHourHandY = kFaceCentre.y + kHourHandLength * 0.5;                 // -cos 120°

// clang-format off
inline constexpr std::array kIconLayers{
  Layer{RoundedRect{{3, 3}, {29, 29}, 4},                             kTileColour, 2},
  Layer{Arc{kFaceCentre, 8, kFaceStrokeHalfWidth, 0, 282},            kAmber,      0, true},
  Layer{Stroke{kFaceCentre, {kFaceCentre.x, kFaceCentre.y - kMinuteHandLength},
               kFaceStrokeHalfWidth},                                 kHandGrey,   0, true},
  Layer{Stroke{kFaceCentre, {kHourHandX, kHourHandY}, kFaceStrokeHalfWidth},
                                                                      kHandGrey,   0, true},
  Layer{Disc{kFaceCentre, 2},                                         kAmber,      0, true},
};
// clang-format on

}  // namespace icongen
