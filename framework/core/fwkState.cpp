// fwkState: states, clocks and variables (see the header for the design).
//
// The records live in a list in creation order; the list order is the order
// of the "STA" records in a state file. Lookups by id check the current state
// first. Records are freed only by StateFreeAll, so the current-state pointer
// stays valid across the procedures it calls; it is still looked up again by
// id after each call, in case a procedure freed everything.
//
// Clock arithmetic is unsigned 32-bit: the tick count wraps after 49.7 days
// and the clocks wrap with it.
#include "fwkState.h"

#include <memory>
#include <vector>

#include "fwkLog.h"
#include "fwkUtilities.h"
#include "platform.h"

namespace {

// Every text this module writes.
namespace text {
const char* const banner = "fwkState - Version Alpha.0";
// The markers %ID% and %NAME% are replaced through UtilStringReplace before the text is logged. A
// marker spelled differently from the one at the call would appear raw in the log.
const char* const saveNameInvalid = "StateSetSaveName - stateId %ID% is invalid.";
const char* const saveNameNoState = "StateSetSaveName - State doesn't exist.";
const char* const saveNameTaken = "StateSetSaveName - Another state already has the name \"%NAME%\".";
const char* const variableMissing = "StateVariableGet - Variable \"%NAME%\" doesn't exist for state.";
const char* const saveCreate = "StateSave - Unable to create file \"%NAME%\".";
const char* const saveWrite = "StateSave - Unable to write file \"%NAME%\".";
const char* const saveReplace = "StateSave - Unable to replace file \"%NAME%\".";
const char* const loadOpen = "StateLoad - Unable to open file \"%NAME%\".";
const char* const loadDamaged = "StateLoad - The file \"%NAME%\" is damaged.";
const char* const tagStates = "STA";
const char* const tagApplication = "APP";
const char* const temporarySuffix = ".tmp";
}  // namespace text

constexpr int32_t stateFileVersion = 1;
// Both chunk tags must have exactly this many characters: the writer puts out that many bytes
// without a terminator, and the walker reads the same number back.
constexpr int32_t tagSize = 3;

// One state with its procedures, clock and variables. The module holds each through a unique_ptr,
// so a growing list moves the pointers and not the states, and a stateDef* stays good until
// StateFreeAll.
struct stateDef {
  stateId id = 0;
  std::string saveName;
  bool paused = false;
  // Milliseconds collected before startTick. This is the whole clock while the state is paused or
  // not current; otherwise clockOf adds the ticks since startTick.
  uint32_t elapsed = 0;
  uint32_t startTick = 0;
  stateEnterProc enter;
  stateUpdateProc update;
  stateExitProc exit;
  std::vector<stateVar> variables;
  // True while the variables stand in ascending ordinal order of their names, which the binary
  // search relies on. An append clears it; removing an entry keeps the order, so a delete leaves
  // it alone.
  bool sorted = true;
};

struct stateModule {
  std::vector<std::unique_ptr<stateDef>> states;  // creation order
  // Points into states without owning anything, so it has to be reset whenever that list is
  // emptied.
  stateDef* current = nullptr;
  // Set while the update procedure runs. StateChange then just records the request, so a state is
  // not left in the middle of its own update.
  bool updating = false;
  stateId pending = 0;
  stateChangeFunc hook;
};

stateModule module;

std::string withName(const char* pattern, const std::string& name) {
  return UtilStringReplace(pattern, "%NAME%", name);
}

// Gives null for an unknown id. Ids are unique in the list because findOrCreate, which adds the
// states, searches here first.
stateDef* findState(stateId id) {
  if (module.current && module.current->id == id) return module.current;
  for (auto& state : module.states)
    if (state->id == id) return state.get();
  return nullptr;
}

stateDef* findOrCreate(stateId id) {
  if (stateDef* state = findState(id)) return state;
  module.states.push_back(std::make_unique<stateDef>());
  module.states.back()->id = id;
  return module.states.back().get();
}

// Example: with startTick 1000, elapsed 200 and a tick count of 1500, a running state reads 1500 -
// 1000 + 200 = 700; paused or not current it reads 200.
uint32_t clockOf(const stateDef& state) {
  if (&state != module.current || state.paused) return state.elapsed;
  // Unsigned subtraction gives the right span across a wrap: a start of 4294967290 and a tick
  // count of 10 make 16.
  return PlatformTickCount() - state.startTick + state.elapsed;
}

// Index of the variable with that upper-cased name, or -1.
int32_t variableFind(const stateDef& state, const std::string& upperName) {
  const std::vector<stateVar>& list = state.variables;
  int32_t count = static_cast<int32_t>(list.size());
  if (count == 0) return -1;
  // Example: looking for F in A, C, F first tests index 1; F is greater than C, so low becomes 2
  // and the next test matches. The comparison must be the one variablesSort orders by, or present
  // names would be missed.
  if (state.sorted) {
    int32_t low = 0;
    int32_t high = count - 1;
    while (low <= high) {
      int32_t middle = low + (high - low) / 2;
      int order = UtilCompareOrdinal(upperName, list[middle].name);
      if (order == 0) return middle;
      if (order > 0) low = middle + 1;
      else high = middle - 1;
    }
    return -1;
  }
  // After an append the order is unknown, so the list is scanned until variablesSort has run
  // again.
  for (int32_t i = 0; i < count; ++i)
    if (list[i].name == upperName) return i;
  return -1;
}

// Sorts small key and index records instead of the variables, then moves each variable once into
// its new place. GOLD, AMMO gives records (GOLD, 0), (AMMO, 1); sorted, their indexes 1, 0 rebuild
// the list as AMMO, GOLD.
void variablesSort(stateDef& state) {
  if (state.sorted) return;
  std::vector<utilSortRecordString> order(state.variables.size());
  for (size_t i = 0; i < order.size(); ++i) {
    order[i].key = state.variables[i].name;
    order[i].index = static_cast<int32_t>(i);
  }
  // The second argument is the index of the last record, not a count. Names are unique here
  // because StateVariableSet replaces an existing name, so the order of equal keys does not
  // matter.
  UtilSortRecordsString(order, static_cast<int32_t>(order.size()) - 1);
  std::vector<stateVar> rebuilt;
  rebuilt.reserve(order.size());
  for (const utilSortRecordString& record : order) rebuilt.push_back(std::move(state.variables[record.index]));
  state.variables = std::move(rebuilt);
  state.sorted = true;
}

}  // namespace

