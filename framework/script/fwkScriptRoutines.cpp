// fwkScriptRoutines: the four registries of application routines, the table
// of built-in routines, CALLAPP's dispatch and the parameter calls through
// which every routine reads and writes the calling thread's stack.
#include "fwkLog.h"
#include "fwkScriptInternal.h"
#include "fwkUtilities.h"

namespace {

// kind decides which of the three callables applies, so readers test it before they touch one.
struct routineEntry {
  std::string name;
  std::string spelling;  // the name as it was registered, for listings
  int32_t kind = scriptRoutineFunction;
  scriptAppRoutine function = nullptr;
  scriptAppObjectFunction objectFunction;
  scriptAppRenderProcedure render = nullptr;
};

// The registrations fill this by position as name, routine, spelling, so the order of the fields
// must stay as it is.
template <typename T>
struct namedEntry {
  std::string name;
  T routine = nullptr;
  std::string spelling;
};

// Names come out in registration order, so position i in the result is also the index that the
// matching Find call returns.
template <typename List>
std::vector<std::string> Spellings(const List& list) {
  std::vector<std::string> names;
  for (const auto& e : list) names.push_back(e.spelling);
  return names;
}

// Entries are only appended until RoutinesReset, so an index stays good until then. A pointer or
// reference to an entry does not, since an append may move the storage.
std::vector<routineEntry> routines;
std::vector<namedEntry<scriptAppObjInObjectFunction>> inObjectRoutines;
std::vector<namedEntry<scriptAppObjRenderProcedure>> renderRoutines;
std::vector<namedEntry<scriptAppObjRenderProcedure>> animateRoutines;  // nothing registers here
// scriptSystemRoutineLast is itself a usable number, hence the extra element.
scriptSystemRoutine systemRoutines[scriptSystemRoutineLast + 1] = {};

// Every registry keeps its names upper-cased, so only the name asked for is.
template <typename List>
int32_t FindIn(const List& list, const std::string& name) {
  const std::string upper = UtilUpperCase(name);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].name == upper) return static_cast<int32_t>(i);
  return -1;
}

template <typename List>
bool Valid(const List& list, int32_t index) {
  // Rejects the -1 of a failed search, so a Find result can be passed to a Get call without a
  // check in between.
  return index >= 0 && index < static_cast<int32_t>(list.size());
}

// The thread of a parameter call: none for an unknown script or thread or a
// waiting thread.
scriptThread* ParameterThread(scriptID id, threadID thread) {
  script* s = scriptModule::Find(id);
  if (!s) return nullptr;
  int32_t position = scriptModule::ThreadPosition(*s, thread);
  if (position < 0) return nullptr;
  scriptThread& t = s->threads[position];
  // This points at the script's own thread record, so writes through it change the real stack. Use
  // it at once rather than keeping it while threads may come or go.
  return t.waiting ? nullptr : &t;
}

// Works from positions instead of ids, so it has to check the thread's range itself. A waiting
// thread is refused here too.
scriptThread* ParameterThreadAt(int32_t scriptPosition, int32_t threadPosition) {
  script* s = scriptModule::At(scriptPosition);
  if (!s || threadPosition < 0 || threadPosition >= static_cast<int32_t>(s->threads.size())) return nullptr;
  scriptThread& t = s->threads[threadPosition];
  return t.waiting ? nullptr : &t;
}

// Parameters are counted downwards from the frame base: with a base of 10, n = 1 is element 9 and
// n = 3 is element 7. The check is against the whole stack, not the number of arguments passed.
scriptValue* Slot(scriptThread* t, int32_t n) {
  if (!t) return nullptr;
  // Subtracting in 64 bits keeps an extreme n from overflowing; the range check below then rejects
  // it.
  int64_t index = static_cast<int64_t>(t->frameBase) - n;
  if (index < 0 || index >= static_cast<int64_t>(t->stack.size())) return nullptr;
  return &t->stack[static_cast<size_t>(index)];
}

// Replaces the whole slot, kind included, so writing text over an integer leaves a string there.
// Returns 1 when written and 0 when there is no such slot.
int32_t Set(scriptID id, threadID thread, int32_t n, scriptValue value) {
  scriptValue* slot = Slot(ParameterThread(id, thread), n);
  if (!slot) return 0;
  *slot = std::move(value);
  return 1;
}

}  // namespace

