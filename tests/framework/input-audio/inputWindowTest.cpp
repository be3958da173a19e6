/*
 * Drives the input module the way the program does, with SDL events sent to fake windows, and
 * checks what reaches the active set and where its pointer ends up. Mouse moves become deltas
 * against a remembered position, buttons and keys become 100 and 0, and keys count only while the
 * keyboard hook is installed. The pointer moves by the mouse or by bound codes over time, with
 * tick as the clock the tests set by hand. Most expectations rest on shared state, namely the
 * active set, the remembered mouse position and the registered displays, so the order of calls
 * within a test matters. Raw is often called just to empty the queue before the step under test.
 */
#include <ostream>
#include <string>

#include "inputSupport.h"

namespace {

using Events = std::vector<std::pair<int32_t, int32_t>>;

// "Menu Controls" active on display 1 (window 11, 640 x 480), and display 2
// (window 12, 800 x 600) to its right.
class InputWindow : public InputTest {
 protected:
  void SetUp() override {
    // The module has to run before the menu set can be fetched, and display 1 is registered first
    // so that the set's pointer lands on it.
    InputTest::SetUp();
    menu = InputSetGetMenu();
    FakeDisplay(1, 11, 640, 480);
    // The last argument is the window's left edge, which places display 2 directly right of the
    // 640 pixels of display 1.
    FakeDisplay(2, 12, 800, 600, 640);
    InputSetActivate(menu);
  }
  int32_t menu = 0;
};

// --- mouse ----------------------------------------------------------------------

TEST_F(InputWindow, FirstMoveGivesRightAndDown) {
  // The remembered position starts at (-1, -1), so even a move to (0, 0) is one pixel right and
  // one down, or 100 each.
  Send(SdlMotion(11, 0, 0));
  EXPECT_EQ(Raw(menu), (Events{{121, 100}, {119, 100}}));
  inputPointerPosition p = InputPointerGet(menu);
  EXPECT_EQ(p.displayId, 1);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
}

TEST_F(InputWindow, MovesGiveDeltasTimesAHundredAndThePointerFollows) {
  // Sets the remembered position for the deltas; the queue is then emptied so that just the moves
  // below are compared.
  InputMouseReset(100, 100);
  Raw(menu);
  Send(SdlMotion(11, 103, 100));
  Send(SdlMotion(11, 106, 100));
  // The value is the sum of both moves, 300 + 300, while the raw queue keeps them apart.
  EXPECT_EQ(InputValueGet(menu, 121), 600);
  // From (106, 100) this is 6 pixels left and 10 up. The direction is in the code and the amount
  // stays positive, with the horizontal event ahead of the vertical one.
  Send(SdlMotion(11, 100, 90));
  EXPECT_EQ(Raw(menu), (Events{{121, 300}, {121, 300}, {120, 600}, {126, 1000}}));
  inputPointerPosition p = InputPointerGet(menu);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 90);
}

TEST_F(InputWindow, PositionsOutsideTheClientAreaAreClamped) {
  InputMouseReset(5, 5);
  Raw(menu);
  // Clamping comes before the delta is taken: the position becomes (0, 479), so from (5, 5) it is
  // 5 left and 474 down, giving 500 and 47400.
  Send(SdlMotion(11, -20, 700));
  EXPECT_EQ(Raw(menu), (Events{{120, 500}, {119, 47400}}));
  inputPointerPosition p = InputPointerGet(menu);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 479);
  Send(SdlMotion(11, 100000, -100000));
  p = InputPointerGet(menu);
  EXPECT_EQ(p.x, 639);
  EXPECT_EQ(p.y, 0);
}

TEST_F(InputWindow, ThePointerSwitchesDisplayOnlyWhenThePositionChanged) {
  Send(SdlMotion(12, 50, 60));
  EXPECT_EQ(InputPointerGet(menu).displayId, 2);
  // The position is compared in client coordinates without the window, so an equal point in
  // another window counts as no move and leaves the display alone.
  Send(SdlMotion(11, 50, 60));  // same position, other window
  EXPECT_EQ(InputPointerGet(menu).displayId, 2);
  Send(SdlMotion(99, 51, 60));  // a window that is not registered
  // A move over an unregistered window puts the pointer on display 0 but still takes over the
  // coordinates.
  EXPECT_EQ(InputPointerGet(menu).displayId, 0);
  EXPECT_EQ(InputPointerGet(menu).x, 51);
}

TEST_F(InputWindow, APointerThatDoesNotFollowTheMouseStays) {
  // This set has no pointer binding to a mouse code, so its pointer ignores the mouse.
  int32_t set = InputSetAdd("Keys Only", false);
  InputSetActivate(set);
  inputPointerPosition before = InputPointerGet(set);
  Send(SdlMotion(11, 10, 10));
  inputPointerPosition after = InputPointerGet(set);
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
  // The raw events still arrive, one for each direction; just the pointer stands still.
  EXPECT_EQ(Raw(set).size(), 2u);
  EXPECT_TRUE(InputEventsTake(menu).empty());  // only the active set hears
}

