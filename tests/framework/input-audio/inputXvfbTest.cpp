// The input module in a real X server: an SDL window registered as display 1
// with "Menu Controls" active, real input injected through XTest (xdotool),
// and the events taken from the platform's event pump.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "displaySupport.h"
#include "inputSupport.h"

namespace {

using Events = std::vector<std::pair<int32_t, int32_t>>;

// Each test starts with the window focused, the pointer centred and both event queues empty, so it
// can compare whole event lists instead of searching them. Real input arrives with a delay, so a
// test sends it with Xdo, waits for its effect with PumpUntil, and calls Settle where a surplus
// event would have to show up.
class InputXServer : public InputTest {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp at once, so started is still false and TearDown leaves alone
    // what was never set up.
    if (!TestDisplayStart()) GTEST_SKIP() << "no Xvfb";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    ASSERT_TRUE(PlatformVideoInit()) << PlatformVideoErrorText();
    InputTest::SetUp();
    // Set before the window is made, so that a failed assertion further down still gets the full
    // TearDown.
    started = true;
    window = PlatformWindowCreate("input", 0, 0, 320, 240, 0);
    ASSERT_GT(window, 0) << PlatformVideoErrorText();
    PlatformWindowShow(window);
    InputDisplayAdd(1, window);
    menu = InputSetGetMenu();
    InputSetActivate(menu);
    InputKeyboardHookOn();
    // Until the window is mapped, focused and the pointer is inside it.
    ASSERT_TRUE(PumpUntil([&] { return PlatformWindowHasFocus(window); }));
    // The window was requested at 0, 0, so this screen position is also the middle of its 320 x
    // 240 area.
    Xdo("mousemove 160 120");
    ASSERT_TRUE(PumpUntil([&] { return InputPointerGet(menu).x == 160; }));
    // The centring move itself leaves mouse events behind. They are dropped here, or they would
    // head the list of the first comparison in each test.
    InputEventsTake(menu);
    InputActionEventsTake(menu);
  }

  void TearDown() override {
    if (!started) return;
    InputTest::TearDown();
    PlatformVideoFinal();
  }