// Drops states, procedures and hook left from an earlier run, so this must come before the
// application registers its own.
void StateInit() {
  StateFreeAll();
  module.hook = nullptr;
  LogVersion(text::banner);
}

void StateFinal() {
  StateFreeAll();
  module.hook = nullptr;
}

// --- states ----------------------------------------------------------------

bool StateSetEnter(stateId id, stateEnterProc procedure) {
  if (id <= 0) return false;
  stateDef* state = findOrCreate(id);
  // The first procedure stays and a second one is refused. An empty procedure still creates the
  // state and leaves the slot open for a later call.
  if (state->enter) return false;
  state->enter = std::move(procedure);
  return true;
}

bool StateSetUpdate(stateId id, stateUpdateProc procedure) {
  if (id <= 0) return false;
  stateDef* state = findOrCreate(id);
  if (state->update) return false;
  state->update = std::move(procedure);
  return true;
}

bool StateSetExit(stateId id, stateExitProc procedure) {
  if (id <= 0) return false;
  stateDef* state = findOrCreate(id);
  if (state->exit) return false;
  state->exit = std::move(procedure);
  return true;
}

void StateSetChangeHandler(stateChangeFunc hook) { module.hook = std::move(hook); }

bool StateSetSaveName(stateId id, const std::string& name) {
  if (id <= 0) {
    LogError(UtilStringReplace(text::saveNameInvalid, "%ID%", std::to_string(id)));
    return false;
  }
  stateDef* state = findState(id);
  if (!state) {
    LogError(text::saveNameNoState);
    return false;
  }
  std::string upper = UtilUpperCase(name);
  for (const auto& other : module.states) {
    // The state itself is left out of the comparison, so giving it the name it already has
    // succeeds. Unique names matter because StateFindByName returns the first match.
    if (other.get() != state && UtilUpperCase(other->saveName) == upper) {
      LogError(withName(text::saveNameTaken, upper));
      return false;
    }
  }
  state->saveName = upper;
  return true;
}

