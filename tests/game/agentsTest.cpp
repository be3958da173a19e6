// Agents and their script routines without a window: routines called by name
// with their arguments on a thread stack, the result slots and the defaults
// for a missing agent, depth and z, room scale, the order key and event 6,
// lines and their say actions, and inventories.
#include "agentWorld.h"
#include "bubbleFixtures.h"

#include "UntGameBubbles.h"
#include <cstdlib>

#include "audioFixtures.h"
#include "fwkAudio.h"
#include "fwkFont.h"

namespace {

using namespace agentWorld;

// Adds nothing to World but a suite name of its own. World's teardown clears the agents, so the
// first agent a test adds has index 0 and the next has 1, and the tests use those indices
// directly.
class Agents : public World {};

// An index is a place in the list and not a lasting handle: once agent 0 is removed, MARA moves
// from 1 to 0. Code that keeps an index across a removal has to find the agent again by name.
TEST_F(Agents, NamesAreUpperCasedAndUniqueWhateverTheCase) {
  EXPECT_EQ(AgentAdd("Ed"), 0);
  EXPECT_EQ(AgentAdd("ED"), -1);
  EXPECT_EQ(AgentAdd("Mara"), 1);
  EXPECT_EQ(AgentFind("mArA"), 1);
  EXPECT_EQ(AgentFind("Nobody"), -1);
  EXPECT_EQ(AgentGet(2), nullptr);
  EXPECT_EQ(AgentGet(-1), nullptr);
  EXPECT_EQ(AgentGet(0)->name, "ED");
  call("AppAgentAdd", {S("ed")}, 0);  // an existing name is left alone
  EXPECT_EQ(AgentCount(), 2);
  AgentRemove(0);
  EXPECT_EQ(AgentFind("MARA"), 0);
}

// The expected texts are what slotsText makes of the result slots, so they pin the type as well as
// the value: "0" is an integer, "false" a boolean and "\"\"" an empty text. A missing agent's
// direction is 2, the same code that an agent facing 5 reports.
TEST_F(Agents, MissingAgentsGiveTheirDefaults) {
  struct Case {
    const char* routine;
    std::vector<scriptValue> args;
    int32_t slots;
    const char* expected;
  } cases[] = {
      {"AppAgentGetDepth", {S("Nobody")}, 1, "0"},
      {"AppAgentGetDestination", {S("Nobody")}, 2, "0 0"},
      {"AppAgentGetDirection", {S("Nobody")}, 1, "2"},
      {"AppAgentGetOrder", {S("Nobody")}, 1, "0"},
      {"AppAgentGetPosition", {S("Nobody")}, 2, "0 0"},
      {"AppAgentGetScale", {S("Nobody")}, 1, "100"},
      {"AppAgentIsAnimating", {S("Nobody")}, 1, "false"},
      {"AppAgentIsTalking", {S("Nobody")}, 1, "false"},
      {"AppAgentIsWalking", {S("Nobody")}, 1, "false"},
      {"AppAgentInventoryCount", {S("Nobody")}, 1, "0"},
      {"AppAgentInventoryEmpty", {S("Nobody")}, 1, "0"},
      {"AppAgentInventoryFirst", {S("Nobody")}, 1, "0"},
      {"AppAgentInventoryHasItem", {S("Nobody"), S("Key")}, 1, "false"},
      {"AppAgentInventoryName", {S("Nobody"), I(0)}, 1, "\"\""},
      {"AppAgentInventorySelectedIndex", {S("Nobody")}, 1, "-1"},
      {"AppAgentInventorySelectedName", {S("Nobody")}, 1, "\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(slotsText(call(c.routine, c.args, c.slots)), c.expected) << c.routine;
  // Routines without results do nothing at all for a missing agent.
  for (const char* routine : {"AppAgentSetPosition", "AppAgentSetScale", "AppAgentSetDepth", "AppAgentSay",
                              "AppAgentWalkTo", "AppAgentInventoryAdd", "AppAgentSetDirection"})
    call(routine, {S("Nobody"), I(1), I(2)}, 0);
  // Neither an agent nor an action group may appear as a side effect. A group registered for a
  // missing agent would have no agent to complete it.
  EXPECT_EQ(AgentCount(), 0);
  EXPECT_TRUE(ActionsGroupCount() == 0);
}

// One agent is carried through the whole test, so later checks rest on earlier steps: the bubble
// anchor at the end uses the position (120, 340), the facing 7 left by the last turn and the scale
// of 75 percent.
TEST_F(Agents, RoutinesReadTheirPositionsAndWriteTheirSlots) {
  walker("Ed", 0, 0);
  call("AppAgentSetPosition", {S("ed"), I(120), I(340)}, 0);
  struct Case {
    const char* routine;
    std::vector<scriptValue> args;
    int32_t slots;
    // For a standing agent the destination equals the position. The depth of 263 is the stored
    // byte 255 with 8 added back when it is reported.
    const char* expected;
  } cases[] = {
      {"AppAgentGetPosition", {S("Ed")}, 2, "120 340"},
      {"AppAgentGetDestination", {S("Ed")}, 2, "120 340"},
      {"AppAgentGetDirection", {S("Ed")}, 1, "2"},  // facing 5
      {"AppAgentGetScale", {S("Ed")}, 1, "100"},
      {"AppAgentGetDepth", {S("Ed")}, 1, "263"},  // no depth map
      {"AppAgentIsWalking", {S("Ed")}, 1, "false"},
      {"AppAgentIsAnimating", {S("Ed")}, 1, "false"},
      {"AppAgentInventoryCount", {S("Ed")}, 1, "0"},
      {"AppAgentInventorySelectedIndex", {S("Ed")}, 1, "-1"},
  };
  for (const Case& c : cases) EXPECT_EQ(slotsText(call(c.routine, c.args, c.slots)), c.expected) << c.routine;

  // Script codes 0, 1, 2 and 3 stand for body facings 3, 1, 5 and 7. The order of the rows
  // matters: codes 4 and -1 are out of range and must leave the facing 7 that the row with code 3
  // has just set.
  struct Turn {
    int32_t code, facing, reported;
  } turns[] = {{0, 3, 0}, {1, 1, 1}, {2, 5, 2}, {3, 7, 3}, {4, 7, 3}, {-1, 7, 3}};
  for (const Turn& t : turns) {
    call("AppAgentSetDirection", {S("Ed"), I(t.code)}, 0);
    EXPECT_EQ(AgentGet(0)->body->GetDirection(), t.facing) << t.code;
    EXPECT_EQ(slotsText(call("AppAgentGetDirection", {S("Ed")}, 1)), std::to_string(t.reported)) << t.code;
  }

  call("AppAgentSetScale", {S("Ed"), I(75)}, 0);
  EXPECT_EQ(slotsText(call("AppAgentGetScale", {S("Ed")}, 1)), "75");
  // Alpha keeps just the low byte of its argument, so 0x1280 becomes 0x80 and is not clamped to
  // 0xFF.
  call("AppAgentSetAlpha", {S("Ed"), I(0x1280)}, 0);
  EXPECT_EQ(AgentGet(0)->alpha, 0x80);
  call("AppAgentSetColor", {S("Ed"), I(0x0000FF)}, 0);
  EXPECT_EQ(AgentTint(*AgentGet(0)), 0x0000FFu);
  call("AppAgentSetDialogOffset", {S("Ed"), I(-30), I(-90)}, 0);
  call("AppAgentSetDialogCameraOffset", {S("Ed"), I(4), I(5)}, 0);
  EXPECT_EQ(AgentGet(0)->bubbleAnchorX, -30);
  EXPECT_EQ(AgentGet(0)->bubbleScreenY, 5);
  int32_t x = 0, y = 0;
  ASSERT_TRUE(AgentBubbleAnchorGet(0, x, y));  // faces 7 (left): x negated, scaled 0.75
  EXPECT_EQ(x, 120 + 22);                      // 22.5 rounds to even
  EXPECT_EQ(y, 340 - 68);                      // -67.5 rounds to even
}

// A turn given by script interrupts the action animation. Thread 9 counts as not done while the
// animation is registered, so setting the direction has to release it as well as put the body back
// to standing; otherwise a script waiting on that thread would go on waiting.
TEST_F(Agents, SettingDirectionStopsAnActionAnimationAndReleasesItsThread) {
  walker("Ed", 50, 50);
  SheetSpec act;
  act.frames = {SheetFramePoints("Body.tga", {{"sprite", 16, 60}}), SheetFramePoints("Body.tga", {{"sprite", 16, 60}})};
  const std::string file = sheet("Act.txt", act);
  ASSERT_TRUE(AgentAnimate(room(), 9, "Ed", false, file));
  EXPECT_FALSE(ActionsDone(room(), 9));
  EXPECT_EQ(slotsText(call("AppAgentIsAnimating", {S("Ed")}, 1)), "true");
  call("AppAgentSetDirection", {S("Ed"), I(0)}, 0);
  EXPECT_TRUE(ActionsDone(room(), 9));
  EXPECT_EQ(AgentGet(0)->body->GetState(), spriteStateStand);
  EXPECT_EQ(AgentGet(0)->body->GetDirection(), 3);
}

// The stored depth is the given depth less 8, kept as a byte: 3 - 8 = -5 wraps to 251, and 200
// gives 192. The z is minus that byte, except that 255 gives -5. Reporting adds 8 without
// wrapping, so an explicit 3 is read back as 259 and not as 3.
TEST_F(Agents, DepthWrapsAsAByteAndGivesTheZ) {
  const int32_t index = walker("Ed", 20, 10);
  agent& a = *AgentGet(index);
  matData map;
  map.width = 40;
  map.height = 20;
  map.entries = {{"Far", 0x000064u}, {"Near", 0x112204u}};
  map.pixels.assign(800, 0);
  // Pixels are stored row by row, so (30, 10) in a map 40 wide is element 430. That one pixel uses
  // entry 1, whose low byte is 4; all others use entry 0, whose low byte is 0x64, or 100.
  map.pixels[10 * 40 + 30] = 1;
  RoomDepthMap() = map;
  struct Case {
    int32_t explicitDepth;  // 0: from the map
    int32_t x, y;
    int32_t depth;
    float z;
    int32_t reported;  // "AppAgentGetDepth"
  } cases[] = {
      {3, 20, 10, 251, -251, 259},
      {7, 20, 10, 255, -5, 263},
      {8, 20, 10, 0, 0, 8},
      {200, 20, 10, 192, -192, 200},
      {0, 20, 10, 92, -92, 100},     // the low byte of 0x64, less 8
      {0, 30, 10, 252, -252, 260},   // 4 - 8 wraps
      {0, 45, 10, 255, -5, 263},     // outside the map
      {0, -1, 10, 255, -5, 263},
  };
  // Depth 0 drops the explicit depth of the row before, so the rows from the fifth on are read
  // from the map at the new position.
  for (const Case& c : cases) {
    call("AppAgentSetDepth", {S("Ed"), I(c.explicitDepth)}, 0);
    call("AppAgentSetPosition", {S("Ed"), I(c.x), I(c.y)}, 0);
    EXPECT_EQ(AgentGetDepth(a), c.depth) << c.explicitDepth << " " << c.x;
    EXPECT_EQ(AgentDepthZ(a), c.z) << c.explicitDepth << " " << c.x;
    EXPECT_EQ(slotsText(call("AppAgentGetDepth", {S("Ed")}, 1)), std::to_string(c.reported));
  }
  // With the map emptied and no explicit depth the agent falls back to 255, the same result as
  // standing outside a map, hence z -5.
  MatDataClear(RoomDepthMap());
  call("AppAgentSetDepth", {S("Ed"), I(0)}, 0);
  EXPECT_EQ(AgentDepthZ(a), -5);
}

// Three sources are tried in order: the explicit colour, the light map pixel under the agent, then
// white. An explicit colour of 0 means none is set, so black cannot be asked for this way.
TEST_F(Agents, TintFollowsTheLightMapUnlessExplicit) {
  const int32_t index = walker("Ed", 1, 1);
  matData light;
  light.width = light.height = 4;
  light.entries = {{"Lamp", 0x2040C0u}};
  light.pixels.assign(16, 0);
  RoomLightMap() = light;
  EXPECT_EQ(AgentTint(*AgentGet(index)), 0x2040C0u);
  call("AppAgentSetColor", {S("Ed"), I(0x112233)}, 0);
  EXPECT_EQ(AgentTint(*AgentGet(index)), 0x112233u);
  call("AppAgentSetColor", {S("Ed"), I(0)}, 0);
  EXPECT_EQ(AgentTint(*AgentGet(index)), 0x2040C0u);
  // The move takes x from 1 to 11, past the right edge of the map, which is 4 wide.
  AgentMoveBy(index, 10, 0);
  EXPECT_EQ(AgentTint(*AgentGet(index)), 0xFFFFFFu);  // off the map: white
}

// The percentage runs along the line through the two given points and goes on beyond them. From y
// 100 at 50 percent to y 500 at 100 percent it gains 50 over 400 pixels, so y 300 gives 75, y 700
// gives 125 and y 0 gives 37.5.
TEST_F(Agents, ScaleFollowsTheRoomLinesWithoutClamping) {
  const int32_t index = walker("Ed", 0, 300);
  // With no scale lines set, and for an index without an agent, the factor is 1.
  EXPECT_EQ(AgentScaleFromRoom(index), 1.0);
  EXPECT_EQ(AgentScaleFromRoom(5), 1.0);
  RoomScaleLinesSet({100, 50, 500, 100});
  struct Case {
    int32_t y;
    double scale;
    const char* reported;
  } cases[] = {{300, 0.75, "75"}, {700, 1.25, "125"}, {100, 0.5, "50"}, {0, 0.375, "38"}};
  for (const Case& c : cases) {
    call("AppAgentSetPosition", {S("Ed"), I(0), I(c.y)}, 0);
    EXPECT_DOUBLE_EQ(AgentScaleFromRoom(index), c.scale) << c.y;
    // The scale of the room is carried to the agent by the update, so the report is read after it.
    // The report is a whole percentage: at y 0 the factor 0.375 shows as 38.
    AgentsUpdateAll();
    EXPECT_EQ(slotsText(call("AppAgentGetScale", {S("Ed")}, 1)), c.reported) << c.y;
  }
  call("AppAgentSetScale", {S("Ed"), I(200)}, 0);
  AgentsUpdateAll();
  EXPECT_EQ(slotsText(call("AppAgentGetScale", {S("Ed")}, 1)), "200");  // explicit stays
  call("AppAgentSetScale", {S("Ed"), I(0)}, 0);
  // No update runs between clearing the explicit scale and this read, so going back to the room's
  // scale takes effect at once. The agent still stands at y 0, where the line gives 37.5.
  EXPECT_EQ(slotsText(call("AppAgentGetScale", {S("Ed")}, 1)), "38");
  // Two lines at the same y leave no span to divide by, so the second percentage, 60, is taken as
  // it is.
  RoomScaleLinesSet({40, 80, 40, 60});
  EXPECT_DOUBLE_EQ(AgentScaleFromRoom(index), 0.6);  // equal y: the second percent
}

// The key is (255 - depth) * 10000 + y + 1, where the depth is the map's or the explicit one
// before 8 is taken off. For Mara at y 60 on depth 200 that is 55 * 10000 + 60 + 1 = 550061. An
// event 6 goes to the room for an agent whose key has changed.
TEST_F(Agents, OrderKeysChangeWithPlaceAndDepthAndTellTheRoom) {
  walker("Ed", 10, 50);
  walker("Mara", 10, 60);
  AgentAdd("Ghost");  // no frame to draw: never ordered
  matData map;
  map.width = 100;
  map.height = 100;
  map.entries = {{"Back", 200}, {"Front", 20}};
  map.pixels.assign(10000, 0);
  // Entry 1, depth 20, covers x 50 to 99 of row 60 alone. Both agents start at x 10, so their
  // first keys come from entry 0, depth 200.
  for (int32_t x = 50; x < 100; ++x) map.pixels[60 * 100 + x] = 1;
  AgentsUpdateOrder();
  EXPECT_TRUE(events().empty());  // no depth map: keys stay
  EXPECT_EQ(AgentGet(0)->orderKey, 0);
  RoomDepthMap() = map;
  AgentsUpdateOrder();
  EXPECT_EQ(events(), (std::vector<Event>{{6, "ED"}, {6, "MARA"}}));
  EXPECT_EQ(AgentGet(0)->orderKey, 50 + 55 * 10000 + 1);
  EXPECT_EQ(slotsText(call("AppAgentGetOrder", {S("Mara")}, 1)), "550061");
  events().clear();
  AgentsUpdateOrder();
  EXPECT_TRUE(events().empty());  // unchanged keys say nothing

  struct Step {
    const char* what;
    int32_t x, y, depth;
    int32_t key;  // Mara's key afterwards
    bool told;
  } steps[] = {
      {"onto the front strip", 60, 60, 0, 60 + 235 * 10000 + 1, true},
      {"explicit depth", 60, 60, 250, 60 + 5 * 10000 + 1, true},
      {"same again", 60, 60, 250, 60 + 5 * 10000 + 1, false},
      {"outside the map keeps its key", 160, 60, 250, 60 + 5 * 10000 + 1, false},
      {"back inside, lower", 20, 70, 0, 70 + 55 * 10000 + 1, true},
  };
  // The steps build on each other, since whether the room is told depends on the key the step
  // before left. The fourth step leaves the map with an explicit depth still set, and even so the
  // key is kept: the place must lie inside the map for a new key to be made.
  for (const Step& s : steps) {
    events().clear();
    call("AppAgentSetPosition", {S("Mara"), I(s.x), I(s.y)}, 0);
    call("AppAgentSetDepth", {S("Mara"), I(s.depth)}, 0);
    AgentsUpdateOrder();
    EXPECT_EQ(AgentGet(1)->orderKey, s.key) << s.what;
    EXPECT_EQ(events(), (s.told ? std::vector<Event>{{6, "MARA"}} : std::vector<Event>{})) << s.what;
  }
  // New scale lines clear every key, so the next pass tells the room of all.
  events().clear();
  RoomScaleLinesSet({1, 100, 1, 100});
  // Nobody has moved since the last pass, so that pass would compute the same keys and stay
  // silent. The two events appear because applying the room scale has set the keys back.
  AgentsRoomScaleApply();
  AgentsUpdateOrder();
  EXPECT_EQ(events(), (std::vector<Event>{{6, "ED"}, {6, "MARA"}}));
}

// Each item has a state variable "<name> location", 1 once an agent has been given it and 0 after
// its removal. The selection is an index into the inventory, so every change to the list has to
// keep it on the same item or set it to -1.
TEST_F(Agents, InventoriesGiveTakeAndGiveAll) {
  AgentAdd("Ed");
  AgentAdd("Mara");
  WritePicture(world.folder, "Bin/Items/Key.tga", 8, 8, bodyPixel);
  // The items now lie at KEY 0, MAP 1 and COIN 2, with their names in upper case. The index checks
  // that follow rely on this order.
  for (const char* item : {"Key", "Map", "Coin"}) call("AppAgentInventoryAdd", {S("Ed"), S(item), S("Bin\\Items\\Key.tga")}, 0);
  EXPECT_EQ(StateVariableGetInteger(worldClockState, "Key location"), 1);
  EXPECT_EQ(slotsText(call("AppAgentInventoryCount", {S("Ed")}, 1)), "3");
  EXPECT_EQ(slotsText(call("AppAgentInventoryName", {S("Ed"), I(1)}, 1)), "\"MAP\"");
  EXPECT_EQ(slotsText(call("AppAgentInventoryName", {S("Ed"), I(-1)}, 1)), "\"\"");
  EXPECT_EQ(slotsText(call("AppAgentInventoryName", {S("Ed"), I(3)}, 1)), "\"\"");
  EXPECT_EQ(slotsText(call("AppAgentInventoryHasItem", {S("Ed"), S("coin")}, 1)), "true");
  EXPECT_EQ(slotsText(call("AppAgentInventoryHasItem", {S("Ed"), S("Hat")}, 1)), "false");
  call("AppAgentInventoryAdd", {S("Ed"), S("map"), S("Bin\\Items\\Other.tga")}, 0);  // keeps its place
  // Adding an item the agent already holds matches by name in any case and replaces the picture in
  // place. No second entry is made, so the indices of the other items stay valid.
  EXPECT_EQ(AgentGet(0)->inventory[1].imageFile, "Bin\\Items\\Other.tga");
  EXPECT_EQ(AgentGet(0)->inventory.size(), 3u);

  struct Pick {
    int32_t index, selected;
  } picks[] = {{2, 2}, {3, -1}, {-4, -1}, {0, 0}};
  // An index outside the list clears the selection; it neither keeps the old one nor moves to the
  // nearest item. The last pick, 0, shows that selecting works again afterwards.
  for (const Pick& p : picks) {
    call("AppAgentInventorySelect", {S("Ed"), I(p.index)}, 0);
    EXPECT_EQ(slotsText(call("AppAgentInventorySelectedIndex", {S("Ed")}, 1)), std::to_string(p.selected));
  }
  // Taking an item before the selection moves it down; taking the selected one clears it.
  call("AppAgentInventorySelect", {S("Ed"), I(2)}, 0);
  call("AppAgentInventoryRemove", {S("Ed"), S("KEY")}, 0);
  EXPECT_EQ(StateVariableGetInteger(worldClockState, "KEY location"), 0);
  EXPECT_EQ(slotsText(call("AppAgentInventorySelectedName", {S("Ed")}, 1)), "\"COIN\"");
  // COIN was selected at 2. Taking KEY from place 0 shifts COIN to 1, and the selection follows it
  // there.
  EXPECT_EQ(AgentGet(0)->selected, 1);
  call("AppAgentInventoryRemove", {S("Ed"), S("Coin")}, 0);
  EXPECT_EQ(AgentGet(0)->selected, -1);
  EXPECT_EQ(slotsText(call("AppAgentInventorySelectedName", {S("Ed")}, 1)), "\"\"");

  // Give-all appends in order, leaves locations alone and clears the giver's selection.
  call("AppAgentInventoryAdd", {S("Ed"), S("Coin"), S("Bin\\Items\\Key.tga")}, 0);
  call("AppAgentInventoryAdd", {S("Mara"), S("Hat"), S("Bin\\Items\\Key.tga")}, 0);
  // Before the transfer ED holds MAP and COIN with COIN selected, and MARA holds HAT with HAT
  // selected. Because the items are appended, MARA's index 0 still means HAT afterwards.
  call("AppAgentInventorySelect", {S("Ed"), I(1)}, 0);
  call("AppAgentInventorySelect", {S("Mara"), I(0)}, 0);
  call("AppAgentInventoryGiveAll", {S("ed"), S("MARA")}, 0);
  EXPECT_EQ(slotsText(call("AppAgentInventoryCount", {S("Ed")}, 1)), "0");
  EXPECT_EQ(slotsText(call("AppAgentInventorySelectedIndex", {S("Ed")}, 1)), "-1");
  EXPECT_EQ(slotsText(call("AppAgentInventorySelectedName", {S("Ed")}, 1)), "\"\"");
  EXPECT_EQ(slotsText(call("AppAgentInventorySelectedIndex", {S("Mara")}, 1)), "0");
  std::vector<std::string> names;
  for (const inventoryItem& item : AgentGet(1)->inventory) names.push_back(item.name);
  EXPECT_EQ(names, (std::vector<std::string>{"HAT", "MAP", "COIN"}));
  EXPECT_EQ(StateVariableGetInteger(worldClockState, "Coin location"), 1);
  // A new item of the giver is not selected by the stale index.
  call("AppAgentInventoryAdd", {S("Ed"), S("Pen"), S("Bin\\Items\\Key.tga")}, 0);
  // The new item lands at index 0 of a list that was just emptied, so an old selection kept in
  // range by chance would pick it up.
  EXPECT_EQ(slotsText(call("AppAgentInventorySelectedName", {S("Ed")}, 1)), "\"\"");
  // Giving to oneself or to nobody changes nothing.
  call("AppAgentInventoryGiveAll", {S("Mara"), S("Mara")}, 0);
  call("AppAgentInventoryGiveAll", {S("Mara"), S("Nobody")}, 0);
  EXPECT_EQ(AgentGet(1)->inventory.size(), 3u);
  // Emptying takes every item through its removal.
  call("AppAgentInventoryEmpty", {S("Mara")}, 1);
  EXPECT_TRUE(AgentGet(1)->inventory.empty());
  EXPECT_EQ(StateVariableGetInteger(worldClockState, "HAT location"), 0);
  EXPECT_EQ(StateVariableGetInteger(worldClockState, "MAP location"), 0);
}

// Lines need a bubble type and the interface font.
class Lines : public World {
 protected:
  // The base comes first because it starts the script module and resets the shared state that the
  // font and the bubble type are then set up on. Type 0 is the one the lines below ask for.
  void SetUp() override {
    World::SetUp();
    font = InterfaceFontWrite(world.folder, std::vector<uint8_t>(95, 5));
    ASSERT_GT(font, 0);
    BubblePiecesWrite(world.folder, "Speech", 16, bodyPixel);
    ASSERT_TRUE(BubbleOpen(0, "Bin\\Bubbles\\Speech"));
  }
  // Bubble types and the interface font are held outside the fixture, so they are cleared here
  // before the base goes, or they would carry over into the next test.
  void TearDown() override {
    BubbleTypesClear();
    WorldInterfaceFontSet(0);
    World::TearDown();
  }
  // The font's handle, positive when the font was written and loaded.
  int32_t font = 0;
};

// A line without a voice lasts 100 ms for each character, spaces included, plus 600. "Hello there"
// has 11 characters and lasts 1700 ms; "Next" has 4 and lasts 1000. The line ends at the first
// update past its end time, so at 2000 it still runs and at 2001 it is over.
TEST_F(Lines, ALineLastsItsLettersAndReleasesItsThread) {
  walker("Ed", 300, 400);
  call("AppAgentSay", {S("Ed"), S(""), S("abcdefghij"), S(""), I(0), B(true), I(0), B(true)}, 0);
  // The one-off script that called it is gone; the line still runs.
  agent& a = *AgentGet(0);
  // With no lip text given, the spoken text stands in for it, in upper case.
  EXPECT_EQ(a.line.lipText, "ABCDEFGHIJ");
  EXPECT_EQ(a.line.start, 1000u);
  EXPECT_EQ(a.line.end, 2600u);  // 10 letters x 100 + 600
  EXPECT_EQ(slotsText(call("AppAgentIsTalking", {S("Ed")}, 1)), "true");
  EXPECT_TRUE(a.body->IsTalking());

  AgentSay(room(), 4, "ed", "", "Hello there", "", 0, true, 0, false);
  EXPECT_FALSE(ActionsDone(room(), 4));
  EXPECT_FALSE(a.body->IsTalking());  // lip-sync off
  EXPECT_EQ(a.line.end, 1000u + 1700u);
  EXPECT_GT(a.line.bubble.width, 0);
  // The bubble hangs above the feet, centred (the body faces down-right).
  EXPECT_EQ(a.line.bubble.x, 300 - a.line.bubble.width / 2);
  const bubbleType* type = BubbleTypeGet(0);
  // The bubble is raised by one piece height more than its own, which leaves room for the tail
  // between it and the anchor.
  EXPECT_EQ(a.line.bubble.y, 400 - a.line.bubble.height - type->pieceHeight);
  EXPECT_EQ(a.line.bubble.tailTexture, type->textures[bubbleTailPointLeft]);

  // A new line releases the thread of the one before.
  AgentSay(room(), 5, "Ed", "", "Next", "", 0, false, 0, true);
  EXPECT_TRUE(ActionsDone(room(), 4));
  EXPECT_FALSE(ActionsDone(room(), 5));
  at(2000);
  AgentsUpdateAll();
  EXPECT_TRUE(a.IsTalking());  // end (2000) not yet passed
  at(2001);
  AgentsUpdateAll();
  EXPECT_FALSE(a.IsTalking());
  EXPECT_TRUE(ActionsDone(room(), 5));
  EXPECT_FALSE(a.body->IsTalking());

  // A line that cannot be laid out still releases the line before, and
  // registers nothing.
  AgentSay(room(), 6, "Ed", "", "Again", "", 0, false, 0, true);
  AgentSay(room(), 7, "Ed", "", "Lost", "", 9, false, 0, true);
  // Thread 6 is done because its line was ended before the new one was laid out. Thread 7 is done
  // because nothing was ever registered for it, so a script that waits on a failed line goes
  // straight on.
  EXPECT_TRUE(ActionsDone(room(), 6));
  EXPECT_TRUE(ActionsDone(room(), 7));
  EXPECT_TRUE(logHas("BubbleBuildCalc - Invalid bubble type \"9\".  Dialog not run."));

  // Advancing ends every line at the next update.
  AgentSay(room(), 8, "Ed", "", "Long enough line", "", 0, false, 0, true);
  // This line has 16 characters and starts at 2001, so by itself it would run until 4201. The
  // update at 2002 ends it because of the advance.
  AgentsDialogAdvance();
  at(2002);
  AgentsUpdateAll();
  EXPECT_TRUE(ActionsDone(room(), 8));
}

// The offset is given for a body facing right. Facing 7 turns x 20 into -20 and leaves y at -100,
// and the tail texture swaps to the other side.
TEST_F(Lines, FacingLeftMirrorsTheAnchorAndTheTail) {
  walker("Ed", 300, 400);
  call("AppAgentSetDirection", {S("Ed"), I(3)}, 0);  // faces 7
  call("AppAgentSetDialogOffset", {S("Ed"), I(20), I(-100)}, 0);
  AgentSay(room(), 1, "Ed", "", "Hello there", "", 0, true, 0, true);
  const agent& a = *AgentGet(0);
  const bubbleType* type = BubbleTypeGet(0);
  EXPECT_EQ(a.line.bubble.x, 300 - 20 - a.line.bubble.width / 2);
  EXPECT_EQ(a.line.bubble.y, 400 - 100 - a.line.bubble.height - type->pieceHeight);
  EXPECT_EQ(a.line.bubble.tailTexture, type->textures[bubbleTailPointRight]);
  // The mirrored tail sits two pieces left of the middle but stays at least one piece in from the
  // edge. With pieces 16 wide, a bubble 60 wide would give 30 - 32 = -2, so 16 is used.
  EXPECT_EQ(a.line.bubble.tailX, std::max(a.line.bubble.width / 2 - 2 * type->pieceWidth, type->pieceWidth));
}

TEST_F(Agents, RoomChangesResetColoursAndStepTimes) {
  walker("Ed", 1, 1);
  call("AppAgentSetColor", {S("Ed"), I(0x123456)}, 0);
  // The reset drops the explicit flag together with the colour. If the flag stayed, the white
  // would count as explicit and hide the new room's light map.
  AgentsColorReset();
  EXPECT_FALSE(AgentGet(0)->colorExplicit);
  EXPECT_EQ(AgentGet(0)->color, 0xFFFFFFu);
  at(9000);
  // The body's step time moves to the current clock, so the next frame is timed from the room
  // change and not from a step made before it.
  AgentsStepTimeReset();
  EXPECT_EQ(AgentGet(0)->body->GetStepTime(), 9000u);
}

TEST_F(Agents, RemovingAnAgentReleasesItsThreads) {
  walker("Ed", 10, 10);
  agent& a = *AgentGet(0);
  // Both actions hang on the same thread, so it counts as done once the say and the walk action
  // have both been released. Removal releases them without sending the room an event.
  ActionAdd(room(), 3, a.name, a.line.sayAction, "", actionKindSay);
  ActionAdd(room(), 3, a.name, a.walkAction, "OnWalk", actionKindWalk);
  AgentsClear();
  EXPECT_TRUE(ActionsDone(room(), 3));
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(AgentCount(), 0);
}

}  // namespace

namespace {

using namespace agentWorld;

// The time is split by one less than the number of letters: 1100 ms over 4 gives 275 ms for each
// of M, B, O and F. U would be due at 2100, which is the end itself, so the mouth keeps its last
// shape until the line is over.
TEST_F(Lines, TheMouthFollowsTheLettersButNeverShowsTheLast) {
  const int32_t index = walker("Ed", 300, 400);
  // A head of eleven frames: the rest frame and ten mouths.
  SheetSpec head;
  for (int i = 0; i < 11; ++i) head.frames.push_back(SheetFramePoints("Body.tga", {{"HEAD", 16, 30}}));
  const std::string file = sheet("Talk.txt", head);
  // Kinds 8 to 11 are the heads for facings 3, 1, 5 and 7, so 10 replaces the one for facing 5.
  call("AppAgentSetAnimation", {S("Ed"), I(10), S(file)}, 0);  // the head of facing 5
  agent& a = *AgentGet(index);
  a.body->SetDirection(5);
  TSpriteBody mouths(1);  // shows what each letter's mouth is
  mouths.AnimationStandOpen(5, sheet("Stand.txt", {"1.0", "", "", {SheetFramePoints("Body.tga", {{"sprite", 16, 60}})}}));
  mouths.AnimationHeadOpen(5, file);
  mouths.SetDirection(5);
  // The expected frame comes from a second body with the same head sheet, so the test checks which
  // letter is due and does not depend on how letters map to frames.
  auto mouthOf = [&](char letter) {
    mouths.LipSync(letter);
    return mouths.TalkAnimation()->CurrentIndex();
  };
  AgentSay(room(), 1, "Ed", "", "text", "mbofu", 0, false, 0, true);  // 5 letters: 1100 ms
  struct Step {
    uint32_t t;
    char letter;  // 0: the mouth stays as it was
  } steps[] = {{1000, 'M'}, {1274, 'M'}, {1275, 'B'}, {1550, 'O'}, {1825, 'F'}, {2099, 'F'}, {2100, 0}};
  for (const Step& s : steps) {
    at(s.t);
    // Read before the update, so that the step with no letter can show that the update left the
    // mouth alone.
    const int32_t before = a.body->TalkAnimation()->CurrentIndex();
    AgentUpdate(index);
    EXPECT_EQ(a.body->TalkAnimation()->CurrentIndex(), s.letter ? mouthOf(s.letter) : before) << s.t;
  }
  at(2101);
  AgentUpdate(index);
  EXPECT_FALSE(a.IsTalking());
}

// Voices on OpenAL Soft's loopback device: a line lasts as long as its voice,
// also past its end time while the voice still plays.
class Voices : public Lines {
 protected:
  // The variable has to be set before AudioInit, because OpenAL Soft reads its configuration as it
  // starts. A skip returns before Lines::SetUp, which leaves room() at 0. The voice file holds
  // 66150 samples, 3 seconds at 22050 a second.
  void SetUp() override {
    world.folder.write("alsoft.conf", "[general]\ndrivers=pallwick-none\n");
    ::setenv("ALSOFT_CONF", (world.folder.root() + "/alsoft.conf").c_str(), 1);
    AudioTestSetLoopback(22050);
    AudioInit();
    if (world.log().find("Error:") != std::string::npos) GTEST_SKIP() << "no loopback device";
    Lines::SetUp();
    wavSpec spec;
    spec.data = SampleBytes(std::vector<int16_t>(66150, 3000));  // 3000 ms
    world.folder.write("game/Bin/Voices/Ed.wav", WavBuild(spec));
  }
  // After a skip room() is 0 and there is nothing of Lines or World to undo. Otherwise the agents
  // go first, while the audio their voices use is still running.
  void TearDown() override {
    if (room()) Lines::TearDown();
    AudioFinal();
    AudioTestSetLoopback(0);
  }
};

TEST_F(Voices, ALineLastsAsLongAsItsVoice) {
  walker("Ed", 300, 400);
  AgentSay(room(), 1, "Ed", "Bin\\Voices\\Ed.wav", "abcdefghij", "", 0, false, 0, true);
  agent& a = *AgentGet(0);
  EXPECT_GT(a.line.voice, 0);
  EXPECT_EQ(a.line.end, 4000u);  // the voice's 3000 ms, not the text's 1600
  at(4001);
  AgentsUpdateAll();
  EXPECT_TRUE(a.IsTalking());  // the voice has not been heard out yet
  std::vector<int16_t> block(1024);
  // On the loopback device sound moves on when samples are rendered, not with the test's clock. 70
  // blocks of 1024 are 71680 samples, enough to pass the voice's 66150, and AudioUpdate after each
  // block lets the module notice the end.
  for (int i = 0; i < 70; ++i) {
    AudioTestRender(block.data(), 1024);
    AudioUpdate();
  }
  AgentsUpdateAll();
  EXPECT_FALSE(a.IsTalking());
  EXPECT_EQ(a.line.voice, 0);
  EXPECT_TRUE(ActionsDone(room(), 1));
}

// Subtitles give way only to a voice that can be heard.
TEST_F(Voices, BubblesHideOnlyBehindAHeardVoice) {
  walker("Ed", 300, 400);
  call("AppAgentAudioFilterLowPass", {S("Ed"), I(50), I(25)}, 0);
  // The script gives both gains in percent, and the agent keeps them as fractions.
  EXPECT_EQ(AgentGet(0)->filterGain, 0.5);
  EXPECT_EQ(AgentGet(0)->filterGainHF, 0.25);
  struct Case {
    bool show, voice;
    double volume;
    bool drawn;
  } cases[] = {
      {true, true, 1.0, true},
      {false, false, 1.0, true},
      {false, true, 1.0, false},
      {false, true, 0.0, true},  // no voice is opened at volume 0
  };
  // Static, so that the lambda can read it without a capture and each row can change what the
  // source answers.
  static bool show = true;
  WorldShowBubblesSourceSet([] { return show; });
  for (const Case& c : cases) {
    show = c.show;
    // The volume is set before the line is said because it decides whether a voice is opened at
    // all. At volume 0 there is none to hear, so the bubble is drawn even with bubbles switched
    // off.
    AudioVolumeSetVoice(c.volume);
    AgentSay(room(), 1, "Ed", c.voice ? "Bin\\Voices\\Ed.wav" : "", "Hello", "", 0, false, 0, true);
    world.gl.draws.clear();
    AgentsRenderDialogs();
    EXPECT_EQ(!world.gl.draws.empty(), c.drawn) << c.show << c.voice << c.volume;
  }
  AgentLineEnd(0);
  world.gl.draws.clear();
  AgentsRenderDialogs();
  EXPECT_TRUE(world.gl.draws.empty());  // not talking
  // The source and the volume belong to the whole program, so both are put back for the tests that
  // follow.
  WorldShowBubblesSourceSet(nullptr);
  AudioVolumeSetVoice(1.0);
  call("AppAgentAudioFilterNone", {S("Ed")}, 0);
  EXPECT_FALSE(AgentGet(0)->voiceFilterOn);
  EXPECT_EQ(AgentGet(0)->filterGain, 1.0);
}

}  // namespace

namespace {

using namespace agentWorld;

class Hooks : public World {
 protected:
  // Looks up a render routine by the name it is registered under: the find gives a handle and the
  // get turns it into the procedure. Callers check the result against null before drawing.
  scriptAppObjRenderProcedure render(const char* name) {
    return ScriptAppObjRoutineRenderGet(ScriptAppObjRoutineRenderFind(name));
  }
};

TEST_F(Hooks, AgentsAreDrawnWithTheirTintAndAlpha) {
  walker("Ed", 100, 100);
  AgentsUpdateAll();
  call("AppAgentSetColor", {S("Ed"), I(0x204080)}, 0);
  call("AppAgentSetAlpha", {S("Ed"), I(128)}, 0);
  scriptAppObjRenderProcedure draw = render("AppRenderAgents");
  ASSERT_NE(draw, nullptr);
  world.gl.calls.clear();
  world.gl.draws.clear();
  // The object's name is "AGENT" followed by the agent's name, which is matched in any case.
  draw("AGENTed");
  ASSERT_FALSE(world.gl.draws.empty());
  // The lowest byte of the colour is red: 0x204080 gives red 0x80, green 0x40 and blue 0x20, each
  // divided by 255.
  const std::vector<float> expected = {0x80 / 255.0f, 0x40 / 255.0f, 0x20 / 255.0f, 128 / 255.0f};
  ASSERT_EQ(world.gl.draws.back().color.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(world.gl.draws.back().color[i], expected[i], 1e-6) << i;
  // The frame goes to the agent's depth: -5 for 255, else minus the depth.
  for (const auto& [depth, z] : {std::pair{0, -5.0}, std::pair{3, -251.0}, std::pair{7, -5.0}, std::pair{108, -100.0}}) {
    call("AppAgentSetDepth", {S("Ed"), I(depth)}, 0);
    // The depth reaches the frame when it is drawn, so each depth needs a draw before the position
    // is read. 108 is stored as 100 and gives z -100.
    draw("AGENTED");
    double fx = 0, fy = 0, fz = 0;
    AgentGet(0)->body->CurrentFrame()->GetPosition(fx, fy, fz);
    EXPECT_EQ(fz, z) << depth;
  }
  // A missing agent draws nothing.
  world.gl.draws.clear();
  draw("AGENTNOBODY");
  // A name shorter than the "AGENT" prefix has no agent part to look up and must be passed over
  // like an unknown agent.
  draw("AGE");
  EXPECT_TRUE(world.gl.draws.empty());
}

// A click counts when it lands on the body and, where a layer map covers the point, the agent's
// depth is below the layer's. Against the crate's 50, an explicit 100 lies behind and misses,
// while 40 lies in front and hits.
TEST_F(Hooks, ClicksMissWhatStandsBehindAForegroundLayer) {
  walker("Ed", 100, 100);  // a 32 x 64 frame anchored at (16, 60): x 84 to 116, y 40 to 104
  AgentsUpdateAll();
  scriptAppObjInObjectFunction inObject =
      ScriptAppObjRoutineInObjectGet(ScriptAppObjRoutineInObjectFind("AppInObjectAgents"));
  ASSERT_NE(inObject, nullptr);
  matData layers;
  layers.width = 200;
  layers.height = 200;
  layers.entries = {{"Open", 255}, {"Crate", 50}};
  layers.pixels.assign(40000, 0);
  // The crate fills the rows from y 90 down, so a click at y 95 meets it and one at y 60 meets the
  // open part, though both are on the same body.
  for (int32_t y = 90; y < 200; ++y)
    for (int32_t x = 0; x < 200; ++x) layers.pixels[static_cast<size_t>(y * 200 + x)] = 1;
  struct Case {
    const char* what;
    int32_t x, y, depth;  // depth 0: none set
    bool layersLoaded, hit;
  } cases[] = {
      {"no layers", 100, 95, 0, false, true},
      {"off the body", 150, 60, 0, false, false},
      {"open part, depth 255", 100, 60, 0, true, false},  // 255 is not below 255
      {"open part, explicit depth", 100, 60, 100, true, true},
      {"behind the crate", 100, 95, 100, true, false},
      {"in front of the crate", 100, 95, 40, true, true},
      {"outside the layer map", 100, 60, 0, false, true},
  };
  for (const Case& c : cases) {
    RoomDepthLayersMap() = c.layersLoaded ? layers : matData{};
    call("AppAgentSetDepth", {S("Ed"), I(c.depth)}, 0);
    EXPECT_EQ(inObject("AGENTED", c.x, c.y), c.hit) << c.what;
  }
  EXPECT_FALSE(inObject("AGENTNOBODY", 100, 60));
}

// Items stand 110 pixels apart from x 51, so the three lie at 51, 161 and 271. The models get
// their places when the row is drawn, which is why positions are read after the draw.
TEST_F(Hooks, TheInventoryRowIsLaidOutFromTheLeft) {
  walker("Ed", 100, 100);
  walker("Mara", 100, 100);
  WritePicture(world.folder, "Bin/Items/Item.tga", 8, 8, bodyPixel);
  for (const char* item : {"Key", "Map", "Coin"}) AgentInventoryAdd("Ed", item, "Bin\\Items\\Item.tga");
  AgentInventoryAdd("Mara", "Hat", "Bin\\Items\\Item.tga");
  AgentInventorySetHighlight("Ed", "Bin\\Items\\Item.tga");
  AgentInventorySelect("Ed", 1);
  // A row object without an agent's name of its own takes the agent from this variable, so it must
  // be set before the draw.
  StateVariableSetString(worldClockState, "player character", "Ed");
  scriptAppObjRenderProcedure draw = render("AppRenderInventory");
  ASSERT_NE(draw, nullptr);
  draw("INVENTORY");  // shorter than 13: the player character's
  agent& ed = *AgentGet(0);
  for (size_t i = 0; i < ed.inventory.size(); ++i) {
    double x = 0, y = 0, z = 0;
    ModelGetPosition(ed.inventory[i].model, x, y, z);
    EXPECT_EQ(x, 51 + 110 * static_cast<double>(i));
    EXPECT_EQ(y, 640);
    EXPECT_EQ(z, -5);
  }
  double hx = 0, hy = 0, hz = 0;
  ModelGetPosition(ed.highlight, hx, hy, hz);
  // The highlight goes to the selected item, index 1: 51 + 110 = 161.
  EXPECT_EQ(hx, 161);
  agent& mara = *AgentGet(1);
  double mx = -1, my = 0, mz = 0;
  ModelGetPosition(mara.inventory[0].model, mx, my, mz);
  EXPECT_NE(my, 640);  // not drawn yet
  // "INVENTORYROW" has twelve characters, so the name starts at the thirteenth. The row is MARA's
  // although the player character is still Ed.
  draw("INVENTORYROWMARA");  // the name after twelve characters
  ModelGetPosition(mara.inventory[0].model, mx, my, mz);
  EXPECT_EQ(mx, 51);
  EXPECT_EQ(my, 640);
}

}  // namespace