TEST_F(InputTest, NothingHappensWhileNoSetIsActive) {
  FakeDisplay(1, 11, 640, 480);
  // Events sent while no set is active are dropped and not kept for the set activated later.
  Send(SdlMotion(11, 10, 10));
  Send(SdlButton(11, SDL_BUTTON_LEFT, true));
  InputSetActivate(InputSetGetMenu());
  EXPECT_TRUE(InputEventsTake(InputSetGetMenu()).empty());
  // The remembered position was not touched: still measured from (-1, -1).
  Send(SdlMotion(11, 0, 0));
  EXPECT_EQ(Raw(InputSetGetMenu()), (Events{{121, 100}, {119, 100}}));
}

struct ButtonCase {
  uint8_t sdlButton;
  inputCode code;
};

// The cast to int is needed because a uint8_t would be streamed as a character.
void PrintTo(const ButtonCase& c, std::ostream* out) { *out << "button " << int{c.sdlButton}; }

class InputButtons : public InputWindow, public testing::WithParamInterface<ButtonCase> {};

TEST_P(InputButtons, DownAndUpGiveAHundredAndZero) {
  // Buttons report 100 when pressed and 0 when released, the same values keys give.
  Send(SdlButton(11, GetParam().sdlButton, true));
  Send(SdlButton(11, GetParam().sdlButton, false));
  EXPECT_EQ(Raw(menu), (Events{{GetParam().code, 100}, {GetParam().code, 0}}));
}

// SDL numbers the middle button before the right one, and so do the codes: 114 left, 115 middle,
// 116 right.
INSTANTIATE_TEST_SUITE_P(Table, InputButtons,
                         testing::Values(ButtonCase{SDL_BUTTON_LEFT, 114}, ButtonCase{SDL_BUTTON_RIGHT, 116},
                                         ButtonCase{SDL_BUTTON_MIDDLE, 115}, ButtonCase{SDL_BUTTON_X1, 117},
                                         ButtonCase{SDL_BUTTON_X2, 118}));

TEST_F(InputWindow, ClicksGiveTheSelectActions) {
  inputMenuActionIds ids = InputMenuActionIds();
  Send(SdlButton(11, SDL_BUTTON_LEFT, true));
  Send(SdlButton(11, SDL_BUTTON_LEFT, false));
  Send(SdlButton(11, SDL_BUTTON_RIGHT, true));
  Send(SdlButton(11, 7, true));  // a button the system has no message for
  // Button 7 leaves no trace in the list, and the right button's press stands alone because its
  // release was never sent.
  EXPECT_EQ(Actions(menu), (Events{{ids.selectItem, 100}, {ids.selectItem, 0}, {ids.selectItemSecondary, 100}}));
}

struct WheelCase {
  int x, y;
  // Reverses both directions, as SDL does for wheels reported as flipped.
  bool flipped;
  // Empty for a wheel event that moved in neither direction.
  Events raw;
};

void PrintTo(const WheelCase& c, std::ostream* out) {
  *out << "wheel " << c.x << "," << c.y << (c.flipped ? " flipped" : "");
}

class InputWheels : public InputWindow, public testing::WithParamInterface<WheelCase> {};

TEST_P(InputWheels, WheelEventsGiveScrollCodes) {
  Send(SdlWheel(11, GetParam().x, GetParam().y, GetParam().flipped));
  EXPECT_EQ(Raw(menu), GetParam().raw);
}

// The number of notches does not matter: y = 3 gives one event of 100, like y = 1. When both
// directions moved, the vertical event comes first.
INSTANTIATE_TEST_SUITE_P(Table, InputWheels,
                         testing::Values(WheelCase{0, 1, false, {{125, 100}}}, WheelCase{0, -1, false, {{124, 100}}},
                                         WheelCase{0, 1, true, {{124, 100}}}, WheelCase{0, 3, false, {{125, 100}}},
                                         WheelCase{1, 0, false, {{123, 100}}}, WheelCase{-1, 0, false, {{122, 100}}},
                                         WheelCase{-1, 0, true, {{123, 100}}},
                                         WheelCase{1, -1, false, {{124, 100}, {123, 100}}},
                                         WheelCase{0, 0, false, {}}));

TEST_F(InputWindow, WheelWordThresholdIs0x7D00) {
  // One message is reused for all four steps, so the window stays set and just the kind and the
  // word change.
  PlatformMouseMessage m;
  m.window = 11;
  m.kind = PlatformMouseKind::Wheel;
  // The two words are neighbours on either side of the limit: 0x7D00 scrolls down or left, 0x7CFF
  // up or right.
  m.wheelWord = 0x7D00;
  InputProcessMessage(m);
  m.wheelWord = 0x7CFF;
  InputProcessMessage(m);
  m.kind = PlatformMouseKind::HorizontalWheel;
  m.wheelWord = 0x7D00;
  InputProcessMessage(m);
  m.wheelWord = 0x7CFF;
  InputProcessMessage(m);
  EXPECT_EQ(Raw(menu), (Events{{124, 100}, {125, 100}, {122, 100}, {123, 100}}));
}

TEST_F(InputWindow, WheelGivesTheScrollActions) {
  inputMenuActionIds ids = InputMenuActionIds();
  Send(SdlWheel(11, 0, 1));
  // Wheel events have no release, so each notch gives a single action event.
  Send(SdlWheel(11, 0, -1));
  EXPECT_EQ(Actions(menu), (Events{{ids.scrollUp, 100}, {ids.scrollDown, 100}}));
}

