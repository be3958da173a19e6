// fwkInput: input codes, control sets of actions, the on-screen pointer, the
// display windows, the keyboard hook and the joystick list.
//
// Every input is an inputCode: keys 1 to 113 in one fixed order, mouse
// buttons 114 to 118, mouse movement and wheels 119 to 126, then 45 codes per
// joystick (127 + 45 * joystick + input - 1). One table holds the name and
// the virtual key of every key and mouse code; joystick inputs are named from
// the joystick's capabilities.
//
// A control set holds named actions bound to input codes with a scale in
// percent; a code is bound to at most one action of a set. Exactly one set is
// active, and only it receives input: each raw event is queued on the set,
// updates the set's value of the code (mouse movement and wheels add up,
// saturating; everything else is stored), queues an action event for the
// action that has the code bound, and moves the set's pointer when the code
// drives it. Both queues keep at most the 1000 newest events; the frame takes
// them. The module builds one set itself, "Menu Controls", and never
// activates it: the application does when an interface page is entered.
//
// Window input arrives through the platform's event listener, which InputInit
// starts (the application does not pass its events on as well): mouse
// messages always, key notices only while the keyboard hook is installed.
// Holding a key gives one press and one release. When the hook is removed or
// a window loses the input focus, every held key and button of the active set
// gets a release, so nothing stays down while releases cannot be seen.
//
// The platform reports the system pointer leaving a window; when that is a
// display's window and the pointer was not last seen in another display's,
// the module counts the mouse as outside until a move inside a client area
// comes.
//
// Pointer: each set has one, on a registered display, in its client pixels.
// It follows the mouse once a mouse-movement code is bound to it; bound keys
// and joystick inputs move it by value x elapsed time x scale, where the time
// is measured since the previous step of that set and capped at 100 ms, so a
// press moves it a bounded distance however long the page has been shown. It
// wraps from one registered display onto the next.
//
// Start-up: InputInit runs before the display module, which then registers
// every display's window (InputDisplayAdd) and tells the module how to ask
// whether the game runs full screen (InputFullscreenQuerySet). While the hook
// is in and the game runs full screen, the focused window holds the keyboard
// grab, so the logo keys do not reach the window manager.
//
// Files: fwkInput.cpp (sets, actions, queues, saving, start and end),
// fwkInputCodes.cpp (the code table, names, analog codes, virtual keys),
// fwkInputWindow.cpp (mouse messages, the hook, displays, the pointer,
// joysticks); fwkInputInternal.h is what they share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platformInput.h"

using inputCode = int32_t;

// A queued event: the input code (raw events) or the action id (action
// events), its value, and whether a consumer marked it handled.
struct inputEvent {
  int32_t code = 0;
  int32_t value = 0;
  uint8_t handled = 0;
};

// The action ids of "Menu Controls".
struct inputMenuActionIds {
  int32_t exit = 0;
  int32_t scrollUp = 0;
  int32_t scrollDown = 0;
  int32_t selectItem = 0;
  int32_t selectItemSecondary = 0;
};

struct inputPointerPosition {
  int32_t displayId = 0;
  int32_t x = 0;
  int32_t y = 0;
};

struct inputSize {
  int32_t width = 0;
  int32_t height = 0;
};

// A client rectangle in screen coordinates.
struct inputRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Pointer directions.
enum inputPointerDirection : int32_t {
  inputPointerDown = 1,
  inputPointerLeft = 2,
  inputPointerRight = 3,
  inputPointerUp = 4,
};

// First and last key and mouse codes, and the size of a joystick's block.
constexpr inputCode inputCodeLastKey = 113;
constexpr inputCode inputCodeLastFixed = 126;
constexpr inputCode inputCodeFirstJoystick = 127;
constexpr int32_t inputJoystickInputs = 45;
constexpr int32_t inputQueueMax = 1000;

void InputInit();
void InputFinal();

// --- codes -------------------------------------------------------------------

