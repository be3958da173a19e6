/*
 * Turns SDL events into the input module's mouse, key and focus callbacks, and answers its
 * questions about windows, the cursor and joysticks. One event handler, added by
 * PlatformInputStart, receives the pumped events and passes each through a translation function
 * before calling back. The callbacks, the hook flag and the keyboard grab share one static state,
 * so PlatformInputStart must come before PlatformKeyboardHookInstall, and PlatformInputStop clears
 * everything. Functions with Real in their name talk to SDL directly, while most of their plain
 * counterparts ask the platform driver, which tests can replace.
 */
#include "platformInput.h"

#include "platformDriver.h"
#include "platformInternal.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <optional>

#include "platformEvents.h"

namespace {

struct ListenState {
  // True from the first PlatformInputStart until PlatformInputStop; it keeps the handler from
  // being added twice.
  bool listening = false;
  // Has a meaning only while listening is true; PlatformInputStop hands it back to remove the
  // handler.
  int handlerId = 0;
  // Each pointer may be null, so each is tested before it is called.
  PlatformInputCallbacks callbacks;
  // Only a gate read by onEvent: nothing is installed in the system, and key events still arrive
  // while it is false, to be dropped there.
  bool hookInstalled = false;
  uint32_t grabbedWindow = 0;  // SDL id of the window holding our keyboard grab
};

ListenState listen;


// --- keys --------------------------------------------------------------------

// The virtual key of each SDL scan code. "layout" keys (letters, digits and
// punctuation) take their virtual key from the key symbol first.
struct ScanKey {
  SDL_Scancode scancode;
  // 0 means the position has no virtual key of its own, as for the extra backslash key, so only
  // the key symbol can supply one.
  int32_t virtualKey;
  // Tells apart keys that share a virtual key: Enter and keypad Enter both give PlatformVkReturn,
  // but only the keypad one is extended.
  bool extended;
  bool layout;
};

// Each scan code appears once, so the order of the rows does not matter. Function and numpad rows
// count up from a base: F13 is 0x70 + 12 = 0x7C, and keypad 7 is 0x60 + 7 = 0x67.
constexpr ScanKey scanKeys[] = {
    {SDL_SCANCODE_A, 'A', false, true},
    {SDL_SCANCODE_B, 'B', false, true},
    {SDL_SCANCODE_C, 'C', false, true},
    {SDL_SCANCODE_D, 'D', false, true},
    {SDL_SCANCODE_E, 'E', false, true},
    {SDL_SCANCODE_F, 'F', false, true},
    {SDL_SCANCODE_G, 'G', false, true},
    {SDL_SCANCODE_H, 'H', false, true},
    {SDL_SCANCODE_I, 'I', false, true},
    {SDL_SCANCODE_J, 'J', false, true},
    {SDL_SCANCODE_K, 'K', false, true},
    {SDL_SCANCODE_L, 'L', false, true},
    {SDL_SCANCODE_M, 'M', false, true},
    {SDL_SCANCODE_N, 'N', false, true},
    {SDL_SCANCODE_O, 'O', false, true},
    {SDL_SCANCODE_P, 'P', false, true},
    {SDL_SCANCODE_Q, 'Q', false, true},
    {SDL_SCANCODE_R, 'R', false, true},
    {SDL_SCANCODE_S, 'S', false, true},
    {SDL_SCANCODE_T, 'T', false, true},
    {SDL_SCANCODE_U, 'U', false, true},
    {SDL_SCANCODE_V, 'V', false, true},
    {SDL_SCANCODE_W, 'W', false, true},
    {SDL_SCANCODE_X, 'X', false, true},
    {SDL_SCANCODE_Y, 'Y', false, true},
    {SDL_SCANCODE_Z, 'Z', false, true},
    {SDL_SCANCODE_1, '1', false, true},
    {SDL_SCANCODE_2, '2', false, true},
    {SDL_SCANCODE_3, '3', false, true},
    {SDL_SCANCODE_4, '4', false, true},
    {SDL_SCANCODE_5, '5', false, true},
    {SDL_SCANCODE_6, '6', false, true},
    {SDL_SCANCODE_7, '7', false, true},
    {SDL_SCANCODE_8, '8', false, true},
    {SDL_SCANCODE_9, '9', false, true},
    {SDL_SCANCODE_0, '0', false, true},
    {SDL_SCANCODE_MINUS, PlatformVkOemMinus, false, true},
    {SDL_SCANCODE_EQUALS, PlatformVkOemPlus, false, true},
    {SDL_SCANCODE_LEFTBRACKET, PlatformVkOem4, false, true},
    {SDL_SCANCODE_RIGHTBRACKET, PlatformVkOem6, false, true},
    {SDL_SCANCODE_BACKSLASH, PlatformVkOem5, false, true},
    {SDL_SCANCODE_NONUSHASH, PlatformVkOem5, false, true},
    {SDL_SCANCODE_SEMICOLON, PlatformVkOem1, false, true},
    {SDL_SCANCODE_APOSTROPHE, PlatformVkOem7, false, true},
    {SDL_SCANCODE_GRAVE, PlatformVkOem3, false, true},
    {SDL_SCANCODE_COMMA, PlatformVkOemComma, false, true},
    {SDL_SCANCODE_PERIOD, PlatformVkOemPeriod, false, true},
    {SDL_SCANCODE_SLASH, PlatformVkOem2, false, true},
    {SDL_SCANCODE_NONUSBACKSLASH, 0, false, true},
    {SDL_SCANCODE_RETURN, PlatformVkReturn, false, false},
    {SDL_SCANCODE_RETURN2, PlatformVkReturn, false, false},
    {SDL_SCANCODE_ESCAPE, PlatformVkEscape, false, false},
    {SDL_SCANCODE_BACKSPACE, PlatformVkBack, false, false},
    {SDL_SCANCODE_TAB, PlatformVkTab, false, false},
    {SDL_SCANCODE_SPACE, PlatformVkSpace, false, false},
    {SDL_SCANCODE_CAPSLOCK, PlatformVkCapital, false, false},
    {SDL_SCANCODE_F1, PlatformVkF1 + 0, false, false},
    {SDL_SCANCODE_F2, PlatformVkF1 + 1, false, false},
    {SDL_SCANCODE_F3, PlatformVkF1 + 2, false, false},
    {SDL_SCANCODE_F4, PlatformVkF1 + 3, false, false},
    {SDL_SCANCODE_F5, PlatformVkF1 + 4, false, false},
    {SDL_SCANCODE_F6, PlatformVkF1 + 5, false, false},
    {SDL_SCANCODE_F7, PlatformVkF1 + 6, false, false},
    {SDL_SCANCODE_F8, PlatformVkF1 + 7, false, false},
    {SDL_SCANCODE_F9, PlatformVkF1 + 8, false, false},
    {SDL_SCANCODE_F10, PlatformVkF1 + 9, false, false},
    {SDL_SCANCODE_F11, PlatformVkF1 + 10, false, false},
    {SDL_SCANCODE_F12, PlatformVkF1 + 11, false, false},
    {SDL_SCANCODE_F13, PlatformVkF1 + 12, false, false},
    {SDL_SCANCODE_F14, PlatformVkF1 + 13, false, false},
    {SDL_SCANCODE_F15, PlatformVkF1 + 14, false, false},
    {SDL_SCANCODE_F16, PlatformVkF1 + 15, false, false},
    {SDL_SCANCODE_F17, PlatformVkF1 + 16, false, false},
    {SDL_SCANCODE_F18, PlatformVkF1 + 17, false, false},
    {SDL_SCANCODE_F19, PlatformVkF1 + 18, false, false},
    {SDL_SCANCODE_F20, PlatformVkF1 + 19, false, false},
    {SDL_SCANCODE_F21, PlatformVkF1 + 20, false, false},
    {SDL_SCANCODE_F22, PlatformVkF1 + 21, false, false},
    {SDL_SCANCODE_F23, PlatformVkF1 + 22, false, false},
    {SDL_SCANCODE_F24, PlatformVkF1 + 23, false, false},
    {SDL_SCANCODE_PRINTSCREEN, PlatformVkSnapshot, true, false},
    {SDL_SCANCODE_SCROLLLOCK, PlatformVkScroll, false, false},
    {SDL_SCANCODE_PAUSE, PlatformVkPause, false, false},
    {SDL_SCANCODE_INSERT, PlatformVkInsert, true, false},
    {SDL_SCANCODE_HOME, PlatformVkHome, true, false},
    {SDL_SCANCODE_PAGEUP, PlatformVkPrior, true, false},
    {SDL_SCANCODE_DELETE, PlatformVkDelete, true, false},
    {SDL_SCANCODE_END, PlatformVkEnd, true, false},
    {SDL_SCANCODE_PAGEDOWN, PlatformVkNext, true, false},
    {SDL_SCANCODE_RIGHT, PlatformVkRight, true, false},
    {SDL_SCANCODE_LEFT, PlatformVkLeft, true, false},
    {SDL_SCANCODE_DOWN, PlatformVkDown, true, false},
    {SDL_SCANCODE_UP, PlatformVkUp, true, false},
    {SDL_SCANCODE_NUMLOCKCLEAR, PlatformVkNumLock, true, false},
    {SDL_SCANCODE_KP_DIVIDE, PlatformVkDivide, true, false},
    {SDL_SCANCODE_KP_MULTIPLY, PlatformVkMultiply, false, false},
    {SDL_SCANCODE_KP_MINUS, PlatformVkSubtract, false, false},
    {SDL_SCANCODE_KP_PLUS, PlatformVkAdd, false, false},
    {SDL_SCANCODE_KP_ENTER, PlatformVkReturn, true, false},
    {SDL_SCANCODE_KP_1, PlatformVkNumpad0 + 1, false, false},
    {SDL_SCANCODE_KP_2, PlatformVkNumpad0 + 2, false, false},
    {SDL_SCANCODE_KP_3, PlatformVkNumpad0 + 3, false, false},
    {SDL_SCANCODE_KP_4, PlatformVkNumpad0 + 4, false, false},
    {SDL_SCANCODE_KP_5, PlatformVkNumpad0 + 5, false, false},
    {SDL_SCANCODE_KP_6, PlatformVkNumpad0 + 6, false, false},
    {SDL_SCANCODE_KP_7, PlatformVkNumpad0 + 7, false, false},
    {SDL_SCANCODE_KP_8, PlatformVkNumpad0 + 8, false, false},
    {SDL_SCANCODE_KP_9, PlatformVkNumpad0 + 9, false, false},
    {SDL_SCANCODE_KP_0, PlatformVkNumpad0 + 0, false, false},
    {SDL_SCANCODE_KP_PERIOD, PlatformVkDecimal, false, false},
    {SDL_SCANCODE_KP_COMMA, PlatformVkSeparator, false, false},
    {SDL_SCANCODE_CLEAR, PlatformVkClear, false, false},
    {SDL_SCANCODE_APPLICATION, PlatformVkApps, true, false},
    {SDL_SCANCODE_LCTRL, PlatformVkLControl, false, false},
    {SDL_SCANCODE_LSHIFT, PlatformVkLShift, false, false},
    {SDL_SCANCODE_LALT, PlatformVkLMenu, false, false},
    {SDL_SCANCODE_LGUI, PlatformVkLWin, true, false},
    {SDL_SCANCODE_RCTRL, PlatformVkRControl, true, false},
    {SDL_SCANCODE_RSHIFT, PlatformVkRShift, false, false},
    {SDL_SCANCODE_RALT, PlatformVkRMenu, true, false},
    {SDL_SCANCODE_RGUI, PlatformVkRWin, true, false},
};

// A linear search, run once per translated key event. The pointer is into the static table, so it
// stays valid; null means the key has no row and the caller must go by its symbol.
const ScanKey* findScanKey(SDL_Scancode scancode) {
  for (const ScanKey& k : scanKeys)
    if (k.scancode == scancode) return &k;
  return nullptr;
}

// The virtual key of a character key symbol; 0 when it is not one.
int32_t virtualKeyFromSymbol(SDL_Keycode sym) {
  // SDL names letter keys by their lower-case character, while virtual keys use the upper-case
  // code: 'q' is 16 past 'a', which gives 65 + 16 = 81, or 0x51.
  if (sym >= 'a' && sym <= 'z') return static_cast<int32_t>(sym - 'a' + 'A');
  if (sym >= '0' && sym <= '9') return static_cast<int32_t>(sym);
  switch (sym) {
    case ';': return PlatformVkOem1;
    case '=': return PlatformVkOemPlus;
    case ',': return PlatformVkOemComma;
    case '-': return PlatformVkOemMinus;
    case '.': return PlatformVkOemPeriod;
    case '/': return PlatformVkOem2;
    case '`': return PlatformVkOem3;
    case '[': return PlatformVkOem4;
    case '\\': return PlatformVkOem5;
    case ']': return PlatformVkOem6;
    case '\'': return PlatformVkOem7;
    // Accented letters, shifted signs and SDL's symbols for keys without a character all end here,
    // and the 0 lets the caller keep the key's position.
    default: return 0;
  }
}

// --- the event handler -------------------------------------------------------

void onEvent(const SDL_Event& event, void*) {
  // Key events end in this branch whether or not they are delivered, so they never reach the mouse
  // code below.
  if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
    if (!listen.hookInstalled || !listen.callbacks.key) return;
    PlatformKeyNotice notice;
    if (PlatformInputKeyFromEvent(event, notice)) listen.callbacks.key(notice);
    return;
  }
  if (event.type == SDL_WINDOWEVENT) {
    // Not tied to the keyboard hook: the loss of focus is reported even when no key notices are
    // being delivered.
    if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && listen.callbacks.focusLost)
      listen.callbacks.focusLost();
    // The result is ignored, since a position that cannot be read leaves nothing to report. The
    // function tests for a null mouse callback itself.
    if (event.window.event == SDL_WINDOWEVENT_ENTER)
      PlatformInputPointerReport(static_cast<int>(event.window.windowID));
    if (event.window.event == SDL_WINDOWEVENT_LEAVE && listen.callbacks.mouse) {
      PlatformMouseMessage leave;
      leave.kind = PlatformMouseKind::Leave;
      leave.window = static_cast<int>(event.window.windowID);
      listen.callbacks.mouse(leave);
    }
    // Window events without a meaning here, such as moves and resizes, are dropped.
    return;
  }
  PlatformMouseMessage message;
  // Tested only now because the key and focus branches above must work without a mouse callback.
  if (!listen.callbacks.mouse) return;
  if (event.type == SDL_MOUSEWHEEL) {
    // A wheel event may carry both directions: one message each.
    int x = event.wheel.x, y = event.wheel.y;
    // SDL marks the values as reversed under natural scrolling; negating both axes brings back up
    // and right as positive.
    if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
      x = -x;
      y = -y;
    }
    // Packs the signed delta into 16 bits, as two's complement. One notch down is -120, which
    // becomes 0xFF88. The clamp keeps a huge count from changing its sign: 300 notches would be
    // 36000 and are held at 32767.
    auto word = [](int notches) {
      long delta = std::clamp(static_cast<long>(notches) * 120L, -32768L, 32767L);
      return static_cast<uint16_t>(static_cast<uint32_t>(delta) & 0xFFFFu);
    };
    // Set once for both messages. The position fields stay 0 for wheel messages.
    message.window = static_cast<int>(event.wheel.windowID);
    // The vertical message goes first; a zero axis sends nothing, so an event with both at zero
    // gives no callback.
    if (y != 0) {
      message.kind = PlatformMouseKind::Wheel;
      message.wheelWord = word(y);
      listen.callbacks.mouse(message);
    }
    if (x != 0) {
      message.kind = PlatformMouseKind::HorizontalWheel;
      message.wheelWord = word(x);
      listen.callbacks.mouse(message);
    }
    return;
  }
  // Also the filter for all remaining event types, which the translation refuses.
  if (PlatformInputMouseFromEvent(event, message)) listen.callbacks.mouse(message);
}

