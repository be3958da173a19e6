/*
 * Keeps the fog layers in one list and opens them along a path. Script routines and object hooks
 * find a layer by name. Uncovering draws a closed outline into a separate mask, fills it from the
 * first point, writes the marks into the layer's map and builds the depth mesh anew, which the
 * render hook draws before the picture. The mesh is derived from the map, so the functions that
 * change a layer's map rebuild it afterwards. Pointers into the list hold until a layer is added
 * or deleted, and a deletion also shifts the later indexes.
 */
#include "UntGameFog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "UntGameLayers.h"
#include "fwkGraphics.h"
#include "fwkScript.h"
#include "fwkUtilities.h"

namespace {

std::vector<fogOfWar> layers;

// Script coordinates and radii are held within these, so that the arc's
// 64-bit products cannot overflow.
constexpr int64_t coordinateLimit = 1 << 16;

struct point {
  int64_t x = 0, y = 0;
  bool operator==(const point&) const = default;
};

// The band being uncovered: one mark per pixel of the map, and the rows and
// columns the marks reach, so that taking them over into the map reads only
// that box.
class band {
 public:
  band(int32_t width, int32_t height)
      : width_(width), height_(height), marks_(static_cast<size_t>(width) * static_cast<size_t>(height)) {}

  // The box starts inside out, so a band that marks nothing on the map gives the copying loops no
  // pass to make, and the first reach sets all four sides.
  int64_t left = INT64_MAX, top = INT64_MAX, right = -1, bottom = -1;