// Asking for the state that is already current does nothing: no hook, no exit, no enter. An
// unknown id is noticed only after the hook and the exit procedure have run.
void StateChange(stateId next) {
  if (module.updating) {
    module.pending = next;
    return;
  }
  module.pending = 0;
  stateId old = module.current ? module.current->id : 0;
  if (next == old) return;
  if (module.hook) {
    stateChangeFunc hook = module.hook;  // the hook may replace itself
    if (!hook(old, next)) return;
  }
  if (module.current) {
    if (module.current->exit) {
      // The call goes through a copy because the procedure may call StateFreeAll, which would
      // destroy the stored function while it is still running.
      stateExitProc exitProc = module.current->exit;
      exitProc(next);
    }
    // The exit procedure may have freed the states.
    module.current = findState(old);
    // This has to happen before current is replaced, since clockOf counts the running span just
    // for the current state. Entered at tick 1000 with 200 stored and left at 1500, the state
    // keeps 700.
    if (module.current && !module.current->paused) module.current->elapsed = clockOf(*module.current);
  }
  if (next == 0) {
    module.current = nullptr;
    return;
  }
  // Looked up after the exit procedure, which may have created or freed states; an earlier pointer
  // could be stale.
  stateDef* target = findState(next);
  if (!target) {
    // The old state stays current; its time was just stored, so its clock
    // goes on from there instead of counting the same span twice.
    if (module.current && !module.current->paused) module.current->startTick = PlatformTickCount();
    return;
  }
  module.current = target;
  // The clock starts before the enter procedure, so time spent entering counts and a StateGetTime
  // call made there reads a valid base.
  if (!target->paused) target->startTick = PlatformTickCount();
  if (target->enter) {
    // Copied for the same reason as the exit procedure. Nothing touches target after the call,
    // because the state may be gone by then.
    stateEnterProc enterProc = target->enter;
    enterProc(old);
  }
}

stateId StateGetPending() { return module.pending; }

void StateUpdate() {
  // Each update starts without a request, so what is found after the procedure was asked for
  // during it.
  module.pending = 0;
  if (!module.current) return;
  if (module.current->update) {
    stateUpdateProc updateProc = module.current->update;
    module.updating = true;
    updateProc();
    module.updating = false;
  }
  // The request is taken out and cleared first, and updating is already false, so StateChange
  // carries it out at once instead of deferring it again. If the procedure freed all states after
  // its request, pending is 0 and nothing follows.
  stateId next = module.pending;
  module.pending = 0;
  if (next != 0) StateChange(next);
}

stateId StateGetCurrent() { return module.current ? module.current->id : 0; }

bool StateFind(stateId id) { return findState(id) != nullptr; }

stateId StateFindByName(const std::string& saveName) {
  std::string upper = UtilUpperCase(saveName);
  // States without a save name hold an empty string, which an empty search text would otherwise
  // match.
  if (upper.empty()) return 0;
  for (const auto& state : module.states)
    if (state->saveName == upper) return state->id;
  return 0;
}

void StateFreeAll() {
  // The pointer is cleared before the list, so nothing refers to a destroyed state. No exit
  // procedure is run, and the change hook stays installed.
  module.current = nullptr;
  module.pending = 0;
  module.updating = false;
  module.states.clear();
}

// --- clocks ----------------------------------------------------------------

bool StateIsPaused() { return module.current && module.current->paused; }

uint32_t StateGetTime(stateId id) {
  stateDef* state = findState(id);
  return state ? clockOf(*state) : 0;
}

