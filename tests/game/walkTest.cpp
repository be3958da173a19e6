// Walking on maps made in memory: arrival on the point with the final stand
// and event 10, the direction of each footstep, queued facings, walks that
// cannot start (which end the walk before them, so no thread waits), stops,
// laid-out paths, and the displacement the wrap way round a wrapping floor.
#include "agentWorld.h"

#include "pthWriter.h"

namespace {

using namespace agentWorld;

// The wall colour returns as the Pixel number in the log line expected for a walker that stands
// off the floor.
constexpr uint32_t floorColor = 12632256, wallColor = 16777215;

// Fixture for walks. A test lays a floor, puts an agent on it with walker(), starts a walk
// directly or through a script routine, and lets walk() move clock and agents on frame by frame.
// The trail, the event list and the state of the wait then show how the walk went.
class Walking : public World {
 protected:
  // A floor of the given size, walls where wall(x, y) says, and a tree of one
  // room without nodes.
  void floor(int32_t width, int32_t height, bool (*wall)(int32_t, int32_t), bool wraps = false) {
    // Whether the floor wraps is part of the path file and not of the walk map, so a test that
    // changes it has to come through here and load the file again.
    pthFile file;
    file.major = 1;
    file.minor = 1;
    file.wrap = wraps ? "1" : "0";
    file.rooms.resize(1);
    world.folder.write("game/Walk.pth", PthWrite(file));
    ASSERT_TRUE(RoomPathData().PathsLoad("Walk.pth"));
    matData map;
    map.width = width;
    map.height = height;
    // The pixels hold places in this list and not colours: 0 is floor and 1 is wall. They lie row
    // by row, and a null wall function leaves the whole map as floor.
    map.entries = {{"Floor", floorColor}, {"Wall", wallColor}};
    map.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) map.pixels[static_cast<size_t>(y * width + x)] = wall && wall(x, y) ? 1 : 0;
    RoomPathData().WalkMapSet(map);
  }
  // Frames of 100 ms until the agent stops walking (at most limit); the
  // positions after each frame that moved.
  std::vector<spriteXY> walk(int32_t index, int32_t limit = 200) {
    // The loop ends on arrival or after limit frames, so a small limit leaves the agent in the
    // middle of its walk. Frames without movement are left out, so the trail counts steps and not
    // frames.
    std::vector<spriteXY> trail;
    agent* a = AgentGet(index);
    for (int32_t i = 0; i < limit && a->IsWalking(); ++i) {
      // The clock moves by exactly one step interval, which gives one step per update.
      at(now + walkStepInterval);
      spriteXY before = a->body->GetPosition();
      AgentsUpdateAll();
      spriteXY after = a->body->GetPosition();
      if (after.x != before.x || after.y != before.y) trail.push_back(after);
    }
    return trail;
  }
  static std::string trailText(const std::vector<spriteXY>& trail) {
    std::string text;
    for (const spriteXY& p : trail) text += (text.empty() ? "" : " ") + std::to_string(p.x) + "," + std::to_string(p.y);
    return text;
  }
};

