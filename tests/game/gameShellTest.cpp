// The game shell and the launcher's loop without a window system: placement,
// mode search, settings, and the loop's decisions over fake flags and ticks.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <new>

#include "UntGame.h"
#include "displaySupport.h"
#include "UntMain.h"
#include "UntRender.h"
#include "fwkGraphics.h"
#include "fwkImage.h"
#include "fwkIni.h"
#include "fwkLog.h"
#include "fwkScript.h"
#include "fwkState.h"
#include "platform.h"
#include "testSupport.h"
#include "vmcAssembler.h"

namespace {

// Tests call start() themselves instead of having SetUp do it, because some need launch parameters
// and some need files or fakes in place at a chosen moment. TearDown therefore has to cope with a
// test that never called start().
class GameShell : public ::testing::Test {
 protected:
  void start(std::vector<std::string> params = {}) {
    folder_ = std::make_unique<TestFolder>(params);
    CoreStart();
  }
  // The fakes go first, since their lambdas capture the fixture or locals of a test body that has
  // already returned. The subsystems are shut down next, and only if start() ran. The folder goes
  // last, so it still exists during the shutdown calls.
  void TearDown() override {
    MainTestSetServices({});
    PlatformTestSetApplication(nullptr);
    MainTestSetRunning(false);
    PlatformTestSetMonitors(nullptr);
    if (folder_) {
      GraphicsFinal();
      IniSettingsFree();
      StateFreeAll();
      CoreStop();
    }
    folder_.reset();
  }
  // The log is read from disk again on every call and keeps growing during a test, so a search
  // also finds lines from earlier steps. Tests that care take the text before and after and
  // compare.
  std::string logText() { return FileText(folder_->dataFolder() + "results.log"); }

