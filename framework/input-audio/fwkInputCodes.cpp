// The input code table: names and virtual keys of the key and mouse codes,
// the names of joystick inputs, the analog codes and the virtual-key mapping.
#include <array>
#include <string_view>

#include "fwkInputInternal.h"

using namespace inputInternal;

namespace {

// Rows are looked up by position, code c in row c - 1, so a row added, dropped or moved renumbers
// the codes after it. A virtualKey of 0 means InputCodeFromKey cannot reach the row by searching.
struct codeInfo {
  const char* name;
  int32_t virtualKey;  // the key that gives this code (0: none or special)
};

// Codes 1 to 126, in order.
constexpr codeInfo codeTable[inputCodeLastFixed] = {
    {"1", '1'}, {"2", '2'}, {"3", '3'}, {"4", '4'}, {"5", '5'},
    {"6", '6'}, {"7", '7'}, {"8", '8'}, {"9", '9'}, {"0", '0'},
    {"A", 'A'}, {"Left Alt", PlatformVkLMenu}, {"Right Alt", PlatformVkRMenu},
    {"Down Arrow", PlatformVkDown}, {"Left Arrow", PlatformVkLeft},
    {"Right Arrow", PlatformVkRight}, {"Up Arrow", PlatformVkUp}, {"B", 'B'},
    {"\\", PlatformVkOem5}, {"Backspace", PlatformVkBack},
    {"[", PlatformVkOem4}, {"]", PlatformVkOem6}, {"C", 'C'},
    {"Caps Lock", PlatformVkCapital}, {",", PlatformVkOemComma},
    {"Context Menu", PlatformVkApps}, {"Left Control", PlatformVkLControl},
    {"Right Control", PlatformVkRControl}, {"D", 'D'}, {"-", PlatformVkOemMinus},
    {"Delete", PlatformVkDelete}, {"E", 'E'}, {"End", PlatformVkEnd},
    {"Enter", PlatformVkReturn}, {"=", PlatformVkOemPlus},
    {"Escape", PlatformVkEscape}, {"F", 'F'},
    {"F1", PlatformVkF1 + 0}, {"F2", PlatformVkF1 + 1}, {"F3", PlatformVkF1 + 2},
    {"F4", PlatformVkF1 + 3}, {"F5", PlatformVkF1 + 4}, {"F6", PlatformVkF1 + 5},
    {"F7", PlatformVkF1 + 6}, {"F8", PlatformVkF1 + 7}, {"F9", PlatformVkF1 + 8},
    {"F10", PlatformVkF1 + 9}, {"F11", PlatformVkF1 + 10}, {"F12", PlatformVkF1 + 11},
    {"F13", PlatformVkF1 + 12}, {"F14", PlatformVkF1 + 13}, {"F15", PlatformVkF1 + 14},
    {"F16", PlatformVkF1 + 15}, {"F17", PlatformVkF1 + 16}, {"F18", PlatformVkF1 + 17},
    {"F19", PlatformVkF1 + 18}, {"F20", PlatformVkF1 + 19}, {"F21", PlatformVkF1 + 20},
    {"F22", PlatformVkF1 + 21}, {"F23", PlatformVkF1 + 22}, {"F24", PlatformVkF1 + 23},
    {"G", 'G'}, {"H", 'H'}, {"Home", PlatformVkHome}, {"I", 'I'},
    {"Insert", PlatformVkInsert}, {"J", 'J'}, {"K", 'K'}, {"L", 'L'}, {"M", 'M'},
    {"N", 'N'}, {"Num Lock", PlatformVkNumLock},
    {"Numpad 1", PlatformVkNumpad0 + 1}, {"Numpad 2", PlatformVkNumpad0 + 2},
    {"Numpad 3", PlatformVkNumpad0 + 3}, {"Numpad 4", PlatformVkNumpad0 + 4},
    {"Numpad 5", PlatformVkNumpad0 + 5}, {"Numpad 6", PlatformVkNumpad0 + 6},
    {"Numpad 7", PlatformVkNumpad0 + 7}, {"Numpad 8", PlatformVkNumpad0 + 8},
    {"Numpad 9", PlatformVkNumpad0 + 9}, {"Numpad 0", PlatformVkNumpad0 + 0},
    {"Numpad Enter", 0},  // Enter with the extended flag
    {"Numpad -", PlatformVkSubtract}, {"Numpad *", PlatformVkMultiply},
    {"Numpad .", PlatformVkDecimal}, {"Numpad +", PlatformVkAdd},
    {"Numpad /", PlatformVkDivide}, {"O", 'O'}, {"P", 'P'},
    {"Page Down", PlatformVkNext}, {"Page Up", PlatformVkPrior},
    {"Pause", PlatformVkPause}, {".", PlatformVkOemPeriod}, {"Q", 'Q'},
    {"'", PlatformVkOem7}, {"R", 'R'}, {"S", 'S'}, {"Scroll Lock", PlatformVkScroll},
    {";", PlatformVkOem1}, {"Left Shift", PlatformVkLShift},
    {"Right Shift", PlatformVkRShift}, {"/", PlatformVkOem2},
    {"Space", PlatformVkSpace}, {"T", 'T'}, {"Tab", PlatformVkTab},
    {"`", PlatformVkOem3}, {"U", 'U'}, {"V", 'V'}, {"W", 'W'}, {"X", 'X'},
    {"Y", 'Y'}, {"Z", 'Z'},
    // Mouse.
    {"Mouse Left Button", 0}, {"Mouse Middle Button", 0}, {"Mouse Right Button", 0},
    {"Mouse Button 4", 0}, {"Mouse Button 5", 0}, {"Mouse Down", 0}, {"Mouse Left", 0},
    {"Mouse Right", 0}, {"Mouse Scroll Left", 0}, {"Mouse Scroll Right", 0},
    {"Mouse Scroll Down", 0}, {"Mouse Scroll Up", 0}, {"Mouse Up", 0},
};

// The two checks stop the build when a row is added or lost before "Z" or within the mouse block.
// Two rows swapped between these points go unnoticed, as only the names at 113 and 126 are
// compared.
static_assert(std::string_view(codeTable[inputCodeLastKey - 1].name) == "Z");
static_assert(std::string_view(codeTable[inputCodeLastFixed - 1].name) == "Mouse Up");

// Joystick inputs 33 to 45; 1 to 32 are "Button n".
constexpr const char* joystickInputNames[] = {
    "POV Hat",     "R-axis Down", "R-axis Up",    "U-axis Down", "U-axis Up",
    "V-axis Down", "V-axis Up",   "X-axis Left",  "X-axis Right", "Y-axis Down",
    "Y-axis Up",   "Z-axis Down", "Z-axis Up",
};

// Joystick input numbers.
enum : int32_t {
  // The values run on from 33 without a gap, so joyXLeft is 40 and joyZUp is 45. Their order must
  // match joystickInputNames, which is indexed by input - joyPov.
  joyPov = 33, joyRDown, joyRUp, joyUDown, joyUUp, joyVDown, joyVUp,
  joyXLeft, joyXRight, joyYDown, joyYUp, joyZDown, joyZUp,
};

// The keys that sit both on the keypad and apart: without the extended flag
// they are the keypad's.
struct keypadTwin {
  int32_t virtualKey;
  int32_t keypadKey;
};
// With Num Lock off the keypad sends these navigation keys, and only the missing extended flag
// tells them from the separate ones. Mapping them back gives a keypad key the same code in either
// Num Lock state.
constexpr keypadTwin keypadTwins[] = {
    {PlatformVkPrior, PlatformVkNumpad0 + 9}, {PlatformVkNext, PlatformVkNumpad0 + 3},
    {PlatformVkEnd, PlatformVkNumpad0 + 1},   {PlatformVkHome, PlatformVkNumpad0 + 7},
    {PlatformVkLeft, PlatformVkNumpad0 + 4},  {PlatformVkUp, PlatformVkNumpad0 + 8},
    {PlatformVkRight, PlatformVkNumpad0 + 6}, {PlatformVkDown, PlatformVkNumpad0 + 2},
    {PlatformVkInsert, PlatformVkNumpad0 + 0}, {PlatformVkDelete, PlatformVkDecimal},
};

// The position of "Numpad Enter" in codeTable, written by hand; neither static_assert looks at
// this row, so it must be kept in step with the table.
constexpr inputCode codeNumpadEnter = 83;

// Splits a joystick code; false for codes below the joystick block.
bool splitJoystickCode(inputCode code, int32_t& joystick, int32_t& input) {
  // This also turns away 0 and negative codes. There is no upper limit here, so a caller must
  // still check with JoystickHasInput before using the joystick number as an index.
  if (code < inputCodeFirstJoystick) return false;
  joystick = (code - inputCodeFirstJoystick) / inputJoystickInputs;
  // Joystick numbers start at 0 and inputs at 1. Code 172 is 45 past the start of the block, which
  // gives joystick 1, input 1.
  input = (code - inputCodeFirstJoystick) % inputJoystickInputs + 1;
  return true;
}

std::string joystickInputName(int32_t input) {
  if (input >= 1 && input <= 32) return "Button " + std::to_string(input);
  if (input >= joyPov && input <= joyZUp) return joystickInputNames[input - joyPov];
  return "";
}

}  // namespace