TEST_F(Walking, WalksArriveOnTheirPointAndRaiseEventTen) {
  floor(400, 300, nullptr);
  // A step covers 10 along the longer axis and a scaled share of the other, worked out again from
  // what is left. To 130,120 the rest is 30,20, giving 20*10/30 = 6, then 20,14 giving 7, then
  // 10,7 giving 7. Facing 5 follows walks to the right or straight up and down, 7 those to the
  // left.
  struct Case {
    int32_t x, y;
    const char* trail;
    int32_t facing;
  } cases[] = {
      {160, 100, "110,100 120,100 130,100 140,100 150,100 160,100", 5},
      {75, 100, "90,100 80,100 75,100", 7},  // crossing the point snaps onto it
      {100, 70, "100,90 100,80 100,70", 5},
      {100, 125, "100,110 100,120 100,125", 5},
      {130, 120, "110,106 120,113 130,120", 5},  // |dx| >= |dy|: horizontal, dy scaled anew each step
      {120, 130, "106,110 113,120 120,130", 5},  // vertical, dx scaled
  };
  for (const Case& c : cases) {
    // Agents and events are emptied so that each case starts with a single agent at 100,100 and an
    // empty event list.
    AgentsClear();
    events().clear();
    const int32_t index = walker("Ed", 100, 100);
    WalkTo(room(), 1, index, "OnArrive", c.x, c.y);
    EXPECT_TRUE(AgentGet(index)->IsWalking());
    // The wait under number 1 is open as long as the agent walks, and closes on arrival together
    // with event 10.
    EXPECT_FALSE(ActionsDone(room(), 1));
    EXPECT_EQ(trailText(walk(index)), c.trail) << c.x << "," << c.y;
    const agent& a = *AgentGet(index);
    EXPECT_EQ(a.body->GetState(), spriteStateStand);
    EXPECT_EQ(a.body->GetDirection(), c.facing) << c.x << "," << c.y;
    EXPECT_TRUE(ActionsDone(room(), 1));
    EXPECT_EQ(events(), (std::vector<Event>{{10, "ONARRIVE"}}));
    EXPECT_EQ(a.nextPoint, static_cast<int32_t>(a.walkPath.size()));  // the path stays until the next walk
  }
}

TEST_F(Walking, RoutinesWalkAndQueueTheFacing) {
  floor(400, 300, nullptr);
  walker("Ed", 100, 100);
  // The last value is the facing to take on arrival. Code 1 ends in body direction 1 here, code 0
  // queues direction 3 below, and -1 queues none. The agent is found although its name is given in
  // another letter case.
  call("AppAgentWalkToDirection", {S("ed"), I(130), I(100), S("OnArrive"), I(1)}, 0);
  EXPECT_EQ(slotsText(call("AppAgentIsWalking", {S("Ed")}, 1)), "true");
  EXPECT_EQ(slotsText(call("AppAgentGetDestination", {S("Ed")}, 2)), "130 100");
  walk(0);
  // The queued facing replaces the usual final stand, which would be 5 after a walk to the right.
  EXPECT_EQ(AgentGet(0)->body->GetDirection(), 1);
  EXPECT_EQ(slotsText(call("AppAgentGetPosition", {S("Ed")}, 2)), "130 100");
  EXPECT_EQ(events(), (std::vector<Event>{{10, "ONARRIVE"}}));
  // Code -1 clears a queued facing, as every new walk does.
  call("AppAgentWalkToDirection", {S("Ed"), I(160), I(100), S(""), I(0)}, 0);
  EXPECT_EQ(AgentGet(0)->body->GetDirectionNext(), 3);
  call("AppAgentWalkToDirection", {S("Ed"), I(160), I(100), S(""), I(-1)}, 0);
  EXPECT_EQ(AgentGet(0)->body->GetDirectionNext(), spriteDirectionNone);
  // Turning is refused while the body walks.
  at(now + walkStepInterval);
  AgentsUpdateAll();
  ASSERT_TRUE(AgentGet(0)->body->IsWalking());
  call("AppAgentSetDirection", {S("Ed"), I(1)}, 0);
  EXPECT_TRUE(AgentGet(0)->body->IsWalking());
  // Code 2 is the walk to the right, unchanged by the request for 1.
  EXPECT_EQ(slotsText(call("AppAgentGetDirection", {S("Ed")}, 1)), "2");
}

TEST_F(Walking, AWalkToWhereTheAgentStandsEndsAtTheNextUpdate) {
  floor(400, 300, nullptr);
  const int32_t index = walker("Ed", 100, 100);
  WalkTo(room(), 1, index, "OnArrive", 100, 100);
  // The path still has a start and an end, both at 100,100, so the walk begins like another one
  // and the update finds it already done.
  ASSERT_EQ(AgentGet(index)->walkPath.size(), 2u);
  AgentsUpdateAll();  // no step time needed
  EXPECT_FALSE(AgentGet(index)->IsWalking());
  // Here the path is emptied, whereas a walk that took steps keeps its path after arriving. The
  // event comes all the same, so a script waiting for it goes on.
  EXPECT_TRUE(AgentGet(index)->walkPath.empty());
  EXPECT_EQ(events(), (std::vector<Event>{{10, "ONARRIVE"}}));
}

