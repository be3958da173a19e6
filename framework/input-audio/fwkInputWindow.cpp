// Window input: mouse messages, the keyboard hook, the display-window
// registry, the pointer of each set, the cursor and the joystick list.
#include <algorithm>
#include <limits>

#include "fwkInputInternal.h"
#include "fwkLog.h"
#include "fwkMath.h"
#include "platform.h"

using namespace inputInternal;

namespace {

// Mouse codes.
constexpr inputCode codeMouseDown = 119;
constexpr inputCode codeMouseLeft = 120;
constexpr inputCode codeMouseRight = 121;
constexpr inputCode codeScrollLeft = 122;
constexpr inputCode codeScrollRight = 123;
constexpr inputCode codeScrollDown = 124;
constexpr inputCode codeScrollUp = 125;
constexpr inputCode codeMouseUp = 126;

// Wheel words from this value up count as down (or left).
constexpr uint16_t wheelThreshold = 0x7D00;

// The longest time one pointer step may cover, in ms.
constexpr int64_t pointerStepMaxMs = 100;

inputCode buttonCode(uint8_t button) {
  switch (button) {
    case PlatformMouseLeft: return 114;
    case PlatformMouseMiddle: return 115;
    case PlatformMouseRight: return 116;
    case PlatformMouseExtra1: return 117;
    case PlatformMouseExtra2: return 118;
    default: return 0;
  }
}

// Position of a display in the registry, -1 when not registered.
int displayIndex(int32_t displayId) {
  const std::vector<displayWindow>& list = State().displays;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].displayId == displayId) return static_cast<int>(i);
  return -1;
}

int32_t displayForWindow(int window) {
  for (const displayWindow& d : State().displays)
    if (d.window == window) return d.displayId;
  return 0;
}

bool fullscreen() { return State().fullscreen && State().fullscreen(); }

// The logo keys stay away from the system only while the hook is in and
// the game runs full screen.
void refreshKeyboardGrab() { PlatformKeyboardGrab(PlatformKeyboardHookInstalled() && fullscreen()); }

void mouseMove(controlSet& set, const PlatformMouseMessage& message) {
  moduleState& s = State();
  int64_t x = message.x, y = message.y;
  // Outside the client area (the mouse is captured while a button is held)
  // the position is held at the nearest edge.
  int width = 0, height = 0;
  PlatformInputWindowClientSize(message.window, width, height);
  x = std::clamp<int64_t>(x, 0, width > 0 ? width - 1 : std::numeric_limits<int32_t>::max());
  y = std::clamp<int64_t>(y, 0, height > 0 ? height - 1 : std::numeric_limits<int32_t>::max());
  int64_t px = s.mouseX, py = s.mouseY;
  int32_t setId = set.id;
  if (x < px) InputEventAdd(setId, codeMouseLeft, MathSaturate((px - x) * 100));
  if (x > px) InputEventAdd(setId, codeMouseRight, MathSaturate((x - px) * 100));
  if (y < py) InputEventAdd(setId, codeMouseUp, MathSaturate((py - y) * 100));
  if (y > py) InputEventAdd(setId, codeMouseDown, MathSaturate((y - py) * 100));
  bool moved = x != px || y != py;
  if (moved) {
    if (controlSet* active = SetFind(setId); active && active->pointer.followsMouse) {
      active->pointer.displayId = displayForWindow(message.window);
      active->pointer.x = static_cast<int32_t>(x);
      active->pointer.y = static_cast<int32_t>(y);
    }
  }
  s.mouseX = static_cast<int32_t>(x);
  s.mouseY = static_cast<int32_t>(y);
}

}  // namespace

namespace inputInternal {

void JoysticksEnumerate() {
  std::vector<joystick>& list = State().joysticks;
  list.clear();
  for (const PlatformJoystickInfo& info : PlatformJoysticksList()) {
    joystick j;
    j.id = info.deviceIndex;
    j.vendor = info.vendor;
    j.product = info.product;
    j.axes = std::max(0, info.axes);
    j.buttons = std::clamp(info.buttons, 0, 32);
    j.hasZ = j.axes >= 3;
    j.hasR = j.axes >= 4;
    j.hasU = j.axes >= 5;
    j.hasV = j.axes >= 6;
    j.hasPov = info.hats > 0;
    j.name = !info.name.empty() ? info.name
                                : std::to_string(j.axes) + "-axis, " + std::to_string(j.buttons) +
                                      "-button joystick";
    list.push_back(j);
  }
}

}  // namespace inputInternal

// --- mouse messages ------------------------------------------------------------------