SDL_Window* sdlWindow(int window) {
  // Zero and negative ids are refused before the cast, which would turn a negative one into a
  // large unsigned id. SDL's window list exists only while video is up.
  if (window <= 0 || !SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
  return SDL_GetWindowFromID(static_cast<uint32_t>(window));
}

}  // namespace

void PlatformInputStart(const PlatformInputCallbacks& callbacks) {
  // The callbacks are stored before the handler is added, so the first event already finds them. A
  // second call while listening only replaces the callbacks and leaves the hook and the grab as
  // they are.
  listen.callbacks = callbacks;
  if (!listen.listening) {
    listen.handlerId = PlatformEventHandlerAdd(onEvent, nullptr);
    listen.listening = true;
  }
}

void PlatformInputStop() {
  // Must come before the reset below, which forgets the grabbed window's id; otherwise the window
  // would keep its keyboard grab with nothing left to release it.
  PlatformKeyboardHookRemove();
  if (listen.listening) PlatformEventHandlerRemove(listen.handlerId);
  listen = ListenState{};
}

bool PlatformKeyboardHookInstall() {
  if (!listen.listening) return false;
  // Opens the gate only; the keyboard grab is a separate call to PlatformKeyboardGrab.
  listen.hookInstalled = true;
  return true;
}

