// Rooms headless: the load in its order (actions, walks, colours, sounds, the
// old script and its "is processing" line, zoom, battle board, costume script,
// "Script Room File", the new script and its event 1), a failed load, the
// pending room of "AppRoomLoad", the layer routines with bare names, whole
// paths and empty names, "AppRoomPointToWalkPoint", the zoom and the scale.
#include "agentWorld.h"

#include "UntGameRoom.h"
#include "fwkState.h"

namespace {

using namespace agentWorld;

// A room script: its listener hands every event to TestEvent; its main code
// runs the routines given.
std::string roomSource(const std::string& mainCode = "") {
  // The text in mainCode goes straight after the main label, so each instruction in it must end
  // with its own newline, as "  wait\n" does. With nothing given, main returns at once. The
  // listener pushes two values for TestEvent and pops both again, which leaves the stack balanced
  // before its ret.
  return "listener OnEvent\ncode\nmain:\n" + mainCode +
         "  ret\nOnEvent:\n  push $-2\n  push $-1\n  callapp TestEvent\n  pop\n  pop\n  ret\n";
}

// Called by script code, so this RoomLoad runs nested inside whatever call started that script.
int32_t loadFromInside(scriptID, threadID) {
  RoomLoad("A");
  return 1;
}

// Room state is reached through free functions and outlives a single test. SetUp therefore resets
// the script, the pending name and the costume flag, and TearDown unloads the room and its layers
// before the world itself goes down.
class Rooms : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    RoomRoutinesRegister();
    ScriptAppRoutineRegister("TestRoomLoad", loadFromInside);
    RoomScriptSet(0);
    RoomPendingSet("");
    RoomCostumeFlagSet(false);
    // A failed load ends in state 2, so that state gets an update that does nothing.
    StateSetUpdate(2, [] {});
  }
  void TearDown() override {
    RoomUnload();
    RoomLayersFree();
    World::TearDown();
  }
  void room(const std::string& name, const std::string& mainCode = "") {
    std::string bytes, error;
    // A failed ASSERT leaves only this helper, not the test that called it; the script file is
    // then not written and the later RoomLoad fails too.
    ASSERT_TRUE(VmcAssemble(roomSource(mainCode), bytes, error)) << error;
    world.folder.write("game/Bin/Rooms/" + name + "/Scripts/" + name + ".vmc", bytes);
  }
  // Builds a layer of 4 by 2 pixels with a single entry; the pair {8, 0} covers all 4 * 2 = 8
  // pixels with entry 0. The colour lets a test tell which file was loaded.
  void layer(const std::string& relative, uint32_t color) {
    world.folder.write("game/" + relative, MatBuild(4, 2, {{color, "E"}}, {{8, 0}}));
  }
};

TEST_F(Rooms, ALoadClearsWhatTheOldRoomStartedAndEntersTheNewOne) {
  room("A");
  room("B");
  ASSERT_EQ(RoomLoad("A"), 1);
  const scriptID first = RoomScript();
  ASSERT_GT(first, 0);
  EXPECT_EQ(events(), (std::vector<Event>{{1, "APPSCRIPTENTER"}}));
  // Emptied so that the check after the second load sees only what that load sent.
  events().clear();

  const int32_t index = walker("Walker", 20, 20);
  call("AppAgentSetColor", {S("Walker"), I(0x102030)}, 0);
  // The walk is set up by hand: one point still ahead at (40, 20) and nextPoint on it, so the
  // agent counts as walking until the load stops it.
  AgentGet(index)->walkPath = {{40, 20, false, -1}};
  AgentGet(index)->nextPoint = 0;
  actionRef pending;
  ActionAdd(first, 0, "WALKER", pending, "", actionKindAnimation);
  call("AppRoomSetZoomPct", {I(150)}, 0);
  // The set flag makes the next load try the costume script. Its absence is only logged, and
  // RoomLoad still returns 1.
  RoomCostumeFlagSet(true);

  ASSERT_EQ(RoomLoad("B"), 1);
  EXPECT_EQ(ScriptIndexGet(first), -1) << "the old script is unloaded";
  EXPECT_GT(RoomScript(), first);
  EXPECT_EQ(ActionsGroupCount(), 0);
  EXPECT_FALSE(AgentGet(index)->IsWalking());
  EXPECT_EQ(AgentGet(index)->color, 0xFFFFFFu);
  EXPECT_FALSE(AgentGet(index)->colorExplicit);
  EXPECT_EQ(RoomZoomPercent(), 100);
  EXPECT_FALSE(RoomCostumeFlag());  // the costume script ran (missing here: logged)
  EXPECT_NE(log().find("Unable to open script file \"Bin\\CostumeStart.vmc\""), std::string::npos) << log();
  EXPECT_EQ(StateVariableGetString(3, "Script Room File"), "B");
  // Exactly one event: the new script's enter. The listener of A would have recorded any event
  // sent to it during the replacement.
  EXPECT_EQ(events(), (std::vector<Event>{{1, "APPSCRIPTENTER"}}));
  // The main code of A had already returned, so the replacement is silent.
  EXPECT_EQ(log().find("is processing"), std::string::npos);
}

