// Fixtures of the input tests: the framework core on a throw-away folder, a
// fake tick, fake display windows and joysticks, the input module started on
// them, and writers of the SDL events the platform listener translates.
// Header only: the shared support library sits below the input layer.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fwkInput.h"
#include "fwkInputInternal.h"
#include "platform.h"
#include "platformEvents.h"
#include "platformInput.h"
#include "testSupport.h"

class InputTest : public testing::Test {
 protected:
  // Joysticks that InputInit will find; set before SetUp runs (in the
  // constructor of a derived fixture) to start with them.
  std::vector<PlatformJoystickInfo> joysticks;

  void SetUp() override {
    PlatformTestSetTickSource([this] { return tick; });
    CoreStart();
    PlatformInputTestSetJoysticks(joysticks);
    InputInit();
  }

  void TearDown() override {
    InputFinal();
    PlatformInputTestReset();
    CoreStop();
    PlatformTestSetTickSource({});
  }

  // A fake window with its client rectangle on the screen.
  static void FakeWindow(int window, int x, int y, int width, int height) {
    PlatformInputTestSetWindow(window, PlatformRect{x, y, width, height});
  }

  // Registers display id for a fake window of the given size.
  static void FakeDisplay(int32_t displayId, int window, int width, int height, int screenX = 0) {
    FakeWindow(window, screenX, 0, width, height);
    InputDisplayAdd(displayId, window);
  }

  // The raw events of a set as {code, value} pairs, taken.
  static std::vector<std::pair<int32_t, int32_t>> Raw(int32_t set) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const inputEvent& e : InputEventsTake(set)) out.emplace_back(e.code, e.value);
    return out;
  }
  static std::vector<std::pair<int32_t, int32_t>> Actions(int32_t set) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const inputEvent& e : InputActionEventsTake(set)) out.emplace_back(e.code, e.value);
    return out;
  }

  uint32_t tick = 5000;
  TestFolder folder;
};

// --- SDL events --------------------------------------------------------------

inline SDL_Event SdlMotion(int window, int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = static_cast<uint32_t>(window);
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

inline SDL_Event SdlButton(int window, uint8_t button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = static_cast<uint32_t>(window);
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

inline SDL_Event SdlWheel(int window, int x, int y, bool flipped = false) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = static_cast<uint32_t>(window);
  e.wheel.x = x;
  e.wheel.y = y;
  e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  return e;
}

inline SDL_Event SdlKey(SDL_Scancode scancode, SDL_Keycode sym, bool down, uint16_t mod = KMOD_NONE,
                        bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

inline SDL_Event SdlFocusLost(int window) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = static_cast<uint32_t>(window);
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  return e;
}

// A window event of another kind (the pointer entering or leaving, ...).
inline SDL_Event SdlWindowEvent(int window, SDL_WindowEventID kind) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = static_cast<uint32_t>(window);
  e.window.event = static_cast<uint8_t>(kind);
  return e;
}

inline void Send(const SDL_Event& event) { PlatformEventDispatch(event); }
