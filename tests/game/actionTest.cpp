// Awaited actions and the game's sounds: ids for the whole run, groups that
// go when emptied, event 10 for walks with a listener only, and script
// threads that wait through "AppActionsDone" for sounds played on OpenAL
// Soft's loopback device.
#include <gtest/gtest.h>

#include <cstdlib>

#include "UntAction.h"
#include "UntGameRoutines.h"
#include "audioFixtures.h"
#include "fwkAudio.h"
#include "fwkScript.h"
#include "testSupport.h"
#include "vmcAssembler.h"

namespace {

// One call of TestEvent as the script made it; the comparison lets a test check a whole list of
// them at once.
struct Event {
  int32_t code;
  std::string name;
  bool operator==(const Event&) const = default;
};
// Script routines are plain functions without access to the fixture, so they leave their results
// in these globals, which SetUp empties for the next test.
std::vector<Event> events;
std::vector<std::string> records;
// Read through roomScript when the action code needs the script that gets its events; it stays 0
// until a test loads one.
scriptID room = 0;

scriptID roomScript() { return room; }

int32_t testRecord(scriptID s, threadID t) {
  records.push_back(ScriptParameterGetString(s, t, 1));
  return 1;
}

// Parameter 1 is the value pushed last. The listeners push $-2, the name, and then $-1, the code,
// so the code is read first here.
int32_t testEvent(scriptID s, threadID t) {
  events.push_back({ScriptParameterGetInteger(s, t, 1), ScriptParameterGetString(s, t, 2)});
  return 1;
}

class Actions : public testing::Test {
 protected:
  // The script module must be up before routines can be registered. The action list outlives a
  // single test, so it is cleared here too, though its ids go on counting.
  void SetUp() override {
    events.clear();
    records.clear();
    room = 0;
    CoreStart();
    ScriptInit();
    ScriptAppRoutineRegister("TestRecord", testRecord);
    ScriptAppRoutineRegister("TestEvent", testEvent);
    ActionRoutinesRegister(roomScript);
    ActionsClear();
  }
  // Sounds and actions go first, while the scripts they refer to still exist, and the core stops
  // last.
  void TearDown() override {
    ActionSoundsClear();
    ActionsClear();
    ScriptFinal();
    CoreStop();
  }
  // Writes the assembled bytes into the game folder, where ScriptLoad finds them by name. A failed
  // assembly is reported but does not stop the test, so callers that need the script check the id
  // for 0.
  scriptID load(const std::string& source, const std::string& name = "room.vmc") {
    std::string bytes, error;
    EXPECT_TRUE(VmcAssemble(source, bytes, error)) << error;
    folder.write("game/" + name, bytes);
    return ScriptLoad(name);
  }
  std::string log() const { return FileText(folder.dataFolder() + "results.log"); }
  TestFolder folder;
};

TEST_F(Actions, IdsLastTheRunAndGroupsGoWhenEmpty) {
  actionRef a, b, c, d;
  // Looks at the next id without using it up: the first action added then gets this very number.
  int32_t first = ActionsNextId();
  ActionAdd(1, 10, "DETECTIVE", a, "", actionKindAnimation);
  ActionAdd(1, 11, "SFX", b, "", actionKindSound);
  ActionAdd(1, 10, "DETECTIVE", c, "OnWalk", actionKindWalk);
  EXPECT_EQ(a.id, first);
  EXPECT_EQ(b.id, first + 1);
  EXPECT_EQ(c.id, first + 2);
  EXPECT_EQ(c.script, 1);
  EXPECT_EQ(c.thread, 10);
  EXPECT_EQ(ActionsGroupCount(), 2);
  // The result is a position in the list of groups. Thread 11 came second and is at 1; once thread
  // 10's group has gone it moves to 0.
  EXPECT_EQ(ActionsFindThread(1, 11), 1);
  EXPECT_EQ(ActionsCount(1, 10), 2);

  // Completing also sets the caller's reference to 0, so the same reference can't complete twice.
  // Thread 10 still has its walk and isn't done.
  ActionComplete(a);
  EXPECT_EQ(a.id, 0);
  EXPECT_FALSE(ActionsDone(1, 10));
  ActionComplete(c);
  EXPECT_TRUE(ActionsDone(1, 10));  // its group went with its last action
  EXPECT_EQ(ActionsGroupCount(), 1);
  EXPECT_EQ(ActionsFindThread(1, 11), 0);

  // A copy keeps the old id when b is set to 0, which shows that completion looks the id up in the
  // list and does not trust the reference.
  actionRef stale = b;
  ActionComplete(b);
  ActionComplete(stale);  // no longer registered: nothing
  ActionComplete(a);      // id 0: nothing
  EXPECT_EQ(ActionsGroupCount(), 0);

  // A cleared list keeps counting, so an old reference never names a new action.
  ActionAdd(2, 1, "WITNESS", d, "", actionKindSay);
  ActionsClear();
  actionRef e;
  ActionAdd(2, 1, "WITNESS", e, "", actionKindSay);
  EXPECT_EQ(e.id, d.id + 1);
  ActionComplete(d);
  EXPECT_FALSE(ActionsDone(2, 1));
}

TEST_F(Actions, DroppingCompletesNothing) {
  // The listener is loaded so that an event raised by mistake would be recorded; the empty list at
  // the end means something only because of it.
  room = load("listener OnEvent\ncode\nmain:\n  ret\nOnEvent:\n  push $-2\n  push $-1\n  callapp TestEvent\n"
              "  pop\n  pop\n  ret\n");
  actionRef walkA, walkB, walkOther, say, thread;
  ActionAdd(1, 1, "DETECTIVE", walkA, "OnA", actionKindWalk);
  ActionAdd(1, 2, "DETECTIVE", walkB, "OnB", actionKindWalk);
  ActionAdd(1, 2, "WITNESS", walkOther, "OnC", actionKindWalk);
  ActionAdd(1, 1, "DETECTIVE", say, "", actionKindSay);
  // Each thread had two actions. Dropping takes one walk from each and leaves the spoken line on
  // thread 1 and the other agent's walk on thread 2.
  ActionsDropWalks("DETECTIVE");
  EXPECT_EQ(ActionsCount(1, 1), 1);  // the line stays
  EXPECT_EQ(ActionsCount(1, 2), 1);  // the other agent's walk stays
  ActionComplete(walkA);             // dropped: nothing, no event
  ActionAdd(3, 3, "SFX", thread, "", actionKindSound);
  ActionsDropThread(3, 3);
  EXPECT_TRUE(ActionsDone(3, 3));
  ActionsDropWalks("WITNESS");
  EXPECT_EQ(ActionsGroupCount(), 1);  // thread 2's group emptied and went
  EXPECT_TRUE(events.empty());
}

TEST_F(Actions, OnlyAWalkWithAListenerRaisesEventTen) {
  room = load("listener OnEvent\ncode\nmain:\n  ret\nOnEvent:\n  push $-2\n  push $-1\n  callapp TestEvent\n"
              "  pop\n  pop\n  ret\n");
  ASSERT_NE(room, 0);
  // Of the five cases only the walk with a listener name raises an event; the others lack either
  // the name or the right kind.
  struct Case {
    int32_t kind;
    const char* listener;
    bool raises;
  } cases[] = {
      {actionKindWalk, "OnWalkEnd", true},
      {actionKindWalk, "", false},
      {actionKindAnimation, "OnWalkEnd", false},
      {actionKindSay, "OnWalkEnd", false},
      {actionKindSound, "OnWalkEnd", false},
  };
  for (const Case& c : cases) {
    events.clear();
    actionRef ref;
    ActionAdd(room, 5, "DETECTIVE", ref, c.listener, c.kind);
    ActionComplete(ref);
    // The name arrives in capitals although it was registered as OnWalkEnd.
    if (c.raises) EXPECT_EQ(events, (std::vector<Event>{{10, "ONWALKEND"}})) << c.kind;
    else EXPECT_TRUE(events.empty()) << c.kind;
    EXPECT_TRUE(ActionsDone(room, 5));
  }
}

// The routines on OpenAL Soft's loopback device: sounds end when their
// samples have been mixed.
class ActionSounds : public Actions {
 protected:
  void SetUp() override {
    // Restricts OpenAL Soft to a driver name it does not know, so no real device is opened. The
    // variable must be set before the library reads its settings, hence ahead of AudioInit.
    folder.write("alsoft.conf", "[general]\ndrivers=pallwick-none\n");
    ::setenv("ALSOFT_CONF", (folder.root() + "/alsoft.conf").c_str(), 1);
    AudioTestSetLoopback(22050);
    Actions::SetUp();
    AudioInit();
    // AudioInit reports failure through the log, which is why the core has to be started first. A
    // skip here leaves out the test body, but TearDown still runs.
    if (log().find("Error:") != std::string::npos) GTEST_SKIP() << "no loopback device";
    wavSpec spec;
    spec.data = SampleBytes(std::vector<int16_t>(2205, 4000));  // 100 ms
    folder.write("game/Bin/Sounds/Tap.wav", WavBuild(spec));
  }
  // The base class closes the listed sounds while the audio module is still up. The loopback
  // setting is reset last, so that later tests don't inherit it.
  void TearDown() override {
    Actions::TearDown();
    AudioFinal();
    AudioTestSetLoopback(0);
  }
  // Mixes until every listed sound has stopped (at most two seconds).
  void playOut() {
    std::vector<int16_t> block(1024);
    // Mixes the full 44 blocks on each call: 44 * 1024 = 45056 samples, about 2.04 seconds at
    // 22050 Hz. Tap.wav with its 2205 samples ends within the third block.
    for (int i = 0; i < 44; ++i) {
      AudioTestRender(block.data(), 1024);
      AudioUpdate();
    }
  }
};

// The forked thread plays a sound, then polls "AppActionsDone" once per pass
// and records when it is released; the listener plays looping sounds and
// stops sounds on request.
const char* const kWaiter =
    "listener OnEvent\n"
    "code\n"
    "main:\n"
    "  fork Main\n"
    "  push 0\n"
    "  push false\n"
    "  push \"Bin\\\\Sounds\\\\Tap.wav\"\n"
    "  callapp AppSoundPlay\n"
    "  pop\n"
    "  pop\n"
    "Loop:\n"
    "  push false\n"
    "  callapp AppActionsDone\n"
    "  je $1, true, Done\n"
    "  pop\n"
    "  push \"waiting\"\n"
    "  callapp TestRecord\n"
    "  pop\n"
    "  wait\n"
    "  jmp Loop\n"
    "Done:\n"
    "  push \"released\"\n"
    "  callapp TestRecord\n"
    "  pop\n"
    "  ret\n"
    "Main:\n"
    "  ret\n"
    "OnEvent:\n"
    "  je $-2, \"LOOP\", PlayLoop\n"
    "  je $-2, \"STOP\", Stop\n"
    "  je $-2, \"VOLUME\", Volume\n"
    "  ret\n"
    "PlayLoop:\n"
    "  push 0\n"
    "  push true\n"
    "  push \"Bin\\\\Sounds\\\\Tap.wav\"\n"
    "  callapp AppSoundPlay\n"
    "  pop\n"
    "  pop\n"
    "  push false\n"
    "  callapp AppActionsDone\n"
    "  je $+1, true, LoopFree\n"
    "  push \"loop waits\"\n"
    "  jmp LoopRecord\n"
    "LoopFree:\n"
    "  push \"loop free\"\n"
    "LoopRecord:\n"
    "  callapp TestRecord\n"
    "  pop\n"
    "  pop\n"
    "  pop\n"
    "  ret\n"
    "Volume:\n"  // 40 % for the sound of the event code, then its volume and status
    "  push 40\n"
    "  push $-1\n"
    "  callapp AppSoundSetVolume\n"
    "  pop\n"
    "  pop\n"
    "  push 0\n"
    "  push $-1\n"
    "  callapp AppSoundGetVolume\n"
    "  pop\n"
    "  callapp TestRecord\n"
    "  pop\n"
    "  push 0\n"
    "  push $-1\n"
    "  callapp AppSoundGetStatus\n"
    "  pop\n"
    "  callapp TestRecord\n"
    "  pop\n"
    "  ret\n"
    "Stop:\n"
    "  push 0\n"
    "  push $-1\n"
    "  callapp AppSoundStop\n"
    "  pop\n"
    "  pop\n"
    "  ret\n";

TEST_F(ActionSounds, AThreadWaitsForItsSoundUntilThePumpSeesItEnd) {
  scriptID id = load(kWaiter);
  ASSERT_NE(id, 0);
  // Loading already ran the main code up to its fork, so there are two threads, but the waiting
  // one does nothing before the first pass.
  ASSERT_EQ(ScriptThreadCount(id), 2);
  threadID waiter = ScriptThreadIdGet(id, 1);
  ScriptThreadsProcess(id);
  EXPECT_EQ(records, (std::vector<std::string>{"waiting"}));
  EXPECT_EQ(ActionsCount(id, waiter), 1);
  EXPECT_EQ(ActionSoundsCount(), 1);
  // No samples have been mixed since the start, so the sound can't have ended, however long the
  // test took.
  ActionSoundsPump();  // still playing
  ScriptThreadsProcess(id);
  EXPECT_EQ(records.back(), "waiting");
  playOut();
  ActionSoundsPump();
  EXPECT_EQ(ActionSoundsCount(), 0);
  // The pump completes the action, but the thread notices only when a pass runs it again; it then
  // records its release and ends.
  ScriptThreadsProcess(id);
  EXPECT_EQ(records.back(), "released");
  EXPECT_EQ(ScriptThreadCount(id), 1);
}

TEST_F(ActionSounds, ALoopingSoundKeepsNobodyWaiting) {
  scriptID id = load(kWaiter);
  ASSERT_NE(id, 0);
  // No pass has run yet, so the waiting thread has not played its own sound, and the loop is the
  // one sound counted below.
  ScriptEventSend(id, 1, "LOOP");
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back(), "loop free");
  EXPECT_EQ(ActionSoundsCount(), 1);
  playOut();  // a loop never stops by itself
  ActionSoundsPump();
  EXPECT_EQ(ActionSoundsCount(), 1);
}

