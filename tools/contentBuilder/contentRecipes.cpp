/*
 * Maps recipe names from the manifest to code that draws a picture or synthesises sound samples.
 * ContentPictureRecipe() reads width and height, makes the canvas, and hands it with the remaining
 * words to a function from kPictureRecipes, or to the board module when that claims the name.
 * Drawing functions paint back to front, so the order of their calls is part of the picture. They
 * report failure by false and a message, possibly after painting has begun, so a canvas counts
 * only when true is returned. ContentSoundRecipe() checks numbers the same way and passes them to
 * the sound module.
 */
#include "contentRecipes.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "contentBoard.h"
#include "contentFont.h"
#include "contentSound.h"

namespace {

constexpr float kPi = 3.14159265f;

// The demo's palette: night blues, a warm gold for frames and highlights,
// cream for text and glyphs.
const uint32_t kCream = ContentRGBA(243, 234, 210);
const uint32_t kGold = ContentRGBA(214, 176, 92);
const uint32_t kGoldBright = ContentRGBA(246, 214, 128);
const uint32_t kGoldDark = ContentRGBA(160, 128, 60);
const uint32_t kInk = ContentRGBA(12, 14, 30);

// What a drawing function gets to work with. It holds references to the caller's canvas, words and
// folder, so it must not outlive the call; w and h are the canvas size as floats, to spare casts
// in the layout sums.
struct recipeContext {
  ContentCanvas& canvas;
  const std::vector<std::string>& words;  // the arguments after width and height
  const std::string& fontFolder;
  float w;
  float h;
  // A missing word gives the fallback instead of an error. With no fallback the result is an empty
  // string, which the checks on required words then refuse.
  std::string word(size_t i, const std::string& fallback = "") const {
    return i < words.size() ? words[i] : fallback;
  }
};

using drawFunc = std::function<bool(recipeContext&, std::string&)>;

// A small deterministic generator, so that every build draws the same stars.
struct scatter {
  uint32_t state;
  float next() {
    // Unsigned arithmetic wraps at 32 bits, which the generator depends on. The upper 24 bits
    // divided by 2^24 give a value from 0 up to but not including 1, exact in a float. The state
    // is the whole memory, so an added or removed call shifts the values that follow.
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  }
};

// Gives the position in the three-colour tables of the controls: 0 normal, 1 hover, 2 pressed.
// Those tables must keep this order. On failure index is left untouched, so callers return before
// using it.
bool lookIndex(const std::string& look, int& index, std::string& error) {
  static const char* const kLooks[] = {"normal", "hover", "pressed"};
  for (int i = 0; i < 3; ++i)
    if (look == kLooks[i]) {
      index = i;
      return true;
    }
  error = "unknown look \"" + look + "\" (normal, hover, pressed)";
  return false;
}

// --- scenes ------------------------------------------------------------------

struct scenePalette {
  // The sky colours run from top to bottom. The hills go from far to near, and the last of them
  // also colours the houses and the church.
  std::vector<uint32_t> sky;
  uint32_t hills[3];
  uint32_t moon;
  uint32_t window;
  bool stars;
};

// Rolling hills: the ground below a sum of sines around a base line. The
// distance to the ridge is its height above the pixel scaled by the slope,
// which is exact enough for a one-pixel edge and keeps full-screen hills fast.
void hill(ContentCanvas& c, float base, float amplitude, float phase, uint32_t color) {
  float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
  // The three weights add up to 1, so the ridge stays within amplitude of base. That is why the
  // painted box may start at base - amplitude without cutting off a crest.
  auto ridge = [=](float x) {
    float u = x / w;
    return base + amplitude * (std::sin(u * 5.1f + phase) * 0.6f + std::sin(u * 11.3f + 2 * phase) * 0.3f +
                               std::sin(u * 23.0f + phase * 3) * 0.1f);
  };
  // paint() takes two corners, a signed distance that is negative inside the shape, and a colour
  // function. Here y grows downwards, so points below the ridge are negative. Where the ridge
  // climbs one pixel per pixel, a vertical gap of 10 becomes 10 / 1.414 = 7.07.
  c.paint(0, base - amplitude, w, h,
          [=](float px, float py) {
            float slope = (ridge(px + 0.5f) - ridge(px - 0.5f));
            return (ridge(px) - py) / std::sqrt(1 + slope * slope);
          },
          [=](float, float) { return color; });
}

// A cottage: walls, a pitched roof and a lit window, standing on ground y.
void cottage(ContentCanvas& c, float x, float ground, float size, uint32_t body, uint32_t light) {
  float wall = size, height = size * 0.7f;
  c.rect(x, ground - height, wall, height + 4, body);
  c.polygon({{x - size * 0.12f, ground - height + 1}, {x + wall / 2, ground - height - size * 0.55f},
             {x + wall + size * 0.12f, ground - height + 1}},
            body);
  c.rect(x + wall * 0.62f, ground - height - size * 0.5f, size * 0.14f, size * 0.3f, body);
  // The glow is centred on the window, at 0.32 of the width and half the height, and fades out to
  // nothing. It goes over the wall but under the pane, which stays at full strength.
  c.radialDisc(x + wall * 0.32f, ground - height * 0.5f, size * 0.45f, ContentFade(light, 0.35f),
               ContentFade(light, 0));
  c.rect(x + wall * 0.2f, ground - height * 0.66f, wall * 0.24f, height * 0.32f, light);
}

// Paints the landscape from the sky forwards: stars, moon, two far hills, houses and church, near
// hill. Lengths given in pixels are meant for a height of 720 and scaled by s, so at 1080 the
// moon's radius is 46 * 1.5 = 69; positions are fractions of the canvas.
bool sceneOutdoor(recipeContext& r, const scenePalette& p) {
  ContentCanvas& c = r.canvas;
  float w = r.w, h = r.h, s = h / 720.0f;
  c.verticalGradient(p.sky);
  if (p.stars) {
    scatter rnd{12345};
    for (int i = 0; i < 220; ++i) {
      float x = rnd.next() * w, y = rnd.next() * h * 0.62f;
      float size = (0.5f + rnd.next() * 1.2f) * s;
      // Stars lie in the upper 62 percent. The random part of their opacity shrinks with y, so
      // those near the horizon stay closer to the minimum of 0.35. The moon and hills are painted
      // later and hide the stars behind them.
      c.disc(x, y, size, ContentFade(kCream, 0.35f + 0.65f * rnd.next() * (1 - y / h)));
    }
  }
  float mx = w * 0.79f, my = h * 0.21f, mr = 46 * s;
  c.radialDisc(mx, my, mr * 3.2f, ContentFade(p.moon, 0.28f), ContentFade(p.moon, 0));
  c.disc(mx, my, mr, p.moon);
  c.disc(mx - mr * 0.3f, my - mr * 0.2f, mr * 0.18f, ContentMix(p.moon, kInk, 0.08f));
  c.disc(mx + mr * 0.35f, my + mr * 0.3f, mr * 0.12f, ContentMix(p.moon, kInk, 0.08f));
  hill(c, h * 0.70f, 40 * s, 0.4f, p.hills[0]);
  hill(c, h * 0.78f, 30 * s, 2.1f, p.hills[1]);
  // The village on the near hill.
  float ground = h * 0.86f;
  const float houses[][2] = {{0.08f, 34}, {0.15f, 26}, {0.58f, 30}, {0.65f, 40}, {0.73f, 28}, {0.90f, 32}};
  for (const auto& house : houses) cottage(c, w * house[0], ground, house[1] * s, p.hills[2], p.window);
  // A church with its spire.
  float cx = w * 0.36f;
  // cx is the tower's left wall, not its middle: with a width of 46 the spire's tip and the round
  // window sit at cx + 23, and the roof overhangs by 4 on both sides.
  c.rect(cx, ground - 70 * s, 46 * s, 74 * s, p.hills[2]);
  c.polygon({{cx - 4 * s, ground - 69 * s}, {cx + 23 * s, ground - 150 * s}, {cx + 50 * s, ground - 69 * s}},
            p.hills[2]);
  c.disc(cx + 23 * s, ground - 48 * s, 7 * s, p.window);
  // The near hill comes last, in the colour of the houses, and covers what lies below its crest,
  // so walls and ground read as one silhouette.
  hill(c, h * 0.88f, 14 * s, 4.0f, p.hills[2]);
  return true;
}

bool sceneCredits(recipeContext& r) {
  ContentCanvas& c = r.canvas;
  float w = r.w, h = r.h, s = h / 720.0f;
  c.verticalGradient({ContentRGBA(16, 20, 38), ContentRGBA(30, 24, 56), ContentRGBA(12, 12, 26)});
  c.radialDisc(w / 2, h * 0.1f, h * 0.9f, ContentRGBA(120, 100, 170, 60), ContentRGBA(120, 100, 170, 0));
  c.roundedFrame(24 * s, 24 * s, w - 48 * s, h - 48 * s, 18 * s, 2 * s, ContentFade(kGold, 0.8f));
  c.roundedFrame(34 * s, 34 * s, w - 68 * s, h - 68 * s, 12 * s, 1 * s, ContentFade(kGold, 0.35f));
  for (float x : {60 * s, w - 60 * s})
    for (float y : {60 * s, h - 60 * s}) c.disc(x, y, 6 * s, ContentFade(kGold, 0.8f));
  return true;
}

bool sceneInitial(recipeContext& r) {
  ContentCanvas& c = r.canvas;
  float w = r.w, h = r.h, s = h / 720.0f;
  c.verticalGradient({ContentRGBA(14, 44, 54), ContentRGBA(10, 26, 36), ContentRGBA(6, 14, 22)});
  // Seven faint rings share the centre of the glow painted next. At a height of 720 their radii
  // run from 90 to 630, so the outer ones run off the picture.
  for (int i = 1; i <= 7; ++i)
    c.ring(w / 2, h * 0.45f, i * 90 * s, 2 * s, ContentRGBA(120, 200, 210, 22));
  c.radialDisc(w / 2, h * 0.45f, 300 * s, ContentRGBA(90, 180, 190, 50), ContentRGBA(90, 180, 190, 0));
  return true;
}

bool sceneJournal(recipeContext& r) {
  ContentCanvas& c = r.canvas;
  float w = r.w, h = r.h, s = h / 720.0f;
  // A wooden desk with grain.
  c.verticalGradient({ContentRGBA(74, 46, 26), ContentRGBA(52, 32, 18), ContentRGBA(36, 22, 12)});
  scatter rnd{777};
  for (int i = 0; i < 60; ++i) {
    float y = rnd.next() * h;
    c.line(0, y, w, y + (rnd.next() - 0.5f) * 30 * s, (1 + rnd.next() * 2) * s, ContentRGBA(30, 18, 8, 40));
  }
  // The open book: a cover, two pages and the spine's shadow.
  float bx = w * 0.08f, by = h * 0.07f, bw = w * 0.84f, bh = h * 0.86f;
  c.roundedRect(bx + 8 * s, by + 10 * s, bw, bh, 20 * s, ContentRGBA(0, 0, 0, 90));
  c.roundedGradient(bx, by, bw, bh, 20 * s, ContentRGBA(104, 30, 36), ContentRGBA(70, 18, 24));
  float inset = 18 * s;
  const uint32_t pageTop = ContentRGBA(244, 232, 204), pageBottom = ContentRGBA(226, 208, 168);
  // A page is half the cover less the outer inset and 4 units at the spine. The right page starts
  // 4 units past the middle, which leaves a gutter of 8 between the pages and equal borders
  // outside.
  float pw = bw / 2 - inset - 4 * s;
  c.roundedGradient(bx + inset, by + inset, pw, bh - 2 * inset, 10 * s, pageTop, pageBottom);
  c.roundedGradient(bx + bw / 2 + 4 * s, by + inset, pw, bh - 2 * inset, 10 * s, pageTop, pageBottom);
  float spine = bx + bw / 2;
  // The larger of the horizontal and vertical distances bounds the shadow to a band 40 units
  // either side of the spine and as tall as the pages.
  c.paint(spine - 40 * s, by + inset, spine + 40 * s, by + bh - inset,
          [&](float px, float py) {
            return std::max(std::fabs(px - spine) - 40 * s, std::max(by + inset - py, py - (by + bh - inset)));
          },
          [&](float px, float) {
            // t falls from 1 at the spine to 0 at the band's edge, and squaring it softens the
            // fade: the alpha is 110 in the middle and 27 halfway out.
            float t = 1 - std::fabs(px - spine) / (40 * s);
            return ContentRGBA(90, 60, 30, static_cast<int>(110 * t * t));
          });
  // Ruled lines on both pages.
  for (float y = by + 110 * s; y < by + bh - 50 * s; y += 34 * s)
    for (float x0 : {bx + inset + 30 * s, spine + 34 * s})
      c.line(x0, y, x0 + pw - 60 * s, y, 1.2f * s, ContentRGBA(150, 120, 90, 70));
  // A ribbon bookmark hanging from the top.
  c.polygon({{spine + 120 * s, by}, {spine + 150 * s, by}, {spine + 150 * s, by + bh + 40 * s},
             {spine + 135 * s, by + bh + 24 * s}, {spine + 120 * s, by + bh + 40 * s}},
            ContentRGBA(170, 40, 50));
  return true;
}

bool drawBackdrop(recipeContext& r, std::string& error) {
  const std::string scene = r.word(0);
  // Both names share one palette and landscape; the launcher adds its words on top. Its lettering
  // follows the picture height, 158 pixels for a height of 720, and the dark copy goes first,
  // offset by 2 and 3 pixels, to serve as a shadow.
  if (scene == "night" || scene == "launcher") {
    scenePalette p{{ContentRGBA(10, 14, 36), ContentRGBA(28, 30, 72), ContentRGBA(62, 44, 94),
                    ContentRGBA(138, 74, 94), ContentRGBA(214, 138, 78)},
                   {ContentRGBA(58, 42, 82), ContentRGBA(38, 28, 60), ContentRGBA(18, 14, 34)},
                   ContentRGBA(244, 236, 208),
                   ContentRGBA(246, 196, 96),
                   true};
    sceneOutdoor(r, p);
    if (scene == "launcher") {
      const std::string bold = r.fontFolder + "/DejaVuSans-Bold.ttf";
      int size = static_cast<int>(r.h * 0.22f);
      ContentDrawText(r.canvas, bold, size, r.w / 2 + 2, r.h * 0.28f + 3, "Pallwick", ContentRGBA(0, 0, 0, 140), 1);
      ContentDrawText(r.canvas, bold, size, r.w / 2, r.h * 0.28f, "Pallwick", kGoldBright, 1);
      ContentDrawText(r.canvas, r.fontFolder + "/DejaVuSans.ttf", static_cast<int>(r.h * 0.06f), r.w / 2,
                      r.h * 0.55f, "Loading...", kCream, 1);
    }
    return true;
  }
  if (scene == "dawn") {
    scenePalette p{{ContentRGBA(92, 140, 200), ContentRGBA(160, 180, 214), ContentRGBA(246, 200, 164),
                    ContentRGBA(250, 170, 110), ContentRGBA(255, 214, 140)},
                   {ContentRGBA(96, 128, 92), ContentRGBA(70, 102, 70), ContentRGBA(44, 66, 48)},
                   ContentRGBA(255, 246, 214),
                   ContentRGBA(255, 230, 170),
                   false};
    return sceneOutdoor(r, p);
  }
  if (scene == "credits") return sceneCredits(r);
  if (scene == "initial") return sceneInitial(r);
  if (scene == "journal") return sceneJournal(r);
  error = "unknown scene \"" + scene + "\"";
  return false;
}

// --- text --------------------------------------------------------------------

// Gold letters with a soft shadow; an optional subtitle in cream below.
bool drawTitle(recipeContext& r, std::string& error) {
  if (r.words.empty()) {
    error = "title needs its text";
    return false;
  }
  const std::string bold = r.fontFolder + "/DejaVuSans-Bold.ttf";
  const std::string regular = r.fontFolder + "/DejaVuSans.ttf";
  const bool subtitle = r.words.size() > 1;
  int size = static_cast<int>(r.h * (subtitle ? 0.56f : 0.72f));
  float top = r.h * 0.04f;
  // Twenty-five faint copies on a 5 by 5 grid, spread 3 pixels around an offset of (4, 6), add up
  // to a soft edge: dense where they overlap and thin at the rim. The first copy also shows
  // whether the bold typeface can be read, before the passes that depend on it.
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (!ContentDrawText(r.canvas, bold, size, r.w / 2 + 4 + dx * 1.5f, top + 6 + dy * 1.5f, r.words[0],
                           ContentRGBA(0, 0, 0, 36), 1)) {
        error = "cannot read the font " + bold;
        return false;
      }
  // The letters go to a canvas of their own because ContentDrawText() takes a single colour. Only
  // the alpha of that canvas is used, so the white is arbitrary.
  ContentCanvas letters(r.canvas.width(), r.canvas.height());
  ContentDrawText(letters, bold, size, r.w / 2, top, r.words[0], ContentRGBA(255, 255, 255), 1);
  int lineHeight = ContentLineHeight(bold, size);
  for (int y = 0; y < letters.height(); ++y)
    for (int x = 0; x < letters.width(); ++x) {
      uint32_t a = letters.at(x, y) >> 24;
      if (!a) continue;
      // t runs from 0 at the top of the line box to 1 at its bottom. With a line height of 100,
      // row 55 is plain gold, rows above lean to the bright tone and rows below to the dark one.
      // Both formulas give the same colour at 0.55, so no seam shows; the maximum of 1 guards the
      // division.
      float t = (y - top) / std::max(lineHeight, 1);
      uint32_t color = t < 0.55f ? ContentMix(kGoldBright, kGold, t / 0.55f)
                                 : ContentMix(kGold, kGoldDark, (t - 0.55f) / 0.45f);
      r.canvas.blend(x, y, color, a / 255.0f);
    }
  if (subtitle) {
    float y = top + lineHeight * 0.98f;
    float lineWidth = r.w * 0.5f;
    r.canvas.line(r.w / 2 - lineWidth / 2, y, r.w / 2 + lineWidth / 2, y, 2, ContentFade(kGold, 0.8f));
    ContentDrawText(r.canvas, regular, static_cast<int>(r.h * 0.16f), r.w / 2, y + r.h * 0.05f, r.words[1],
                    kCream, 1);
  }
  return true;
}

// --- controls ----------------------------------------------------------------

// The common body of buttons, tabs and arrows: a gradient inside a rounded
// frame, with a glow when hovered. The outline is the same for every look.
void controlBody(ContentCanvas& c, float x, float y, float w, float h, float radius, int look) {
  static const uint32_t top[] = {ContentRGBA(52, 70, 122), ContentRGBA(74, 99, 168), ContentRGBA(23, 32, 64)};
  static const uint32_t bottom[] = {ContentRGBA(28, 37, 71), ContentRGBA(39, 51, 95), ContentRGBA(42, 56, 104)};
  static const uint32_t frame[] = {kGold, kGoldBright, kGoldDark};
  if (look == 1)
    for (int i = 3; i >= 1; --i)
      c.roundedFrame(x - i, y - i, w + 2 * i, h + 2 * i, radius + i, 1.2f,
                     ContentFade(kGoldBright, 0.16f * (4 - i)));
  c.roundedGradient(x, y, w, h, radius, top[look], bottom[look]);
  if (look != 2) {
    // A faint sheen on the upper half.
    c.roundedGradient(x + 3, y + 3, w - 6, h * 0.45f, std::max(radius - 3, 0.0f), ContentRGBA(255, 255, 255, 40),
                      ContentRGBA(255, 255, 255, 4));
  } else {
    c.roundedFrame(x + 2, y + 2, w - 4, h - 4, std::max(radius - 2, 0.0f), 2, ContentRGBA(0, 0, 0, 70));
  }
  c.roundedFrame(x, y, w, h, radius, 2, frame[look]);
}

constexpr float kControlMargin = 4;  // room for the hover glow inside the picture

bool drawButton(recipeContext& r, std::string& error) {
  int look;
  if (!lookIndex(r.word(0), look, error)) return false;
  float m = kControlMargin;
  // The radius is at most half the body's height, so low buttons get round ends: a height of 28
  // leaves a body of 20 and a radius of 10.
  controlBody(r.canvas, m, m, r.w - 2 * m, r.h - 2 * m, std::min(12.0f, (r.h - 2 * m) / 2), look);
  return true;
}

bool drawPanel(recipeContext& r, std::string&) {
  ContentCanvas& c = r.canvas;
  // The shadow is as large as the panel but starts 4 pixels further right and 6 lower, so it shows
  // along the right and bottom edges. The panel stops 6 pixels short of the picture's edges to
  // leave room for it.
  c.roundedRect(6, 8, r.w - 8, r.h - 8, 18, ContentRGBA(0, 0, 0, 90));
  c.roundedGradient(2, 2, r.w - 8, r.h - 8, 16, ContentRGBA(36, 45, 84, 240), ContentRGBA(20, 25, 52, 240));
  c.roundedFrame(2, 2, r.w - 8, r.h - 8, 16, 2.5f, kGold);
  c.roundedFrame(10, 10, r.w - 24, r.h - 24, 10, 1, ContentFade(kGold, 0.35f));
  return true;
}

bool drawTrack(recipeContext& r, std::string&) {
  ContentCanvas& c = r.canvas;
  // The groove is at most 12 pixels thick and centred in the height: a picture 32 high puts it at
  // y = 10. The radius of half the thickness rounds the ends fully.
  float th = std::min(r.h, 12.0f), y = (r.h - th) / 2;
  c.roundedGradient(1, y, r.w - 2, th, th / 2, ContentRGBA(6, 8, 18, 230), ContentRGBA(30, 36, 66, 230));
  c.roundedFrame(1, y, r.w - 2, th, th / 2, 1.2f, ContentFade(kGold, 0.7f));
  return true;
}

bool drawKnob(recipeContext& r, std::string& error) {
  int look;
  if (!lookIndex(r.word(0), look, error)) return false;
  ContentCanvas& c = r.canvas;
  static const uint32_t top[] = {kGoldBright, ContentRGBA(255, 236, 170), kGold};
  static const uint32_t bottom[] = {kGoldDark, kGold, ContentRGBA(128, 100, 46)};
  float m = 2;
  c.roundedGradient(m, m, r.w - 2 * m, r.h - 2 * m, 5, top[look], bottom[look]);
  c.roundedFrame(m, m, r.w - 2 * m, r.h - 2 * m, 5, 1.5f, ContentRGBA(70, 50, 20));
  // Three grip lines, spaced by 16 percent of the height around the middle.
  for (int i = -1; i <= 1; ++i) {
    float y = r.h / 2 + i * r.h * 0.16f;
    c.line(r.w * 0.3f, y, r.w * 0.7f, y, 1.5f, ContentRGBA(90, 66, 26, 200));
  }
  return true;
}

bool drawToggle(recipeContext& r, std::string& error) {
  const std::string state = r.word(0);
  if (state != "on" && state != "off") {
    error = "toggle state must be on or off";
    return false;
  }
  int look;
  // The state is required, but the look may be left out and is then normal.
  if (!lookIndex(r.word(1, "normal"), look, error)) return false;
  float m = kControlMargin;
  // The box is a square from the shorter side, placed at the top left; in a wide picture the space
  // to its right stays empty, and the mark is laid out in fractions of the square.
  float side = std::min(r.w, r.h) - 2 * m;
  controlBody(r.canvas, m, m, side, side, 6, look);
  if (state == "on") {
    float s = side;
    // The short and the long stroke share the point (0.43, 0.72), which joins them into one tick.
    r.canvas.line(m + s * 0.24f, m + s * 0.52f, m + s * 0.43f, m + s * 0.72f, s * 0.13f, kGoldBright);
    r.canvas.line(m + s * 0.43f, m + s * 0.72f, m + s * 0.78f, m + s * 0.28f, s * 0.13f, kGoldBright);
  }
  return true;
}

bool drawArrow(recipeContext& r, std::string& error) {
  const std::string way = r.word(0);
  int look;
  if (!lookIndex(r.word(1, "normal"), look, error)) return false;
  float m = kControlMargin;
  float side = std::min(r.w, r.h) - 2 * m;
  controlBody(r.canvas, m, m, side, side, 6, look);
  float cx = m + side / 2, cy = m + side / 2, a = side * 0.26f;
  // One triangle pointing up serves the four directions. It is turned in place about the centre of
  // the body, so its size and balance are the same whichever way it points.
  std::vector<contentPoint> up = {{cx, cy - a}, {cx + a, cy + a * 0.6f}, {cx - a, cy + a * 0.6f}};
  auto turn = [&](float degrees) {
    float rad = degrees * kPi / 180, cs = std::cos(rad), sn = std::sin(rad);
    for (contentPoint& p : up) {
      float dx = p.x - cx, dy = p.y - cy;
      // With y growing downwards this turns clockwise: at 90 degrees the tip at (0, -a) from the
      // centre moves to (a, 0) and points right. The old offsets are taken first because p is
      // overwritten.
      p = {cx + dx * cs - dy * sn, cy + dx * sn + dy * cs};
    }
  };
  if (way == "down") turn(180);
  else if (way == "right") turn(90);
  else if (way == "left") turn(270);
  else if (way != "up") {
    error = "arrow direction must be up, down, left or right";
    return false;
  }
  r.canvas.polygon(up, look == 1 ? kGoldBright : kCream);
  return true;
}

bool drawListPanel(recipeContext& r, std::string&) {
  r.canvas.roundedGradient(1, 1, r.w - 2, r.h - 2, 10, ContentRGBA(8, 10, 24, 210), ContentRGBA(16, 20, 40, 210));
  r.canvas.roundedFrame(1, 1, r.w - 2, r.h - 2, 10, 1.5f, ContentFade(kGold, 0.7f));
  return true;
}

bool drawHighlight(recipeContext& r, std::string& error) {
  const std::string kind = r.word(0);
  if (kind != "hover" && kind != "selected") {
    error = "highlight must be hover or selected";
    return false;
  }
  // The two kinds differ in strength, and a selected row gets a thin frame as well, so it stands
  // out from one that is hovered.
  float alpha = kind == "hover" ? 0.22f : 0.45f;
  r.canvas.roundedGradient(1, 1, r.w - 2, r.h - 2, 5, ContentFade(kGoldBright, alpha), ContentFade(kGold, alpha));
  if (kind == "selected") r.canvas.roundedFrame(1, 1, r.w - 2, r.h - 2, 5, 1, ContentFade(kGoldBright, 0.8f));
  return true;
}

// The arrow pointer, tip at (2, 2), drawn on a 32-pixel grid and scaled.
bool drawPointer(recipeContext& r, std::string& error) {
  const std::string look = r.word(0, "normal");
  if (look != "normal" && look != "pressed") {
    error = "pointer look must be normal or pressed";
    return false;
  }
  float s = std::min(r.w, r.h) / 32.0f;
  // The points are in units of the 32-pixel grid. In a 64-pixel picture s is 2, which puts the tip
  // at (4, 4); code that places this picture at the mouse position has to allow for that offset.
  std::vector<contentPoint> arrow = {{2, 2}, {2, 24}, {8, 19}, {12.5f, 28}, {16.5f, 26}, {12, 17.5f}, {19.5f, 17.5f}};
  for (contentPoint& p : arrow) p = {p.x * s, p.y * s};
  ContentCanvas& c = r.canvas;
  std::vector<contentPoint> shadow = arrow;
  for (contentPoint& p : shadow) p = {p.x + 1.5f * s, p.y + 1.5f * s};
  // Subtracting from the distance grows the polygon evenly by 1.2 units. The shadow, the dark rim
  // and the plain arrow are laid over each other in that order, so the rim shows as an even
  // outline.
  c.paint(0, 0, r.w, r.h, [&](float px, float py) { return ContentDistancePolygon(px, py, shadow) - 1.2f * s; },
          [](float, float) { return ContentRGBA(0, 0, 0, 80); });
  c.paint(0, 0, r.w, r.h, [&](float px, float py) { return ContentDistancePolygon(px, py, arrow) - 1.2f * s; },
          [](float, float) { return kInk; });
  c.polygon(arrow, look == "pressed" ? kGoldBright : kCream);
  return true;
}

bool drawShade(recipeContext& r, std::string&) {
  // Text that is not a number reads as 0, a fully transparent shade, and the clamp brings 300 down
  // to 255. Without the word the alpha is 150.
  int alpha = std::clamp(std::atoi(r.word(0, "150").c_str()), 0, 255);
  r.canvas.clear(ContentRGBA(0, 0, 0, alpha));
  return true;
}

// --- speech bubbles -----------------------------------------------------------

// One of the thirteen pieces of a speech bubble: a cream paper with an ink
// rim. The edge pieces repeat along the rim, so each is the same at every
// column (or row); the corners round it off; the tails are drawn for a quad
// one piece wide and two high whose half next to the bubble covers its rim.
bool drawBubble(recipeContext& r, std::string& error) {
  ContentCanvas& c = r.canvas;
  const uint32_t paper = ContentRGBA(250, 244, 226), ink = ContentRGBA(40, 32, 26);
  // The rim is 18 percent of the shorter side but at least 2 pixels, so small pieces keep a
  // visible line; pieces 32 pixels square get 5.76. Pieces of one bubble need the same size for
  // their rims to meet.
  const float w = r.w, h = r.h, rim = std::max(2.0f, std::min(w, h) * 0.18f);
  const std::string piece = r.word(0);
  if (piece == "center") {
    c.clear(paper);
  } else if (piece == "top" || piece == "bottom" || piece == "left" || piece == "right") {
    c.clear(paper);
    if (piece == "top") c.rect(0, 0, w, rim, ink);
    if (piece == "bottom") c.rect(0, h - rim, w, rim, ink);
    if (piece == "left") c.rect(0, 0, rim, h, ink);
    if (piece == "right") c.rect(w - rim, 0, rim, h, ink);
  } else if (piece == "topleft" || piece == "topright" || piece == "bottomleft" || piece == "bottomright") {
    // A quarter of a disc round the corner that meets the centre.
    const float cx = piece == "topleft" || piece == "bottomleft" ? w : 0;
    const float cy = piece == "topleft" || piece == "topright" ? h : 0;
    c.clear(ContentRGBA(0, 0, 0, 0));
    c.disc(cx, cy, std::min(w, h), ink);
    c.disc(cx, cy, std::min(w, h) - rim, paper);
  } else if (piece == "tailleft" || piece == "tailright" || piece == "tailleftup" || piece == "tailrightup") {
    // Down tails hang from the lower rim (the upper half covers it); up
    // tails rise from the upper rim (the lower half covers it).
    const bool up = piece == "tailleftup" || piece == "tailrightup";
    const bool left = piece == "tailleft" || piece == "tailleftup";
    // The base lies on the side towards the bubble: the bottom for tails that point up, the top
    // for those that point down. The tip leans to a tenth of the width from the left or right
    // side.
    const float baseY = up ? h : 0, tipY = up ? 0 : h, tipX = left ? w * 0.1f : w * 0.9f;
    c.clear(ContentRGBA(0, 0, 0, 0));
    c.polygon({{w * 0.05f, baseY}, {w * 0.95f, baseY}, {tipX, tipY}}, ink);
    const float inset = rim * 1.4f;
    // The paper triangle reaches the base itself, so no ink closes the tail off from the bubble.
    // Its sides move in by the inset, and its tip is pulled back and towards the middle to leave
    // ink round the point.
    c.polygon({{w * 0.05f + inset, up ? h : 0}, {w * 0.95f - inset, up ? h : 0},
               {tipX + (left ? inset * 0.6f : -inset * 0.6f), up ? tipY + inset : tipY - inset}},
              paper);
  } else {
    error = "unknown bubble piece \"" + piece + "\"";
    return false;
  }
  return true;
}

// --- icons -------------------------------------------------------------------

std::vector<contentPoint> starPoints(float cx, float cy, float outer, float inner) {
  std::vector<contentPoint> points;
  for (int i = 0; i < 10; ++i) {
    float angle = -kPi / 2 + i * kPi / 5;
    float radius = i % 2 ? inner : outer;
    points.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
  }
  return points;
}

// Draws a named symbol into the square (x, y, size) in the given colour.
bool symbol(ContentCanvas& c, const std::string& name, float x, float y, float size, uint32_t color,
            std::string& error) {
  // Symbols are designed on a 64-unit grid and scaled by u, so a size of 32 halves each measure.
  // An unknown name is refused without drawing.
  float cx = x + size / 2, cy = y + size / 2, u = size / 64;
  // The medal brings its own colours and ignores the one passed in. The ribbons are painted first
  // so that the disc covers their lower ends.
  if (name == "medal") {
    c.polygon({{cx - 18 * u, y + 2 * u}, {cx - 4 * u, y + 2 * u}, {cx + 4 * u, y + 26 * u}, {cx - 8 * u, y + 30 * u}},
              ContentRGBA(170, 40, 50));
    c.polygon({{cx + 18 * u, y + 2 * u}, {cx + 4 * u, y + 2 * u}, {cx - 4 * u, y + 26 * u}, {cx + 8 * u, y + 30 * u}},
              ContentRGBA(60, 80, 150));
    c.radialDisc(cx, cy + 9 * u, 21 * u, kGoldBright, kGoldDark);
    c.ring(cx, cy + 9 * u, 17 * u, 1.5f * u, ContentFade(ContentRGBA(110, 80, 30), 0.8f));
    c.polygon(starPoints(cx, cy + 10 * u, 12 * u, 5 * u), ContentRGBA(255, 246, 200));
  } else if (name == "star") {
    c.polygon(starPoints(cx, cy + 2 * u, 28 * u, 12 * u), color);
  } else if (name == "bulb") {
    c.disc(cx, cy - 6 * u, 18 * u, color);
    c.polygon({{cx - 11 * u, cy + 4 * u}, {cx + 11 * u, cy + 4 * u}, {cx + 8 * u, cy + 16 * u}, {cx - 8 * u, cy + 16 * u}},
              color);
    for (int i = 0; i < 3; ++i) c.roundedRect(cx - 8 * u, cy + (18 + i * 5) * u, 16 * u, 3.5f * u, 1.5f * u, color);
  } else if (name == "magnifier") {
    c.ring(cx - 5 * u, cy - 5 * u, 16 * u, 6 * u, color);
    c.line(cx + 7 * u, cy + 7 * u, cx + 24 * u, cy + 24 * u, 8 * u, color);
  } else if (name == "person") {
    c.disc(cx, cy - 12 * u, 12 * u, color);
    c.paint(x, y, x + size, y + size,
            [&](float px, float py) {
              float body = ContentDistanceRoundedRect(px, py, cx - 22 * u, cy + 4 * u, 44 * u, 40 * u, 20 * u);
              // Taking the larger distance keeps what lies in both shapes: the rounded body and
              // the area above cy + 26. That cuts the body off flat below the shoulders.
              return std::max(body, py - (cy + 26 * u));
            },
            [&](float, float) { return color; });
  } else if (name == "gear") {
    c.paint(x, y, x + size, y + size,
            [&](float px, float py) {
              float dx = px - cx, dy = py - cy;
              float radius = std::hypot(dx, dy);
              float angle = std::atan2(dy, dx);
              // The cosine of eight times the angle peaks eight times round the circle, giving
              // eight teeth that reach 26 units, with gaps at 20. The second distance below
              // removes a hole of radius 8 from the middle.
              float tooth = std::cos(angle * 8) > 0.2f ? 26 * u : 20 * u;
              return std::max(radius - tooth, 8 * u - radius);
            },
            [&](float, float) { return color; });
  } else if (name == "gem") {
    std::vector<contentPoint> gem = {{cx - 24 * u, cy - 8 * u}, {cx - 12 * u, cy - 20 * u}, {cx + 12 * u, cy - 20 * u},
                                     {cx + 24 * u, cy - 8 * u}, {cx, cy + 24 * u}};
    c.polygon(gem, color);
    // The facet lines are the symbol's colour taken 35 percent towards ink, so they stay visible
    // in whatever colour the gem is drawn.
    uint32_t facet = ContentMix(color, kInk, 0.35f);
    c.line(cx - 24 * u, cy - 8 * u, cx + 24 * u, cy - 8 * u, 1.5f * u, facet);
    c.line(cx - 10 * u, cy - 8 * u, cx, cy + 22 * u, 1.5f * u, facet);
    c.line(cx + 10 * u, cy - 8 * u, cx, cy + 22 * u, 1.5f * u, facet);
    c.line(cx - 12 * u, cy - 20 * u, cx - 10 * u, cy - 8 * u, 1.5f * u, facet);
    c.line(cx + 12 * u, cy - 20 * u, cx + 10 * u, cy - 8 * u, 1.5f * u, facet);
  } else if (name == "book") {
    c.polygon({{cx, cy - 14 * u}, {cx - 26 * u, cy - 20 * u}, {cx - 26 * u, cy + 18 * u}, {cx, cy + 24 * u}}, color);
    c.polygon({{cx, cy - 14 * u}, {cx + 26 * u, cy - 20 * u}, {cx + 26 * u, cy + 18 * u}, {cx, cy + 24 * u}},
              ContentMix(color, kInk, 0.18f));
  } else {
    error = "unknown icon \"" + name + "\"";
    return false;
  }
  return true;
}

bool drawIcon(recipeContext& r, std::string& error) {
  float side = std::min(r.w, r.h);
  const std::string name = r.word(0);
  // The medal has its own disc, so it fills the square without the dark backing.
  if (name == "medal") return symbol(r.canvas, name, (r.w - side) / 2, (r.h - side) / 2, side, kGold, error);
  // Other symbols: cream on a dark disc with a gold ring, readable anywhere.
  float cx = r.w / 2, cy = r.h / 2, radius = side / 2 - 1;
  r.canvas.radialDisc(cx, cy, radius, ContentRGBA(44, 56, 100), ContentRGBA(20, 26, 52));
  r.canvas.ring(cx, cy, radius - 1.5f, 2.5f, kGold);
  // A square inside a disc must have its half diagonal within the radius: for a side of 64 the
  // symbol is 39.7 wide, its half diagonal about 28 and the radius 31, so its corners stay on the
  // disc.
  float inner = side * 0.62f;
  return symbol(r.canvas, name, cx - inner / 2, cy - inner / 2, inner, kCream, error);
}

// The game's emblem, the window icon: a night sky over a hill in a gold
// frame, with a crescent moon and one lit window, the launcher picture in
// small. Drawn the same at every size; the shapes are large enough to read
// at 16 pixels.
bool drawEmblem(recipeContext& r, std::string&) {
  ContentCanvas& c = r.canvas;
  const float side = std::min(r.w, r.h);
  const float x0 = (r.w - side) / 2, y0 = (r.h - side) / 2;
  const float radius = side * 0.2f;
  // The signed distance to the badge's outline, reused to clip the hill. The inset of half a pixel
  // leaves room for a smooth edge inside the picture.
  auto badge = [&](float px, float py) {
    return ContentDistanceRoundedRect(px, py, x0 + 0.5f, y0 + 0.5f, side - 1, side - 1, radius);
  };
  c.roundedGradient(x0 + 0.5f, y0 + 0.5f, side - 1, side - 1, radius, ContentRGBA(16, 22, 58),
                    ContentRGBA(196, 120, 58));
  // The moon: a disc less a disc beside it.
  const float mx = x0 + side * 0.62f, my = y0 + side * 0.36f, mr = side * 0.2f;
  c.paint(x0, y0, x0 + side, y0 + side,
          [&](float px, float py) {
            float outer = std::hypot(px - mx, py - my) - mr;
            float bite = std::hypot(px - (mx - mr * 0.55f), py - (my - mr * 0.3f)) - mr * 0.85f;
            // Subtraction by distances: a point counts when it is inside the outer disc and
            // outside the second one, which lies up and to the left. What remains is a crescent
            // open to the upper left.
            return std::max(outer, -bite);
          },
          [](float, float) { return kCream; });
  // The hill, inside the badge.
  c.paint(x0, y0, x0 + side, y0 + side,
          [&](float px, float py) {
            // With a side of 64 the crest starts at y = 44.8 on the left, dips to about 49.9 near
            // x = 20 and rises to about 39.7 near x = 60. The larger distance on the next line
            // keeps the hill within the rounded corners.
            float crest = y0 + side * (0.7f + 0.08f * std::sin((px - x0) / side * kPi * 1.6f));
            return std::max(crest - py, badge(px, py));
          },
          [](float, float) { return ContentRGBA(18, 14, 28); });
  // The minimums keep details visible in small icons: at 16 pixels the window would be 1.92 wide
  // and becomes 2, and the frame is 1.
  const float lit = std::max(2.0f, side * 0.12f);
  c.rect(x0 + side * 0.26f, y0 + side * 0.76f, lit, lit, kGoldBright);
  const float frame = std::max(1.0f, side / 16);
  c.roundedFrame(x0 + 0.5f, y0 + 0.5f, side - 1, side - 1, radius, frame, kGold);
  return true;
}

// A journal tab: rounded on the top, square at the bottom, with an icon.
bool drawTab(recipeContext& r, std::string& error) {
  int look;
  // The look comes first and is required; the icon name may be left out and is then a star.
  if (!lookIndex(r.word(0), look, error)) return false;
  float m = kControlMargin;
  controlBody(r.canvas, m, m, r.w - 2 * m, r.h - 2 * m, 14, look);
  float side = std::min(r.w, r.h) * 0.62f;
  return symbol(r.canvas, r.word(1, "star"), (r.w - side) / 2, (r.h - side) / 2, side,
                look == 1 ? kGoldBright : kCream, error);
}

struct pictureRecipe {
  const char* name;
  drawFunc draw;
};

// Adding a picture recipe means one row here and a function of the drawFunc form. This table is
// searched before the board recipes, so a name in both would be served from here.
const pictureRecipe kPictureRecipes[] = {
    {"backdrop", drawBackdrop}, {"title", drawTitle},         {"button", drawButton},
    {"panel", drawPanel},       {"track", drawTrack},         {"knob", drawKnob},
    {"toggle", drawToggle},     {"arrow", drawArrow},         {"listpanel", drawListPanel},
    {"highlight", drawHighlight}, {"pointer", drawPointer},   {"icon", drawIcon},
    {"tab", drawTab},           {"shade", drawShade},         {"emblem", drawEmblem},
    {"bubble", drawBubble},
};

// Reads a required whole number within low and high; on failure value keeps what it had. Positions
// in messages count from 1, so index 0 is reported as argument 1.
bool number(const std::vector<std::string>& arguments, size_t i, int low, int high, int& value,
            std::string& error) {
  if (i >= arguments.size()) {
    error = "missing argument " + std::to_string(i + 1);
    return false;
  }
  char* end = nullptr;
  long v = std::strtol(arguments[i].c_str(), &end, 10);
  // "12px" stops at the p and is refused. An empty text needs its own test, since it leaves *end
  // at zero and would pass as 0. The range is checked on the long, before the narrowing, and
  // numbers too large for a long come back as its limit and fail here too.
  if (arguments[i].empty() || *end || v < low || v > high) {
    error = "argument " + std::to_string(i + 1) + " must be a number from " + std::to_string(low) + " to " +
            std::to_string(high);
    return false;
  }
  value = static_cast<int>(v);
  return true;
}

}  // namespace

