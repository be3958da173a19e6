// Save games: the "APP" chunk written and read back, damaged files refused
// before the running game is touched, the file-name rule, the save list with
// its thumbnails, saves cut short by a failing disk, and the routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "UntGameAgentRoutines.h"
#include "UntGameAgents.h"
#include "UntGameFog.h"
#include "UntGameSaves.h"
#include "fwkDataFile.h"
#include "fwkModelTexture.h"
#include "fwkScript.h"
#include "fwkState.h"
#include "modelFixtures.h"
#include "routineCall.h"
#include "saveFileWriter.h"
#include "spriteSheetWriter.h"
#include "stateFileWriter.h"
#include "testSupport.h"
#include "vmcWriter.h"

namespace {

// These tests drive the save and load functions against a temporary folder, with the running game
// reduced to variables, a clock, agents and fog layers held in global managers. Saves come from
// two sources: the game's own writer, and a fixture builder that can also produce old versions and
// broken fields which that writer is not asked for. A load checks the file, resets the game
// through the start script and then fills in the saved content, so a refused file must change
// nothing, while a failed reset has already cleared the game. The save list is global as well and
// is rebuilt for each test of the fixture.
constexpr stateId gameState = 3;

// Builds a 32 x 16 map as runs of palette entries, with the clear run first. FogMat(3) gives 3
// pixels of entry 1 and 509 of entry 0, together the 512 the map needs. With 0 the first run is
// left out, so no run of length zero is written.
std::string FogMat(uint8_t clearRun = 0) {
  std::vector<std::pair<uint16_t, uint8_t>> runs;
  if (clearRun) runs.push_back({clearRun, 1});
  runs.push_back({static_cast<uint16_t>(32 * 16 - clearRun), 0});
  return MatBuild(32, 16, {{0x8080FFu, "Fog"}, {0x000000u, "Clear"}}, runs);
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Fixture for the tests that need a running game. SetUp gives the states, the script system, a
// start script and one fog picture with its map; TearDown empties the global managers, because
// they outlive the fixture object.
class Saves : public testing::Test {
 protected:
  void SetUp() override {
    // The states the tests end up in need an update function but no behaviour: 3 is the game, 2 is
    // where a failed reset leads, and 4 is the state expected after the loads by list entry.
    ASSERT_TRUE(StateSetUpdate(gameState, [] {}));
    ASSERT_TRUE(StateSetSaveName(gameState, "Game"));
    ASSERT_TRUE(StateSetUpdate(2, [] {}));
    ASSERT_TRUE(StateSetUpdate(4, [] {}));
    ScriptInit();
    SaveGameHooksSet({});  // no shell: saves get a black thumbnail
    // A load resets the game by running this script, so even a test without agents needs one that
    // exists and returns.
    VmcWriter start;
    start.code.Ret();
    world.folder.write("game/Bin/gameStart.vmc", start.Bytes());
    WritePicture(world.folder, "Bin/Fog/Alley.tga", 32, 16, [](int32_t, int32_t) { return 0xFF202020u; });
    world.folder.write("game/Bin/Fog/Alley.mat", FogMat());
    // The list is global, so it is rebuilt here to drop the entries of an earlier test. On the
    // empty folder it still holds one entry, position 0, with an empty file name: the place of the
    // autosave.
    FileBuildSaveList();
  }
  // Runs before the world member is destroyed, so agents, thumbnails and fog are released while
  // the test's world still exists.
  void TearDown() override {
    AgentsClear();
    FileSaveImagesRelease();
    FogOfWarClear();
    ScriptFinal();
  }

  // Gives the full path the save functions take, while writeUser writes relative to the test
  // folder. The two must name the same file, so SaveFolder() has to be the folder's
  // user/Pallwick/.
  std::string user(const std::string& name) const { return SaveFolder() + name; }
  void writeUser(const std::string& name, const std::string& bytes) const {
    world.folder.write("user/Pallwick/" + name, bytes);
  }
  std::string log() const { return world.log(); }

  // A game in play: a room, a variable, the clock, an uncovered fog layer.
  void playSomething(int32_t round) {
    // A save is accepted only with a bare room name in this variable. The damaged-file table has a
    // "no room" case that is refused for lacking it.
    StateVariableSetString(gameState, "Script Room File", "Street");
    StateVariableSetInteger(gameState, "round", round);
    StateSetTime(gameState, 61000);
    FogOfWarAdd("Alley", "Bin\\Fog");
    FogOfWarUncover("Alley", 0, 8, 31, 8, 2);
  }

  // The default date is noon on 5 January 2024, as the date test confirms. Saves made with the
  // default share one date, so a test about date order must pass its own.
  saveHeader header(const std::string& description, double date = 45296.5) {
    saveHeader h;
    h.description = description;
    h.date = date;
    h.playMs = 61000;
    h.scriptValue = 4;
    h.difficulty = 1;
    h.scriptText = "text of " + description;
    return h;
  }

  ModelWorld world;
};

// --- the format ------------------------------------------------------------------

TEST(SaveFormat, FacingCodes) {
  // Only the odd facings have a code of their own: 1 gives 1, 3 gives 0, 5 gives 2 and 7 gives 3.
  // The other facings all become 7, so they cannot be told apart after a save.
  const int32_t codes[9] = {7, 1, 7, 0, 7, 2, 7, 3, 7};  // facings 0 to 8
  for (int32_t facing = 0; facing <= 8; ++facing) EXPECT_EQ(SaveFacingCode(facing), codes[facing]) << facing;
  // The second argument is the facing the agent has now, used when the code names none. Facing 7
  // is written as 3 and read back as 7, but facing 6 is written as 7 and so leaves the current
  // facing in place.
  EXPECT_EQ(SaveFacingFromCode(0, 6), 3);
  EXPECT_EQ(SaveFacingFromCode(1, 6), 1);
  EXPECT_EQ(SaveFacingFromCode(2, 6), 5);
  EXPECT_EQ(SaveFacingFromCode(3, 6), 7);
  EXPECT_EQ(SaveFacingFromCode(7, 6), 6);  // an unknown code keeps the facing
  EXPECT_EQ(SaveFacingFromCode(-1, 2), 2);
}

TEST(SaveFormat, DateTexts) {
  struct Case {
    PlatformLocalTime time;
    int32_t playMs;
    const char* text;
  };
  // The play time is cut down to whole seconds, not rounded: 59999 ms gives 59S. 3723000 ms is
  // 3600 + 120 + 3 seconds, so 1H 02M 03S, and 400000000 ms shows that hours run past a day:
  // 399600 seconds are 111 hours, and the remaining 400 are 6M 40S. On the clock, hour 0 is shown
  // as 12 AM and hour 13 as 1 PM.
  const Case cases[] = {
      {{2024, 1, 5, 12, 30, 5, 0}, 3723000, "2024-Jan-5  12:30:05PM\rPlay Time: 1H 02M 03S"},
      {{2024, 1, 5, 0, 30, 0, 0}, 0, "2024-Jan-5  12:30:00AM\rPlay Time: 0H 00M 00S"},
      {{1999, 12, 31, 23, 59, 59, 999}, 59999, "1999-Dec-31  11:59:59PM\rPlay Time: 0H 00M 59S"},
      {{2026, 3, 1, 11, 5, 9, 0}, 400000000, "2026-Mar-1  11:05:09AM\rPlay Time: 111H 06M 40S"},
      {{1899, 12, 30, 13, 0, 0, 0}, 0, "1899-Dec-30  1:00:00PM\rPlay Time: 0H 00M 00S"},
  };
  // The time goes through the date number and back, so the fraction of the day must be exact
  // enough to return the same second. 23:59:59 with 999 ms must not round up to the next day.
  for (const Case& c : cases) EXPECT_EQ(SaveDateText(SaveDateFromLocal(c.time), c.playMs), c.text);
  // The date counts days from 30 December 1899, with the time of day as the fraction: day 45296 is
  // 5 January 2024, and noon adds 0.5.
  EXPECT_DOUBLE_EQ(SaveDateFromLocal({2024, 1, 5, 12, 0, 0, 0}), 45296.5);
  // Dates a damaged file holds still make a text.
  for (double date : {1e300, -1e300, std::nan(""), -0.25})
    EXPECT_FALSE(SaveDateText(date, -1).empty());
}

TEST(SaveFormat, FileNameRule) {
  TestFolder folder;
  // This test does not use the Saves fixture, so it starts the core itself and has to stop it at
  // the end.
  CoreStart();
  const std::string data = UtilUserDataFolder();
  struct Case {
    std::string requested;
    bool accepted;
    std::string path;
  };
  // The same folder written with backslashes must be recognised, and the resolved path must come
  // back with the folder's own slashes.
  std::string backslashed = data;
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  // An empty request picks the next free numbered name, here savegame1.sav because the folder is
  // empty. The extension matches in either case and keeps its spelling. A full path passes only
  // for a file directly in the data folder, two dots are refused even inside a name, and ".sav" is
  // refused because nothing stands before the extension.
  const Case cases[] = {
      {"", true, data + "savegame1.sav"},
      {"mine.sav", true, data + "mine.sav"},
      {"MINE.SAV", true, data + "MINE.SAV"},
      {data + "slot.sav", true, data + "slot.sav"},
      {backslashed + "slot.sav", true, data + "slot.sav"},
      {"mine.txt", false, ""},
      {"mine.sav.txt", false, ""},
      {".sav", false, ""},
      {"..\\up.sav", false, ""},
      {"a..b.sav", false, ""},
      {"sub\\x.sav", false, ""},
      {"sub/x.sav", false, ""},
      {"c:x.sav", false, ""},
      {"/tmp/x.sav", false, ""},
      {data + "sub/x.sav", false, ""},
      {data + "../x.sav", false, ""},
      {data, false, ""},
  };
  for (const Case& c : cases) {
    std::string path;
    EXPECT_EQ(SaveFileNameResolve(c.requested, path), c.accepted) << c.requested;
    if (c.accepted) EXPECT_EQ(path, c.path) << c.requested;
  }
  // These files are written after the table, whose empty request expects number 1 to be free. With
  // 1 and 2 taken, the next name is savegame3.sav.
  folder.write("user/Pallwick/savegame1.sav", "x");
  folder.write("user/Pallwick/savegame2.sav", "x");
  EXPECT_EQ(SaveNextFile(), data + "savegame3.sav");
  CoreStop();
}

// --- round trips -------------------------------------------------------------------

TEST_F(Saves, TheChunkReadsBackWhatWasWritten) {
  saveContent written;
  written.header = header("Round trip", 45296.75);
  written.thumbnailWidth = 3;
  written.thumbnailHeight = 2;
  // The pixel count must equal width times height, here 3 x 2 = 6. The values all differ, so a
  // swapped or shifted pixel would show.
  written.thumbnail = {0x010203u, 0x040506u, 0x070809u, 0x0A0B0Cu, 0x0D0E0Fu, 0xFFFFFFu};
  // The places include a negative number and 70000, which does not fit in 16 bits, and the second
  // agent carries nothing, so signs, wide values and an empty item list are all covered.
  written.agents = {{"DETECTIVE", 2, 640, 500, {{"KEY", "Bin\\Items\\Key.tga"}, {"LAMP", "Bin\\Items\\Lamp.tga"}}},
                    {"WITNESS", 7, -3, 70000, {}}};
  saveFogLayer fog;
  fog.name = "ALLEY";
  fog.path = "Bin\\Fog\\";
  fog.map = MatOpen("Bin\\Fog\\Alley.mat");
  // One changed pixel makes this map differ from Alley.mat in the game folder. A reader that
  // reloaded the map from there instead of taking it from the save would fail the comparison.
  fog.map.pixels[5] = 1;
  written.fogLayers.push_back(fog);
  StateVariableSetString(gameState, "Script Room File", "Alley");
  // The content writer is called directly inside StateSave, so the agents and fog come from the
  // structure built above and not from the running game, which has neither here.
  ASSERT_TRUE(StateSave(user("trip.sav"), [&](rawFileId file, const std::string&) {
    return SaveContentWrite(file, written);
  }));

  saveContent read;
  std::string reason;
  ASSERT_TRUE(SaveFileCheck(user("trip.sav"), read, saveReadDepth::Whole, reason)) << reason;
  EXPECT_EQ(read.version, 3);
  EXPECT_EQ(read.header.description, "Round trip");
  EXPECT_DOUBLE_EQ(read.header.date, 45296.75);
  EXPECT_EQ(read.header.playMs, 61000);
  EXPECT_EQ(read.header.scriptValue, 4);
  EXPECT_EQ(read.header.difficulty, 1);
  EXPECT_EQ(read.header.scriptText, "text of Round trip");
  EXPECT_EQ(read.thumbnailWidth, 3);
  EXPECT_EQ(read.thumbnailHeight, 2);
  EXPECT_EQ(read.thumbnail, written.thumbnail);
  ASSERT_EQ(read.agents.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read.agents[i].name, written.agents[i].name);
    EXPECT_EQ(read.agents[i].facingCode, written.agents[i].facingCode);
    EXPECT_EQ(read.agents[i].x, written.agents[i].x);
    EXPECT_EQ(read.agents[i].y, written.agents[i].y);
    ASSERT_EQ(read.agents[i].items.size(), written.agents[i].items.size());
    for (size_t k = 0; k < read.agents[i].items.size(); ++k) {
      EXPECT_EQ(read.agents[i].items[k].name, written.agents[i].items[k].name);
      EXPECT_EQ(read.agents[i].items[k].image, written.agents[i].items[k].image);
    }
  }
  ASSERT_EQ(read.fogLayers.size(), 1u);
  EXPECT_EQ(read.fogLayers[0].name, "ALLEY");
  EXPECT_EQ(read.fogLayers[0].path, "Bin\\Fog\\");
  EXPECT_EQ(read.fogLayers[0].map.pixels, fog.map.pixels);
  EXPECT_EQ(read.fogLayers[0].map.width, 32);

  // The check keeps no maps; the header depth stops before the thumbnail.
  ASSERT_TRUE(SaveFileCheck(user("trip.sav"), read, saveReadDepth::Check, reason)) << reason;
  // The same structure is passed to all three checks and still holds the map from the whole read.
  // The check must therefore clear or replace old content, not just skip reading the map; the
  // thumbnail after the header read is the same case.
  EXPECT_TRUE(read.fogLayers[0].map.pixels.empty());
  ASSERT_TRUE(SaveFileCheck(user("trip.sav"), read, saveReadDepth::Header, reason)) << reason;
  EXPECT_TRUE(read.thumbnail.empty());
}

// Older versions: version 1 has no script text and no fog layers, version 2
// no fog layers; both load.
TEST_F(Saves, OlderVersionsListAndLoad) {
  for (int32_t version : {1, 2}) {
    SaveFixture old;
    old.version = version;
    old.fogLayers.push_back({"Alley", "Bin\\Fog\\", FogMat()});  // written only from version 3
    writeUser("old.sav", SaveFileBytes(old));
    saveContent read;
    std::string reason;
    ASSERT_TRUE(SaveFileCheck(user("old.sav"), read, saveReadDepth::Whole, reason)) << version << reason;
    // The expected text, clock and description are the fixture builder's defaults, as this test
    // sets only the version and a fog layer.
    EXPECT_EQ(read.header.scriptText, version >= 2 ? "Street" : "");
    EXPECT_TRUE(read.fogLayers.empty());
    EXPECT_EQ(FileLoadGame(user("old.sav")), saveLoadResult::Loaded);
    EXPECT_EQ(FogOfWarCount(), 0);
    EXPECT_EQ(StateVariableGetString(gameState, "Script Room File"), "Street");
    EXPECT_EQ(StateGetTime(gameState), 3723000u);
    EXPECT_EQ(SaveCurrentHeader().description, "A save");
  }
}

// A game saved with a variable, the clock and an uncovered fog layer, then
// changed, is back as it was after the load.
TEST_F(Saves, AGameSavedAndLoadedComesBackAsItWas) {
  playSomething(5);
  // This is a copy, since the later uncovering changes the layer's map and the load replaces the
  // layer.
  const matData saved = FogOfWarGet(0)->map;
  ASSERT_TRUE(FileSaveGame(user("savegame1.sav"), header("Before the alley")));

  // These changes need different kinds of restoring: "round" must be overwritten, "later" is not
  // in the save and must disappear, and the clock and the fog pixels must go back. A load that
  // only merged the saved values into the running game would leave "later" behind.
  StateVariableSetInteger(gameState, "round", 6);
  StateVariableSetString(gameState, "later", "x");
  StateSetTime(gameState, 99000);
  FogOfWarUncover("Alley", 0, 2, 31, 2, 1);
  FogOfWarAdd("Other", "Bin\\Fog");

  ASSERT_EQ(FileLoadGame(user("savegame1.sav")), saveLoadResult::Loaded);
  EXPECT_EQ(StateVariableGetInteger(gameState, "round"), 5);
  EXPECT_FALSE(StateVariableExists(gameState, "later"));
  EXPECT_EQ(StateVariableGetString(gameState, "Script Room File"), "Street");
  EXPECT_EQ(StateGetTime(gameState), 61000u);
  ASSERT_EQ(FogOfWarCount(), 1);
  EXPECT_EQ(FogOfWarGet(0)->name, "ALLEY");
  EXPECT_EQ(FogOfWarGet(0)->folder, "Bin\\Fog\\");
  EXPECT_EQ(FogOfWarGet(0)->map.pixels, saved.pixels);
  // The saved layer is name, folder and map, so the mesh that draws it has to be built anew by the
  // load.
  EXPECT_NE(FogOfWarGet(0)->mesh, 0u);
  EXPECT_EQ(SaveCurrentHeader().description, "Before the alley");
}

// Two agents, one dressed by the game-start script, with facings, places and
// items: after the load they stand where they stood, face as they faced and
// carry what they carried, and an item's location variable is set again.
TEST_F(Saves, AgentsComeBackWithTheirFacingPlaceAndItems) {
  // Registers the agent routines before the start script runs, since that script calls AppAgentAdd
  // and AppAgentSetAnimation.
  AgentRoutinesRegister([] { return scriptID(0); });
  WritePicture(world.folder, "Bin/Agents/T/Body.tga", 32, 64, [](int32_t, int32_t) { return 0xFF3050A0u; });
  world.folder.write("game/Bin/Agents/T/Stand.txt",
                     SheetBuild({"1.0", "", "", {SheetFramePoints("Body.tga", {{"sprite", 16, 60}})}}));
  VmcWriter start;
  start.code.Push(VmcStr("Ed"));
  start.code.CallApp(start.RoutineIndex("AppAgentAdd"));
  for (int32_t kind = 0; kind < 4; ++kind) {
    // Arguments are pushed last one first, so the agent's name goes on the stack after the file
    // and the kind.
    start.code.Push(VmcStr("Bin\\Agents\\T\\Stand.txt"));
    start.code.Push(VmcInt(kind));
    start.code.Push(VmcStr("Ed"));
    start.code.CallApp(start.RoutineIndex("AppAgentSetAnimation"));
  }
  start.code.Ret();
  world.folder.write("game/Bin/gameStart.vmc", start.Bytes());

  // The reset must come before the game is set up, because it clears the game's variables. It runs
  // the start script, which is why Ed is already agent 0 two lines later.
  ASSERT_TRUE(FileGameStateInit());
  playSomething(1);
  ASSERT_EQ(AgentFind("Ed"), 0);
  // The facing must be an odd one, as only those have their own code in the file. 7 is stored as 3
  // and restored as 7.
  ASSERT_TRUE(AgentGet(0)->body->SetDirection(7));
  AgentMoveTo(0, 300, 400);
  AgentInventoryAdd("Ed", "Key", "Bin\\Items\\Key.tga");
  AgentInventoryAdd("Ed", "Lamp", "Bin\\Items\\Lamp.tga");
  // Mara is not in the start script, so the load itself has to create her, whereas Ed is made
  // again by the script during the reset.
  ASSERT_EQ(AgentAdd("Mara"), 1);
  AgentMoveTo(1, 10, 20);
  ASSERT_TRUE(FileSaveGame(user("savegame1.sav"), header("agents")));

  AgentGet(0)->body->SetDirection(3);
  AgentMoveTo(0, 5, 5);
  AgentInventoryRemove("Ed", "Key");
  // The scroll position of the inventory must be 0 after the load, so it is moved away first;
  // otherwise the later check would pass without a reset.
  AgentGet(0)->inventoryFirst = 1;
  AgentRemove(1);
  AgentAdd("Stranger");

  ASSERT_EQ(FileLoadGame(user("savegame1.sav")), saveLoadResult::Loaded);
  ASSERT_EQ(AgentCount(), 2);
  const agent* ed = AgentGet(AgentFind("Ed"));
  const agent* mara = AgentGet(AgentFind("Mara"));
  ASSERT_NE(ed, nullptr);
  ASSERT_NE(mara, nullptr);
  EXPECT_EQ(AgentFind("Stranger"), -1);
  EXPECT_EQ(ed->body->GetDirection(), 7);
  EXPECT_EQ(ed->body->GetPosition().x, 300);
  EXPECT_EQ(ed->body->GetPosition().y, 400);
  ASSERT_EQ(ed->inventory.size(), 2u);
  EXPECT_EQ(ed->inventory[0].name, "KEY");
  EXPECT_EQ(ed->inventory[0].imageFile, "Bin\\Items\\Key.tga");
  EXPECT_EQ(ed->inventory[1].name, "LAMP");
  EXPECT_EQ(ed->inventoryFirst, 0);
  EXPECT_EQ(StateVariableGetInteger(gameState, "Key location"), 1);
  EXPECT_EQ(mara->body->GetPosition().x, 10);
  EXPECT_EQ(mara->body->GetPosition().y, 20);
  EXPECT_TRUE(mara->inventory.empty());
  AgentsClear();
}

// --- damaged files -------------------------------------------------------------------

// Every file of the table is refused by the check and by a load, with one
// line naming it, and the game in play is left exactly as it was.
TEST_F(Saves, DamagedFilesAreRefusedAndTheGameIsUnchanged) {
  // The good save is kept small on purpose of the loop below, which makes one file for each length
  // shorter than the whole.
  SaveFixture good;
  good.thumbnailWidth = 2;
  good.thumbnailHeight = 2;
  good.agents = {{"DETECTIVE", 1, 10, 20, {{"KEY", "Bin\\Items\\Key.tga"}}}};
  good.fogLayers = {{"Alley", "Bin\\Fog\\", FogMat(3)}};
  const std::string bytes = SaveFileBytes(good);

  std::vector<std::pair<std::string, std::string>> files;  // what, bytes
  // Every cut of the file, so every chunk boundary and every field.
  for (size_t n = 0; n < bytes.size(); ++n) files.push_back({"cut at " + std::to_string(n), bytes.substr(0, n)});
  // Works on a copy of the good save, so each variant carries only its own damage and a refusal
  // can be traced to it. The room is passed separately because it lies in the state chunk, not in
  // the fixture.
  auto variant = [&](const std::string& what, std::function<void(SaveFixture&)> change,
                     const std::string& room = "Street") {
    SaveFixture save = good;
    change(save);
    files.push_back({what, SaveFileBytes(save, room)});
  };
  variant("version 0", [](SaveFixture& s) { s.version = 0; });
  variant("version 4", [](SaveFixture& s) { s.version = 4; });
  variant("version -1", [](SaveFixture& s) { s.version = -1; });
  // The thumbnail's size says more than its 16 bytes.
  variant("huge thumbnail", [](SaveFixture& s) {
    // 30000 x 30000 pixels at 4 bytes each are 3.6 billion bytes, more than a signed 32-bit size
    // can hold, so the size must be worked out in a wider type before it is compared with the
    // bytes left.
    s.thumbnailWidth = s.thumbnailHeight = 30000;
    s.thumbnailBytes = std::string(16, '\x01');
  });
  variant("largest thumbnail", [](SaveFixture& s) {
    // Here even a signed 64-bit byte count overflows: (2^31 - 1) squared is about 4.6e18, and four
    // times that is about 1.8e19, while the limit is about 9.2e18.
    s.thumbnailWidth = s.thumbnailHeight = 0x7FFFFFFF;
    s.thumbnailBytes = std::string(16, '\x01');
  });
  variant("thumbnail past the end", [](SaveFixture& s) {
    // The picture is now 3 x 2, which needs 24 bytes where 16 are stored.
    s.thumbnailWidth = 3;
    s.thumbnailBytes = std::string(16, '\x01');
  });
  variant("negative thumbnail", [](SaveFixture& s) {
    // -2 times -2 is 4 pixels, exactly the 16 bytes stored. A test of the product alone would
    // accept it, so each side's sign has to be checked.
    s.thumbnailWidth = s.thumbnailHeight = -2;
    s.thumbnailBytes = std::string(16, '\x01');
  });
  variant("agent count past the end", [](SaveFixture& s) { s.agentCount = 1000000; });
  variant("negative agent count", [](SaveFixture& s) { s.agentCount = -1; });
  variant("item count past the end", [](SaveFixture& s) { s.agents[0].itemCount = 0x7FFFFFFF; });
  variant("negative item count", [](SaveFixture& s) { s.agents[0].itemCount = -5; });
  variant("fog count past the end", [](SaveFixture& s) { s.fogCount = 2; });
  variant("negative fog count", [](SaveFixture& s) { s.fogCount = -1; });
  variant("map of another format", [](SaveFixture& s) { s.fogLayers[0].mat = "GIF89a......"; });
  variant("map cut short", [](SaveFixture& s) { s.fogLayers[0].mat.resize(s.fogLayers[0].mat.size() - 2); });
  variant("map run past its entries", [](SaveFixture& s) {
    // The run covers all 512 pixels, so the length is right and only the entry number 3 is wrong:
    // the palette has a single entry, number 0.
    s.fogLayers[0].mat = MatBuild(32, 16, {{0u, "Only"}}, {{512, 3}});
  });
  variant("map larger than the file", [](SaveFixture& s) {
    // The header promises 16384 x 4096 = 67108864 pixels, but the single run covers 65535 of them.
    s.fogLayers[0].mat = MatBuild(16384, 4096, {{0u, "Only"}}, {{65535, 0}});
  });
  variant("room as a path", [](SaveFixture&) {}, "..\\..\\Interface\\Main\\Scripts\\mainmenu");
  variant("room with a slash", [](SaveFixture&) {}, "Rooms/Street");
  variant("room with a drive", [](SaveFixture&) {}, "c:Street");
  variant("no room", [](SaveFixture&) {}, "");
  const std::string app = StateFileChunk("APP", SaveAppContent(good));
  const std::string sta = StateFileChunk("STA", StateFileRecord("GAME", {StateFileString("SCRIPT ROOM FILE", "Street")}));
  files.push_back({"two APP chunks", StateFileBuild({sta, app, app})});
  files.push_back({"no APP chunk", StateFileBuild({sta})});
  // The last argument replaces the chunk's true length in its header, so the content is intact and
  // only the stated length is wrong.
  files.push_back({"APP length past the end", StateFileBuild({sta, StateFileChunk("APP", SaveAppContent(good), 100000)})});
  files.push_back({"APP negative length", StateFileBuild({sta, StateFileChunk("APP", SaveAppContent(good), -7)})});
  files.push_back({"STA of an unknown type", StateFileBuild({StateFileChunk("STA", StateFileRecord("GAME",
      {StateFileString("SCRIPT ROOM FILE", "Street"), StateFileVariable("X", 9, "")})), app})});
  // The record states 40 variables but holds one.
  files.push_back({"STA count past the end", StateFileBuild({StateFileChunk("STA", StateFileRecord("GAME",
      {StateFileString("SCRIPT ROOM FILE", "Street")}, 40)), app})});
  files.push_back({"foreign", "This is not a save game at all.\n"});

  playSomething(9);
  const matData before = FogOfWarGet(0)->map;
  for (const auto& [what, content] : files) {
    writeUser("damaged.sav", content);
    saveContent read;
    std::string reason;
    EXPECT_FALSE(SaveFileCheck(user("damaged.sav"), read, saveReadDepth::Whole, reason)) << what;
    // All variants use one file name and the log keeps growing, so the lines are counted before
    // and after. Counting after the check means only the load's own line is measured.
    const int linesBefore = CountOf(log(), "FileLoadGame - Refused save file \"" + user("damaged.sav") + "\"");
    EXPECT_EQ(FileLoadGame(user("damaged.sav")), saveLoadResult::Refused) << what;
    EXPECT_EQ(CountOf(log(), "FileLoadGame - Refused save file \"" + user("damaged.sav") + "\""), linesBefore + 1)
        << what;
    ASSERT_EQ(StateVariableGetInteger(gameState, "round"), 9) << what;
    ASSERT_EQ(StateGetTime(gameState), 61000u) << what;
    ASSERT_EQ(FogOfWarCount(), 1) << what;
    ASSERT_EQ(FogOfWarGet(0)->map.pixels, before.pixels) << what;
  }
  EXPECT_NE(StateGetCurrent(), 4);
  // The good file itself loads.
  writeUser("good.sav", bytes);
  // The control for the table: the same fixture without damage loads, so the refusals come from
  // the damage and not from the way the files are built.
  EXPECT_EQ(FileLoadGame(user("good.sav")), saveLoadResult::Loaded);
}

// Without "Bin\gameStart.vmc" the reset fails: state 2, and the load stops.
TEST_F(Saves, AMissingGameStartStopsTheLoad) {
  playSomething(3);
  ASSERT_TRUE(FileSaveGame(user("savegame1.sav"), header("Kept")));
  // Removed only after saving, so the save itself is good and the load gets past its check to the
  // reset.
  PlatformDeleteFile(world.folder.game() + "Bin/gameStart.vmc");
  StateVariableSetInteger(gameState, "round", 4);
  EXPECT_EQ(FileLoadGame(user("savegame1.sav")), saveLoadResult::Fatal);
  EXPECT_NE(log().find("FileGameStateInit - Unable to load game start script."), std::string::npos);
  EXPECT_EQ(StateGetCurrent(), 2);
  // Unlike a refused file, a fatal load has already cleared the running game, so neither the saved
  // nor the current value of "round" is left.
  EXPECT_FALSE(StateVariableExists(gameState, "round"));
}

// --- the save list ---------------------------------------------------------------------

TEST_F(Saves, TheListIsBuiltFromTheFolderNewestFirst) {
  // The description is set to the file name, so the order check below also proves that each header
  // stayed with its file.
  auto save = [&](const std::string& name, double date, int32_t version = 3) {
    SaveFixture s;
    s.version = version;
    s.description = name;
    s.date = date;
    writeUser(name, SaveFileBytes(s));
  };
  save("savegame1.sav", 100);
  save("savegame2.sav", 300);
  save("savegame3.sav", 200);
  save("old.SAV", 250, 1);
  save("autosave.sav", 50);
  save("future.sav", 400, 4);
  writeUser("empty.sav", "");
  writeUser("foreign.sav", "not a save");
  // The cut falls inside the thumbnail, whose default 192 x 120 pixels take far more than 300
  // bytes. The list must therefore look beyond the header before it accepts a file.
  writeUser("cut.sav", SaveFileBytes(SaveFixture{}).substr(0, 300));
  writeUser("notes.txt", "not even listed");

  FileBuildSaveList();
  ASSERT_EQ(SaveListCount(), 5);
  // The autosave comes first although its date, 50, is the oldest. The others follow by falling
  // date: 300, 250, 200, 100.
  const char* order[] = {"autosave.sav", "savegame2.sav", "old.SAV", "savegame3.sav", "savegame1.sav"};
  for (int32_t i = 0; i < 5; ++i) {
    const saveData* entry = SaveListGet(i);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->fileName, user(order[i])) << i;
    EXPECT_EQ(entry->header.description, order[i]) << i;
    EXPECT_NE(entry->thumbnail, 0u) << i;
  }
  for (const char* skipped : {"future.sav", "empty.sav", "foreign.sav", "cut.sav"})
    EXPECT_EQ(CountOf(log(), "FileBuildSaveList - Skipped save file \"" + user(skipped) + "\""), 1) << skipped;
  EXPECT_EQ(CountOf(log(), "notes.txt"), 0);

