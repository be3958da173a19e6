// The platform's windows on a desktop: a private X server with a window
// manager (openbox), real input through XTest (xdotool). The application
// counts as minimised when every window it shows is iconic, whatever hidden
// windows it holds; the wait for the next event ends when one comes; the
// pointer entering and leaving a window reaches the mouse callback; the
// icon lands in _NET_WM_ICON.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "displaySupport.h"
#include "platformInput.h"
#include "platformVideo.h"

namespace {

std::string Shell(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    ::pclose(pipe);
  }
  return output;
}

PlatformIconImage Square(int side, uint32_t colour) {
  PlatformIconImage image;
  image.width = image.height = side;
  image.pixels.assign(size_t(side) * size_t(side), colour);
  return image;
}

}  // namespace

TEST(PlatformIcon, ThePropertyListsEveryImageWithItsSize) {
  PlatformIconImage wide;
  wide.width = 2;
  wide.height = 1;
  wide.pixels = {0xFF102030u, 0x00000000u};
  PlatformIconImage broken;  // its pixels do not match its size
  broken.width = broken.height = 4;
  broken.pixels = {1, 2, 3};
  std::vector<uint32_t> values = PlatformIconProperty({wide, broken, Square(1, 0x80FFFFFFu)});
  EXPECT_EQ(values, (std::vector<uint32_t>{2, 1, 0xFF102030u, 0, 1, 1, 0x80FFFFFFu}));
  EXPECT_TRUE(PlatformIconProperty({}).empty());
}