// A wall from x 200 to 219 and down to y 249. On a floor 300 high the strip from y 250 to 299
// stays open as the way round it.
bool wallBlock(int32_t x, int32_t y) { return x >= 200 && x < 220 && y < 250; }
// Three walls 10 thick, at the left, top and bottom, closed on the right by the map edge. The goal
// 350,50 is on floor inside the box, but no route leads there from 100,100.
bool wallBox(int32_t x, int32_t y) { return (x >= 300 && x < 310 && y >= 20 && y < 80) || (x >= 300 && y >= 20 && y < 30) || (x >= 300 && y >= 70 && y < 80); }
bool wallAll(int32_t, int32_t) { return true; }

TEST_F(Walking, AWalkThatCannotStartEndsTheWalkBefore) {
  struct Case {
    const char* what;
    int32_t x, y;
    bool (*wall)(int32_t, int32_t);  // the floor after the first walk started
    const char* line;
  } cases[] = {
      {"outside", 2000, 50, nullptr,
       "WalkTo - Walk to position 2000,50 is outside the dimensions of the walk area mat."},
      {"no floor", 150, 100, wallAll,
       "The walker is not standing on the floor.  Please move the walker to the floor and try again.  X=110 Y=100 "
       "Pixel=16777215"},
      {"no route", 350, 50, wallBox, "WalkBuildPath - "},
  };
  for (const Case& c : cases) {
    AgentsClear();
    ActionsClear();
    events().clear();
    // Laid out again for each case, since the case before may have left its walls.
    floor(400, 300, nullptr);
    const int32_t index = walker("Ed", 100, 100);
    WalkTo(room(), 1, index, "OnArrive", 160, 100);
    at(now + walkStepInterval);
    AgentsUpdateAll();
    // The body must really be walking, or there would be no earlier walk for the second WalkTo to
    // end.
    ASSERT_TRUE(AgentGet(index)->body->IsWalking()) << c.what;
    // The floor changes under the moving agent. It has made one step by then, so the expected line
    // names X=110 and not 100.
    if (c.wall) floor(400, 300, c.wall);
    WalkTo(room(), 2, index, "OnOther", c.x, c.y);
    const agent& a = *AgentGet(index);
    EXPECT_FALSE(a.IsWalking()) << c.what;
    EXPECT_EQ(a.body->GetState(), spriteStateStand) << c.what;
    EXPECT_EQ(a.body->GetDirection(), 5) << c.what;
    // Both waits must be gone: number 1 because its walk was ended, number 2 because its walk did
    // not begin. A wait left open would hold up whatever waits for it.
    EXPECT_TRUE(ActionsDone(room(), 1)) << c.what;
    EXPECT_TRUE(ActionsDone(room(), 2)) << c.what;
    EXPECT_EQ(ActionsGroupCount(), 0) << c.what;
    // The line is accepted as logHas finds it or behind "Error: ". The last case gives only the
    // beginning of its line, which the text search allows.
    EXPECT_TRUE(logHas(c.line) || log().find(std::string("Error: ") + c.line) != std::string::npos) << c.what;
    walk(index, 5);
    EXPECT_TRUE(events().empty()) << c.what;
  }
}

TEST_F(Walking, AnOffFloorStartMovesToTheNearestFloorFirst) {
  floor(400, 300, wallBlock);
  // From x 202 the floor is 3 away on the left, at 199, and 18 away on the right, at 220.
  const int32_t index = walker("Ed", 202, 100);  // inside the wall, 3 from its left side
  WalkTo(room(), 1, index, "", 150, 100);
  ASSERT_EQ(AgentGet(index)->walkPath.size(), 2u);
  EXPECT_EQ(AgentGet(index)->walkPath.front().x, 199);
  // The body is moved at once, before a frame runs, so that it stands on the first point of its
  // path.
  EXPECT_EQ(AgentGet(index)->body->GetPosition().x, 199);
  // From outside the map the start is clamped first.
  AgentMoveBy(index, 401, 0);
  WalkTo(room(), 1, index, "", 300, 100);
  EXPECT_EQ(AgentGet(index)->body->GetPosition().x, 399);
  EXPECT_TRUE(AgentGet(index)->IsWalking());
}