// --- keyboard hook ---------------------------------------------------------------------

TEST_F(InputWindow, KeysArriveOnlyWhileTheHookIsInstalled) {
  EXPECT_FALSE(InputKeyboardHookInstalled());
  // Without the hook the key is dropped; it does not turn up once the hook is installed.
  Send(SdlKey(SDL_SCANCODE_A, SDLK_a, true));
  EXPECT_TRUE(InputEventsTake(menu).empty());
  InputKeyboardHookOn();
  InputKeyboardHookOn();  // already on
  EXPECT_TRUE(InputKeyboardHookInstalled());
  Send(SdlKey(SDL_SCANCODE_A, SDLK_a, true));
  // The last argument marks an automatic repeat. Repeats of a held key give no events, so four key
  // events end up as one press and one release.
  Send(SdlKey(SDL_SCANCODE_A, SDLK_a, true, KMOD_NONE, true));
  Send(SdlKey(SDL_SCANCODE_A, SDLK_a, true, KMOD_NONE, true));
  Send(SdlKey(SDL_SCANCODE_A, SDLK_a, false));
  EXPECT_EQ(Raw(menu), (Events{{11, 100}, {11, 0}}));
}

// Keys run through the same bindings as the mouse: Enter gives the action that a left click gives
// in ClicksGiveTheSelectActions.
TEST_F(InputWindow, EnterGivesSelectItem) {
  InputKeyboardHookOn();
  Send(SdlKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true));
  Send(SdlKey(SDL_SCANCODE_RETURN, SDLK_RETURN, false));
  Send(SdlKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true));
  inputMenuActionIds ids = InputMenuActionIds();
  EXPECT_EQ(Actions(menu), (Events{{ids.selectItem, 100}, {ids.selectItem, 0}, {ids.exit, 100}}));
}

struct SdlKeyCase {
  // Names the physical key, while sym names what the keyboard layout puts on it; the two differ in
  // the cases that show which of them decides.
  SDL_Scancode scancode;
  SDL_Keycode sym;
  // Zero stands for a key that must give no event.
  inputCode code;
  const char* what;
};

void PrintTo(const SdlKeyCase& c, std::ostream* out) { *out << c.what; }

class InputSdlKeys : public InputWindow, public testing::WithParamInterface<SdlKeyCase> {};

TEST_P(InputSdlKeys, KeyEventsBecomeTheirCodes) {
  InputKeyboardHookOn();
  Send(SdlKey(GetParam().scancode, GetParam().sym, true));
  Send(SdlKey(GetParam().scancode, GetParam().sym, false));
  Events expected;
  // A code of 0 leaves the expected list empty, so the same body also covers the keys that have to
  // stay silent.
  if (GetParam().code) expected = {{GetParam().code, 100}, {GetParam().code, 0}};
  EXPECT_EQ(Raw(menu), expected);
  // Guards against a key in the table that removes the hook by accident, as Alt+Tab does on
  // purpose.
  EXPECT_TRUE(InputKeyboardHookInstalled());
}