void InputProcessMessage(const PlatformMouseMessage& message) {
  // Where the system pointer is matters whether or not a set listens.
  // Only a display's window counts, and not while the pointer was last
  // seen in another display's window: leaving the launcher as it hides, or
  // one display for the next, says nothing about where the pointer is.
  if (message.kind == PlatformMouseKind::Leave) {
    const int last = State().mouseWindow;
    if (displayForWindow(message.window) == 0) return;
    if (last != 0 && last != message.window && displayForWindow(last) != 0) return;
    State().mouseOutside = true;
    return;
  }
  if (message.kind == PlatformMouseKind::Move) {
    int width = 0, height = 0;
    PlatformInputWindowClientSize(message.window, width, height);
    if (message.x >= 0 && message.y >= 0 && (width <= 0 || message.x < width) && (height <= 0 || message.y < height)) {
      State().mouseOutside = false;
      State().mouseWindow = message.window;
    }
  }
  controlSet* set = SetFind(State().activeSet);
  if (!set) return;
  int32_t setId = set->id;
  switch (message.kind) {
    case PlatformMouseKind::Move:
      mouseMove(*set, message);
      break;
    case PlatformMouseKind::ButtonDown:
    case PlatformMouseKind::ButtonUp:
      if (inputCode code = buttonCode(message.button))
        InputEventAdd(setId, code, message.kind == PlatformMouseKind::ButtonDown ? 100 : 0);
      break;
    case PlatformMouseKind::Wheel:
      InputEventAdd(setId, message.wheelWord >= wheelThreshold ? codeScrollDown : codeScrollUp, 100);
      break;
    case PlatformMouseKind::HorizontalWheel:
      InputEventAdd(setId, message.wheelWord >= wheelThreshold ? codeScrollLeft : codeScrollRight, 100);
      break;
    case PlatformMouseKind::Leave:
      break;
  }
}

// --- display windows -------------------------------------------------------------------

void InputDisplayAdd(int32_t displayId, int window) {
  moduleState& s = State();
  int index = displayIndex(displayId);
  if (index >= 0) s.displays[static_cast<size_t>(index)].window = window;
  else s.displays.push_back({displayId, window});
  for (controlSet& set : s.sets)
    if (set.pointer.displayId == 0) set.pointer.displayId = displayId;
  refreshKeyboardGrab();
}

void InputDisplayRemove(int32_t displayId) {
  std::erase_if(State().displays, [displayId](const displayWindow& d) { return d.displayId == displayId; });
}

void InputDisplaySetWindow(int32_t displayId, int window) {
  int index = displayIndex(displayId);
  if (index < 0) return;
  State().displays[static_cast<size_t>(index)].window = window;
  refreshKeyboardGrab();
}

inputSize InputDisplaySize(int32_t displayId) {
  int index = displayIndex(displayId);
  if (index < 0) return {};
  int width = 0, height = 0;
  PlatformInputWindowClientSize(State().displays[static_cast<size_t>(index)].window, width, height);
  return {width, height};
}

inputRect InputDisplayScreenRect(int32_t displayId) {
  int index = displayIndex(displayId);
  if (index < 0) return {};
  PlatformRect rect;
  if (!PlatformInputWindowScreenRect(State().displays[static_cast<size_t>(index)].window, rect)) return {};
  return {rect.x, rect.y, rect.x + rect.w, rect.y + rect.h};
}

void InputFullscreenQuerySet(InputFullscreenQuery query) { State().fullscreen = query; }

// --- keyboard hook -----------------------------------------------------------------------

void InputKeyboardHookOn() {
  if (PlatformKeyboardHookInstalled()) return;
  if (!PlatformKeyboardHookInstall()) {
    LogError("InputKeyboardHookOn - Unable to hook keyboard.  " + LogWindowsError());
    return;
  }
  refreshKeyboardGrab();
}

void InputKeyboardHookOff() {
  if (!PlatformKeyboardHookInstalled()) return;
  PlatformKeyboardHookRemove();
  // Releases are not seen from now on: nothing may stay held.
  InputReleaseHeld();
}

bool InputKeyboardHookInstalled() { return PlatformKeyboardHookInstalled(); }

void InputKeyboardHookNotify(const PlatformKeyNotice& notice) {
  if (!PlatformKeyboardHookInstalled()) return;
  refreshKeyboardGrab();
  // Print Screen belongs to the system.
  if (notice.virtualKey == PlatformVkSnapshot) return;
  // Alt+Tab goes to the system, and the hook steps aside until the
  // application installs it again.
  if (notice.down && notice.virtualKey == PlatformVkTab && notice.altDown) {
    InputKeyboardHookOff();
    return;
  }
  if (notice.virtualKey == PlatformVkLWin || notice.virtualKey == PlatformVkRWin) return;
  int32_t active = State().activeSet;
  if (active <= 0) return;
  inputCode code = InputCodeFromKey(notice.virtualKey, notice.extended, 0);
  if (code == 0) return;
  if (notice.down) {
    // A held key repeats no events.
    if (InputValueGet(active, code) == 0) InputEventAdd(active, code, 100);
  } else {
    InputEventAdd(active, code, 0);
  }
}