void PlatformKeyboardHookRemove() {
  listen.hookInstalled = false;
  // The grab must not outlive the hook, or system shortcuts would be kept from the window manager
  // with nobody receiving the keys.
  PlatformKeyboardGrab(false);
}

bool PlatformKeyboardHookInstalled() { return listen.hookInstalled; }

// At most one window is tracked as grabbed. Turning the grab on again after the focus has moved to
// another window moves the grab there.
void PlatformKeyboardGrab(bool on) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    // With video down there is no window left to release, so the id is simply forgotten.
    listen.grabbedWindow = 0;
    return;
  }
  if (on) {
    SDL_Window* focus = SDL_GetKeyboardFocus();
    // Without a focused window nothing changes, and an earlier grab on another window stays in
    // place.
    if (!focus) return;
    uint32_t id = SDL_GetWindowID(focus);
    // SDL's own flag is asked as well as the stored id, so a grab that was dropped in the meantime
    // is taken again.
    if (id == listen.grabbedWindow && SDL_GetWindowKeyboardGrab(focus)) return;
    // Releases the earlier window first, because its id is about to be overwritten. The call takes
    // the off path, so it goes no deeper than one level.
    PlatformKeyboardGrab(false);
    SDL_SetWindowKeyboardGrab(focus, SDL_TRUE);
    listen.grabbedWindow = id;
    return;
  }
  if (listen.grabbedWindow) {
    // The window is looked up by id instead of being kept as a pointer, so one destroyed since
    // then gives null and is skipped.
    if (SDL_Window* w = SDL_GetWindowFromID(listen.grabbedWindow)) SDL_SetWindowKeyboardGrab(w, SDL_FALSE);
    listen.grabbedWindow = 0;
  }
}

