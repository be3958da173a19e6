// Rooms: the layer paths and bare names headless, and a whole room in the
// running game on a real X server (Xvfb, Mesa's software renderer): a
// generated room (a walk area with an obstacle, a version-2 path tree round
// it, depth, depth-layer and light maps) and an assembled room script that
// walks its agent round the obstacle. The test checks the arrival point, the
// event-10 listener's "AppLog" line, the event-6 order keys, that the walk
// never entered the obstacle, and a pixel read back where the depth layer
// hides the agent's feet. It also reports the frame's own work and the
// resident memory.
#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "UntGame.h"
#include "UntGameAgents.h"
#include "UntGameCutscene.h"
#include "UntGameCapture.h"
#include "UntAction.h"
#include "UntGameLayers.h"
#include "UntGameMusic.h"
#include "fwkAudio.h"
#include "UntGameRoom.h"
#include "UntGameStates.h"
#include "UntMain.h"
#include "gameShellWindow.h"
#include "displaySupport.h"
#include "modelFixtures.h"
#include "fwkFont.h"
#include "fwkGraphics.h"
#include "fwkImage.h"
#include "fwkIni.h"
#include "fwkModel.h"
#include "fwkState.h"
#include "platform.h"
#include "platformVideo.h"
#include "pthWriter.h"
#include "spriteSheetWriter.h"
#include "testSupport.h"
#include "vmcAssembler.h"

namespace {

TEST(RoomNames, LayerPathsAndBareNames) {
  struct Case {
    const char* text;
    const char* path;
    bool bare;
  };
  const Case cases[] = {
      {"Street", "Bin\\Rooms\\Street\\Background\\Walk Area.mat", true},
      {"Bin\\Other\\Walk.mat", "Bin\\Other\\Walk.mat", false},
      {"..\\..\\x", "..\\..\\x", false},
      {"a/b", "Bin\\Rooms\\a/b\\Background\\Walk Area.mat", false},
      {"c:x", "Bin\\Rooms\\c:x\\Background\\Walk Area.mat", false},
      {"up..", "Bin\\Rooms\\up..\\Background\\Walk Area.mat", false},
      {"", "Bin\\Rooms\\\\Background\\Walk Area.mat", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoomLayerPath(c.text, "\\Background\\Walk Area.mat"), c.path) << c.text;
    EXPECT_EQ(RoomNameIsBare(c.text), c.bare) << c.text;
  }
}

// --- a room in the running game ------------------------------------------------------

constexpr int32_t kMapW = 400, kMapH = 300;
// The obstacle of the walk area and the depth-layer box in front of the goal.
constexpr int32_t kBlockX0 = 150, kBlockY0 = 100, kBlockX1 = 250, kBlockY1 = 200;
constexpr int32_t kLayerX0 = 300, kLayerY0 = 250, kLayerX1 = 400, kLayerY1 = 300;
constexpr int32_t kStartX = 60, kStartY = 150, kGoalX = 350, kGoalY = 280;
constexpr uint32_t kFloor = 12632256, kBlock = 16777215;

bool inBlock(int32_t x, int32_t y) { return x >= kBlockX0 && x < kBlockX1 && y >= kBlockY0 && y < kBlockY1; }
bool inLayer(int32_t x, int32_t y) { return x >= kLayerX0 && x < kLayerX1 && y >= kLayerY0 && y < kLayerY1; }

// A map image whose pixels come from a function, one run a row at most
// (runs of equal entries within a row).
std::string mapOf(const std::vector<std::pair<uint32_t, std::string>>& entries,
                  const std::function<uint8_t(int32_t, int32_t)>& entry) {
  std::vector<std::pair<uint16_t, uint8_t>> runs;
  for (int32_t y = 0; y < kMapH; ++y)
    for (int32_t x = 0; x < kMapW;) {
      const uint8_t e = entry(x, y);
      int32_t end = x + 1;
      while (end < kMapW && entry(end, y) == e) ++end;
      runs.push_back({static_cast<uint16_t>(end - x), e});
      x = end;
    }
  return MatBuild(kMapW, kMapH, entries, runs);
}

std::string roomScript() {
  std::string code = R"(version 29
object Display DISPLAY
  displayId 1
  width 1280
  height 720
  viewMode 0
end
object Color BACKGROUND
  displayId 1
  order 0
  width 1280
  height 720
  color 0x20A040
end
object Render DEPTHBUFFER
  displayId 1
  order 1
  appRoutineName "AppRenderDepthBuffer"
end
object AppObj AGENTT
  displayId 1
  order 10
  scriptRender "AppRenderAgents"
  scriptInObject "AppInObjectAgents"
end
object AppObj AGENTU
  displayId 1
  order 11
  scriptRender "AppRenderAgents"
  scriptInObject "AppInObjectAgents"
end
listener OnEvent
code
main:
)";
  for (const char* routine : {"AppRoomSetFloorMat", "AppRoomSetWalkPath", "AppRoomSetDepthMat", "AppRoomSetLightMat",
                              "AppRoomSetDepthBuffer"})
    code += "  push \"Test\"\n  callapp " + std::string(routine) + "\n  pop\n";
  // T walks; U, a second agent, stands by.
  const char* sheets[12] = {"Stand", "Stand", "Stand", "Stand", "Right", "Up", "Down", "Left",
                            "Head",  "Head",  "Head",  "Head"};
  const struct {
    const char* name;
    int32_t x, y;
  } agents[] = {{"T", kStartX, kStartY}, {"U", 100, 260}};
  for (const auto& a : agents) {
    const std::string name = a.name;
    code += "  push \"" + name + "\"\n  callapp AppAgentAdd\n  pop\n";
    for (int32_t kind = 0; kind < 12; ++kind)
      code += "  push \"Bin\\\\Agents\\\\T\\\\" + std::string(sheets[kind]) + ".txt\"\n  push " +
              std::to_string(kind) + "\n  push \"" + name + "\"\n  callapp AppAgentSetAnimation\n  pop\n  pop\n  pop\n";
    code += "  push " + std::to_string(a.y) + "\n  push " + std::to_string(a.x) + "\n  push \"" + name +
            "\"\n  callapp AppAgentSetPosition\n  pop\n  pop\n  pop\n";
  }
  code += "  push \"Arrived\"\n  push " + std::to_string(kGoalY) + "\n  push " + std::to_string(kGoalX) +
          "\n  push \"T\"\n  callapp AppAgentWalkTo\n  pop\n  pop\n  pop\n  pop\n  ret\n";
  code += R"(
OnEvent:
  je $-1, 6, Order
  je $-1, 10, Walked
  ret
Order:
  push 0
  push $-2
  callapp AppAgentGetOrder
  pop
  push "test: 6 "
  add $-2, $+1
  add " ", $+1
  add $+0, $+1
  push $+1
  callapp AppLog
  pop
  pop
  pop
  ret
Walked:
  push "test: 10 "
  add $-2, $+0
  push $+0
  callapp AppLog
  pop
  pop
  ret
)";
  return code;
}

