// contentCanvas: the content builder's drawing library.
//
// A canvas is a picture of 0xAARRGGBB pixels, top row first, with straight
// (not premultiplied) alpha, the form the image records of the framework
// hold. Every shape is described by a signed distance (negative inside, in
// pixels) and painted with a coverage of 0.5 - distance clamped to 0..1, so
// edges are anti-aliased the same way whatever the shape. A paint takes a
// colour, or a colour function of the position for gradients; each pixel is
// blended "over" what the canvas already holds.
//
// Text is drawn through contentFont's FreeType rasteriser (ContentDrawText).
// Nothing here reads files: the builder writes canvases through the
// framework's image writers.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct contentPoint {
  float x = 0;
  float y = 0;
};

// Colour helpers: components 0..255.
uint32_t ContentRGBA(int r, int g, int b, int a = 255);
// Mixes two colours channel by channel, alpha included; t from 0 (a) to 1 (b).
uint32_t ContentMix(uint32_t a, uint32_t b, float t);
// The colour with its alpha multiplied by a factor 0..1.
uint32_t ContentFade(uint32_t color, float factor);

class ContentCanvas {
 public:
  using distanceFunc = std::function<float(float x, float y)>;
  using colorFunc = std::function<uint32_t(float x, float y)>;

  ContentCanvas(int width, int height, uint32_t fill = 0);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint32_t>& pixels() const { return pixels_; }
  uint32_t at(int x, int y) const;

  // Blends one pixel over the canvas with the given coverage (0..1).
  void blend(int x, int y, uint32_t color, float coverage);
  // Paints a shape given by its signed distance within the bounding box
  // [x0, x1) x [y0, y1), clipped to the canvas.
  void paint(float x0, float y0, float x1, float y1, const distanceFunc& distance,
             const colorFunc& color);

  // Replaces every pixel (no blending).
  void clear(uint32_t color);
  // A vertical gradient from top to bottom colour over the whole canvas
  // (replacing), through any number of evenly spaced stops.
  void verticalGradient(const std::vector<uint32_t>& stops);

  void rect(float x, float y, float w, float h, uint32_t color);
  void roundedRect(float x, float y, float w, float h, float radius, uint32_t color);
  // A rounded rectangle filled with a vertical gradient.
  void roundedGradient(float x, float y, float w, float h, float radius, uint32_t top,
                       uint32_t bottom);
  // The outline of a rounded rectangle, thickness pixels wide, inside its box.
  void roundedFrame(float x, float y, float w, float h, float radius, float thickness,
                    uint32_t color);
  void disc(float cx, float cy, float r, uint32_t color);
  // A disc whose colour fades from the centre colour to the edge colour.
  void radialDisc(float cx, float cy, float r, uint32_t centre, uint32_t edge);
  void ring(float cx, float cy, float r, float thickness, uint32_t color);
  // A straight stroke with round ends.
  void line(float x0, float y0, float x1, float y1, float thickness, uint32_t color);
  // A closed polygon (any winding, even-odd inside test).
  void polygon(const std::vector<contentPoint>& points, uint32_t color);

 private:
  int width_;
  int height_;
  std::vector<uint32_t> pixels_;
};

// Signed distances, shared by the painters above and by recipes that combine
// shapes.
float ContentDistanceRoundedRect(float px, float py, float x, float y, float w, float h,
                                 float radius);
float ContentDistancePolygon(float px, float py, const std::vector<contentPoint>& points);
