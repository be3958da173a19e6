// UntGameRoutines: the script API of the game.
//
// GameRoutinesRegister fills the script engine's registries with the game's
// routines, each registered by the module that implements it; this module
// holds the general ones: state changes, time, the display and its modes, the
// log, the debug settings file and the simulated click. Every routine reads
// its arguments by position from the calling thread's stack, writes its
// results into the positions after them, and returns 1 so the thread goes on.
#pragma once

// Also installs the shell's hooks of the save games (the thumbnail, the
// shell's part of a game-state reset).
void GameRoutinesRegister();
