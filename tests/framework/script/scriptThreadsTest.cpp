// Threads: WAIT, FORK, resuming, the thread pass and unloading while code runs.
#include "scriptTestFixture.h"

namespace {

// Runs small scripts whose threads stop at WAIT, split at FORK and go on through
// ScriptThreadResume or a ScriptThreadsProcess pass, and checks what is left of them. A test
// builds its byte code with VmcWriter or VmcAssemble and loads it; the load already runs the main
// thread until it waits or ends. After that the test moves the threads on and reads stacks, thread
// counts and script counts. Routines registered by the tests lead from running script code back
// into C++, where they record what they were given or unload and load scripts under the running
// thread. The thread number -1 means the main thread.
class ScriptThreads : public ScriptFixture {};

TEST_F(ScriptThreads, WaitInsideACallResumesInTheCallee) {
  VmcWriter w;
  w.code.Push(VmcInt(1));
  w.code.Call("sub");
  w.code.Push(VmcInt(4));
  w.code.Ret();
  w.code.Label("sub");
  w.code.Push(VmcInt(2));
  w.code.Wait();
  w.code.Push(VmcInt(3));
  w.code.Ret();
  scriptID id = Load(w);
  ASSERT_NE(id, 0);
  EXPECT_TRUE(ScriptIsWaiting(id));
  EXPECT_TRUE(ScriptIsRunning(id));
  EXPECT_EQ(MainStack(id).size(), 2u);
  // One value was on the stack when sub was called, so its frame starts at index 1. Resuming needs
  // this base and the return address to survive the wait; after the return the base is 0 again.
  EXPECT_EQ(ScriptThreadFrameBaseGet(id, -1), 1);
  ScriptThreadResume(id, -1);
  EXPECT_FALSE(ScriptIsWaiting(id));
  EXPECT_FALSE(ScriptIsRunning(id));
  auto stack = MainStack(id);
  ASSERT_EQ(stack.size(), 4u);
  // The values 1 to 4 in order prove the path: caller, callee up to the WAIT, the rest of the
  // callee, the rest of the caller.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(stack[i].integer, i + 1);
  EXPECT_EQ(ScriptThreadFrameBaseGet(id, -1), 0);
  ScriptThreadResume(id, -1);  // not waiting: nothing
  EXPECT_EQ(MainStack(id).size(), 4u);
}

TEST_F(ScriptThreads, ForkMakesAWaitingCopy) {
  VmcWriter w;
  w.code.Push(VmcInt(10));
  w.code.Fork("child");
  w.code.Push(VmcStr("parent"));  // runs in the new thread, after the FORK
  w.code.Ret();
  w.code.Label("child");
  w.code.Push(VmcStr("main"));  // the forking thread jumps here
  w.code.Ret();
  scriptID id = Load(w);
  ASSERT_EQ(ScriptThreadCount(id), 2);
  threadID forked = ScriptThreadIdGet(id, 1);
  EXPECT_NE(forked, ScriptThreadIdGet(id, 0));
  EXPECT_TRUE(ScriptThreadIsWaiting(id, forked));
  EXPECT_TRUE(ScriptThreadIsRunning(id, forked));
  auto main = MainStack(id);
  // The 10 pushed before the FORK is still there, with "main" above it; "parent" belongs to the
  // other thread's stack.
  ASSERT_EQ(main.size(), 2u);
  EXPECT_EQ(main[1].text, "main");
  ScriptThreadsProcess(id);
  // It ran to its end and was removed in the same pass.
  EXPECT_EQ(ScriptThreadCount(id), 1);
}

TEST_F(ScriptThreads, ForkToABadAddressStillMakesTheThread) {
  VmcWriter w;
  w.code.Push(VmcInt(1));
  // 9999 lies outside this short code. The jump ends the forking thread, but the new thread starts
  // behind the FORK and does not depend on the address.
  w.code.ForkRaw(9999);
  w.code.Push(VmcInt(2));
  scriptID id = Load(w);
  ASSERT_EQ(ScriptThreadCount(id), 2);
  EXPECT_EQ(MainStack(id).size(), 1u);  // the forking thread ended
  threadID forked = ScriptThreadIdGet(id, 1);
  // Resumed on its own, a thread that ends stays in the list, so its stack can still be read. A
  // ScriptThreadsProcess pass would have removed it.
  ScriptThreadResume(id, forked);
  auto stack = ScriptThreadStackGet(id, forked);
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_EQ(stack[1].integer, 2);
}

TEST_F(ScriptThreads, ThreadIdsAreSharedByAllScripts) {
  VmcWriter w;
  scriptID a = Load(w, "a.vmc");
  scriptID b = Load(w, "b.vmc");
  // The exact numbers hold because the fixture starts the script module afresh for each test and
  // these are its first two threads. The ended main threads are still listed.
  EXPECT_EQ(ScriptThreadIdGet(a, 0), 1);
  EXPECT_EQ(ScriptThreadIdGet(b, 0), 2);
  // An index without a thread gives 0, which is therefore not a valid thread id.
  EXPECT_EQ(ScriptThreadIdGet(a, 5), 0);
  ScriptThreadRemove(ScriptIndexGet(a), 0);  // the main thread stays
  EXPECT_EQ(ScriptThreadCount(a), 1);
}

TEST_F(ScriptThreads, NothingResumesWhileTheStateIsPaused) {
  StateSetUpdate(1, [] {});
  // The pause applies to the current state, so one has to be entered first.
  StateChange(1);
  VmcWriter w;
  w.code.Wait();
  w.code.Push(VmcInt(1));
  scriptID id = Load(w);
  StatePause();
  // While paused, the resume is ignored and not stored: the thread still waits after StateResume
  // and needs a second call.
  ScriptThreadResume(id, -1);
  EXPECT_TRUE(ScriptIsWaiting(id));
  StateResume();
  ScriptThreadResume(id, -1);
  EXPECT_FALSE(ScriptIsWaiting(id));
  EXPECT_EQ(MainStack(id).size(), 1u);
}

// The integration: globals, a listener, a forked worker that waits twice and
// calls a routine of the test, passes like the engine's update.
struct routineCall {
  threadID thread;
  int32_t step;
  std::string label;
};
// Both lists are filled while script code runs and are cleared by the test that reads them. The
// second one keeps the sequence of worker steps and events.
std::vector<routineCall> workerCalls;
std::vector<std::string> order;

int32_t AppWork(scriptID s, threadID t) {
  // The second argument is the integer total, read as text: "0" in the first call and "10" in the
  // second.
  workerCalls.push_back({t, ScriptParameterGetInteger(s, t, 1), ScriptParameterGetString(s, t, 2)});
  order.push_back("work " + std::to_string(ScriptParameterGetInteger(s, t, 1)));
  // Parameter 3 is the result slot the script pushed before its two arguments; the script adds it
  // to the total.
  ScriptParameterSetInteger(s, t, 3, ScriptParameterGetInteger(s, t, 1) * 10);
  return 1;
}

// The worker's stack holds the three copied globals and the step, so the result slot is $4. Step 1
// returns 10 and step 2 returns 20, which brings its own total to 30. The step is then 3, the loop
// ends and so does the thread. As the WAIT stands at the top of the loop, the first pass makes no
// call.
const char* const integrationSource = R"(
version 29
object Display SCREEN
end
object Button OK
  order 3
end
listener OnEvent
code
main:
  push 0                 ; $0 events seen
  push ""                ; $1 last name
  push 0                 ; $2 total of the worker's results (its own copy)
  fork started           ; this thread jumps; the new one runs on below

worker:                  ; works on a copy of the globals, base 0
  push 1                 ; $3 the step
loop:
  wait
  push 0                 ; result slot
  push $2                ; argument 2: the total so far
  push $3                ; argument 1: the step
  callapp AppWork
  add $4, $2             ; the result into the total
  pop
  pop
  pop
  add 1, $3
  jle $3, 2, loop
  pop
  ret

started:
  ret

OnEvent:                 ; $-1 the code, $-2 the name
  add 1, $0
  mov $-2, $1
  je $-1, -4, clicked
  ret
clicked:
  setprop OK.order, 7
  ret
)";