TEST_F(Walking, StoppingStandsOnTheFloorAndDropsTheWaitWithoutAnEvent) {
  floor(400, 300, nullptr);
  walker("Ed", 100, 100);
  call("AppAgentWalkTo", {S("Ed"), I(300), I(100), S("OnArrive")}, 0);
  // Starts the walk again directly, because this call carries number 3, which the check of the
  // wait below asks for.
  WalkTo(room(), 3, 0, "OnArrive", 300, 100);
  walk(0, 3);
  call("AppAgentWalkStop", {S("Ed")}, 0);
  EXPECT_FALSE(AgentGet(0)->IsWalking());
  EXPECT_EQ(AgentGet(0)->body->GetDirection(), 5);
  EXPECT_TRUE(ActionsDone(room(), 3));
  // Three frames of 10 bring the agent to 130, which is floor, so stopping leaves it there.
  EXPECT_EQ(slotsText(call("AppAgentGetPosition", {S("Ed")}, 2)), "130 100");
  EXPECT_TRUE(events().empty());
  // The wait of a walk also goes by itself.
  WalkTo(room(), 4, 0, "OnArrive", 300, 100);
  // Clearing drops the wait alone: number 4 counts as done while the agent walks on.
  call("AppAgentWalkClearAction", {S("Ed")}, 0);
  EXPECT_TRUE(ActionsDone(room(), 4));
  EXPECT_TRUE(AgentGet(0)->IsWalking());
}

TEST_F(Walking, LaidOutPathsAreWalkedWithoutAFloorCheck) {
  floor(400, 300, wallBlock);
  walker("Ed", 100, 100);
  call("AppAgentWalkPathBegin", {S("Ed")}, 0);
  call("AppAgentWalkPathAdd", {S("Ed"), I(210), I(100)}, 0);  // into the wall
  call("AppAgentWalkPathAdd", {S("Ed"), I(190), I(120)}, 0);
  call("AppAgentWalkPathEnd", {S("Ed"), S("OnLaid")}, 0);
  const agent& a = *AgentGet(0);
  // Begin puts the agent's own position first, so two added points make three, and the walk heads
  // for index 1.
  ASSERT_EQ(a.walkPath.size(), 3u);
  // The flag of a point describes the leg that leads to it: 100 to 210 goes right, 210 to 190 goes
  // left. The first point has no leg before it and is set to true.
  EXPECT_TRUE(a.walkPath[0].leftwards);
  EXPECT_FALSE(a.walkPath[1].leftwards);
  EXPECT_TRUE(a.walkPath[2].leftwards);
  EXPECT_EQ(a.nextPoint, 1);
  const std::vector<spriteXY> trail = walk(0);
  EXPECT_EQ(trail.back().x, 190);
  EXPECT_EQ(trail.back().y, 120);
  // The point inside the wall is reached exactly; the path ends at 190, on floor, so nothing has
  // to be corrected on arrival.
  EXPECT_NE(trailText(trail).find("210,100"), std::string::npos);
  EXPECT_EQ(events(), (std::vector<Event>{{10, "ONLAID"}}));
  // An empty path starts nothing.
  AgentGet(0)->walkPath.clear();
  call("AppAgentWalkPathEnd", {S("Ed"), S("OnLaid")}, 0);
  EXPECT_EQ(ActionsGroupCount(), 0);
}

