#include "contentBoard.h"

#include <algorithm>
#include <cmath>

namespace {

const uint32_t kGold = ContentRGBA(214, 176, 92);
const uint32_t kGoldBright = ContentRGBA(246, 214, 128);

std::vector<contentPoint> ellipse(float cx, float cy, float rx, float ry) {
  std::vector<contentPoint> points;
  for (int i = 0; i < 32; ++i) {
    const float a = static_cast<float>(i) * 6.2831853f / 32;
    points.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return points;
}

std::vector<contentPoint> diamond(float x, float y, float w, float h) {
  return {{x + w / 2, y}, {x + w, y + h / 2}, {x + w / 2, y + h}, {x, y + h / 2}};
}

// The clear tile is a dim wooden diamond with a light rim; the tile within
// reach glows green. Both are opaque enough inside (alpha 150 or more) for
// the hit map traced from them to hold the whole diamond.
bool boardTile(ContentCanvas& c, const std::string& look, std::string& error) {
  const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
  uint32_t fill, rim;
  if (look == "clear") {
    fill = ContentRGBA(92, 64, 40, 170);
    rim = ContentRGBA(200, 170, 120, 220);
  } else if (look == "reach") {
    fill = ContentRGBA(70, 150, 90, 190);
    rim = ContentRGBA(170, 240, 170, 240);
  } else {
    error = "a board tile is clear or reach";
    return false;
  }
  c.polygon(diamond(1, 1, w - 2, h - 2), fill);
  const auto d = diamond(1.5f, 1.5f, w - 3, h - 3);
  for (size_t i = 0; i < d.size(); ++i) {
    const contentPoint& a = d[i];
    const contentPoint& b = d[(i + 1) % d.size()];
    c.line(a.x, a.y, b.x, b.y, 1.6f, rim);
  }
  return true;
}

// A tailor's dummy on its stand: a round base, a pole, a torso and a head.
// The player's stacks wear blue coats, the computer's are bare linen.
bool mannequin(ContentCanvas& c, const std::vector<std::string>& words, std::string& error) {
  const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
  const std::string side = words.empty() ? "" : words[0];
  const bool outline = words.size() > 1 && words[1] == "outline";
  if (side != "player" && side != "computer") {
    error = "a mannequin is for the player or the computer";
    return false;
  }
  const float cx = w / 2;
  const uint32_t body = side == "player" ? ContentRGBA(70, 110, 190) : ContentRGBA(214, 200, 170);
  const uint32_t shade = ContentMix(body, ContentRGBA(0, 0, 0), 0.35f);
  const uint32_t wood = ContentRGBA(90, 60, 36);
  const float torsoTop = h * 0.22f, torsoBottom = h * 0.62f;
  auto torso = [&](float grow) {
    return std::vector<contentPoint>{{cx - w * 0.26f - grow, torsoTop - grow},
                                     {cx + w * 0.26f + grow, torsoTop - grow},
                                     {cx + w * 0.17f + grow, torsoBottom + grow},
                                     {cx - w * 0.17f - grow, torsoBottom + grow}};
  };
  if (outline) {
    // Only the rim: the board draws it over the figure of the current stack.
    const auto t = torso(2.5f);
    for (size_t i = 0; i < t.size(); ++i)
      c.line(t[i].x, t[i].y, t[(i + 1) % t.size()].x, t[(i + 1) % t.size()].y, 2.5f, kGoldBright);
    c.ring(cx, h * 0.13f, w * 0.13f + 2.5f, 2.5f, kGoldBright);
    return true;
  }
  c.polygon(ellipse(cx, h - h * 0.06f, w * 0.3f, h * 0.045f), wood);
  c.line(cx, torsoBottom, cx, h - h * 0.08f, std::max(2.0f, w * 0.06f), wood);
  c.polygon(torso(0), body);
  c.polygon({{cx + w * 0.05f, torsoTop}, {cx + w * 0.26f, torsoTop}, {cx + w * 0.17f, torsoBottom},
             {cx + w * 0.05f, torsoBottom}},
            shade);
  c.disc(cx, h * 0.13f, w * 0.13f, ContentRGBA(226, 214, 190));
  c.line(cx - w * 0.1f, torsoTop, cx + w * 0.1f, torsoTop, 2.0f, ContentRGBA(40, 30, 24));
  return true;
}

// The back room seen from above the board: a plank floor under a lamp, a
// strip of curtain along the top and a mirror on the right.
bool dressingRoom(ContentCanvas& c) {
  const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
  c.verticalGradient({ContentRGBA(70, 48, 32), ContentRGBA(52, 36, 24)});
  for (float y = 14; y < h; y += 30) c.line(0, y, w, y, 1.5f, ContentRGBA(40, 28, 18));
  for (float x = 0; x < w; x += 64) c.line(x, 0, x, 10, 10, ContentRGBA(110, 30, 50));
  c.roundedRect(w * 0.8f, h * 0.25f, w * 0.13f, h * 0.4f, 18, ContentRGBA(150, 170, 190, 200));
  c.roundedFrame(w * 0.8f, h * 0.25f, w * 0.13f, h * 0.4f, 18, 5, kGold);
  c.radialDisc(w * 0.36f, h * 0.3f, h * 0.55f, ContentRGBA(255, 220, 150, 60), ContentRGBA(255, 220, 150, 0));
  return true;
}

// Night mist: a dark veil, thicker in slow drifting banks, that a fog
// layer lays over a room until the detective walks through it.
bool fogVeil(ContentCanvas& c) {
  const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
  c.clear(ContentRGBA(10, 12, 24, 236));
  for (int i = 0; i < 14; ++i) {
    const float x = w * (0.07f * i + 0.03f), y = h * (0.5f + 0.35f * std::sin(i * 1.7f));
    c.radialDisc(x, y, h * 0.22f, ContentRGBA(60, 66, 90, 60), ContentRGBA(60, 66, 90, 0));
  }
  return true;
}

}  // namespace

bool ContentBoardRecipe(const std::string& recipe) {
  return recipe == "boardtile" || recipe == "mannequin" || recipe == "dressingroom" || recipe == "fog";
}

bool ContentBoardPicture(const std::string& recipe, const std::vector<std::string>& words, ContentCanvas& canvas,
                         std::string& error) {
  if (recipe == "boardtile") return boardTile(canvas, words.empty() ? "" : words[0], error);
  if (recipe == "mannequin") return mannequin(canvas, words, error);
  if (recipe == "dressingroom") return dressingRoom(canvas);
  if (recipe == "fog") return fogVeil(canvas);
  error = "unknown board recipe \"" + recipe + "\"";
  return false;
}