namespace scriptModule {
// Clears the built-ins as well as the application's routines. Until they are installed again,
// running a built-in number does nothing and returns 1, and indexes found earlier no longer mean
// anything.
void RoutinesReset() {
  routines.clear();
  inObjectRoutines.clear();
  renderRoutines.clear();
  animateRoutines.clear();
  for (auto& r : systemRoutines) r = nullptr;
}
}  // namespace scriptModule

// --- registration ----------------------------------------------------------------

bool ScriptAppRoutineRegister(const std::string& name, scriptAppRoutine routine) {
  // The search ignores case, so "Foo" is refused once "FOO" exists, and the first registration
  // stays in force.
  if (FindIn(routines, name) >= 0) return false;
  routineEntry e;
  e.name = UtilUpperCase(name);
  e.spelling = name;
  e.kind = scriptRoutineFunction;
  e.function = routine;
  routines.push_back(std::move(e));
  return true;
}

// Shares one registry with the plain functions, so a name taken by either sort is refused to the
// other.
bool ScriptAppRenderRoutineRegister(const std::string& name, scriptAppRenderProcedure procedure) {
  if (FindIn(routines, name) >= 0) return false;
  routineEntry e;
  e.name = UtilUpperCase(name);
  e.spelling = name;
  e.kind = scriptRoutineRenderProcedure;
  e.render = procedure;
  routines.push_back(std::move(e));
  return true;
}

// This registry is separate, so a name used here may also exist among the application routines.
bool ScriptAppObjInObjectRegister(const std::string& name, scriptAppObjInObjectFunction function) {
  if (FindIn(inObjectRoutines, name) >= 0) return false;
  inObjectRoutines.push_back({UtilUpperCase(name), function, name});
  return true;
}

bool ScriptAppObjRenderRegister(const std::string& name, scriptAppObjRenderProcedure procedure) {
  if (FindIn(renderRoutines, name) >= 0) return false;
  renderRoutines.push_back({UtilUpperCase(name), procedure, name});
  return true;
}

int32_t ScriptRoutineFind(const std::string& name) { return FindIn(routines, name); }
int32_t ScriptAppObjRoutineInObjectFind(const std::string& name) { return FindIn(inObjectRoutines, name); }
int32_t ScriptAppObjRoutineRenderFind(const std::string& name) { return FindIn(renderRoutines, name); }
int32_t ScriptAppObjRoutineAnimateFind(const std::string& name) { return FindIn(animateRoutines, name); }

std::vector<std::string> ScriptRoutineNames() { return Spellings(routines); }
std::vector<std::string> ScriptAppObjInObjectNames() { return Spellings(inObjectRoutines); }
std::vector<std::string> ScriptAppObjRenderNames() { return Spellings(renderRoutines); }

int32_t ScriptRoutineKindGet(int32_t index) { return Valid(routines, index) ? routines[index].kind : -1; }
scriptAppRenderProcedure ScriptRoutineRenderProcedureGet(int32_t index) {
  // A valid index is not enough: an entry of another kind also gives nullptr.
  return Valid(routines, index) && routines[index].kind == scriptRoutineRenderProcedure ? routines[index].render
                                                                                         : nullptr;
}
scriptAppObjInObjectFunction ScriptAppObjRoutineInObjectGet(int32_t index) {
  return Valid(inObjectRoutines, index) ? inObjectRoutines[index].routine : nullptr;
}
scriptAppObjRenderProcedure ScriptAppObjRoutineRenderGet(int32_t index) {
  return Valid(renderRoutines, index) ? renderRoutines[index].routine : nullptr;
}
scriptAppObjRenderProcedure ScriptAppObjRoutineAnimateGet(int32_t index) {
  return Valid(animateRoutines, index) ? animateRoutines[index].routine : nullptr;
}

// --- running -----------------------------------------------------------------------