bool PlatformInputMouseFromEvent(const SDL_Event& event, PlatformMouseMessage& message) {
  // Clears whatever the caller passed in, so fields an event kind does not use hold their
  // defaults.
  message = PlatformMouseMessage{};
  switch (event.type) {
    case SDL_MOUSEMOTION:
      message.kind = PlatformMouseKind::Move;
      message.window = static_cast<int>(event.motion.windowID);
      message.x = event.motion.x;
      message.y = event.motion.y;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      message.kind = event.type == SDL_MOUSEBUTTONDOWN ? PlatformMouseKind::ButtonDown
                                                       : PlatformMouseKind::ButtonUp;
      message.window = static_cast<int>(event.button.windowID);
      message.x = event.button.x;
      message.y = event.button.y;
      // The numbers cannot be copied across: SDL counts middle as 2 and right as 3, while
      // PlatformMouseButton has right as 2 and middle as 3.
      switch (event.button.button) {
        case SDL_BUTTON_LEFT: message.button = PlatformMouseLeft; break;
        case SDL_BUTTON_RIGHT: message.button = PlatformMouseRight; break;
        case SDL_BUTTON_MIDDLE: message.button = PlatformMouseMiddle; break;
        case SDL_BUTTON_X1: message.button = PlatformMouseExtra1; break;
        case SDL_BUTTON_X2: message.button = PlatformMouseExtra2; break;
        // Buttons past the fifth are refused. The kind and position are already filled in by then,
        // so the message must not be used after false.
        default: return false;
      }
      return true;
    }
    default:
      return false;
  }
}