void StatePause() {
  if (module.current) StatePauseState(module.current->id);
}

void StateResume() {
  if (module.current) StateResumeState(module.current->id);
}

void StatePauseState(stateId id) {
  stateDef* state = findState(id);
  if (!state) return;
  // The time is stored before the flag is set: once paused, clockOf returns elapsed alone and the
  // running span would be lost. Pausing twice is harmless, as the second call stores elapsed over
  // itself.
  state->elapsed = clockOf(*state);
  state->paused = true;
}

void StateResumeState(stateId id) {
  stateDef* state = findState(id);
  if (!state || !state->paused) return;
  // Moving the base to now leaves the paused span out. Paused at 700 and resumed at tick 9000, the
  // clock reads 750 at tick 9050 if the state is current.
  state->startTick = PlatformTickCount();
  state->paused = false;
}

bool StateIsPausedState(stateId id) {
  stateDef* state = findState(id);
  return state && state->paused;
}

void StateResetTime(stateId id) { StateSetTime(id, 0); }

void StateSetTime(stateId id, uint32_t ms) {
  stateDef* state = findState(id);
  if (!state) return;
  state->elapsed = ms;
  // The base must move along with elapsed, or a running clock would add the ticks since its old
  // start to the new value.
  state->startTick = PlatformTickCount();
}

// --- variables -------------------------------------------------------------

void StateVariableSet(stateId id, const stateVar& variable) {
  stateDef* state = findState(id);
  if (!state) return;
  std::string upper = UtilUpperCase(variable.name);
  int32_t index = variableFind(*state, upper);
  if (index < 0) {
    state->variables.emplace_back();
    state->sorted = false;
    index = static_cast<int32_t>(state->variables.size()) - 1;
  }
  stateVar& entry = state->variables[index];
  entry = variable;
  // Set after the whole-variable copy, which brings in the caller's spelling. A name left in mixed
  // case would not be found by lookups, which search for the upper-cased form.
  entry.name = std::move(upper);
}

void StateVariableSetBool(stateId id, const std::string& name, bool value) {
  stateVar variable;
  variable.name = name;
  variable.type = stateVarBoolean;
  variable.boolValue = value ? 1 : 0;
  StateVariableSet(id, variable);
}

void StateVariableSetInteger(stateId id, const std::string& name, int32_t value) {
  stateVar variable;
  variable.name = name;
  variable.type = stateVarInteger;
  variable.intValue = value;
  StateVariableSet(id, variable);
}

void StateVariableSetString(stateId id, const std::string& name, const std::string& value) {
  stateVar variable;
  variable.name = name;
  variable.type = stateVarString;
  variable.stringValue = value;
  StateVariableSet(id, variable);
}

stateVar StateVariableGet(stateId id, const std::string& name) {
  stateDef* state = findState(id);
  if (!state) return stateVar();
  // Sorting here lets many sets in a row cost no sorting; the first get after them pays once. A
  // read can therefore reorder the list.
  variablesSort(*state);
  int32_t index = variableFind(*state, UtilUpperCase(name));
  if (index < 0) {
    LogError(withName(text::variableMissing, name));
    return stateVar();
  }
  return state->variables[index];
}

// The typed getters share StateVariableGet, so a missing variable is logged there and then falls
// to the default branch through its type 0.
bool StateVariableGetBool(stateId id, const std::string& name) {
  stateVar variable = StateVariableGet(id, name);
  switch (variable.type) {
    case stateVarBoolean: return variable.boolValue != 0;
    case stateVarInteger: return variable.intValue != 0;
    // Text counts as true only when it spells TRUE in any case: "True" gives true, while "1" and
    // "yes" give false.
    case stateVarString: return UtilUpperCase(variable.stringValue) == "TRUE";
    default: return false;
  }
}

