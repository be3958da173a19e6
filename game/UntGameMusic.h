// UntGameMusic: the music tracks and their fades, and the music routines.
//
// Music tracks cross-fade at 100 percent per fade time on the clock of the
// application state that is current; each track remembers the level it
// started its fade from. When the state changes, a hook moves every running
// fade onto the new state's clock, so a fade goes on from the level it
// reached, over the time it had left.
#pragma once

#include <cstdint>
#include <string>

enum : uint8_t { musicFadeOut = 1, musicFadeIn = 2 };

void MusicPlay(const std::string& file, int32_t fade);
void MusicStop(int32_t fade);
void MusicUpdate();
void MusicResume();
void MusicClear();
// The state-change hook; it never refuses a change.
bool MusicStateChange(int32_t oldState, int32_t newState);
int32_t MusicTrackCount();
// The level (percent) a track of the list would have now; -1 when absent.
int32_t MusicTrackLevel(const std::string& file);

// The level of a fade at a clock reading: before start the start level, at or
// after end the end level, in between the straight line.
int32_t MusicFadeLevel(uint8_t kind, int32_t volume, int32_t start, int32_t end, int32_t now);

// Registers "AppMusicPlay" and "AppMusicStop".
void GameMusicRoutinesRegister();
