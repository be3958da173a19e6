#include "UntGameInput.h"

#include "UntGameServices.h"
#include "UntGameCapture.h"
#include "UntGameCutscene.h"
#include "UntGameSaves.h"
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

// Whether a key is down as a pass of events goes by. The set's value is the
// key's state after the last event queued, so keys pressed and released
// within one pass (Alt+Enter typed in one instant) would read as up at every
// event of the pass: the state at the start of the pass is what the key's
// first event in it implies (a release: it was down; a press: it was up),
// or the set's value when the pass has none, and each event of the key
// changes it as the pass is walked.
class KeyInPass {
 public:
  KeyInPass(int32_t set, inputCode code, const std::vector<inputEvent>& events) : code_(code) {
    down_ = InputValueGet(set, code) > 0;
    for (const inputEvent& event : events) {
      if (event.code != code) continue;
      down_ = event.value < 1;
      break;
    }
  }
  // Called for every event of the pass, in order, before it is routed.
  void step(const inputEvent& event) {
    if (event.code == code_) down_ = event.value >= 1;
  }
  bool down() const { return down_; }

 private:
  inputCode code_;
  bool down_ = false;
};

// The left and right key of one modifier in a pass.
class ModifierInPass {
 public:
  ModifierInPass(int32_t set, inputCode left, inputCode right, const std::vector<inputEvent>& events)
      : left_(set, left, events), right_(set, right, events) {}
  void step(const inputEvent& event) {
    left_.step(event);
    right_.step(event);
  }
  bool down() const { return left_.down() || right_.down(); }

 private:
  KeyInPass left_, right_;
};

// The action events of the menu set that were released and that no script
// object took, in order.
template <typename Handle>
void unhandledReleases(Handle handle) {
  int32_t set = InputSetGetMenu();
  for (const inputEvent& event : InputActionEventsTake(set))
    if (!event.handled && event.value == 0) handle(event.code);
}

int32_t actionOf(const char* name) { return InputActionFind(InputSetGetMenu(), name); }

// Whether Alt was down when Enter last went down. A chord typed in one
// instant may let go of Alt before Enter (xdotool does), and a hand may lift
// Alt a frame early: Enter's release still counts as Alt+Enter.
bool altAtEnterPress = false;

gameInputScriptFunc roomScriptOf = nullptr;
gameInputScriptFunc pausePageOf = nullptr;

scriptID roomScript() { return roomScriptOf ? roomScriptOf() : 0; }
scriptID pausePage() { return pausePageOf ? pausePageOf() : 0; }

}  // namespace

void GameInputTargetsSet(gameInputScriptFunc roomScript, gameInputScriptFunc pausePage) {
  roomScriptOf = roomScript;
  pausePageOf = pausePage;
}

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
  ModifierInPass alt(set, codes.leftAlt, codes.rightAlt, events);
  ModifierInPass shift(set, codes.leftShift, codes.rightShift, events);
  for (const inputEvent& event : events) {
    alt.step(event);
    shift.step(event);
    if (event.handled) continue;
    std::string name = UtilUpperCase(InputCodeName(event.code));
    if (name == "ENTER" && event.value >= 1) altAtEnterPress = alt.down();
    if (event.value < 1) {
      if (name == "ENTER") {
        bool withAlt = alt.down() || altAtEnterPress;
        altAtEnterPress = false;
        if (withAlt) {
          GameSetFullscreen(!GraphicsFullscreenGet());
          if (state == stateJournalOptions || state == stateMainOptions)
            ScriptEventSend(target, 5, "AppFullscreenToggle");
        } else {
          ScriptEventSendAsIs(target, 2, "ENTER");
        }
      } else if (name == "ESCAPE") {
        // In the game, Escape asks for the running cut-scene to be skipped
        // (the game's next pass runs the skip first) and otherwise opens
        // the journal.
        if (state != stateGame) ScriptEventSendAsIs(target, 2, "ESCAPE");
        else if (CutsceneActive()) CutsceneRequestSkip();
        else StateChange(stateJournal);
      }
      continue;
    }
    std::string text = GameInputKeyText(InputCodeName(event.code), shift.down());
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
  int32_t quickLoad = actionOf("Quick Load");
  int32_t state = StateGetCurrent();
  unhandledReleases([&](int32_t action) {
    if (action == ids.selectItem) {
      ScriptEventSend(roomScript(), -4, "LEFTCLICK");
    } else if (action == ids.selectItemSecondary) {
      ScriptEventSend(roomScript(), -9, "RIGHTCLICK");
    } else if (action == pause) {
      if (state == statePaused) ScriptEventSend(pausePage(), 4, "PAUSE");
      else if (state == stateGame) ScriptEventSend(roomScript(), 4, "PAUSE");
    } else if (action == quickLoad) {
      const saveData* autosave = SaveListGet(0);
      if (autosave && !autosave->fileName.empty() && state != statePaused) StateChange(stateQuickLoad);
    } else if (action == screenshot) {
      ScreenshotSave();
    }
  });
}