namespace inputInternal {

bool JoystickHasInput(int32_t j, int32_t n) {
  const std::vector<joystick>& list = State().joysticks;
  if (j < 0 || j >= static_cast<int32_t>(list.size())) return false;
  const joystick& joy = list[static_cast<size_t>(j)];
  // JoysticksEnumerate holds the button count to 0 to 32, so buttons never run into the numbers
  // from joyPov up.
  if (n >= 1 && n <= 32) return n <= joy.buttons;
  switch (n) {
    case joyPov: return joy.hasPov;
    case joyRDown: case joyRUp: return joy.hasR;
    case joyUDown: case joyUUp: return joy.hasU;
    case joyVDown: case joyVUp: return joy.hasV;
    // X and Y are taken as present on every listed joystick, whatever its axis count; the other
    // axes depend on the flags set at enumeration.
    case joyXLeft: case joyXRight: case joyYDown: case joyYUp: return true;
    case joyZDown: case joyZUp: return joy.hasZ;
    default: return false;
  }
}

inputCode LastCode() {
  // Each joystick takes a full block of 45 even when it lacks some inputs, so codes up to this one
  // can still have no name. With two joysticks the result is 216.
  return inputCodeLastFixed + inputJoystickInputs * static_cast<int32_t>(State().joysticks.size());
}

}  // namespace inputInternal

