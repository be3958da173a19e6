// Built-in routines: one table of (routine, arguments) -> result run through
// CALLSYS, then the routines that reach other modules (state variables,
// volumes, control sets, raw input, fonts, objects, other scripts) and the
// program-wide random generator.
#include <algorithm>

#include "fwkAudio.h"
#include "fwkFont.h"
#include "fwkImage.h"
#include "fwkInput.h"
#include "fwkModel.h"
#include "glRecorder.h"
#include "modelFixtures.h"
#include "platform.h"
#include "platformInput.h"
#include "scriptTestFixture.h"

namespace {

// A ".mat" file: entries (colour, name) and runs of (length, entry).
std::string MatBytes(int32_t width, int32_t height, const std::vector<std::string>& names,
                     const std::vector<std::pair<uint16_t, uint8_t>>& runs) {
  // The entry count and the name lengths take one byte each, so neither may exceed 255. Every
  // colour is written as 0, because the tests look up regions by name. The second half of a run is
  // an index into names, counted from 0.
  ByteWriter out;
  out.bytes("MAT").u8(1).u8(0).u32(static_cast<uint32_t>(width)).u32(static_cast<uint32_t>(height));
  out.u8(static_cast<uint8_t>(names.size()));
  for (const std::string& name : names) out.u32(0).u8(static_cast<uint8_t>(name.size())).bytes(name);
  for (const auto& run : runs) out.u16(run.first).u8(run.second);
  return out.data();
}

// PANEL (0, 0, 50, 50); a colour named SPOTS far away; the map SPOTS at
// (10, 10) over "map.mat"; the button KNOB with two frames.
void ObjectPage(VmcWriter& w) {
  // PANEL gets a size but no position, so it relies on left and top starting at 0. The order of
  // creation matters twice: the colour SPOTS comes before the map SPOTS, so a search by name alone
  // meets the wrong type first, and the map comes after PANEL, so it is the one hit where the two
  // overlap.
  vmcObject& panel = w.Object(scriptObjectColor, "PANEL");
  panel.Set("width", 50);
  panel.Set("height", 50);
  vmcObject& decoy = w.Object(scriptObjectColor, "SPOTS");
  decoy.Set("left", 500);
  decoy.Set("top", 500);
  vmcObject& spots = w.Object(scriptObjectMat, "SPOTS");
  spots.Set("left", 10);
  spots.Set("top", 10);
  spots.SetString("fileName", "map.mat");
  vmcObject& knob = w.Object(scriptObjectButton, "KNOB");
  vmcFrameSet frames;
  frames.frames = {vmcFrame{}, vmcFrame{}};
  knob.SetFrames("frames", frames);
}

// Filled by Record while script code runs. It outlives a single test, so SetUp empties it, and
// tests that send several events clear it again before they count.
std::vector<std::pair<int32_t, std::string>> received;

// Argument 1 is the event code and argument 2 the name, which is why the listeners below push the
// name first and the code last.
int32_t Record(scriptID script, threadID thread) {
  received.emplace_back(ScriptParameterGetInteger(script, thread, 1), ScriptParameterGetString(script, thread, 2));
  return 1;
}

class ScriptSystem : public ScriptFixture {
 protected:
  // The base SetUp has to run first, since it starts the core and the script module that the two
  // registrations need. AppRecord is registered here so that it is known before a test loads a
  // script that calls it.
  void SetUp() override {
    ScriptFixture::SetUp();
    InputInit();
    ScriptSystemRoutinesInstall();
    ScriptAppRoutineRegister("AppRecord", Record);
    received.clear();
  }
  // Takes the place of the base TearDown instead of calling it: the same two steps, with the input
  // module closed between them. Scripts go first, while the modules their routines use are still
  // up, and the core goes last.
  void TearDown() override {
    ScriptFinal();
    InputFinal();
    PlatformInputTestReset();
    CoreStop();
  }

  // Emits one call: a result slot when asked for, the arguments with
  // argument 1 pushed last, CALLSYS.
  static void EmitCall(VmcCode& code, const std::string& routine, const std::vector<vmcOperand>& args,
                       bool result) {
    // The slot lies beneath the arguments. For SysCopy("hello", 4, 10) the pushes are 0, 10, 4,
    // "hello", which leaves argument 1 on top. The loop tests i before lowering it, so it ends
    // after index 0 and does nothing for an empty list, although size_t cannot go below zero.
    if (result) code.Push(VmcInt(0));
    for (size_t i = args.size(); i-- > 0;) code.Push(args[i]);
    code.CallSys(static_cast<uint16_t>(VmcSystemRoutineNumber(routine)));
  }