// The display name and the configuration name; "" for a code that does not
// exist.
std::string InputCodeName(inputCode code);
std::string InputCodeConfigName(inputCode code);
// Mouse movement and wheels, and joystick inputs 33 to 45.
bool InputCodeIsAnalog(inputCode code);
// The code of joystick j's input n (1 to 45); -1 when either does not exist.
inputCode InputJoystickCode(int32_t joystick, int32_t input);
// The i-th analog code (mouse, wheels, then each joystick's axes); 0 beyond.
inputCode InputAxisCode(int32_t index);
int32_t InputJoystickCount();
// The code of a virtual key (PlatformVirtualKey); 0 for keys without one.
inputCode InputCodeFromKey(int32_t virtualKey, bool extended, int32_t scanCode);

// --- sets and actions ----------------------------------------------------------

void InputSetActivate(int32_t setId);
int32_t InputSetGetActive();  // -1 until a set is activated
int32_t InputSetGetMenu();    // "Menu Controls"
int32_t InputSetFind(const std::string& name);  // -1 when absent
bool InputSetExists(const std::string& name);
int32_t InputSetActionCount(int32_t setId);
int32_t InputSetGetActionId(int32_t setId, int32_t position);  // -1 when absent
inputMenuActionIds InputMenuActionIds();

int32_t InputActionAdd(int32_t setId, const std::string& name);   // 0 on failure
int32_t InputActionFind(int32_t setId, const std::string& name);  // 0 when absent
std::string InputActionGetName(int32_t actionId);
void InputActionBind(int32_t actionId, inputCode code, uint8_t scale);
void InputActionUnbind(int32_t actionId, inputCode code);
void InputActionClearBindings(int32_t actionId);
inputCode InputActionGetBinding(int32_t actionId, int32_t position);  // 0 when absent
// The first action, in creation order, with the code bound; -1 when none.
int32_t InputActionForCode(int32_t setId, inputCode code);

// --- events and values ---------------------------------------------------------

std::vector<inputEvent> InputEventsTake(int32_t setId);
std::vector<inputEvent> InputActionEventsTake(int32_t setId);
std::vector<inputEvent> InputActionEventsGet(int32_t setId, bool clear);
void InputActionEventMarkHandled(int32_t setId, int32_t position);
int32_t InputValueGet(int32_t setId, inputCode code);

// --- saved sets ------------------------------------------------------------------

// Writes one set to the settings ("Input Control Set " + name); InputSetsSave
// writes every set flagged for saving.
void InputSetSave(int32_t setId);
void InputSetsSave();

// --- window input ----------------------------------------------------------------

// A mouse message of a window; the platform listener calls it.
void InputProcessMessage(const PlatformMouseMessage& message);

void InputDisplayAdd(int32_t displayId, int window);
void InputDisplayRemove(int32_t displayId);
void InputDisplaySetWindow(int32_t displayId, int window);
inputSize InputDisplaySize(int32_t displayId);
inputRect InputDisplayScreenRect(int32_t displayId);

// How the keyboard hook learns whether the game runs full screen.
using InputFullscreenQuery = bool (*)();
void InputFullscreenQuerySet(InputFullscreenQuery query);

void InputKeyboardHookOn();
void InputKeyboardHookOff();
bool InputKeyboardHookInstalled();

void InputPointerBind(int32_t setId, int32_t direction, inputCode code, uint8_t scale);
void InputPointerMove(int32_t setId, inputCode code, int32_t value);
inputPointerPosition InputPointerGet(int32_t setId);
void InputPointerSet(int32_t displayId, int32_t x, int32_t y);
void InputMouseReset(int32_t x, int32_t y);
bool InputMouseButtonsSwapped();
// True while the system pointer is outside the window it last moved in: the
// platform reported it leaving and no move inside a client area came since.
// The on-screen pointer is not drawn then, so it never sits at the window's
// edge beside the system pointer.
bool InputMouseOutside();
