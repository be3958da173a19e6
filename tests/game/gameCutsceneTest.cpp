// Cut-scenes: the flags and registered threads, and a skip run the way the
// game's pass runs it (state 3's process) over a room script whose threads
// walk, speak and play sounds: everything ends where it would have ended,
// the volumes come back, the overlay shows only after 1500 ms, and every
// early way out (a failed skip page, a failed room load, a room script that
// goes, a pump that asks to stop) leaves the loop instead of spinning.
#include <cstdlib>
#include <filesystem>

#include "UntGameCutscene.h"
#include "UntGameDialog.h"
#include "agentWorld.h"
#include "bubbleFixtures.h"
#include "audioFixtures.h"
#include "fwkAudio.h"
#include "fwkFont.h"
#include "fwkLog.h"
#include "UntGameRoom.h"

namespace {

using namespace agentWorld;

std::vector<std::string> records;
int32_t ticksLeft = 0;  // "TestMore" answers true this many times

int32_t testRecord(scriptID s, threadID t) {
  records.push_back(ScriptParameterGetString(s, t, 1));
  return 1;
}

int32_t testMore(scriptID s, threadID t) {
  ScriptParameterSetBoolean(s, t, 1, ticksLeft-- > 0);
  return 1;
}

int32_t testVolumes(scriptID, threadID) {
  records.push_back("volumes " + std::to_string(static_cast<int>(AudioVolumeGetSound() * 100 + 0.5)) + " " +
                    std::to_string(static_cast<int>(AudioVolumeGetVoice() * 100 + 0.5)));
  return 1;
}

int32_t testSkipping(scriptID s, threadID t) {
  records.push_back(std::string("skipping ") + (CutsceneSkippingThread(s, t) ? "yes" : "no"));
  return 1;
}

// Polls "AppActionsDone" until the thread waits for nothing, then records.
// At the top of a thread, $n reads stack entry n from the bottom: one entry
// is pushed first so that the result slot is entry 1.
std::string waitThenRecord(const std::string& label, const std::string& text) {
  return "  push 0\n" + label + "Wait:\n"
                 "  push false\n"
                 "  callapp AppActionsDone\n"
                 "  je $1, true, " +
         label + "Done\n  pop\n  wait\n  jmp " + label + "Wait\n" + label + "Done:\n  pop\n  push \"" + text +
         "\"\n  callapp TestRecord\n  pop\n  pop\n";
}

// Main begins the cut-scene and starts three threads: Ed walks and Bo
// speaks, both registered; Cy strolls on an unregistered thread with a
// listener. The talker plays a one-shot and a looping sound, waits for its
// line and its sound, and ends the cut-scene.
std::string cutsceneRoom() {
  return "listener OnEvent\n"
         "code\n"
         "main:\n"
         "  callapp AppCutsceneBegin\n"
         "  fork MainEnd\n"  // fork jumps; the new thread goes on below
         "  fork Walker\n"
         "  fork Talker\n"
         "  jmp Stroller\n"
         "MainEnd:\n"
         "  ret\n"
         "Walker:\n"
         "  callapp AppCutsceneRegisterThread\n"
         "  push \"Ed\"\n  callapp AppAgentWalkPathBegin\n  pop\n"
         "  push 400\n  push 900\n  push \"Ed\"\n  callapp AppAgentWalkPathAdd\n  pop\n  pop\n  pop\n"
         "  push \"\"\n  push \"Ed\"\n  callapp AppAgentWalkPathEnd\n  pop\n  pop\n" +
         waitThenRecord("Walk", "walked") +
         "  ret\n"
         "Talker:\n"
         "  callapp AppCutsceneRegisterThread\n"
         "  push 0\n  push false\n  push \"Bin\\\\Sounds\\\\Long.wav\"\n  callapp AppSoundPlay\n  pop\n  pop\n  pop\n"
         "  push 0\n  push \"Bin\\\\Sounds\\\\Long.wav\"\n  callapp AppSoundPlayNoWaitLoop\n  pop\n  pop\n"
         "  push 0\n  push \"Bin\\\\Sounds\\\\Long.wav\"\n  callapp AppSoundPlayNoWait\n  pop\n  pop\n"
         "  push true\n  push 0\n  push true\n  push 0\n  push \"\"\n"
         "  push \"It was a dark and stormy night in the old town\"\n  push \"\"\n  push \"Bo\"\n"
         "  callapp AppAgentSay\n  pop\n  pop\n  pop\n  pop\n  pop\n  pop\n  pop\n  pop\n"
         "  callapp TestSkipping\n"
         "  callapp TestVolumes\n" +
         waitThenRecord("Say", "spoke") +
         "  callapp TestSkipping\n"
         "  callapp AppCutsceneEnd\n"
         "  ret\n"
         "Stroller:\n"
         "  callapp TestSkipping\n"
         "  push \"Cy\"\n  callapp AppAgentWalkPathBegin\n  pop\n"
         "  push 300\n  push 100\n  push \"Cy\"\n  callapp AppAgentWalkPathAdd\n  pop\n  pop\n  pop\n"
         "  push \"OnStrolled\"\n  push \"Cy\"\n  callapp AppAgentWalkPathEnd\n  pop\n  pop\n"
         "  ret\n"
         "OnEvent:\n"
         "  push $-2\n  push $-1\n  callapp TestEvent\n  pop\n  pop\n  ret\n";
}

// A cut-scene that runs as long as "TestMore" says so, then ends.
const char* const kLongRoom =
    "listener OnEvent\n"
    "code\n"
    "main:\n"
    "  callapp AppCutsceneBegin\n"
    "  fork MainEnd\n"
    "  jmp Runner\n"
    "MainEnd:\n"
    "  ret\n"
    "Runner:\n"
    "  callapp AppCutsceneRegisterThread\n"
    "  push 0\n"
    "More:\n"
    "  push false\n"
    "  callapp TestMore\n"
    "  je $1, false, Over\n"
    "  pop\n"
    "  wait\n"
    "  jmp More\n"
    "Over:\n"
    "  pop\n"
    "  callapp AppCutsceneEnd\n"
    "  ret\n"
    "OnEvent:\n"
    "  ret\n";

class Cutscene : public World {
 protected:
  void SetUp() override {
    records.clear();
    ticksLeft = 1000000;
    world.folder.write("alsoft.conf", "[general]\ndrivers=pallwick-none\n");
    ::setenv("ALSOFT_CONF", (world.folder.root() + "/alsoft.conf").c_str(), 1);
    AudioTestSetLoopback(22050);
    World::SetUp();
    AudioInit();
    if (log().find("Error:") != std::string::npos) GTEST_SKIP() << "no loopback device";
    ScriptAppRoutineRegister("TestRecord", testRecord);
    ScriptAppRoutineRegister("TestMore", testMore);
    ScriptAppRoutineRegister("TestVolumes", testVolumes);
    ScriptAppRoutineRegister("TestSkipping", testSkipping);
    CutsceneRoutinesRegister();
    CutsceneEnd();
    CutsceneReset();
    wavSpec spec;
    spec.data = SampleBytes(std::vector<int16_t>(44100, 3000));  // two seconds
    world.folder.write("game/Bin/Sounds/Long.wav", WavBuild(spec));
    AudioVolumeSetSound(0.8);
    AudioVolumeSetVoice(0.6);

    // Speech needs the interface font and a bubble type.
    font = InterfaceFontWrite(world.folder, std::vector<uint8_t>(95, 6));
    ASSERT_GT(font, 0);
    BubblePiecesWrite(world.folder, "Speech", 16, bodyPixel);
    ASSERT_TRUE(BubbleOpen(0, "Bin\\Bubbles\\Speech"));

    // The game's process of state 3: a requested skip first.
    StateFreeAll();
    StateSetUpdate(worldClockState, [] {
      if (CutsceneSkipRequested()) CutsceneSkip();
    });
    StateSetUpdate(2, [] {});
    StateChange(worldClockState);
    at(1000);

    hooks.capture = [this](imageData*& image) {
      ++captures;
      image = MakeImage(8, 8, 0xFF102030u);
    };
    hooks.picture = [this](imageData*& image) {
      ++pictures;
      EXPECT_NE(image, nullptr);
      return ModelNew(1, 0);
    };
    hooks.render = [this](modelHandle& picture, scriptID page) {
      ++renders;
      EXPECT_NE(picture, 0u);
      EXPECT_NE(page, 0);
    };
    hooks.audio = [this] {
      ++audioSteps;
      mutedSound = AudioVolumeGetSound();
      mutedVoice = AudioVolumeGetVoice();
    };
    hooks.pump = [this] {
      ++pumps;
      return pumpsLeft-- != 0;
    };
    hooks.ticks = [this] { return ticks += tickStep; };
    CutsceneHooksSet(hooks);
  }
  void TearDown() override {
    CutsceneHooksSet({});
    CutsceneSkipPageUnload();
    CutsceneEnd();
    CutsceneReset();
    ActionSoundsClear();
    BubbleTypesClear();
    WorldInterfaceFontSet(0);
    World::TearDown();
    AudioFinal();
    AudioTestSetLoopback(0);
  }
  // Replaces the fixture's room script by one assembled from source.
  void loadRoom(const std::string& source) {
    ScriptUnload(room());
    std::string bytes, error;
    ASSERT_TRUE(VmcAssemble(source, bytes, error)) << error;
    world.folder.write("game/cut.vmc", bytes);
    room() = ScriptLoad("cut.vmc");
    ASSERT_NE(room(), 0);
    RoomScriptSet(room());
  }
  void skipPage() {
    std::string bytes, error;
    ASSERT_TRUE(VmcAssemble("code\nmain:\n  ret\n", bytes, error)) << error;
    world.folder.write("game/Bin/Interface/Game/Scripts/CutsceneSkip.vmc", bytes);
  }
  // One frame of the game: the room script, then the agents.
  void frame(uint32_t ms) {
    at(ms);
    ScriptUpdate(room());
    AgentsUpdateAll();
    AgentsUpdateOrder();
  }
  void skip() {
    CutsceneRequestSkip();
    StateUpdate();
  }
  bool recorded(const std::string& text) const {
    return std::find(records.begin(), records.end(), text) != records.end();
  }

