// Control sets, actions, the event queues and values, "Menu Controls", the
// saving of flagged sets, and the module's start and end. The code table is
// in fwkInputCodes.cpp, window input and the pointer in fwkInputWindow.cpp.
#include <algorithm>
#include <limits>

#include "fwkIni.h"
#include "fwkInputInternal.h"
#include "fwkLog.h"
#include "fwkMath.h"
#include "fwkUtilities.h"
#include "platform.h"

using namespace inputInternal;

namespace {

// Keeps the control sets and carries input events from the platform to their readers. InputInit
// clears this shared state, starts the platform callbacks and builds the menu set; InputFinal
// saves the flagged sets and clears it again. InputEventAdd is the centre: it queues the raw
// event, updates the stored value, queues an action event if the code is bound, and passes the
// event on to the pointer. Readers then take the queues or read values. Sets and actions are found
// by id, and an unknown id gives a neutral result.
moduleState state;

const char* const menuSetName = "Menu Controls";
const char* const saveSectionPrefix = "Input Control Set ";

// Mouse movement and wheels add up; every other code is stored.
bool accumulates(inputCode code) { return code >= 119 && code <= inputCodeLastFixed; }

// Drops the oldest events to make room, so a set whose queues nobody takes stays bounded at
// inputQueueMax and keeps the newest input.
void queuePush(std::deque<inputEvent>& queue, const inputEvent& event) {
  while (queue.size() >= static_cast<size_t>(inputQueueMax)) queue.pop_front();
  queue.push_back(event);
}

const inputBinding* bindingOf(const action& a, inputCode code) {
  for (const inputBinding& b : a.bindings)
    if (b.code == code) return &b;
  return nullptr;
}

// The first match is the only one, since InputActionBind removes a code from the other actions of
// the set.
action* actionForCode(controlSet& set, inputCode code) {
  for (action& a : set.actions)
    if (bindingOf(a, code)) return &a;
  return nullptr;
}

// "Menu Controls": pointer bindings and its five actions.
void buildMenuSet() {
  int32_t set = InputSetAdd(menuSetName, false);
  state.menuSet = set;
  int32_t joysticks = InputJoystickCount();
  struct pointerRow {
    int32_t direction;
    inputCode mouse, key;
    int32_t joystickInput;
  };
  constexpr pointerRow pointerRows[] = {
      {inputPointerUp, 126, 17, 43},     // Mouse Up, Up Arrow, Y-axis Up
      {inputPointerDown, 119, 14, 42},   // Mouse Down, Down Arrow, Y-axis Down
      {inputPointerLeft, 120, 15, 40},   // Mouse Left, Left Arrow, X-axis Left
      {inputPointerRight, 121, 16, 41},  // Mouse Right, Right Arrow, X-axis Right
  };
  for (const pointerRow& row : pointerRows) {
    InputPointerBind(set, row.direction, row.mouse, 100);
    InputPointerBind(set, row.direction, row.key, 50);
    for (int32_t j = 0; j < joysticks; ++j) {
      inputCode code = InputJoystickCode(j, row.joystickInput);
      if (code > 0) InputPointerBind(set, row.direction, code, 100);
    }
  }
  struct actionRow {
    const char* name;
    // Names the member of state.menuActions that receives the new action's id, so one loop can
    // fill them all.
    int32_t inputMenuActionIds::*id;
    inputCode codes[2];
    int32_t joystickInput;  // 0: none
  };
  const actionRow actionRows[] = {
      {"Scroll Up", &inputMenuActionIds::scrollUp, {125, 92}, 45},
      {"Scroll Down", &inputMenuActionIds::scrollDown, {124, 91}, 44},
      {"Exit", &inputMenuActionIds::exit, {36, 0}, 0},
      {"Select Item", &inputMenuActionIds::selectItem, {114, 34}, 1},
      {"Select Item Secondary", &inputMenuActionIds::selectItemSecondary, {116, 0}, 2},
  };
  for (const actionRow& row : actionRows) {
    int32_t id = InputActionAdd(set, row.name);
    state.menuActions.*(row.id) = id;
    for (inputCode code : row.codes)
      if (code > 0) InputActionBind(id, code, 100);
    for (int32_t j = 0; row.joystickInput && j < joysticks; ++j) {
      inputCode code = InputJoystickCode(j, row.joystickInput);
      if (code > 0) InputActionBind(id, code, 100);
    }
  }
}

// Numbers the entries from 1. With prefix "Action 2" and two bindings it writes "Action 2
// Controls" as 2, then "Action 2 Control 1" and "Action 2 Control 2". Keys left by an earlier,
// longer list are not removed here, so the count decides how many are current.
void writeBindings(const std::string& section, const std::string& prefix,
                   const std::vector<inputBinding>& bindings) {
  IniWriteInteger(section, prefix + " Controls", static_cast<int32_t>(bindings.size()));
  for (size_t k = 0; k < bindings.size(); ++k)
    IniWriteString(section, prefix + " Control " + std::to_string(k + 1),
                   InputCodeConfigName(bindings[k].code) + " " + std::to_string(bindings[k].scale));
}

}  // namespace