// Letters follow the layout: the Q key that types an a gives 11. Digits follow the physical key,
// so 1 is found even where it types an ampersand. Keypad keys follow the physical key as well, so
// keypad 8 is 80 whether Num Lock makes it a digit or an arrow, while the separate Up Arrow is 17.
INSTANTIATE_TEST_SUITE_P(
    Table, InputSdlKeys,
    testing::Values(
        SdlKeyCase{SDL_SCANCODE_A, SDLK_a, 11, "A"},
        SdlKeyCase{SDL_SCANCODE_Q, SDLK_a, 11, "the layout's A on the Q key"},
        SdlKeyCase{SDL_SCANCODE_SEMICOLON, SDLK_m, 70, "the layout's M on the ; key"},
        SdlKeyCase{SDL_SCANCODE_1, SDLK_1, 1, "1"},
        SdlKeyCase{SDL_SCANCODE_1, SDLK_AMPERSAND, 1, "the digit key of a layout with & on it"},
        SdlKeyCase{SDL_SCANCODE_0, SDLK_0, 10, "0"},
        SdlKeyCase{SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, 19, "backslash"},
        SdlKeyCase{SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, 107, "grave"},
        SdlKeyCase{SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, 96, "quote"},
        SdlKeyCase{SDL_SCANCODE_MINUS, SDLK_MINUS, 30, "minus"},
        SdlKeyCase{SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, 0, "the extra key of some layouts"},
        SdlKeyCase{SDL_SCANCODE_RETURN, SDLK_RETURN, 34, "Enter"},
        SdlKeyCase{SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 83, "keypad Enter"},
        SdlKeyCase{SDL_SCANCODE_KP_8, SDLK_KP_8, 80, "keypad 8"},
        SdlKeyCase{SDL_SCANCODE_KP_8, SDLK_UP, 80, "keypad 8 with Num Lock off"},
        SdlKeyCase{SDL_SCANCODE_KP_0, SDLK_INSERT, 82, "keypad 0 with Num Lock off"},
        SdlKeyCase{SDL_SCANCODE_KP_PERIOD, SDLK_DELETE, 86, "keypad . with Num Lock off"},
        SdlKeyCase{SDL_SCANCODE_KP_5, SDLK_KP_5, 77, "keypad 5"},
        SdlKeyCase{SDL_SCANCODE_CLEAR, SDLK_CLEAR, 77, "Clear"},
        SdlKeyCase{SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, 88, "keypad /"},
        SdlKeyCase{SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 87, "keypad +"},
        SdlKeyCase{SDL_SCANCODE_UP, SDLK_UP, 17, "Up Arrow"},
        SdlKeyCase{SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 91, "Page Down"},
        SdlKeyCase{SDL_SCANCODE_INSERT, SDLK_INSERT, 66, "Insert"},
        SdlKeyCase{SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 101, "Left Shift"},
        SdlKeyCase{SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 102, "Right Shift"},
        SdlKeyCase{SDL_SCANCODE_LCTRL, SDLK_LCTRL, 27, "Left Control"},
        SdlKeyCase{SDL_SCANCODE_RCTRL, SDLK_RCTRL, 28, "Right Control"},
        SdlKeyCase{SDL_SCANCODE_LALT, SDLK_LALT, 12, "Left Alt"},
        SdlKeyCase{SDL_SCANCODE_RALT, SDLK_RALT, 13, "Right Alt"},
        SdlKeyCase{SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, 26, "Context Menu"},
        SdlKeyCase{SDL_SCANCODE_F13, SDLK_F13, 50, "F13"},
        SdlKeyCase{SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, 72, "Num Lock"},
        SdlKeyCase{SDL_SCANCODE_PAUSE, SDLK_PAUSE, 93, "Pause"},
        SdlKeyCase{SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, 0, "Print Screen"},
        SdlKeyCase{SDL_SCANCODE_LGUI, SDLK_LGUI, 0, "left logo key"},
        SdlKeyCase{SDL_SCANCODE_RGUI, SDLK_RGUI, 0, "right logo key"},
        SdlKeyCase{SDL_SCANCODE_KP_COMMA, SDLK_KP_COMMA, 0, "keypad separator"},
        SdlKeyCase{SDL_SCANCODE_MUTE, SDLK_MUTE, 0, "a key without a code"}));

TEST_F(InputWindow, AltTabRemovesTheHookAndReleasesWhatIsHeld) {
  InputKeyboardHookOn();
  // The modifier state is passed along because a real SDL event carries it, and the Tab below is
  // told from a plain one by Alt being down.
  Send(SdlKey(SDL_SCANCODE_LALT, SDLK_LALT, true, KMOD_LALT));
  Send(SdlKey(SDL_SCANCODE_TAB, SDLK_TAB, true, KMOD_LALT));
  EXPECT_FALSE(InputKeyboardHookInstalled());
  // Tab itself gives no event. Alt gets its release here, since its real release would come after
  // the hook is gone and would be lost.
  EXPECT_EQ(Raw(menu), (Events{{12, 100}, {12, 0}}));
  Send(SdlKey(SDL_SCANCODE_A, SDLK_a, true));
  EXPECT_TRUE(InputEventsTake(menu).empty());
  // The hook does not come back by itself; it has to be installed again before keys are heard.
  InputKeyboardHookOn();
  Send(SdlKey(SDL_SCANCODE_A, SDLK_a, true));
  EXPECT_EQ(Raw(menu), (Events{{11, 100}}));
  // Tab without Alt is a key like any other.
  Send(SdlKey(SDL_SCANCODE_TAB, SDLK_TAB, true));
  EXPECT_TRUE(InputKeyboardHookInstalled());
}

TEST_F(InputWindow, ShiftHeldAcrossAFocusChangeDoesNotStayDown) {
  InputKeyboardHookOn();
  Send(SdlKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true, KMOD_LSHIFT));
  Send(SdlButton(11, SDL_BUTTON_LEFT, true));
  Send(SdlMotion(11, 10, 10));
  Raw(menu);
  // The real releases would go to another window, so the module sends them itself for whatever is
  // held, keys and mouse buttons alike.
  Send(SdlFocusLost(11));
  EXPECT_EQ(Raw(menu), (Events{{101, 0}, {114, 0}}));  // movement sums are not released
  EXPECT_EQ(InputValueGet(menu, 101), 0);
  // The next press of Shift is seen again.
  Send(SdlKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true, KMOD_LSHIFT));
  EXPECT_EQ(Raw(menu), (Events{{101, 100}}));
}

TEST_F(InputWindow, RemovingTheHookReleasesHeldKeys) {
  InputKeyboardHookOn();
  Send(SdlKey(SDL_SCANCODE_UP, SDLK_UP, true));
  Raw(menu);
  // The release is sent on removal, while the set is still active, so an action bound to the key
  // ends instead of hanging.
  InputKeyboardHookOff();
  EXPECT_EQ(Raw(menu), (Events{{17, 0}}));
  InputKeyboardHookOff();  // not installed: nothing more
  EXPECT_TRUE(InputEventsTake(menu).empty());
}

// The query takes no arguments, so the test and FullScreenQuery pass the answer and the fact of
// the call through these two variables.
bool fullScreenAnswer = false;
bool askedFullScreen = false;
bool FullScreenQuery() {
  askedFullScreen = true;
  return fullScreenAnswer;
}