bool ContentPictureRecipe(const std::string& recipe, const std::vector<std::string>& arguments,
                          const std::string& fontFolder, std::unique_ptr<ContentCanvas>& canvas,
                          std::string& error) {
  for (const pictureRecipe& entry : kPictureRecipes) {
    if (recipe != entry.name) continue;
    int width, height;
    // Both checks passing proves that there are at least two arguments, which the begin() + 2
    // below depends on. The limit of 4096 bounds the memory a line can ask for.
    if (!number(arguments, 0, 1, 4096, width, error) || !number(arguments, 1, 1, 4096, height, error))
      return false;
    canvas = std::make_unique<ContentCanvas>(width, height);
    std::vector<std::string> words(arguments.begin() + 2, arguments.end());
    // The context refers to words and to the canvas, so both must stay alive until draw() returns.
    recipeContext context{*canvas, words, fontFolder, static_cast<float>(width), static_cast<float>(height)};
    return entry.draw(context, error);
  }
  if (ContentBoardRecipe(recipe)) {
    int width, height;
    if (!number(arguments, 0, 1, 4096, width, error) || !number(arguments, 1, 1, 4096, height, error))
      return false;
    canvas = std::make_unique<ContentCanvas>(width, height);
    return ContentBoardPicture(recipe, std::vector<std::string>(arguments.begin() + 2, arguments.end()), *canvas,
                               error);
  }
  error = "unknown picture recipe \"" + recipe + "\"";
  return false;
}