TEST_F(ActionSounds, StoppingASoundReleasesItsThreadInTheSameCall) {
  scriptID id = load(kWaiter);
  ASSERT_NE(id, 0);
  threadID waiter = ScriptThreadIdGet(id, 1);
  ScriptThreadsProcess(id);
  ASSERT_EQ(ActionSoundsCount(), 1);
  ASSERT_FALSE(ActionsDone(id, waiter));
  // The sound's id: the only sound open is the first the module handed out.
  soundId sound = 1;
  EXPECT_EQ(AudioGetStatus(sound), audioStatusPlaying);
  // The event code carries the sound's id, which the listener reads as $-1. No pump runs before
  // the checks, so the stop itself must have completed the action.
  ScriptEventSend(id, sound, "STOP");
  EXPECT_TRUE(ActionsDone(id, waiter));
  EXPECT_EQ(ActionSoundsCount(), 0);
  ScriptThreadsProcess(id);
  EXPECT_EQ(records.back(), "released");
}

TEST_F(ActionSounds, TheVolumeIsSetOnListedSoundsOnly) {
  scriptID id = load(kWaiter);
  ASSERT_NE(id, 0);
  ScriptEventSend(id, 1, "LOOP");
  ASSERT_EQ(ActionSoundsCount(), 1);
  soundId listed = 1;
  // Opened directly and not through a script routine, so it isn't on the list of action sounds.
  soundId other = AudioOpen("Bin\\Sounds\\Tap.wav", soundCategorySound, false, 3);
  ASSERT_GT(other, listed);
  records.clear();
  ScriptEventSend(id, listed, "VOLUME");
  ScriptEventSend(id, other, "VOLUME");
  // Two values per event, volume then status. The listed sound takes the 40, while the other one
  // still reports 100.
  EXPECT_EQ(records, (std::vector<std::string>{"40", "2", "100", "3"}));
  AudioClose(other);
}