  bool inside(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  // Checks no bounds, so a point must have passed inside or come from the box. The same index is
  // used on the map's pixels, which is why mask and map must have equal sizes. At width 100, (3,
  // 2) is 203.
  size_t at(int64_t x, int64_t y) const { return static_cast<size_t>(y) * static_cast<size_t>(width_) + x; }
  // Writes outside the map are ignored, so bands may run over the edges.
  void set(const point& p) {
    if (!inside(p.x, p.y)) return;
    marks_[at(p.x, p.y)] = 1;
    reach(p.x, p.y);
  }
  void reach(int64_t x, int64_t y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  bool marked(size_t i) const { return marks_[i] != 0; }

  // The 8-connected walk from one point to another.
  void line(point from, point to) {
    set(from);
    const int64_t sx = to.x < from.x ? -1 : 1, sy = to.y < from.y ? -1 : 1;
    const int64_t dx = to.x - from.x, dy = to.y - from.y;
    // The error is (x - from.x) * dy - (y - from.y) * dx, which is 0 on the ideal line. Each pass
    // tries a step in x, in y and in both, and takes the one that leaves the smallest error. From
    // (0, 0) to (3, 1) the errors 1, -3 and -2 choose x first, then the walk goes through (2, 1)
    // to the end.
    int64_t e = 0;
    point p = from;
    for (int64_t steps = std::llabs(dx) + std::llabs(dy) + 2; p != to && steps > 0; --steps) {
      const int64_t ex = e + sx * dy, ey = e - sy * dx, ed = ex + ey - e;
      const int64_t ax = std::llabs(ex), ay = std::llabs(ey), ad = std::llabs(ed);
      if (ax < ad && ay >= ax) {
        p.x += sx;
        e = ex;
      } else if (ax < ad) {
        p.y += sy;
        e = ey;
      } else if (ay >= ad) {
        p.x += sx;
        p.y += sy;
        e = ed;
      } else {
        p.y += sy;
        e = ey;
      }
      set(p);
    }
  }

  // The arc of the circle through three points, from the first through the
  // second to the third. A walk that has not met its end after a generous
  // number of steps finishes with a straight line to it.
  void arc(const point& p1, const point& p2, const point& p3) {
    // Twice the signed area of the triangle of the three points: 0 when they lie on one line,
    // otherwise its sign tells which way round the circle the second point comes before the third.
    int64_t b = (p2.x - p1.x) * (p3.y - p1.y) - (p3.x - p1.x) * (p2.y - p1.y);
    int64_t h = 0, l = 0;
    const bool closed = p3 == p1 && !(p2 == p1);
    if (b == 0 && !closed) {
      line(p1, p2);
      line(p2, p3);
      return;
    }
    // First and third point coincide, so the first and second are taken as the ends of a diameter:
    // the circle's centre is halfway between them.
    if (b == 0) {
      b = 1;
      h = -(p1.x + p2.x);
      l = -(p1.y + p2.y);
    } else {
      // Solves b * (x * x + y * y) + h * x + l * y + c = 0 for the three points. Scaling by b
      // keeps h and l whole numbers, and c is not needed because the walk starts on the circle.
      const int64_t d = -(p1.x * p1.x + p1.y * p1.y), e = -(p2.x * p2.x + p2.y * p2.y),
                    f = -(p3.x * p3.x + p3.y * p3.y);
      h = (e - d) * (p3.y - p1.y) - (f - d) * (p2.y - p1.y);
      l = (p2.x - p1.x) * (f - d) - (p3.x - p1.x) * (e - d);
    }
    auto span = [](const point& a, const point& c) { return std::max(std::llabs(a.x - c.x), std::llabs(a.y - c.y)); };
    // For (0, 10), (10, 0), (0, -10) the spans are 10, 10 and 20, which allows 336 steps for a
    // half circle of about 31 pixels.
    const int64_t limit = 8 * (span(p1, p2) + span(p2, p3) + span(p3, p1)) + 16;
    set(p1);
    point p = p1;
    // The value of the circle's equation at p, 0 on the circle. It is carried from step to step
    // instead of being computed again.
    int64_t g = 0;
    // At least one step: a whole circle starts and ends at the same point.
    for (int64_t steps = 0; steps < limit; ++steps) {
      // The slope of the equation at p. Its signs tell the quadrant and so the diagonal along
      // which the circle runs there; a negative b turns both signs and with them the direction of
      // the walk.
      const int64_t hx = 2 * b * p.x + h, hy = 2 * b * p.y + l;
      int64_t fx, fy;
      if (hx >= 0 && hy <= 0) fx = 1, fy = 1;
      else if (hx <= 0 && hy <= 0) fx = 1, fy = -1;
      else if (hx <= 0 && hy >= 0) fx = -1, fy = -1;
      else fx = -1, fy = 1;
      // The equation's value after a step in x, in y or in both; the smallest in size wins, and a
      // tie goes to the diagonal. From (5, 0) through (0, 5) to (-5, 0), b is 50 and the first
      // values are 550, 50 and 600, so only y moves.
      const int64_t kx = g + b + fx * hx, ky = g + b + fy * hy, kd = kx + ky - g;
      if (std::llabs(kd) <= std::llabs(kx)) {
        if (std::llabs(kd) <= std::llabs(ky)) {
          p.x += fx;
          p.y += fy;
          g = kd;
        } else {
          p.y += fy;
          g = ky;
        }
      } else if (std::llabs(kx) <= std::llabs(ky)) {
        p.x += fx;
        g = kx;
      } else {
        p.y += fy;
        g = ky;
      }
      set(p);
      if (p == p3) break;
    }
    if (!(p == p3)) line(p, p3);
  }

  // Marks every pixel reachable from the seed through four neighbours
  // without crossing a mark: whole runs of a row at a time, each run pushing
  // the rows above and below it.
  void fill(const point& seed) {
    // A seed off the map fills nothing, which leaves just the outline marked.
    if (!inside(seed.x, seed.y)) return;
    std::vector<point> stack{seed};
    while (!stack.empty()) {
      point p = stack.back();
      stack.pop_back();
      uint8_t* row = &marks_[at(0, p.y)];
      // One pixel can be pushed from several runs, so it may have been filled since. This test
      // also ends the loop, as each run that gets past it marks at least one new pixel.
      if (row[p.x]) continue;
      int64_t x0 = p.x, x1 = p.x;
      while (x0 > 0 && !row[x0 - 1]) --x0;
      while (x1 + 1 < width_ && !row[x1 + 1]) ++x1;
      std::fill(row + x0, row + x1 + 1, uint8_t{1});
      // The run lies in one row, so its two ends widen the box as far as all its pixels would.
      reach(x0, p.y);
      reach(x1, p.y);
      for (int64_t y : {p.y - 1, p.y + 1}) {
        if (y < 0 || y >= height_) continue;
        // Pushes one point for each unmarked stretch beneath or above the run: its first pixel
        // within x0 to x1. A stretch that begins further left is completed by the leftward scan
        // when the point is popped. Diagonal neighbours are not looked at, so an 8-connected
        // outline holds the fill.
        const uint8_t* next = &marks_[at(0, y)];
        for (int64_t x = x0; x <= x1; ++x)
          if (!next[x] && (x == x0 || next[x - 1])) stack.push_back({x, y});
      }
    }
  }

 private:
  int64_t width_, height_;
  std::vector<uint8_t> marks_;
};

bool validMap(const matData& map) {
  return map.width > 0 && map.height > 0 &&
         map.pixels.size() == static_cast<size_t>(map.width) * static_cast<size_t>(map.height);
}

void rebuildMesh(fogOfWar& layer) {
  ModelDelete(layer.mesh);
  layer.mesh = MatModelBuild(layer.map, layer.folder + layer.name);
}

// The layer a hook's object names: the object's name without its first
// eight characters.
fogOfWar* hookLayer(const std::string& objectName) {
  // The pointer returned points into the list and must not be kept past an add or a delete.
  int32_t index = FogOfWarFind(objectName.size() > 8 ? objectName.substr(8) : "");
  return index < 0 ? nullptr : &layers[static_cast<size_t>(index)];
}

void renderFogOfWar(const std::string& objectName) {
  fogOfWar* layer = hookLayer(objectName);
  if (!layer) return;
  // The mesh goes first because it lays down the depths the picture is tested against. An entry
  // with low byte 0 lies at z 0, before the picture at -120, and hides it; one with 200 lies at
  // -200, behind it, and the fog shows. With no mesh the whole picture is drawn.
  GraphicsDepthTest(true);
  if (layer->mesh) {
    GraphicsDepthWriteBegin();
    ModelRender(layer->mesh);
    GraphicsDepthWriteEnd();
  }
  ModelRender(layer->picture);
  GraphicsDepthTest(false);
}

bool inObjectFogOfWar(const std::string& objectName, int32_t x, int32_t y) {
  const fogOfWar* layer = hookLayer(objectName);
  // The whole rectangle of the map counts as the object, uncovered pixels included.
  return layer && x >= 0 && y >= 0 && x < layer->map.width && y < layer->map.height;
}

int32_t appFogOfWarAdd(scriptID s, threadID t) {
  const std::string name = ScriptParameterGetString(s, t, 1);
  // A layer already in the list is left alone, since adding it again would reload the map from its
  // file and lose what has been uncovered.
  if (FogOfWarFind(name) < 0) FogOfWarAdd(name, ScriptParameterGetString(s, t, 2));
  return 1;
}

int32_t appFogOfWarCoverage(scriptID s, threadID t) {
  int32_t covered = 0, uncovered = 0;
  FogOfWarCoverage(ScriptParameterGetString(s, t, 1), covered, uncovered);
  ScriptParameterSetInteger(s, t, 2, covered);
  ScriptParameterSetInteger(s, t, 3, uncovered);
  return 1;
}

int32_t appFogOfWarUncover(scriptID s, threadID t) {
  FogOfWarUncover(ScriptParameterGetString(s, t, 1), ScriptParameterGetInteger(s, t, 2),
                  ScriptParameterGetInteger(s, t, 3), ScriptParameterGetInteger(s, t, 4),
                  ScriptParameterGetInteger(s, t, 5), ScriptParameterGetInteger(s, t, 6));
  return 1;
}

}  // namespace

int32_t FogOfWarFind(const std::string& name) {
  const std::string upper = UtilUpperCase(name);
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i].name == upper) return static_cast<int32_t>(i);
  return -1;
}