// True means only that this was a key event; virtualKey may still be 0 for a key that neither the
// table nor the symbol identifies.
bool PlatformInputKeyFromEvent(const SDL_Event& event, PlatformKeyNotice& notice) {
  notice = PlatformKeyNotice{};
  if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return false;
  notice.down = event.type == SDL_KEYDOWN;
  notice.repeat = event.key.repeat != 0;
  // Either Alt key counts, taken from the modifier state SDL recorded with the event.
  notice.altDown = (event.key.keysym.mod & KMOD_ALT) != 0;
  if (const ScanKey* k = findScanKey(event.key.keysym.scancode)) {
    notice.virtualKey = k->virtualKey;
    notice.extended = k->extended;
    if (k->layout) {
      int32_t bySymbol = virtualKeyFromSymbol(event.key.keysym.sym);
      // On a French layout the key at position A has the symbol 'q' and gives 'Q', while the key
      // at position 1 has '&', which gives 0, so the table's '1' stands.
      if (bySymbol) notice.virtualKey = bySymbol;
    }
  } else {
    // No row for this scan code, so the symbol alone decides and extended stays false.
    notice.virtualKey = virtualKeyFromSymbol(event.key.keysym.sym);
  }
  return true;
}

bool PlatformRealWindowScreenRect(int window, PlatformRect& rect) {
  rect = PlatformRect{};
  SDL_Window* w = sdlWindow(window);
  if (!w) return false;
  // SDL measures position and size for the client area, without the window manager's frame.
  SDL_GetWindowPosition(w, &rect.x, &rect.y);
  SDL_GetWindowSize(w, &rect.w, &rect.h);
  return true;
}