std::string InputCodeName(inputCode code) {
  if (code >= 1 && code <= inputCodeLastFixed) return codeTable[code - 1].name;
  int32_t j = 0, n = 0;
  // The order matters: the split fills j and n, and JoystickHasInput then proves that j is a valid
  // index for the lookup below.
  if (!splitJoystickCode(code, j, n) || !JoystickHasInput(j, n)) return "";
  return joystickInputName(n) + " (" + State().joysticks[static_cast<size_t>(j)].name + ")";
}

std::string InputCodeConfigName(inputCode code) {
  if (code >= 1 && code <= inputCodeLastFixed) return codeTable[code - 1].name;
  int32_t j = 0, n = 0;
  if (!splitJoystickCode(code, j, n) || !JoystickHasInput(j, n)) return "";
  // The joystick is named by its place in the list, counted from 1, not by its device name, so two
  // devices of the same name stay distinct. Code 172 gives "Controller2 Button 1".
  return "Controller" + std::to_string(j + 1) + " " + joystickInputName(n);
}

bool InputCodeIsAnalog(inputCode code) {
  if (code >= 119 && code <= inputCodeLastFixed) return true;
  int32_t j = 0, n = 0;
  // Only the number is tested, not whether the joystick exists or has the input. The POV hat
  // counts as analog here, though InputAxisCode does not list it.
  return splitJoystickCode(code, j, n) && n >= joyPov;
}