int32_t FogOfWarCount() { return static_cast<int32_t>(layers.size()); }

const fogOfWar* FogOfWarGet(int32_t index) {
  if (index < 0 || index >= FogOfWarCount()) return nullptr;
  return &layers[static_cast<size_t>(index)];
}

void FogOfWarAdd(const std::string& name, const std::string& folder) {
  int32_t index = FogOfWarFind(name);
  if (index < 0) {
    layers.emplace_back();
    layers.back().name = UtilUpperCase(name);
    index = FogOfWarCount() - 1;
  }
  // Taken after the list may have grown, because growing can move the layers.
  fogOfWar& layer = layers[static_cast<size_t>(index)];
  ModelDelete(layer.picture);
  ModelDelete(layer.mesh);
  layer.folder = UtilPathAddSlash(folder);
  layer.picture = ModelOpen(WorldDisplay(), layer.folder + name + ".tga");
  ModelTranslate(layer.picture, 0, 0, -120);
  layer.map = MatOpen(layer.folder + name + ".mat");
  // With no entry of low byte 0 the value stays as it was, 0 for a new layer.
  for (size_t entry = 0; entry < layer.map.entries.size(); ++entry)
    if ((layer.map.entries[entry].color & 0xFFu) == 0) layer.uncovered = static_cast<uint8_t>(entry);
  rebuildMesh(layer);
}

