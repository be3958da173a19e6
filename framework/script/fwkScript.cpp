// fwkScript: the script table, loading and unloading, the thread calls and
// the listener. The design of the whole engine is described in fwkScript.h.
#include "fwkScript.h"

#include <algorithm>

#include "fwkDataFile.h"
#include "fwkLog.h"
#include "fwkScriptInternal.h"
#include "fwkUtilities.h"

namespace {

// Keeps the loaded scripts and is the way in to them: callers pass an id or a position, which is
// resolved to a script and then to one of its threads. A load creates an empty table entry, fills
// it from the file, compiles its objects and runs its main thread. Events and resumed threads run
// script code later through ThreadExecute. Code that runs a script can unload it, so such calls
// are bracketed by BusyEnter and BusyLeave, which put off the freeing. Positions shift when an
// earlier script is unloaded; ids and the script's own address do not change.
std::vector<std::unique_ptr<script>> scripts;
// Scripts unloaded while code was running on them, freed by the last to leave.
std::vector<std::unique_ptr<script>> retired;
// Starts at 1, which leaves 0 free to mean "no script" in ScriptLoad and ScriptIdGet.
scriptID nextScriptId = 1;
// One counter serves all scripts, so threads of different scripts do not share an id. Starting at
// 1 keeps new ids clear of -1, which stands for the main thread.
threadID nextThreadId = 1;
scriptPumpProcedure pump = nullptr;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The loader's messages, in the order of the file.
enum loadMessage {
  // Each value is an index into loadMessages, so a message must be added at the same place in both
  // lists.
  msgInvalidId,
  msgOpen,
  msgVersion,
  msgRoutineCount,
  msgObjectCount,
  msgListener,
  msgListenerAddress,
  msgCodeCount,
  msgCompile,
};
const char* const loadMessages[] = {
    "Invalid script ID for script file ",
    "Unable to open script file ",
    "Unable to read version number from script file ",
    "Unable to read app routine count from script file ",
    "Unable to read object count from script file ",
    "Unable to read listener information from script file ",
    "Unable to read listener address information from script file ",
    "Unable to read code count from script file ",
    "Unable to compile script assets for script file ",
};

// Returns false so that a loading step can log and fail in one return statement.
bool LoadFailed(const std::string& text) {
  LogError("ScriptFileLoad - " + text);
  return false;
}

bool LoadFailed(loadMessage message, const std::string& fileName) {
  return LoadFailed(std::string(loadMessages[message]) + Quoted(fileName) + ".");
}

void Pump() {
  if (pump) pump();
}

// Reads a count and checks it against the bytes left: a negative count or one
// larger than what the file still holds is a failed read.
bool ReadCount(dataFileId file, int32_t& count) {
  // The order of the tests matters: callers pass an uninitialised count, which may be looked at
  // only after the read succeeded. With 10 bytes left, a count of 10 passes and 11 is refused, so
  // a damaged count cannot start a huge loop.
  return DataFileReadI32(file, count) && count >= 0 && count <= ScriptFileBytesLeft(file);
}

// Expects a script already taken out of its list. The root goes first, while the objects it refers
// to still exist.
void FreeScript(std::unique_ptr<script>& s) {
  // The root does not own its children; the objects array does.
  s->root.reset();
  for (auto& object : s->objects) object.reset();
  s->objects.clear();
  s.reset();
}

scriptThread NewThread() {
  scriptThread t;
  t.id = scriptModule::NextThreadId();
  return t;
}

}  // namespace