namespace inputInternal {

moduleState& State() { return state; }

controlSet* SetFind(int32_t id) {
  for (controlSet& s : state.sets)
    if (s.id == id) return &s;
  return nullptr;
}

// Action ids come from one counter for all sets, so the id alone is enough to search them. owner
// is written only on a match; otherwise it keeps what the caller put there.
action* ActionFind(int32_t id, controlSet** owner) {
  if (id <= 0) return nullptr;
  for (controlSet& s : state.sets)
    for (action& a : s.actions)
      if (a.id == id) {
        if (owner) *owner = &s;
        return &a;
      }
  return nullptr;
}

// Adding in 64 bits matters: 2147483647 + 1 would overflow int32_t, which is undefined, before it
// could be limited.
int32_t SaturatedAdd(int32_t a, int32_t b) { return MathSaturate(int64_t{a} + int64_t{b}); }

}  // namespace inputInternal

// --- start and end -------------------------------------------------------------

void InputInit() {
  LogVersion("fwkInput - Version 1.0");
  InputFullscreenQuery fullscreen = state.fullscreen;
  // The fullscreen query is the one thing carried over this reset; sets, queues and ids of an
  // earlier run are gone. The reset has to come before buildMenuSet, which fills the new state.
  state = moduleState{};
  state.fullscreen = fullscreen;
  JoysticksEnumerate();
  PlatformInputCallbacks callbacks;
  callbacks.mouse = InputProcessMessage;
  callbacks.key = InputKeyboardHookNotify;
  callbacks.focusLost = InputReleaseHeld;
  PlatformInputStart(callbacks);
  PlatformKeyboardHookRemove();  // the hook starts off
  buildMenuSet();
}

void InputFinal() {
  InputKeyboardHookOff();
  // Has to run before state is replaced, since it reads the sets and joysticks from it.
  InputSetsSave();
  PlatformInputStop();
  InputFullscreenQuery fullscreen = state.fullscreen;
  state = moduleState{};
  state.fullscreen = fullscreen;
}

// --- sets ------------------------------------------------------------------------

int32_t InputSetAdd(const std::string& name, bool save) {
  if (InputSetExists(name)) return 0;
  controlSet set;
  set.id = state.nextSetId++;
  set.name = name;
  set.save = save;
  // One slot for each fixed code, with code c at index c - 1. Higher codes get their slots when
  // InputEventAdd first sees them.
  set.values.assign(inputCodeLastFixed, 0);
  if (!state.displays.empty()) {
    set.pointer.displayId = state.displays.front().displayId;
    inputSize size = InputDisplaySize(set.pointer.displayId);
    set.pointer.x = size.width / 2;
    set.pointer.y = size.height / 2;
  }
  set.pointer.tick = PlatformTickCount();
  state.sets.push_back(std::move(set));
  return state.sets.back().id;
}

void InputSetActivate(int32_t setId) {
  controlSet* set = SetFind(setId);
  if (!set) return;
  state.activeSet = setId;
  set->pointer.tick = PlatformTickCount();
}

