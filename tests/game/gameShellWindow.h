// The game shell on a real X server (Xvfb, Mesa's software renderer): the
// framework started as the program starts it (no audio), the launcher's
// events attached, and a fake monitor that lists the design mode 1280 x 720
// beside Xvfb's one mode (1920 x 1080), so that the game's display opens as a
// 1280 x 720 window. Tests skip themselves when no X server can be started;
// TearDown frees whatever the test left open. Also the clocks and the
// resident size that the frame-cost reports read.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <time.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "UntGame.h"
#include "UntMain.h"
#include "UntRender.h"
#include "displaySupport.h"
#include "fwkFont.h"
#include "fwkGraphics.h"
#include "fwkIni.h"
#include "fwkModel.h"
#include "fwkState.h"
#include "platform.h"
#include "platformFakes.h"
#include "platformVideo.h"
#include "testSupport.h"

inline double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline double ProcessCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// Resident memory of this process in KB (0 when /proc cannot be read).
inline long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

class GameShellWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TestDisplayStart()) GTEST_SKIP() << "no X server";
    folder_ = std::make_unique<TestFolder>(std::vector<std::string>{"-window"});
    CoreStart();
    ASSERT_TRUE(PlatformVideoInit());
    ModelInit();
    FontInit();
    GraphicsSetDimensionsHandler(MainDisplayGetDimensions);
    GraphicsInit();
    MainEventsAttach();
  }
  void TearDown() override {
    if (!folder_) return;
    MainTestSetRunning(false);
    if (GamePrimaryDisplay() > 0) GameCleanup();
    MainEventsDetach();
    StateFreeAll();
    GraphicsFinal();
    PlatformTestSetMonitors(nullptr);
    PlatformVideoFinal();
    IniSettingsFree();
    CoreStop();
    folder_.reset();
  }
  // Writes settings.dat asking for the design mode (with any further lines
  // the test needs, CR LF ended) and offers that mode beside the desktop's.
  void designModeOffered(const std::string& moreSettings = "") {
    folder_->write("user/Pallwick/settings.dat",
                   "[Video]\r\nWidth=1280\r\nHeight=720\r\nBPP=32\r\n" + moreSettings);
    monitors_.count = [] { return 1; };
    monitors_.device = [](int m) { return m == 0; };
    monitors_.mode = [](int m, int n, PlatformVideoMode& out) {
      if (m != 0 || n > 1) return false;
      out = n == 0 ? PlatformVideoMode{1920, 1080, 32} : PlatformVideoMode{1280, 720, 32};
      return true;
    };
    monitors_.desktopMode = [](int m, PlatformVideoMode& out) {
      out = PlatformVideoMode{1920, 1080, 32};
      return m == 0;
    };
    monitors_.setResolution = [](int, int) { return 0; };
    monitors_.restoreDesktop = [] { return 0; };
    PlatformTestSetMonitors(&monitors_);
    GraphicsMonitorsEnumerate();
  }

  std::unique_ptr<TestFolder> folder_;
  PlatformFakeMonitors monitors_;
};