  // Loads a script whose main code makes the call; the result is stack[0].
  scriptValue CallResult(const std::string& routine, const std::vector<vmcOperand>& args,
                         const std::string& file = "call.vmc", void (*objects)(VmcWriter&) = nullptr) {
    // Nothing is pushed before the call, so the result slot is the bottom of the stack. The
    // arguments stay above it, because CALLSYS does not pop them. The code runs during Load, so
    // the result is there as soon as Load returns.
    VmcWriter w;
    if (objects) objects(w);
    EmitCall(w.code, routine, args, true);
    w.code.Ret();
    scriptID id = Load(w, file);
    EXPECT_NE(id, 0);
    // The stack is copied out before the unload, which takes the thread and its stack away.
    std::vector<scriptValue> stack = MainStack(id);
    ScriptUnload(id);
    // A script that failed to load has no stack; the default value keeps the test from reading
    // past the end of an empty vector.
    return stack.empty() ? scriptValue() : stack[0];
  }
  void Call(const std::string& routine, const std::vector<vmcOperand>& args) {
    // For routines without a result, hence no slot. The effect has to outlast the script, which is
    // unloaded as soon as its code has run; callers check it through the module concerned or
    // through a second script.
    VmcWriter w;
    EmitCall(w.code, routine, args, false);
    w.code.Ret();
    ScriptUnload(Load(w, "call.vmc"));
  }

  // Hands the message straight to the input module, so its events are queued when this returns and
  // need no window or message loop.
  static void Mouse(PlatformMouseKind kind, uint8_t button, int window = 3, int32_t x = 0, int32_t y = 0) {
    PlatformMouseMessage m;
    m.kind = kind;
    m.window = window;
    m.button = button;
    m.x = x;
    m.y = y;
    InputProcessMessage(m);
  }