  cutsceneHooks hooks;
  int32_t font = 0;
  int32_t captures = 0, pictures = 0, renders = 0, audioSteps = 0, pumps = 0;
  int32_t pumpsLeft = -1;  // -1: never asks to stop
  uint32_t ticks = 50000, tickStep = 1;
  double mutedSound = -1, mutedVoice = -1;
};

TEST_F(Cutscene, FlagsAndRegisteredThreads) {
  EXPECT_FALSE(CutsceneActive());
  RoutineCall("AppCutsceneBegin", {}, 0);
  EXPECT_TRUE(CutsceneActive());
  CutsceneRegisterThread(7, 1);
  CutsceneRegisterThread(7, 1);  // duplicates are kept
  EXPECT_EQ(CutscenePairCount(), 2);
  EXPECT_FALSE(CutsceneSkippingThread(7, 1));  // not skipping
  RoutineCall("AppCutsceneSkip", {}, 0);
  EXPECT_TRUE(CutsceneSkipRequested());
  RoutineCall("AppCutsceneEnd", {}, 0);
  EXPECT_FALSE(CutsceneActive());
  EXPECT_EQ(CutscenePairCount(), 0);
  EXPECT_TRUE(CutsceneSkipRequested());  // only a finished skip clears it
  // Outside a cut-scene the request waits: the pass runs no skip.
  StateUpdate();
  EXPECT_TRUE(CutsceneSkipRequested());
  EXPECT_EQ(captures, 0);
  // The loading state clears it with the threads.
  CutsceneReset();
  EXPECT_FALSE(CutsceneSkipRequested());
  // The tracker hears of the cut-scene through the query installed here.
  CutsceneBegin();
  auto tracker = std::make_unique<TDialogVOTracker>([](int32_t& x, int32_t& y) { x = y = 9; }, [] { return 5000u; });
  tracker->Queue("Bin\\Voice\\Any.wav");
  tracker->Update();
  std::string candidate, pending, current;
  tracker->GetFileNames(candidate, pending, current);
  EXPECT_EQ(candidate, "");
}

TEST_F(Cutscene, SkippedMidwayEverythingEndsWhereItWould) {
  walker("Ed", 100, 400);
  walker("Bo", 600, 500);
  walker("Cy", 100, 100);
  loadRoom(cutsceneRoom());
  frame(1000);
  frame(1100);
  frame(1200);
  // Midway: Ed and Cy are on their way, Bo speaks, three sounds play.
  agent& ed = *AgentByName("Ed");
  agent& bo = *AgentByName("Bo");
  agent& cy = *AgentByName("Cy");
  ASSERT_TRUE(ed.IsWalking());
  ASSERT_TRUE(cy.IsWalking());
  ASSERT_TRUE(bo.IsTalking());
  ASSERT_EQ(ActionSoundsCount(), 3);
  EXPECT_LT(ed.body->GetPosition().x, 900);
  EXPECT_TRUE(recorded("skipping no"));
  records.clear();
  events().clear();

  skip();
  EXPECT_EQ(captures, 1);
  EXPECT_FALSE(CutsceneActive());
  EXPECT_FALSE(CutsceneSkipping());
  EXPECT_FALSE(CutsceneSkipRequested());
  EXPECT_EQ(CutscenePairCount(), 0);
  // Walks end at their last point, also the unregistered one, whose
  // listener hears of it; the line is over and both threads went on.
  EXPECT_EQ(ed.body->GetPosition().x, 900);
  EXPECT_EQ(ed.body->GetPosition().y, 400);
  EXPECT_FALSE(ed.IsWalking());
  EXPECT_EQ(cy.body->GetPosition().x, 100);
  EXPECT_EQ(cy.body->GetPosition().y, 300);
  EXPECT_FALSE(cy.IsWalking());
  EXPECT_NE(std::find(events().begin(), events().end(), Event{10, "ONSTROLLED"}), events().end());
  EXPECT_FALSE(bo.IsTalking());
  EXPECT_FALSE(bo.body->IsTalking());
  EXPECT_TRUE(recorded("walked"));
  EXPECT_TRUE(recorded("spoke"));
  EXPECT_TRUE(recorded("skipping yes"));  // the talker, registered, while skipping
  // The one-shot sounds of the registered thread are cut; the loop plays on.
  ASSERT_EQ(ActionSoundsCount(), 1);
  // Muted while skipping, restored after.
  EXPECT_DOUBLE_EQ(mutedSound, 0.0);
  EXPECT_DOUBLE_EQ(mutedVoice, 0.0);
  EXPECT_FLOAT_EQ(AudioVolumeGetSound(), 0.8f);
  EXPECT_FLOAT_EQ(AudioVolumeGetVoice(), 0.6f);
  // Ended within 1500 ms of ticks: no overlay, and the window was pumped.
  EXPECT_EQ(renders, 0);
  EXPECT_EQ(pictures, 0);
  EXPECT_GE(pumps, 1);
}

TEST_F(Cutscene, TheOverlayShowsAfter1500msOfTicks) {
  skipPage();
  loadRoom(kLongRoom);
  frame(1000);
  ASSERT_TRUE(CutsceneActive());
  tickStep = 100;
  ticksLeft = 40;  // 40 turns of 100 ms
  skip();
  EXPECT_FALSE(CutsceneActive());
  EXPECT_EQ(pictures, 1);  // made once
  // The deadline is 1500 after the start; turns on ticks past it draw.
  EXPECT_GE(renders, 20);
  EXPECT_LE(renders, 26);
  EXPECT_NE(CutsceneSkipPage(), 0);
  EXPECT_FLOAT_EQ(AudioVolumeGetSound(), 0.8f);
}

TEST_F(Cutscene, EveryEarlyWayOutEndsTheLoopAndRestores) {
  // A room that loads, and a script the skipped one turns into nothing.
  std::string bytes, error;
  ASSERT_TRUE(VmcAssemble("code\nmain:\n  ret\n", bytes, error)) << error;
  world.folder.write("game/Bin/Rooms/Next/Scripts/Next.vmc", bytes);
  RoomCostumeFlagSet(false);
  struct Case {
    const char* what;
    bool page;
    int32_t pumpsLeft;
    const char* pendingRoom;  // asked for before the skip ("" none)
    bool unloadRoom;          // the room script goes in the first turn
    bool ends;                // the cut-scene is over afterwards
    const char* line;
  } cases[] = {
      {"no skip page", false, -1, "", false, false, "CutsceneSkip - Unable to load cutscene skip script."},
      {"the pump asks to stop", true, 3, "", false, false, nullptr},
      {"a room load that fails", true, -1, "Nowhere", false, true,
       "RoomLoad - Unable to load script \"Bin\\Rooms\\Nowhere\\Scripts\\Nowhere.vmc\"."},
      {"the room script goes", true, -1, "", true, false, nullptr},
      {"a room load that works", true, -1, "Next", false, true, nullptr},
  };
  for (const Case& c : cases) {
    CutsceneSkipPageUnload();
    std::filesystem::remove(world.folder.game() + "Bin/Interface/Game/Scripts/CutsceneSkip.vmc");
    if (c.page) skipPage();
    StateChange(worldClockState);
    loadRoom(kLongRoom);
    frame(1000);
    ASSERT_TRUE(CutsceneActive()) << c.what;
    tickStep = 200;
    ticksLeft = 1000000;  // never ends by itself
    pumps = 0;
    pumpsLeft = c.pumpsLeft;
    if (c.unloadRoom) {
      hooks.audio = [] {
        ScriptUnload(room());
        room() = 0;
        RoomScriptSet(-1);
      };
      CutsceneHooksSet(hooks);
    }
    RoomPendingSet(c.pendingRoom);
    skip();
    EXPECT_FALSE(CutsceneSkipping()) << c.what;
    EXPECT_FALSE(CutsceneSkipRequested()) << c.what;
    EXPECT_FLOAT_EQ(AudioVolumeGetSound(), 0.8f) << c.what;
    EXPECT_FLOAT_EQ(AudioVolumeGetVoice(), 0.6f) << c.what;
    EXPECT_EQ(RoomPending(), "") << c.what;
    if (c.line) {
      EXPECT_TRUE(logHas(c.line)) << c.what;
      EXPECT_EQ(StateGetCurrent(), 2) << c.what;
    }
    if (c.pumpsLeft >= 0) {
      EXPECT_EQ(pumps, c.pumpsLeft + 1) << c.what;
    }
    if (c.ends) {
      EXPECT_FALSE(CutsceneActive()) << c.what;
    }
    CutsceneEnd();
    hooks.audio = nullptr;
    CutsceneHooksSet(hooks);
  }
}

TEST_F(Cutscene, NoSkipOutsideTheGameState) {
  loadRoom(kLongRoom);
  frame(1000);
  ASSERT_TRUE(CutsceneActive());
  StateChange(2);
  CutsceneRequestSkip();
  CutsceneSkip();
  EXPECT_EQ(captures, 0);
  EXPECT_TRUE(CutsceneSkipRequested());
  EXPECT_TRUE(CutsceneActive());
}

}  // namespace
