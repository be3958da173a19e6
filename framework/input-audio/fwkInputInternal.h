// fwkInputInternal: the state the files of the input module share, and the
// routines that only the module (and its tests) call. Nothing outside
// fwkInput*.cpp and the input tests includes this header.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "fwkInput.h"

// Creates a set: 0 when a set of that name exists. Only the module's start-up
// creates sets.
int32_t InputSetAdd(const std::string& name, bool save);
// Queues and applies one raw event on a set.
void InputEventAdd(int32_t setId, inputCode code, int32_t value);
// The keyboard hook's procedure for one key notice.
void InputKeyboardHookNotify(const PlatformKeyNotice& notice);
// The active set's release of everything held (hook removed, focus lost).
void InputReleaseHeld();

namespace inputInternal {

struct inputBinding {
  inputCode code = 0;
  uint8_t scale = 100;
};

struct pointerInfo {
  int32_t displayId = 0;
  bool followsMouse = false;
  int32_t x = 0;
  int32_t y = 0;
  std::vector<inputBinding> controls[4];  // directions 1 to 4
  uint32_t tick = 0;
};

struct action {
  int32_t id = 0;
  std::string name;
  std::vector<inputBinding> bindings;
};

struct controlSet {
  int32_t id = 0;
  std::string name;
  bool save = false;
  pointerInfo pointer;
  std::vector<action> actions;
  std::deque<inputEvent> actionEvents;
  std::deque<inputEvent> inputEvents;
  std::vector<int32_t> values;
};

struct joystick {
  std::string name;
  int32_t id = 0;  // the platform's device index
  uint16_t vendor = 0;
  uint16_t product = 0;
  int32_t axes = 0;
  int32_t buttons = 0;  // at most 32
  bool hasZ = false, hasR = false, hasU = false, hasV = false, hasPov = false;
};

struct displayWindow {
  int32_t displayId = 0;
  int window = 0;
};

struct moduleState {
  std::vector<controlSet> sets;
  int32_t activeSet = -1;
  int32_t menuSet = -1;
  int32_t nextSetId = 1;
  int32_t nextActionId = 1;
  inputMenuActionIds menuActions;
  std::vector<joystick> joysticks;
  std::vector<displayWindow> displays;
  int32_t mouseX = -1;
  int32_t mouseY = -1;
  // The system pointer left the window it was last seen in (a Leave
  // message) and has not been seen inside a client area since.
  bool mouseOutside = false;
  int mouseWindow = 0;  // the window of the last move inside a client area
  InputFullscreenQuery fullscreen = nullptr;
};

moduleState& State();
controlSet* SetFind(int32_t id);
// The action and the set holding it; nullptr when absent.
action* ActionFind(int32_t id, controlSet** owner = nullptr);
// Whether joystick j (0-based) has input n (1 to 45).
bool JoystickHasInput(int32_t joystick, int32_t input);
// The highest code that exists now.
inputCode LastCode();
// Fills the joystick list from the platform.
void JoysticksEnumerate();
// a + b saturated to the 32-bit range.
int32_t SaturatedAdd(int32_t a, int32_t b);

}  // namespace inputInternal
