/*
 * Turns a character line into a list of pictures and sheet texts for one style.
 * ContentCharacterPlan checks the arguments and finds the style, then a planner goes through the
 * eight directions and appends entries to the caller's list. Sheet texts are built at once, but
 * pictures are queued as functions that draw on a ContentCanvas only when called. Drawing code and
 * sheets use the same anchor constants, which is what makes separately drawn bodies, heads and
 * eyes line up.
 */
#include "contentCharacter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

// Picture sizes and the points every frame shares.
constexpr int kBodyW = 64, kBodyH = 128;
constexpr int kHeadW = 36, kHeadH = 40;
constexpr int kEyesW = 20, kEyesH = 8;
// These points steer the drawing as well as the sheets: body stands the shoes at kAnchorY and
// hangs the torso from kNeckY, so a change here moves both together.
constexpr int kAnchorX = 32, kAnchorY = 124;  // the feet
constexpr int kNeckY = 38;                    // the body's "HEAD" point
constexpr int kChinX = 18, kChinY = 36;       // the head's "HEAD" point
constexpr int kEyesX = 10, kEyesY = 4;        // the eyes' "EYES" point
constexpr int kWalkFrames = 6;

// The rows of kStyles fill these fields by position, so the order here must match the table. The
// hat and band colours are read only when hat_ is set.
struct characterStyle {
  const char* name;
  uint32_t coat, coatDark, legs, shoes, skin, hair, hat, band, accent;
  bool hat_;   // a brimmed hat over the hair
  bool dress;  // a flared dress instead of a coat and trousers
};

// Queued pictures keep references to these rows, so the table has to live as long as they may be
// called.
const characterStyle kStyles[] = {
    {"detective", ContentRGBA(158, 126, 84), ContentRGBA(112, 88, 58), ContentRGBA(58, 60, 72),
     ContentRGBA(32, 26, 22), ContentRGBA(232, 192, 160), ContentRGBA(72, 52, 36), ContentRGBA(84, 64, 48),
     ContentRGBA(36, 28, 24), ContentRGBA(200, 176, 120), true, false},
    {"witness", ContentRGBA(96, 66, 128), ContentRGBA(64, 44, 90), ContentRGBA(52, 42, 52),
     ContentRGBA(44, 22, 32), ContentRGBA(222, 178, 148), ContentRGBA(44, 30, 24), ContentRGBA(0, 0, 0),
     ContentRGBA(0, 0, 0), ContentRGBA(150, 44, 56), false, true},
};

const uint32_t kMouth = ContentRGBA(120, 40, 40);
const uint32_t kTeeth = ContentRGBA(245, 240, 230);
const uint32_t kPupil = ContentRGBA(28, 24, 30);
const uint32_t kWhite = ContentRGBA(250, 248, 242);

