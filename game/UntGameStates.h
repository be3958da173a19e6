// UntGameStates: the nineteen application states of the game and their pages.
//
// Every interface screen is a compiled script under "Bin\Interface\", loaded
// on first use and kept loaded until the game starts (state 4 unloads the
// menu pages) or the shell cleans up. A page's enter loads it (a failure logs
// the page's line and moves to state 2), makes "Menu Controls" active where
// the page is a menu, and sends it event 1 "AppScriptEnter". A page's process
// updates its scripts, routes the frame's input, runs the music and audio and
// draws the state. The pause and the quit confirmation remember the state
// beneath them and draw it under their own page.
//
// The in-game state runs the room script (UntGameRoom): the loading state
// loads the room that "Script Room File" names (a bare name only, since it
// may come from a saved game) and enters the game; each in-game pass loads a
// pending room first, then moves the agents, the sounds and the music on,
// updates the room script and sends it "AppScriptProcess", routes the input
// and draws.
//
// Renderers draw a state's page scripts bottom to top between the display's
// frame begin and end; with present false the frame is neither finished nor
// shown, so captures read what was drawn.
#pragma once

#include <cstdint>

#include "UntGameServices.h"
#include "fwkModel.h"
#include "fwkScript.h"

// Also registers the renderer of the captures and the targets of the
// game's input routing.
void GameStatesRegister();
void GameRenderState(bool present, int32_t state);
// The frozen picture of a skipped cut-scene under the skip page.
void AppRenderCutsceneSkip(modelHandle& picture, scriptID skipPage);
// The states remembered beneath the pause and the quit confirmation.
int32_t GameStateBeforePause();
int32_t GameStateBeforeQuit();
// The page script of a state's own page (0 when not loaded).
scriptID GameStatePage(int32_t state);
// The room script (0 when none): it receives the game's keys and clicks in
// the game state, event 10 of walks and event 6 of the agents.
scriptID GameRoomScript();
// Unloads every page (the shell's cleanup).
void GameStatesUnloadAll();