// The room script's own listener loads a room while its main thread runs.
TEST_F(Rooms, AScriptThatLoadsARoomWhileItRunsIsReplacedWithTheLine) {
  room("A");
  std::string bytes, error;
  // On its first event this script calls TestRoomLoad, so room A is loaded while the outer
  // RoomLoad("B") has not yet returned.
  ASSERT_TRUE(VmcAssemble("listener OnEvent\ncode\nmain:\n  ret\nOnEvent:\n  callapp TestRoomLoad\n  ret\n", bytes,
                          error))
      << error;
  world.folder.write("game/Bin/Rooms/B/Scripts/B.vmc", bytes);
  ASSERT_EQ(RoomLoad("B"), 1);
  // This holds only if the outer load stores its name before it sends event 1; stored afterwards,
  // "B" would overwrite the "A" of the nested load.
  EXPECT_EQ(StateVariableGetString(3, "Script Room File"), "A");  // its event 1 loaded A at once
  EXPECT_TRUE(logHas("RoomLoad - Room script is processing when being replaced.")) << log();
  EXPECT_EQ(ScriptFileNameGet(RoomScript()), "Bin\\Rooms\\A\\Scripts\\A.vmc");
}

// A room script whose main thread waits is still processing.
TEST_F(Rooms, AScriptThatWaitsIsReplacedWithTheLine) {
  room("A", "  wait\n");
  room("B");
  ASSERT_EQ(RoomLoad("A"), 1);
  // Makes sure the script really is held at its wait; without that the log line below would prove
  // nothing.
  ASSERT_TRUE(ScriptIsWaiting(RoomScript()));
  ASSERT_EQ(RoomLoad("B"), 1);
  EXPECT_TRUE(logHas("RoomLoad - Room script is processing when being replaced.")) << log();
  EXPECT_EQ(ScriptFileNameGet(RoomScript()), "Bin\\Rooms\\B\\Scripts\\B.vmc");
}

TEST_F(Rooms, AFailedLoadIsFatal) {
  room("A");
  ASSERT_EQ(RoomLoad("A"), 1);
  // Starts from a state other than 2, so that the check below shows the failed load made the
  // change.
  StateChange(3);
  EXPECT_EQ(RoomLoad("Gone"), 0);
  // The old room is not kept when the new one can't be loaded: no script remains, yet the variable
  // already holds the new name.
  EXPECT_EQ(RoomScript(), 0);
  EXPECT_TRUE(logHas("RoomLoad - Unable to load script \"Bin\\Rooms\\Gone\\Scripts\\Gone.vmc\".")) << log();
  EXPECT_EQ(StateGetCurrent(), 2);
  EXPECT_EQ(StateVariableGetString(3, "Script Room File"), "Gone");
  // A text with a backslash is the whole path.
  EXPECT_EQ(RoomLoad("Bin\\Elsewhere\\R.vmc"), 0);
  EXPECT_TRUE(logHas("RoomLoad - Unable to load script \"Bin\\Elsewhere\\R.vmc\".")) << log();
  StateChange(0);
}

TEST_F(Rooms, OnlyTheLastPendingRoomIsLoadedAtTheNextPass) {
  room("A");
  room("B");
  call("AppRoomLoad", {S("A")}, 0);
  call("AppRoomLoad", {S("B")}, 0);
  EXPECT_EQ(RoomPending(), "B");
  // AppRoomLoad only notes the name, and a second call overwrites the first. The loading itself
  // waits for RoomPendingLoad, which also empties the name.
  EXPECT_EQ(RoomScript(), 0);
  RoomPendingLoad();
  EXPECT_EQ(RoomPending(), "");
  EXPECT_GT(RoomScript(), 0);
  EXPECT_EQ(StateVariableGetString(3, "Script Room File"), "B");
  const scriptID loaded = RoomScript();
  RoomPendingLoad();  // nothing pending: nothing happens
  // Each load gives the script a new id, so an equal id shows that B was not loaded a second time.
  EXPECT_EQ(RoomScript(), loaded);
}