// Uses no fixture, because the names must come from GameRoutinesRegister and not from the
// registrations in SetUp. A result of 0 or more means the name was found.
TEST(ActionRoutines, AreInTheGameTable) {
  TestFolder folder;
  CoreStart();
  ScriptInit();
  GameRoutinesRegister();
  for (const char* name : {"AppActionsDone", "AppSoundPlay", "AppSoundPlayNoWait", "AppSoundPlayNoWaitLoop",
                           "AppSoundStop", "AppSoundSetVolume", "AppSoundGetVolume", "AppSoundGetStatus",
                           "AppSoundFilterLowPass", "AppSoundFilterNone"})
    EXPECT_GE(ScriptRoutineFind(name), 0) << name;
  ScriptFinal();
  CoreStop();
}

TEST_F(ActionSounds, PlayingWithoutWaiting) {
  EXPECT_EQ(SoundPlayNoWait("", 1, 1), -1);
  EXPECT_LE(SoundPlayNoWait("Bin\\Sounds\\Missing.wav", 1, 1), 0);
  EXPECT_NE(log().find("Error: SoundPlayNoWait - Unable to play sound \"Bin\\Sounds\\Missing.wav\".\r\n"),
            std::string::npos);
  soundId sound = SoundPlayNoWait("Bin\\Sounds\\Tap.wav", 1, 1);
  EXPECT_GT(sound, 0);
  // The sound is listed and still playing, yet no action was added for the thread, so it counts as
  // done at once.
  EXPECT_TRUE(ActionsDone(1, 1));
  EXPECT_EQ(ActionSoundsCount(), 1);
  playOut();
  ActionSoundsPump();
  EXPECT_EQ(ActionSoundsCount(), 0);
}

}  // namespace
