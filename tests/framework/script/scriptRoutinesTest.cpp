// Registries, CALLAPP and the parameter calls.
#include "scriptTestFixture.h"

namespace {

// Tests here mostly build a small script, load it, and then inspect the main thread's stack, which
// stays readable after the thread has ended. Routines must be registered before the load, because
// loading already runs the main thread.
class ScriptRoutines : public ScriptFixture {};

// What Recorder saw during one call: who called, the first two parameters and the frame base at
// that moment.
struct call {
  scriptID script;
  threadID thread;
  int32_t a1;
  std::string a2;
  int32_t base;
};
// Shared by the tests of this file, so a test that counts calls has to clear it first.
std::vector<call> calls;
// The value Recorder returns. With 1 the calling thread goes on, with another value it ends; a
// test that changes it puts 1 back.
int32_t nextResult = 1;

// Parameter n lies at frame base minus n, so parameter 1 is the value pushed last. With three
// values pushed the base is 3, and parameters 1, 2 and 3 are stack entries 2, 1 and 0.
int32_t Recorder(scriptID s, threadID t) {
  calls.push_back({s, t, ScriptParameterGetInteger(s, t, 1), ScriptParameterGetString(s, t, 2),
                   ScriptThreadFrameBaseGet(s, t)});
  // Results go into the slot pushed before the arguments.
  ScriptParameterSetString(s, t, 3, "result");
  return nextResult;
}
void Draw(uint8_t, const std::string&) {}
bool InObject(const std::string&, int32_t, int32_t) { return true; }
void ObjDraw(const std::string&) {}

// The listings give each registry's names in registration order, spelt as
// registered; a refused duplicate adds nothing.
TEST_F(ScriptRoutines, RegistriesListTheirNamesAsRegistered) {
  ASSERT_TRUE(ScriptAppRoutineRegister("AppDoThing", Recorder));
  ASSERT_FALSE(ScriptAppRoutineRegister("APPDOTHING", Recorder));
  ASSERT_TRUE(ScriptAppRenderRoutineRegister("AppDraw", Draw));
  ASSERT_TRUE(ScriptAppObjInObjectRegister("HitMe", InObject));
  ASSERT_TRUE(ScriptAppObjRenderRegister("drawMe", ObjDraw));
  // Plain routines and render procedures share one registry and appear in one list, while the two
  // kinds of object routine have lists of their own.
  EXPECT_EQ(ScriptRoutineNames(), (std::vector<std::string>{"AppDoThing", "AppDraw"}));
  EXPECT_EQ(ScriptAppObjInObjectNames(), std::vector<std::string>{"HitMe"});
  EXPECT_EQ(ScriptAppObjRenderNames(), std::vector<std::string>{"drawMe"});
}

TEST_F(ScriptRoutines, RegistrationIsCaseBlindAndRefusesDuplicates) {
  EXPECT_TRUE(ScriptAppRoutineRegister("AppDoThing", Recorder));
  EXPECT_FALSE(ScriptAppRoutineRegister("APPDOTHING", Recorder));
  // Refused although the kind differs, since both kinds share one set of names.
  EXPECT_FALSE(ScriptAppRenderRoutineRegister("appdothing", Draw));
  EXPECT_TRUE(ScriptAppRenderRoutineRegister("AppDraw", Draw));
  EXPECT_TRUE(ScriptAppObjInObjectRegister("Hit", InObject));
  EXPECT_FALSE(ScriptAppObjInObjectRegister("hit", InObject));
  EXPECT_TRUE(ScriptAppObjRenderRegister("Hit", ObjDraw));  // another registry
  EXPECT_EQ(ScriptRoutineFind("appDOthing"), 0);
  // Refused registrations use up no index, so the second accepted routine gets 1.
  EXPECT_EQ(ScriptRoutineFind("AppDraw"), 1);
  EXPECT_EQ(ScriptRoutineKindGet(1), scriptRoutineRenderProcedure);
  EXPECT_EQ(ScriptRoutineFind("none"), -1);
  EXPECT_EQ(ScriptAppObjRoutineInObjectFind("HIT"), 0);
  EXPECT_EQ(ScriptAppObjRoutineRenderFind("hit"), 0);
  EXPECT_EQ(ScriptAppObjRoutineAnimateFind("hit"), -1);
  EXPECT_TRUE(Errors().empty());
  // Module start empties the registries.
  ScriptFinal();
  ScriptInit();
  EXPECT_EQ(ScriptRoutineFind("AppDoThing"), -1);
}

// push result slot, push argument 2, push argument 1, CALLAPP, push marker.
VmcWriter Caller(const std::string& routine) {
  VmcWriter w;
  // Arguments are pushed last to first, after the slot that is to receive the result.
  w.code.Push(VmcInt(0));         // result slot (argument 3 from the routine's side)
  w.code.Push(VmcStr("second"));  // argument 2
  w.code.Push(VmcInt(41));        // argument 1
  w.code.CallApp(w.RoutineIndex(routine));
  // Shows whether the thread went on after the call: four stack values if it did, three if it
  // ended there.
  w.code.Push(VmcInt(999));
  return w;
}

TEST_F(ScriptRoutines, CallAppPassesArgumentsAndResults) {
  calls.clear();
  nextResult = 1;
  ASSERT_TRUE(ScriptAppRoutineRegister("AppRecord", Recorder));
  VmcWriter w = Caller("appRecord");
  scriptID id = Load(w);
  ASSERT_NE(id, 0);
  // The load alone has run the routine, once.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].script, id);
  EXPECT_EQ(calls[0].thread, ScriptThreadIdGet(id, 0));
  EXPECT_EQ(calls[0].a1, 41);
  EXPECT_EQ(calls[0].a2, "second");
  // Three values were on the stack at the call, so the base is 3.
  EXPECT_EQ(calls[0].base, 3);
  auto stack = MainStack(id);
  // The call removes nothing: the result slot and both arguments are still there below the marker.
  ASSERT_EQ(stack.size(), 4u);
  EXPECT_EQ(stack[0].type, scriptValueString);  // the set replaced the type
  EXPECT_EQ(stack[0].text, "result");
  EXPECT_EQ(stack[3].integer, 999);
  EXPECT_EQ(ScriptThreadFrameBaseGet(id, -1), 0);  // restored after the call
}

TEST_F(ScriptRoutines, ResultOtherThanOneEndsTheThreadKeepingWrites) {
  calls.clear();
  nextResult = 2;
  ASSERT_TRUE(ScriptAppRoutineRegister("AppRecord", Recorder));
  VmcWriter w = Caller("AppRecord");
  scriptID id = Load(w);
  auto stack = MainStack(id);
  // The marker is missing because a result of 2 ended the thread. What the routine wrote before
  // that stays, and no error is logged.
  ASSERT_EQ(stack.size(), 3u);
  EXPECT_EQ(stack[0].text, "result");
  EXPECT_TRUE(Errors().empty());
  nextResult = 1;
}

TEST_F(ScriptRoutines, UnregisteredAndRenderRoutinesLogAndEndTheThread) {
  ASSERT_TRUE(ScriptAppRenderRoutineRegister("AppDraw", Draw));
  VmcWriter a = Caller("AppMissing");
  scriptID id = Load(a, "a.vmc");
  // The routine could not be run, so the thread stopped before the marker, yet the script itself
  // remains loaded.
  EXPECT_EQ(MainStack(id).size(), 3u);
  VmcWriter b = Caller("appDraw");
  id = Load(b, "b.vmc");
  EXPECT_EQ(MainStack(id).size(), 3u);
  EXPECT_EQ(Errors(), (std::vector<std::string>{
                          "ScriptAppRoutineRun - App routine \"APPMISSING\" has not been registered.",
                          "ScriptAppRoutineRun - App routine \"APPDRAW\" is not a standalone function or object "
                          "function."}));
  // Called directly with an index out of range, first for the routine, then the script, then the
  // thread, the function returns 0 each time.
  EXPECT_EQ(ScriptAppRoutineRun(ScriptIndexGet(id), 0, 5), 0);
  EXPECT_EQ(ScriptAppRoutineRun(7, 0, 0), 0);
  EXPECT_EQ(ScriptAppRoutineRun(ScriptIndexGet(id), 3, 0), 0);
}

TEST_F(ScriptRoutines, ParametersOutsideTheFrameFailQuietly) {
  VmcWriter w;
  w.code.Push(VmcInt(5));
  w.code.Push(VmcBool(true));
  scriptID id = Load(w);
  ASSERT_NE(id, 0);
  // The main thread ended with base 0: every n >= 1 is below the stack.
  EXPECT_EQ(ScriptParameterGetInteger(id, -1, 1), 0);
  // The setters report success with 1 and failure with 0, whereas a getter's 0 can also be a
  // stored value.
  EXPECT_EQ(ScriptParameterSetInteger(id, -1, 1, 3), 0);
  // n = 0 and negative n address base and above.
  EXPECT_EQ(ScriptParameterGetInteger(id, -1, 0), 5);
  EXPECT_TRUE(ScriptParameterGetBoolean(id, -1, -1));
  EXPECT_EQ(ScriptParameterGetString(id, -1, -1), "true");
  EXPECT_EQ(ScriptParameterSetString(id, -1, -1, "x"), 1);
  EXPECT_EQ(ScriptThreadStackGet(id, -1)[1].text, "x");
  // An unknown thread or script number gives 0 in the same quiet way.
  EXPECT_EQ(ScriptParameterGetInteger(id, 12345, 0), 0);
  EXPECT_EQ(ScriptParameterGetInteger(id + 1, -1, 0), 0);
  EXPECT_EQ(ScriptParameterSetBoolean(id + 1, -1, 0, true), 0);
  scriptValue v;
  // This form takes positions instead of ids and tells failure apart from a stored 0 by its return
  // value.
  EXPECT_TRUE(ScriptParameterGet(ScriptIndexGet(id), 0, 0, v));
  EXPECT_EQ(v.integer, 5);
  EXPECT_FALSE(ScriptParameterGet(ScriptIndexGet(id), 0, 1, v));
  EXPECT_TRUE(ScriptParameterSet(ScriptIndexGet(id), 0, 0, scriptValue::String("s")));
  EXPECT_EQ(ScriptThreadStackGet(id, -1)[0].text, "s");
}

TEST_F(ScriptRoutines, WaitingThreadsRefuseParameters) {
  VmcWriter w;
  w.code.Push(VmcInt(5));
  w.code.Wait();
  scriptID id = Load(w);
  ASSERT_TRUE(ScriptIsWaiting(id));
  EXPECT_EQ(ScriptParameterGetInteger(id, -1, -1), 0);
  EXPECT_EQ(ScriptParameterSetInteger(id, -1, -1, 1), 0);
  EXPECT_FALSE(ScriptStackPush(ScriptIndexGet(id), 0, scriptValue::Integer(1)));
  // Refused although the 5 is on the stack, because the thread is waiting.
  EXPECT_FALSE(ScriptStackPop(ScriptIndexGet(id), 0));
}

TEST_F(ScriptRoutines, SetChangesTheTypeAndLaterMovesConvert) {
  // Static so that the lambda can set it without a capture.
  static scriptID seen = 0;
  ASSERT_TRUE(ScriptAppRoutineRegister("AppMakeText", [](scriptID s, threadID t) {
    seen = s;
    // The setter's 1 for success doubles as the routine's result, which lets the thread continue
    // to the move below.
    return ScriptParameterSetString(s, t, 3, "old");
  }));
  VmcWriter w;
  w.code.Push(VmcInt(1));
  w.code.Push(VmcInt(2));
  w.code.Push(VmcInt(3));
  w.code.CallApp(w.RoutineIndex("AppMakeText"));
  // The slot was pushed as an integer but holds a string since the call. The move keeps that type
  // and converts 77 to "77".
  w.code.Arith(scriptOpMov, VmcInt(77), VmcVar(0));
  scriptID id = Load(w);
  EXPECT_EQ(seen, id);
  auto stack = MainStack(id);
  ASSERT_EQ(stack.size(), 3u);
  EXPECT_EQ(stack[0].type, scriptValueString);
  EXPECT_EQ(stack[0].text, "77");
}

TEST_F(ScriptRoutines, BuiltInTable) {
  static int32_t got = 0;
  // Built-in routines are placed in a numbered slot and called by that number, but they read their
  // parameters just like registered ones.
  ASSERT_TRUE(ScriptSystemRoutineSet(23, [](scriptID s, threadID t) {
    got = ScriptParameterGetInteger(s, t, 1);
    return 1;
  }));
  EXPECT_FALSE(ScriptSystemRoutineSet(53, nullptr));
  VmcWriter w;
  w.code.Push(VmcInt(8));
  w.code.CallSys(23);
  w.code.Push(VmcInt(999));
  scriptID id = Load(w);
  EXPECT_EQ(got, 8);
  // The argument 8 stays on the stack, and the marker after it shows that the thread went on.
  EXPECT_EQ(MainStack(id).size(), 2u);
}

}  // namespace