TEST_F(Rooms, LayerRoutinesTakeBareNamesWholePathsAndEmptyNames) {
  layer("Bin/Rooms/R/Background/Depth Agent.mat", 0x646464);
  layer("Bin/Rooms/R/Background/Light Agent.mat", 0x808080);
  layer("Bin/Rooms/R/Background/Sound.mat", 0x010101);
  layer("Bin/Rooms/R/Background/Depth Layers.mat", 0x323232);
  // 12632256 is 0xC0C0C0, the same number as the first colour in the path file below.
  layer("Bin/Rooms/R/Background/Walk Area.mat", 12632256);
  layer("Bin/Other/Depth.mat", 0x0A0A0A);
  world.folder.write("game/Bin/Rooms/R/Background/Path Tree.pth", "Path File 1.0\r\n12632256\r\n16777215\r\n1\r\n0\r\n");
  struct Case {
    const char* routine;
    matData& (*map)();
  };
  const Case cases[] = {
      {"AppRoomSetDepthMat", RoomDepthMap},
      {"AppRoomSetLightMat", RoomLightMap},
      {"AppRoomSetSoundMat", RoomSoundMap},
      {"AppRoomSetDepthBuffer", RoomDepthLayersMap},
  };
  // A bare name picks the routine's own file in the room's Background folder; an empty name frees
  // the map, seen as width 0.
  for (const Case& c : cases) {
    call(c.routine, {S("R")}, 0);
    EXPECT_TRUE(MatDataIsValid(c.map())) << c.routine;
    call(c.routine, {S("")}, 0);
    EXPECT_EQ(c.map().width, 0) << c.routine;
  }
  call("AppRoomSetDepthMat", {S("Bin\\Other\\Depth.mat")}, 0);
  ASSERT_TRUE(MatDataIsValid(RoomDepthMap()));
  // 0x0A0A0A is the colour of the file in Bin/Other; the room's own depth layer would give
  // 0x646464.
  EXPECT_EQ(RoomDepthMap().entries[0].color, 0x0A0A0Au);

  call("AppRoomSetDepthBuffer", {S("R")}, 0);
  // The depth buffer routine also builds a mesh from its map, and the empty name must release
  // both.
  EXPECT_NE(RoomDepthMesh(), 0);
  call("AppRoomSetDepthBuffer", {S("")}, 0);
  EXPECT_EQ(RoomDepthMesh(), 0);

  call("AppRoomSetFloorMat", {S("R")}, 0);
  EXPECT_EQ(RoomPathData().WalkMapWidth(), 4);
  call("AppRoomSetWalkPath", {S("R")}, 0);
  EXPECT_EQ(RoomPathData().RoomCount(), 1);
  // The path and the walk map are dropped separately, each by its own routine.
  call("AppRoomSetWalkPath", {S("")}, 0);
  EXPECT_EQ(RoomPathData().RoomCount(), 0);
  call("AppRoomSetFloorMat", {S("")}, 0);
  EXPECT_EQ(RoomPathData().WalkMapWidth(), 0);
}

TEST_F(Rooms, PointToWalkPointZoomAndScale) {
  matData map;
  map.width = 10;
  map.height = 4;
  map.entries = {{"Floor", 12632256}, {"Wall", 16777215}};
  map.pixels.assign(40, 1);
  // Pixels are stored row by row, so (7, 2) is index 2 * 10 + 7 = 27; the other 39 stay wall.
  map.pixels[2 * 10 + 7] = 0;  // one floor pixel at (7, 2)
  RoomPathData().WalkMapSet(map);
  struct Case {
    int32_t x, y, rx, ry;
  };
  // A point inside the map gives the nearest floor pixel, even from as far as (0, 0). Outside it
  // the result is (-1, -1): x must be 0 to 9 and y 0 to 3, so 10 and 4 are the first values past
  // the edge.
  const Case cases[] = {{7, 2, 7, 2}, {6, 2, 7, 2}, {0, 0, 7, 2}, {-1, 2, -1, -1}, {10, 0, -1, -1}, {3, 4, -1, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(slotsText(call("AppRoomPointToWalkPoint", {I(c.x), I(c.y)}, 2)), slotsText({I(c.rx), I(c.ry)}))
        << c.x << "," << c.y;

  for (int32_t percent : {0, -20}) {
    call("AppRoomSetZoomPct", {I(percent)}, 0);
    EXPECT_EQ(RoomZoomPercent(), 100) << percent;
  }
  call("AppRoomSetZoomPct", {I(125)}, 0);
  EXPECT_EQ(RoomZoomPercent(), 125);

  const int32_t index = walker("Scaled", 5, 100);
  call("AppAgentSetScale", {S("Scaled"), I(300)}, 0);
  // Any value but 0 would do; it shows that setting the room scale resets the key, just as it
  // drops the agent's explicit 300.
  AgentGet(index)->orderKey = 77;
  call("AppRoomSetScale", {I(0), I(50), I(200), I(150)}, 0);
  EXPECT_EQ(RoomScaleLines().y1, 0);
  EXPECT_EQ(RoomScaleLines().percent2, 150);
  EXPECT_FALSE(AgentGet(index)->scaleExplicit);
  EXPECT_EQ(AgentGet(index)->orderKey, 0);
  // The agent stands at y 100 between the lines at 0 and 200: 50 + (150 - 50) * 100 / 200 = 100
  // percent, a factor of 1.0.
  EXPECT_DOUBLE_EQ(AgentScaleFromRoom(index), 1.0);  // halfway between 50 and 150
}

}  // namespace
