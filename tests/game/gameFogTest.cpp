// Fog of war: bands uncovered on small maps in memory, layers loaded from
// their files, coverage, the routines, and the depth-only mesh of a map.
#include <gtest/gtest.h>

#include "UntGameFog.h"
#include "UntGameLayers.h"
#include "fwkScript.h"
#include "modelFixtures.h"
#include "testSupport.h"
#include "vmcWriter.h"

namespace {

// A covered map of the given size with `entries` palette entries; the last
// entry has a colour whose low byte is 0 (the uncovered entry).
matData Covered(int32_t width, int32_t height, int32_t entries = 2, uint8_t fill = 0) {
  matData map;
  map.width = width;
  map.height = height;
  for (int32_t i = 0; i < entries; ++i) map.entries.push_back({"e" + std::to_string(i), 0xFFu});
  map.entries.back().color = 0x00FF00u;
  map.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
  return map;
}

// The map as text, one row a line, '#' for the uncovered entry.
std::string Picture(const matData& map, uint8_t uncovered) {
  std::string out;
  for (int32_t y = 0; y < map.height; ++y) {
    for (int32_t x = 0; x < map.width; ++x)
      out += map.pixels[static_cast<size_t>(y * map.width + x)] == uncovered ? '#' : '.';
    out += '\n';
  }
  return out;
}

TEST(FogBands, RadiusZeroUncoversTheEightConnectedLine) {
  matData map = Covered(8, 5);
  FogOfWarUncoverMap(map, 1, 0, 0, 7, 3, 0);
  EXPECT_EQ(Picture(map, 1),
            "##......\n"
            "..##....\n"
            "....##..\n"
            "......##\n"
            "........\n");
}

// A band from a point to itself runs towards (x + 1, y + 1): a spot about the
// point, the same on both sides of the diagonal, away from the map's edges.
TEST(FogBands, APointUncoversASpot) {
  matData map = Covered(11, 11);
  FogOfWarUncoverMap(map, 1, 5, 5, 5, 5, 3);
  const std::string picture = Picture(map, 1);
  auto at = [&](int x, int y) { return picture[static_cast<size_t>(y * 12 + x)]; };
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 11; ++x) EXPECT_EQ(at(x, y), at(y, x)) << x << "," << y << "\n" << picture;
  EXPECT_EQ(at(5, 5), '#');
  EXPECT_EQ(at(6, 6), '#');
  EXPECT_EQ(picture.substr(0, 11), "...........") << picture;
  EXPECT_EQ(at(1, 1), '.') << picture;
}

TEST(FogBands, ABandIsFilledBetweenItsEdgesAndCaps) {
  matData map = Covered(40, 20);
  FogOfWarUncoverMap(map, 1, 10, 10, 30, 10, 5);
  const std::string picture = Picture(map, 1);
  auto at = [&](int x, int y) { return picture[static_cast<size_t>(y * 41 + x)]; };
  for (int x = 10; x <= 30; ++x)
    for (int y = 5; y <= 15; ++y) EXPECT_EQ(at(x, y), '#') << x << "," << y << "\n" << picture;
  EXPECT_EQ(at(20, 4), '.');
  EXPECT_EQ(at(20, 16), '.');
  EXPECT_EQ(at(5, 10), '#');   // the caps reach r beyond the ends
  EXPECT_EQ(at(35, 10), '#');
  EXPECT_EQ(at(4, 10), '.');
  EXPECT_EQ(at(6, 6), '.');    // and are round
}

// A band whose first point lies off the map fills nothing, but the outline it
// draws on the map is uncovered, not left holding a working value; entry 128
// stays an ordinary entry of a map with more than 128 entries.
TEST(FogBands, SeedsOffTheMapAndLargePalettes) {
  matData map = Covered(20, 20, 200, 128);
  map.entries[128].color = 0xFFu;
  FogOfWarUncoverMap(map, 199, -10, 10, 10, 10, 3);
  int32_t uncovered = 0, other = 0, kept = 0;
  for (uint8_t p : map.pixels) {
    if (p == 199) ++uncovered;
    else if (p == 128) ++kept;
    else ++other;
  }
  EXPECT_GT(uncovered, 0);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(uncovered + kept, 400);
  EXPECT_EQ(map.pixels[7 * 20 + 5], 199);  // the band's edges on the map
  EXPECT_EQ(map.pixels[13 * 20 + 5], 199);
  EXPECT_EQ(map.pixels[10 * 20 + 5], 128);  // between them: not filled
  EXPECT_EQ(map.pixels[0], 128);
}

TEST(FogBands, HugeCoordinatesAndRadiiEndQuickly) {
  matData map = Covered(16, 16);
  FogOfWarUncoverMap(map, 1, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX);
  FogOfWarUncoverMap(map, 1, 3, 3, 12, 4, -INT32_MAX);
  FogOfWarUncoverMap(map, 1, 0, 0, 1, 100000, 7);
  SUCCEED();
}

