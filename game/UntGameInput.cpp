#include "UntGameInput.h"

#include "UntGame.h"
#include "UntGameCapture.h"
#include "UntGameStates.h"
#include "fwkGraphics.h"
#include "fwkInput.h"
#include "fwkState.h"

namespace {

// What a key that is not a letter sends with a Shift key down.
struct Shifted {
  char key;
  char sent;
};

constexpr Shifted shiftTable[] = {
    {'\'', '"'}, {',', '<'}, {'-', '_'}, {'.', '>'}, {'/', '?'}, {'0', ')'}, {']', '}'},
    {'1', '!'},  {'2', '@'}, {'3', '#'}, {'4', '$'}, {'5', '%'}, {'6', '^'}, {'7', '&'},
    {'8', '*'},  {'9', '('}, {';', ':'}, {'=', '+'}, {'[', '{'}, {'\\', '|'}, {'`', '~'},
};

// The input codes of the keys the routing reads, by their names.
struct ModifierCodes {
  inputCode leftShift = 0, rightShift = 0, leftAlt = 0, rightAlt = 0;
};

const ModifierCodes& modifiers() {
  static ModifierCodes codes = [] {
    ModifierCodes found;
    for (inputCode code = 1; code <= inputCodeLastKey; ++code) {
      std::string name = InputCodeName(code);
      if (name == "Left Shift") found.leftShift = code;
      else if (name == "Right Shift") found.rightShift = code;
      else if (name == "Left Alt") found.leftAlt = code;
      else if (name == "Right Alt") found.rightAlt = code;
    }
    return found;
  }();
  return codes;
}

bool held(int32_t set, inputCode a, inputCode b) { return InputValueGet(set, a) > 0 || InputValueGet(set, b) > 0; }

// The action events of the menu set that were released and that no script
// object took, in order.
template <typename Handle>
void unhandledReleases(Handle handle) {
  int32_t set = InputSetGetMenu();
  for (const inputEvent& event : InputActionEventsTake(set))
    if (!event.handled && event.value == 0) handle(event.code);
}

int32_t actionOf(const char* name) { return InputActionFind(InputSetGetMenu(), name); }

}  // namespace

std::string GameInputKeyText(const std::string& keyName, bool shift) {
  std::string name = UtilUpperCase(keyName);
  if (name == "SPACE") name = " ";
  if (name.size() == 1) {
    char c = name[0];
    if (c >= 'A' && c <= 'Z') {
      if (!shift) name[0] = static_cast<char>(c - 'A' + 'a');
    } else if (shift) {
      for (const Shifted& s : shiftTable)
        if (s.key == c) name[0] = s.sent;
    }
    return name;
  }
  return name == "BACKSPACE" ? name : "";
}

void GameInputKeys(scriptID target) {
  int32_t set = InputSetGetMenu();
  std::vector<inputEvent> events = InputEventsTake(set);
  int32_t state = StateGetCurrent();
  const ModifierCodes& codes = modifiers();
  for (const inputEvent& event : events) {
    if (event.handled) continue;
    if (event.value < 1) {
      std::string name = UtilUpperCase(InputCodeName(event.code));
      if (name == "ENTER") {
        if (held(set, codes.leftAlt, codes.rightAlt)) {
          GameSetFullscreen(!GraphicsFullscreenGet());
          if (state == stateJournalOptions || state == stateMainOptions)
            ScriptEventSend(target, 5, "AppFullscreenToggle");
        } else {
          ScriptEventSendAsIs(target, 2, "ENTER");
        }
      } else if (name == "ESCAPE") {
        // In the game, Escape opens the journal (there are no cut-scenes to
        // skip in this build).
        if (state != stateGame) ScriptEventSendAsIs(target, 2, "ESCAPE");
        else StateChange(stateJournal);
      }
      continue;
    }
    std::string text = GameInputKeyText(InputCodeName(event.code), held(set, codes.leftShift, codes.rightShift));
    if (!text.empty()) ScriptEventSendAsIs(target, 2, text);
  }
}

void GameInputKeysOnly(scriptID target) { GameInputKeys(target); }

void GameInputFlush() { InputActionEventsTake(InputSetGetMenu()); }

void GameInputMenu(scriptID target) {
  GameInputKeys(target);
  int32_t exit = InputMenuActionIds().exit;
  int32_t screenshot = actionOf("Screenshot");
  unhandledReleases([&](int32_t action) {
    if (action == exit) ScriptEventSendAsIs(target, 2, "ESCAPE");
    else if (action == screenshot) ScreenshotSave();
  });
}

void GameInput(scriptID target) {
  GameInputKeys(target);
  inputMenuActionIds ids = InputMenuActionIds();
  int32_t pause = actionOf("Pause");
  int32_t screenshot = actionOf("Screenshot");
  int32_t state = StateGetCurrent();
  unhandledReleases([&](int32_t action) {
    if (action == ids.selectItem) {
      ScriptEventSend(GameRoomScript(), -4, "LEFTCLICK");
    } else if (action == ids.selectItemSecondary) {
      ScriptEventSend(GameRoomScript(), -9, "RIGHTCLICK");
    } else if (action == pause) {
      if (state == statePaused) ScriptEventSend(GameStatePage(statePaused), 4, "PAUSE");
      else if (state == stateGame) ScriptEventSend(GameRoomScript(), 4, "PAUSE");
    } else if (action == screenshot) {
      ScreenshotSave();
    }
    // "Quick Load" needs an autosave, and save games are not in this build.
  });
}