  // A lost rendering context: the thumbnails' textures are rebuilt from their
  // files, the written ones and the listed ones alike.
  StateVariableSetString(gameState, "Script Room File", "Street");
  // This entry gets its thumbnail from saving, the others from building the list, so the rebuild
  // below covers both origins.
  ASSERT_TRUE(FileSaveGame(user("savegame4.sav"), header("written")));
  ModelTextureManagerGet()->AssetsRelease();
  ModelTextureManagerGet()->AssetsRecompile();
  EXPECT_EQ(CountOf(log(), "Unable to rebuild image"), 0) << log();
  EXPECT_EQ(CountOf(log(), "FileBuildSaveImage"), 0) << log();
  // The rebuild reads the file: one that went away says so.
  PlatformDeleteFile(user("savegame1.sav"));
  ModelTextureManagerGet()->AssetsRelease();
  ModelTextureManagerGet()->AssetsRecompile();
  EXPECT_GE(CountOf(log(), "FileBuildSaveImage - Unable to open save image \"savegame1.sav\"."), 1) << log();

  // The thumbnail is read back from the file (the texture's rebuild).
  imageData* image = nullptr;
  ASSERT_TRUE(FileBuildSaveImage("savegame3.sav", image));
  EXPECT_EQ(image->width, 192);
  EXPECT_EQ(image->height, 120);
  EXPECT_EQ(image->name, "savegame3.sav");
  // Index 7 * 192 + 100 = 1444 is column 100 of row 7, so a picture read upside down or with a
  // wrong row length would give another pixel.
  EXPECT_EQ(image->pixels[size_t(7 * 192 + 100)], SaveFixturePixel(100, 7));
  EXPECT_FALSE(FileBuildSaveImage("missing.sav", image));
  EXPECT_NE(log().find("FileBuildSaveImage - Unable to open save image \"missing.sav\"."), std::string::npos);
  EXPECT_FALSE(FileBuildSaveImage(user("future.sav"), image));
  EXPECT_NE(log().find("FileBuildSaveImage - Unsupported \"APP\" chunk version 4 encountered in \"" +
                       user("future.sav") + "\"."),
            std::string::npos);
  EXPECT_FALSE(FileBuildSaveImage("foreign.sav", image));
  EXPECT_NE(log().find("FileBuildSaveImage - Unable to extract image from file \"foreign.sav\"."), std::string::npos);
  ImageFree(image);
}