namespace scriptModule {

script* At(int32_t position) {
  if (position < 0 || position >= static_cast<int32_t>(scripts.size())) return nullptr;
  return scripts[position].get();
}

script* Find(scriptID id) { return At(ScriptIndexGet(id)); }

int32_t ThreadPosition(const script& s, threadID thread) {
  // -1 names the main thread without knowing its id. The result is a position, good only until a
  // thread in front of it is removed.
  if (thread == -1) return s.threads.empty() ? -1 : 0;
  for (size_t i = 0; i < s.threads.size(); ++i)
    if (s.threads[i].id == thread) return static_cast<int32_t>(i);
  return -1;
}

threadID NextThreadId() { return nextThreadId++; }
void ThreadCounterReset() { nextThreadId = 1; }

scriptLimits limits;

// Only writes the log line; it does not touch the thread.
void LimitPassed(const script& s, threadID thread, const std::string& bound) {
  LogError("ScriptThreadExecute - Thread " + std::to_string(thread) + " of script \"" + s.fileName +
           "\" passed the limit of " + bound + " and was ended.");
}

void TextDropped(scriptThread& t, size_t bytes) {
  // Held at 0 from below: with 5 bytes counted and 8 dropped the total becomes 0, not -3, which
  // would let later pushes exceed the bound.
  t.textBytes = std::max<int64_t>(0, t.textBytes - static_cast<int64_t>(bytes));
}

// Counts nested users, so a listener that causes another run on the same script keeps it alive
// until the outermost one leaves. Each call needs its BusyLeave.
void BusyEnter(script& s) { ++s.busy; }

// May free s, so a caller must not touch the script after this call.
void BusyLeave(script& s) {
  if (--s.busy > 0 || !s.unloaded) return;
  for (size_t i = 0; i < retired.size(); ++i)
    if (retired[i].get() == &s) {
      // Taken out of the list before it is freed, so the list does not hold a half-destroyed
      // script.
      std::unique_ptr<script> dead = std::move(retired[i]);
      retired.erase(retired.begin() + static_cast<std::ptrdiff_t>(i));
      FreeScript(dead);
      return;
    }
}

}  // namespace scriptModule

using namespace scriptModule;

// --- module ----------------------------------------------------------------------

scriptLimits ScriptLimitsGet() { return limits; }

void ScriptLimitsSet(const scriptLimits& bounds) { limits = bounds; }

void ScriptInit() {
  LogVersion("fwkScript - Version Alpha.0");
  // Bounds lowered by ScriptLimitsSet do not outlast a new start. The pump, by contrast, stays as
  // it was set.
  limits = scriptLimits();
  scripts.clear();
  retired.clear();
  // Numbering starts over, so an id kept from before this call may match a different script
  // afterwards.
  nextScriptId = 1;
  nextThreadId = 1;
  RoutinesReset();
  ScriptSystemRoutinesInstall();
}

// Unloading takes the script out of the table even while it is busy, so the loop shortens the
// table each time and ends.
void ScriptFinal() {
  while (!scripts.empty()) ScriptUnload(scripts.front()->id);
  scripts.clear();
  for (auto& s : retired) FreeScript(s);
  retired.clear();
}

// A null procedure turns pumping off.
void ScriptLoadPumpSet(scriptPumpProcedure procedure) { pump = procedure; }

scriptPumpProcedure ScriptLoadPumpGet() { return pump; }

// --- table -------------------------------------------------------------------------

int32_t ScriptIndexGet(scriptID id) {
  const int32_t count = static_cast<int32_t>(scripts.size());
  if (count == 0 || id < 1) return -1;
  // Ids ascend without repeats from 1, so an id can stand at id - 1 at the latest. With ids 1, 3,
  // 4 in the table, looking for 4 tries min(3, 2) = 2 and hits at once. Looking for 3 also tries
  // 2, finds 4, and then bisects 0 to 2 to reach position 1.
  int32_t p = std::min(id - 1, count - 1);
  if (scripts[p]->id == id) return p;
  int32_t low = 0, high = p;
  while (low <= high) {
    int32_t mid = low + (high - low) / 2;
    scriptID at = scripts[mid]->id;
    if (at == id) return mid;
    if (at < id) low = mid + 1;
    else high = mid - 1;
  }
  return -1;
}

int32_t ScriptCount() { return static_cast<int32_t>(scripts.size()); }

// The new script goes at the end with the highest id so far, which keeps the table sorted for
// ScriptIndexGet. It has its main thread from the start, so thread position 0 is valid before any
// file is read.
scriptID ScriptCreate() {
  auto s = std::make_unique<script>();
  s->id = nextScriptId++;
  s->root = std::make_unique<TScriptObject>("<hierarchy>", "");
  s->threads.push_back(NewThread());
  scripts.push_back(std::move(s));
  return scripts.back()->id;
}

void ScriptUnload(scriptID id) {
  int32_t position = ScriptIndexGet(id);
  if (position < 0) return;
  std::unique_ptr<script> s = std::move(scripts[position]);
  // Leaves the table before anything is freed, so lookups by id fail from here on. Every later
  // script moves down one position.
  scripts.erase(scripts.begin() + position);
  // Tells the code still running on the script to stop using it, and BusyLeave to free it.
  s->unloaded = true;
  if (s->busy > 0) {
    retired.push_back(std::move(s));  // freed when the interpreter leaves it
    return;
  }
  FreeScript(s);
}

