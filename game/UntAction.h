// UntAction: awaited actions and the game's sounds.
//
// A room script starts things that take time (an animation, a spoken line, a
// walk, a sound) and then polls "AppActionsDone" until its own thread awaits
// nothing more. Every such thing registers an action under the (script,
// thread) that started it; its owner keeps the actionRef and completes it when
// the thing ends. Actions sit in groups, one per (script, thread) in order of
// first registration; a group exists only while it holds an action. Ids come
// from one counter that starts at 1 with the program and is never reset, so
// an id names one action for the whole run and a stale reference completes
// nothing.
//
// Completing a walk that names a listener raises listener event 10 with that
// name in the room script (no other kind raises anything); the room script is
// asked of a source the shell passes to ActionRoutinesRegister, so this unit
// never includes the shell.
//
// The SFX list holds one row per game sound in play order, with the action
// reference that its end completes. The pump (ActionSoundsPump, run by the
// states after the audio pump) completes and closes every sound that has
// stopped. Only a non-looping "AppSoundPlay" registers an action.
#pragma once

#include <cstdint>
#include <string>

#include "fwkAudio.h"
#include "fwkScript.h"

// The reference to an awaited action, kept by whatever completes it. An id of
// 0 names no action.
struct actionRef {
  int32_t id = 0;
  scriptID script = 0;
  threadID thread = 0;
};

enum actionKind : int32_t {
  actionKindAnimation = 1,
  actionKindSay = 2,
  actionKindWalk = 3,
  actionKindSound = 4,
};

// The listener event raised when a walk with a listener completes.
constexpr int32_t actionWalkEvent = 10;

actionRef ActionEmpty();

// Registers an action under (script, thread) and fills ref with it.
void ActionAdd(scriptID script, threadID thread, const std::string& name, actionRef& ref,
               const std::string& listener, int32_t kind);
// Nothing for id 0 or an action no longer registered; otherwise removes it
// (and its group when emptied), clears ref.id and raises event 10 for a walk
// with a listener.
void ActionComplete(actionRef& ref);
bool ActionsDone(scriptID script, threadID thread);
// The group index of (script, thread), -1 for none.
int32_t ActionsFindThread(scriptID script, threadID thread);
// Every group goes; the counter keeps its value.
void ActionsClear();
// The group of (script, thread) goes, completing nothing.
void ActionsDropThread(scriptID script, threadID thread);
// Every walk action of the (upper-case) agent name goes, completing nothing.
void ActionsDropWalks(const std::string& agentName);

// Views for tests.
int32_t ActionsGroupCount();
int32_t ActionsCount(scriptID script, threadID thread);
int32_t ActionsNextId();

// --- game sounds ---------------------------------------------------------------

// Plays a sound that nothing waits for; -1 for an empty name, AudioOpen's
// failure result (logged) when it cannot be opened.
soundId SoundPlayNoWait(const std::string& file, scriptID script, threadID thread);
// Completes and closes every listed sound that has stopped.
void ActionSoundsPump();
// Closes and removes the sounds of (script, thread) that do not loop,
// completing nothing (a skipped cut-scene cuts them off).
void ActionSoundsDropThread(scriptID script, threadID thread);
// Closes every listed sound, completing nothing (a room load).
void ActionSoundsClear();
int32_t ActionSoundsCount();

// The script that receives event 10; 0 for none.
using actionRoomScriptFunc = scriptID (*)();
// Registers "AppActionsDone" and the nine "AppSound*" routines and keeps the
// room script source.
void ActionRoutinesRegister(actionRoomScriptFunc roomScript);
