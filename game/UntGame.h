// UntGame: the game shell: the plain routines the launcher calls around its
// frame loop.
//
// GameInitDisplay opens the settings and the one rendering display
// ("Primary") in the first mode found of: the settings' mode, the desktop's,
// 1280 x 720 x 32, 800 x 600 x 32. GameInit then sets up the game in a fixed
// order (installing the script-load pump first) and enters the first state. GameFrame runs one frame: a pending
// display change re-runs the full-screen switch, the state's process runs,
// then the frame sleeps "-sleep" ms and, when vsync is wanted but not in
// effect, sleeps on until 10 ms after the frame's start (a sleep, not a spin).
// GameCleanup tears down and writes the settings.
//
// The services that the states, pages and routines call (the primary
// display, the settings and lists, the full-screen switch) sit below them in
// UntGameServices, so that they never include the shell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "UntGameServices.h"
#include "fwkGraphics.h"

// The launcher shows a non-empty result.
std::string GameInitDisplay();
bool GameInit();
bool GameFrame();
bool GameQuitRequest();
void GameCleanup();
// The script-load pump GameInit installs before the first page loads: the
// audio streams are pumped and the window messages processed before each
// object of a script is read and compiled, so long loads keep the music
// playing and the window answering.
void GameLoadPump();
void GameControlsRegister();

// The mode search of GameInitDisplay on a monitor: the wanted mode, the
// desktop's, then the two fallbacks; width 0 when none is found.
displayMode GameFindDisplayMode(int32_t monitor, const displayMode& wanted, const displayMode& desktop);
// The desktop mode of a monitor; false (and 1280 x 720 x 32) when unreadable.
bool GameDesktopMode(int32_t monitor, displayMode& mode);

// Test seams: the desktop mode source, and the frame's pacing values.
void GameTestSetPacing(uint32_t sleepMs, bool vsyncWanted);
uint32_t GameSleepMs();
bool GameVSyncWanted();