bool ContentSoundRecipe(const std::string& recipe, const std::vector<std::string>& arguments,
                        std::vector<float>& samples, std::string& error) {
  // What the three numbers stand for depends on the recipe; they are checked from left to right,
  // and the first failure leaves samples untouched.
  int a = 0, b = 0, c = 0;
  if (recipe == "tone") {
    if (!number(arguments, 0, 20, 10000, a, error) || !number(arguments, 1, 1, 60000, b, error)) return false;
    samples = ContentSoundTone(static_cast<float>(a), b, 0.7f);
  } else if (recipe == "chime") {
    if (!number(arguments, 0, 20, 10000, a, error) || !number(arguments, 1, 20, 10000, b, error) ||
        !number(arguments, 2, 1, 60000, c, error))
      return false;
    samples = ContentSoundChime(static_cast<float>(a), static_cast<float>(b), c, 0.7f);
  } else if (recipe == "hum") {
    if (!number(arguments, 0, 20, 10000, a, error) || !number(arguments, 1, 1, 60000, b, error)) return false;
    samples = ContentSoundHum(static_cast<float>(a), b, 0.5f);
  } else if (recipe == "voice") {
    if (!number(arguments, 0, 1, 60000, a, error)) return false;
    samples = ContentSoundVoice(a, 0.7f);
  } else if (recipe == "music") {
    // The last two arguments are optional, but one that is given must be valid. The size test
    // comes first because number() treats a missing argument as an error: "16 -3" gives a = 16 and
    // transpose = -3, and notes stays at 8.
    int transpose = 0, notes = 8;
    if (!number(arguments, 0, 1, 120, a, error)) return false;
    if (arguments.size() > 1 && !number(arguments, 1, -12, 12, transpose, error)) return false;
    if (arguments.size() > 2 && !number(arguments, 2, 1, 32, notes, error)) return false;
    samples = ContentSoundMusicLoop(a, 0.6f, transpose, notes);
  } else {
    error = "unknown sound recipe \"" + recipe + "\"";
    return false;
  }
  return true;
}
