// Displays, monitors and modes over fake monitors of the platform driver: no window
// system is needed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fwkGraphics.h"
#include "fwkLog.h"
#include "testSupport.h"

namespace {

// Monitors with their modes in enumeration order, and what mode changes answer.
struct FakeMonitors {
  // The outer index is the monitor and the inner one the mode number, so an entry's place here is
  // the number that code under test sees.
  std::vector<std::vector<displayMode>> modes;
  std::vector<bool> devices;  // empty: every monitor has a device
  // Both answers are read when a call comes in, so a test can change them after start().
  int32_t setResult = 0;
  int32_t restoreResult = 0;
  // Pairs of monitor and mode number in call order, kept even when setResult makes the change
  // fail.
  std::vector<std::pair<int32_t, int32_t>> setCalls;
  int restoreCalls = 0;

  // The callbacks capture this and read the fields at each call. The FakeMonitors must therefore
  // stay at one address while they are installed, and edits to its fields take effect at once.
  PlatformFakeMonitors backend() {
    PlatformFakeMonitors b;
    b.count = [this] { return static_cast<int>(modes.size()); };
    // The range check comes first because devices is indexed without a check of its own: once it
    // is not empty it needs an entry for each monitor.
    b.device = [this](int m) {
      if (m < 0 || static_cast<size_t>(m) >= modes.size()) return false;
      return devices.empty() || devices[static_cast<size_t>(m)];
    };
    // False for the first number past the list is how an enumeration ends; out is written only on
    // success.
    b.mode = [this](int m, int n, PlatformVideoMode& out) {
      if (m < 0 || static_cast<size_t>(m) >= modes.size() || n < 0) return false;
      const std::vector<displayMode>& list = modes[static_cast<size_t>(m)];
      if (static_cast<size_t>(n) >= list.size()) return false;
      const displayMode& d = list[static_cast<size_t>(n)];
      // Just these three fields are handed over, so the modeNumber of a listed mode never reaches
      // the code under test.
      out = PlatformVideoMode{d.width, d.height, d.bitsPerPixel};
      return true;
    };
    b.setResolution = [this](int m, int n) {
      setCalls.push_back({m, n});
      return setResult;
    };
    b.restoreDesktop = [this] {
      ++restoreCalls;
      return restoreResult;
    };
    return b;
  }
};

// The last field stays 0 because the mode's number comes from its place in the list.
displayMode M(int32_t w, int32_t h, int32_t bits) { return {w, h, bits, 0}; }

class GraphicsModes : public ::testing::Test {
 protected:
  // The order matters: the folder with its params must exist before CoreStart, and the fake must
  // be filled and installed before GraphicsInit, or initialisation would ask the real monitors.
  void start(std::vector<std::vector<displayMode>> modes, std::vector<std::string> params = {}) {
    folder_ = std::make_unique<TestFolder>(params);
    CoreStart();
    fake_.modes = std::move(modes);
    PlatformFakeMonitors b = fake_.backend();
    PlatformTestSetMonitors(&b);
    GraphicsInit();
  }
  // Undoes start() in reverse. One test also calls it by hand, so it has to cope with a second
  // run: folder_ is null by then and CoreStop is skipped.
  void TearDown() override {
    GraphicsFinal();
    PlatformTestSetMonitors(nullptr);
    if (folder_) CoreStop();
    folder_.reset();
  }
  // Rereads the whole log. Tests that want only new text keep the earlier copy and cut off its
  // length.
  std::string logText() { return FileText(folder_->dataFolder() + "results.log"); }
  // Gives "800x600x32#0 " for a mode, with the mode number after #. The blank follows the last
  // mode too, so expected strings end in one.
  static std::string sizes(const std::vector<displayMode>& list) {
    std::string out;
    for (const displayMode& m : list)
      out += std::to_string(m.width) + "x" + std::to_string(m.height) + "x" + std::to_string(m.bitsPerPixel) +
             "#" + std::to_string(m.modeNumber) + " ";
    return out;
  }

