// Agents drawn into a real window on the private X server: the light map's
// tint on the figure, and a room's depth-only mesh of its foreground hiding
// the part of an agent that stands behind it while one in front shows whole.
#include <gtest/gtest.h>

#include "UntAction.h"
#include "UntGameAgentRoutines.h"
#include "UntGameAgents.h"
#include "UntGameLayers.h"
#include "displaySupport.h"
#include "fwkModel.h"
#include "fwkState.h"
#include "modelFixtures.h"
#include "spriteSheetWriter.h"

namespace {

uint32_t white(int32_t, int32_t) { return 0xFFFFFFFFu; }
scriptID noRoom() { return 0; }

class AgentWindow : public GLWindowTest {
 protected:
  AgentWindow() : GLWindowTest(320, 240) {}
  void SetUp() override {
    GLWindowTest::SetUp();
    if (!Ready()) return;
    StateSetUpdate(worldClockState, [] {});
    StateSetTime(worldClockState, 1000);
    WorldRandomSeed(3);
    WorldDisplaySet(display_);
    WorldLayersReset();
    ActionsClear();
    AgentRoutinesRegister(noRoom);
    WritePicture(*folder_, "Bin/Agents/T/Body.tga", 20, 40, white);
    folder_->write("game/Bin/Agents/T/Stand.txt",
                   SheetBuild({"1.0", "", "", {SheetFramePoints("Body.tga", {{"sprite", 10, 40}})}}));
  }
  void TearDown() override {
    AgentsClear();
    ActionsClear();
    WorldLayersReset();
    WorldDisplaySet(1);
    GLWindowTest::TearDown();
  }
  // An agent whose 20 x 40 figure stands with its feet at (x, y).
  int32_t figure(const std::string& name, int32_t x, int32_t y) {
    const int32_t index = AgentAdd(name);
    TSpriteBody& body = *AgentGet(index)->body;
    for (int32_t facing : {1, 3, 5, 7}) body.AnimationStandOpen(facing, "Bin\\Agents\\T\\Stand.txt");
    body.SetDirection(5);
    AgentMoveBy(index, x, y);
    AgentUpdate(index);
    return index;
  }
  void frameBegin() {
    GraphicsRenderBegin(display_);
    GraphicsViewportSet(0, 0, width_, height_);
    GraphicsSet2D(width_, height_);
    GraphicsClearDepth();
  }
  scriptAppObjRenderProcedure drawAgent = nullptr;
};

TEST_F(AgentWindow, TheLightMapTintsTheFigure) {
  if (!Ready()) return;
  figure("Ed", 60, 100);
  figure("Mara", 200, 100);
  matData light;
  light.width = 320;
  light.height = 240;
  light.entries = {{"Warm", 0x2040C0u}, {"Plain", 0xFFFFFFu}};
  light.pixels.assign(320 * 240, 0);
  for (int32_t y = 0; y < 240; ++y)
    for (int32_t x = 160; x < 320; ++x) light.pixels[static_cast<size_t>(y * 320 + x)] = 1;
  RoomLightMap() = light;
  drawAgent = ScriptAppObjRoutineRenderGet(ScriptAppObjRoutineRenderFind("AppRenderAgents"));
  ASSERT_NE(drawAgent, nullptr);
  frameBegin();
  drawAgent("AGENTED");
  drawAgent("AGENTMARA");
  EXPECT_EQ(Pixel(60, 80), 0xFFC04020u);  // red in the colour's low byte
  EXPECT_EQ(Pixel(200, 80), 0xFFFFFFFFu);
  GraphicsRenderEnd(display_);
}

TEST_F(AgentWindow, AForegroundMeshHidesTheFeetOfWhoStandsBehindIt) {
  if (!Ready()) return;
  figure("Ed", 60, 100);    // depth 100: behind the crate
  figure("Mara", 200, 100); // depth 20: in front of it
  matData depth;
  depth.width = 320;
  depth.height = 240;
  depth.entries = {{"Far", 108}, {"Near", 28}};
  depth.pixels.assign(320 * 240, 0);
  for (int32_t x = 160; x < 320; ++x) depth.pixels[static_cast<size_t>(100 * 320 + x)] = 1;
  RoomDepthMap() = depth;
  ASSERT_EQ(AgentGetDepth(*AgentGet(0)), 100);
  ASSERT_EQ(AgentGetDepth(*AgentGet(1)), 20);
  // A crate in the foreground, z -50, over the lower half of both figures.
  matData layers;
  layers.width = 320;
  layers.height = 240;
  layers.entries = {{"Open", 255}, {"Crate", 50}};
  layers.pixels.assign(320 * 240, 0);
  for (int32_t y = 80; y < 120; ++y)
    for (int32_t x = 0; x < 320; ++x) layers.pixels[static_cast<size_t>(y * 320 + x)] = 1;
  modelHandle mesh = MatModelBuild(layers, "Depth Layers.mat");
  ASSERT_NE(mesh, 0u);
  drawAgent = ScriptAppObjRoutineRenderGet(ScriptAppObjRoutineRenderFind("AppRenderAgents"));
  frameBegin();
  GraphicsDepthWriteBegin();
  ModelRender(mesh);
  GraphicsDepthWriteEnd();
  drawAgent("AGENTED");
  drawAgent("AGENTMARA");
  EXPECT_EQ(Pixel(60, 70), 0xFFFFFFFFu);   // Ed's head, above the crate
  EXPECT_NE(Pixel(60, 95), 0xFFFFFFFFu);   // Ed's feet, behind it
  EXPECT_EQ(Pixel(200, 95), 0xFFFFFFFFu);  // Mara's feet, in front
  GraphicsRenderEnd(display_);
  ModelDelete(mesh);
}

}  // namespace