bool PlatformInputWindowClientSize(int window, int& width, int& height) {
  PlatformRect rect;
  bool known = PlatformDriverGet().windowScreenRect(window, rect);
  // The size is taken only on success, so the caller sees zeros for an unknown window whatever the
  // driver left in rect.
  width = known ? rect.w : 0;
  height = known ? rect.h : 0;
  return known;
}

bool PlatformInputWindowScreenRect(int window, PlatformRect& rect) {
  rect = PlatformRect{};
  return PlatformDriverGet().windowScreenRect(window, rect);
}

void PlatformRealCursorSetInWindow(int window, int x, int y) {
  // An unknown window, or video not being up, makes this a silent no-op.
  if (SDL_Window* w = sdlWindow(window)) SDL_WarpMouseInWindow(w, x, y);
}

void PlatformCursorSetInWindow(int window, int x, int y) { PlatformDriverGet().cursorSetInWindow(window, x, y); }

void PlatformCursorSetScreen(int x, int y) {
  // Goes straight to SDL, not through the driver, and does nothing while video is down.
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_WarpMouseGlobal(x, y);
}

bool PlatformCursorGetScreen(int& x, int& y) {
  x = y = 0;
  return PlatformDriverGet().cursorScreenPosition(x, y);
}

bool PlatformRealCursorScreenPosition(int& x, int& y) {
  x = y = 0;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  // Asks the X server, not SDL's record of the last motion.
  SDL_GetGlobalMouseState(&x, &y);
  return true;
}