  // A script whose listener records (code, name) through AppRecord.
  scriptID Receiver(const std::string& file, bool waits = false) {
    // The main code either ends at once or, with waits set, stops at WAIT and leaves the script
    // waiting, a state in which events do not reach its listener.
    VmcWriter w;
    w.listenerPresent = true;
    w.listenerLabel = "OnEvent";
    if (waits) w.code.Wait();
    w.code.Ret();
    w.code.Label("OnEvent");
    // The event's own arguments are passed on in reverse, so that the code is argument 1 of
    // AppRecord and the name argument 2. The two pops take them off again before RET, since the
    // call leaves them on the stack.
    w.code.Push(VmcArg(2));
    w.code.Push(VmcArg(1));
    w.code.CallApp(w.RoutineIndex("AppRecord"));
    w.code.Pop();
    w.code.Pop();
    w.code.Ret();
    return Load(w, file);
  }
};

// One line of the table: args[0] is argument 1, and expected carries a type as well as a value.
struct row {
  const char* routine;
  std::vector<vmcOperand> args;
  scriptValue expected;
};

std::string Show(const row& r) {
  // Names the failing row in a message, with strings in quotes so that an empty one can still be
  // seen.
  std::string text = r.routine;
  for (const vmcOperand& a : r.args)
    text += " " + (a.immType == scriptImmString ? "\"" + a.text + "\"" : std::to_string(a.integer));
  return text;
}

// Covers results that depend on the arguments or on a freshly started program. Unknown names,
// sets, states and fonts are part of it: they give 0, -1, false or an empty string according to
// the result type, and the last line checks that none of them logs an error.
TEST_F(ScriptSystem, PureRoutinesGiveTheirResults) {
  const scriptValue i0 = scriptValue::Integer(0);
  // Positions count from 1: SysCopy from 4 gives "lo", and a start below 1 acts as 1 without
  // shortening the count, so 0 with 2 gives "he". SysChr keeps the low 8 bits: 321 - 256 and -191
  // + 256 are both 65. Roots are rounded: 2.83 becomes 3 and 1.41 becomes 1. Angles are in
  // degrees, and sines, cosines and tangents are scaled by 100, so the cosine of 60 is 50.
  // SysArcTan2 takes y first and gives 0 whenever x is 0. Lower case changes ASCII letters and
  // leaves \xC4 alone.
  const std::vector<row> rows = {
      {"SysRandom", {VmcInt(1)}, i0},
      {"SysRandom", {VmcInt(0)}, i0},
      {"SysRandom", {VmcInt(-5)}, i0},
      {"SysLength", {VmcStr("hello")}, scriptValue::Integer(5)},
      {"SysLength", {VmcStr("")}, i0},
      {"SysCopy", {VmcStr("hello"), VmcInt(4), VmcInt(10)}, scriptValue::String("lo")},
      {"SysCopy", {VmcStr("hello"), VmcInt(0), VmcInt(2)}, scriptValue::String("he")},
      {"SysCopy", {VmcStr("hello"), VmcInt(-7), VmcInt(2)}, scriptValue::String("he")},
      {"SysCopy", {VmcStr("hello"), VmcInt(5), VmcInt(1)}, scriptValue::String("o")},
      {"SysCopy", {VmcStr("hello"), VmcInt(6), VmcInt(1)}, scriptValue::String("")},
      {"SysCopy", {VmcStr("hello"), VmcInt(2), VmcInt(0)}, scriptValue::String("")},
      {"SysCopy", {VmcStr("hello"), VmcInt(2), VmcInt(-1)}, scriptValue::String("")},
      {"SysCopy", {VmcStr("hello"), VmcInt(2), VmcInt(2147483647)}, scriptValue::String("ello")},
      {"SysCopy", {VmcStr("hello"), VmcInt(2147483647), VmcInt(2147483647)}, scriptValue::String("")},
      {"SysChr", {VmcInt(65)}, scriptValue::String("A")},
      {"SysChr", {VmcInt(321)}, scriptValue::String("A")},
      {"SysChr", {VmcInt(-191)}, scriptValue::String("A")},
      {"SysContains", {VmcStr("ell"), VmcStr("hello")}, scriptValue::Boolean(true)},
      {"SysContains", {VmcStr("ELL"), VmcStr("hello")}, scriptValue::Boolean(false)},
      {"SysContains", {VmcStr(""), VmcStr("hello")}, scriptValue::Boolean(false)},
      {"SysPos", {VmcStr("l"), VmcStr("hello")}, scriptValue::Integer(3)},
      {"SysPos", {VmcStr("z"), VmcStr("hello")}, i0},
      {"SysPos", {VmcStr(""), VmcStr("hello")}, i0},
      {"SysLowerCase", {VmcStr("AbC-Z\xC4")}, scriptValue::String("abc-z\xC4")},
      {"SysSqrt", {VmcInt(2)}, scriptValue::Integer(1)},
      {"SysSqrt", {VmcInt(8)}, scriptValue::Integer(3)},
      {"SysSqrt", {VmcInt(-4)}, i0},
      {"SysSqrt", {VmcInt(2147483647)}, scriptValue::Integer(46341)},
      {"SysArcTan2", {VmcInt(1), VmcInt(1)}, scriptValue::Integer(45)},
      {"SysArcTan2", {VmcInt(1), VmcInt(-1)}, scriptValue::Integer(135)},
      {"SysArcTan2", {VmcInt(-1), VmcInt(-1)}, scriptValue::Integer(-135)},
      {"SysArcTan2", {VmcInt(0), VmcInt(-1)}, scriptValue::Integer(180)},
      {"SysArcTan2", {VmcInt(5), VmcInt(0)}, i0},
      {"SysCos", {VmcInt(0)}, scriptValue::Integer(100)},
      {"SysCos", {VmcInt(180)}, scriptValue::Integer(-100)},
      {"SysCos", {VmcInt(60)}, scriptValue::Integer(50)},
      {"SysSin", {VmcInt(90)}, scriptValue::Integer(100)},
      {"SysSin", {VmcInt(30)}, scriptValue::Integer(50)},
      {"SysSin", {VmcInt(-90)}, scriptValue::Integer(-100)},
      {"SysTan", {VmcInt(45)}, scriptValue::Integer(100)},
      {"SysTan", {VmcInt(0)}, i0},
      // Beyond 32 bits near a pole the result holds at the limit.
      {"SysTan", {VmcInt(20778213)}, scriptValue::Integer(2147483647)},
      {"SysTan", {VmcInt(27704254)}, scriptValue::Integer(-2147483647 - 1)},
      {"SysStateCurrent", {}, i0},
      {"SysStateTime", {}, i0},
      {"SysFullscreenGet", {}, scriptValue::Boolean(false)},
      {"SysModeText", {VmcInt(0), VmcInt(0)}, scriptValue::String("")},
      {"SysDisplayModeIndex", {VmcInt(3)}, scriptValue::Integer(-1)},
      {"SysStateVariableExists", {VmcInt(9), VmcStr("X")}, scriptValue::Boolean(false)},
      {"SysStateIntegerGet", {VmcInt(9), VmcStr("X")}, i0},
      {"SysSetFind", {VmcStr("No Such Set")}, scriptValue::Integer(-1)},
      {"SysObjectAt", {VmcInt(5), VmcInt(5)}, scriptValue::String("")},
      {"SysMatRegionAt", {VmcStr("NOPE"), VmcInt(1), VmcInt(1)}, scriptValue::String("")},
      {"SysFrameGet", {VmcStr("NOPE")}, i0},
      {"SysTextWidth", {VmcInt(1), VmcStr("NoFont"), VmcStr("abc")}, i0},
  };
  // Each row gets a script of its own, so no stack or thread carries over from one row to the
  // next.
  for (const row& r : rows) {
    scriptValue got = CallResult(r.routine, r.args);
    // SameValue compares the types first: an integer 0 does not pass for false, nor an empty
    // string for 0.
    EXPECT_TRUE(SameValue(got, r.expected)) << Show(r) << ": got " << Describe(got) << ", expected "
                                            << Describe(r.expected);
  }
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ScriptSystem, NumbersAndNamesMatchTheAssemblersTable) {
  // Calls are emitted by looking a name up in the assembler's table and are run by number in the
  // script module, so a single shifted entry would make a script call the wrong routine. The last
  // number is included in the loop.
  for (int32_t n = 0; n <= scriptSystemRoutineLast; ++n) {
    EXPECT_FALSE(ScriptSystemRoutineName(n).empty()) << n;
    EXPECT_EQ(ScriptSystemRoutineName(n), VmcSystemRoutineName(n)) << n;
  }
  // The first number past the end and the first below the start both give an empty name instead of
  // reading outside the table.
  EXPECT_EQ(ScriptSystemRoutineName(53), "");
  EXPECT_EQ(ScriptSystemRoutineName(-1), "");
}

TEST_F(ScriptSystem, EveryRoutineReturnsOneAndPopsNothing) {
  // Each built-in called with no arguments at all: nothing may fail, and the
  // thread goes on to push its marker.
  for (int32_t n = 0; n <= scriptSystemRoutineLast; ++n) {
    VmcWriter w;
    // The 7 is the only value beneath the call, so a routine with several arguments, or with a
    // result slot below them, reaches past the bottom of the stack and has to cope with that.
    w.code.Push(VmcInt(7));
    w.code.CallSys(static_cast<uint16_t>(n));
    w.code.Push(VmcStr("after"));
    w.code.Ret();
    scriptID id = Load(w, "each.vmc");
    std::vector<scriptValue> stack = MainStack(id);
    // Two values mean that the 7 was not popped and that the thread went on. The 7 itself is not
    // checked, because a routine without arguments takes the top of the stack for its result slot
    // and may overwrite it.
    ASSERT_EQ(stack.size(), 2u) << ScriptSystemRoutineName(n);
    EXPECT_EQ(stack[1].text, "after") << ScriptSystemRoutineName(n);
    ScriptUnload(id);
  }
}

TEST_F(ScriptSystem, ANumberAbove52EndsTheThread) {
  VmcWriter w;
  w.code.Push(VmcInt(1));
  // 53 is the first unused number. The thread ends at this call, so the 2 is not pushed and the
  // stack keeps its single 1.
  w.code.CallSys(53);
  w.code.Push(VmcInt(2));
  w.code.Ret();
  scriptID id = Load(w);
  EXPECT_EQ(MainStack(id).size(), 1u);
}

TEST_F(ScriptSystem, StateVariablesRoundTrip) {
  // State 4 is set up before anything is stored in it. State 9 in the table of pure routines is
  // the opposite case: never set up, it reads as having no variables.
  StateSetUpdate(4, [] {});
  Call("SysStateIntegerSet", {VmcInt(4), VmcStr("score"), VmcInt(-12)});
  Call("SysStateBoolSet", {VmcInt(4), VmcStr("seen"), VmcBool(true)});
  Call("SysStateStringSet", {VmcInt(4), VmcStr("who"), VmcStr("Mira")});
  // Stored as "score", read here as "SCORE" and below as "Score": names ignore case. Each call is
  // a separate script, so the value has to live in the state module and not with the script that
  // wrote it.
  EXPECT_EQ(StateVariableGetInteger(4, "SCORE"), -12);
  EXPECT_TRUE(SameValue(CallResult("SysStateIntegerGet", {VmcInt(4), VmcStr("Score")}), scriptValue::Integer(-12)));
  EXPECT_TRUE(SameValue(CallResult("SysStateBoolGet", {VmcInt(4), VmcStr("seen")}), scriptValue::Boolean(true)));
  EXPECT_TRUE(SameValue(CallResult("SysStateStringGet", {VmcInt(4), VmcStr("who")}), scriptValue::String("Mira")));
  EXPECT_TRUE(
      SameValue(CallResult("SysStateVariableExists", {VmcInt(4), VmcStr("who")}), scriptValue::Boolean(true)));
  Call("SysStateVariableDelete", {VmcInt(4), VmcStr("who")});
  EXPECT_TRUE(
      SameValue(CallResult("SysStateVariableExists", {VmcInt(4), VmcStr("who")}), scriptValue::Boolean(false)));
}

TEST_F(ScriptSystem, StateClockAndCurrentState) {
  uint32_t tick = 1000;
  // The source reads tick through a reference, so the test moves the clock by changing the local
  // variable.
  PlatformTestSetTickSource([&tick] { return tick; });
  StateSetUpdate(3, [] {});
  // The state is entered at tick 1000, so after the step of 250 its time is 250, whatever the
  // clock itself shows.
  StateChange(3);
  tick += 250;
  EXPECT_TRUE(SameValue(CallResult("SysStateCurrent", {}), scriptValue::Integer(3)));
  EXPECT_TRUE(SameValue(CallResult("SysStateTime", {}), scriptValue::Integer(static_cast<int32_t>(StateGetTime(3)))));
  EXPECT_EQ(StateGetTime(3), 250u);
  // The source refers to a local variable and has to be taken out before the function returns;
  // otherwise the next reading of the clock would use a dead reference.
  PlatformTestSetTickSource({});
}

TEST_F(ScriptSystem, VolumesAreReadAndWrittenInPercent) {
  AudioInit();
  // Without a sound library the module is off and reads 0 whatever is set.
  const bool on = AudioVolumeGetMusic() > 0;
  // Pairs the two script routines of a volume with the function that reads it directly, so a get
  // and a set that are wrong in the same way cannot cover for each other.
  struct volume {
    const char* get;
    const char* set;
    double (*read)();
  };
  const volume volumes[] = {{"SysMusicVolumeGet", "SysMusicVolumeSet", AudioVolumeGetMusic},
                            {"SysSoundVolumeGet", "SysSoundVolumeSet", AudioVolumeGetSound},
                            {"SysVoiceVolumeGet", "SysVoiceVolumeSet", AudioVolumeGetVoice},
                            {"SysAppVolumeGet", "SysAppVolumeSet", AudioVolumeGetApp}};
  for (const volume& v : volumes) {
    // Scripts count in whole percent and the audio module in fractions: 35 is stored as about
    // 0.35, hence the tolerance. The way back has to give exactly 35, so no percent may be lost to
    // the fraction.
    Call(v.set, {VmcInt(35)});
    EXPECT_NEAR(v.read(), on ? 0.35 : 0.0, 1e-6) << v.set;
    EXPECT_TRUE(SameValue(CallResult(v.get, {}), scriptValue::Integer(on ? 35 : 0))) << v.get;
  }
  // The fixture does not know about the audio module, so the test closes what it opened.
  AudioFinal();
}

TEST_F(ScriptSystem, ControlSetRoutinesAskTheInputModule) {
  // Most expected values are asked from the input module instead of being written out. The test
  // checks that the routines pass arguments and results through unchanged, not what the control
  // sets contain.
  const int32_t menu = InputSetGetMenu();
  const inputMenuActionIds ids = InputMenuActionIds();
  EXPECT_TRUE(SameValue(CallResult("SysSetFind", {VmcStr("menu controls")}), scriptValue::Integer(menu)));
  EXPECT_TRUE(SameValue(CallResult("SysSetActionCount", {VmcInt(menu)}),
                        scriptValue::Integer(InputSetActionCount(menu))));
  EXPECT_TRUE(SameValue(CallResult("SysSetActionId", {VmcInt(menu), VmcInt(3)}),
                        scriptValue::Integer(InputSetGetActionId(menu, 3))));
  EXPECT_TRUE(SameValue(CallResult("SysActionName", {VmcInt(ids.selectItem)}), scriptValue::String("Select Item")));
  EXPECT_TRUE(SameValue(CallResult("SysActionForCode", {VmcInt(menu), VmcInt(114)}),
                        scriptValue::Integer(ids.selectItem)));
  EXPECT_TRUE(SameValue(CallResult("SysInputCodeName", {VmcInt(114)}), scriptValue::String(InputCodeName(114))));
  EXPECT_TRUE(SameValue(CallResult("SysAxisCode", {VmcInt(0)}), scriptValue::Integer(InputAxisCode(0))));
  EXPECT_TRUE(SameValue(CallResult("SysJoystickCount", {}), scriptValue::Integer(InputJoystickCount())));
  EXPECT_TRUE(SameValue(CallResult("SysMouseButtonsSwapped", {}), scriptValue::Boolean(InputMouseButtonsSwapped())));

  // Bind: the scale keeps its low 8 bits. The middle button (115) then
  // gives the action at half its value.
  Call("SysActionClearBindings", {VmcInt(ids.exit)});
  // A binding slot with nothing in it reads as code 0, which shows that the old bindings are gone
  // before the new one takes slot 0.
  EXPECT_EQ(InputActionGetBinding(ids.exit, 0), 0);
  // 256 + 50 is 306, and its low 8 bits are 50.
  Call("SysActionBind", {VmcInt(ids.exit), VmcInt(115), VmcInt(256 + 50)});
  EXPECT_TRUE(SameValue(CallResult("SysActionBindingGet", {VmcInt(ids.exit), VmcInt(0)}), scriptValue::Integer(115)));
  // The set is made active before the button goes down, so that the press is turned into an action
  // of this set.
  InputSetActivate(menu);
  Mouse(PlatformMouseKind::ButtonDown, PlatformMouseMiddle);
  std::vector<inputEvent> actions = InputActionEventsTake(menu);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].code, ids.exit);
  EXPECT_EQ(actions[0].value, 50);
}

