// platformInput: the window-system side of the input module, over SDL2.
//
// The framework's input module thinks in the desktop system's terms: mouse
// messages of a window, keyboard-hook notifications carrying a virtual key and
// an extended flag, client rectangles, a cursor that can be put somewhere, and
// a list of joysticks. This file turns SDL into exactly that, so the input
// module never includes an SDL header:
//   - SDL mouse motion, buttons and wheel become PlatformMouseMessage;
//   - SDL key events become PlatformKeyNotice, but only while the keyboard
//     hook is installed (the gate is PlatformKeyboardHookInstall/Remove);
//   - losing the input focus is reported, so held inputs can be released;
//   - the pointer entering a window is reported as a move to where the
//     system pointer is (X sends no motion of its own when the pointer
//     comes back where it left), and leaving it as a Leave message;
//   - window client sizes, screen positions and cursor warps go through SDL;
//   - joysticks are listed once through SDL's joystick API.
//
// Keys: a table over SDL's scan codes gives the virtual key for every key
// whose meaning is its position (keypad keys are the numpad keys whatever Num
// Lock says, keypad Enter is Enter with the extended flag, the navigation
// block has the extended flag, modifiers name their side). Letters, digits
// and punctuation come from SDL's key symbol first, so the user's keyboard
// layout applies; a symbol outside that set falls back to the key's position.
//
// The mouse wheel is reported as the desktop system's wheel word: 120 per
// notch, positive away from the user (up) or to the right, SDL's "flipped"
// direction undone.
//
// Window rectangles, cursor warps and the joystick list are reached through
// the platform driver (platformDriver.h), where tests stand in fakes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platformVideo.h"

union SDL_Event;

// Virtual keys, numbered as the desktop system numbers them.
enum PlatformVirtualKey : int32_t {
  PlatformVkBack = 0x08,
  PlatformVkTab = 0x09,
  PlatformVkClear = 0x0C,
  PlatformVkReturn = 0x0D,
  PlatformVkShift = 0x10,
  PlatformVkControl = 0x11,
  PlatformVkMenu = 0x12,  // Alt
  PlatformVkPause = 0x13,
  PlatformVkCapital = 0x14,
  PlatformVkEscape = 0x1B,
  PlatformVkSpace = 0x20,
  PlatformVkPrior = 0x21,  // Page Up
  PlatformVkNext = 0x22,   // Page Down
  PlatformVkEnd = 0x23,
  PlatformVkHome = 0x24,
  PlatformVkLeft = 0x25,
  PlatformVkUp = 0x26,
  PlatformVkRight = 0x27,
  PlatformVkDown = 0x28,
  PlatformVkSnapshot = 0x2C,  // Print Screen
  PlatformVkInsert = 0x2D,
  PlatformVkDelete = 0x2E,
  PlatformVk0 = 0x30,  // digits 0x30 to 0x39
  PlatformVkA = 0x41,  // letters 0x41 to 0x5A
  PlatformVkLWin = 0x5B,
  PlatformVkRWin = 0x5C,
  PlatformVkApps = 0x5D,
  PlatformVkNumpad0 = 0x60,  // numpad digits 0x60 to 0x69
  PlatformVkMultiply = 0x6A,
  PlatformVkAdd = 0x6B,
  PlatformVkSeparator = 0x6C,
  PlatformVkSubtract = 0x6D,
  PlatformVkDecimal = 0x6E,
  PlatformVkDivide = 0x6F,
  PlatformVkF1 = 0x70,  // F1 to F24: 0x70 to 0x87
  PlatformVkNumLock = 0x90,
  PlatformVkScroll = 0x91,
  PlatformVkLShift = 0xA0,
  PlatformVkRShift = 0xA1,
  PlatformVkLControl = 0xA2,
  PlatformVkRControl = 0xA3,
  PlatformVkLMenu = 0xA4,
  PlatformVkRMenu = 0xA5,
  PlatformVkOem1 = 0xBA,       // ;
  PlatformVkOemPlus = 0xBB,    // =
  PlatformVkOemComma = 0xBC,   // ,
  PlatformVkOemMinus = 0xBD,   // -
  PlatformVkOemPeriod = 0xBE,  // .
  PlatformVkOem2 = 0xBF,       // /
  PlatformVkOem3 = 0xC0,       // `
  PlatformVkOem4 = 0xDB,       // [
  PlatformVkOem5 = 0xDC,       // backslash
  PlatformVkOem6 = 0xDD,       // ]
  PlatformVkOem7 = 0xDE,       // '
};