int32_t InputSetGetActive() { return state.activeSet; }
int32_t InputSetGetMenu() { return state.menuSet; }

int32_t InputSetFind(const std::string& name) {
  for (const controlSet& s : state.sets)
    if (UtilSameText(s.name, name)) return s.id;
  return -1;
}

bool InputSetExists(const std::string& name) { return InputSetFind(name) != -1; }

int32_t InputSetActionCount(int32_t setId) {
  controlSet* set = SetFind(setId);
  return set ? static_cast<int32_t>(set->actions.size()) : 0;
}

int32_t InputSetGetActionId(int32_t setId, int32_t position) {
  controlSet* set = SetFind(setId);
  if (!set || position < 0 || position >= static_cast<int32_t>(set->actions.size())) return -1;
  return set->actions[static_cast<size_t>(position)].id;
}

inputMenuActionIds InputMenuActionIds() { return state.menuActions; }

// --- actions ---------------------------------------------------------------------

int32_t InputActionAdd(int32_t setId, const std::string& name) {
  controlSet* set = SetFind(setId);
  if (!set || InputActionFind(setId, name) != 0) return 0;
  action a;
  a.id = state.nextActionId++;
  a.name = name;
  set->actions.push_back(std::move(a));
  return set->actions.back().id;
}

int32_t InputActionFind(int32_t setId, const std::string& name) {
  controlSet* set = SetFind(setId);
  if (!set) return 0;
  for (const action& a : set->actions)
    if (UtilSameText(a.name, name)) return a.id;
  return 0;
}

std::string InputActionGetName(int32_t actionId) {
  action* a = ActionFind(actionId);
  return a ? a->name : "";
}

void InputActionBind(int32_t actionId, inputCode code, uint8_t scale) {
  controlSet* set = nullptr;
  action* a = ActionFind(actionId, &set);
  // Binding the same code to the same action again changes nothing, not even the scale: bound at
  // 100, a second call with 50 leaves 100. Unbind first to change it.
  if (!a || bindingOf(*a, code)) return;
  // A code drives at most one action of a set.
  for (action& other : set->actions)
    std::erase_if(other.bindings, [code](const inputBinding& b) { return b.code == code; });
  a->bindings.push_back({code, scale});
}

void InputActionUnbind(int32_t actionId, inputCode code) {
  if (action* a = ActionFind(actionId))
    std::erase_if(a->bindings, [code](const inputBinding& b) { return b.code == code; });
}

void InputActionClearBindings(int32_t actionId) {
  if (action* a = ActionFind(actionId)) a->bindings.clear();
}

inputCode InputActionGetBinding(int32_t actionId, int32_t position) {
  action* a = ActionFind(actionId);
  if (!a || position < 0 || position >= static_cast<int32_t>(a->bindings.size())) return 0;
  return a->bindings[static_cast<size_t>(position)].code;
}

int32_t InputActionForCode(int32_t setId, inputCode code) {
  controlSet* set = SetFind(setId);
  if (!set) return -1;
  action* a = actionForCode(*set, code);
  return a ? a->id : -1;
}

// --- events and values -----------------------------------------------------------

void InputEventAdd(int32_t setId, inputCode code, int32_t value) {
  controlSet* set = SetFind(setId);
  // Codes that do not exist are dropped too, so no event sizes the values array
  // beyond the codes there are.
  if (code < 1 || code > LastCode() || !set) return;
  // Queues the value as it came in, even for accumulating codes, so readers see each step and not
  // the sum.
  queuePush(set->inputEvents, {code, value, 0});
  if (set->values.size() < static_cast<size_t>(code)) set->values.resize(static_cast<size_t>(code), 0);
  int32_t& current = set->values[static_cast<size_t>(code - 1)];
  // Two mouse movements of 5 and 7 leave 12, while a key that goes to 100 and then to 0 leaves 0.
  current = accumulates(code) ? SaturatedAdd(current, value) : value;
  if (action* a = actionForCode(*set, code)) {
    const inputBinding* b = bindingOf(*a, code);
    // Multiplying in 64 bits keeps a large value from overflowing before the division, which cuts
    // toward zero: 15 at scale 50 gives 7.
    queuePush(set->actionEvents, {a->id, MathSaturate(int64_t{value} * b->scale / 100), 0});
  }
  // Runs for every accepted event, bound to an action or not, as the pointer has bindings of its
  // own.
  InputPointerMove(setId, code, value);
}

