// fwkScriptInternal: the records shared by the files of the fwkScript module
// (fwkScript.cpp, fwkScriptVM.cpp, fwkScriptRoutines.cpp, fwkScriptUpdate.cpp,
// fwkScriptSystem.cpp). Nothing outside the
// module includes this header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fwkScript.h"

struct scriptCallFrame {
  int32_t returnAddress = 0;
  int32_t savedBase = 0;
};

// The interpreter's run state: the instruction being executed and the calls.
struct scriptRunData {
  uint8_t opcode = 0;
  bool aIsVariable = false;
  bool bIsVariable = false;
  std::vector<scriptCallFrame> jumpList;
};

struct scriptThread {
  threadID id = 0;
  uint8_t waiting = 0;
  int32_t savedPC = 0;
  scriptRunData savedRun;
  std::vector<scriptValue> stack;
  int32_t frameBase = 0;
  uint8_t running = 0;
  // Bytes of text the stack holds, counted where the interpreter and the
  // stack primitives add or drop text (routines that overwrite argument slots
  // are not counted); checked against the text bound.
  int64_t textBytes = 0;
};

// One instruction of the interpreter's decoded form, kept at the byte offset
// it was decoded from (fwkScriptVM.cpp says what the fields hold).
struct scriptDecodedOp {
  const void* handler = nullptr;  // where the interpreter runs it
  uint8_t kind = 0;               // 0: not decoded yet
  uint8_t aKind = 0;
  uint8_t bKind = 0;
  int32_t a = 0;
  int32_t b = 0;
  int32_t target = 0;
  int32_t next = 0;
};

// The decoded form of a script's code: one record per byte offset and one
// for the end. Shared with the interpreter loops running on it, so that code
// read anew under a running loop leaves it its old form.
struct scriptDecoded {
  std::vector<scriptDecodedOp> ops;
  int32_t size = 0;
  bool handlers = false;  // the records' handlers are set
};

// The object under the mouse and the name its events carry; {-1, ""} is none.
struct eventObject {
  int32_t index = -1;
  std::string name;
};

struct script {
  scriptID id = 0;
  std::string fileName;
  int32_t version = 0;
  std::vector<std::string> routineNames;
  std::vector<uint8_t> code;
  // Made by the interpreter at the first run; dropped wherever the code or
  // the version is written.
  std::shared_ptr<scriptDecoded> decoded;
  int32_t listenerAddress = 0;
  uint8_t listenerPresent = 0;
  std::vector<std::unique_ptr<TScriptObject>> objects;
  std::unique_ptr<TScriptObject> root;
  eventObject pressed;
  eventObject hover;
  uint8_t sliderDrag = 0;
  int32_t lastMouseX = 0;
  int32_t lastMouseY = 0;
  uint32_t nextTick = 0;
  // Set by the first tick: until then a tick is due whatever the count says,
  // so a script loaded while the count is past 2^31 still ticks at once.
  bool ticked = false;
  std::vector<scriptThread> threads;

  // Interpreter loops and loads under way on this script; while it is above
  // 0 an unload only takes the script out of the table.
  int32_t busy = 0;
  bool unloaded = false;
};

namespace scriptModule {
// The script at a table position, none outside the table.
script* At(int32_t position);
// The script of an id, none when it is not in the table.
script* Find(scriptID id);
// Thread position by id within a script (-1 is the main thread), -1 if absent.
int32_t ThreadPosition(const script& s, threadID thread);
threadID NextThreadId();
// Keeps a script alive while code runs on it; the last one out frees a script
// that was unloaded meanwhile.
void BusyEnter(script& s);
void BusyLeave(script& s);
// Runs the interpreter on a thread from pc with the given run state.
void ThreadExecute(script& s, int32_t threadPosition, int32_t pc, scriptRunData run);
// The application state's pause flag.
bool StatePaused();
// Empties the registries and the built-in table (module start).
void RoutinesReset();
void ThreadCounterReset();
// The bounds in force (ScriptLimitsSet); read where the interpreter checks
// them, so kept where a load reaches them without a call.
extern scriptLimits limits;
inline const scriptLimits& Limits() { return limits; }
// The error line of a thread that passed a bound, e.g. "65536 stack values".
void LimitPassed(const script& s, threadID thread, const std::string& bound);
// A thread's text count after a value is dropped or its text replaced.
void TextDropped(scriptThread& t, size_t bytes);
}  // namespace scriptModule