TEST_F(ScriptSystem, InputReleasedTakesTheRawEvents) {
  const int32_t menu = InputSetGetMenu();
  InputSetActivate(menu);
  // Gives window 3, the one Mouse uses by default, a known area before the moves arrive.
  PlatformInputTestSetWindow(3, PlatformRect{0, 0, 640, 480});
  Mouse(PlatformMouseKind::Move, 0, 3, 40, 40);   // analog codes: passed over
  Mouse(PlatformMouseKind::ButtonDown, PlatformMouseRight);
  Mouse(PlatformMouseKind::Move, 0, 3, 20, 20);
  Mouse(PlatformMouseKind::ButtonUp, PlatformMouseRight);
  Mouse(PlatformMouseKind::ButtonUp, PlatformMouseLeft);
  // Two buttons went up, but a call returns a single code and empties the whole queue: the second
  // call gives 0 and not the other release. The button press and the moves are dropped along the
  // way.
  EXPECT_TRUE(SameValue(CallResult("SysInputReleased", {}), scriptValue::Integer(116)));
  EXPECT_TRUE(InputEventsTake(menu).empty());
  EXPECT_TRUE(SameValue(CallResult("SysInputReleased", {}), scriptValue::Integer(0)));

  // One more release, so that the clear has something to remove.
  Mouse(PlatformMouseKind::ButtonUp, PlatformMouseLeft);
  Call("SysInputEventsClear", {});
  EXPECT_TRUE(InputEventsTake(menu).empty());
}