// The scan code the desktop system gives the right Shift key.
constexpr int32_t PlatformScanRightShift = 0x36;

// Leave: the system pointer left the window's client area (the position
// fields are unused).
enum class PlatformMouseKind : uint8_t { Move, ButtonDown, ButtonUp, Wheel, HorizontalWheel, Leave };

enum PlatformMouseButton : uint8_t {
  PlatformMouseLeft = 1,
  PlatformMouseRight = 2,
  PlatformMouseMiddle = 3,
  PlatformMouseExtra1 = 4,
  PlatformMouseExtra2 = 5,
};

struct PlatformMouseMessage {
  PlatformMouseKind kind = PlatformMouseKind::Move;
  int window = 0;     // the platform's window id, 0 when unknown
  int32_t x = 0;      // client position (moves); may lie outside the client area
  int32_t y = 0;
  uint8_t button = 0;       // PlatformMouseButton (buttons)
  uint16_t wheelWord = 0;   // the signed wheel delta as 16 bits (wheels)
};

struct PlatformKeyNotice {
  bool down = false;
  int32_t virtualKey = 0;
  bool extended = false;
  bool altDown = false;  // an Alt key is held
  bool repeat = false;   // the system's auto-repeat
};

struct PlatformInputCallbacks {
  void (*mouse)(const PlatformMouseMessage& message) = nullptr;
  void (*key)(const PlatformKeyNotice& notice) = nullptr;
  void (*focusLost)() = nullptr;
};

// Starts listening to the event pump; the callbacks get the translated
// events. PlatformInputStop stops listening (and removes the hook).
void PlatformInputStart(const PlatformInputCallbacks& callbacks);
void PlatformInputStop();

// The keyboard hook's gate: key notices reach the key callback only while it
// is installed. Install fails only when nothing listens.
bool PlatformKeyboardHookInstall();
void PlatformKeyboardHookRemove();
bool PlatformKeyboardHookInstalled();
// Keeps system shortcuts (the logo keys) away from the window manager
// while on, by grabbing the keyboard for the window that has the focus.
void PlatformKeyboardGrab(bool on);

// Translations, exposed for tests. False when the event is not of that kind:
// the mouse one takes motion and buttons (a wheel event may give two messages
// and is translated by the listener itself).
bool PlatformInputMouseFromEvent(const SDL_Event& event, PlatformMouseMessage& message);
bool PlatformInputKeyFromEvent(const SDL_Event& event, PlatformKeyNotice& notice);

// Client size and the client rectangle in screen coordinates of a window;
// false (and zeros) for an unknown window.
bool PlatformInputWindowClientSize(int window, int& width, int& height);
bool PlatformInputWindowScreenRect(int window, PlatformRect& rect);
// Tells the mouse callback where the system pointer is against the window:
// a move to its client position when it is inside the client area, a Leave
// message when it is not. The program calls it when its window first
// appears to the player; the listener itself calls it whenever the pointer
// enters a window. False when the pointer's position cannot be read.
bool PlatformInputPointerReport(int window);
// Puts the cursor at a client point of the window, or at a screen point.
void PlatformCursorSetInWindow(int window, int x, int y);
void PlatformCursorSetScreen(int x, int y);
// The cursor's screen position; false when it cannot be read. Through the
// platform driver.
bool PlatformCursorGetScreen(int& x, int& y);
// True when the X server maps the left button to the right one.
bool PlatformMouseButtonsSwapped();

struct PlatformJoystickInfo {
  std::string name;  // as SDL names it; "" when it has none
  int32_t deviceIndex = 0;
  uint16_t vendor = 0;
  uint16_t product = 0;
  int32_t axes = 0;
  int32_t buttons = 0;
  int32_t hats = 0;
};
// The joysticks that can be opened now, in SDL's device order.
std::vector<PlatformJoystickInfo> PlatformJoysticksList();