TEST_F(Walking, ArrivingOffTheFloorTeleportsToTheNearestFloor) {
  floor(400, 300, wallBlock);
  // The wall covers 200 to 219, so from 210 the floor is 11 away on the left and 10 on the right,
  // which makes 220 the nearest.
  walker("Ed", 210, 100);  // standing in the wall
  call("AppAgentWalkPathBegin", {S("Ed")}, 0);
  call("AppAgentWalkPathAdd", {S("Ed"), I(210), I(100)}, 0);
  call("AppAgentWalkPathEnd", {S("Ed"), S("OnLaid")}, 0);
  AgentsUpdateAll();
  EXPECT_TRUE(logHas("AgentUpdate - Walk destination (210, 100) not valid.  Teleporting to walkable position (220, 100)."));
  EXPECT_EQ(slotsText(call("AppAgentGetPosition", {S("Ed")}, 2)), "220 100");
  EXPECT_EQ(events(), (std::vector<Event>{{10, "ONLAID"}}));
}

// Leaves floor at 0 to 199 and at 800 to 999, joined only across the seam of a floor 1000 wide.
bool wallMiddle(int32_t x, int32_t) { return x >= 200 && x < 800; }

TEST_F(Walking, AWrappingFloorIsWalkedTheShortWayRound) {
  floor(1000, 200, nullptr, true);
  const int32_t index = walker("Ed", 950, 100);
  agent& a = *AgentGet(index);
  // Laid out by hand: from 950 to 50 is 900 to the left but 100 to the right across the seam, so
  // the end point is marked as not leftwards.
  a.walkPath = {{950, 100, true, -1}, {50, 100, false, -1}};
  a.nextPoint = 1;
  // Adds the wait that WalkTo would otherwise have set up, so that arriving has an event to raise.
  ActionAdd(room(), 1, a.name, a.walkAction, "OnWrap", actionKindWalk);
  EXPECT_EQ(trailText(walk(index)), "960,100 970,100 980,100 990,100 0,100 10,100 20,100 30,100 40,100 50,100");
  EXPECT_EQ(a.body->GetDirection(), 5);
  EXPECT_EQ(events(), (std::vector<Event>{{10, "ONWRAP"}}));
  // The path search finds the way across the seam round a wall.
  floor(1000, 200, wallMiddle, true);
  WalkTo(room(), 1, index, "", 900, 100);
  std::vector<spriteXY> trail = walk(index);
  ASSERT_FALSE(trail.empty());
  EXPECT_EQ(trail.back().x, 900);
  // From 50 the walk goes left over the seam to 900, so a point between 51 and 899 would mean the
  // long way.
  for (const spriteXY& p : trail) EXPECT_TRUE(p.x <= 50 || p.x >= 900) << p.x;
  // Without a walk map nothing wraps.
  RoomPathData().WalkMapSet(matData{});
  // 900 - 2000 stays at -1100, and false reports that nothing was wrapped.
  EXPECT_FALSE(AgentMoveByWrapped(index, -2000, 0));
  EXPECT_EQ(a.body->GetPosition().x, -1100);
  // With one, moves past either edge come round.
  floor(1000, 200, nullptr, true);
  // The plain move brings the agent from -1100 to 5. Then 5 - 10 = -5 comes round to 995, and 995
  // + 10 = 1005 comes round to 5.
  AgentMoveBy(index, 1105, 0);
  EXPECT_TRUE(AgentMoveByWrapped(index, -10, 0));
  EXPECT_EQ(a.body->GetPosition().x, 995);
  EXPECT_TRUE(AgentMoveByWrapped(index, 10, 0));
  EXPECT_EQ(a.body->GetPosition().x, 5);
}

TEST_F(Walking, ALockedBodyRefusesToWalk) {
  floor(400, 300, nullptr);
  walker("Ed", 100, 100);
  call("AppAgentAnimateLock", {S("Ed"), B(true)}, 0);
  call("AppAgentWalkTo", {S("Ed"), I(300), I(100), S("")}, 0);
  // The lock stops the walk at its start: the agent is not walking directly after the call, before
  // an update has run.
  EXPECT_FALSE(AgentGet(0)->IsWalking());
}