int32_t StateVariableGetInteger(stateId id, const std::string& name) {
  stateVar variable = StateVariableGet(id, name);
  switch (variable.type) {
    case stateVarBoolean: return variable.boolValue != 0 ? 1 : 0;
    case stateVarInteger: return variable.intValue;
    case stateVarString: {
      int32_t value = 0;
      // Text that is not a whole number, or is outside the 32-bit range, gives 0: "12a" and
      // "2147483648" both do.
      return UtilStringToInt32(variable.stringValue, value) ? value : 0;
    }
    default: return 0;
  }
}

std::string StateVariableGetString(stateId id, const std::string& name) {
  stateVar variable = StateVariableGet(id, name);
  switch (variable.type) {
    case stateVarBoolean: return variable.boolValue != 0 ? "true" : "false";
    case stateVarInteger: return std::to_string(variable.intValue);
    case stateVarString: return variable.stringValue;
    default: return "";
  }
}

// Unlike a get, this neither logs a missing name nor sorts the list, so it suits a test before
// reading an optional variable.
bool StateVariableExists(stateId id, const std::string& name) {
  stateDef* state = findState(id);
  return state && variableFind(*state, UtilUpperCase(name)) >= 0;
}

void StateVariableDelete(stateId id, const std::string& name) {
  stateDef* state = findState(id);
  if (!state) return;
  int32_t index = variableFind(*state, UtilUpperCase(name));
  if (index >= 0) state->variables.erase(state->variables.begin() + index);
}

int32_t StateVariableCount(stateId id) {
  stateDef* state = findState(id);
  return state ? static_cast<int32_t>(state->variables.size()) : 0;
}

void StateVariablesClear(stateId id) {
  if (stateDef* state = findState(id)) {
    state->variables.clear();
    // An empty list counts as ordered; the next append clears the flag again.
    state->sorted = true;
  }
}

void StateVariablesSort(stateId id) {
  if (stateDef* state = findState(id)) variablesSort(*state);
}

// --- state file ------------------------------------------------------------
//
// Layout (little-endian, strings as an int32 byte count and the bytes):
//   int32 version (1)
//   chunks: tag (3 bytes), int32 length, length bytes
//   "STA": per state with a save name, in list order:
//          int32 record length, name, int32 count,
//          count times: name, u8 type, value (u8 0/1, int32, or string)
//   "APP": the application's writer.
// Lengths are written as placeholders and patched once their content is out.

namespace {

// Writes through one raw file and remembers whether any write failed, so the
// save can check every write with one test at the end.
struct stateFileWriter {
  rawFileId file = 0;
  bool ok = true;

