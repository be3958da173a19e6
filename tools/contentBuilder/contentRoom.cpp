#include "contentRoom.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "pthWriter.h"

namespace {

constexpr int kRoomW = 1280, kRoomH = 720;
constexpr uint32_t kFloorColor = 12632256, kBlockColor = 16777215;

struct box {
  int x0, y0, x1, y1;  // [x0, x1) x [y0, y1)
  bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// What a room is made of, in room pixels.
struct roomPlan {
  int floorTop = 450, floorBottom = 710;  // the floor band [top, bottom)
  std::vector<box> footprints;            // blocked parts of the floor
  std::vector<std::pair<box, int>> layers;  // foreground boxes and their depth
  std::vector<std::pair<int, int>> nodes;   // path-tree nodes
  bool light = false;
  bool key = false;
};

// The street: a lamp post at x 470 and a bench from x 700 to 900, each with
// four nodes round its footprint. An agent is 200 - (y - 450) / 2 - 8 deep, so
// behind the bench (y < 535) it is 150 or more and in front of it (y >= 575)
// 129 or less: the bench's layer lies between, at 140; the lamp's at 139.
roomPlan streetPlan() {
  roomPlan p;
  p.footprints = {{455, 545, 486, 569}, {700, 535, 901, 576}};
  p.layers = {{{450, 150, 491, 200}, 139}, {{464, 200, 477, 569}, 139}, {{455, 545, 486, 569}, 139},
              {{700, 470, 901, 576}, 140}};
  p.nodes = {{440, 530}, {500, 530}, {440, 584}, {500, 584}, {684, 520}, {916, 520}, {684, 592}, {916, 592}};
  p.light = true;
  p.key = true;
  return p;
}

roomPlan alleyPlan() { return roomPlan{}; }

// The shop: a counter from x 400 to 760 with four nodes round it. An agent
// behind it (y < 470) is 190 or more deep, in front of it (y >= 541) 154 or
// less: the counter's layer lies between, at 170.
roomPlan shopPlan() {
  roomPlan p;
  p.footprints = {{400, 470, 761, 541}};
  p.layers = {{{400, 380, 761, 541}, 170}};
  p.nodes = {{384, 460}, {776, 460}, {384, 556}, {776, 556}};
  return p;
}

bool blocked(const roomPlan& p, int x, int y) {
  if (y < p.floorTop || y >= p.floorBottom || x < 0 || x >= kRoomW) return true;
  for (const box& b : p.footprints)
    if (b.contains(x, y)) return true;
  return false;
}

// An 8-connected line between two points that touches no blocked pixel.
bool sees(const roomPlan& p, int ax, int ay, int bx, int by) {
  int dx = std::abs(bx - ax), dy = -std::abs(by - ay), sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
  int err = dx + dy;
  for (int guard = 0; guard < 4 * (kRoomW + kRoomH); ++guard) {
    if (blocked(p, ax, ay)) return false;
    if (ax == bx && ay == by) return true;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      ax += sx;
    }
    if (e2 <= dx) {
      err += dx;
      ay += sy;
    }
  }
  return false;
}

// The depth value of the agent-depth map at a row (the entry colour's low byte).
int rowDepth(int y) { return 200 - (std::clamp(y, 450, 719) - 450) / 2; }

uint32_t grey(int v) { return static_cast<uint32_t>(v) * 0x010101u; }
// A map colour (red in the low byte) from components.
uint32_t mapRGB(int r, int g, int b) {
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}

matData walkMap(const roomPlan& p) {
  matData map;
  map.entries = {{"Floor", kFloorColor}, {"Block", kBlockColor}};
  map.width = kRoomW;
  map.height = kRoomH;
  map.pixels.resize(static_cast<size_t>(kRoomW) * kRoomH);
  for (int y = 0; y < kRoomH; ++y)
    for (int x = 0; x < kRoomW; ++x) map.pixels[static_cast<size_t>(y) * kRoomW + x] = blocked(p, x, y) ? 1 : 0;
  return map;
}

matData depthAgentMap() {
  matData map;
  map.width = kRoomW;
  map.height = kRoomH;
  map.pixels.resize(static_cast<size_t>(kRoomW) * kRoomH);
  for (int d = rowDepth(719); d <= rowDepth(0); ++d) map.entries.push_back({"Depth" + std::to_string(d), grey(d)});
  for (int y = 0; y < kRoomH; ++y)
    std::fill_n(map.pixels.begin() + static_cast<long>(y) * kRoomW, kRoomW,
                static_cast<uint8_t>(rowDepth(y) - rowDepth(719)));
  return map;
}

matData depthLayersMap(const roomPlan& p) {
  matData map;
  map.entries = {{"Open", grey(255)}};
  map.width = kRoomW;
  map.height = kRoomH;
  map.pixels.assign(static_cast<size_t>(kRoomW) * kRoomH, 0);
  for (const auto& [b, depth] : p.layers) {
    uint8_t entry = 0;
    for (size_t i = 0; i < map.entries.size(); ++i)
      if (map.entries[i].color == grey(depth)) entry = static_cast<uint8_t>(i);
    if (entry == 0) {
      entry = static_cast<uint8_t>(map.entries.size());
      map.entries.push_back({"Layer" + std::to_string(depth), grey(depth)});
    }
    for (int y = b.y0; y < b.y1; ++y)
      for (int x = b.x0; x < b.x1; ++x) map.pixels[static_cast<size_t>(y) * kRoomW + x] = entry;
  }
  return map;
}

// White light, darker under the arch on the left, warm round the lamp.
matData lightMap() {
  matData map;
  map.entries = {{"Lit", grey(255)}, {"Arch", mapRGB(120, 120, 150)}, {"Lamp", mapRGB(255, 236, 190)}};
  map.width = kRoomW;
  map.height = kRoomH;
  map.pixels.assign(static_cast<size_t>(kRoomW) * kRoomH, 0);
  for (int y = 0; y < kRoomH; ++y)
    for (int x = 0; x < kRoomW; ++x) {
      uint8_t e = 0;
      if (x < 240) e = 1;
      else if ((x - 470) * (x - 470) + (y - 580) * (y - 580) < 130 * 130) e = 2;
      map.pixels[static_cast<size_t>(y) * kRoomW + x] = e;
    }
  return map;
}

std::string pathTree(const roomPlan& p) {
  pthFile file;
  if (p.nodes.empty()) {
    file.major = 1;
    file.minor = 0;
    file.rooms.emplace_back();
    return PthWrite(file);
  }
  pthRoom room;
  room.name = "Room";
  for (const auto& [x, y] : p.nodes) room.nodes.push_back({x, y, {}});
  for (size_t a = 0; a < room.nodes.size(); ++a)
    for (size_t b = 0; b < room.nodes.size(); ++b)
      if (a != b && sees(p, room.nodes[a].x, room.nodes[a].y, room.nodes[b].x, room.nodes[b].y))
        room.nodes[a].neighbours.push_back(static_cast<int32_t>(b));
  PthTableCompute(room);
  file.rooms.push_back(room);
  return PthWrite(file);
}

// --- pictures -------------------------------------------------------------------------

const uint32_t kBrick = ContentRGBA(74, 50, 54), kBrickDark = ContentRGBA(52, 34, 40);
const uint32_t kStone = ContentRGBA(70, 72, 86), kStoneDark = ContentRGBA(44, 46, 58);
const uint32_t kIron = ContentRGBA(28, 30, 36), kWood = ContentRGBA(112, 74, 42), kWoodDark = ContentRGBA(78, 50, 28);
const uint32_t kGlow = ContentRGBA(255, 214, 130);

void wall(ContentCanvas& c, int top, int bottom, uint32_t body, uint32_t mortar) {
  c.rect(0, static_cast<float>(top), kRoomW, static_cast<float>(bottom - top), body);
  for (int y = top + 18, row = 0; y < bottom; y += 18, ++row) {
    c.line(0, static_cast<float>(y), kRoomW, static_cast<float>(y), 1.5f, mortar);
    for (int x = (row % 2) * 24; x < kRoomW; x += 48)
      c.line(static_cast<float>(x), static_cast<float>(y - 18), static_cast<float>(x), static_cast<float>(y), 1.5f,
             mortar);
  }
}

void pavement(ContentCanvas& c, int top) {
  c.paint(0, static_cast<float>(top), kRoomW, kRoomH, [=](float, float py) { return top - py; },
          [=](float, float py) { return ContentMix(kStoneDark, kStone, (py - top) / (kRoomH - top)); });
  c.rect(0, static_cast<float>(top), kRoomW, 6, ContentRGBA(96, 98, 112));
  for (int y = top + 40; y < kRoomH; y += 40 + (y - top) / 6)
    c.line(0, static_cast<float>(y), kRoomW, static_cast<float>(y), 1.2f, ContentRGBA(30, 32, 42, 120));
}

std::unique_ptr<ContentCanvas> drawStreet() {
  auto canvas = std::make_unique<ContentCanvas>(kRoomW, kRoomH);
  ContentCanvas& c = *canvas;
  c.verticalGradient({ContentRGBA(8, 10, 30), ContentRGBA(24, 26, 60), ContentRGBA(46, 36, 72)});
  wall(c, 90, 450, kBrick, kBrickDark);
  // The arch on the left, dark beneath.
  c.rect(30, 170, 220, 280, kStone);
  c.disc(140, 170, 110, kStone);
  c.rect(48, 170, 184, 280, ContentRGBA(14, 12, 20));
  c.disc(140, 170, 92, ContentRGBA(14, 12, 20));
  // The shop: its front, window and door.
  c.rect(930, 200, 300, 250, ContentRGBA(40, 56, 60));
  c.rect(950, 240, 120, 110, ContentRGBA(230, 190, 110, 200));
  c.rect(1100, 250, 90, 200, ContentRGBA(60, 36, 24));
  c.disc(1175, 360, 5, kGlow);
  c.rect(920, 180, 320, 24, kStoneDark);
  pavement(c, 450);
  // The lamp post with its glow.
  c.radialDisc(470, 175, 170, ContentRGBA(255, 210, 120, 70), ContentRGBA(255, 210, 120, 0));
  c.rect(464, 200, 13, 360, kIron);
  c.rect(455, 545, 31, 24, kIron);
  c.roundedRect(450, 150, 41, 50, 6, kIron);
  c.roundedRect(456, 156, 29, 38, 4, kGlow);
  // The bench: back rest, seat and legs.
  for (int slat = 0; slat < 3; ++slat)
    c.roundedRect(700, static_cast<float>(472 + slat * 14), 201, 10, 3, slat % 2 ? kWoodDark : kWood);
  c.roundedRect(696, 526, 209, 14, 3, kWood);
  for (float x : {712.0f, 880.0f}) {
    c.rect(x, 470, 8, 106, kIron);
    c.rect(x - 4, 566, 16, 10, kIron);
  }
  return canvas;
}

std::unique_ptr<ContentCanvas> drawAlley() {
  auto canvas = std::make_unique<ContentCanvas>(kRoomW, kRoomH);
  ContentCanvas& c = *canvas;
  c.verticalGradient({ContentRGBA(6, 6, 16), ContentRGBA(14, 14, 30)});
  wall(c, 40, 450, ContentRGBA(46, 40, 48), ContentRGBA(30, 26, 34));
  c.rect(300, 250, 90, 200, ContentRGBA(30, 22, 18));
  c.rect(820, 180, 140, 90, ContentRGBA(200, 160, 90, 120));
  pavement(c, 450);
  return canvas;
}

// Inside the shop: shelves of lamps on the back wall, a plank floor, the
// counter with the ledger under glass, the door to the back room on the right.
std::unique_ptr<ContentCanvas> drawShop() {
  auto canvas = std::make_unique<ContentCanvas>(kRoomW, kRoomH);
  ContentCanvas& c = *canvas;
  c.verticalGradient({ContentRGBA(40, 30, 26), ContentRGBA(62, 44, 34)});
  for (int shelf = 0; shelf < 3; ++shelf) {
    const float y = 130.0f + shelf * 90.0f;
    c.rect(120, y, 820, 10, kWoodDark);
    for (int lamp = 0; lamp < 9; ++lamp) {
      const float x = 150.0f + lamp * 90.0f;
      c.roundedRect(x, y - 44, 30, 40, 5, kIron);
      c.roundedRect(x + 5, y - 38, 20, 28, 3, ContentMix(kGlow, kIron, (lamp + shelf) % 3 * 0.4f));
    }
  }
  c.rect(0, 450, kRoomW, kRoomH - 450, kWoodDark);
  for (int y = 470; y < kRoomH; y += 28) c.line(0, static_cast<float>(y), kRoomW, static_cast<float>(y), 1.5f, kWood);
  // The back-room door.
  c.rect(1080, 250, 100, 200, ContentRGBA(70, 40, 26));
  c.roundedFrame(1074, 244, 112, 206, 4, 6, kWood);
  c.disc(1165, 360, 5, kGlow);
  // The counter and the ledger in its glass case.
  c.rect(400, 400, 361, 141, kWood);
  c.rect(392, 392, 377, 16, kWoodDark);
  c.rect(520, 350, 120, 42, ContentRGBA(170, 200, 220, 90));
  c.roundedFrame(520, 350, 120, 42, 2, 2, ContentRGBA(200, 220, 230, 200));
  c.rect(545, 372, 70, 18, ContentRGBA(110, 30, 30));
  c.line(580, 372, 580, 390, 1.5f, kGlow);
  return canvas;
}

std::unique_ptr<ContentCanvas> drawKey() {
  auto canvas = std::make_unique<ContentCanvas>(40, 20);
  ContentCanvas& c = *canvas;
  const uint32_t gold = ContentRGBA(236, 196, 96), shine = ContentRGBA(255, 240, 180);
  c.ring(9, 10, 6, 3, gold);
  c.line(15, 10, 36, 10, 3, gold);
  c.rect(28, 10, 3, 6, gold);
  c.rect(33, 10, 3, 5, gold);
  c.disc(7, 7, 1.5f, shine);
  return canvas;
}

}  // namespace