std::string trivialPage() { return "version 29\nobject Display DISPLAY\n  displayId 1\nend\ncode\nmain:\n  ret\n"; }

uint32_t agentPixel(int32_t, int32_t) { return 0xFFE03020u; }

class GameRoom : public GameShellWindow {
 protected:
  void SetUp() override {
    GameShellWindow::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    designModeOffered("[Controls]\r\nConfigured=Yes\r\n");
    writeContent();
    if (IsSkipped()) return;
    ASSERT_EQ(GameInitDisplay(), "");
    ASSERT_TRUE(GameInit());
    ASSERT_EQ(StateGetCurrent(), stateMainMenu);
    GameTestSetPacing(0, false);
  }
  void writeAssembled(const std::string& path, const std::string& source) {
    std::string bytes, error;
    ASSERT_TRUE(VmcAssemble(source, bytes, error)) << path << ": " << error;
    folder_->write(path, bytes);
  }
  virtual void writeContent() {
    for (const char* page : {"Bin/Interface/Main/Scripts/background.vmc", "Bin/Interface/Main/Scripts/mainmenu.vmc"})
      writeAssembled(std::string("game/") + page, trivialPage());
    writeAssembled("game/Bin/CostumeStart.vmc", trivialPage());
    writeAssembled("game/Bin/Rooms/Test/Scripts/Test.vmc", roomScript());
    const std::string bg = "game/Bin/Rooms/Test/Background/";
    folder_->write(bg + "Walk Area.mat", mapOf({{kFloor, "Floor"}, {kBlock, "Block"}},
                                               [](int32_t x, int32_t y) { return inBlock(x, y) ? 1 : 0; }));
    folder_->write(bg + "Depth Agent.mat", mapOf({{100u * 0x010101u, "Depth"}}, [](int32_t, int32_t) { return 0; }));
    folder_->write(bg + "Light Agent.mat", mapOf({{0xFFFFFFu, "Lit"}}, [](int32_t, int32_t) { return 0; }));
    folder_->write(bg + "Depth Layers.mat", mapOf({{0xFFFFFFu, "Open"}, {50u * 0x010101u, "Front"}},
                                                  [](int32_t x, int32_t y) { return inLayer(x, y) ? 1 : 0; }));
    // A version-2 tree: the obstacle's corners, each linked to those it sees.
    pthFile tree;
    pthRoom room;
    room.name = "Test";
    room.nodes = {{140, 90, {1, 2}}, {260, 90, {0, 3}}, {140, 210, {0, 3}}, {260, 210, {1, 2}}};
    PthTableCompute(room);
    tree.rooms.push_back(room);
    folder_->write(bg + "Path Tree.pth", PthWrite(tree));
    // The agent: a 32 x 64 body standing on (16, 60), stepping 10 pixels.
    WritePicture(*folder_, "Bin/Agents/T/Body.tga", 32, 64, agentPixel);
    auto sheet = [&](const std::string& name, SheetSpec spec) {
      folder_->write("game/Bin/Agents/T/" + name, SheetBuild(spec));
    };
    sheet("Stand.txt", {"1.0", "", "", {SheetFramePoints("Body.tga", {{"sprite", 16, 60}, {"HEAD", 16, 8}})}});
    sheet("Head.txt", {"1.0", "", "", {SheetFramePoints("Body.tga", {{"HEAD", 16, 30}})}});
    const struct {
      const char* name;
      int32_t dx, dy;
    } walks[] = {{"Right.txt", 10, 0}, {"Up.txt", 0, -10}, {"Down.txt", 0, 10}, {"Left.txt", -10, 0}};
    for (const auto& w : walks) {
      SheetSpec spec;
      for (int32_t i = 0; i < 3; ++i)
        spec.frames.push_back(SheetFramePoints(
            "Body.tga", {{"sprite", 16, 60}, {"prev", 16, 60}, {"next", 16 + w.dx, 60 + w.dy}}));
      sheet(w.name, spec);
    }
  }
  std::string log() const { return FileText(folder_->dataFolder() + "results.log"); }
  // One frame with the in-game clock moved on by the step.
  void frame(uint32_t step) {
    clock_ += step;
    if (StateGetCurrent() == stateGame) StateSetTime(stateGame, clock_);
    ASSERT_TRUE(GameFrame());
  }