  // The write stands left of && so that it is still attempted after an earlier failure, while ok,
  // once false, cannot become true again.
  void i32(int32_t value) { ok = DataFileRawWriteI32(file, value) && ok; }
  void u8(uint8_t value) { ok = DataFileRawWriteU8(file, value) && ok; }
  void string(const std::string& value) { ok = DataFileRawWriteString(file, value) && ok; }
  void tag(const char* value) { ok = DataFileRawWrite(file, value, tagSize) == 1 && ok; }
  int32_t position() {
    int32_t at = DataFileRawGetPosition(file);
    if (at < 0) ok = false;
    return at;
  }
  // Writes the length of what follows the placeholder at `at` there, then
  // returns to the end of the file.
  void patchLength(int32_t at) {
    if (!ok) return;
    // The end is taken from the file size, not the current position, so the length is right even
    // if a writer left the position elsewhere.
    int32_t size = DataFileRawGetSize(file);
    ok = at >= 0 && DataFileRawSeek(file, at) == 1;
    // The 4 bytes of the length field itself are not counted: a placeholder at 7 in a file of 11
    // bytes gets 11 - 7 - 4 = 0.
    i32(size - at - 4);
    ok = ok && DataFileRawSeek(file, size) == 1;
  }
};

bool writableType(uint8_t type) {
  return type == stateVarBoolean || type == stateVarInteger || type == stateVarString;
}

// Example: a state named A with one boolean B takes 5 bytes for its name, 4 for the count, 5 for
// the variable name, 1 for the type and 1 for the value, so its record length is 16.
void writeStateRecord(stateFileWriter& out, const stateDef& state) {
  int32_t record = out.position();
  out.i32(0);
  out.string(state.saveName);
  // The count goes ahead of the entries, so it is worked out in a pass of its own. Both passes
  // must skip the same types, or a reader would expect the wrong number of entries.
  int32_t count = 0;
  for (const stateVar& variable : state.variables)
    if (writableType(variable.type)) ++count;
  out.i32(count);
  for (const stateVar& variable : state.variables) {
    if (!writableType(variable.type)) continue;
    out.string(variable.name);
    out.u8(variable.type);
    switch (variable.type) {
      case stateVarBoolean: out.u8(variable.boolValue != 0 ? 1 : 0); break;
      case stateVarInteger: out.i32(variable.intValue); break;
      default: out.string(variable.stringValue); break;
    }
  }
  out.patchLength(record);
}

// Reads the first record of an "STA" chunk. A value that does not fit the
// chunk, or a variable of an unknown type, ends the record; the variables read
// before it stay set.
void readStateRecord(const stateFileChunk& chunk) {
  int32_t recordLength = 0;
  std::string name;
  int32_t count = 0;
  if (!StateFileReadI32(chunk, recordLength) || !StateFileReadString(chunk, name) ||
      !StateFileReadI32(chunk, count))
    return;
  // Gives 0 when no state carries the name; the values are then still read but not set anywhere.
  stateId target = StateFindByName(name);
  for (int32_t i = 0; i < count; ++i) {
    std::string variableName;
    uint8_t type = 0;
    if (!StateFileReadString(chunk, variableName) || !StateFileReadU8(chunk, type)) return;
    if (type == stateVarBoolean) {
      uint8_t value = 0;
      if (!StateFileReadU8(chunk, value)) return;
      if (target) StateVariableSetBool(target, variableName, value == 1);
    } else if (type == stateVarInteger) {
      int32_t value = 0;
      if (!StateFileReadI32(chunk, value)) return;
      if (target) StateVariableSetInteger(target, variableName, value);
    } else if (type == stateVarString) {
      std::string value;
      if (!StateFileReadString(chunk, value)) return;
      if (target) StateVariableSetString(target, variableName, value);
    } else {
      return;
    }
  }
}

// Bytes left in the chunk from the file's position; -1 when it is unknown.
int64_t chunkLeft(const stateFileChunk& chunk) {
  int32_t at = DataFileRawGetPosition(chunk.file);
  if (at < 0 || at < chunk.start) return -1;
  // Negative when the position has already passed the chunk's end, so the size checks of the
  // readers fail there as well, even for a count of 0.
  return static_cast<int64_t>(chunk.end) - at;
}

}  // namespace

bool StateFileReadBytes(const stateFileChunk& chunk, void* destination, int32_t count) {
  if (count < 0 || count > chunkLeft(chunk)) return false;
  return DataFileRawRead(chunk.file, destination, count) == 1;
}

bool StateFileReadU8(const stateFileChunk& chunk, uint8_t& value) {
  return StateFileReadBytes(chunk, &value, 1);
}

bool StateFileReadI32(const stateFileChunk& chunk, int32_t& value) {
  if (chunkLeft(chunk) < 4) return false;
  return DataFileRawReadI32(chunk.file, value);
}

bool StateFileReadString(const stateFileChunk& chunk, std::string& value) {
  int32_t length = 0;
  // The length is checked against the chunk before the buffer is made, so a damaged count cannot
  // ask for more memory than the chunk has bytes.
  if (!StateFileReadI32(chunk, length) || length < 0 || length > chunkLeft(chunk)) return false;
  std::string bytes(static_cast<size_t>(length), '\0');
  if (!StateFileReadBytes(chunk, bytes.data(), length)) return false;
  // Assigned last, so the caller's string is unchanged when a read fails.
  value = std::move(bytes);
  return true;
}