TEST_F(InputWindow, LogoKeysGiveNoEventFullScreenOrNot) {
  InputFullscreenQuerySet(FullScreenQuery);
  InputKeyboardHookOn();
  // Both answers are tried; in either case the query has to be called and the logo key must give
  // nothing.
  for (bool full : {false, true}) {
    fullScreenAnswer = full;
    askedFullScreen = false;
    Send(SdlKey(SDL_SCANCODE_LGUI, SDLK_LGUI, true));
    Send(SdlKey(SDL_SCANCODE_LGUI, SDLK_LGUI, false));
    EXPECT_TRUE(askedFullScreen);
    EXPECT_TRUE(InputEventsTake(menu).empty());
  }
  // Takes the query out again so that later tests do not call into this one's state.
  InputFullscreenQuerySet(nullptr);
}

TEST_F(InputWindow, KeysNeedAnActiveSet) {
  // Ending and starting the module again leaves no set active, which undoes the activation made in
  // SetUp.
  InputFinal();
  InputInit();
  InputKeyboardHookOn();
  Send(SdlKey(SDL_SCANCODE_A, SDLK_a, true));
  EXPECT_TRUE(InputEventsTake(InputSetGetMenu()).empty());
}

// --- display windows -------------------------------------------------------------------

TEST_F(InputTest, ANewSetsPointerStartsMidFirstDisplay) {
  // Created while no display exists, so its pointer waits on display 0, as the menu set's does.
  int32_t early = InputSetAdd("Early", false);
  EXPECT_EQ(InputPointerGet(early).displayId, 0);
  EXPECT_EQ(InputPointerGet(InputSetGetMenu()).displayId, 0);
  FakeDisplay(3, 13, 1280, 720);
  FakeDisplay(4, 14, 640, 480);
  // Sets on display 0 move onto the first display that registers.
  inputPointerPosition p = InputPointerGet(early);
  // The move onto display 3 keeps the coordinates at (0, 0). The second display to register, 4,
  // does not move the pointer again.
  EXPECT_EQ(p.displayId, 3);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  // A set created once a display exists starts in the middle of the first one: 1280 / 2 = 640 and
  // 720 / 2 = 360.
  int32_t late = InputSetAdd("Late", false);
  p = InputPointerGet(late);
  EXPECT_EQ(p.displayId, 3);
  EXPECT_EQ(p.x, 640);
  EXPECT_EQ(p.y, 360);
  // An unknown set gives display 0 and zero coordinates.
  p = InputPointerGet(999);
  EXPECT_EQ(p.displayId, 0);
  EXPECT_EQ(p.x, 0);
}

TEST_F(InputTest, DisplaySizesAndRectangles) {
  FakeDisplay(1, 11, 640, 480, 100);
  inputSize size = InputDisplaySize(1);
  EXPECT_EQ(size.width, 640);
  EXPECT_EQ(size.height, 480);
  inputRect rect = InputDisplayScreenRect(1);
  // Screen coordinates: the window starts at 100, so its right edge is 100 + 640 = 740.
  EXPECT_EQ(rect.left, 100);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, 740);
  EXPECT_EQ(rect.bottom, 480);
  // A display that is not registered has size 0 and an empty rectangle.
  EXPECT_EQ(InputDisplaySize(2).width, 0);
  EXPECT_EQ(InputDisplayScreenRect(2).right, 0);
  FakeWindow(21, 0, 0, 320, 200);
  InputDisplaySetWindow(1, 21);
  // The size is that of the window now attached, so exchanging the window changes it at once.
  EXPECT_EQ(InputDisplaySize(1).width, 320);
  InputDisplaySetWindow(2, 21);  // not registered: nothing
  EXPECT_EQ(InputDisplaySize(2).width, 0);
  InputDisplayAdd(1, 11);  // registered again: new handle
  EXPECT_EQ(InputDisplaySize(1).width, 640);
  InputDisplayRemove(1);
  EXPECT_EQ(InputDisplaySize(1).width, 0);
}

TEST_F(InputTest, APointerOnARemovedDisplayIsOnTheDisplayThatReusesTheId) {
  // The display module's start-up probe registers display 1 and closes it;
  // the game's first display is display 1 again.
  int32_t menu = InputSetGetMenu();
  FakeDisplay(1, 11, 64, 64);
  InputDisplayRemove(1);
  // Removing a display leaves the pointers on it untouched, with the old id.
  EXPECT_EQ(InputPointerGet(menu).displayId, 1);
  FakeDisplay(1, 12, 1280, 720);
  InputSetActivate(menu);
  InputPointerSet(1, 1000, 700);
  tick += 100;
  InputEventAdd(menu, 16, 100);  // Right Arrow: 40 pixels
  inputPointerPosition p = InputPointerGet(menu);
  EXPECT_EQ(p.displayId, 1);
  // 1000 + 40 lies far outside the first, 64 pixel wide window, so the result shows that the step
  // is limited by the window registered now.
  EXPECT_EQ(p.x, 1040);
  EXPECT_EQ(p.y, 700);
}

// --- pointer -------------------------------------------------------------------------

