// UntGameCutscene: cut-scenes, and skipping them to their end.
//
// The room script marks a cut-scene ("AppCutsceneBegin" ... "AppCutsceneEnd")
// and registers the threads that play it. A skip (Escape in the game, or
// "AppCutsceneSkip") is a request; the game's process runs it first in its
// next pass, and only while a cut-scene is active, so a request made outside
// one waits for the next. CutsceneSkip then fast-forwards inside that one
// pass: sound and voice muted, it loops until the cut-scene ends, each time
// dropping the registered threads' awaited actions, finishing their
// animations, every walk and their lines, cutting their one-shot sounds, and
// running the room script, a pending room load and the audio. A room load
// ends the cut-scene (the threads that played it are gone); the loop also
// ends when the fatal state is pending, when no room script is left, or
// when the shell's message pump asks to stop, so it can never spin for ever.
// It pumps window messages on every turn (input stays queued for later),
// and after 1500 ms on the system tick count it shows the picture captured
// when the skip began under the page "CutsceneSkip.vmc". Every way out
// restores the volumes and frees the picture.
//
// The shell is above this unit: it hands in, through CutsceneHooksSet, the
// capture of the game's scene, the making of the overlay picture, the skip
// renderer, the music and audio step, the message pump and the tick count.
#pragma once

#include <cstdint>
#include <functional>

#include "fwkImage.h"
#include "fwkModel.h"
#include "fwkScript.h"

struct cutscenePair {
  scriptID script = 0;
  threadID thread = 0;
};

struct cutsceneHooks {
  // The scene of the game read back as it is on the screen (bottom row first).
  std::function<void(imageData*& image)> capture;
  // The overlay model of a capture (turned upright and cut to the display).
  std::function<modelHandle(imageData*& image)> picture;
  // One frame of the skip: the picture under the skip page.
  std::function<void(modelHandle& picture, scriptID page)> render;
  // Music fades, music restarts and the audio pump.
  std::function<void()> audio;
  // The window messages; false when the program is asked to stop.
  std::function<bool()> pump;
  // The system tick count in ms.
  std::function<uint32_t()> ticks;
};

// Installs the hooks; empty ones do nothing (ticks: the platform's count).
void CutsceneHooksSet(const cutsceneHooks& hooks);

constexpr uint32_t cutsceneOverlayDelayMs = 1500;
extern const char* const cutsceneSkipPageFile;

bool CutsceneActive();
bool CutsceneSkipRequested();
bool CutsceneSkipping();
void CutsceneBegin();
// Not active, not skipping, no registered threads.
void CutsceneEnd();
void CutsceneRegisterThread(scriptID script, threadID thread);
void CutsceneRequestSkip();
// True while skipping for a registered (script, thread).
bool CutsceneSkippingThread(scriptID script, threadID thread);
int32_t CutscenePairCount();
// The skip request and the registered threads cleared (a game starts).
void CutsceneReset();

// Runs a skip when one is requested, the game is current and a cut-scene
// is active; returns when the skip is over.
void CutsceneSkip();

// The skip page (loaded on first need and kept); 0 while not loaded.
scriptID CutsceneSkipPage();
void CutsceneSkipPageUnload();

// The five "AppCutscene*" routines.
void CutsceneRoutinesRegister();