TEST_F(ScriptSystem, EventSendReachesTheFirstScriptOfThatBaseName) {
  // The two paths differ in folder, slashes and case, yet both reduce to the base name "receiver".
  // The one loaded first is the one that counts.
  scriptID receiver = Receiver("Bin\\Interface\\Receiver.vmc");
  scriptID second = Receiver("Bin/Rooms/receiver.vmc");
  ASSERT_NE(receiver, 0);
  ASSERT_NE(second, 0);
  // One entry shows that the search stops at the first match. The listener gets the name in upper
  // case, while the code arrives as sent.
  Call("SysScriptEventSend", {VmcStr("RECEIVER"), VmcInt(7), VmcStr("Hello")});
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], std::make_pair(7, std::string("HELLO")));

  // The first match waits: the event is dropped and nobody else gets it.
  received.clear();
  // With the first receiver gone, the script under Bin/Rooms becomes the first match for
  // "receiver", which the send further down depends on.
  ScriptUnload(receiver);
  scriptID waiting = Receiver("Bin\\Other\\waiter.vmc", true);
  ASSERT_TRUE(ScriptIsWaiting(waiting));
  Call("SysScriptEventSend", {VmcStr("waiter"), VmcInt(1), VmcStr("x")});
  EXPECT_TRUE(received.empty());
  // Forward slashes split too.
  Call("SysScriptEventSend", {VmcStr("receiver"), VmcInt(2), VmcStr("y")});
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].first, 2);
  // No match: nothing.
  received.clear();
  Call("SysScriptEventSend", {VmcStr("nobody"), VmcInt(3), VmcStr("z")});
  EXPECT_TRUE(received.empty());
}