// Sends each release as an ordinary event of value 0, so the queues, actions and pointer learn of
// it as well as the values array. Only the active set is treated.
void InputReleaseHeld() {
  controlSet* set = SetFind(state.activeSet);
  if (!set) return;
  // Movement and wheel values are sums, not states: nothing to release there.
  for (size_t i = 0; i < set->values.size(); ++i) {
    inputCode code = static_cast<inputCode>(i + 1);
    // This call cannot resize the array under the loop, because a code taken from an index already
    // has its slot.
    if (set->values[i] != 0 && !accumulates(code)) InputEventAdd(set->id, code, 0);
  }
}

std::vector<inputEvent> InputEventsTake(int32_t setId) {
  controlSet* set = SetFind(setId);
  if (!set) return {};
  std::vector<inputEvent> events(set->inputEvents.begin(), set->inputEvents.end());
  set->inputEvents.clear();
  return events;
}

std::vector<inputEvent> InputActionEventsTake(int32_t setId) { return InputActionEventsGet(setId, true); }

// With clear false the events stay queued, so a later call returns them again, along with any
// handled marks.
std::vector<inputEvent> InputActionEventsGet(int32_t setId, bool clear) {
  controlSet* set = SetFind(setId);
  if (!set) return {};
  std::vector<inputEvent> events(set->actionEvents.begin(), set->actionEvents.end());
  if (clear) set->actionEvents.clear();
  return events;
}

// position counts from the oldest event still queued. It shifts down when a full queue drops its
// oldest entry and means nothing after a clearing read, so mark events before either can happen.
void InputActionEventMarkHandled(int32_t setId, int32_t position) {
  controlSet* set = SetFind(setId);
  if (!set || position < 0 || position >= static_cast<int32_t>(set->actionEvents.size())) return;
  set->actionEvents[static_cast<size_t>(position)].handled = 1;
}

// Reading does not reset the value, so movement and wheel codes give the running total. A code
// without a slot yet gives 0, the same as an idle one.
int32_t InputValueGet(int32_t setId, inputCode code) {
  controlSet* set = SetFind(setId);
  if (!set || code < 1 || static_cast<size_t>(code) > set->values.size()) return 0;
  return set->values[static_cast<size_t>(code - 1)];
}

// --- saved sets --------------------------------------------------------------------

void InputSetSave(int32_t setId) {
  // Saves the set whatever its save flag says; InputSetsSave is where the flag is checked.
  controlSet* set = SetFind(setId);
  if (!set) return;
  const std::string section = saveSectionPrefix + set->name;
  IniWriteInteger(section, "Game Controllers", InputJoystickCount());
  for (size_t k = 0; k < state.joysticks.size(); ++k)
    IniWriteString(section, "Controller " + std::to_string(k + 1),
                   std::to_string(state.joysticks[k].vendor) + ";" +
                       std::to_string(state.joysticks[k].product));
  IniWriteInteger(section, "Action Count", static_cast<int32_t>(set->actions.size()));
  for (size_t i = 0; i < set->actions.size(); ++i) {
    std::string prefix = "Action " + std::to_string(i + 1);
    IniWriteString(section, prefix, set->actions[i].name);
    writeBindings(section, prefix, set->actions[i].bindings);
  }
  IniWriteBool(section, "Pointer Map Mouse", set->pointer.followsMouse);
  for (int d = 0; d < 4; ++d)
    writeBindings(section, "Pointer Action " + std::to_string(d + 1), set->pointer.controls[d]);
}

void InputSetsSave() {
  for (const controlSet& s : state.sets)
    if (s.save) InputSetSave(s.id);
}