TEST_F(InputWindow, PointerSetMovesTheCursorAndKeepsTheDisplay) {
  Send(SdlMotion(12, 5, 5));  // the pointer is on display 2
  Raw(menu);
  InputPointerSet(1, 200, 150);
  PlatformCursorWarp warp = PlatformInputTestLastWarp();
  // The system cursor goes to the window of the display that was passed in, although the set's
  // pointer stays on display 2.
  EXPECT_EQ(warp.window, 11);
  EXPECT_EQ(warp.x, 200);
  EXPECT_EQ(warp.y, 150);
  inputPointerPosition p = InputPointerGet(menu);
  EXPECT_EQ(p.displayId, 2);
  EXPECT_EQ(p.x, 200);
  EXPECT_EQ(p.y, 150);
  // The four mouse movement codes are set back to 0, so no old movement sum survives the jump.
  EXPECT_EQ(Raw(menu), (Events{{120, 0}, {121, 0}, {126, 0}, {119, 0}}));
  // The cursor's own move to that point gives no deltas.
  Send(SdlMotion(11, 200, 150));
  EXPECT_TRUE(InputEventsTake(menu).empty());
}

// The arrows move the menu pointer at 50 percent. The time since the last step counts for at most
// 100 ms, so after a minute without input an arrow moves the pointer 40 pixels and not across the
// whole display.
TEST_F(InputWindow, ArrowStepsStayBoundedHoweverOldThePage) {
  InputPointerSet(1, 100, 100);
  tick += 20;
  InputEventAdd(menu, 16, 100);  // 100 x 20 ms x 50 % x 8 / 100000 = 8
  EXPECT_EQ(InputPointerGet(menu).x, 108);
  InputEventAdd(menu, 16, 100);  // same tick: no time passed, no step
  EXPECT_EQ(InputPointerGet(menu).x, 108);
  tick += 60000;
  InputEventAdd(menu, 16, 100);  // capped at 100 ms: 40
  EXPECT_EQ(InputPointerGet(menu).x, 148);
  tick += 60000;
  // Codes 15, 17 and 14 are the left, up and down arrows; each takes the same 40 pixels in its own
  // direction.
  InputEventAdd(menu, 15, 100);
  EXPECT_EQ(InputPointerGet(menu).x, 108);
  tick += 60000;
  InputEventAdd(menu, 17, 100);
  EXPECT_EQ(InputPointerGet(menu).y, 60);
  tick += 60000;
  InputEventAdd(menu, 14, 100);
  EXPECT_EQ(InputPointerGet(menu).y, 100);
}

TEST_F(InputWindow, PointerStepsAcrossATickWrap) {
  tick = 0xFFFFFFF0u;
  InputSetActivate(menu);
  InputPointerSet(1, 100, 100);
  // The unsigned difference 0x10 - 0xFFFFFFF0 wraps to 0x20, so the step is measured over 32 ms
  // and not as a huge or negative time.
  tick = 0x00000010u;  // 32 ms later
  InputEventAdd(menu, 16, 100);
  // 100 * 32 * 50 * 8 / 100000 is 12.8, cut to 12, so x ends at 112.
  EXPECT_EQ(InputPointerGet(menu).x, 100 + 100 * 32 * 50 * 8 / 100000);
}

// A set whose pointer is driven by code 11 (A) to the right and 23 (C) to the
// left at 100 %, so that a value v moves it 0.8 v pixels per 100 ms.
class InputWrap : public InputWindow {
 protected:
  void SetUp() override {
    InputWindow::SetUp();
    // Added after both displays are registered, so its pointer starts on display 1.
    set = InputSetAdd("Wrap", false);
    InputPointerBind(set, inputPointerRight, 11, 100);
    InputPointerBind(set, inputPointerLeft, 23, 100);
    InputPointerBind(set, inputPointerDown, 29, 100);
    // Takes over from the menu set, which the base class had activated.
    InputSetActivate(set);
  }
  // Reverses the step formula to move by a given number of pixels: 20 becomes the value 25, and 25
  // * 100 * 100 * 8 / 100000 is 20 again. The result is exact for multiples of 4. Advancing by 100
  // ms uses the full time a step may count, so older steps have no influence.
  void Step(inputCode code, int32_t pixels) {
    tick += 100;
    InputEventAdd(set, code, pixels * 100000 / (100 * 100 * 8));
  }
  int32_t set = 0;
};

struct WrapCase {
  int32_t display, x, y;
  inputCode code;
  int32_t pixels;
  // Where the pointer has to be after the step.
  int32_t toDisplay, toX, toY;
};

void PrintTo(const WrapCase& c, std::ostream* out) {
  *out << "display " << c.display << " (" << c.x << "," << c.y << ") code " << c.code << " by " << c.pixels;
}

class InputWraps : public InputWrap, public testing::WithParamInterface<WrapCase> {};