  // Set by start() and cleared by TearDown; a non-null pointer means the core is running.
  std::unique_ptr<TestFolder> folder_;
  FakeMonitors fake_;
};

// The order is not that of a sort by width: in the first case such a sort would put 800x900
// second, yet it is expected last. In the last case three modes are dropped before 640x480x16,
// which still keeps number 3.
TEST_F(GraphicsModes, InsertionIsThreeScansNotASort) {
  struct Case {
    std::vector<displayMode> enumerated;
    std::string all;
  } cases[] = {
      // 800x900 after [800x600, 1024x768]: the height scan runs past 1024x768.
      {{M(800, 600, 32), M(1024, 768, 32), M(800, 900, 32)}, "800x600x32#0 1024x768x32#1 800x900x32#2 "},
      {{M(1024, 768, 32), M(800, 600, 32), M(640, 480, 16)}, "640x480x16#2 800x600x32#1 1024x768x32#0 "},
      // Bits decide among equal sizes.
      {{M(800, 600, 32), M(800, 600, 16)}, "800x600x16#1 800x600x32#0 "},
      // Below 640 x 480 x 16 is dropped, but numbers keep counting.
      {{M(320, 200, 32), M(640, 480, 8), M(640, 400, 32), M(640, 480, 16)}, "640x480x16#3 "},
  };
  for (const Case& c : cases) {
    // Each case needs its own initialisation with a new list, hence the TearDown call that closes
    // the round. GoogleTest runs TearDown once more after the loop.
    start({c.enumerated});
    EXPECT_EQ(sizes(GraphicsMonitorModes(0, false)), c.all);
    TearDown();
  }
}

TEST_F(GraphicsModes, RefreshVariantsCollapseToTheLastEnumerated) {
  start({{M(1280, 720, 32), M(1280, 720, 32), M(1920, 1080, 32), M(1280, 720, 32)}});
  // A mode equal to one already listed goes in front of it, so the three 1280x720 modes stand as
  // 3, 1, 0.
  EXPECT_EQ(sizes(GraphicsMonitorModes(0, false)), "1280x720x32#3 1280x720x32#1 1280x720x32#0 1920x1080x32#2 ");
  // With true, the first of each equal group stays, here number 3 of the group 3, 1, 0.
  EXPECT_EQ(sizes(GraphicsMonitorModes(0, true)), "1280x720x32#3 1920x1080x32#2 ");
}

TEST_F(GraphicsModes, FindModeAndModeTextCheckTheirIndices) {
  start({{M(800, 600, 32), M(1280, 720, 32)}, {M(1920, 1080, 32)}});
  EXPECT_EQ(GraphicsMonitorCount(), 2);
  // The index is a place in the ordered list, modeNumber a place in the enumeration. Both are 1
  // here because the modes were enumerated in ascending order.
  EXPECT_EQ(GraphicsMonitorFindModeIndex(0, 1280, 720, 32), 1);
  EXPECT_EQ(GraphicsMonitorFindMode(0, 1280, 720, 32).modeNumber, 1);
  EXPECT_EQ(GraphicsMonitorFindModeIndex(1, 1920, 1080, 32), 0);
  // Width and height match but the depth does not: all three must.
  EXPECT_EQ(GraphicsMonitorFindModeIndex(0, 1280, 720, 24), -1);
  // One below the range, the first past the two monitors, and one far outside.
  for (int32_t bad : {-1, 2, 99}) {
    EXPECT_EQ(GraphicsMonitorFindModeIndex(bad, 800, 600, 32), -1) << bad;
    // Width 0 is how a returned mode says that nothing was found.
    EXPECT_EQ(GraphicsMonitorFindMode(bad, 800, 600, 32).width, 0) << bad;
    EXPECT_EQ(GraphicsMonitorModeText(bad, 0), "") << bad;
  }
  EXPECT_EQ(GraphicsMonitorModeText(0, 1), "1280x720 32-bit color");
  // Monitor 0 has two modes, so 2 is the first index past the end.
  EXPECT_EQ(GraphicsMonitorModeText(0, 2), "");
  EXPECT_EQ(GraphicsMonitorModeText(0, -1), "");
}

TEST_F(GraphicsModes, NoMonitorsAtAll) {
  // With an empty list even monitor 0 is out of range, and asking for it must give the not-found
  // answers.
  start({});
  EXPECT_EQ(GraphicsMonitorCount(), 0);
  EXPECT_EQ(GraphicsMonitorFindModeIndex(0, 1280, 720, 32), -1);
  EXPECT_EQ(GraphicsMonitorGetMode(0, 0).width, 0);
}

TEST_F(GraphicsModes, SetResolutionMessages) {
  start({{M(1280, 720, 32)}, {M(800, 600, 32)}});
  // Set after start() on purpose: the device callback reads it live. Monitor 1 exists without a
  // device and monitor 5 does not exist; both give the same message.
  fake_.devices = {true, false};
  struct Case {
    int32_t monitor, number, result;
    const char* line;
  } cases[] = {
      {0, 0, 0, nullptr},
      {0, 0, 1, "Error: GraphicsMonitorSetResolution - Restart needed to set resolution on monitor 0."},
      {0, 0, -1, "Error: GraphicsMonitorSetResolution - Resolution change failed on monitor 0."},
      {0, 0, -2, "Error: GraphicsMonitorSetResolution - Invalid resolution specified for monitor 0."},
      {0, 0, -4, "Error: GraphicsMonitorSetResolution - Bad flags encountered setting resolution on monitor 0."},
      {0, 0, -5,
       "Error: GraphicsMonitorSetResolution - Bad parameter encountered setting resolution on monitor 0."},
      {0, 0, -3, nullptr},
      {0, 0, 7, nullptr},
      {1, 0, 0, "Error: GraphicsMonitorSetResolution - Unable to enumerate device name for monitor 1."},
      {5, 0, 0, "Error: GraphicsMonitorSetResolution - Unable to enumerate device name for monitor 5."},
      {0, 3, 0, "Error: GraphicsMonitorSetResolution - Unable to enumerate display settings for monitor 0."},
  };
  for (const Case& c : cases) {
    fake_.setResult = c.result;
    // The log keeps growing over the cases, so only the text past its former length belongs to
    // this call.
    std::string before = logText();
    bool ok = GraphicsMonitorSetResolution(c.monitor, c.number);
    std::string added = logText().substr(before.size());
    // The last three cases have result 0 but stop at the device or mode lookup, so a zero result
    // alone does not mean success. Results -3 and 7 fail without a line.
    EXPECT_EQ(ok, c.result == 0 && c.line == nullptr) << c.result;
    if (c.line) EXPECT_NE(added.find(std::string(c.line) + "\r\n"), std::string::npos) << added;
    else EXPECT_EQ(added, "") << c.result;
  }
}

TEST_F(GraphicsModes, RestoreDesktopMessages) {
  // Result -5 returns false without a message here, unlike in GraphicsMonitorSetResolution, which
  // has a line for it.
  start({{M(1280, 720, 32)}});
  struct Case {
    int32_t result;
    const char* line;
  } cases[] = {
      {0, nullptr},
      {1, "Error: GraphicsMonitorsRestoreDesktop - Restart needed to set resolution."},
      {-1, "Error: GraphicsMonitorsRestoreDesktop - Resolution change failed."},
      {-2, "Error: GraphicsMonitorsRestoreDesktop - Invalid resolution specified."},
      {-4, "Error: GraphicsMonitorsRestoreDesktop - Bad flags encountered setting resolution."},
      {-5, nullptr},
  };
  for (const Case& c : cases) {
    fake_.restoreResult = c.result;
    std::string before = logText();
    EXPECT_EQ(GraphicsMonitorsRestoreDesktop(), c.result == 0);
    std::string added = logText().substr(before.size());
    // Comparing from "Error" to the end skips what the log puts before the message and also shows
    // that nothing follows it.
    if (c.line) EXPECT_EQ(added.substr(added.find("Error")), std::string(c.line) + "\r\n");
    else EXPECT_EQ(added, "");
  }
}

TEST_F(GraphicsModes, FullScreenSwitchesEachDisplaysMonitor) {
  start({{M(800, 600, 32), M(1280, 720, 32)}});
  displayId id = GraphicsDisplayAdd(0, "Primary", 0);
  // The found mode carries modeNumber 1, which the switch to full screen later hands to
  // setResolution.
  GraphicsDisplayResize(id, GraphicsMonitorFindMode(0, 1280, 720, 32));
  GraphicsSetFullscreen(false);
  EXPECT_EQ(fake_.restoreCalls, 0);  // not full screen: the monitors are left alone
  GraphicsSetFullscreen(true);
  // An assertion that ends the test, since the next line reads element 0.
  ASSERT_EQ(fake_.setCalls.size(), 1u);
  EXPECT_EQ(fake_.setCalls[0], std::make_pair(0, 1));
  EXPECT_TRUE(GraphicsFullscreenGet());
  // The fake answers -1 from here on.
  fake_.setResult = -1;  // a failed change keeps the flag
  GraphicsSetFullscreen(true);
  EXPECT_TRUE(GraphicsFullscreenGet());
  GraphicsSetFullscreen(false);
  // Leaving full screen restores the desktop once; the first call with false, made while not in
  // full screen, added nothing.
  EXPECT_EQ(fake_.restoreCalls, 1);
  EXPECT_FALSE(GraphicsFullscreenGet());
}

TEST_F(GraphicsModes, DisplayIdsOnlyGrow) {
  start({{M(1280, 720, 32)}});
  // Numbering starts at 1.
  displayId a = GraphicsDisplayAdd(0, "Primary", 0);
  displayId b = GraphicsDisplayAdd(0, "Second", 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  GraphicsDisplayClose(a);
  EXPECT_FALSE(GraphicsDisplayExists(a));
  // Number 1 is free again after the close but is not handed out: an old id can't come to mean a
  // new display.
  EXPECT_EQ(GraphicsDisplayAdd(0, "Third", 0), 3);
  // An unknown id is answered with -1 instead of a monitor or mode number.
  EXPECT_EQ(GraphicsDisplayGetMonitor(99), -1);
  EXPECT_EQ(GraphicsDisplayGetMode(99, 0).modeNumber, -1);
}

TEST_F(GraphicsModes, DisplayModeAndSizes) {
  start({{M(800, 600, 32), M(1280, 720, 32)}});
  displayId id = GraphicsDisplayAdd(0, "Primary", 0);
  // When the stored mode is not among the monitor's modes, width and height are given as 1, not 0.
  EXPECT_EQ(GraphicsDisplayGetWidth(id), 1);  // zero mode: not in the list
  // The stored height would become 720 if this call were accepted in part.
  GraphicsDisplayResize(id, displayMode{0, 720, 32, 1});
  EXPECT_EQ(GraphicsDisplayGetStoredMode(id).height, 0);  // width 0 changes nothing
  GraphicsDisplayResize(id, displayMode{1280, 720, 32, 1});
  EXPECT_EQ(GraphicsDisplayGetModeIndex(id), 1);
  EXPECT_EQ(GraphicsDisplayGetWidth(id), 1280);
  EXPECT_EQ(GraphicsDisplayGetHeight(id), 720);
  // This size is stored although the monitor lacks it, so the index turns to -1 and both sizes
  // fall back to 1.
  GraphicsDisplayResize(id, displayMode{1024, 768, 32, 9});
  EXPECT_EQ(GraphicsDisplayGetModeIndex(id), -1);
  EXPECT_EQ(GraphicsDisplayGetWidth(id), 1);
  EXPECT_EQ(GraphicsDisplayGetHeight(id), 1);
}

TEST_F(GraphicsModes, FreeAndCloseMessagesNameTheIndex) {
  start({{M(1280, 720, 32)}});
  // No display has been added, so neither 3 nor 42 names one.
  EXPECT_FALSE(GraphicsDisplayFreeRC(3));
  EXPECT_NE(logText().find("Error: GraphicsDisplayFreeRC - Invalid display Index \"3.\r\n"), std::string::npos);
  EXPECT_FALSE(GraphicsDisplayCreateRC(42));
  EXPECT_NE(logText().find("Error: GraphicsDisplayCreateRC - Can't get display 42.\r\n"), std::string::npos);
}

TEST_F(GraphicsModes, DisplayChangeFlags) {
  start({{M(1280, 720, 32)}});
  EXPECT_FALSE(GraphicsDisplayChangedTake());
  GraphicsDisplayChangeIgnore(true);
  GraphicsDisplayChangedSet();
  // A change reported while ignoring is on is not seen.
  EXPECT_FALSE(GraphicsDisplayChangedTake());
  GraphicsDisplayChangeIgnore(false);
  GraphicsDisplayChangedSet();
  EXPECT_TRUE(GraphicsDisplayChangedTake());
  // Taking the flag clears it, so one change is reported once.
  EXPECT_FALSE(GraphicsDisplayChangedTake());
}

TEST_F(GraphicsModes, ErrorTexts) {
  // The texts need no monitor, but the log checks below need the core running.
  start({});
  struct Case {
    uint32_t code;
    const char* text;
  } cases[] = {
      {1280, "Invalid enumerated value passed to OpenGL function.  Error = GL_INVALID_ENUM"},
      {1281, "Invalid value passed to OpenGL function.  Error = GL_INVLAID_VALUE"},
      {1282, "Invalid operation for current OpenGL state.  Error = GL_INVLAID_OPERATION"},
      {1283, "Attemped internal stack overflow operation.  Error = GL_STACK_OVERFLOW"},
      {1284, "Attemped internal stack underflow operation.  Error = GL_STACK_UNDERFLOW"},
      {1285, "Insufficient memory for OpenGL operation.  Error = GL_OUT_OF_MEMORY"},
      {1286, "Unrecgoznied OpenGL error 1286."},
  };
  // 1280 to 1285 have texts of their own; another code is named by its number.
  for (const Case& c : cases) EXPECT_EQ(GraphicsErrorText(c.code), c.text);
  std::string before = logText();
  // Code 0 means no OpenGL error, and the log must not grow.
  GraphicsLogError(0, "Nothing");
  EXPECT_EQ(logText(), before);
  GraphicsLogError(1282, "ModelRender");
  EXPECT_NE(logText().find("Error: ModelRender  Invalid operation for current OpenGL state."), std::string::npos);
}

}  // namespace