int32_t ScriptAppRoutineRun(int32_t scriptPosition, int32_t threadPosition, uint16_t routineIndex) {
  // routineIndex counts in the script's own list of names, not in the registry. The name is looked
  // up afresh on each run, so a routine may be registered after the script is loaded, provided
  // that happens before the call.
  script* s = scriptModule::At(scriptPosition);
  if (!s || threadPosition < 0 || threadPosition >= static_cast<int32_t>(s->threads.size()) ||
      routineIndex >= s->routineNames.size())
    return 0;
  const std::string name = UtilUpperCase(s->routineNames[routineIndex]);
  const int32_t entry = FindIn(routines, name);
  if (entry < 0) {
    LogError("ScriptAppRoutineRun - App routine \"" + name + "\" has not been registered.");
    return 0;
  }
  // The routine receives ids, not the positions given here, because the parameter calls it uses
  // find their thread by id.
  const scriptID id = s->id;
  const threadID thread = s->threads[threadPosition].id;
  // Copy the entry: the routine may register further routines.
  const routineEntry r = routines[entry];
  // A render procedure, or an entry whose callable is null, passes both tests by and ends in the
  // error below with 0.
  if (r.kind == scriptRoutineFunction && r.function) return r.function(id, thread);
  if (r.kind == scriptRoutineObjectFunction && r.objectFunction.code)
    return r.objectFunction.code(r.objectFunction.data, id, thread);
  LogError("ScriptAppRoutineRun - App routine \"" + name + "\" is not a standalone function or object function.");
  return 0;
}

bool ScriptSystemRoutineSet(int32_t number, scriptSystemRoutine routine) {
  // Both ends of the range are accepted. Setting nullptr empties the entry.
  if (number < 0 || number > scriptSystemRoutineLast) return false;
  systemRoutines[number] = routine;
  return true;
}

int32_t ScriptSystemRoutineRun(int32_t scriptPosition, int32_t threadPosition, int32_t number) {
  script* s = scriptModule::At(scriptPosition);
  if (!s || number < 0 || number > scriptSystemRoutineLast || threadPosition < 0 ||
      threadPosition >= static_cast<int32_t>(s->threads.size()))
    return 0;
  scriptSystemRoutine routine = systemRoutines[number];
  // An empty entry returns 1, just as the built-ins do, while a bad position or number has already
  // returned 0.
  return routine ? routine(s->id, s->threads[threadPosition].id) : 1;
}

// --- parameters --------------------------------------------------------------------

bool ScriptParameterGetBoolean(scriptID script, threadID thread, int32_t n) {
  // Reading converts a value without changing the slot. A false result may mean a stored false, a
  // missing slot or a waiting thread; ScriptParameterGet tells these apart.
  scriptValue* v = Slot(ParameterThread(script, thread), n);
  return v ? ScriptValueToBoolean(*v) : false;
}

int32_t ScriptParameterGetInteger(scriptID script, threadID thread, int32_t n) {
  scriptValue* v = Slot(ParameterThread(script, thread), n);
  return v ? ScriptValueToInteger(*v) : 0;
}

std::string ScriptParameterGetString(scriptID script, threadID thread, int32_t n) {
  scriptValue* v = Slot(ParameterThread(script, thread), n);
  // The slot's kind need not be string: an integer 7 reads as "7" and a boolean as "true" or
  // "false".
  return v ? ScriptValueToString(*v) : std::string();
}

int32_t ScriptParameterSetBoolean(scriptID script, threadID thread, int32_t n, bool value) {
  return Set(script, thread, n, scriptValue::Boolean(value));
}

int32_t ScriptParameterSetInteger(scriptID script, threadID thread, int32_t n, int32_t value) {
  return Set(script, thread, n, scriptValue::Integer(value));
}

int32_t ScriptParameterSetString(scriptID script, threadID thread, int32_t n, const std::string& value) {
  return Set(script, thread, n, scriptValue::String(value));
}

// Copies the slot as it stands, with its kind and no conversion. On failure the caller's value is
// left untouched.
bool ScriptParameterGet(int32_t scriptPosition, int32_t threadPosition, int32_t n, scriptValue& value) {
  scriptValue* v = Slot(ParameterThreadAt(scriptPosition, threadPosition), n);
  if (!v) return false;
  value = *v;
  return true;
}

// Stores the given record unchanged, so the slot takes on its kind. It follows the same slot and
// waiting rules as the calls by id, but reports with a bool.
bool ScriptParameterSet(int32_t scriptPosition, int32_t threadPosition, int32_t n, const scriptValue& value) {
  scriptValue* v = Slot(ParameterThreadAt(scriptPosition, threadPosition), n);
  if (!v) return false;
  *v = value;
  return true;
}