TEST_F(Saves, SavingUpdatesTheListInPlace) {
  playSomething(1);
  // The one entry is the empty autosave place. Later saves therefore start at position 1, and
  // writing the autosave fills position 0 without making the list longer.
  EXPECT_EQ(SaveListCount(), 1);
  EXPECT_TRUE(SaveListGet(0)->fileName.empty());
  ASSERT_TRUE(FileSaveGame(user("savegame1.sav"), header("first")));
  ASSERT_TRUE(FileSaveGame(user("savegame2.sav"), header("second")));
  // Saving over a listed file must replace its entry, so four saves give three entries. All
  // headers share one date, so the date does not decide the order expected here.
  ASSERT_TRUE(FileSaveGame(user("savegame1.sav"), header("first again")));
  ASSERT_TRUE(FileSaveGame(SaveAutosaveFile(), header("< Autosave >")));
  ASSERT_EQ(SaveListCount(), 3);
  EXPECT_EQ(SaveListGet(0)->fileName, SaveAutosaveFile());
  EXPECT_EQ(SaveListGet(1)->header.description, "first again");
  EXPECT_EQ(SaveListGet(2)->header.description, "second");
  for (int32_t i = 0; i < 3; ++i) EXPECT_NE(SaveListGet(i)->thumbnail, 0u);
  // A fresh start finds the same files.
  FileBuildSaveList();
  EXPECT_EQ(SaveListCount(), 3);
  EXPECT_EQ(SaveListGet(0)->fileName, SaveAutosaveFile());
}