scriptID ScriptLoad(const std::string& fileName) {
  scriptID id = ScriptCreate();
  if (!ScriptFileLoad(id, fileName)) {
    // Removes the partly filled script. If it has already been unloaded during the load, this
    // finds nothing and returns.
    ScriptUnload(id);
    return 0;
  }
  return id;
}

// Compares without regard to case; among equal names the first in file order wins.
TScriptObject* ScriptObjectFind(int32_t scriptPosition, const std::string& name) {
  script* s = At(scriptPosition);
  if (!s) return nullptr;
  const std::string upper = UtilUpperCase(name);
  for (auto& object : s->objects)
    if (object && UtilUpperCase(object->Name()) == upper) return object.get();
  return nullptr;
}

// --- loading -----------------------------------------------------------------------

namespace {

// Steps 2 to 7 of a load; the file is open and closed by the caller.
bool ReadScriptFile(script& s, dataFileId file, const std::string& fileName) {
  // The version and the code change below: the interpreter decodes anew.
  s.decoded.reset();
  if (!DataFileReadI32(file, s.version)) return LoadFailed(msgVersion, fileName);
  if (s.version > scriptVersionSupported)
    return LoadFailed("Script " + Quoted(fileName) + " uses unsupported features.  Script requires version " +
                      std::to_string(s.version) + ".  Module supports up to " +
                      std::to_string(scriptVersionSupported) + ".");

  int32_t routineCount;
  if (!ReadCount(file, routineCount)) return LoadFailed(msgRoutineCount, fileName);
  for (int32_t i = 0; i < routineCount; ++i) {
    std::string name;
    int32_t status = 0;
    ScriptFileReadString(file, name, status);
    if (status != 1)
      return LoadFailed("Unable to read app routine " + std::to_string(i) + " from script file " +
                        Quoted(fileName) + ".");
    s.routineNames.push_back(name);
  }

  int32_t objectCount;
  if (!ReadCount(file, objectCount)) return LoadFailed(msgObjectCount, fileName);
  for (int32_t i = 0; i < objectCount; ++i) {
    Pump();
    int32_t type;
    if (!DataFileReadI32(file, type))
      return LoadFailed("Unable to read object " + std::to_string(i) + " type from script file " +
                        Quoted(fileName) + ".");
    std::string name;
    int32_t status = 0;
    ScriptFileReadString(file, name, status);
    if (status != 1)
      return LoadFailed("Unable to read object " + std::to_string(i) + " name from script file " +
                        Quoted(fileName) + ".");
    std::unique_ptr<TScriptObject> object = ScriptObjectCreate(type, name, fileName);
    if (!object)
      return LoadFailed("Unrecognized object type " + Quoted(std::to_string(type)) + " on object " + Quoted(name) +
                        " in script file " + Quoted(fileName) + ".");
    // The pointer is kept because the next line moves ownership into the array. The object is
    // owned there before Read, so a failed Read leaves it to be freed with the script.
    TScriptObject* created = object.get();
    s.objects.push_back(std::move(object));
    created->ParentSet(s.root.get());
    if (!created->Read(file, s.version))
      return LoadFailed("Unable to read properties for object " + Quoted(created->Name()) + " from script file " +
                        Quoted(fileName) + ".");
  }

  // Link: everything under the first display, children sorted, camera views.
  TScriptObject* display = nullptr;
  // Only the first display collects the others. For display A, button B and display C, B goes
  // under A, while A and C stay under the root. Without a display everything stays directly under
  // the root.
  for (auto& object : s.objects)
    if (object->ObjectType() == scriptObjectDisplay) {
      display = object.get();
      break;
    }
  if (display)
    for (auto& object : s.objects)
      if (object->ObjectType() != scriptObjectDisplay) object->ParentSet(display);
  // Sorting has to follow the moves above, which change the lists of children. The root is not in
  // the objects array and is sorted separately below.
  for (auto& object : s.objects) object->ChildrenSort();
  // Looked up after the last pump call of this function, since a position taken earlier could have
  // shifted.
  const int32_t position = ScriptIndexGet(s.id);
  for (auto& object : s.objects) {
    if (object->ObjectType() != scriptObjectCamera) continue;
    auto* camera = static_cast<TScriptObjectCamera*>(object.get());
    for (int32_t k = 0;; ++k) {
      std::string viewName = camera->ObjectNameGet(k);
      // An empty name marks the end of the camera's list. A name that matches no object is passed
      // over without an error.
      if (viewName.empty()) break;
      TScriptObject* viewed = ScriptObjectFind(position, viewName);
      // The object counts as shown by the camera only when the camera took it.
      if (viewed && camera->CameraChildAdd(viewed)) viewed->CameraAdd(camera);
    }
    camera->ViewSort();
  }
  s.root->ChildrenSort();

  uint8_t listener;
  if (!DataFileReadU8(file, listener)) return LoadFailed(msgListener, fileName);
  // The byte is stored as read, and only the value 1 counts as a listener. The address follows in
  // the file either way and must be read to reach the code size.
  s.listenerPresent = listener;
  if (!DataFileReadI32(file, s.listenerAddress)) return LoadFailed(msgListenerAddress, fileName);
  int32_t codeSize;
  if (!DataFileReadI32(file, codeSize) || codeSize < 0) return LoadFailed(msgCodeCount, fileName);
  // Tested before the resize, so a damaged size cannot cause a huge allocation.
  if (codeSize > ScriptFileBytesLeft(file))
    return LoadFailed("Unable to read " + std::to_string(codeSize) + " bytes of code from script file " +
                      Quoted(fileName) + ".");
  s.code.resize(static_cast<size_t>(codeSize));
  // A size of 0 is valid and skips the read. After a failed read the code is emptied, so no partly
  // filled buffer remains.
  if (codeSize > 0 && !DataFileReadExact(file, s.code.data(), codeSize)) {
    s.code.clear();
    return LoadFailed("Unable to read " + std::to_string(codeSize) + " bytes of code from script file " +
                      Quoted(fileName) + ".");
  }
  return true;
}

}  // namespace

