// UntGameServices: what the game shell exposes to its states, pages and
// routines, below all of them: the primary display, the settings values and
// unlock lists of "settings.dat", the full-screen switch and minimising.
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

// The nineteen application states of the game; UntGameStates gives them
// their procedures and pages.
enum appState : int32_t {
  stateCredits = 1,
  stateError = 2,
  stateGame = 3,
  stateLoading = 4,
  stateJournal = 5,
  stateJournalHints = 6,
  stateJournalInvestigations = 7,
  stateJournalOptions = 8,
  stateJournalSpecial = 9,
  stateJournalSuspects = 10,
  stateMainInitial = 11,
  stateMainMenu = 12,
  stateMainOptions = 13,
  stateMainSpecial = 14,
  statePaused = 15,
  stateQuit = 16,
  stateQuitConfirm = 17,
  stateQuickLoad = 18,
  stateJournalCollectibles = 19,
};

// The display of the game (-1 before GameInitDisplay succeeded); the shell
// sets it when it opens and closes the display.
displayId GamePrimaryDisplay();
void GamePrimaryDisplaySet(displayId id);

void GameSetFullscreen(bool on);
void GameMinimize();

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
// Writes the display's mode, the settings and the lists into the store.
void GameSettingsSave();