TEST_F(ScriptThreads, IntegrationOfGlobalsListenerAndWorker) {
  workerCalls.clear();
  order.clear();
  ASSERT_TRUE(ScriptAppRoutineRegister("AppWork", AppWork));
  std::string bytes, error;
  ASSERT_TRUE(VmcAssemble(integrationSource, bytes, error)) << error;
  scriptID id = Load(bytes);
  ASSERT_NE(id, 0);
  EXPECT_EQ(MainStack(id).size(), 3u);
  EXPECT_EQ(ScriptThreadCount(id), 2);

  // Pass 1: the worker starts and waits at once.
  ScriptThreadsProcess(id);
  EXPECT_TRUE(workerCalls.empty());
  // Sent between two passes. The listener runs within this call and works on the main thread's
  // globals, so the event comes before both worker steps.
  ScriptEventSend(id, -4, "ok");
  order.push_back("event");
  // Pass 2 and 3: one call each; pass 3 leaves the loop and ends the thread.
  ScriptThreadsProcess(id);
  ScriptThreadsProcess(id);
  EXPECT_EQ(ScriptThreadCount(id), 1);
  ASSERT_EQ(workerCalls.size(), 2u);
  EXPECT_EQ(workerCalls[0].step, 1);
  EXPECT_EQ(workerCalls[1].step, 2);
  EXPECT_EQ(workerCalls[0].label, "0");
  EXPECT_EQ(workerCalls[1].label, "10");
  EXPECT_EQ(workerCalls[0].thread, workerCalls[1].thread);
  EXPECT_NE(workerCalls[0].thread, ScriptThreadIdGet(id, 0));
  EXPECT_EQ(order, (std::vector<std::string>{"event", "work 1", "work 2"}));

  auto globals = MainStack(id);
  ASSERT_EQ(globals.size(), 3u);
  EXPECT_EQ(globals[0].integer, 1);
  EXPECT_EQ(globals[1].text, "OK");
  EXPECT_EQ(globals[2].integer, 0);  // the worker changed only its own copy
  // Object 0 is SCREEN and object 1 is OK, whose order starts at 3. The 7 shows that code -4 took
  // the branch to clicked.
  EXPECT_EQ(ScriptObjectGet(id, 1)->OrderGet(), 7);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ScriptThreads, UnloadWhileAThreadWaits) {
  std::string bytes, error;
  ASSERT_TRUE(VmcAssemble("code\n fork w\n ret\nw:\n wait\n push 1\n", bytes, error)) << error;
  scriptID id = Load(bytes);
  ASSERT_EQ(ScriptThreadCount(id), 2);
  ScriptThreadsProcess(id);
  ScriptUnload(id);
  EXPECT_EQ(ScriptCount(), 0);
  // The id no longer belongs to a loaded script, and both calls have to return without touching
  // the freed threads.
  ScriptThreadsProcess(id);  // nothing
  ScriptThreadResume(id, -1);
}