bool ContentRoomPlan(const std::string& folder, const std::string& recipe, const std::vector<std::string>& arguments,
                     std::vector<contentRoomFile>& files, std::string& error) {
  if (recipe != "scene" || arguments.size() != 1) {
    error = "a room line reads: room FOLDER scene NAME";
    return false;
  }
  const std::string& scene = arguments[0];
  roomPlan plan;
  std::function<std::unique_ptr<ContentCanvas>()> background;
  if (scene == "street") {
    plan = streetPlan();
    background = drawStreet;
  } else if (scene == "alley") {
    plan = alleyPlan();
    background = drawAlley;
  } else if (scene == "shop") {
    plan = shopPlan();
    background = drawShop;
  } else {
    error = "unknown room scene \"" + scene + "\" (street, alley, shop)";
    return false;
  }
  const std::string bg = folder + "\\Background\\";
  files.push_back({bg + "Background.bmp", "", background, nullptr});
  files.push_back({bg + "Walk Area.mat", "", nullptr, [plan] { return walkMap(plan); }});
  files.push_back({bg + "Path Tree.pth", pathTree(plan), nullptr, nullptr});
  files.push_back({bg + "Depth Agent.mat", "", nullptr, depthAgentMap});
  if (!plan.layers.empty())
    files.push_back({bg + "Depth Layers.mat", "", nullptr, [plan] { return depthLayersMap(plan); }});
  if (plan.light) files.push_back({bg + "Light Agent.mat", "", nullptr, lightMap});
  if (plan.key) files.push_back({folder + "\\Images\\Key.tga", "", drawKey, nullptr});
  return true;
}