// Facing of each direction on the screen: x to the right, y towards the
// viewer (1 up-left ... 8 left).
struct facing {
  int x, y;
};
// Entry 0 is a filler that lets directions 1 to 8 index the table directly; the index is not
// checked.
const facing kFacings[9] = {{0, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};

// Side views count as showing the face, so this holds for directions 4 to 8.
bool showsFace(int d) { return kFacings[d].y >= 0; }

// The stride of one walk frame, as (dx, dy) on the screen.
facing stride(int d) {
  facing f = kFacings[d];
  // Steps up and down the screen are shorter than sideways ones. Every component is even, so that
  // walk can halve it without loss.
  if (f.y == 0) return {8 * f.x, 0};
  if (f.x == 0) return {0, 4 * f.y};
  return {6 * f.x, 4 * f.y};
}

// The default values are the standing pose, which stand passes as an empty initialiser.
struct pose {
  float legSwing = 0;  // -1 .. 1
  float armSwing = 0;  // -1 .. 1
  float armRaise = 0;  // 0 .. 1: the near hand up to the head
  float shift = 0;     // sway in pixels
  float bob = 0;       // the body lifted in pixels
};

// --- heads ---------------------------------------------------------------------

// Mouth shapes: the closed mouth, then the lip-sync table's frames.
void mouth(ContentCanvas& c, float x, float y, int shape) {
  struct size {
    float w, h;
  } sizes[] = {{6, 1.2f}, {7, 5}, {5, 5}, {8, 3}, {3, 3}, {6, 3}, {6, 4}, {3, 2}, {7, 2}, {7, 2}, {6, 1.2f}};
  // The limit 10 is the last index of the table above. An added shape needs a new row, this limit
  // and the loop in planner::heads changed together.
  size s = sizes[std::clamp(shape, 0, 10)];
  c.roundedRect(x - s.w / 2, y - s.h / 2, s.w, s.h, std::min(s.w, s.h) / 2, kMouth);
  if (shape == 6) c.disc(x, y + 0.8f, 1.3f, ContentRGBA(210, 90, 100));  // L: the tongue
  if (shape == 9) c.rect(x - 3, y - 1.6f, 6, 1.4f, kTeeth);              // F, V: teeth on the lip
  if (shape == 8) c.line(x - 3.5f, y, x + 3.5f, y, 1.8f, ContentRGBA(150, 70, 70));  // B, M, P pressed
}

// Simple open eyes straight on the face (the walk frames draw their own).
void eyeDots(ContentCanvas& c, float cx, float cy, facing f) {
  if (f.y < 0) return;
  if (f.y == 0) {
    c.disc(cx, cy, 1.6f, kPupil);
    return;
  }
  // The gap runs from the middle to each eye, so the pupils are 10 pixels apart from the front and
  // 7 in diagonal views, the same spacing as the pictures made by planner::eyes.
  float gap = f.x == 0 ? 5 : 3.5f;
  c.disc(cx - gap, cy, 1.5f, kPupil);
  c.disc(cx + gap, cy, 1.5f, kPupil);
}

// A head with its top-left corner at (ox, oy): skin, hair or hat, nose and
// mouth when the face shows. The eyes are a layer of their own unless
// withEyes (the walk frames).
void head(ContentCanvas& c, float ox, float oy, const characterStyle& s, int d, int mouthShape, bool withEyes) {
  // Painting order is depth order: long hair, skin, features, the hair over the brow, then the hat
  // or clip. Only views that show the face use mouthShape and withEyes.
  facing f = kFacings[d];
  float cx = ox + kChinX + f.x * 1.0f, cy = oy + 20;
  if (!s.hat_) {  // long hair behind the head
    c.roundedRect(cx - 14, cy - 12, 28, 30, 10, s.hair);
  }
  c.disc(cx, cy, 12, s.skin);
  // With oy at 0 the neck ends at 20 + 16 = 36, which is kChinY, so the head meets the body at the
  // joining point.
  c.rect(cx - 4, cy + 10, 8, 6, s.skin);  // the neck down to the chin point
  if (f.y < 0) {
    // Seen from behind: hair over most of the head.
    c.disc(cx - f.x * 2.0f, cy - 1, 12, s.hair);
  } else {
    if (f.x != 0) c.polygon({{cx + f.x * 11.0f, cy}, {cx + f.x * 14.5f, cy + 3}, {cx + f.x * 11.0f, cy + 5}}, s.skin);
    c.disc(cx + f.x * 5.0f, cy + 3, 1.2f, ContentFade(s.coatDark, 0.35f));  // the nose's shade
    mouth(c, cx + f.x * 5.0f, cy + 8, mouthShape);
    if (withEyes) eyeDots(c, cx + f.x * (f.y == 0 ? 6.0f : 3.0f), cy - 1, f);
    // Hair over the brow.
    c.roundedRect(cx - 12 - f.x * 2.0f, cy - 13, 24, 7, 3, s.hair);
  }
  if (s.hat_) {
    // The hat nearly fills the head picture: the crown starts at row 1, and the brim reaches from
    // column 1 at the leftmost to 35 at the rightmost, out of 36.
    c.roundedRect(cx - 16, cy - 10, 32, 4, 2, s.hat);  // brim
    c.roundedRect(cx - 10, cy - 19, 20, 11, 4, s.hat);
    c.rect(cx - 10, cy - 11, 20, 2.5f, s.band);
  } else {
    // The clip sits on the side turned away from the facing, or on the right when the view is
    // straight on.
    c.disc(cx + 9 * (f.x == 0 ? 1.0f : -float(f.x)), cy - 9, 2.2f, s.accent);  // a hair clip
  }
}

// --- bodies ------------------------------------------------------------------------

void leg(ContentCanvas& c, float hipX, float hipY, float footX, float footY, facing f, uint32_t color, uint32_t shoe) {
  // The stroke stops 3 pixels above the foot because its round end reaches 3.25 further, which
  // brings it down into the shoe.
  c.line(hipX, hipY, footX, footY - 3, 6.5f, color);
  float toe = f.x == 0 ? 0.0f : f.x * 3.0f;
  c.roundedRect(footX - 4 + toe, footY - 4, 8, 4.5f, 2, shoe);
}

void arm(ContentCanvas& c, float sx, float sy, float hx, float hy, uint32_t sleeve, uint32_t skin) {
  c.line(sx, sy, hx, hy, 5.5f, sleeve);
  c.disc(hx, hy + 1, 2.6f, skin);
}

// Parts are painted from far to near: one leg, the far arm, the other leg, torso, near arm, head.
// Reordering the calls changes what hides what.
void body(ContentCanvas& c, const characterStyle& s, int d, const pose& p, bool withHead) {
  facing f = kFacings[d];
  // Since y grows downwards, bob is subtracted. It raises the hips and everything above while the
  // feet keep their height, so the legs stretch; shift slides the whole figure, feet included.
  float cx = kAnchorX + p.shift, top = kNeckY + 2 - p.bob;
  float half = f.y == 0 ? 8.0f : (f.x == 0 ? 13.0f : 11.0f);
  float hipY = 84 - p.bob, footY = kAnchorY;
  // Legs: side views swing along x, front and back views lift the feet.
  float along = f.x != 0 ? p.legSwing * (f.y == 0 ? 10.0f : 7.0f) : 0.0f;
  // The sign chooses the foot that rises, and the max calls below drop the other half. From the
  // front, a legSwing of 0.5 gives lift 2: the first foot goes to 122 and the second stays at 124.
  float lift = f.x == 0 || f.y != 0 ? p.legSwing * 4.0f : 0.0f;
  float hip = f.y == 0 ? 2.0f : 5.0f;
  uint32_t farLeg = ContentMix(s.legs, ContentRGBA(0, 0, 0), 0.25f);
  leg(c, cx - hip, hipY, cx - hip - along * f.x, footY - std::max(0.0f, lift), f, farLeg, s.shoes);
  // The far arm behind the body in side and diagonal views.
  float shoulderY = top + 6;
  float swing = p.armSwing * (f.y == 0 ? 9.0f : 5.0f);
  uint32_t farSleeve = ContentMix(s.coatDark, ContentRGBA(0, 0, 0), 0.2f);
  // Straight front and back views skip this, as both of their arms are drawn after the torso.
  if (f.x != 0) arm(c, cx - f.x * (half - 4), shoulderY, cx - f.x * (half - 4) - swing * f.x, top + 38, farSleeve, s.skin);
  leg(c, cx + hip, hipY, cx + hip + along * f.x, footY - std::max(0.0f, -lift), f, s.legs, s.shoes);
  // Torso: a coat, or a dress flaring to the knees.
  if (s.dress) {
    // The dress ends at top + 58 and the coat at top + 52, both below the hips, so either one
    // hides the upper ends of the legs.
    c.polygon({{cx - half + 1, top}, {cx + half - 1, top}, {cx + half + 6, top + 58}, {cx - half - 6, top + 58}}, s.coat);
    c.roundedRect(cx - half, top, half * 2, 16, 5, s.accent);  // the shawl
  } else {
    c.roundedRect(cx - half, top, half * 2, 52, 5, s.coat);
    c.rect(cx - half, top + 30, half * 2, 3, s.coatDark);  // belt
    if (f.y > 0) c.line(cx + f.x * 2.0f, top + 2, cx + f.x * 2.0f, top + 50, 1.2f, s.coatDark);  // the coat's edge
    if (f.y > 0) c.polygon({{cx - 5 + f.x * 2.0f, top}, {cx + 5 + f.x * 2.0f, top}, {cx + f.x * 2.0f, top + 8}},
                           ContentRGBA(236, 232, 220));  // the shirt collar
  }
  // The near arm (both arms facing straight on).
  float handX = cx + (f.x != 0 ? f.x * (half - 4) + swing * f.x : half + 1);
  float handY = top + 38;
  float raisedX = cx + (f.x != 0 ? f.x * 6.0f : 8.0f), raisedY = top - 14;
  // Moves the hand in a straight line from its hanging place to the raised one. With bob 0, handY
  // goes from 78 to 26, so an armRaise of 0.5 puts it at 52.
  handX += (raisedX - handX) * p.armRaise;
  handY += (raisedY - handY) * p.armRaise;
  if (f.x == 0) arm(c, cx - half - 1, shoulderY, cx - half - 1 - swing, top + 38, s.coatDark, s.skin);
  arm(c, f.x != 0 ? cx + f.x * (half - 4) : cx + half + 1, shoulderY, handX, handY, s.coatDark, s.skin);
  // Places the head's chin point at (cx, top - 2), which is kNeckY when bob is 0. Separate head
  // pictures join at the same "HEAD" point.
  if (withHead) head(c, cx - kChinX, top - 2 - kChinY, s, d, 0, true);
}

// --- sheets ------------------------------------------------------------------------

struct sheetFrame {
  std::string image;
  std::vector<std::string> properties;
};

// Writes a version line, the frame count, then for each frame its image name, property count and
// properties. A standing sheet for direction 6 reads 1.0, 1, Stand6.tga, 2, sprite=32,124,
// HEAD=32,38, each on its own line ending in CR LF.
std::string sheetText(const std::vector<sheetFrame>& frames) {
  std::string out = "1.0\r\n" + std::to_string(frames.size()) + "\r\n";
  for (const sheetFrame& frame : frames) {
    out += frame.image + "\r\n" + std::to_string(frame.properties.size()) + "\r\n";
    for (const std::string& p : frame.properties) out += p + "\r\n";
  }
  return out;
}

std::string point(const char* key, int x, int y) { return std::string(key) + "=" + std::to_string(x) + "," + std::to_string(y); }

// Holds references to the style and the output list, so both must outlive it. The queued functions
// may run after the planner is gone and therefore must not capture this.
class planner {
 public:
  planner(const std::string& folder, const characterStyle& style, std::vector<contentCharacterFile>& files)
      : folder_(folder), style_(style), files_(files) {}

  void all() {
    // A direction adds 35 entries when the face shows and 29 when it does not, the eyes making up
    // the difference: 5 * 35 + 3 * 29 = 262 for a style.
    for (int d = 1; d <= 8; ++d) {
      stand(d);
      walk(d);
      heads(d);
      if (showsFace(d)) eyes(d);
      idles(d);
    }
  }

 private:
  std::string path(const std::string& sub, const std::string& file) const { return folder_ + "\\" + sub + "\\" + file; }

  void picture(const std::string& name, std::function<std::unique_ptr<ContentCanvas>()> draw) {
    // A picture has empty text and a drawing function; a sheet is the reverse, with text and an
    // empty function.
    files_.push_back({name, "", std::move(draw)});
  }
  void sheet(const std::string& name, const std::vector<sheetFrame>& frames) {
    files_.push_back({name, sheetText(frames), {}});
  }
  std::function<std::unique_ptr<ContentCanvas>()> bodyPicture(int d, pose p, bool withHead) {
    // The local reference leads straight to the style's row, so the lambda does not depend on the
    // planner. The pose is captured by value because the caller's copy is local.
    const characterStyle& s = style_;
    return [&s, d, p, withHead] {
      auto c = std::make_unique<ContentCanvas>(kBodyW, kBodyH);
      body(*c, s, d, p, withHead);
      return c;
    };
  }

  void stand(int d) {
    std::string image = "Stand" + std::to_string(d) + ".tga";
    picture(path("Stand", image), bodyPicture(d, {}, false));
    sheet(path("Stand", "Stand" + std::to_string(d) + ".txt"),
          {{image, {point("sprite", kAnchorX, kAnchorY), point("HEAD", kAnchorX, kNeckY)}}});
  }

  void walk(int d) {
    facing step = stride(d);
    std::vector<sheetFrame> frames;
    for (int k = 0; k < kWalkFrames; ++k) {
      // Six steps of 60 degrees close the cycle without repeating a frame, as the seventh would
      // equal the first.
      float phase = 2 * kPi * static_cast<float>(k) / kWalkFrames;
      pose p;
      p.legSwing = std::sin(phase);
      // Opposite signs make each arm swing against the leg on its side.
      p.armSwing = -std::sin(phase);
      // The body is highest when the legs pass each other, twice per cycle: 1.5 pixels at k 0 and
      // 3, and 0.75 in the other frames.
      p.bob = std::abs(std::cos(phase)) * 1.5f;
      std::string image = "Walk" + std::to_string(d) + "_" + std::to_string(k + 1) + ".tga";
      picture(path("Walk", image), bodyPicture(d, p, true));
      // The points lie half a stride either side of the anchor, so they are one full stride apart.
      // Direction 4 has stride (8, 0), giving prev 28,124 and next 36,124.
      frames.push_back({image,
                        {point("sprite", kAnchorX, kAnchorY), point("prev", kAnchorX - step.x / 2, kAnchorY - step.y / 2),
                         point("next", kAnchorX + step.x / 2, kAnchorY + step.y / 2)}});
    }
    sheet(path("Walk", "Walk" + std::to_string(d) + ".txt"), frames);
  }

  void heads(int d) {
    facing f = kFacings[d];
    std::vector<sheetFrame> frames;
    const characterStyle& s = style_;
    // Views from behind ignore the mouth shape but still get all eleven frames, so a frame number
    // means the same shape in every direction.
    for (int shape = 0; shape <= 10; ++shape) {
      std::string image = "Head" + std::to_string(d) + "_" + std::to_string(shape) + ".tga";
      picture(path("Head", image), [&s, d, shape] {
        auto c = std::make_unique<ContentCanvas>(kHeadW, kHeadH);
        head(*c, 0, 0, s, d, shape, false);
        return c;
      });
      std::vector<std::string> properties = {point("HEAD", kChinX, kChinY)};
      // Matches the place where head draws its own eyes. In direction 4 both give x 25 (18 + 7
      // here, 19 + 6 there) and y 19.
      if (showsFace(d)) properties.push_back(point("EYES", kChinX + f.x * (f.y == 0 ? 7 : 4), 19));
      frames.push_back({image, properties});
    }
    sheet(path("Head", "Head" + std::to_string(d) + ".txt"), frames);
  }

  void eyes(int d) {
    facing f = kFacings[d];
    const characterStyle& s = style_;
    // Lid: 0 open, then the blink's half-closed, closed and half-closed.
    auto drawEyes = [&s, f](float lid) {
      // The facing and the lid are copied because both are gone by the time the picture is drawn.
      return [&s, f, lid] {
        auto c = std::make_unique<ContentCanvas>(kEyesW, kEyesH);
        std::vector<float> xs;
        if (f.y == 0) xs = {kEyesX};
        else if (f.x == 0) xs = {kEyesX - 5.0f, kEyesX + 5.0f};
        else xs = {kEyesX - 3.5f, kEyesX + 3.5f};
        for (float x : xs) {
          c->disc(x, kEyesY, 2.6f, kWhite);
          c->disc(x + f.x * 0.6f, kEyesY, 1.5f, kPupil);
          if (lid > 0) {
            // The lid is skin colour painted down from row 1 over the finished eye. At 0.5 it is 3
            // pixels high and stops at the eye's middle; at 1 it reaches row 7 and hides the
            // white, which ends at 6.6. The dark line follows its lower edge.
            c->rect(x - 3, kEyesY - 3, 6, 6 * lid, s.skin);
            c->line(x - 2.6f, kEyesY - 3 + 6 * lid, x + 2.6f, kEyesY - 3 + 6 * lid, 1.0f, kPupil);
          }
        }
        return c;
      };
    };
    std::string open = "Eyes" + std::to_string(d) + ".tga";
    picture(path("Eyes", open), drawEyes(0));
    sheet(path("Eyes", "Eyes" + std::to_string(d) + ".txt"), {{open, {point("EYES", kEyesX, kEyesY)}}});
    std::vector<sheetFrame> blink;
    const float lids[] = {0.5f, 1.0f, 0.5f};
    for (int k = 0; k < 3; ++k) {
      std::string image = "Blink" + std::to_string(d) + "_" + std::to_string(k + 1) + ".tga";
      picture(path("Eyes", image), drawEyes(lids[k]));
      blink.push_back({image, {point("EYES", kEyesX, kEyesY)}});
    }
    sheet(path("Eyes", "Blink" + std::to_string(d) + ".txt"), blink);
  }

  void idles(int d) {
    const float raise[] = {0.5f, 1.0f, 0.5f};
    const float shift[] = {2.0f, 4.0f, 2.0f};
    // A raises the near hand towards the head and returns it halfway; B sways the figure sideways.
    for (char which : {'A', 'B'}) {
      std::vector<sheetFrame> frames;
      for (int k = 0; k < 3; ++k) {
        pose p;
        if (which == 'A') p.armRaise = raise[k];
        else p.shift = shift[k];
        std::string image = "Idle" + std::to_string(d) + which + "_" + std::to_string(k + 1) + ".tga";
        picture(path("Idle", image), bodyPicture(d, p, false));
        // These bodies are drawn without a head, so the "HEAD" point has to follow the sway or the
        // head would stay behind. The shifts are whole numbers, so the cast loses nothing.
        int headX = kAnchorX + static_cast<int>(p.shift);
        frames.push_back({image, {point("sprite", kAnchorX, kAnchorY), point("HEAD", headX, kNeckY), "repeat=3"}});
      }
      sheet(path("Idle", "Idle" + std::to_string(d) + which + ".txt"), frames);
    }
  }

  std::string folder_;
  const characterStyle& style_;
  std::vector<contentCharacterFile>& files_;
};

}  // namespace

// On success entries are appended after whatever files already holds, and error is left alone. On
// failure error is set and files stays unchanged.
bool ContentCharacterPlan(const std::string& folder, const std::string& recipe,
                          const std::vector<std::string>& arguments, std::vector<contentCharacterFile>& files,
                          std::string& error) {
  if (recipe != "figure" || arguments.size() != 1) {
    error = "a character line reads: character FOLDER figure STYLE";
    return false;
  }
  for (const characterStyle& style : kStyles)
    if (arguments[0] == style.name) {
      planner(folder, style, files).all();
      return true;
    }
  // The names in brackets are typed by hand, so a new row in kStyles needs its name added here
  // too.
  error = "unknown character style \"" + arguments[0] + "\" (detective, witness)";
  return false;
}