// A save cut short at any byte by a failing disk leaves the previous save
// whole and loadable, no temporary file behind, and the list as it was.
TEST_F(Saves, AFailingDiskNeverCostsThePreviousSave) {
  playSomething(1);
  ASSERT_TRUE(FileSaveGame(user("savegame1.sav"), header("kept")));
  const std::string previous = world.folder.read("user/Pallwick/savegame1.sav");
  StateVariableSetInteger(gameState, "round", 2);
  const int64_t size = int64_t(previous.size());
  // The first 64 bytes are tried one by one, then the limit moves in steps of 1499, which keeps
  // the number of saves small while still failing at many places in the file.
  for (int64_t budget = 0; budget < size; budget += budget < 64 ? 1 : 1499) {
    PlatformTestFailWritesAfter(budget);
    const bool saved = FileSaveGame(user("savegame1.sav"), header("lost"));
    // The limit is lifted before the assertions, so a failing one cannot leave later writes in the
    // process broken.
    PlatformTestFailWritesAfter(-1);
    ASSERT_FALSE(saved) << budget;
    ASSERT_EQ(world.folder.read("user/Pallwick/savegame1.sav"), previous) << budget;
    ASSERT_FALSE(world.folder.exists("user/Pallwick/savegame1.sav.tmp")) << budget;
    ASSERT_EQ(SaveListCount(), 2);
    ASSERT_EQ(SaveListGet(1)->header.description, "kept");
  }
  ASSERT_EQ(FileLoadGame(user("savegame1.sav")), saveLoadResult::Loaded);
  // The value is 1 and not 2, which shows that the load used the earlier save and none of the
  // failed attempts got into it.
  EXPECT_EQ(StateVariableGetInteger(gameState, "round"), 1);
}

