// fwkScript: compiled scripts, the interpreter that runs them on cooperative
// threads, and the registries through which the application offers routines.
//
// Script table. Scripts are held in creation order, which is ascending id
// order; ids grow from 1 and are never reused, so a script's position never
// exceeds id - 1 (lookups guess that position, then bisect). A script owns its
// root "<hierarchy>", its objects (in file order) and its threads; thread 0 is
// the main thread and lives as long as the script.
//
// Loading (ScriptLoad -> ScriptFileLoad), in this order: version (30 and above
// refused), routine names, objects (for each: pump, type, name, create, put
// under the root, Read), linking (every object that is not a Display moves
// under the first Display; children sorted; camera views wired; the root's
// children sorted), listener byte and address, code; then every object
// compiles (pumping between objects), anchors are captured over the whole tree
// and the main thread runs from address 0 before ScriptLoad returns. What the
// main code leaves on its stack are the script's globals. The pump is a hook
// that the application sets (audio streams and window messages), so that a
// long load keeps music playing and the window answering; it must not load
// scripts itself.
//
// Interpreter (fwkScriptVM.cpp), over the instruction set of
// fwkScriptCode.h. Values are typed (fwkScriptParameter.h);
// operands address the thread's stack relative to its frame base. Any fault
// (bad operand, index, address, opcode, routine result) ends the thread
// silently. WAIT suspends a thread with its PC and run state; FORK clones the
// thread into a new waiting one. Native routines may load and unload scripts
// and resume threads while a thread runs, so the interpreter finds its script
// and thread again by id after every call out, and a script unloaded while it
// executes is taken out of the table at once but freed only when the last
// interpreter loop on it has returned.
//
// Registries (fwkScriptRoutines.cpp): routines (standalone functions, object
// functions and render procedures in one registry), application-object hit
// tests, application-object drawing, and animate routines (nothing registers
// into the last; it stays empty). Names are upper-cased; the first match wins;
// a duplicate is refused. Routines read their arguments at frame base - n and
// write results there; they never pop.
//
// Update (fwkScriptUpdate.cpp), once per frame for each script shown: a
// waiting main thread is resumed and nothing else happens in that update;
// otherwise the tick (Animate on every object, at least 33 ms apart, -1 for
// each that answers true), the mouse (a work list of one move, then each
// unhandled select press or release of the active control set followed by a
// move; each entry hit-tests once and drives the pressed/hover machine) and
// the other threads run, in that order. Listener events run on the main
// thread, so they are dropped while it runs or waits; an event delivered to
// an object marks its action event handled, so the game and later scripts
// skip it.
//
// Built-ins (fwkScriptSystem.cpp): the 53 routines of CALLSYS, installed
// into the table by ScriptSystemRoutinesInstall, and the one pseudo-random
// generator of the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fwkScriptCode.h"
#include "fwkScriptObjects.h"
#include "fwkScriptParameter.h"

using scriptID = int32_t;
using threadID = int32_t;

// The highest compiled-script format version the loader reads.
constexpr int32_t scriptVersionSupported = 29;
// Built-in routines are numbered 0 to this.
constexpr int32_t scriptSystemRoutineLast = 52;

// --- module ------------------------------------------------------------------

void ScriptInit();
void ScriptFinal();

// Called before each object is read and compiled during a load.
using scriptPumpProcedure = void (*)();
void ScriptLoadPumpSet(scriptPumpProcedure pump);
scriptPumpProcedure ScriptLoadPumpGet();

// --- scripts -----------------------------------------------------------------

scriptID ScriptLoad(const std::string& fileName);
void ScriptUnload(scriptID id);
scriptID ScriptCreate();
bool ScriptFileLoad(scriptID id, const std::string& fileName);
bool ScriptAssetsCompile(int32_t scriptPosition);
int32_t ScriptIndexGet(scriptID id);
int32_t ScriptCount();
TScriptObject* ScriptObjectFind(int32_t scriptPosition, const std::string& name);

// Read-only views for the engine's other parts and for tests; none or empty
// for a position not in the table.
scriptID ScriptIdGet(int32_t scriptPosition);
int32_t ScriptVersionGet(scriptID id);
std::string ScriptFileNameGet(scriptID id);
std::vector<std::string> ScriptRoutineNamesGet(scriptID id);
int32_t ScriptObjectCount(scriptID id);
TScriptObject* ScriptObjectGet(scriptID id, int32_t index);
TScriptObject* ScriptRootGet(scriptID id);
bool ScriptListenerPresent(scriptID id);
int32_t ScriptListenerAddressGet(scriptID id);
int32_t ScriptCodeSizeGet(scriptID id);