  // A failed command is recorded as a failure, but the assertion only returns from this function;
  // the calling test carries on and normally fails at its next wait.
  static void Xdo(const std::string& arguments) {
    std::string command = "xdotool " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // Pumps the window events until the condition holds (true) or the time
  // (real time, in ms) has passed (false).
  static bool PumpUntil(const std::function<bool()>& done, int ms = 3000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      // Pumping comes before the check, so the condition sees the state after the newest events.
      PlatformEventsPump();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // Pumps for a while so that anything still on its way arrives.
  static void Settle() {
    // The condition never holds, so this always uses up the whole 300 ms; the false result is
    // expected and ignored.
    PumpUntil([] { return false; }, 300);
  }

  bool started = false;
  int window = 0;
  int32_t menu = 0;
};

TEST_F(InputXServer, AHeldKeyGivesOnePressAndOneRelease) {
  Xdo("keydown a");
  ASSERT_TRUE(PumpUntil([&] { return InputValueGet(menu, 11) == 100; }));
  // Nothing is pumped during this sleep, so any repeats the server sends pile up and are handled
  // by the next PumpUntil. Each one let through would add another {11, 100} to the list below.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));  // past the repeat delay
  Xdo("keyup a");
  ASSERT_TRUE(PumpUntil([&] { return InputValueGet(menu, 11) == 0; }));
  Settle();
  EXPECT_EQ(Raw(menu), (Events{{11, 100}, {11, 0}}));
}

TEST_F(InputXServer, EnterAndALeftClickGiveSelectItem) {
  const int32_t select = InputMenuActionIds().selectItem;
  Xdo("key Return");
  Xdo("click 1");
  // Four actions are expected, a press and a release for the key and again for the button. The
  // wait only looks at the size, because Actions must still find the events afterwards.
  ASSERT_TRUE(PumpUntil([&] { return InputActionEventsGet(menu, false).size() >= 4; }));
  Settle();
  EXPECT_EQ(Actions(menu), (Events{{select, 100}, {select, 0}, {select, 100}, {select, 0}}));
  EXPECT_EQ(Raw(menu), (Events{{34, 100}, {34, 0}, {114, 100}, {114, 0}}));
}

TEST_F(InputXServer, TwoThreePixelMovesGiveMouseRight600AndThePointerFollows) {
  // The value of 121 adds up over moves and emptying the queues does not reset it, so the test
  // measures the difference: 2 moves x 3 pixels x 100 = 600.
  int32_t before = InputValueGet(menu, 121);
  Xdo("mousemove 163 120");
  // Waiting here keeps the two moves apart; the raw list must hold two events of 300, not one of
  // 600.
  ASSERT_TRUE(PumpUntil([&] { return InputPointerGet(menu).x == 163; }));
  Xdo("mousemove 166 120");
  ASSERT_TRUE(PumpUntil([&] { return InputPointerGet(menu).x == 166; }));
  EXPECT_EQ(InputValueGet(menu, 121) - before, 600);
  EXPECT_EQ(Raw(menu), (Events{{121, 300}, {121, 300}}));
  inputPointerPosition p = InputPointerGet(menu);
  EXPECT_EQ(p.displayId, 1);
  EXPECT_EQ(p.y, 120);
}

TEST_F(InputXServer, TheWheelGivesTheScrollActions) {
  inputMenuActionIds ids = InputMenuActionIds();
  Xdo("click 4");
  Xdo("click 5");
  ASSERT_TRUE(PumpUntil([&] { return InputActionEventsGet(menu, false).size() >= 2; }));
  // A wheel step has no release, so the pause gives a wrongly made {id, 0} time to appear and
  // break the exact match.
  Settle();
  EXPECT_EQ(Actions(menu), (Events{{ids.scrollUp, 100}, {ids.scrollDown, 100}}));
}

TEST_F(InputXServer, ShiftHeldAcrossAFocusChangeDoesNotStayDown) {
  Xdo("keydown shift");
  ASSERT_TRUE(PumpUntil([&] { return InputValueGet(menu, 101) == 100; }));
  // Discards the press of Shift, so that what is read after the focus change can only be releases.
  Raw(menu);
  // Another program takes the focus while Shift is down: here the root
  // window, as no window manager runs.
  Xdo("windowfocus --sync $(xwininfo -root | awk '/Window id:/ {print $4}')");
  ASSERT_TRUE(PumpUntil([&] { return !PlatformWindowHasFocus(window); }));
  Settle();
  EXPECT_EQ(InputValueGet(menu, 101), 0);
  Events released = Raw(menu);
  ASSERT_FALSE(released.empty());
  // More than one release is tolerated, but nothing except code 101 going to 0.
  for (const auto& e : released) EXPECT_EQ(e, (std::pair<int32_t, int32_t>{101, 0}));
  // The real release comes after the module has already let go of Shift and must not change the
  // value again.
  Xdo("keyup shift");
  Settle();
  EXPECT_EQ(InputValueGet(menu, 101), 0);

  PlatformWindowShow(window);
  ASSERT_TRUE(PumpUntil([&] { return PlatformWindowHasFocus(window); }));
  Settle();
  Raw(menu);
  Xdo("key b");
  Events typed;
  ASSERT_TRUE(PumpUntil([&] {
    // Raw empties the queue on every call, so the events are collected across polls; press and
    // release may arrive in different ones.
    for (const auto& e : Raw(menu)) typed.push_back(e);
    return typed.size() >= 2;
  }));
  EXPECT_EQ(typed, (Events{{18, 100}, {18, 0}}));  // no Shift around it
  EXPECT_EQ(InputValueGet(menu, 101), 0);
}

TEST_F(InputXServer, ArrowStepsStayBoundedAfterAMinuteOfTicks) {
  inputPointerPosition start = InputPointerGet(menu);
  // The test clock jumps a minute before the key is pressed. Without the 100 ms limit the step
  // would be 100 x 60000 x 50 x 8 / 100000 = 24000 pixels.
  tick += 60000;
  Xdo("key Right");
  ASSERT_TRUE(PumpUntil([&] { return InputPointerGet(menu).x != start.x; }));
  Settle();
  // 100 x at most 100 ms x 50 % x 8 / 100000 = 40 pixels.
  EXPECT_EQ(InputPointerGet(menu).x, start.x + 40);
  // A second idle minute repeats the check on the vertical axis, as the limit has to hold for each
  // step and not just the first.
  tick += 60000;
  Xdo("key Down");
  ASSERT_TRUE(PumpUntil([&] { return InputPointerGet(menu).y != start.y; }));
  EXPECT_EQ(InputPointerGet(menu).y, start.y + 40);
}

}  // namespace

namespace {

bool FullScreen() { return true; }

TEST_F(InputXServer, FullScreenKeepsTheKeyboardWhileTheHookIsIn) {
  SDL_Window* sdl = SDL_GetWindowFromID(static_cast<uint32_t>(window));
  ASSERT_NE(sdl, nullptr);
  // The hook alone does not grab the keyboard; the grab is expected only once the query reports
  // full screen and events have been pumped.
  EXPECT_FALSE(SDL_GetWindowKeyboardGrab(sdl));
  InputFullscreenQuerySet(FullScreen);
  Xdo("key b");
  ASSERT_TRUE(PumpUntil([&] { return !InputEventsTake(menu).empty(); }));
  EXPECT_TRUE(SDL_GetWindowKeyboardGrab(sdl));
  // The logo keys give no event.
  Xdo("key super");
  Settle();
  EXPECT_TRUE(InputEventsTake(menu).empty());
  // Removing the hook must release the grab at once, with no further pump, even though the query
  // still answers true.
  InputKeyboardHookOff();
  EXPECT_FALSE(SDL_GetWindowKeyboardGrab(sdl));
  InputFullscreenQuerySet(nullptr);
}

}  // namespace

namespace {

TEST_F(InputXServer, PointerSetPutsTheCursorThereWithoutMouseDeltas) {
  // InputPointerSet takes positions relative to the display, while the platform reports the cursor
  // in screen coordinates; left and top of this rectangle convert between them.
  inputRect rect = InputDisplayScreenRect(1);
  EXPECT_EQ(rect.right - rect.left, 320);
  EXPECT_EQ(rect.bottom - rect.top, 240);
  InputPointerSet(1, 50, 60);
  Settle();
  int x = 0, y = 0;
  ASSERT_TRUE(PlatformCursorGetScreen(x, y));
  EXPECT_EQ(x, rect.left + 50);
  EXPECT_EQ(y, rect.top + 60);
  // Placing the cursor makes the server report a motion, yet the axis events must all carry 0, so
  // a jump made by the program is not taken for a mouse movement.
  EXPECT_EQ(Raw(menu), (Events{{120, 0}, {121, 0}, {126, 0}, {119, 0}}));
  inputPointerPosition p = InputPointerGet(menu);
  EXPECT_EQ(p.x, 50);
  EXPECT_EQ(p.y, 60);
  EXPECT_FALSE(InputMouseButtonsSwapped());  // the server's default map
}

}  // namespace