bool ScriptFileLoad(scriptID id, const std::string& fileName) {
  script* s = Find(id);
  if (!s) return LoadFailed(msgInvalidId, fileName);
  dataFileId file = DataFileOpen(fileName);
  if (file == 0) return LoadFailed(msgOpen, fileName);
  s->fileName = fileName;
  BusyEnter(*s);  // a routine run by the main code may unload the script
  bool ok = ReadScriptFile(*s, file, fileName);
  // Closed on success and failure alike, and before the main code runs.
  DataFileClose(file);
  // Skipped when the script was unloaded during the read. The position is looked up here because
  // it may have changed since the load began.
  if (ok && !s->unloaded) ok = ScriptAssetsCompile(ScriptIndexGet(id));
  BusyLeave(*s);
  return ok;
}

// Stops at the first object that does not compile, before any script code has run.
bool ScriptAssetsCompile(int32_t scriptPosition) {
  script* s = At(scriptPosition);
  if (!s) return false;
  for (auto& object : s->objects) {
    Pump();
    if (!object->Compile()) return LoadFailed(msgCompile, s->fileName);
  }
  s->root->AnchorsCaptureAll();
  // The result is not looked at: a fault in the main code does not make the load fail.
  ScriptThreadStart(scriptPosition, 0, 0);
  return true;
}

// --- views ---------------------------------------------------------------------------

scriptID ScriptIdGet(int32_t scriptPosition) {
  script* s = At(scriptPosition);
  return s ? s->id : 0;
}
int32_t ScriptVersionGet(scriptID id) {
  script* s = Find(id);
  return s ? s->version : 0;
}
std::string ScriptFileNameGet(scriptID id) {
  script* s = Find(id);
  return s ? s->fileName : std::string();
}
std::vector<std::string> ScriptRoutineNamesGet(scriptID id) {
  script* s = Find(id);
  return s ? s->routineNames : std::vector<std::string>();
}
int32_t ScriptObjectCount(scriptID id) {
  script* s = Find(id);
  return s ? static_cast<int32_t>(s->objects.size()) : 0;
}
TScriptObject* ScriptObjectGet(scriptID id, int32_t index) {
  script* s = Find(id);
  if (!s || index < 0 || index >= static_cast<int32_t>(s->objects.size())) return nullptr;
  // The script keeps ownership, so the pointer is good only while the script stays loaded.
  return s->objects[index].get();
}
TScriptObject* ScriptRootGet(scriptID id) {
  script* s = Find(id);
  return s ? s->root.get() : nullptr;
}
bool ScriptListenerPresent(scriptID id) {
  script* s = Find(id);
  return s && s->listenerPresent == 1;
}
int32_t ScriptListenerAddressGet(scriptID id) {
  script* s = Find(id);
  return s ? s->listenerAddress : 0;
}
int32_t ScriptCodeSizeGet(scriptID id) {
  script* s = Find(id);
  return s ? static_cast<int32_t>(s->code.size()) : 0;
}