  std::unique_ptr<TestFolder> folder_;
};

// --- render windows ------------------------------------------------------------

TEST(RenderPlacement, WindowedIsCentredAndFullScreenCoversTheMonitor) {
  // A windowed position is the monitor's origin plus half the spare space: 1920 + (1920 - 1280) /
  // 2 = 2240, and on the monitor left of the origin -1024 + (1024 - 800) / 2 = -912. For the
  // oversized window (800 - 1281) / 2 is -481 / 2 = -240; rounding down would give -241.
  struct Case {
    PlatformRect monitor;
    bool fullscreen;
    int w, h;
    int x, y;
    bool bordered;
  } cases[] = {
      {{0, 0, 1920, 1080}, false, 1280, 720, 320, 180, true},
      {{1920, 0, 1920, 1080}, false, 1280, 720, 2240, 180, true},
      {{0, 0, 1280, 720}, false, 1280, 720, 0, 0, true},
      {{-1024, 100, 1024, 768}, false, 800, 600, -912, 184, true},
      // A window larger than its monitor: halves truncate toward zero.
      {{0, 0, 800, 600}, false, 1281, 721, -240, -60, true},
      {{1920, 0, 1920, 1080}, true, 1920, 1080, 1920, 0, false},
  };
  for (const Case& c : cases) {
    renderPlacement p = RenderFormPlace(c.monitor, c.fullscreen, c.w, c.h);
    EXPECT_EQ(p.x, c.x) << c.monitor.x << " " << c.w;
    EXPECT_EQ(p.y, c.y) << c.monitor.x << " " << c.w;
    EXPECT_EQ(p.bordered, c.bordered);
  }
}

TEST_F(GameShell, InvalidMonitorFallsBackToThePrimaryAndSaysSo) {
  start();
  // The valid index is tried before the bad ones because the log is cumulative: the check that
  // nothing was logged could not pass after them.
  EXPECT_EQ(RenderFormMonitorChoose(1, 2, 0), 1);
  EXPECT_EQ(logText().find("SetMonitor"), std::string::npos);
  // The first row is one past the last index, the second is negative, and the third shows that
  // even index 0 is invalid when there are no monitors. Each index differs, so a log search cannot
  // be satisfied by the line of an earlier row.
  struct Case {
    int index, count;
  } cases[] = {{2, 2}, {-1, 2}, {0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(RenderFormMonitorChoose(c.index, c.count, 0), 0);
    EXPECT_NE(logText().find("Error: renderForm.SetMonitor - Invalid monitor ID \"" + std::to_string(c.index) +
                             "\".  Defaulting to primary monitor.\r\n"),
              std::string::npos);
  }
}

TEST(LauncherPicture, IsTheLaunchersSizeAndOpaque) {
  int w = 0, h = 0;
  std::vector<uint32_t> pixels = MainLauncherPicture(w, h);
  EXPECT_EQ(w, 360);
  EXPECT_EQ(h, 405);
  // The picture header below has its size written out, so a wrong pixel count must stop the test
  // here.
  ASSERT_EQ(pixels.size(), 360u * 405u);
  // The top byte is alpha. ASSERT stops at the first bad pixel instead of reporting up to 145800
  // failures.
  for (uint32_t p : pixels) ASSERT_EQ(p >> 24, 0xffu);
  // Kept for a person to look at.
  std::string ppm = "P6\n360 405\n255\n";
  // Binary PPM wants three bytes per pixel in the order red, green, blue, so 0xFF102030 is written
  // as 10 20 30 and the alpha is dropped.
  for (uint32_t p : pixels) {
    ppm += static_cast<char>((p >> 16) & 0xff);
    ppm += static_cast<char>((p >> 8) & 0xff);
    ppm += static_cast<char>(p & 0xff);
  }
  // The file is only an aid for viewing; if it cannot be opened, the test still passes.
  if (FILE* f = std::fopen((TestArtefactFolder() + "launcher.ppm").c_str(), "wb")) {
    std::fwrite(ppm.data(), 1, ppm.size(), f);
    std::fclose(f);
  }
}

// --- mode search -----------------------------------------------------------------

struct ModeCase {
  std::vector<displayMode> modes;
  displayMode wanted, desktop;
  int32_t width, height;
  // Null means that no mode is found, which goes with an expected size of 0 by 0.
  const char* found;
};

TEST_F(GameShell, ModeSearchFallsBackInItsOrder) {
  start({"-trace"});
  std::vector<displayMode> listed;
  PlatformFakeMonitors b;
  b.count = [] { return 1; };
  b.device = [](int m) { return m == 0; };
  // The fake answers from whatever list the current case has put into listed, and returns false
  // for an index outside it.
  b.mode = [&listed](int, int n, PlatformVideoMode& out) {
    if (n < 0 || static_cast<size_t>(n) >= listed.size()) return false;
    const displayMode& d = listed[static_cast<size_t>(n)];
    out = PlatformVideoMode{d.width, d.height, d.bitsPerPixel};
    return true;
  };
  PlatformTestSetMonitors(&b);
  const displayMode ini{1600, 900, 32, 0}, desktop{1920, 1080, 32, 0};
  // Each row removes the match of the row before, so the search has to go one step further: ini,
  // desktop, 1280x720, 800x600, nothing. The third and fourth rows also list a wanted size at 16
  // bits, which must not count as a match for 32. In the last row 1024x768 is present but is none
  // of the four sizes, so it is not taken.
  ModeCase cases[] = {
      {{{1920, 1080, 32, 0}, {1600, 900, 32, 0}}, ini, desktop, 1600, 900, "Found INI resolution."},
      {{{1920, 1080, 32, 0}, {1280, 720, 32, 0}}, ini, desktop, 1920, 1080, "Found desktop resolution."},
      {{{1280, 720, 32, 0}, {1600, 900, 16, 0}}, ini, desktop, 1280, 720, "Found designed resolution."},
      {{{800, 600, 32, 0}, {1280, 720, 16, 0}}, ini, desktop, 800, 600, "Found basic fallback resolution."},
      {{{1024, 768, 32, 0}}, ini, desktop, 0, 0, nullptr},
  };
  for (const ModeCase& c : cases) {
    listed = c.modes;
    // The modes are enumerated again for each case, so that the search works on the list just
    // swapped in.
    GraphicsMonitorsEnumerate();
    // Only the text added after this length belongs to the current search; without the cut, a line
    // from an earlier case could satisfy the checks.
    std::string before = logText();
    displayMode m = GameFindDisplayMode(0, c.wanted, c.desktop);
    std::string added = logText().substr(before.size());
    EXPECT_EQ(m.width, c.width);
    EXPECT_EQ(m.height, c.height);
    EXPECT_NE(added.find("GameInitDisplay - Searching for 1600x900 ini resolution.\r\n"), std::string::npos);
    // When nothing is found there is no "Found" line to look for, so the check is that the search
    // got as far as its last step.
    if (c.found) EXPECT_NE(added.find(std::string("GameInitDisplay - ") + c.found + "\r\n"), std::string::npos);
    else EXPECT_NE(added.find("GameInitDisplay - Searching for 800x600 basic fallback resolution.\r\n"),
                   std::string::npos);
  }
}

TEST_F(GameShell, DesktopModeDefaultsWhenUnreadable) {
  start();
  // The desktop mode as the platform's monitors answer it.
  auto desktop = [](std::function<bool(int, PlatformVideoMode&)> answer) {
    PlatformFakeMonitors monitors;
    monitors.desktopMode = std::move(answer);
    PlatformTestSetMonitors(&monitors);
  };
  desktop([](int, PlatformVideoMode&) { return false; });
  displayMode m;
  EXPECT_FALSE(GameDesktopMode(0, m));
  EXPECT_EQ(m.width, 1280);
  EXPECT_EQ(m.height, 720);
  EXPECT_EQ(m.bitsPerPixel, 32);
  // Here the query succeeds but reports a width of 0. One zero dimension is enough to reject the
  // whole mode, including its usable height of 1080.
  desktop([](int, PlatformVideoMode& out) {
    out = PlatformVideoMode{0, 1080, 32};
    return true;
  });
  EXPECT_FALSE(GameDesktopMode(0, m));
  EXPECT_EQ(m.width, 1280);
  desktop([](int, PlatformVideoMode& out) {
    out = PlatformVideoMode{2560, 1440, 32};
    return true;
  });
  EXPECT_TRUE(GameDesktopMode(0, m));
  EXPECT_EQ(m.width, 2560);
}

// --- settings ------------------------------------------------------------------------

TEST_F(GameShell, SettingsDefaultsWithoutAFile) {
  start();
  GameSettingsLoad();
  GameSettingsRead();
  // Several defaults are not zero, so a setting that is missing from the file must not simply be
  // read as 0.
  struct Case {
    gameSetting which;
    int32_t value;
  } cases[] = {{gameSetting::Configured, 0},   {gameSetting::ControlMode, 1},       {gameSetting::Hand, 2},
               {gameSetting::ShowPointer, 1},  {gameSetting::ShowFlyovers, 1},      {gameSetting::ShowTips, 1},
               {gameSetting::ShowHotspots, 1}, {gameSetting::ShowSpeechBubbles, 1}, {gameSetting::SpeechBubbleSpeed, 100}};
  for (const Case& c : cases) EXPECT_EQ(GameSettingGet(c.which), c.value) << static_cast<int>(c.which);
  EXPECT_TRUE(GameListGet(gameList::Achievements).empty());
}

TEST_F(GameShell, SettingsAreReadAndWrittenBack) {
  start();
  // Ini text ends its lines with CR LF.
  folder_->write("user/Pallwick/settings.dat",
                 "[Controls]\r\nConfigured=Yes\r\nHand=1\r\nShow Tips=No\r\n"
                 "[Audio]\r\nSpeech Bubble Speed=250\r\n"
                 "[Achievements]\r\nCount=3\r\nAchievement1=First\r\nAchievement2=\r\nAchievement3=Third\r\n"
                 "[Special Features]\r\nCount=2147483647\r\nSpecialFeature1=Art\r\nSpecialFeature2=Music\r\n");
  GameSettingsLoad();
  auto t0 = std::chrono::steady_clock::now();
  GameSettingsRead();
  // A hostile Count is capped by the section's keys: no billions of look-ups.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  EXPECT_TRUE(GameSettingGetBool(gameSetting::Configured));
  EXPECT_EQ(GameSettingGet(gameSetting::Hand), 1);
  EXPECT_FALSE(GameSettingGetBool(gameSetting::ShowTips));
  EXPECT_EQ(GameSettingGet(gameSetting::SpeechBubbleSpeed), 250);
  // The count says three, but the empty second entry is dropped and the order of the others is
  // kept. Saving numbers the list afresh, which is why Third is later expected as Achievement2.
  EXPECT_EQ(GameListGet(gameList::Achievements), (std::vector<std::string>{"First", "Third"}));
  EXPECT_EQ(GameListGet(gameList::SpecialFeatures), (std::vector<std::string>{"Art", "Music"}));

  // The file had no Collectibles section, so saving has to create it along with its first key.
  GameListAdd(gameList::Collectibles, "Coin");
  GameSettingSet(gameSetting::ShowTips, 1);
  GameSettingsSave();
  IniSettingsSave();
  std::string text = folder_->read("user/Pallwick/settings.dat");
  // Fullscreen was not in the file that was loaded, yet it is expected here: saving also writes
  // settings that are still at their defaults.
  for (const char* line : {"Show Tips=Yes", "Configured=Yes", "Fullscreen=No", "[Collectibles]", "Collectible1=Coin",
                           "Achievement1=First", "Achievement2=Third", "Speech Bubble Speed=250"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // The lists keep their order through another run.
  IniSettingsFree();
  GameSettingsLoad();
  GameSettingsRead();
  // The list already held these two entries before the second read, so reading must replace a
  // list; appending would give four.
  EXPECT_EQ(GameListGet(gameList::Achievements), (std::vector<std::string>{"First", "Third"}));
  EXPECT_EQ(GameListGet(gameList::Collectibles), (std::vector<std::string>{"Coin"}));
}

// --- quit requests and frames ----------------------------------------------------------

void registerStates(std::vector<stateId> ids) {
  // An empty enter handler makes a state known without bringing in the real page behind it.
  for (stateId id : ids) StateSetEnter(id, [](stateId) {});
}

TEST_F(GameShell, QuitRequestGoesToTheQuitPageOnce) {
  start();
  registerStates({2, 3, 16, 17});
  StateChange(3);
  // False means the game goes on: the first request only switches to the quit page, and a second
  // one made on that page changes nothing.
  EXPECT_FALSE(GameQuitRequest());
  EXPECT_EQ(StateGetCurrent(), 17);
  EXPECT_FALSE(GameQuitRequest());
  EXPECT_EQ(StateGetCurrent(), 17);
  // In these two states a request is granted at once, and the next frame returns false, which is
  // what ends the loop.
  for (stateId end : {16, 2}) {
    StateChange(end);
    EXPECT_TRUE(GameQuitRequest());
    EXPECT_FALSE(GameFrame());
  }
}

TEST_F(GameShell, FrameWithoutVSyncSleepsOutTenMilliseconds) {
  start();
  int updates = 0;
  StateSetUpdate(3, [&updates] { ++updates; });
  StateChange(3);
  GameTestSetPacing(0, true);  // vsync wanted, none in effect (no context)
  // The test takes two clocks: std::clock for processor time used and steady_clock for time
  // elapsed. Comparing them tells a sleeping frame from a spinning one.
  std::clock_t cpu0 = std::clock();
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(GameFrame());
  auto wall = std::chrono::steady_clock::now() - t0;
  double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
  EXPECT_EQ(updates, 10);
  // Ten frames of 10 ms make 100 ms; the limit of 90 leaves 1 ms per frame for timer rounding.
  // Waiting in a busy loop would cost about the same in processor time, well above the 40 allowed
  // below.
  EXPECT_GE(wall, std::chrono::milliseconds(90));
  // A sleep, not a spin: the frames cost far less CPU than wall time.
  EXPECT_LT(cpuMs, 40.0);
}

// --- the loop's decisions ---------------------------------------------------------------

class LoopDecisions : public GameShell {
 protected:
  // Sets up a running loop in state 3 whose surroundings are all fakes: the tests flip the flags
  // and the tick, call MainLoopPass, and read the counters.
  void SetUp() override {
    start();
    registerStates({3, 17});
    StateChange(3);
    PlatformFakeApplication application;
    application.minimized = [this] { return minimized; };
    application.active = [this] { return active; };
    application.keepAwake = [this] { ++nudges; };
    application.eventsWait = [this](uint32_t ms) { waits.push_back(ms); };
    PlatformTestSetApplication(&application);
    mainLoopServices s;
    s.gameFrame = [this] {
      ++frames;
      return true;
    };
    // Switches to the quit page and refuses to end, as the real request does from an ordinary
    // state, so a handled close shows up both in the counter and in the current state.
    s.gameQuitRequest = [this] {
      ++quitRequests;
      StateChange(17);
      return false;
    };
    s.processMessages = [this] { ++pumps; };
    MainTestSetServices(s);
    MainTestSetRunning(true);
    // From here time moves only when a test changes tick. State 3 was entered before this source
    // was installed, so tests compare differences of its clock and not absolute values.
    PlatformTestSetTickSource([this] { return tick; });
  }
  bool minimized = false, active = true;
  int frames = 0, quitRequests = 0, pumps = 0, nudges = 0;
  // One entry per rest, holding the longest time in milliseconds that the loop asked to wait.
  std::vector<uint32_t> waits;
  uint32_t tick = 50000;
};

// The pump GameInit installs processes the window messages before each
// object of a script is read and again before each is compiled.
TEST_F(LoopDecisions, ScriptLoadsPumpTheWindowBetweenObjects) {
  ScriptInit();
  MainEventsAttach();  // the launcher's pump reaches the shell through the render module
  ScriptLoadPumpSet(GameLoadPump);
  std::string bytes, error;
  ASSERT_TRUE(VmcAssemble("object Color A\nend\nobject Color B\nend\nobject Color C\nend\ncode\n  ret\n", bytes,
                          error))
      << error;
  folder_->write("game/pumped.vmc", bytes);
  // Only pumps made during the load are to be counted. Three objects, each pumped before reading
  // and before compiling, give 6.
  pumps = 0;
  scriptID id = ScriptLoad("pumped.vmc");
  EXPECT_NE(id, 0);
  EXPECT_EQ(pumps, 6);
  ScriptLoadPumpSet(nullptr);
  MainEventsDetach();
  ScriptFinal();
}

// A frame that runs out of memory ends the loop as a fatal error, with one
// line, instead of ending the process.
TEST_F(LoopDecisions, AFrameOutOfMemoryIsAFatalError) {
  mainLoopServices s;
  // The fatal error moves the game to state 2, which the fixture has not registered.
  StateSetUpdate(2, [] {});
  s.gameFrame = []() -> bool { throw std::bad_alloc(); };
  s.processMessages = [] {};
  MainTestSetServices(s);
  EXPECT_TRUE(MainLoopPass());
  EXPECT_EQ(StateGetCurrent(), 2u);
  EXPECT_NE(logText().find("Error: MainRun - Out of memory.  The game ends.\r\n"), std::string::npos) << logText();
}

// Minimised, a pass draws nothing and rests until the next window event, a
// short while at most, before its pump; the pass after the restore draws at
// once, without resting.
TEST_F(LoopDecisions, MinimisedPassesRestAndTheRestoreDrawsAtOnce) {
  minimized = true;
  // False means that the loop goes on, even though the pass drew nothing.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(MainLoopPass());
  EXPECT_EQ(frames, 0);
  ASSERT_EQ(waits.size(), 3u);
  // A wait of 0 would turn the minimised loop into a busy one, and the upper limit keeps it
  // pumping messages at least about ten times a second.
  for (uint32_t ms : waits) {
    EXPECT_GT(ms, 0u);
    EXPECT_LE(ms, 100u);
  }
  EXPECT_EQ(pumps, 3);
  minimized = false;
  EXPECT_FALSE(MainLoopPass());
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(waits.size(), 3u);
  // Inactive but visible: frames go on, nobody rests.
  active = false;
  MainLoopPass();
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(waits.size(), 3u);
}

TEST_F(LoopDecisions, MinimisedPausesAndRunsNoFrame) {
  minimized = true;
  EXPECT_FALSE(MainLoopPass());
  EXPECT_TRUE(MainIsPaused());
  EXPECT_TRUE(StateIsPaused());
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(pumps, 1);
  // A close request waits while minimised.
  MainFormClose();
  MainLoopPass();
  EXPECT_EQ(quitRequests, 0);
  EXPECT_TRUE(MainCloseRequested());
  minimized = false;
  // The first pass after the restore handles the waiting close in place of a frame, so the frame
  // count stays at 0.
  MainLoopPass();
  EXPECT_EQ(quitRequests, 1);
  EXPECT_EQ(frames, 0);
  EXPECT_FALSE(MainIsPaused());
}

TEST_F(LoopDecisions, InactiveKeepsFramesRunningWithTheClockStopped) {
  active = false;
  MainLoopPass();
  MainLoopPass();
  EXPECT_EQ(frames, 2);
  EXPECT_TRUE(MainIsPaused());
  uint32_t t = StateGetTime(3);
  tick += 500;
  EXPECT_EQ(StateGetTime(3), t);
  active = true;
  MainLoopPass();
  EXPECT_FALSE(MainIsPaused());
  tick += 500;
  // A total of 1000 ms has gone by, but the first 500 fell into the pause, so the clock shows only
  // the second half.
  EXPECT_EQ(StateGetTime(3), t + 500);
}

TEST_F(LoopDecisions, SecondCloseIsRefusedToo) {
  // False refuses the window's own closing; the call merely leaves a request for the next pass.
  // Two calls before that pass still make a single request.
  EXPECT_FALSE(MainFormClose());
  EXPECT_FALSE(MainFormClose());
  EXPECT_TRUE(MainCloseRequested());
  MainLoopPass();
  EXPECT_EQ(quitRequests, 1);
  EXPECT_FALSE(MainCloseRequested());
  // The pass that took the request drew no frame, so this one produces the first.
  MainLoopPass();
  EXPECT_EQ(frames, 1);
}

TEST_F(LoopDecisions, ResumeRestartsThePausedStateEvenAfterAChange) {
  active = false;
  MainLoopPass();  // pauses state 3
  EXPECT_EQ(MainPausedState(), 3);
  MainFormClose();
  MainLoopPass();  // the quit page (17) while paused
  EXPECT_EQ(StateGetCurrent(), 17);
  active = true;
  MainLoopPass();
  // The current state is 17, but the loop resumes the state it remembered when it paused. Resuming
  // the current one instead would leave the clock of state 3 standing after the player returns to
  // it.
  EXPECT_FALSE(StateIsPausedState(3));
  StateChange(3);  // "Don't quit": the in-game clock runs again
  uint32_t t = StateGetTime(3);
  tick += 100;
  EXPECT_EQ(StateGetTime(3), t + 100);
}

TEST_F(LoopDecisions, AStateAlreadyPausedStaysPaused) {
  // This pause does not come from the loop. The loop may undo only a pause it made itself, so
  // regaining focus clears its own flag and leaves the state paused.
  StatePause();
  active = false;
  MainLoopPass();
  active = true;
  MainLoopPass();
  EXPECT_FALSE(MainIsPaused());
  EXPECT_TRUE(StateIsPaused());
}

TEST_F(LoopDecisions, KeepAwakeEveryTenSeconds) {
  tick = 5000;  // less than ten seconds of uptime: no nudge yet
  MainLoopPass();
  EXPECT_EQ(nudges, 0);
  tick = 10001;
  MainLoopPass();
  EXPECT_EQ(nudges, 1);
  // Now exactly 10000 ms have passed since the nudge at 10001, which is not enough: the interval
  // must be exceeded, as the extra millisecond below shows.
  tick += 10000;
  MainLoopPass();
  EXPECT_EQ(nudges, 1);
  tick += 1;
  MainLoopPass();
  EXPECT_EQ(nudges, 2);
  active = false;
  // Twice the interval has passed, but an inactive game does not keep the machine awake.
  tick += 20000;
  MainLoopPass();
  EXPECT_EQ(nudges, 2);
}

TEST_F(LoopDecisions, LoopEndsWhenTheFrameSaysSo) {
  mainLoopServices s;  // the fake application: not minimised, active
  // The two results have opposite senses: a frame returns false to stop, and the pass then returns
  // true to say the loop is over.
  s.gameFrame = [] { return false; };
  s.processMessages = [] {};
  MainTestSetServices(s);
  EXPECT_TRUE(MainLoopPass());
}

// SIGINT and SIGTERM are no close request: the loop ends at once, without the
// quit page and without another frame, whatever else is waiting, and says so
// once in the log.
TEST_F(LoopDecisions, ATerminationSignalEndsTheLoopWithoutTheQuitPage) {
  struct Case {
    int signal;
    bool minimized;
    const char* line;
  } cases[] = {
      {SIGTERM, false, "MainRun - SIGTERM received: the game ends as after a confirmed quit."},
      {SIGINT, true, "MainRun - SIGINT received: the game ends as after a confirmed quit."},
  };
  for (const Case& c : cases) {
    // The previous row ended the loop, so the running flag, the state, the counters and the signal
    // are all put back before each row.
    MainTestSetRunning(true);
    StateChange(3);
    frames = quitRequests = 0;
    PlatformTestSetTerminationSignal(0);
    // An ordinary pass comes first and draws one frame. The count must still be 1 after the
    // signal, which proves that no further frame ran.
    EXPECT_FALSE(MainLoopPass());
    EXPECT_EQ(frames, 1);
    MainFormClose();  // a close is waiting as well
    // The flag keeps this value into the next row, whose first pass has to draw a frame, so a
    // minimised row has to come last.
    minimized = c.minimized;
    PlatformTestSetTerminationSignal(c.signal);
    EXPECT_TRUE(MainLoopPass()) << c.line;
    // A second pass must give the same answer without writing the log line again.
    EXPECT_TRUE(MainLoopPass()) << c.line;
    EXPECT_EQ(frames, 1) << c.line;
    EXPECT_EQ(quitRequests, 0) << c.line;
    EXPECT_EQ(StateGetCurrent(), 3) << c.line;
    std::string log = logText();
    size_t at = log.find(std::string(c.line) + "\r\n");
    EXPECT_NE(at, std::string::npos) << c.line;
    // The search starts one character after the first hit, so it can only find a repetition.
    EXPECT_EQ(log.find(c.line, at + 1), std::string::npos) << "logged once: " << c.line;
  }
}

}  // namespace

// --- the window icon -----------------------------------------------------------------------

// The icon file read back as the windows get it: every entry in file order,
// straight alpha, transparent pixels black; damaged entries are left out.
TEST(MainIcon, EveryEntryOfTheIconFileInOrderWithStraightAlpha) {
  TestFolder folder;
  CoreStart();
  imageData* list = nullptr;
  for (int side : {16, 32, 48}) {
    imageData* r = ImageAdd(list);
    ImageAllocate(r, side, side);
    r->sourceBits = 24;
    r->maskAlpha = 1;  // an icon's record: its alpha is the mask's
    r->loaded = 1;
    // The left quarter is transparent but carries a colour, and the rest is opaque with the side
    // length as its colour. This makes each entry recognisable and shows whether hidden colour is
    // cleared.
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        r->pixels[size_t(y) * size_t(side) + size_t(x)] = x < side / 4 ? 0x00123456u : 0xFF000000u | uint32_t(side);
  }
  ImageSaveICO(folder.game() + "/icon.ico", list);
  ImageFree(list);
  ImageOpen("icon.ico", list);
  std::vector<PlatformIconImage> icon = MainIconImages(list);
  // The list is freed before the checks, so the icon images must hold pixels of their own.
  ImageFree(list);
  ASSERT_EQ(icon.size(), 3u);
  for (size_t i = 0; i < icon.size(); ++i) {
    // Sides of 16, 32 and 48 are expected at positions 0, 1 and 2, which pins the file order.
    int side = 16 * int(i + 1);
    SCOPED_TRACE(side);
    EXPECT_EQ(icon[i].width, side);
    EXPECT_EQ(icon[i].height, side);
    ASSERT_EQ(icon[i].pixels.size(), size_t(side) * size_t(side));
    // This pixel was stored as 0x00123456; its colour must be gone, not just its alpha.
    EXPECT_EQ(icon[i].pixels[0], 0u);
    // The last pixel of the third row lies in the opaque part: for side 16 that is index 47, with
    // the value 0xFF000010.
    EXPECT_EQ(icon[i].pixels[size_t(side) * 2 + size_t(side) - 1], 0xFF000000u | uint32_t(side));
  }
  // A file that is no icon gives the error picture: no icon at all.
  folder.write("game/broken.ico", "not an icon");
  ImageOpen("broken.ico", list);
  EXPECT_TRUE(MainIconImages(list).empty());
  ImageFree(list);
  // A null list is valid input and gives no images.
  EXPECT_TRUE(MainIconImages(nullptr).empty());
  CoreStop();
}
