// UntMain: start-up and shutdown of the whole program, the launcher window
// and the frame loop.
//
// The framework modules initialise once, in dependency order (the data-file
// layer and its archive scan first, then the log, then the other modules; the
// window system comes up before the display module, whose start-up probe
// opens a context), and finalise in reverse order when the program ends.
//
// The launcher is a small borderless picture window (the picture is drawn by
// the program). On its first activation a one-second one-shot start is armed,
// and the display module's start-up probe, which loads the OpenGL driver (the
// longest step of the start), runs in the first moment of that wait instead
// of at the module's start (it reads and logs nothing anyone sees before),
// after the rest of the audio module's start (library load and sound device),
// which waits there too unless "-ver" asks for the modules' version lines;
// MainGameStart then checks the OpenGL libraries and acceleration, lets the
// game shell open its display, waits until every render window has been
// activated, initialises the game and runs the frame loop:
//   minimised            -> pause, nothing else;
//   active               -> resume, keep the machine awake;
//   inactive             -> pause;
//   then a pending close request is answered (the shell's quit page) or one
//   game frame runs; every pass ends with one message pump.
// Pausing and resuming act only on a change. Pause remembers which state it
// paused and whether that state was already paused; resume restarts the
// sounds and exactly that state's clock, unless it was already paused, so a
// state change while paused cannot leave the in-game clock stopped.
//
// The steps of the start leave marks for measuring (PlatformStartupMark):
// main, modules, launcher (shown), timer-armed, probe (the wait's work done),
// timer (fired), display, activated, game-init and first-frame (the first
// pass of the loop done); bench/startupTime.sh reads them.
//
// While the game runs, every close of the launcher or a render window is
// refused and only requests a quit (a minimised application is restored
// first); the loop answers it on its next pass that is not minimised.
// SIGINT and SIGTERM are no close: the loop ends at its next pass and the
// game shuts down as after a confirmed quit (settings saved, scripts
// unloaded, audio closed), with exit status 0; before the loop the start is
// abandoned the same way.
//
// While the application is minimised nothing is drawn: the pass pauses and
// then rests until the window system has news (at most a short while, so a
// termination signal is still seen soon), so a restore runs the next frame
// at once and a minimised game costs next to nothing.
//
// The game's pointer starts where the system pointer is: once the first
// state is entered the platform reports the pointer against the first
// render window (and it does so itself whenever the pointer enters a
// window). The launcher and the render windows carry the game's icon, read
// from the content's icon file.
//
// A message box that cannot be shown takes the answer that lets the player go
// on (run anyway; OK) and writes its text and that answer to the log and to
// standard error.
//
// The list of render windows {display id, form} and the display-list
// routines that the display module and the shell call live below the
// launcher, in UntRender; the launcher registers its part of them when it
// attaches its event listener.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "UntRender.h"
#include "platformVideo.h"

// Runs the program; the process exit code.
int MainRun();

// --- the launcher's part of the display list --------------------------------

// A quit request (a minimised application is restored first).
void MainAppAskToClose();
void MainLauncherHide();

// The launcher's listener for window events (closes, focus, restores,
// display changes), and its hooks in the display list; MainRun attaches it.
void MainEventsAttach();
void MainEventsDetach();

// --- the loop ------------------------------------------------------------------

void MainAppPause();
void MainAppResume();
void MainKeepAwake();
void MainDisplayShowMouse(bool show);
void MainMouseConstrain(bool on);
void MainAppDeactivate();
void MainAppRestore();
void MainOnDisplayChange();
// The launcher's close: false when it was refused (a quit was requested).
bool MainFormClose();
// One pass of the frame loop; true when the loop is done.
bool MainLoopPass();

// What a loop pass calls in the game, replaceable by tests: the shell's frame
// and quit request, and the message pump. Empty functions take the real ones.
// (The application's minimised and active tests and the keep-awake nudge are
// the platform's, faked through its driver.)
struct mainLoopServices {
  std::function<bool()> gameFrame;
  std::function<bool()> gameQuitRequest;
  std::function<void()> processMessages;
};
void MainTestSetServices(const mainLoopServices& services);
// Puts the launcher's flags into the running condition (or out of it).
void MainTestSetRunning(bool running);
bool MainIsPaused();
bool MainCloseRequested();
int32_t MainPausedState();

// The launcher picture: 360 x 405 pixels, 0xAARRGGBB, top row first.
std::vector<uint32_t> MainLauncherPicture(int& width, int& height);

// The game's icon file in the content, read with the image reader (every
// entry, one size each).
extern const char* const MainIconFile;
// The window icon of the records of an icon file: every record read
// without error, in file order, with the alpha the reader gives (0 where
// the icon's mask makes a pixel transparent); transparent pixels become
// transparent black.
struct imageData;
std::vector<PlatformIconImage> MainIconImages(const imageData* list);