stateFileWalkResult StateFileWalk(rawFileId file,
                                  const std::function<bool(const stateFileChunk& chunk)>& visit) {
  int32_t version = 0;
  if (DataFileRawSeek(file, 0) != 1 || !DataFileRawReadI32(file, version)) return stateFileWalkResult::Damaged;
  int64_t size = DataFileRawGetSize(file);
  for (;;) {
    int32_t at = DataFileRawGetPosition(file);
    if (at < 0) return stateFileWalkResult::Damaged;
    // Reaching the end here means a clean chunk boundary. One or two leftover bytes instead fail
    // the tag read below and count as damage.
    if (at >= size) return stateFileWalkResult::Done;
    char tag[tagSize];
    int32_t length = 0;
    if (DataFileRawRead(file, tag, tagSize) != 1 || !DataFileRawReadI32(file, length))
      return stateFileWalkResult::Damaged;
    stateFileChunk chunk;
    chunk.file = file;
    chunk.tag.assign(tag, tagSize);
    chunk.start = at + tagSize + 4;
    // A negative length would walk backwards (-7 lands on the same tag again);
    // one past the end claims bytes the file does not hold.
    if (length < 0 || chunk.start + static_cast<int64_t>(length) > size) return stateFileWalkResult::Damaged;
    // The check above keeps the end within the file size, so this sum does not overflow.
    chunk.end = chunk.start + length;
    if (visit && !visit(chunk)) return stateFileWalkResult::Stopped;
    if (DataFileRawSeek(file, chunk.end) != 1) return stateFileWalkResult::Damaged;
  }
}

bool StateSave(const std::string& fileName, const stateFileChunkProc& writer) {
  // Built beside the target, so the existing file is untouched until the rename at the end.
  std::string temporary = fileName + text::temporarySuffix;
  stateFileWriter out;
  out.file = DataFileRawCreate(temporary);
  if (!out.file) {
    LogError(withName(text::saveCreate, temporary));
    return false;
  }
  out.i32(stateFileVersion);
  out.tag(text::tagStates);
  // The version takes bytes 0 to 3 and the tag 4 to 6, so this position is 7 and the chunk's
  // content starts at 11.
  int32_t states = out.position();
  out.i32(0);
  for (const auto& state : module.states)
    if (!state->saveName.empty()) writeStateRecord(out, *state);
  out.patchLength(states);
  out.tag(text::tagApplication);
  int32_t application = out.position();
  out.i32(0);
  // The application's writer is not called once a write has failed. Without a writer the chunk is
  // still written, with length 0.
  if (out.ok && writer && !writer(out.file, fileName)) out.ok = false;
  out.patchLength(application);
  // Closed before the delete or rename below, so neither works on a file this code still holds
  // open.
  DataFileRawClose(out.file);
  if (!out.ok) {
    PlatformDeleteFile(temporary);
    LogError(withName(text::saveWrite, temporary));
    return false;
  }
  if (!PlatformRenameFile(temporary, fileName)) {
    PlatformDeleteFile(temporary);
    LogError(withName(text::saveReplace, fileName));
    return false;
  }
  return true;
}

bool StateLoad(const std::string& fileName, const stateFileChunkProc& reader) {
  rawFileId file = DataFileRawOpen(fileName);
  if (!file) {
    LogError(withName(text::loadOpen, fileName));
    return false;
  }
  // Each "STA" chunk gives its first record; the walk skips the rest of it.
  // A refused "APP" chunk stops the walk and fails the load.
  stateFileWalkResult result = StateFileWalk(file, [&](const stateFileChunk& chunk) {
    if (chunk.tag == text::tagStates) readStateRecord(chunk);
    else if (chunk.tag == text::tagApplication && reader) return reader(file, fileName);
    return true;
  });
  // Closed on every outcome of the walk before the result is judged. A refusal by the reader gives
  // false without a log line here; only damage is logged.
  DataFileRawClose(file);
  if (result == stateFileWalkResult::Damaged) LogError(withName(text::loadDamaged, fileName));
  return result == stateFileWalkResult::Done;
}