TEST_F(Walking, ACutSceneSkipPutsTheWalkerOnItsLastPoint) {
  floor(400, 300, nullptr);
  walker("Ed", 100, 100);
  WalkTo(room(), 1, 0, "OnArrive", 300, 100);
  walk(0, 2);
  // Two frames have brought the agent to 120. Finishing places it on the last point and raises the
  // event as an arrival does, unlike stopping, which leaves it where it is and raises none.
  AgentWalkFinish(0, "CutsceneSkip");
  EXPECT_EQ(slotsText(call("AppAgentGetPosition", {S("Ed")}, 2)), "300 100");
  EXPECT_FALSE(AgentGet(0)->IsWalking());
  EXPECT_EQ(events(), (std::vector<Event>{{10, "ONARRIVE"}}));
}

}  // namespace

namespace {

using namespace agentWorld;

// Values a hostile script may give: nothing overflows (the sanitizers watch),
// positions stay inside their limit and walks still end.
TEST_F(Walking, ExtremeValuesStayInsideTheLimits) {
  floor(400, 300, nullptr, true);
  walker("Ed", 100, 100);
  const int32_t extremes[] = {INT32_MIN, INT32_MIN + 1, -1, INT32_MAX};
  for (int32_t v : extremes) {
    call("AppAgentSetPosition", {S("Ed"), I(v), I(v)}, 0);
    const spriteXY at = AgentGet(0)->body->GetPosition();
    EXPECT_LE(std::abs(at.x), agentCoordinateLimit) << v;
    // INT32_MIN has no positive counterpart in 32 bits, so negating it here would itself overflow;
    // INT32_MAX takes its place.
    call("AppAgentSetPosition", {S("Ed"), I(v == INT32_MIN ? INT32_MAX : -v), I(v)}, 0);
    call("AppAgentSay", {S("Ed"), S(""), S("Hi"), S(""), I(0), B(true), I(v), B(true)}, 0);
    call("AppAgentSetScale", {S("Ed"), I(v)}, 0);
    call("AppAgentSetDialogOffset", {S("Ed"), I(v), I(v)}, 0);
    call("AppAgentGetScale", {S("Ed")}, 1);
    int32_t x = 0, y = 0;
    // The anchor, update and order calls have no expectation of their own. They run the arithmetic
    // on the values just set, so that a sanitizer build can report an overflow.
    AgentBubbleAnchorGet(0, x, y);
    AgentsUpdateAll();
    AgentsUpdateOrder();
  }
  RoomScaleLinesSet({INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN});
  AgentsRoomScaleApply();
  AgentsUpdateAll();
  // Back to an ordinary place, so that the path below starts from a known point.
  call("AppAgentSetPosition", {S("Ed"), I(100), I(100)}, 0);
  call("AppAgentWalkPathBegin", {S("Ed")}, 0);
  // The two points as given lie 4294967295 apart on each axis, more than int32_t can hold, so
  // differences taken directly between them would overflow.
  call("AppAgentWalkPathAdd", {S("Ed"), I(INT32_MAX), I(INT32_MIN)}, 0);
  call("AppAgentWalkPathAdd", {S("Ed"), I(INT32_MIN), I(INT32_MAX)}, 0);
  call("AppAgentWalkPathEnd", {S("Ed"), S("")}, 0);
  // At most 50 frames are run; the checks ask only that the position keeps within the limit, and
  // the walk is then stopped by the script routine.
  walk(0, 50);
  const spriteXY at = AgentGet(0)->body->GetPosition();
  EXPECT_LE(std::abs(at.x), agentCoordinateLimit);
  EXPECT_LE(std::abs(at.y), agentCoordinateLimit);
  call("AppAgentWalkStop", {S("Ed")}, 0);
  // A goal this far outside the map starts no walk, even on a floor that wraps.
  call("AppAgentWalkTo", {S("Ed"), I(INT32_MAX), I(INT32_MIN), S("")}, 0);
  EXPECT_FALSE(AgentGet(0)->IsWalking());
}

}  // namespace