// --- routines -------------------------------------------------------------------------

std::vector<scriptValue> Call(const std::string& name, const std::vector<scriptValue>& args, int32_t slots) {
  std::vector<scriptValue> stack = RoutineCall(name, args, slots);
  stack.resize(static_cast<size_t>(slots));
  std::reverse(stack.begin(), stack.end());
  return stack;
}
scriptValue I(int32_t v) { return scriptValue::Integer(v); }
scriptValue S(const std::string& v) { return scriptValue::String(v); }

TEST_F(Saves, TheRoutines) {
  SaveRoutinesRegister();
  // The script-side count leaves out the autosave place, so it is 0 where SaveListCount() would
  // give 1. The number is therefore also the highest valid position: with 2 saves, positions 0 to
  // 2 exist.
  EXPECT_EQ(Call("AppSaveCount", {}, 1)[0].integer, 0);
  EXPECT_EQ(Call("AppSaveGameExists", {}, 1)[0].boolean, 0);
  playSomething(1);
  Call("AppSaveGame", {S(""), S("By the lamp"), I(3), S("note")}, 0);
  Call("AppSaveGame", {S("mine.sav"), S("Mine"), I(3), S("")}, 0);
  Call("AppSaveGame", {S("../../escape.sav"), S("Out"), I(3), S("")}, 0);
  EXPECT_NE(log().find("AppSaveGame - Refused save file name \"../../escape.sav\"."), std::string::npos);
  // Two levels up from user/Pallwick is the root of the test folder, so that is where the file
  // would appear if the name were followed.
  EXPECT_FALSE(world.folder.exists("escape.sav"));
  // No autosave while a cut-scene runs.
  saveGameHooks hooks;
  hooks.cutsceneRunning = [] { return true; };
  SaveGameHooksSet(hooks);
  Call("AppSaveGameAuto", {I(8)}, 0);
  EXPECT_FALSE(world.folder.exists("user/Pallwick/autosave.sav"));
  SaveGameHooksSet({});
  Call("AppSaveGameAuto", {I(8)}, 0);
  EXPECT_TRUE(world.folder.exists("user/Pallwick/autosave.sav"));
  EXPECT_EQ(Call("AppSaveCount", {}, 1)[0].integer, 2);
  EXPECT_EQ(Call("AppSaveGameExists", {}, 1)[0].boolean, 1);
  std::vector<scriptValue> desc = Call("AppSaveGetDesc", {I(2)}, 3);
  EXPECT_EQ(desc[0].text, "By the lamp");
  EXPECT_NE(desc[1].text.find("\rPlay Time: 0H 01M 01S"), std::string::npos) << desc[1].text;
  EXPECT_EQ(desc[2].text, "note");
  EXPECT_EQ(Call("AppSaveGetDesc", {I(0)}, 3)[0].text, "< Autosave >");
  // Position 3 is the first one past the end: the autosave is 0 and the two saves are 1 and 2.
  for (int32_t outside : {-1, 3, 1000}) {
    desc = Call("AppSaveGetDesc", {I(outside)}, 3);
    EXPECT_EQ(desc[0].text + desc[1].text + desc[2].text, "") << outside;
    EXPECT_EQ(Call("AppSaveGetFileName", {I(outside)}, 1)[0].text, "") << outside;
  }
  EXPECT_EQ(Call("AppSaveGetFileName", {I(1)}, 1)[0].text, user("mine.sav"));
  EXPECT_EQ(Call("AppSaveGetFileName", {I(2)}, 1)[0].text, user("savegame1.sav"));

  // Positions are bounded; renders of slots and of the dialog thumbnail
  // draw only entries that exist.
  Call("AppSaveSetPosition", {I(1), I(100), I(200)}, 0);
  Call("AppSaveSetPosition", {I(-1), I(1), I(1)}, 0);
  Call("AppSaveSetPosition", {I(0x7FFFFFFF), I(1), I(1)}, 0);
  // With the first displayed entry at the 32-bit maximum, adding a slot number would overflow, so
  // the bound must hold before the sum is used as a position.
  Call("AppSaveFirstDisplayed", {I(0x7FFFFFFF)}, 0);
  Call("AppSaveSetDialogImage", {I(0x7FFFFFFF)}, 0);
  Call("AppSaveSetDialogPosition", {I(5), I(6)}, 0);
  const int32_t render = ScriptAppObjRoutineRenderFind("AppRenderSave");
  const int32_t dialog = ScriptAppObjRoutineRenderFind("AppRenderSaveDialog");
  ASSERT_GE(render, 0);
  ASSERT_GE(dialog, 0);
  // The characters after the prefix are read as a slot number. The names try a valid slot, a
  // negative one, a letter, no number, one too large for 32 bits, and zero. Nothing is compared
  // here: the calls only have to return.
  for (const char* name : {"THUMBNA1", "THUMBNA-1", "THUMBNAx", "THUMB", "THUMBNA99999999999", "THUMBNA0"})
    ScriptAppObjRoutineRenderGet(render)(name);
  ScriptAppObjRoutineRenderGet(dialog)("DIALOG");
  // Scrolled back to the start, slot 1 shows list entry 1, which must now stand at the position
  // given to slot 1 above.
  Call("AppSaveFirstDisplayed", {I(0)}, 0);
  ScriptAppObjRoutineRenderGet(render)("THUMBNA1");
  double x = 0, y = 0, z = 0;
  modelHandle thumbnail = SaveListGet(1)->thumbnail;
  ModelGetPosition(thumbnail, x, y, z);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 200);
  EXPECT_EQ(z, -5);

  // A load of a refused file ends the calling thread; an entry outside the
  // list does nothing.
  EXPECT_EQ(SaveLoadEntry(-1), 1);
  EXPECT_EQ(SaveLoadEntry(5), 1);
  // The file is damaged after it was listed, so the load has to check it again instead of relying
  // on the list. The result 0 marks the refusal; entries outside the list and a completed load
  // both give 1.
  writeUser("mine.sav", "damaged now");
  EXPECT_EQ(SaveLoadEntry(1), 0);
  EXPECT_EQ(StateVariableGetInteger(gameState, "round"), 1);
  EXPECT_EQ(SaveLoadEntry(2), 1);
  EXPECT_EQ(StateGetCurrent(), 4);
}

TEST_F(Saves, LoadingEntryZeroWithoutAnAutosaveLoadsEntryOne) {
  playSomething(1);
  ASSERT_TRUE(FileSaveGame(user("savegame1.sav"), header("one")));
  StateVariableSetInteger(gameState, "round", 2);
  // Position 0 exists but has no file, so the request moves on to entry 1, and "round" returns
  // from 2 to the saved 1.
  EXPECT_EQ(SaveLoadEntry(0), 1);
  EXPECT_EQ(StateVariableGetInteger(gameState, "round"), 1);
}

}  // namespace