TEST_P(InputWraps, PointerWrapsAcrossTheDisplays) {
  const WrapCase& c = GetParam();
  // At this point the set has no mouse code bound, so the move is ignored by its pointer.
  if (c.display == 2) Send(SdlMotion(12, 1, 1));  // only the mouse changes the display...
  // Binding a mouse code to a direction makes the pointer follow the mouse; it adds no stepping by
  // that code.
  InputPointerBind(set, inputPointerUp, 126, 100);
  if (c.display == 2) Send(SdlMotion(12, 2, 2));  // ...of a set that follows it
  // Sets the coordinates but not the display, which is why the moves above were needed to reach
  // display 2.
  InputPointerSet(c.display, c.x, c.y);
  ASSERT_EQ(InputPointerGet(set).displayId, c.display);
  Step(c.code, c.pixels);
  inputPointerPosition p = InputPointerGet(set);
  EXPECT_EQ(p.displayId, c.toDisplay);
  EXPECT_EQ(p.x, c.toX);
  EXPECT_EQ(p.y, c.toY);
}

// Going right from 630 by 20 gives 650, which is 10 on display 2 after the 640 pixels of display
// 1; going left from 10 gives -10, which is 640 - 10 = 630 on display 1. At the outer edges the
// pointer stops at the first or last pixel. A height that the new display lacks is cut to its last
// row, 479.
INSTANTIATE_TEST_SUITE_P(
    Table, InputWraps,
    testing::Values(
        WrapCase{1, 630, 100, 11, 20, 2, 10, 100},   // right onto the second display
        WrapCase{2, 10, 100, 23, 20, 1, 630, 100},   // and back
        WrapCase{1, 10, 100, 23, 20, 1, 0, 100},     // left of the first display
        WrapCase{2, 790, 100, 11, 20, 2, 799, 100},  // right of the last one
        WrapCase{2, 10, 590, 23, 20, 1, 630, 479},   // y held on the lower display
        WrapCase{1, 100, 470, 29, 20, 1, 100, 479},  // down past the bottom
        WrapCase{1, 600, 100, 11, 0, 1, 600, 100}));

TEST_F(InputWrap, APointerOnAnUnregisteredDisplayIsNotClamped) {
  // The position is set while display 1 still exists, since the cursor is moved in that display's
  // window.
  InputPointerSet(1, 5, 5);
  InputDisplayRemove(1);
  InputDisplayRemove(2);
  Step(23, 20);
  inputPointerPosition p = InputPointerGet(set);
  EXPECT_EQ(p.displayId, 1);
  // 5 - 20 gives -15: with no display size to go by, the step is applied as it is and the display
  // id is kept.
  EXPECT_EQ(p.x, -15);
}

TEST_F(InputWrap, PointerBindingRules) {
  // Directions run from 1 to 4, so 0 and 5 are refused, as are code 0 and an unknown set.
  InputPointerBind(set, 0, 30, 100);
  InputPointerBind(set, 5, 30, 100);
  InputPointerBind(set, inputPointerRight, 0, 100);
  InputPointerBind(999, inputPointerRight, 30, 100);
  InputPointerSet(1, 100, 100);
  Step(30, 20);
  EXPECT_EQ(InputPointerGet(set).x, 100);  // 30 bound nowhere
  // Binding A to the left takes it away from the right.
  InputPointerBind(set, inputPointerLeft, 11, 100);
  // As with actions, a code drives one direction at a time, so A now moves the pointer 20 to the
  // left, from 100 to 80.
  Step(11, 20);
  EXPECT_EQ(InputPointerGet(set).x, 80);
  // Mouse codes only make the pointer follow the mouse.
  EXPECT_EQ(InputPointerGet(set).displayId, 1);
  Send(SdlMotion(12, 7, 8));
  EXPECT_EQ(InputPointerGet(set).displayId, 1);
  InputPointerBind(set, inputPointerDown, 119, 100);
  // The position differs from the (7, 8) sent before; an equal one would not count as a move and
  // could not switch the display.
  Send(SdlMotion(12, 9, 8));
  EXPECT_EQ(InputPointerGet(set).displayId, 2);
  EXPECT_EQ(InputPointerGet(set).x, 9);
}

TEST_F(InputTest, ButtonsAreNotSwappedWithoutAnXServerSayingSo) { EXPECT_FALSE(InputMouseButtonsSwapped()); }

}  // namespace

// --- the system pointer entering and leaving ------------------------------------------------

namespace {

struct PointerEntryCase {
  // Also becomes part of the test's name, so it has to be unique and made of letters, digits or
  // underscores.
  const char* name;
  // In screen coordinates, unlike x and y, which are relative to the window; for display 1 at (0,
  // 0) both are equal.
  int screenX, screenY;  // the system pointer (display 1's window is at 0, 0, 640 x 480)
  bool inside;
  int32_t x, y;  // the pointer afterwards, when inside
};

// GoogleTest uses a stream operator to print a parameter when the type has one, so a failure shows
// the case by name.
std::ostream& operator<<(std::ostream& out, const PointerEntryCase& c) { return out << c.name; }

class InputPointerEntry : public InputWindow, public testing::WithParamInterface<PointerEntryCase> {};

}  // namespace