  // The cost of a frame in the room, on the game's thread: the whole frame,
  // the in-game pass's own work without its drawing (the same steps the pass
  // runs), and the drawing alone (the GL calls included; Mesa rasterises on
  // its own threads).
  void FrameCost(const char* where) {
    const int32_t measured = 100;
    double frameMs = 0, ownWorkMs = 0, renderMs = 0;
    for (int32_t i = 0; i < measured; ++i) {
      double t0 = ThreadCpuMs();
      frame(10);
      double t1 = ThreadCpuMs();
      clock_ += 10;
      StateSetTime(stateGame, clock_);
      RoomPendingLoad();
      AgentsUpdateAll();
      AgentsUpdateOrder();
      MusicResume();
      AudioUpdate();
      ActionSoundsPump();
      MusicUpdate();
      ScriptUpdate(GameRoomScript());
      ScriptEventSend(GameRoomScript(), 3, "AppScriptProcess");
      double t2 = ThreadCpuMs();
      GameRenderState(false, stateGame);
      double t3 = ThreadCpuMs();
      frameMs += t1 - t0;
      ownWorkMs += t2 - t1;
      renderMs += t3 - t2;
    }
    std::printf("frame in %s: %.3f ms/frame on the game's thread; the pass's own work %.3f ms, its drawing "
                "%.3f ms; resident %ld MB\n",
                where, frameMs / measured, ownWorkMs / measured, renderMs / measured, ResidentKb() / 1024);
  }

  uint32_t clock_ = 0;
};