// --- the pointer ---------------------------------------------------------------------------

void InputPointerBind(int32_t setId, int32_t direction, inputCode code, uint8_t scale) {
  controlSet* set = SetFind(setId);
  if (!set || direction < 1 || direction > 4 || code <= 0) return;
  pointerInfo& p = set->pointer;
  if (code == codeMouseDown || code == codeMouseLeft || code == codeMouseRight || code == codeMouseUp) {
    p.followsMouse = true;
    return;
  }
  std::vector<inputBinding>& list = p.controls[direction - 1];
  auto has = [code](const inputBinding& b) { return b.code == code; };
  if (std::any_of(list.begin(), list.end(), has)) return;
  for (std::vector<inputBinding>& other : p.controls) std::erase_if(other, has);
  list.push_back({code, scale});
}

void InputPointerMove(int32_t setId, inputCode code, int32_t value) {
  controlSet* set = SetFind(setId);
  if (!set) return;
  pointerInfo& p = set->pointer;
  int direction = 0;
  uint8_t scale = 0;
  for (int d = 0; d < 4 && !direction; ++d)
    for (const inputBinding& b : p.controls[d])
      if (b.code == code) {
        direction = d + 1;
        scale = b.scale;
        break;
      }
  if (!direction) return;

  // The time since this set's previous step, capped, so that a step stays
  // small however long the page has been shown.
  uint32_t now = PlatformTickCount();
  int64_t elapsed = static_cast<int32_t>(now - p.tick);
  if (elapsed <= 0) return;
  p.tick = now;
  int64_t dt = std::min(elapsed, pointerStepMaxMs);
  int64_t step = int64_t{value} * dt * scale * 8 / 100000;

  int64_t x = p.x, y = p.y;
  switch (direction) {
    case inputPointerDown: y += step; break;
    case inputPointerLeft: x -= step; break;
    case inputPointerRight: x += step; break;
    case inputPointerUp: y -= step; break;
  }

  const std::vector<displayWindow>& displays = State().displays;
  int index = displayIndex(p.displayId);
  if (index >= 0) {
    // Across the registered displays, left to right in registration order.
    if (x < 0) {
      if (index > 0) {
        --index;
        x += InputDisplaySize(displays[static_cast<size_t>(index)].displayId).width;
      } else {
        x = 0;
      }
    }
    int32_t width = InputDisplaySize(displays[static_cast<size_t>(index)].displayId).width;
    if (x >= width) {
      if (index + 1 < static_cast<int>(displays.size())) {
        ++index;
        x -= width;
      } else {
        x = width - 1;
      }
    }
    inputSize size = InputDisplaySize(displays[static_cast<size_t>(index)].displayId);
    // One hop at most: whatever is still outside is held on this display.
    x = std::clamp<int64_t>(x, 0, std::max(0, size.width - 1));
    y = std::clamp<int64_t>(y, 0, std::max(0, size.height - 1));
    p.displayId = displays[static_cast<size_t>(index)].displayId;
  }
  p.x = MathSaturate(x);
  p.y = MathSaturate(y);
}

inputPointerPosition InputPointerGet(int32_t setId) {
  controlSet* set = SetFind(setId);
  if (!set) return {};
  return {set->pointer.displayId, set->pointer.x, set->pointer.y};
}

void InputPointerSet(int32_t displayId, int32_t x, int32_t y) {
  int index = displayIndex(displayId);
  if (index >= 0) {
    PlatformCursorSetInWindow(State().displays[static_cast<size_t>(index)].window, x, y);
  } else {
    // Not registered: the client rectangle is empty, so the point is on screen.
    PlatformCursorSetScreen(x, y);
  }
  InputMouseReset(x, y);
  if (controlSet* active = SetFind(State().activeSet)) {
    active->pointer.x = x;
    active->pointer.y = y;
  }
}

void InputMouseReset(int32_t x, int32_t y) {
  moduleState& s = State();
  s.mouseX = x;
  s.mouseY = y;
  for (inputCode code : {codeMouseLeft, codeMouseRight, codeMouseUp, codeMouseDown})
    InputEventAdd(s.activeSet, code, 0);
}

bool InputMouseButtonsSwapped() { return PlatformMouseButtonsSwapped(); }

bool InputMouseOutside() { return State().mouseOutside; }