// Entering a window reads where the system pointer is: X sends no motion of
// its own when the pointer comes back where it left.
TEST_P(InputPointerEntry, EnteringTakesTheSystemPointersPosition) {
  const PointerEntryCase& c = GetParam();
  // Gives the pointer a known place, (10, 10), which no inside case repeats, so that entering
  // always makes a move and raw events.
  Send(SdlMotion(11, 10, 10));
  Send(SdlWindowEvent(11, SDL_WINDOWEVENT_LEAVE));
  EXPECT_TRUE(InputMouseOutside());
  Raw(menu);
  // The system pointer moves without a motion event; just the enter event that follows lets the
  // module notice.
  PlatformInputTestSetCursor(c.screenX, c.screenY);
  Send(SdlWindowEvent(11, SDL_WINDOWEVENT_ENTER));
  EXPECT_EQ(InputMouseOutside(), !c.inside);
  inputPointerPosition p = InputPointerGet(menu);
  if (c.inside) {
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
    EXPECT_FALSE(Raw(menu).empty());
  } else {
    // An enter event with the system pointer beyond the window is not believed: the pointer stays
    // put, no events come and the mouse still counts as outside.
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 10);
    EXPECT_TRUE(Raw(menu).empty());
  }
}

// The window covers 0 to 639 and 0 to 479, so (639, 479) is the last point inside and x = 640 the
// first one outside.
INSTANTIATE_TEST_SUITE_P(Table, InputPointerEntry,
                         testing::Values(PointerEntryCase{"Middle", 320, 200, true, 320, 200},
                                         PointerEntryCase{"TopLeftCorner", 0, 0, true, 0, 0},
                                         PointerEntryCase{"LastPixel", 639, 479, true, 639, 479},
                                         PointerEntryCase{"RightOfIt", 640, 200, false, 0, 0},
                                         PointerEntryCase{"AboveIt", 100, -3, false, 0, 0}),
                         [](const testing::TestParamInfo<PointerEntryCase>& info) { return info.param.name; });

TEST_F(InputWindow, LeavingHidesThePointerUntilAMoveInsideComes) {
  Send(SdlMotion(11, 100, 100));
  EXPECT_FALSE(InputMouseOutside());
  Send(SdlWindowEvent(11, SDL_WINDOWEVENT_LEAVE));
  EXPECT_TRUE(InputMouseOutside());
  // A captured drag reports positions beyond the client area: still outside.
  Send(SdlMotion(11, 700, -20));
  EXPECT_TRUE(InputMouseOutside());
  Send(SdlMotion(11, 639, 0));
  EXPECT_FALSE(InputMouseOutside());
  // Another window left (the launcher hiding) leaves the pointer where it is.
  Send(SdlWindowEvent(99, SDL_WINDOWEVENT_LEAVE));
  EXPECT_FALSE(InputMouseOutside());
  // Onto display 2's window, then out of it.
  Send(SdlMotion(12, 10, 10));
  // The mouse was last seen in window 12, so a late leave from window 11 says nothing about where
  // it is now.
  Send(SdlWindowEvent(11, SDL_WINDOWEVENT_LEAVE));
  EXPECT_FALSE(InputMouseOutside());
  Send(SdlWindowEvent(12, SDL_WINDOWEVENT_LEAVE));
  EXPECT_TRUE(InputMouseOutside());
}

// Whether the mouse is outside is tracked apart from the sets, so leaving and coming back are
// noticed even when the events themselves are dropped.
TEST_F(InputTest, ThePointerIsSeenLeavingAndComingBackWhileNoSetIsActive) {
  FakeDisplay(1, 11, 640, 480);
  Send(SdlWindowEvent(11, SDL_WINDOWEVENT_LEAVE));
  EXPECT_TRUE(InputMouseOutside());
  Send(SdlMotion(11, 5, 5));
  EXPECT_FALSE(InputMouseOutside());
  // Nothing reached a set.
  EXPECT_TRUE(Raw(InputSetGetMenu()).empty());
}

// The program's report when its window first appears: a move to the system
// pointer's place, or a leave when it is elsewhere.
TEST_F(InputWindow, AReportPutsThePointerWhereTheSystemPointerIs) {
  PlatformInputTestSetCursor(250, 90);
  ASSERT_TRUE(PlatformInputPointerReport(11));
  // Measured from the starting (-1, -1), the move to (250, 90) is 251 right and 91 down, times a
  // hundred.
  EXPECT_EQ(Raw(menu), (Events{{121, 25100}, {119, 9100}}));
  inputPointerPosition p = InputPointerGet(menu);
  EXPECT_EQ(p.displayId, 1);
  EXPECT_EQ(p.x, 250);
  EXPECT_EQ(p.y, 90);
  // Display 2's window starts at 640: the point is outside it, but inside
  // display 1's, where the pointer stays.
  ASSERT_TRUE(PlatformInputPointerReport(12));
  EXPECT_FALSE(InputMouseOutside());
  EXPECT_FALSE(PlatformInputPointerReport(99));  // no such window
}

TEST_F(InputWindow, AReportOutsideTheWindowHidesThePointer) {
  // Seen last over a window that is no display (the launcher).
  FakeWindow(50, 700, 500, 100, 100);
  Send(SdlMotion(50, 20, 20));
  PlatformInputTestSetCursor(1000, 900);
  ASSERT_TRUE(PlatformInputPointerReport(11));
  // In the test before, a leave from another window was ignored because the mouse was over a
  // display. Here it was last over a window that is no display, so the report for window 11 does
  // put it outside.
  EXPECT_TRUE(InputMouseOutside());
}
