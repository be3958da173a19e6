// fwkState: the application's states and the state file that saves them.
//
// State machine. The application picks an id (> 0) for each of its states and
// gives it enter, update and exit procedures; a state exists from the first
// procedure set for it. Exactly one state is current (or none). StateChange
// runs, in order: the change hook (which may refuse), the exit procedure of
// the state left (with the new id), the storing of that state's clock, then
// the enter procedure of the new state (with the old id). A change asked for
// while the update procedure runs waits until it returns; the last request
// wins, and a request for 0 made then is dropped.
//
// Clocks. Every state has its own millisecond clock over the wrapping 32-bit
// tick count. It runs only while its state is current and not paused; leaving
// a state stores its time, entering restarts the tick base unless the state is
// paused. A paused state keeps its clock stopped, even across a leave and a
// re-enter, until it is resumed; resuming a state that is not paused does
// nothing, so no time is lost.
//
// Variables. Each state holds typed variables (boolean, integer, string) under
// upper-cased names. Sets append; a get sorts the list once when it is out of
// order and then finds names by binary search.
//
// State file. StateSave writes a version (1) and chunks, each a 3-letter tag,
// an int32 length and that many bytes: "STA" holds one record per state that
// has a save name (its variables), "APP" whatever the application's writer
// puts there. The file is first written beside the target as "<name>.tmp"
// and renamed over it only when every write succeeded, so a failed save
// leaves the previous file whole. StateLoad walks the chunks with
// StateFileWalk, which checks each length against the file before anything
// is read, so a damaged file ends the load instead of misleading it; the same
// walker serves the save list, which reads the "APP" chunk of every save.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "fwkDataFile.h"

using stateId = int32_t;

// Types of a state variable, as the state file stores them.
enum stateVarType : uint8_t {
  stateVarMissing = 0,
  stateVarBoolean = 1,
  stateVarInteger = 2,
  stateVarString = 3,
};

struct stateVar {
  std::string name;  // upper-cased when stored
  uint8_t type = stateVarMissing;
  uint8_t boolValue = 0;
  int32_t intValue = 0;
  std::string stringValue;
};

using stateEnterProc = std::function<void(stateId previous)>;
using stateUpdateProc = std::function<void()>;
using stateExitProc = std::function<void(stateId next)>;
// Asked before every change; false refuses it.
using stateChangeFunc = std::function<bool(stateId current, stateId next)>;

// The writer or reader of the "APP" chunk, called with the raw file standing at
// the chunk's content and the name of the state file (the target name, also
// while a save writes its temporary file). A writer returns true when all its
// writes succeeded; a reader returns true when it accepted the chunk.
using stateFileChunkProc = std::function<bool(rawFileId file, const std::string& fileName)>;

void StateInit();
void StateFinal();

// --- states ----------------------------------------------------------------

// False when id <= 0 or the procedure is already set; the state is created
// when it does not exist yet.
bool StateSetEnter(stateId id, stateEnterProc procedure);
bool StateSetUpdate(stateId id, stateUpdateProc procedure);
bool StateSetExit(stateId id, stateExitProc procedure);
// Installs (replaces) the change hook; an empty function removes it.
void StateSetChangeHandler(stateChangeFunc hook);
bool StateSetSaveName(stateId id, const std::string& name);

void StateChange(stateId next);
void StateUpdate();
stateId StateGetCurrent();
// The change asked for while the update procedure runs; 0 for none.
stateId StateGetPending();
// True when a state with that id exists.
bool StateFind(stateId id);
// The id of the first state whose save name matches case-blind; 0 for none
// (a state without a save name is never found).
stateId StateFindByName(const std::string& saveName);
// Every state freed, none current, no change pending.
void StateFreeAll();

// --- clocks ----------------------------------------------------------------

// The pause flag of the current state; false when none is current.
bool StateIsPaused();
// Milliseconds on the state's clock; 0 when no state has that id.
uint32_t StateGetTime(stateId id);
// Pause or resume the current state.
void StatePause();
void StateResume();
// Pause or resume a given state, current or not. The frame loop resumes the
// very state it paused, whichever state is current by then.
void StatePauseState(stateId id);
void StateResumeState(stateId id);
bool StateIsPausedState(stateId id);
void StateResetTime(stateId id);
void StateSetTime(stateId id, uint32_t ms);

// --- variables -------------------------------------------------------------

void StateVariableSet(stateId id, const stateVar& variable);
void StateVariableSetBool(stateId id, const std::string& name, bool value);
void StateVariableSetInteger(stateId id, const std::string& name, int32_t value);
void StateVariableSetString(stateId id, const std::string& name, const std::string& value);
// A missing variable logs an error and gives a cleared variable (type 0).
stateVar StateVariableGet(stateId id, const std::string& name);
bool StateVariableGetBool(stateId id, const std::string& name);
int32_t StateVariableGetInteger(stateId id, const std::string& name);
std::string StateVariableGetString(stateId id, const std::string& name);
bool StateVariableExists(stateId id, const std::string& name);
void StateVariableDelete(stateId id, const std::string& name);
// Number of variables of a state (0 when it does not exist).
int32_t StateVariableCount(stateId id);
// Removes every variable of a state (a new or loaded game starts empty).
void StateVariablesClear(stateId id);
// Sorts the variables by name when they are out of order.
void StateVariablesSort(stateId id);

// --- state file ------------------------------------------------------------

// Writes the state file; false when it could not be written completely (the
// previous file of that name is then left as it was).
bool StateSave(const std::string& fileName, const stateFileChunkProc& writer);
// Reads the state file: variables of the first "STA" record are set on the
// state of that save name (nothing is cleared, no clock restored) and the
// reader gets the "APP" chunk. False when the file cannot be opened, its
// chunks are damaged, or the reader refuses the "APP" chunk.
bool StateLoad(const std::string& fileName, const stateFileChunkProc& reader);

// One chunk of an open state file, as the walker hands it out: the file stands
// at start, and the chunk's bytes run up to end (start + its length).
struct stateFileChunk {
  rawFileId file = 0;
  std::string tag;
  int32_t start = 0;
  int32_t end = 0;
};

enum class stateFileWalkResult {
  Done,     // every chunk visited, the file ended on a chunk boundary
  Stopped,  // a visitor returned false
  Damaged,  // the version, a chunk header or a chunk length does not fit the file
};

// Reads the version from the start of an open raw file and visits each chunk
// in order. After a visit the walk goes on at the chunk's end, whatever the
// visitor read.
stateFileWalkResult StateFileWalk(rawFileId file,
                                  const std::function<bool(const stateFileChunk& chunk)>& visit);

// Reads inside a chunk: false when the value would run past the chunk's end
// (its bytes are then not read). A string is an int32 byte count and the
// bytes; a negative count or one beyond the chunk fails.
bool StateFileReadU8(const stateFileChunk& chunk, uint8_t& value);
bool StateFileReadI32(const stateFileChunk& chunk, int32_t& value);
bool StateFileReadString(const stateFileChunk& chunk, std::string& value);
bool StateFileReadBytes(const stateFileChunk& chunk, void* destination, int32_t count);
