/*
 * Colours and shapes become pixels here. Each shape method reduces its shape to a bounding box, a
 * distance function and a colour function and passes them to paint, which samples pixel centres,
 * turns distance into coverage and calls blend. The clear and verticalGradient methods bypass that
 * path and overwrite pixels directly. The free colour and distance functions keep no state. Shapes
 * land in call order, so a later one covers an earlier one.
 */
#include "contentCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

int channel(uint32_t color, int shift) { return static_cast<int>((color >> shift) & 0xFF); }

// The limits are tested before rounding, so the cast sees only values that fit a byte. Halves
// round up: 127.5 becomes 128.
uint8_t clampByte(float v) {
  if (v <= 0) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(std::lround(v));
}

}  // namespace

uint32_t ContentRGBA(int r, int g, int b, int a) {
  auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// The colour channels are not weighted by alpha, so mixing towards transparent black also darkens:
// 0xFFFFFFFF and 0x00000000 at 0.5 give 0x80808080.
uint32_t ContentMix(uint32_t a, uint32_t b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    float v = channel(a, shift) + (channel(b, shift) - channel(a, shift)) * t;
    out |= static_cast<uint32_t>(clampByte(v)) << shift;
  }
  return out;
}

uint32_t ContentFade(uint32_t color, float factor) {
  float alpha = channel(color, 24) * std::clamp(factor, 0.0f, 1.0f);
  return (color & 0x00FFFFFFu) | static_cast<uint32_t>(clampByte(alpha)) << 24;
}

// Sizes below 1 are raised to 1, so the pixel array is never empty. The array's size is computed
// from width_ and height_, which must therefore stay declared before pixels_.
ContentCanvas::ContentCanvas(int width, int height, uint32_t fill)
    : width_(std::max(width, 1)), height_(std::max(height, 1)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill) {}

// A position outside the canvas reads as 0, the same value as a transparent black pixel.
uint32_t ContentCanvas::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

void ContentCanvas::blend(int x, int y, uint32_t color, float coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  float sa = channel(color, 24) / 255.0f * std::clamp(coverage, 0.0f, 1.0f);
  // Besides skipping needless work, this keeps oa above zero for the division below.
  if (sa <= 0) return;
  uint32_t& pixel = pixels_[static_cast<size_t>(y) * width_ + x];
  float da = channel(pixel, 24) / 255.0f;
  float oa = sa + da * (1 - sa);
  uint32_t out = static_cast<uint32_t>(clampByte(oa * 255)) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    // Straight alpha needs the weighted sum divided by the resulting alpha. Opaque red at coverage
    // 0.5 over a transparent pixel keeps red at 255 with alpha 128; over opaque black it gives red
    // 128 with alpha 255.
    float v = (channel(color, shift) * sa + channel(pixel, shift) * da * (1 - sa)) / oa;
    out |= static_cast<uint32_t>(clampByte(v)) << shift;
  }
  pixel = out;
}

void ContentCanvas::paint(float x0, float y0, float x1, float y1, const distanceFunc& distance,
                          const colorFunc& color) {
  // The box grows by a pixel on each side because partial coverage reaches half a pixel past the
  // edge. Clipping comes last, so a box wholly off the canvas leaves the loops empty.
  int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
  int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
  int ix1 = std::min(width_, static_cast<int>(std::ceil(x1)) + 1);
  int iy1 = std::min(height_, static_cast<int>(std::ceil(y1)) + 1);
  for (int y = iy0; y < iy1; ++y)
    for (int x = ix0; x < ix1; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      // An edge on a whole coordinate stays sharp: with a left edge at 10, pixel 9 has its centre
      // at distance 0.5 and coverage 0, while pixel 10 lies at -0.5 and gets 1.
      float coverage = std::clamp(0.5f - distance(px, py), 0.0f, 1.0f);
      if (coverage > 0) blend(x, y, color(px, py), coverage);
    }
}

void ContentCanvas::clear(uint32_t color) { std::fill(pixels_.begin(), pixels_.end(), color); }

void ContentCanvas::verticalGradient(const std::vector<uint32_t>& stops) {
  if (stops.empty()) return;
  for (int y = 0; y < height_; ++y) {
    // The first and last rows hit the first and last stops exactly. With three stops and 101 rows,
    // row 25 has t 0.25 and at 0.5, halfway between stops 0 and 1. On the last row i and j are
    // both the last stop.
    float t = height_ > 1 ? static_cast<float>(y) / (height_ - 1) : 0;
    float at = t * (stops.size() - 1);
    size_t i = std::min(static_cast<size_t>(at), stops.size() - 1);
    size_t j = std::min(i + 1, stops.size() - 1);
    uint32_t c = ContentMix(stops[i], stops[j], at - i);
    std::fill_n(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_, width_, c);
  }
}

