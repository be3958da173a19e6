// UntGameInput: what is left of a frame's input after the script objects had
// their turn, routed to the game's scripts.
//
// All input comes from the "Menu Controls" set. Typed keys become event 2
// with the key's text (shifted by the shift table, letters lower-cased unless
// a Shift key is down); Enter and Escape have their own meanings (Alt+Enter
// switches full screen); the game's own controls act on release; and releases
// of the two click actions that no object took become "LEFTCLICK" and
// "RIGHTCLICK" for the room script.
#pragma once

#include <string>

#include "fwkScript.h"

void GameInputKeys(scriptID target);
void GameInputKeysOnly(scriptID target);
void GameInputFlush();
void GameInputMenu(scriptID target);
void GameInput(scriptID target);

// The text a key press sends: "" for keys that send nothing.
std::string GameInputKeyText(const std::string& keyName, bool shift);
