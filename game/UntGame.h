// UntGame: the game shell, the plain routines the launcher calls around its
// frame loop, and the settings document "settings.dat".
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
// The full-screen switch keeps a strict order: sounds paused, display-change
// notices ignored, GPU resources and then every context released, monitor
// modes changed, windows restyled, contexts recreated, resources rebuilt,
// notices accepted, sounds resumed. Contexts never outlive a mode change or a
// restyle.
//
// Settings values live in memory from GameInit to GameCleanup; one table
// names them with their sections, keys and defaults. The unlock lists are read
// as prefix + 1 .. prefix + Count, with Count capped by the number of keys of
// the section, since the file is the user's to edit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fwkGraphics.h"

// The settings of the "Controls" and "Audio" sections, in table order.
enum class gameSetting {
  Configured,
  ControlMode,
  Hand,
  ShowPointer,
  ShowFlyovers,
  ShowTips,
  ShowHotspots,
  ShowSpeechBubbles,
  SpeechBubbleSpeed,
  Count
};

// The three unlock lists.
enum class gameList { Achievements, Collectibles, SpecialFeatures, Count };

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
void GameSetFullscreen(bool on);
void GameMinimize();
void GameSettingsSave();
void GameControlsRegister();

// The display of the game (-1 before GameInitDisplay succeeded).
displayId GamePrimaryDisplay();

int32_t GameSettingGet(gameSetting which);
bool GameSettingGetBool(gameSetting which);
void GameSettingSet(gameSetting which, int32_t value);
const std::vector<std::string>& GameListGet(gameList which);
void GameListAdd(gameList which, const std::string& name);
// Opens "settings.dat" of the per-user data folder as the settings store and
// lets the audio module read its volumes (GameInitDisplay step 1).
void GameSettingsLoad();
// Reads the settings values and the lists from the settings store, with
// their defaults (GameInit steps 3 and 4).
void GameSettingsRead();

// The mode search of GameInitDisplay on a monitor: the wanted mode, the
// desktop's, then the two fallbacks; width 0 when none is found.
displayMode GameFindDisplayMode(int32_t monitor, const displayMode& wanted, const displayMode& desktop);
// The desktop mode of a monitor; false (and 1280 x 720 x 32) when unreadable.
bool GameDesktopMode(int32_t monitor, displayMode& mode);

// Test seams: the desktop mode source, and the frame's pacing values.
void GameTestSetPacing(uint32_t sleepMs, bool vsyncWanted);
uint32_t GameSleepMs();
bool GameVSyncWanted();