// --- threads -------------------------------------------------------------------------

namespace {
// Finds a thread by ids and accepts -1 for the main thread; ThreadAt below takes positions and
// refuses -1.
const scriptThread* ThreadOf(scriptID id, threadID thread) {
  script* s = Find(id);
  if (!s) return nullptr;
  int32_t p = ThreadPosition(*s, thread);
  return p < 0 ? nullptr : &s->threads[p];
}
scriptThread* ThreadAt(int32_t scriptPosition, int32_t threadPosition) {
  script* s = At(scriptPosition);
  if (!s || threadPosition < 0 || threadPosition >= static_cast<int32_t>(s->threads.size())) return nullptr;
  return &s->threads[threadPosition];
}
}  // namespace

bool ScriptIsRunning(scriptID id) {
  const scriptThread* t = ThreadOf(id, -1);
  return t && t->running;
}
bool ScriptIsWaiting(scriptID id) {
  const scriptThread* t = ThreadOf(id, -1);
  return t && t->waiting;
}
int32_t ScriptThreadIndexGet(int32_t scriptPosition, threadID thread) {
  script* s = At(scriptPosition);
  return s ? ThreadPosition(*s, thread) : -1;
}
int32_t ScriptThreadCount(scriptID id) {
  script* s = Find(id);
  return s ? static_cast<int32_t>(s->threads.size()) : 0;
}
threadID ScriptThreadIdGet(scriptID id, int32_t threadPosition) {
  const scriptThread* t = ThreadAt(ScriptIndexGet(id), threadPosition);
  return t ? t->id : 0;
}
bool ScriptThreadIsWaiting(scriptID id, threadID thread) {
  const scriptThread* t = ThreadOf(id, thread);
  return t && t->waiting;
}
bool ScriptThreadIsRunning(scriptID id, threadID thread) {
  const scriptThread* t = ThreadOf(id, thread);
  return t && t->running;
}
std::vector<scriptValue> ScriptThreadStackGet(scriptID id, threadID thread) {
  const scriptThread* t = ThreadOf(id, thread);
  // Returns a copy, so later runs do not change what the caller holds.
  return t ? t->stack : std::vector<scriptValue>();
}
int32_t ScriptThreadFrameBaseGet(scriptID id, threadID thread) {
  const scriptThread* t = ThreadOf(id, thread);
  return t ? t->frameBase : 0;
}

// New threads go at the end, so the positions of existing ones stay as they are and a running
// ScriptThreadsProcess still reaches the new one.
int32_t ScriptThreadAdd(int32_t scriptPosition) {
  script* s = At(scriptPosition);
  if (!s) return -1;
  s->threads.push_back(NewThread());
  return static_cast<int32_t>(s->threads.size()) - 1;
}

void ScriptThreadRemove(int32_t scriptPosition, int32_t threadPosition) {
  script* s = At(scriptPosition);
  // Position 0 is refused, which keeps the main thread for the life of the script.
  if (!s || threadPosition <= 0 || threadPosition >= static_cast<int32_t>(s->threads.size())) return;
  s->threads.erase(s->threads.begin() + threadPosition);
}

bool ScriptThreadStart(int32_t scriptPosition, int32_t threadPosition, int32_t pc) {
  script* s = At(scriptPosition);
  scriptThread* t = ThreadAt(scriptPosition, threadPosition);
  if (!t || t->waiting) return false;
  t->running = 1;
  // Values already on the stack end up below the base, where they serve as arguments. With 3
  // globals and then an event name and code pushed, the base is 5: the code is argument 1 at index
  // 4 and the name is argument 2 at index 3.
  t->frameBase = static_cast<int32_t>(t->stack.size());
  ThreadExecute(*s, threadPosition, pc, scriptRunData());
  return true;
}

void ScriptThreadResume(scriptID id, threadID thread) {
  if (StatePaused()) return;
  script* s = Find(id);
  if (!s) return;
  int32_t position = ThreadPosition(*s, thread);
  if (position < 0) return;
  scriptThread& t = s->threads[position];
  if (!t.waiting) return;
  // Cleared before the run, so that a WAIT reached during it can set the flag again.
  t.waiting = 0;
  // The run state is moved out and replaced by an empty one, because a moved-from object has no
  // dependable content. The frame base is left alone, so the thread goes on in the frame it paused
  // in.
  scriptRunData run = std::move(t.savedRun);
  t.savedRun = scriptRunData();
  ThreadExecute(*s, position, t.savedPC, std::move(run));
}

