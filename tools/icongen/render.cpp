/*
 * Turns kIconLayers into straight-alpha RGBA bytes at any size. render_icon takes 8×8 sample
 * points per pixel, and paint_sample composites every layer at each point in premultiplied colour.
 * Each layer's opacity at a point comes from the signed distance to its shape, softened by its
 * feather. face_shift chooses a half-pixel offset for the clock-face layers at each size. A
 * compile-time check guarantees the arc gap test's assumption.
 */
#include "render.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "drawing.hpp"

namespace icongen {
namespace {

// Samples per pixel along each axis; enough that edges get smooth ramps even
// at 256 pixels.
constexpr int kSamplesPerAxis = 8;

// The ring draws 282 − 0 = 282 degrees, inside the required open range of 180 to 360.
constexpr bool arcs_leave_out_less_than_half_a_turn() {
  for (const Layer& layer : kIconLayers) {
    if (std::holds_alternative<Arc>(layer.shape)) {
      const Arc& arc = std::get<Arc>(layer.shape);
      const double drawn = arc.end_degrees - arc.start_degrees;
      if (drawn <= 180 || drawn >= 360) return false;
    }
  }
  return true;
}
static_assert(arcs_leave_out_less_than_half_a_turn(),
              "the arc distance below assumes a gap of less than a half turn");

double length(double x, double y) { return std::sqrt(x * x + y * y); }

// 0 degrees gives (0, −1), which is up with y pointing down; 90 gives (1, 0), which is right.
Point direction(double clockwise_degrees_from_up) {
  const double radians = clockwise_degrees_from_up * std::numbers::pi / 180;
  return {std::sin(radians), -std::cos(radians)};
}

// Positive when `b` lies clockwise of `a` (with y pointing down), by less
// than a half turn.
double clockwise(Point a, Point b) { return a.x * b.y - a.y * b.x; }

// Signed distances: negative inside the shape, positive outside.
double distance(const RoundedRect& rect, Point p) {
  // Folds p into one quadrant and measures how far it lies past the rectangle shrunk by the corner
  // radius. For the tile at p = (16, 1): qx = −9, qy = 6, so the result is 6 − 4 = 2, two units
  // above the edge at y = 3.
  const double half_w = (rect.bottom_right.x - rect.top_left.x) / 2;
  const double half_h = (rect.bottom_right.y - rect.top_left.y) / 2;
  const double qx = std::abs(p.x - (rect.top_left.x + half_w)) - (half_w - rect.corner_radius);
  const double qy = std::abs(p.y - (rect.top_left.y + half_h)) - (half_h - rect.corner_radius);
  return length(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) -
         rect.corner_radius;
}

double distance(const Disc& disc, Point p) {
  return length(p.x - disc.centre.x, p.y - disc.centre.y) - disc.radius;
}

double distance(const Stroke& stroke, Point p) {
  const double dx = stroke.to.x - stroke.from.x;
  const double dy = stroke.to.y - stroke.from.y;
  const double px = p.x - stroke.from.x;
  const double py = p.y - stroke.from.y;
  // Clamping t to the segment makes points beyond an end measure to that end point, which gives
  // round caps.
  const double t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return length(px - t * dx, py - t * dy) - stroke.half_width;
}

double distance(const Arc& arc, Point p) {
  const Point offset{p.x - arc.centre.x, p.y - arc.centre.y};
  const Point start = direction(arc.start_degrees);
  const Point end = direction(arc.end_degrees);
  // True only where offset lies clockwise of the end direction and anticlockwise of the start
  // direction. With a gap under a half turn, both cross products are then positive.
  const bool in_gap = clockwise(end, offset) > 0 && clockwise(offset, start) > 0;
  if (!in_gap) {
    return std::abs(length(offset.x, offset.y) - arc.radius) - arc.half_width;
  }
  // In the gap the nearest point of the middle line is one of its ends.
  const double to_start =
      length(offset.x - arc.radius * start.x, offset.y - arc.radius * start.y);
  const double to_end = length(offset.x - arc.radius * end.x, offset.y - arc.radius * end.y);
  return std::min(to_start, to_end) - arc.half_width;
}

double coverage(const Layer& layer, Point p) {
  const double d = std::visit([p](const auto& shape) { return distance(shape, p); }, layer.shape);
  // Feather 0 never divides: d > 0 already returns 0. For the tile (feather 2), d = 1 gives (1 −
  // 0.5)² = 0.25.
  if (d <= 0) return 1;
  if (d >= layer.feather) return 0;
  const double fade = 1 - d / layer.feather;
  return fade * fade;
}

struct Premultiplied {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 0;
};

// `face_shift` (canvas units) moves the clock face against the tile.
Premultiplied paint_sample(Point p, double face_shift) {
  // Face layers sample at p minus the shift, so the face appears moved down and right by it.
  const Point on_face{p.x - face_shift, p.y - face_shift};
  Premultiplied out;
  for (const Layer& layer : kIconLayers) {
    const double alpha = coverage(layer, layer.on_face ? on_face : p);
    const double keep = 1 - alpha;
    // Compositing over: the new colour is weighted by its coverage, and whatever was painted
    // earlier keeps 1 − alpha.
    out.r = layer.colour.r * alpha + out.r * keep;
    out.g = layer.colour.g * alpha + out.g * keep;
    out.b = layer.colour.b * alpha + out.b * keep;
    out.a = alpha + out.a * keep;
  }
  return out;
}

std::uint8_t to_byte(double value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
}

// Half a pixel where the face's strokes come out an odd number of pixels wide.
double face_shift(int size) {
  const double canvas_per_pixel = kCanvasSize / size;
  // At 16 pixels: 2 canvas units per pixel, stroke 1 pixel, odd, so the shift is 1. At 24: 1.5
  // rounds to 2, even, so 0. At 48: 3 pixels, so the shift is 1/3.
  const long stroke_pixels = std::lround(kFaceStrokeWidth / canvas_per_pixel);
  return stroke_pixels % 2 == 1 ? canvas_per_pixel / 2 : 0;
}

}  // namespace

std::vector<std::uint8_t> render_icon(int size) {
  const double canvas_per_sample = kCanvasSize / size / kSamplesPerAxis;
  const double shift = face_shift(size);
  const int samples_per_pixel = kSamplesPerAxis * kSamplesPerAxis;
  std::vector<std::uint8_t> rgba;
  rgba.reserve(static_cast<std::size_t>(size) * size * 4);
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      Premultiplied sum;
      for (int sy = 0; sy < kSamplesPerAxis; ++sy) {
        for (int sx = 0; sx < kSamplesPerAxis; ++sx) {
          // Sample centres sit half a sample step inside their cell, spreading evenly across the
          // pixel.
          const Point p{(column * kSamplesPerAxis + sx + 0.5) * canvas_per_sample,
                        (row * kSamplesPerAxis + sy + 0.5) * canvas_per_sample};
          const Premultiplied sample = paint_sample(p, shift);
          sum.r += sample.r;
          sum.g += sample.g;
          sum.b += sample.b;
          sum.a += sample.a;
        }
      }
      // Averages the 64 samples' alpha and scales it to 0–255.
      const std::uint8_t alpha = to_byte(sum.a / samples_per_pixel * 255);
      // A pixel that rounds to zero alpha gets zero colour; this also avoids dividing by a
      // near-zero sum.a.
      if (alpha == 0) {
        rgba.insert(rgba.end(), {0, 0, 0, 0});
        continue;
      }
      // Dividing the premultiplied sums by the summed alpha gives straight colour, with each
      // sample weighted by its coverage.
      rgba.insert(rgba.end(), {to_byte(sum.r / sum.a), to_byte(sum.g / sum.a),
                               to_byte(sum.b / sum.a), alpha});
    }
  }
  return rgba;
}

}  // namespace icongen