TEST_F(GameRoom, TheAgentWalksRoundTheObstacleAndHidesBehindTheLayer) {
  StateVariableSetString(stateGame, "Script Room File", "Test");
  StateChange(stateLoading);
  frame(0);  // the loading state loads the room
  ASSERT_EQ(StateGetCurrent(), stateGame) << log();
  EXPECT_EQ(StateVariableGetString(stateGame, "Script Room File"), "Test");
  const int32_t index = AgentFind("T");
  ASSERT_GE(index, 0);
  ASSERT_TRUE(AgentGet(index)->IsWalking()) << log();

  int32_t frames = 0, x = 0, y = 0;
  for (; frames < 400 && log().find("test: 10 ARRIVED") == std::string::npos; ++frames) {
    frame(120);
    {
      const spriteXY at = AgentGet(index)->body->GetPosition();
      x = at.x;
      y = at.y;
    }
    ASSERT_FALSE(inBlock(x, y)) << "the walk crossed the obstacle at " << x << "," << y;
  }
  const std::string text = log();
  ASSERT_NE(text.find("test: 10 ARRIVED\r\n"), std::string::npos) << text;
  {
    const spriteXY at = AgentGet(index)->body->GetPosition();
    x = at.x;
    y = at.y;
  }
  EXPECT_EQ(x, kGoalX);
  EXPECT_EQ(y, kGoalY);
  EXPECT_FALSE(AgentGet(index)->IsWalking());
  // Event 6 came with each change of the order key y + (255 - 100) x 10000 + 1,
  // the last one for the arrival point, after the walk's end.
  const std::string last = "test: 6 T " + std::to_string(kGoalY + 155 * 10000 + 1) + "\r\n";
  const size_t arrived = text.find("test: 10 ARRIVED"), lastOrder = text.rfind("test: 6 T ");
  ASSERT_NE(lastOrder, std::string::npos) << text;
  EXPECT_EQ(text.substr(lastOrder, last.size()), last) << text;
  EXPECT_GT(lastOrder, arrived);
  const size_t firstOrder = text.find("test: 6 T ");
  const int32_t firstY = std::stoi(text.substr(firstOrder + 10)) - 1550001;
  EXPECT_GT(firstY, kStartY) << text;  // the first key comes after the first step
  EXPECT_LT(firstY, kStartY + 20) << text;
  EXPECT_EQ(text.find("Error: RoomLoad"), std::string::npos) << text;
  EXPECT_EQ(text.find("Error: WalkTo"), std::string::npos) << text;

  // The depth layer (z -50) stands in front of the agent (depth 92): its feet
  // inside the layer's box show the background, its upper body its colour.
  imageData* shot = nullptr;
  ScreenCapture(shot, stateGame);
  ASSERT_NE(shot, nullptr);
  CaptureFlipRows(shot);
  CaptureSwapRedBlue(shot);
  ASSERT_GE(shot->width, 1280);
  auto pixel = [&](int32_t px, int32_t py) {
    return shot->pixels[static_cast<size_t>(py) * static_cast<size_t>(shot->width) + static_cast<size_t>(px)] &
           0xFFFFFFu;
  };
  const uint32_t background = pixel(600, 600), feet = pixel(kGoalX, kGoalY - 4), chest = pixel(kGoalX, kGoalY - 40);
  const uint32_t nearLayer = pixel(kGoalX, kLayerY0 - 10);
  ImageFree(shot);
  EXPECT_EQ(feet, background) << std::hex << feet;
  EXPECT_NE(chest, background) << std::hex << chest;
  EXPECT_EQ(nearLayer, chest) << std::hex << nearLayer;
  EXPECT_GT((chest >> 16) & 0xFF, 0xC0u) << std::hex << chest;  // the body's red

  FrameCost("the test room with two agents");
}

// The demo's street, from the content the build made: it loads without an
// error line, places the detective, and its frame costs what FrameCost says.
class DemoStreet : public GameRoom {
 protected:
  void writeContent() override {
    const char* build = std::getenv("PALLWICK_BUILD_DIR");
    const std::filesystem::path bin = std::filesystem::path(build ? build : "") / "game-root" / "Bin";
    if (!build || !std::filesystem::is_directory(bin / "Rooms" / "Street")) GTEST_SKIP() << "no demo content built";
    std::filesystem::create_directory_symlink(bin, folder_->game() + "Bin");
  }
};

TEST_F(DemoStreet, LoadsAndReportsItsFrameCost) {
  StateVariableSetString(stateGame, "Script Room File", "Street");
  StateVariableSetString(stateGame, "street entry", "start");
  StateChange(stateLoading);
  frame(0);
  ASSERT_EQ(StateGetCurrent(), stateGame) << log();
  const agent* detective = AgentByName("Detective");
  ASSERT_NE(detective, nullptr);
  // A new game opens with the cut-scene that walks the detective in from
  // the left edge.
  EXPECT_EQ(detective->body->GetPosition().x, 30);
  EXPECT_EQ(detective->body->GetPosition().y, 640);
  EXPECT_TRUE(CutsceneActive());
  EXPECT_NE(RoomDepthMesh(), 0);
  EXPECT_EQ(RoomPathData().RoomCount(), 1);
  FrameCost("the street");
  EXPECT_EQ(log().find("Error: "), std::string::npos) << log();
}

// A room that cannot be loaded is fatal; a room name from the saved game that
// is not bare is refused before any script is looked for.
TEST_F(GameRoom, MissingAndRefusedRooms) {
  for (const char* room : {"Nowhere", "..\\Test"}) {
    StateChange(stateMainMenu);
    StateVariableSetString(stateGame, "Script Room File", room);
    StateChange(stateLoading);
    frame(0);
    EXPECT_EQ(StateGetCurrent(), stateError) << room;
  }
  const std::string text = log();
  EXPECT_NE(text.find("Error: RoomLoad - Unable to load script \"Bin\\Rooms\\Nowhere\\Scripts\\Nowhere.vmc\".\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Error: AppStateLoadingProcess - Refused room \"..\\Test\": not a bare room name.\r\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Unable to load script \"..\\Test"), std::string::npos) << text;
}

}  // namespace