// Layers from files: the picture and map of folder + name, the uncovered
// entry, coverage, and the routines called from a script.
TEST(FogLayers, AddCoverUncoverAndTheRoutines) {
  ModelWorld world;
  WritePicture(world.folder, "Bin/Fog/Alley.tga", 32, 16, [](int32_t, int32_t) { return 0xFF202020u; });
  std::vector<std::pair<uint16_t, uint8_t>> runs = {{32 * 16, 0}};
  world.folder.write("game/Bin/Fog/Alley.mat", MatBuild(32, 16, {{0x8080FFu, "Fog"}, {0x000000u, "Clear"}}, runs));
  FogOfWarAdd("alley", "Bin\\Fog");
  ASSERT_EQ(FogOfWarCount(), 1);
  const fogOfWar* layer = FogOfWarGet(FogOfWarFind("ALLEY"));
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->name, "ALLEY");
  EXPECT_EQ(layer->folder, "Bin\\Fog\\");
  EXPECT_EQ(layer->uncovered, 1);
  EXPECT_NE(layer->picture, 0u);
  EXPECT_NE(layer->mesh, 0u);
  int32_t covered = 0, uncovered = 0;
  FogOfWarCoverage("Alley", covered, uncovered);
  EXPECT_EQ(covered, 512);
  EXPECT_EQ(uncovered, 0);
  FogOfWarUncover("alley", 0, 8, 31, 8, 2);
  FogOfWarCoverage("Alley", covered, uncovered);
  EXPECT_EQ(covered + uncovered, 512);
  EXPECT_EQ(uncovered, 32 * 5);
  FogOfWarCoverage("missing", covered, uncovered);
  EXPECT_EQ(covered, 0);
  EXPECT_EQ(uncovered, 0);

  // The routines, called from a script: an existing layer is left alone by
  // "AppFogOfWarAdd", and the coverage lands in the slots after the name.
  ScriptInit();
  FogRoutinesRegister();
  VmcWriter w;
  w.code.Push(VmcInt(0));
  w.code.Push(VmcInt(0));
  w.code.Push(VmcStr("alley"));
  w.code.CallApp(w.RoutineIndex("AppFogOfWarCoverage"));
  w.code.Push(VmcStr("Bin\\Elsewhere"));
  w.code.Push(VmcStr("alley"));
  w.code.CallApp(w.RoutineIndex("AppFogOfWarAdd"));
  w.code.Ret();
  std::string bytes, error;
  ASSERT_TRUE(w.Build(bytes, error)) << error;
  world.folder.write("game/fog.vmc", bytes);
  scriptID script = ScriptLoad("fog.vmc");
  ASSERT_NE(script, 0);
  std::vector<scriptValue> stack = ScriptThreadStackGet(script, -1);
  ASSERT_GE(stack.size(), 3u);
  EXPECT_EQ(stack[1].integer, 512 - 160);  // 2: covered
  EXPECT_EQ(stack[0].integer, 160);        // 3: uncovered
  EXPECT_EQ(FogOfWarGet(0)->folder, "Bin\\Fog\\");
  ScriptUnload(script);
  ScriptFinal();
  FogOfWarClear();
  EXPECT_EQ(FogOfWarCount(), 0);
}

// One row A A B B gives two quads, x 0 to 4 and 2 to 6, both y 0 to 2, at
// z = -(low byte of the entry's colour); runs of pixels that name no entry
// make none.
TEST(DepthMeshes, RunsBecomeOverlappingQuads) {
  ModelWorld world;
  matData map;
  map.width = 5;
  map.height = 1;
  map.entries = {{"A", 0x000010u}, {"B", 0x0000FFu}};
  map.pixels = {0, 0, 1, 1, 7};
  modelHandle model = MatModelBuild(map, "Bin\\Rooms\\R\\Background\\Depth Layers.mat");
  ASSERT_NE(model, 0u);
  ASSERT_EQ(ModelGetVertexCount(model), 8);
  EXPECT_EQ(ModelGetPolygonCount(model), 4);
  struct Corner {
    int32_t index;
    float x, y, z;
  } corners[] = {{0, 0, 0, -16}, {1, 0, 2, -16}, {2, 4, 0, -16}, {3, 4, 2, -16},
                 {4, 2, 0, -255}, {7, 6, 2, -255}};
  for (const Corner& c : corners) {
    vector3 v;
    ModelGetVertex(model, c.index, v);
    EXPECT_EQ(v.x, c.x) << c.index;
    EXPECT_EQ(v.y, c.y) << c.index;
    EXPECT_EQ(v.z, c.z) << c.index;
  }
  ModelDelete(model);
  map.pixels.pop_back();
  EXPECT_EQ(MatModelBuild(map, "bad"), 0u);  // fewer pixels than the size says
}

}  // namespace