// --- threads -------------------------------------------------------------------

// The bounds that stop a runaway script, far above what any real page or room
// script uses. A thread that passes one ends as a faulting thread does, with
// one error line naming the script and the bound; a pass over the threads
// that passes its bound leaves the rest for the next pass.
struct scriptLimits {
  int32_t stackValues = 1 << 16;     // values on one thread's stack
  int32_t callDepth = 1 << 16;       // nested CALLs of one thread
  int64_t textBytes = 16 << 20;      // bytes of text on one thread's stack
  int64_t instructions = 1 << 28;    // jumps taken, calls and forks of one thread in one run
  int32_t threads = 64;              // threads of one script, the main one too
  int32_t threadRunsPerPass = 1024;  // thread resumes in one pass over the threads
};
scriptLimits ScriptLimitsGet();
// Tests lower the bounds; ScriptInit restores the defaults.
void ScriptLimitsSet(const scriptLimits& limits);

bool ScriptIsRunning(scriptID id);
bool ScriptIsWaiting(scriptID id);
// -1 is the main thread; -1 when absent.
int32_t ScriptThreadIndexGet(int32_t scriptPosition, threadID thread);
int32_t ScriptThreadCount(scriptID id);
threadID ScriptThreadIdGet(scriptID id, int32_t threadPosition);
bool ScriptThreadIsWaiting(scriptID id, threadID thread);
bool ScriptThreadIsRunning(scriptID id, threadID thread);
// The thread's stack, bottom first (empty when absent).
std::vector<scriptValue> ScriptThreadStackGet(scriptID id, threadID thread);
int32_t ScriptThreadFrameBaseGet(scriptID id, threadID thread);

int32_t ScriptThreadAdd(int32_t scriptPosition);
void ScriptThreadRemove(int32_t scriptPosition, int32_t threadPosition);
// Refused while the thread waits: running, base := stack length, call stack
// emptied, then executes from pc.
bool ScriptThreadStart(int32_t scriptPosition, int32_t threadPosition, int32_t pc);
// Nothing while the current application state is paused, for an unknown
// script or thread, or a thread that does not wait.
void ScriptThreadResume(scriptID id, threadID thread);
bool ScriptStackGet(int32_t scriptPosition, int32_t threadPosition, int32_t index, scriptValue& value);
bool ScriptStackPush(int32_t scriptPosition, int32_t threadPosition, const scriptValue& value);
bool ScriptStackPop(int32_t scriptPosition, int32_t threadPosition);

// Listener events: pushes the name and the code on the main thread, runs the
// listener, pops both. Dropped while the main thread waits or runs, or when
// the script has no listener. ScriptEventSend upper-cases the name.
void ScriptEventSend(scriptID id, int32_t code, const std::string& name);
void ScriptEventSendAsIs(scriptID id, int32_t code, const std::string& name);
// One pass over the threads after the main one: each is resumed; one that is
// then neither waiting nor running is removed. Threads added during the pass
// run in it. Nothing while the current state is paused.
void ScriptThreadsProcess(scriptID id);

// --- update and render ------------------------------------------------------------

// Listener codes the engine raises. The application raises its own (positive)
// codes, and -4 / -9 with "LEFTCLICK" / "RIGHTCLICK" for clicks no object took.
enum scriptListenerEvent : int32_t {
  scriptEventTick = -1,              // Animate answered true; the object's name
  scriptEventSliderChanged = -2,     // drag or track click; the slider's name
  scriptEventLeftPress = -3,
  scriptEventLeftRelease = -4,       // on the pressed object (not a slider)
  scriptEventMouseEnter = -5,
  scriptEventMouseLeave = -6,
  scriptEventMouseMove = -7,         // within the same object
  scriptEventRightPress = -8,
  scriptEventRightRelease = -9,
  scriptEventSliderReleased = -10,   // a pressed slider, either button
  scriptEventLeftReleaseOff = -11,   // elsewhere than on the pressed object
  scriptEventRightReleaseOff = -12,
};
// Animation ticks are due this many ms after the previous one.
constexpr uint32_t scriptTickInterval = 33;

// The per-frame update: resumes a waiting main thread and does nothing else,
// or runs the tick, the mouse and the other threads. Unknown ids do nothing.
void ScriptUpdate(scriptID id);
// Draws the script's tree; callers wrap it in the display's frame begin and
// end. Unknown ids do nothing.
void ScriptRender(scriptID id);