inputCode InputJoystickCode(int32_t joystick, int32_t input) {
  if (!JoystickHasInput(joystick, input)) return -1;
  // The inverse of splitJoystickCode: joystick 1, input 40 gives 127 + 45 + 39 = 211.
  return inputCodeFirstJoystick + inputJoystickInputs * joystick + (input - 1);
}

inputCode InputAxisCode(int32_t index) {
  // The mouse axes; the vertical wheel (always reported); no horizontal wheel.
  constexpr inputCode mouseAxes[] = {120, 121, 126, 119, 125, 124};
  if (index < 0) return 0;
  constexpr int32_t mouseCount = static_cast<int32_t>(std::size(mouseAxes));
  if (index < mouseCount) return mouseAxes[index];
  // From here index counts within the joysticks' axes, and each joystick passed over takes its own
  // number of inputs off it.
  index -= mouseCount;
  const std::vector<joystick>& list = State().joysticks;
  for (size_t j = 0; j < list.size(); ++j) {
    const joystick& joy = list[j];
    // Absent axes are left out instead of leaving gaps, so a caller can count up from 0 until it
    // gets 0 back.
    std::vector<int32_t> inputs = {joyXLeft, joyXRight, joyYUp, joyYDown};
    if (joy.hasZ) inputs.insert(inputs.end(), {joyZUp, joyZDown});
    if (joy.hasR) inputs.insert(inputs.end(), {joyRUp, joyRDown});
    if (joy.hasU) inputs.insert(inputs.end(), {joyUUp, joyUDown});
    if (joy.hasV) inputs.insert(inputs.end(), {joyVUp, joyVDown});
    if (index < static_cast<int32_t>(inputs.size()))
      return InputJoystickCode(static_cast<int32_t>(j), inputs[static_cast<size_t>(index)]);
    // For example, index 10 with a two-axis joystick first: 6 mouse entries leave 4, its 4 inputs
    // leave 0, and the second joystick's X-axis Left is returned.
    index -= static_cast<int32_t>(inputs.size());
  }
  return 0;
}

int32_t InputJoystickCount() { return static_cast<int32_t>(State().joysticks.size()); }

inputCode InputCodeFromKey(int32_t virtualKey, bool extended, int32_t scanCode) {
  // Keys reported without a side are first turned into the left or right key, since the table
  // holds only those. Keys that already carry a side pass through the default case unchanged.
  switch (virtualKey) {
    case PlatformVkReturn:
      // Both Enter keys share one virtual key, so the keypad's is returned directly; its table row
      // holds 0 and the search could not find it.
      if (extended) return codeNumpadEnter;
      break;
    case PlatformVkShift:
      virtualKey = scanCode == PlatformScanRightShift ? PlatformVkRShift : PlatformVkLShift;
      break;
    case PlatformVkControl:
      virtualKey = extended ? PlatformVkRControl : PlatformVkLControl;
      break;
    case PlatformVkMenu:
      virtualKey = extended ? PlatformVkRMenu : PlatformVkLMenu;
      break;
    case PlatformVkClear:
      // Keypad 5 sends Clear with Num Lock off, and has no separate twin, so the extended flag is
      // not asked.
      virtualKey = PlatformVkNumpad0 + 5;
      break;
    default:
      if (!extended) {
        for (const keypadTwin& twin : keypadTwins)
          if (twin.virtualKey == virtualKey) virtualKey = twin.keypadKey;
      }
      break;
  }
  // Without this check a key of 0 would match the 0 in the "Numpad Enter" row and come back as
  // code 83.
  if (virtualKey <= 0) return 0;
  // The search stops at the last key, so the mouse rows are never compared. A key missing from the
  // table gives 0, which InputKeyboardHookNotify drops.
  for (inputCode c = 1; c <= inputCodeLastKey; ++c)
    if (codeTable[c - 1].virtualKey == virtualKey) return c;
  return 0;
}