TEST_F(ScriptSystem, EventSendToItsOwnFileDoesNothing) {
  // A forked thread sends while the main thread is idle, so only the check
  // for the calling script keeps the event out of its own listener.
  scriptID other = Receiver("Bin\\other.vmc");
  // The same sender runs twice and differs in its target alone. The second round proves that the
  // send itself works, so the silence of the first comes from the target and not from a thread
  // that did not run.
  for (const char* target : {"self", "other"}) {
    VmcWriter w;
    w.listenerPresent = true;
    w.listenerLabel = "OnEvent";
    // The main thread jumps to idle and ends there. The new thread starts behind the FORK but
    // waits, so nothing is sent during Load.
    w.code.Fork("idle");
    EmitCall(w.code, "SysScriptEventSend", {VmcStr(target), VmcInt(5), VmcStr("again")}, false);
    w.code.Ret();
    w.code.Label("idle");
    w.code.Ret();
    w.code.Label("OnEvent");
    // Code 99 and this name differ from what is sent, so an event that did reach this listener
    // could be told from one recorded by the other script.
    w.code.Push(VmcStr("self listener"));
    w.code.Push(VmcInt(99));
    w.code.CallApp(w.RoutineIndex("AppRecord"));
    w.code.Pop();
    w.code.Pop();
    w.code.Ret();
    scriptID id = Load(w, "Bin\\self.vmc");
    // Cleared right before the pass, because the pass is what runs the forked thread and with it
    // the send.
    received.clear();
    ScriptThreadsProcess(id);
    if (std::string(target) == "self") {
      EXPECT_TRUE(received.empty());
    } else {
      ASSERT_EQ(received.size(), 1u);
      EXPECT_EQ(received[0], std::make_pair(5, std::string("AGAIN")));
    }
    ScriptUnload(id);
  }
  ScriptUnload(other);
}