void FogOfWarDelete(int32_t index) {
  if (index < 0 || index >= FogOfWarCount()) return;
  fogOfWar& layer = layers[static_cast<size_t>(index)];
  // The layer holds bare handles that nothing frees when it is erased, so both models go first.
  ModelDelete(layer.picture);
  ModelDelete(layer.mesh);
  layers.erase(layers.begin() + index);
}

void FogOfWarClear() {
  while (!layers.empty()) FogOfWarDelete(FogOfWarCount() - 1);
}

void FogOfWarMapSet(int32_t index, const matData& map) {
  if (index < 0 || index >= FogOfWarCount()) return;
  // The uncovered entry is not looked up again, so the new map must number its entries like the
  // one that was opened.
  layers[static_cast<size_t>(index)].map = map;
  rebuildMesh(layers[static_cast<size_t>(index)]);
}

void FogOfWarPrepareSave(int32_t) {}

void FogOfWarCoverage(const std::string& name, int32_t& covered, int32_t& uncovered) {
  covered = uncovered = 0;
  const fogOfWar* layer = FogOfWarGet(FogOfWarFind(name));
  if (!layer) return;
  for (uint8_t pixel : layer->map.pixels) ++(pixel == layer->uncovered ? uncovered : covered);
}

void FogOfWarUncoverMap(matData& map, uint8_t uncovered, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        int32_t radius) {
  // The mask and the index shared with it rely on exactly one pixel per map position.
  if (!validMap(map)) return;
  auto held = [](int64_t v) { return std::clamp<int64_t>(v, -coordinateLimit, coordinateLimit); };
  const point a{held(x1), held(y1)};
  point b{held(x2), held(y2)};
  // Two equal points give no direction. (50, 50) twice becomes (50, 50) to (51, 51), whose length
  // of 1.41 rounds to 1.
  if (b == a) b = {a.x + 1, a.y + 1};
  const int64_t r = held(radius);
  const int64_t dx = b.x - a.x, dy = b.y - a.y;
  int64_t length = static_cast<int64_t>(std::nearbyint(std::sqrt(static_cast<double>(dx * dx + dy * dy))));
  if (length == 0) length = 1;
  // (-ox, oy) is the path's direction turned by a right angle and scaled to the radius. From (10,
  // 20) to (40, 60) with radius 10 the length is 50 and the offset (-8, 6), so the edges start at
  // (2, 26) and (18, 14).
  const int64_t ox = r * dy / length, oy = r * dx / length;
  const int64_t aheadX = r * dx / length, aheadY = r * dy / length;

  band marks(map.width, map.height);
  // Edges and caps are given the same end points, which closes the outline; a gap would let the
  // fill run out over the map. In the example above the caps pass through (4, 12) and (46, 68).
  // With radius 0 all of them shrink to the path itself.
  marks.line({a.x - ox, a.y + oy}, {b.x - ox, b.y + oy});
  marks.line({a.x + ox, a.y - oy}, {b.x + ox, b.y - oy});
  marks.arc({a.x - ox, a.y + oy}, {a.x - aheadX, a.y - aheadY}, {a.x + ox, a.y - oy});
  marks.arc({b.x - ox, b.y + oy}, {b.x + aheadX, b.y + aheadY}, {b.x + ox, b.y - oy});
  marks.fill(a);
  // Every marked pixel is uncovered, the outline included wherever the fill
  // did not reach it (a diagonal step, a first point off the map).
  for (int64_t y = marks.top; y <= marks.bottom; ++y)
    for (int64_t x = marks.left; x <= marks.right; ++x)
      if (marks.marked(marks.at(x, y))) map.pixels[marks.at(x, y)] = uncovered;
}

void FogOfWarUncover(const std::string& name, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t radius) {
  int32_t index = FogOfWarFind(name);
  if (index < 0) return;
  fogOfWar& layer = layers[static_cast<size_t>(index)];
  ModelDelete(layer.mesh);
  FogOfWarUncoverMap(layer.map, layer.uncovered, x1, y1, x2, y2, radius);
  rebuildMesh(layer);
}

// The handlers have internal linkage, so these registrations are their way in, and scripts depend
// on the exact names.
void FogRoutinesRegister() {
  ScriptAppRoutineRegister("AppFogOfWarAdd", appFogOfWarAdd);
  ScriptAppRoutineRegister("AppFogOfWarCoverage", appFogOfWarCoverage);
  ScriptAppRoutineRegister("AppFogOfWarUncover", appFogOfWarUncover);
  ScriptAppObjRenderRegister("AppRenderFogOfWar", renderFogOfWar);
  ScriptAppObjInObjectRegister("AppInObjectFogOfWar", inObjectFogOfWar);
}