// Works from the screen position less the client origin: a pointer at (150, 80) over a client area
// at (100, 50) is reported as a move to (50, 30).
bool PlatformInputPointerReport(int window) {
  int sx = 0, sy = 0;
  PlatformRect rect;
  if (!PlatformCursorGetScreen(sx, sy) || !PlatformInputWindowScreenRect(window, rect)) return false;
  // The result says whether the position and rectangle could be read, not whether anyone was told.
  if (!listen.callbacks.mouse) return true;
  PlatformMouseMessage message;
  message.window = window;
  int x = sx - rect.x, y = sy - rect.y;
  // The right and bottom edges are outside: in a window 800 wide, x = 799 is a move and x = 800 is
  // a Leave.
  if (x >= 0 && y >= 0 && x < rect.w && y < rect.h) {
    message.kind = PlatformMouseKind::Move;
    message.x = x;
    message.y = y;
  } else {
    message.kind = PlatformMouseKind::Leave;
  }
  listen.callbacks.mouse(message);
  return true;
}

bool PlatformMouseButtonsSwapped() {
  // Only an X server can say; it is asked for its pointer button map.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  // Under other video drivers, Wayland among them, the answer is false without loading the X
  // library.
  if (!driver || SDL_strcmp(driver, "x11") != 0) return false;
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!x11) return false;
  using OpenDisplay = void* (*)(const char*);
  using CloseDisplay = int (*)(void*);
  using GetPointerMapping = int (*)(void*, unsigned char*, int);
  auto open = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
  auto close = reinterpret_cast<CloseDisplay>(dlsym(x11, "XCloseDisplay"));
  auto mapping = reinterpret_cast<GetPointerMapping>(dlsym(x11, "XGetPointerMapping"));
  bool swapped = false;
  if (open && close && mapping) {
    // Opens a short-lived connection of its own to the default display instead of borrowing SDL's;
    // it must be closed before the library is released.
    if (void* display = open(nullptr)) {
      unsigned char map[256] = {};
      int count = mapping(display, map, 256);
      // Entry 0 is the logical button that the first physical button produces, and 3 is X's right
      // button. A map of 3, 2, 1 is swapped and 1, 2, 3 is not; a pointer with fewer than three
      // buttons never counts.
      swapped = count >= 3 && map[0] == 3;
      close(display);
    }
  }
  dlclose(x11);
  return swapped;
}

std::vector<PlatformJoystickInfo> PlatformJoysticksList() { return PlatformDriverGet().joysticks(); }

std::vector<PlatformJoystickInfo> PlatformRealJoysticks() {
  std::vector<PlatformJoystickInfo> list;
  // SDL counts subsystem starts, so the matching quit at the end leaves joysticks running for any
  // other user. A failed start gives an empty list and needs no quit.
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return list;
  int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    SDL_Joystick* joystick = SDL_JoystickOpen(i);
    // A device that cannot be opened is left out, so list positions and device indices can differ:
    // if device 0 fails, the first entry has deviceIndex 1.
    if (!joystick) continue;
    PlatformJoystickInfo info;
    const char* name = SDL_JoystickName(joystick);
    // Copied into the string before the joystick is closed, since the text belongs to SDL, and a
    // null name must not reach std::string.
    info.name = name ? name : "";
    info.deviceIndex = i;
    info.vendor = SDL_JoystickGetVendor(joystick);
    info.product = SDL_JoystickGetProduct(joystick);
    // SDL returns a negative number on failure, which is recorded as none.
    info.axes = std::max(0, SDL_JoystickNumAxes(joystick));
    info.buttons = std::max(0, SDL_JoystickNumButtons(joystick));
    info.hats = std::max(0, SDL_JoystickNumHats(joystick));
    SDL_JoystickClose(joystick);
    list.push_back(info);
  }
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  return list;
}