TEST_F(ScriptSystem, TextWidthFindsTheFontByItsName) {
  // Made before the image and font modules start and, being a local, destroyed after they are
  // closed at the end of the test.
  GLRecorder gl;
  ImageInit();
  FontInit();
  ModelManagersCreate();
  FontDisplayAdd(1);
  // One entry for each character of the range given below: 126 - 32 + 1 = 95.
  FotImage image{std::vector<uint8_t>(95, 6)};
  // The name stored in the font, "Body Text", differs on purpose from its file name, so the test
  // can tell which of the two SysTextWidth searches for.
  folder.write("game/Bin/Fonts/body.fot", FotBuild("Body Text", 32, 126, 12, {image}));
  const int32_t font = FontOpen(1, "Bin\\Fonts\\body.fot");
  ASSERT_NE(font, 0);
  const int32_t width = FontTextWidth(font, "Hello");
  EXPECT_GT(width, 0);
  EXPECT_TRUE(SameValue(CallResult("SysTextWidth", {VmcInt(1), VmcStr("Body Text"), VmcStr("Hello")}),
                        scriptValue::Integer(width)));
  // The path is not the name.
  EXPECT_TRUE(SameValue(CallResult("SysTextWidth", {VmcInt(1), VmcStr("Bin\\Fonts\\body.fot"), VmcStr("Hello")}),
                        scriptValue::Integer(0)));
  // The font was opened on display 1. The same name on display 2 finds nothing and gives 0.
  EXPECT_TRUE(SameValue(CallResult("SysTextWidth", {VmcInt(2), VmcStr("Body Text"), VmcStr("Hello")}),
                        scriptValue::Integer(0)));
  // The fixture closes none of these. The font module goes first, while the image module is still
  // running.
  FontFinal();
  ModelManagersFree();
  ImageFinal();
}

TEST_F(ScriptSystem, ObjectRoutinesFindObjectsOfTheCallingScript) {
  // The map is 20 x 10: KNOB on the left half, transparent on the right.
  std::vector<std::pair<uint16_t, uint8_t>> runs;
  // Ten rows of 10 + 10 pixels make 200, exactly the 20 x 10 of the map. Entry 0 is the left half
  // and entry 1 the right.
  for (int row = 0; row < 10; ++row) runs.insert(runs.end(), {{10, 0}, {10, 1}});
  // Written before the first page is loaded, because the map object refers to it by file name.
  folder.write("game/map.mat", MatBytes(20, 10, {"Knob", "transparent"}, runs));
  struct objectRow {
    const char* routine;
    std::vector<vmcOperand> args;
    scriptValue expected;
  };
  // SysObjectAt takes page coordinates: x 12 is column 2 of the map and hits the knob, while x 25
  // is column 15, which is transparent and lets PANEL behind it answer. SysMatRegionAt takes map
  // coordinates, so 15 is already the right half and 30 lies outside the width of 20. It also
  // gives the name in upper case, where SysObjectAt keeps the spelling of the file.
  const std::vector<objectRow> rows = {
      // Map coordinates: left and top are not subtracted; the colour of the
      // same name does not stop the search.
      {"SysMatRegionAt", {VmcStr("spots"), VmcInt(5), VmcInt(5)}, scriptValue::String("KNOB")},
      {"SysMatRegionAt", {VmcStr("spots"), VmcInt(15), VmcInt(5)}, scriptValue::String("TRANSPARENT")},
      {"SysMatRegionAt", {VmcStr("spots"), VmcInt(30), VmcInt(5)}, scriptValue::String("")},
      {"SysMatRegionAt", {VmcStr("panel"), VmcInt(5), VmcInt(5)}, scriptValue::String("")},
      {"SysObjectAt", {VmcInt(5), VmcInt(5)}, scriptValue::String("PANEL")},
      {"SysObjectAt", {VmcInt(12), VmcInt(12)}, scriptValue::String("Knob")},  // the region's event name
      {"SysObjectAt", {VmcInt(25), VmcInt(12)}, scriptValue::String("PANEL")},  // transparent
      {"SysObjectAt", {VmcInt(900), VmcInt(12)}, scriptValue::String("")},
      {"SysFrameGet", {VmcStr("knob")}, scriptValue::Integer(1)},
      {"SysFrameGet", {VmcStr("nothing")}, scriptValue::Integer(0)},
  };
  for (const objectRow& r : rows) {
    scriptValue got = CallResult(r.routine, r.args, "page.vmc", ObjectPage);
    const vmcOperand& first = r.args[0];
    EXPECT_TRUE(SameValue(got, r.expected))
        << r.routine << " " << (first.immType == scriptImmString ? first.text : std::to_string(first.integer))
        << ": got " << Describe(got);
  }

  VmcWriter w;
  ObjectPage(w);
  // Set as "Knob" and read back as "KNOB", so the search ignores case. The call for "nothing" in
  // between has to leave the knob's frame alone and let the thread go on.
  EmitCall(w.code, "SysFrameSet", {VmcStr("Knob"), VmcInt(2)}, false);
  EmitCall(w.code, "SysFrameSet", {VmcStr("nothing"), VmcInt(2)}, false);
  EmitCall(w.code, "SysFrameGet", {VmcStr("KNOB")}, true);
  w.code.Ret();
  scriptID id = Load(w, "page.vmc");
  ASSERT_NE(id, 0);
  std::vector<scriptValue> stack = MainStack(id);
  // Each set leaves its two arguments, which makes four values. The get adds its result slot at
  // index 4 and its argument at index 5.
  ASSERT_EQ(stack.size(), 6u);
  EXPECT_TRUE(SameValue(stack[4], scriptValue::Integer(2)));
}