// The absolute values fold the point into one quadrant, with q measured from the corner circle's
// centre. For a 20 by 10 box at the origin with radius 2, the point (23, 5) gives q (5, -3) and
// distance 3, and the centre gives q (-8, -3) and distance -5. Width and height must not be
// negative, since std::clamp needs ordered limits.
float ContentDistanceRoundedRect(float px, float py, float x, float y, float w, float h,
                                 float radius) {
  radius = std::clamp(radius, 0.0f, std::min(w, h) / 2);
  float cx = x + w / 2, cy = y + h / 2;
  float qx = std::fabs(px - cx) - (w / 2 - radius);
  float qy = std::fabs(py - cy) - (h / 2 - radius);
  float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float ContentDistancePolygon(float px, float py, const std::vector<contentPoint>& points) {
  // Too few points give a distance so large that paint finds no coverage.
  if (points.size() < 3) return 1e9f;
  float best = 1e18f;
  bool inside = false;
  // Index j trails i and starts at the last point, so the closing edge is included.
  for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
    const contentPoint& a = points[i];
    const contentPoint& b = points[j];
    float ex = b.x - a.x, ey = b.y - a.y;
    float wx = px - a.x, wy = py - a.y;
    float len = ex * ex + ey * ey;
    // Two equal neighbouring points make an edge of length zero; t is then 0 and the distance is
    // taken to that point.
    float t = len > 0 ? std::clamp((wx * ex + wy * ey) / len, 0.0f, 1.0f) : 0;
    float dx = wx - ex * t, dy = wy - ey * t;
    best = std::min(best, dx * dx + dy * dy);
    // Counts edges crossed by a ray towards larger x. The first test also rules out horizontal
    // edges, so the division never meets a zero height.
    if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  float d = std::sqrt(best);
  return inside ? -d : d;
}

void ContentCanvas::rect(float x, float y, float w, float h, uint32_t color) {
  roundedRect(x, y, w, h, 0, color);
}

void ContentCanvas::roundedRect(float x, float y, float w, float h, float radius,
                                uint32_t color) {
  paint(x, y, x + w, y + h,
        [=](float px, float py) { return ContentDistanceRoundedRect(px, py, x, y, w, h, radius); },
        [=](float, float) { return color; });
}

void ContentCanvas::roundedGradient(float x, float y, float w, float h, float radius,
                                    uint32_t top, uint32_t bottom) {
  paint(x, y, x + w, y + h,
        [=](float px, float py) { return ContentDistanceRoundedRect(px, py, x, y, w, h, radius); },
        [=](float, float py) { return ContentMix(top, bottom, h > 1 ? (py - y) / h : 0); });
}

void ContentCanvas::roundedFrame(float x, float y, float w, float h, float radius,
                                 float thickness, uint32_t color) {
  paint(x, y, x + w, y + h,
        [=](float px, float py) {
          float outer = ContentDistanceRoundedRect(px, py, x, y, w, h, radius);
          float inner = ContentDistanceRoundedRect(px, py, x + thickness, y + thickness,
                                                   w - 2 * thickness, h - 2 * thickness,
                                                   std::max(radius - thickness, 0.0f));
          // Taking the larger of the two distances cuts the inner shape out of the outer one. With
          // thickness 2, a point 1 pixel inside a straight side has outer -1 and inner 1, giving
          // -1: the middle of the band.
          return std::max(outer, -inner);
        },
        [=](float, float) { return color; });
}

void ContentCanvas::disc(float cx, float cy, float r, uint32_t color) {
  paint(cx - r, cy - r, cx + r, cy + r,
        [=](float px, float py) { return std::hypot(px - cx, py - cy) - r; },
        [=](float, float) { return color; });
}

void ContentCanvas::radialDisc(float cx, float cy, float r, uint32_t centre, uint32_t edge) {
  paint(cx - r, cy - r, cx + r, cy + r,
        [=](float px, float py) { return std::hypot(px - cx, py - cy) - r; },
        [=](float px, float py) {
          return ContentMix(centre, edge, r > 0 ? std::hypot(px - cx, py - cy) / r : 1);
        });
}

void ContentCanvas::ring(float cx, float cy, float r, float thickness, uint32_t color) {
  // The radius r runs along the middle of the band: r 10 with thickness 4 covers radii 8 to 12.
  float outer = r + thickness / 2;
  paint(cx - outer, cy - outer, cx + outer, cy + outer,
        [=](float px, float py) { return std::fabs(std::hypot(px - cx, py - cy) - r) - thickness / 2; },
        [=](float, float) { return color; });
}

void ContentCanvas::line(float x0, float y0, float x1, float y1, float thickness,
                         uint32_t color) {
  float half = thickness / 2;
  paint(std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half,
        std::max(y0, y1) + half,
        [=](float px, float py) {
          float ex = x1 - x0, ey = y1 - y0;
          float len = ex * ex + ey * ey;
          // Clamping the projection to the segment is what rounds the ends. A line of zero length
          // becomes a dot as wide as the thickness.
          float t = len > 0 ? std::clamp(((px - x0) * ex + (py - y0) * ey) / len, 0.0f, 1.0f) : 0;
          return std::hypot(px - x0 - ex * t, py - y0 - ey * t) - half;
        },
        [=](float, float) { return color; });
}

void ContentCanvas::polygon(const std::vector<contentPoint>& points, uint32_t color) {
  // This must precede the read of points[0]. The distance function below may hold the points by
  // reference because paint finishes with it before returning.
  if (points.size() < 3) return;
  float x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
  for (const contentPoint& p : points) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  paint(x0, y0, x1, y1, [&](float px, float py) { return ContentDistancePolygon(px, py, points); },
        [=](float, float) { return color; });
}
