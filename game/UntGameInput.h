// UntGameInput: what is left of a frame's input after the script objects had
// their turn, routed to the game's scripts.
//
// All input comes from the "Menu Controls" set. Typed keys become event 2
// with the key's text (shifted by the shift table, letters lower-cased unless
// a Shift key is down); Enter and Escape have their own meanings (Alt+Enter
// switches full screen); the game's own controls act on release; and releases
// of the two click actions that no object took become "LEFTCLICK" and
// "RIGHTCLICK" for the room script.
//
// Shift and Alt count as down at an event when they were down at that point
// of the frame's events, so Alt+Enter and Shift+2 are read alike whether the
// keys came in one instant or over several frames. Enter's release is
// Alt+Enter when Alt is down then or was down when Enter went down.
#pragma once

#include <string>

#include "fwkScript.h"

// Where the game's clicks and its pause go: the room script and the pause
// page, which the states own and register at start-up (none until then).
using gameInputScriptFunc = scriptID (*)();
void GameInputTargetsSet(gameInputScriptFunc roomScript, gameInputScriptFunc pausePage);

void GameInputKeys(scriptID target);
void GameInputKeysOnly(scriptID target);
void GameInputFlush();
void GameInputMenu(scriptID target);
void GameInput(scriptID target);

// The text a key press sends: "" for keys that send nothing.
std::string GameInputKeyText(const std::string& keyName, bool shift);