TEST_F(ScriptSystem, RandomNumbersFollowTheSeed) {
  // Twenty draws below 1000, enough that two different seeds will hardly give the same list.
  auto draw = [] {
    std::vector<int32_t> values;
    for (int i = 0; i < 20; ++i) values.push_back(ScriptRandom(1000));
    return values;
  };
  ScriptRandomSeed(1234);
  std::vector<int32_t> first = draw();
  ScriptRandomSeed(1234);
  EXPECT_EQ(draw(), first);
  ScriptRandomSeed(1235);
  EXPECT_NE(draw(), first);

  // Through the built-in, from the same generator.
  ScriptRandomSeed(99);
  // Draws the expected value directly and then seeds again, so the built-in has to produce the
  // same first number. This holds only while loading and running a script takes no numbers from
  // the generator itself.
  const int32_t expected = ScriptRandom(37);
  ScriptRandomSeed(99);
  EXPECT_TRUE(SameValue(CallResult("SysRandom", {VmcInt(37)}), scriptValue::Integer(expected)));

  // Every value lies in range and every bucket is reached.
  ScriptRandomSeed(7);
  // 10000 draws over ten values average 1000 each, so 800 leaves room for chance. The seed is
  // fixed, so the counts are the same on every run.
  std::vector<int32_t> counts(10, 0);
  for (int i = 0; i < 10000; ++i) {
    int32_t r = ScriptRandom(10);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 10);
    ++counts[static_cast<size_t>(r)];
  }
  for (int32_t c : counts) EXPECT_GT(c, 800);
  // Zero and negative limits leave no range to draw from and give 0, with no division by the
  // limit.
  EXPECT_EQ(ScriptRandom(0), 0);
  EXPECT_EQ(ScriptRandom(-3), 0);
  ScriptRandomSeed(5);
  // The largest limit an int32_t can hold: scaling a draw to it must neither overflow nor reach
  // the limit itself.
  for (int i = 0; i < 100; ++i) EXPECT_LT(ScriptRandom(2147483647), 2147483647);
}

TEST_F(ScriptSystem, SqrtAndLowerCaseReseedTheGenerator) {
  // The reference list is what seed 0 gives when nothing comes between the seed and the draws.
  ScriptRandomSeed(0);
  std::vector<int32_t> seeded;
  for (int i = 0; i < 8; ++i) seeded.push_back(ScriptRandom(1 << 30));
  for (const char* routine : {"SysSqrt", "SysLowerCase"}) {
    ScriptRandomSeed(0);
    // Had the routine left the generator alone, the next eight draws would repeat the reference
    // list. The argument and the result do not matter here, so both routines get the same integer.
    CallResult(routine, {VmcInt(4)});
    std::vector<int32_t> after;
    for (int i = 0; i < 8; ++i) after.push_back(ScriptRandom(1 << 30));
    EXPECT_NE(after, seeded) << routine;
  }
}

}  // namespace