// --- built-in routines -----------------------------------------------------------

// A built-in routine: (script id, thread id) -> 1 to go on.
using scriptSystemRoutine = int32_t (*)(scriptID script, threadID thread);
// Installs the routine for a number 0 to 52; false otherwise.
bool ScriptSystemRoutineSet(int32_t number, scriptSystemRoutine routine);
// 0 for a number above 52 or an unknown script or thread; a number without a
// routine does nothing and gives 1.
int32_t ScriptSystemRoutineRun(int32_t scriptPosition, int32_t threadPosition, int32_t number);
// Puts the 53 built-ins into the table (module start empties it).
void ScriptSystemRoutinesInstall();
// "SysRandom" ... "SysTan"; "" outside 0 to 52.
std::string ScriptSystemRoutineName(int32_t number);

// The program's one pseudo-random generator, shared by the built-ins and the
// game. ScriptRandomize seeds it from the time of day in ms (the game does at
// start; built-ins 41 and 42 do before their work); tests seed it directly.
void ScriptRandomSeed(uint32_t seed);
void ScriptRandomize();
// 0 <= r < n; 0 when n <= 0.
int32_t ScriptRandom(int32_t n);

// --- registries ----------------------------------------------------------------

using scriptAppRoutine = int32_t (*)(scriptID script, threadID thread);
// The object-function kind: code called with its data.
struct scriptAppObjectFunction {
  int32_t (*code)(void* data, scriptID script, threadID thread) = nullptr;
  void* data = nullptr;
};
enum scriptRoutineKind : int32_t {
  scriptRoutineFunction = 0, scriptRoutineObjectFunction = 1, scriptRoutineRenderProcedure = 2
};

bool ScriptAppRoutineRegister(const std::string& name, scriptAppRoutine routine);
bool ScriptAppRenderRoutineRegister(const std::string& name, scriptAppRenderProcedure procedure);
bool ScriptAppObjInObjectRegister(const std::string& name, scriptAppObjInObjectFunction function);
bool ScriptAppObjRenderRegister(const std::string& name, scriptAppObjRenderProcedure procedure);

int32_t ScriptRoutineFind(const std::string& name);
int32_t ScriptAppObjRoutineInObjectFind(const std::string& name);
int32_t ScriptAppObjRoutineRenderFind(const std::string& name);
int32_t ScriptAppObjRoutineAnimateFind(const std::string& name);
// Each registry's names in registration order, spelt as they were
// registered (the position is the one the calls below take); content tools
// list them. Lookups still compare upper case.
std::vector<std::string> ScriptRoutineNames();
std::vector<std::string> ScriptAppObjInObjectNames();
std::vector<std::string> ScriptAppObjRenderNames();
// Entries by position (kind -1 / none outside the registry).
int32_t ScriptRoutineKindGet(int32_t index);
scriptAppRenderProcedure ScriptRoutineRenderProcedureGet(int32_t index);
scriptAppObjInObjectFunction ScriptAppObjRoutineInObjectGet(int32_t index);
scriptAppObjRenderProcedure ScriptAppObjRoutineRenderGet(int32_t index);
scriptAppObjRenderProcedure ScriptAppObjRoutineAnimateGet(int32_t index);

int32_t ScriptAppRoutineRun(int32_t scriptPosition, int32_t threadPosition, uint16_t routineIndex);

// --- parameters ------------------------------------------------------------------
// Argument n is at frame base - n. Gets give false, 0 or "" and sets give 0
// for an unknown script or thread, a waiting thread or a position outside the
// stack.

bool ScriptParameterGetBoolean(scriptID script, threadID thread, int32_t n);
int32_t ScriptParameterGetInteger(scriptID script, threadID thread, int32_t n);
std::string ScriptParameterGetString(scriptID script, threadID thread, int32_t n);
int32_t ScriptParameterSetBoolean(scriptID script, threadID thread, int32_t n, bool value);
int32_t ScriptParameterSetInteger(scriptID script, threadID thread, int32_t n, int32_t value);
int32_t ScriptParameterSetString(scriptID script, threadID thread, int32_t n, const std::string& value);
bool ScriptParameterGet(int32_t scriptPosition, int32_t threadPosition, int32_t n, scriptValue& value);
bool ScriptParameterSet(int32_t scriptPosition, int32_t threadPosition, int32_t n, const scriptValue& value);