namespace {

std::vector<PlatformMouseMessage> mouseMessages;
void recordMouse(const PlatformMouseMessage& message) { mouseMessages.push_back(message); }

class PlatformDesktop : public testing::Test {
 protected:
  void SetUp() override {
    if (!TestDisplayStart()) GTEST_SKIP() << "no Xvfb";
    if (std::system("command -v xdotool >/dev/null 2>&1 && command -v xprop >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "no xdotool or xprop";
    if (!TestWindowManagerStart()) GTEST_SKIP() << "no window manager (openbox)";
    ASSERT_TRUE(PlatformVideoInit()) << PlatformVideoErrorText();
    started = true;
    mouseMessages.clear();
    PlatformInputCallbacks callbacks;
    callbacks.mouse = recordMouse;
    PlatformInputStart(callbacks);
  }
  void TearDown() override {
    if (!started) return;
    PlatformInputStop();
    PlatformVideoFinal();
  }

  // A shown window with a title of its own, and its X window id.
  int ShownWindow(const std::string& title, int x, int y, std::string& xid) {
    int window = PlatformWindowCreate(title, x, y, 320, 240, 0);
    EXPECT_GT(window, 0) << PlatformVideoErrorText();
    PlatformWindowShow(window);
    EXPECT_TRUE(PumpUntil([&] {
      xid = Shell("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null | head -1");
      while (!xid.empty() && (xid.back() == '\n' || xid.back() == '\r')) xid.pop_back();
      return !xid.empty();
    }));
    Settle();
    return window;
  }

  static bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      PlatformEventsPump();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  static void Settle() { PumpUntil([] { return false; }, 400); }
  static void Xdo(const std::string& arguments) {
    std::string command = "xdotool " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  bool started = false;
};

}  // namespace

// The game's windows when it is minimised: the render window iconic (X
// unmaps it), the launcher hidden, the application window never shown.
TEST_F(PlatformDesktop, MinimisedMeansEveryShownWindowIsIconic) {
  // Standing in for the hidden application window (an OpenGL one in the game).
  ASSERT_GT(PlatformWindowCreate("application", 0, 0, 64, 64, PlatformWindowHidden), 0);
  int launcher = PlatformWindowCreate("launcher", 10, 10, 120, 90, PlatformWindowBorderless);
  ASSERT_GT(launcher, 0);
  std::string xid;
  int render = ShownWindow("render-window", 200, 150, xid);
  PlatformWindowHide(launcher);
  Settle();
  EXPECT_FALSE(PlatformAppMinimized());
  Xdo("windowminimize " + xid);
  EXPECT_TRUE(PumpUntil([] { return PlatformAppMinimized(); })) << "the iconic window is not seen minimised";
  EXPECT_TRUE(PlatformWindowMinimized(render));

  // The restore ends the wait at once: the next pass draws without delay.
  Settle();
  std::system(("(sleep 0.3; xdotool windowactivate " + xid + ") >/dev/null 2>&1 &").c_str());
  auto t0 = std::chrono::steady_clock::now();
  PlatformEventsWait(4000);
  auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_LT(waited, std::chrono::milliseconds(3000));
  EXPECT_TRUE(PumpUntil([] { return !PlatformAppMinimized(); })) << "the restored window is still minimised";

  // A shown launcher alone keeps the application from counting as minimised.
  PlatformWindowShow(launcher);
  Xdo("windowminimize " + xid);
  EXPECT_TRUE(PumpUntil([&] { return PlatformWindowMinimized(render); }));
  Settle();
  EXPECT_FALSE(PlatformAppMinimized());
}

// Waiting with nothing coming rests: little CPU for the wall time.
TEST_F(PlatformDesktop, AWaitWithoutEventsRests) {
  std::string xid;
  ShownWindow("resting", 100, 100, xid);
  std::clock_t cpu0 = std::clock();
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) {
    PlatformEventsPump();
    PlatformEventsWait(50);
  }
  auto wall = std::chrono::steady_clock::now() - t0;
  double cpuMs = 1000.0 * double(std::clock() - cpu0) / CLOCKS_PER_SEC;
  EXPECT_GE(wall, std::chrono::milliseconds(250));
  EXPECT_LT(cpuMs, 100.0);
}

// The pointer coming back into a window, at the very point where it left,
// is reported where it is; leaving is reported too.
TEST_F(PlatformDesktop, ThePointerEnteringAndLeavingReachesTheCallback) {
  std::string xid;
  int window = ShownWindow("pointer-entry", 400, 300, xid);
  PlatformRect rect;
  ASSERT_TRUE(PlatformInputWindowScreenRect(window, rect));
  Xdo("mousemove " + std::to_string(rect.x + 60) + " " + std::to_string(rect.y + 40));
  ASSERT_TRUE(PumpUntil([] { return !mouseMessages.empty(); }));
  Xdo("mousemove 5 5");
  ASSERT_TRUE(PumpUntil([&] {
    return !mouseMessages.empty() && mouseMessages.back().kind == PlatformMouseKind::Leave &&
           mouseMessages.back().window == window;
  })) << "no leave";
  mouseMessages.clear();
  Xdo("mousemove " + std::to_string(rect.x + 60) + " " + std::to_string(rect.y + 40));
  ASSERT_TRUE(PumpUntil([] { return !mouseMessages.empty(); }));
  Settle();
  const PlatformMouseMessage& last = mouseMessages.back();
  EXPECT_EQ(last.kind, PlatformMouseKind::Move);
  EXPECT_EQ(last.window, window);
  EXPECT_EQ(last.x, 60);
  EXPECT_EQ(last.y, 40);
  // The program's own report answers the same.
  mouseMessages.clear();
  ASSERT_TRUE(PlatformInputPointerReport(window));
  ASSERT_EQ(mouseMessages.size(), 1u);
  EXPECT_EQ(mouseMessages[0].x, 60);
  EXPECT_EQ(mouseMessages[0].y, 40);
}

TEST_F(PlatformDesktop, TheIconHoldsEverySizeInWmIcon) {
  std::string xid;
  int window = ShownWindow("icon-window", 100, 100, xid);
  ASSERT_TRUE(PlatformWindowSetIcon(window, {Square(16, 0xFF3366CCu), Square(32, 0x00000000u)}));
  Settle();
  std::string art = Shell("xprop -id " + xid + " _NET_WM_ICON");
  EXPECT_NE(art.find("Icon (16 x 16)"), std::string::npos) << art.substr(0, 200);
  EXPECT_NE(art.find("Icon (32 x 32)"), std::string::npos) << art.substr(0, 200);
  std::string values = Shell("xprop -id " + xid + " -f _NET_WM_ICON 32c _NET_WM_ICON");
  std::string first = std::to_string(0xFF3366CCu);
  EXPECT_EQ(values.find("= 16, 16, " + first + ", " + first), values.find("= ")) << values.substr(0, 120);
  EXPECT_FALSE(PlatformWindowSetIcon(window, {}));
  EXPECT_FALSE(PlatformWindowSetIcon(0, {Square(16, 0)}));
}