// The index counts from the bottom of the stack, not from the frame base. Reading is allowed while
// the thread waits; pushing and popping are not.
bool ScriptStackGet(int32_t scriptPosition, int32_t threadPosition, int32_t index, scriptValue& value) {
  scriptThread* t = ThreadAt(scriptPosition, threadPosition);
  if (!t || index < 0 || index >= static_cast<int32_t>(t->stack.size())) return false;
  value = t->stack[index];
  return true;
}

bool ScriptStackPush(int32_t scriptPosition, int32_t threadPosition, const scriptValue& value) {
  scriptThread* t = ThreadAt(scriptPosition, threadPosition);
  if (!t || t->waiting) return false;
  // With the default of 65536 values, a push onto 65535 succeeds and the next is refused. Text may
  // reach its bound exactly, as only a larger total is refused. A refused push changes nothing.
  if (static_cast<int64_t>(t->stack.size()) >= limits.stackValues ||
      t->textBytes + static_cast<int64_t>(value.text.size()) > limits.textBytes)
    return false;
  t->stack.push_back(value);
  t->textBytes += static_cast<int64_t>(value.text.size());
  return true;
}

bool ScriptStackPop(int32_t scriptPosition, int32_t threadPosition) {
  scriptThread* t = ThreadAt(scriptPosition, threadPosition);
  if (!t || t->waiting || t->stack.empty()) return false;
  // The text must be counted off first, because the value is gone after pop_back.
  TextDropped(*t, t->stack.back().text.size());
  t->stack.pop_back();
  return true;
}

// --- listener and thread pass --------------------------------------------------------

void ScriptEventSend(scriptID id, int32_t code, const std::string& name) {
  ScriptEventSendAsIs(id, code, UtilUpperCase(name));
}

void ScriptEventSendAsIs(scriptID id, int32_t code, const std::string& name) {
  script* s = Find(id);
  if (!s || s->threads.empty()) return;
  // This reference is used only for the test below; everything later goes through positions.
  scriptThread& main = s->threads[0];
  if (main.waiting || main.running || s->listenerPresent != 1) return;
  const int32_t position = ScriptIndexGet(id);
  // A main stack at its bound takes no event.
  if (!ScriptStackPush(position, 0, scriptValue::String(name))) return;
  if (!ScriptStackPush(position, 0, scriptValue::Integer(code))) {
    // Takes the name off again, so a refused event leaves the stack as it was.
    ScriptStackPop(position, 0);
    return;
  }
  BusyEnter(*s);
  ScriptThreadStart(position, 0, s->listenerAddress);
  if (!s->unloaded) {
    // The listener may have unloaded an earlier script. If this one was at position 2 and the
    // script at 0 went away, it is now at 1, and the old position would pop another script's
    // stack.
    const int32_t now = ScriptIndexGet(id);
    ScriptStackPop(now, 0);
    ScriptStackPop(now, 0);
  }
  BusyLeave(*s);
}

void ScriptThreadsProcess(scriptID id) {
  if (StatePaused()) return;
  script* s = Find(id);
  if (!s) return;
  // Keeps s valid for the tests of its unloaded flag even when a thread unloads the script.
  BusyEnter(*s);
  int32_t runs = 0;
  for (size_t i = 1; !s->unloaded && i < s->threads.size();) {
    // Threads that fork and end without pause would keep one pass going.
    if (runs++ == limits.threadRunsPerPass) {
      LogError("ScriptThreadsProcess - Script \"" + s->fileName + "\" passed the limit of " +
               std::to_string(limits.threadRunsPerPass) + " thread runs in one pass; the rest run in the next pass.");
      break;
    }
    // The id is noted before the resume, because the thread's position may be different
    // afterwards.
    const threadID thread = s->threads[i].id;
    ScriptThreadResume(id, thread);
    if (s->unloaded) break;
    int32_t position = ThreadPosition(*s, thread);
    if (position < 0) continue;  // removed by a routine: the next one moved into i
    // A routine may have removed a thread in front of this one, so the pass goes on from where the
    // thread is now.
    i = static_cast<size_t>(position);
    // Erasing without advancing i brings the next thread into the same place. For main, A and B,
    // when A ends at 1, B moves to 1 and is resumed next. A thread that waits again or is still
    // marked running is kept and stepped over.
    if (!s->threads[i].waiting && !s->threads[i].running) s->threads.erase(s->threads.begin() + static_cast<std::ptrdiff_t>(i));
    else ++i;
  }
  BusyLeave(*s);
}