scriptID selfId = 0;
int32_t AppUnloadSelf(scriptID s, threadID) {
  selfId = s;
  // From here on the script whose code called this routine is gone, so nothing may be read from or
  // written to s any more.
  ScriptUnload(s);
  // Another script loaded from inside the routine.
  VmcWriter w;
  w.code.Push(VmcInt(5));
  std::string bytes = w.Bytes();
  return 1;
}

TEST_F(ScriptThreads, ARoutineUnloadsItsOwnScript) {
  ASSERT_TRUE(ScriptAppRoutineRegister("AppUnloadSelf", AppUnloadSelf));
  std::string bytes, error;
  // The two lines after the call would push onto a freed stack and set a property of a freed
  // object. The thread has to notice the unload and stop first.
  ASSERT_TRUE(VmcAssemble(R"(
object Color C
end
code
  push 1
  callapp AppUnloadSelf
  push 2
  setprop C.order, 3
)", bytes, error)) << error;
  scriptID id = Load(bytes);
  // The unload happens while Load is still running the main code, yet Load returns the id the
  // script had.
  EXPECT_NE(id, 0);
  EXPECT_EQ(selfId, id);
  EXPECT_EQ(ScriptCount(), 0);
  EXPECT_EQ(ScriptIndexGet(id), -1);
}

int32_t AppLoadOther(scriptID, threadID) {
  // Loading from inside a routine: the table grows while this thread runs.
  ScriptLoad("other.vmc");
  return 1;
}

TEST_F(ScriptThreads, ARoutineLoadsAnotherScript) {
  ASSERT_TRUE(ScriptAppRoutineRegister("AppLoadOther", AppLoadOther));
  VmcWriter other;
  other.code.Push(VmcInt(7));
  // The file has to exist before the script is loaded, because the routine opens it during that
  // load.
  folder.write("game/other.vmc", other.Bytes());
  VmcWriter w;
  w.code.CallApp(w.RoutineIndex("AppLoadOther"));
  w.code.Push(VmcInt(1));
  scriptID id = Load(w);
  ASSERT_NE(id, 0);
  EXPECT_EQ(ScriptCount(), 2);
  EXPECT_EQ(MainStack(id).size(), 1u);
  // Ids are given in sequence, and the outer script had its own before its code ran, so the inner
  // one got the next. Both stacks hold one value: each script ran to its end despite the nesting.
  EXPECT_EQ(MainStack(id + 1).size(), 1u);
}

}  // namespace

