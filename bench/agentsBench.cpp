// Sixteen agents walking at once in a 1280 x 720 room with a depth and a
// light map: every frame advances the in-game clock 16 ms, updates every
// agent (body, walk step, room scale, line), orders them and draws them. An
// agent that arrives is sent back across the room, so path searches are part
// of the load. The GL table's entries do nothing: the time is the program's
// own work per frame, not the rasteriser's.
//
//   build/test/bench/agentsBench
#include <benchmark/benchmark.h>

#include "UntAction.h"
#include "UntGameAgents.h"
#include "UntGameLayers.h"
#include "UntGameWalk.h"
#include "fwkGL.h"
#include "fwkState.h"
#include "modelFixtures.h"
#include "pthWriter.h"
#include "spriteSheetWriter.h"

namespace {

uint32_t bodyPixel(int32_t x, int32_t) { return 0xFF000000u | static_cast<uint32_t>(x * 1031); }

constexpr int32_t roomWidth = 1280, roomHeight = 720;

void writeContent(const TestFolder& folder) {
  WritePicture(folder, "Bin/Agents/B/Body.tga", 64, 128, bodyPixel);
  auto sheet = [&](const std::string& name, const SheetSpec& spec) {
    folder.write("game/Bin/Agents/B/" + name, SheetBuild(spec));
  };
  sheet("Stand.txt", {"1.0", "", "", {SheetFramePoints("Body.tga", {{"sprite", 32, 124}})}});
  struct walk {
    const char* name;
    int32_t dx, dy;
  } walks[] = {{"Right.txt", 12, 0}, {"Up.txt", 0, -8}, {"Down.txt", 0, 8}, {"Left.txt", -12, 0}};
  for (const walk& w : walks) {
    SheetSpec spec;
    for (int i = 0; i < 8; ++i)
      spec.frames.push_back(
          SheetFramePoints("Body.tga", {{"sprite", 32, 124}, {"prev", 32, 124}, {"next", 32 + w.dx, 124 + w.dy}}));
    sheet(w.name, spec);
  }
  pthFile tree;
  tree.major = 1;
  tree.minor = 1;
  tree.rooms.resize(1);
  folder.write("game/Bench.pth", PthWrite(tree));
}

matData roomMap(std::vector<matEntry> entries, uint8_t (*entryAt)(int32_t x, int32_t y)) {
  matData map;
  map.width = roomWidth;
  map.height = roomHeight;
  map.entries = std::move(entries);
  map.pixels.resize(static_cast<size_t>(roomWidth) * roomHeight);
  for (int32_t y = 0; y < roomHeight; ++y)
    for (int32_t x = 0; x < roomWidth; ++x) map.pixels[static_cast<size_t>(y) * roomWidth + x] = entryAt(x, y);
  return map;
}

void SixteenWalkers(benchmark::State& state) {
  ModelWorld world;
  writeContent(world.folder);
  StateSetUpdate(worldClockState, [] {});
  WorldRandomSeed(5);
  uint32_t now = 1000;
  StateSetTime(worldClockState, now);
  WorldLayersReset();
  RoomPathData().PathsLoad("Bench.pth");
  RoomPathData().WalkMapSet(roomMap({{"Floor", pathWalkColorDefault}}, [](int32_t, int32_t) -> uint8_t { return 0; }));
  RoomDepthMap() = roomMap({{"Back", 200}, {"Front", 40}}, [](int32_t, int32_t y) -> uint8_t { return y > 500; });
  RoomLightMap() = roomMap({{"Dim", 0x808080}, {"Lamp", 0xC0E0FF}}, [](int32_t x, int32_t) -> uint8_t { return x > 640; });
  RoomScaleLinesSet({200, 60, 700, 110});
  WalkRoutinesRegister();
  for (int i = 0; i < 16; ++i) {
    const int32_t index = AgentAdd("Walker" + std::to_string(i));
    TSpriteBody& body = *AgentGet(index)->body;
    for (int32_t facing : {1, 3, 5, 7}) body.AnimationStandOpen(facing, "Bin\\Agents\\B\\Stand.txt");
    body.AnimationWalkOpen(4, "Bin\\Agents\\B\\Right.txt");
    body.AnimationWalkOpen(2, "Bin\\Agents\\B\\Up.txt");
    body.AnimationWalkOpen(6, "Bin\\Agents\\B\\Down.txt");
    body.AnimationWalkOpen(8, "Bin\\Agents\\B\\Left.txt");
    body.SetDirection(5);
    AgentMoveBy(index, 60 + i * 70, 300 + (i % 4) * 90);
  }
  uint64_t walks = 0;
  auto frame = [&] {
    now += 16;
    StateSetTime(worldClockState, now);
    for (int32_t i = 0; i < AgentCount(); ++i) {
      agent& a = *AgentGet(i);
      if (a.IsWalking()) continue;
      // Back across the room, on a slant.
      const spriteXY at = a.body->GetPosition();
      WalkTo(0, 0, i, "", at.x < roomWidth / 2 ? 1200 - i * 10 : 80 + i * 10, at.y < 450 ? 620 : 260);
      ++walks;
    }
    AgentsUpdateAll();
    AgentsUpdateOrder();
    for (int32_t i = 0; i < AgentCount(); ++i) AgentRender(i);
  };
  for (int i = 0; i < 200; ++i) frame();

  glTable quiet = GLQuietTable();
  GLTableSet(quiet);
  uint64_t frames = 0;
  const uint64_t walksBefore = walks;
  for (auto _ : state) {
    frame();
    ++frames;
  }
  state.counters["walkers"] = benchmark::Counter(16);
  state.counters["walks/frame"] = benchmark::Counter(frames ? double(walks - walksBefore) / double(frames) : 0.0);
  AgentsClear();
  ActionsClear();
  WorldLayersReset();
}

BENCHMARK(SixteenWalkers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