namespace {

scriptID listenerScript = 0;
int32_t AppUnloadFromListener(scriptID s, threadID) {
  listenerScript = s;
  ScriptUnload(s);
  return 1;
}

TEST_F(ScriptThreads, AListenerUnloadsItsScript) {
  ASSERT_TRUE(ScriptAppRoutineRegister("AppBye", AppUnloadFromListener));
  std::string bytes, error;
  // After the unload the listener would still push a value and wait, which would leave a waiting
  // thread of a script that no longer exists.
  ASSERT_TRUE(VmcAssemble("listener ev\ncode\n  push 1\n  ret\nev:\n  callapp AppBye\n  push 2\n  wait\n", bytes,
                          error))
      << error;
  scriptID id = Load(bytes);
  ASSERT_NE(id, 0);
  ScriptEventSend(id, 1, "x");
  EXPECT_EQ(listenerScript, id);
  EXPECT_EQ(ScriptCount(), 0);
}

int32_t AppUnloadFromWorker(scriptID s, threadID) {
  ScriptUnload(s);
  return 1;
}

TEST_F(ScriptThreads, AWorkerUnloadsItsScriptDuringThePass) {
  ASSERT_TRUE(ScriptAppRoutineRegister("AppBye", AppUnloadFromWorker));
  std::string bytes, error;
  // The main thread forks twice and ends at go2. The first worker starts at the WAIT and the
  // second at the RET behind the second FORK, which makes three threads.
  ASSERT_TRUE(VmcAssemble("code\n  fork go\n  wait\n  callapp AppBye\n  push 1\ngo:\n  fork go2\n  ret\ngo2:\n  ret\n",
                          bytes, error))
      << error;
  scriptID id = Load(bytes);
  ASSERT_EQ(ScriptThreadCount(id), 3);
  ScriptThreadsProcess(id);  // the first worker waits
  ScriptThreadsProcess(id);  // and now unloads the script in the middle of the pass
  EXPECT_EQ(ScriptCount(), 0);
}

TEST_F(ScriptThreads, FinalFreesWhatIsStillLoaded) {
  VmcWriter w;
  w.Object(scriptObjectDisplay, "d");
  w.Object(scriptObjectButton, "b");
  w.code.Fork("x");
  w.code.Wait();
  // Each script holds two waiting threads when ScriptFinal is called, so it has unfinished threads
  // to free as well as objects.
  w.code.Label("x");
  w.code.Wait();
  Load(w, "a.vmc");
  Load(w, "b.vmc");
  EXPECT_EQ(ScriptCount(), 2);
  ScriptFinal();
  EXPECT_EQ(ScriptCount(), 0);
  // TearDown calls ScriptFinal again, so the module is started once more to give it something to
  // close.
  ScriptInit();
}

TEST_F(ScriptThreads, ListItemsGrowOnlyAsFarAsAPageCould) {
  std::string bytes, error;
  // Setting item 10 makes the list 11 long and fills the gap below it with string values, as index
  // 3 shows. Item 2000000000 is refused, since growing that far would use up the memory, and -1
  // leaves the pictures empty.
  ASSERT_TRUE(VmcAssemble(R"(
object List L
end
code
  setprop L.itemText, #10, "ten"
  setprop L.itemText, #2000000000, "far"
  setprop L.itemPicture, #-1, 5
  getprop L.itemCount
)", bytes, error)) << error;
  scriptID id = Load(bytes);
  auto* list = static_cast<TScriptObjectList*>(ScriptObjectGet(id, 0));
  ASSERT_EQ(list->itemTexts.size(), 11u);
  EXPECT_EQ(list->itemTexts[10].AsString(), "ten");
  EXPECT_EQ(list->itemTexts[3].Kind(), scriptValueString);
  EXPECT_TRUE(list->itemPictures.empty());
}

}  // namespace
