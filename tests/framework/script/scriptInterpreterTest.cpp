// The interpreter, one small program per case: values are pushed, the
// instruction under test runs, and a marker (999) is pushed after it. A case
// that faults ends the thread before the marker.
#include <functional>

#include "scriptTestFixture.h"

namespace {

using emit = std::function<void(VmcCode&)>;

struct opcodeCase {
  const char* name;
  std::vector<scriptValue> setup;  // pushed first, bottom first
  emit instruction;
  std::vector<scriptValue> expected;  // the stack before the marker
  bool faults;
};

scriptValue I(int32_t v) { return scriptValue::Integer(v); }
scriptValue B(bool v) { return scriptValue::Boolean(v); }
scriptValue S(const char* v) { return scriptValue::String(v); }
vmcOperand Imm(const scriptValue& v) {
  return v.type == scriptValueInteger ? VmcInt(v.integer)
         : v.type == scriptValueBoolean ? VmcBool(v.boolean != 0)
                                        : VmcStr(v.text);
}

emit Arith(uint8_t op, vmcOperand a, vmcOperand b) {
  return [=](VmcCode& c) { c.Arith(op, a, b); };
}
// A jump that pushes 1 when taken and 0 when not.
emit Jump(uint8_t op, vmcOperand a, vmcOperand b) {
  return [=](VmcCode& c) {
    c.Jump(op, a, b, "taken");
    c.Push(VmcInt(0));
    c.Jmp("done");
    c.Label("taken");
    c.Push(VmcInt(1));
    c.Label("done");
  };
}

const opcodeCase cases[] = {
    // MOV converts to B's type; the same type copies.
    {"mov text 12 to int", {I(5)}, Arith(scriptOpMov, VmcStr("12"), VmcVar(0)), {I(12)}, false},
    {"mov text 12a to int", {I(5)}, Arith(scriptOpMov, VmcStr("12a"), VmcVar(0)), {I(0)}, false},
    {"mov TrUe to bool", {B(false)}, Arith(scriptOpMov, VmcStr("TrUe"), VmcVar(0)), {B(true)}, false},
    {"mov bool to string", {S("x")}, Arith(scriptOpMov, VmcBool(true), VmcVar(0)), {S("true")}, false},
    {"mov int to int", {I(5), I(9)}, Arith(scriptOpMov, VmcVar(1), VmcVar(0)), {I(9), I(9)}, false},
    {"mov int to string", {S("")}, Arith(scriptOpMov, VmcInt(-3), VmcVar(0)), {S("-3")}, false},
    {"mov to immediate faults", {I(1)}, Arith(scriptOpMov, VmcInt(2), VmcInt(3)), {I(1)}, true},
    {"mov to a slot outside the stack", {I(1)}, Arith(scriptOpMov, VmcInt(2), VmcVar(1)), {I(1)}, true},
    // NOT
    {"not string true", {S("true")}, [](VmcCode& c) { c.Not(VmcVar(0)); }, {S("FALSE")}, false},
    {"not string other", {S("abc")}, [](VmcCode& c) { c.Not(VmcVar(0)); }, {S("TRUE")}, false},
    {"not int 0", {I(0)}, [](VmcCode& c) { c.Not(VmcVar(0)); }, {I(-1)}, false},
    {"not bool", {B(true)}, [](VmcCode& c) { c.Not(VmcVar(0)); }, {B(false)}, false},
    {"not immediate faults", {}, [](VmcCode& c) { c.Not(VmcInt(0)); }, {}, true},
    // Integer arithmetic wraps; DIV and MOD truncate toward zero.
    {"add", {I(40)}, Arith(scriptOpAdd, VmcInt(2), VmcVar(0)), {I(42)}, false},
    {"add wraps", {I(INT32_MAX)}, Arith(scriptOpAdd, VmcInt(1), VmcVar(0)), {I(INT32_MIN)}, false},
    {"sub wraps", {I(INT32_MIN)}, Arith(scriptOpSub, VmcInt(1), VmcVar(0)), {I(INT32_MAX)}, false},
    {"mul wraps", {I(65536)}, Arith(scriptOpMul, VmcInt(65536), VmcVar(0)), {I(0)}, false},
    {"mul min by -1", {I(INT32_MIN)}, Arith(scriptOpMul, VmcInt(-1), VmcVar(0)), {I(INT32_MIN)}, false},
    {"div -7 by 2", {I(-7)}, Arith(scriptOpDiv, VmcInt(2), VmcVar(0)), {I(-3)}, false},
    {"mod -7 by 2", {I(-7)}, Arith(scriptOpMod, VmcInt(2), VmcVar(0)), {I(-1)}, false},
    {"div by 0", {I(7)}, Arith(scriptOpDiv, VmcInt(0), VmcVar(0)), {I(0)}, false},
    {"mod by 0", {I(7)}, Arith(scriptOpMod, VmcInt(0), VmcVar(0)), {I(0)}, false},
    {"div min by -1", {I(INT32_MIN)}, Arith(scriptOpDiv, VmcInt(-1), VmcVar(0)), {I(INT32_MIN)}, false},
    {"mod min by -1", {I(INT32_MIN)}, Arith(scriptOpMod, VmcInt(-1), VmcVar(0)), {I(0)}, false},
    {"div by text", {I(9)}, Arith(scriptOpDiv, VmcStr("3"), VmcVar(0)), {I(3)}, false},
    {"and bits", {I(0x0F0F)}, Arith(scriptOpAnd, VmcInt(0x00FF), VmcVar(0)), {I(0x000F)}, false},
    {"or bits", {I(0x0F00)}, Arith(scriptOpOr, VmcInt(0x00F0), VmcVar(0)), {I(0x0FF0)}, false},
    {"add to itself", {I(3)}, Arith(scriptOpAdd, VmcVar(0), VmcVar(0)), {I(6)}, false},
    {"add with B immediate faults", {I(3)}, Arith(scriptOpAdd, VmcInt(1), VmcInt(3)), {I(3)}, true},
    // Booleans
    {"false add true", {B(false)}, Arith(scriptOpAdd, VmcBool(true), VmcVar(0)), {B(true)}, false},
    {"true add -1", {B(true)}, Arith(scriptOpAdd, VmcInt(-1), VmcVar(0)), {B(false)}, false},
    {"true sub true", {B(true)}, Arith(scriptOpSub, VmcBool(true), VmcVar(0)), {B(false)}, false},
    {"false sub 5", {B(false)}, Arith(scriptOpSub, VmcInt(5), VmcVar(0)), {B(true)}, false},
    {"true mul 0", {B(true)}, Arith(scriptOpMul, VmcInt(0), VmcVar(0)), {B(false)}, false},
    {"true div 3", {B(true)}, Arith(scriptOpDiv, VmcInt(3), VmcVar(0)), {B(true)}, false},
    {"true mod 0", {B(true)}, Arith(scriptOpMod, VmcInt(0), VmcVar(0)), {B(false)}, false},
    {"true and text TRUE", {B(true)}, Arith(scriptOpAnd, VmcStr("tRUE"), VmcVar(0)), {B(true)}, false},
    {"false or 7", {B(false)}, Arith(scriptOpOr, VmcInt(7), VmcVar(0)), {B(true)}, false},
    // Strings
    {"text add int", {S("abc")}, Arith(scriptOpAdd, VmcInt(5), VmcVar(0)), {S("abc5")}, false},
    {"text add bool", {S("is ")}, Arith(scriptOpAdd, VmcBool(false), VmcVar(0)), {S("is false")}, false},
    {"text add itself", {S("ab")}, Arith(scriptOpAdd, VmcVar(0), VmcVar(0)), {S("abab")}, false},
    {"text sub 10", {S("abc")}, Arith(scriptOpSub, VmcInt(10), VmcVar(0)), {S("")}, false},
    {"text sub 1", {S("abc")}, Arith(scriptOpSub, VmcInt(1), VmcVar(0)), {S("ab")}, false},
    {"text sub negative count", {S("abc")}, Arith(scriptOpSub, VmcInt(-2), VmcVar(0)), {S("abc")}, false},
    {"text sub suffix", {S("HELLO.TXT")}, Arith(scriptOpSub, VmcStr(".TXT"), VmcVar(0)), {S("HELLO")}, false},
    {"text sub first occurrence not at end", {S("A.TXT.TXT")}, Arith(scriptOpSub, VmcStr(".TXT"), VmcVar(0)),
     {S("A.TXT.TXT")}, false},
    {"text sub absent", {S("abc")}, Arith(scriptOpSub, VmcStr("x"), VmcVar(0)), {S("abc")}, false},
    {"text sub itself", {S("abc")}, Arith(scriptOpSub, VmcVar(0), VmcVar(0)), {S("")}, false},
    {"text and", {S("true")}, Arith(scriptOpAnd, VmcInt(1), VmcVar(0)), {S("TRUE")}, false},
    {"text and false", {S("true")}, Arith(scriptOpAnd, VmcInt(0), VmcVar(0)), {S("FALSE")}, false},
    {"text or", {S("no")}, Arith(scriptOpOr, VmcBool(true), VmcVar(0)), {S("TRUE")}, false},
    {"text or false", {S("no")}, Arith(scriptOpOr, VmcStr("x"), VmcVar(0)), {S("FALSE")}, false},
    {"text mul", {S("abc")}, Arith(scriptOpMul, VmcInt(2), VmcVar(0)), {S("")}, false},
    {"text div", {S("abc")}, Arith(scriptOpDiv, VmcInt(2), VmcVar(0)), {S("")}, false},
    {"text mod", {S("abc")}, Arith(scriptOpMod, VmcInt(2), VmcVar(0)), {S("")}, false},
    // Comparisons convert B to A's type.
    {"jge abc ABC", {}, Jump(scriptOpJge, VmcStr("abc"), VmcStr("ABC")), {I(1)}, false},
    {"jl abc ABC", {}, Jump(scriptOpJl, VmcStr("abc"), VmcStr("ABC")), {I(0)}, false},
    {"je 1 text 1", {}, Jump(scriptOpJe, VmcInt(1), VmcStr("1")), {I(1)}, false},
    {"je text 01 int 1", {}, Jump(scriptOpJe, VmcStr("01"), VmcInt(1)), {I(0)}, false},
    {"jne", {}, Jump(scriptOpJne, VmcInt(1), VmcInt(2)), {I(1)}, false},
    {"jl signed", {}, Jump(scriptOpJl, VmcInt(-1), VmcInt(0)), {I(1)}, false},
    {"jg bool", {}, Jump(scriptOpJg, VmcBool(true), VmcInt(0)), {I(1)}, false},
    {"jle prefix", {}, Jump(scriptOpJle, VmcStr("ab"), VmcStr("abc")), {I(1)}, false},
    {"jg prefix", {}, Jump(scriptOpJg, VmcStr("ab"), VmcStr("abc")), {I(0)}, false},
    {"jge bytes above 127", {}, Jump(scriptOpJge, VmcStr("\xE9"), VmcStr("z")), {I(1)}, false},
    {"je variables", {I(4), I(4)}, Jump(scriptOpJe, VmcVar(0), VmcVar(1)), {I(4), I(4), I(1)}, false},
    {"jump to an address outside the code", {},
     [](VmcCode& c) {
       c.Op(scriptOpJe);
       c.Operand(VmcInt(1));
       c.Operand(VmcInt(2));
       c.AddressRaw(100000);
     },
     {}, true},
    {"jmp to -1", {}, [](VmcCode& c) { c.Op(scriptOpJmp); c.AddressRaw(-1); }, {}, true},
    // Stack
    {"push copies", {S("a")}, [](VmcCode& c) { c.Push(VmcVar(0)); }, {S("a"), S("a")}, false},
    {"pop", {I(1), I(2)}, [](VmcCode& c) { c.Pop(); }, {I(1)}, false},
    {"pop on an empty stack", {}, [](VmcCode& c) { c.Pop(); }, {}, true},
    {"base-relative variable", {I(1)}, [](VmcCode& c) { c.Push(VmcLocal(0)); }, {I(1), I(1)}, false},
    {"below the base", {I(1)}, [](VmcCode& c) { c.Push(VmcArg(1)); }, {I(1)}, true},
    {"any other mode is absolute", {I(1), I(2)}, [](VmcCode& c) { c.Push(VmcVarMode(9, 1)); },
     {I(1), I(2), I(2)}, false},
    {"huge index", {I(1)}, [](VmcCode& c) { c.Push(VmcLocal(INT32_MAX)); }, {I(1)}, true},
    // Immediates
    {"boolean immediate 2", {}, [](VmcCode& c) { c.Push(VmcBoolRaw(2)); }, {}, true},
    {"immediate type 3", {}, [](VmcCode& c) { c.Op(scriptOpPush); c.Byte(3); c.I32(0); }, {}, true},
    {"string running past the code", {},
     [](VmcCode& c) {
       c.Op(scriptOpPush);
       c.Byte(scriptImmString);
       c.U16(60000);
     },
     {}, true},
    {"empty string", {}, [](VmcCode& c) { c.Push(VmcStr("")); }, {S("")}, false},
    {"nop", {I(1)}, [](VmcCode& c) { c.Nop(); }, {I(1)}, false},
    // Calls
    {"call and ret", {},
     [](VmcCode& c) {
       c.Call("sub");
       c.Jmp("after");
       c.Label("sub");
       c.Push(VmcInt(7));
       c.Push(VmcLocal(0));  // base is the stack length at the call
       c.Ret();
       c.Label("after");
     },
     {I(7), I(7)}, false},
    {"ret at the top level ends the thread", {I(3)}, [](VmcCode& c) { c.Ret(); }, {I(3)}, true},
    {"call outside the code", {}, [](VmcCode& c) { c.Op(scriptOpCall); c.AddressRaw(5000); }, {}, true},
    {"callsys 52 goes on", {I(0)}, [](VmcCode& c) { c.CallSys(52); }, {I(0)}, false},
    {"callsys 53 ends the thread", {I(0)}, [](VmcCode& c) { c.CallSys(53); }, {I(0)}, true},
    {"callapp beyond the routine names", {}, [](VmcCode& c) { c.CallApp(0); }, {}, true},
    // Attributes of object 0 (a Color) and object 1 (a List).
    {"getprop order", {}, [](VmcCode& c) { c.GetProp(0, 255, nullptr); }, {I(6)}, false},
    {"setprop then getprop order", {},
     [](VmcCode& c) {
       c.SetProp(0, 255, nullptr, VmcStr("8"));
       c.GetProp(0, 255, nullptr);
     },
     {I(8)}, false},
    {"getprop anchor", {}, [](VmcCode& c) { c.GetProp(0, 251, nullptr); }, {B(true)}, false},
    {"getprop unknown attribute faults", {}, [](VmcCode& c) { c.GetProp(0, 250, nullptr); }, {}, true},
    {"setprop unknown attribute goes on", {}, [](VmcCode& c) { c.SetProp(0, 250, nullptr, VmcInt(1)); }, {}, false},
    {"object index beyond the objects", {}, [](VmcCode& c) { c.GetProp(2, 255, nullptr); }, {}, true},
    {"indexed set and get", {I(2)},
     [](VmcCode& c) {
       vmcIndex fromStack{scriptIndexStack, 0};
       c.SetProp(1, 5, &fromStack, VmcStr("third"));
       vmcIndex immediate{scriptIndexImmediate, 2};
       c.GetProp(1, 5, &immediate);
       vmcIndex outside{scriptIndexImmediate, 9};
       c.GetProp(1, 5, &outside);
     },
     {I(2), S("third"), S("")}, false},
    {"indexed with a bad mode", {},
     [](VmcCode& c) {
       vmcIndex bad{4, 0};
       c.GetProp(1, 5, &bad);
     },
     {}, true},
    {"index from a slot outside the stack", {},
     [](VmcCode& c) {
       vmcIndex below{scriptIndexBelowBase, 1};
       c.GetProp(1, 5, &below);
     },
     {}, true},
};

class ScriptInterpreter : public ScriptFixture {};

TEST_F(ScriptInterpreter, OpcodeTable) {
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    VmcWriter w;
    w.Object(scriptObjectColor, "C").SetHeader("order", 6);
    w.Object(scriptObjectList, "L");
    for (const auto& v : test.setup) w.code.Push(Imm(v));
    // Everything below the setup addresses the stack as the case sees it.
    test.instruction(w.code);
    w.code.Push(VmcInt(999));
    w.code.Ret();
    w.code.Byte(scriptOpNop);  // the last address is inside the code
    scriptID id = Load(w);
    ASSERT_NE(id, 0);
    std::vector<scriptValue> stack = MainStack(id);
    std::vector<scriptValue> expected = test.expected;
    if (!test.faults) expected.push_back(I(999));
    ASSERT_EQ(stack.size(), expected.size());
    for (size_t i = 0; i < stack.size(); ++i)
      EXPECT_TRUE(SameValue(stack[i], expected[i])) << i << ": " << Describe(stack[i]) << " vs "
                                                    << Describe(expected[i]);
    EXPECT_FALSE(ScriptIsRunning(id));
    EXPECT_FALSE(ScriptIsWaiting(id));
    ScriptUnload(id);
  }
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ScriptInterpreter, UndefinedOpcodesEndTheThread) {
  for (int op = 0; op < 64; ++op) {
    bool defined = op == 0 || op == 1 || op == 5 || (op >= 10 && op <= 26) || (op >= 31 && op <= 37);
    if (defined) continue;
    SCOPED_TRACE(op);
    VmcWriter w;
    w.code.Byte(static_cast<uint8_t>(op | 0xC0));
    w.code.Push(VmcInt(1));
    EXPECT_NE(Load(w), 0);
    EXPECT_TRUE(MainStack(ScriptIdGet(ScriptCount() - 1)).empty());
  }
}

TEST_F(ScriptInterpreter, CodeEndingInsideAnInstructionFaults) {
  VmcWriter w;
  w.code.Push(VmcInt(1));
  w.code.Op(scriptOpPush);
  w.code.Byte(scriptImmInteger);
  w.code.Byte(1);
  scriptID id = Load(w);
  ASSERT_NE(id, 0);
  EXPECT_EQ(MainStack(id).size(), 1u);
  EXPECT_FALSE(ScriptIsRunning(id));
}

TEST_F(ScriptInterpreter, EmptyCodeEndsAtOnce) {
  VmcWriter w;
  scriptID id = Load(w);
  ASSERT_NE(id, 0);
  EXPECT_FALSE(ScriptIsRunning(id));
  EXPECT_TRUE(MainStack(id).empty());
}

TEST_F(ScriptInterpreter, OldVersionsUseByteStringLengths) {
  VmcWriter w(8);
  w.code.Push(VmcStr("short"));
  std::string bytes = w.Bytes();
  ASSERT_FALSE(bytes.empty());
  scriptID id = Load(bytes);
  ASSERT_NE(id, 0);
  auto stack = MainStack(id);
  ASSERT_EQ(stack.size(), 1u);
  EXPECT_EQ(stack[0].text, "short");
  // The same code read by a version-9 script takes a two-byte length.
  VmcWriter v9(9);
  v9.code.Push(VmcStr("short"));
  id = Load(v9, "v9.vmc");
  ASSERT_EQ(MainStack(id).size(), 1u);
  EXPECT_EQ(MainStack(id)[0].text, "short");
}

TEST_F(ScriptInterpreter, ListenerArgumentsAndGlobals) {
  VmcWriter w;
  w.listenerPresent = true;
  w.listenerLabel = "listener";
  w.code.Push(VmcInt(0));    // global 0: event count
  w.code.Push(VmcStr(""));   // global 1: the names seen
  w.code.Ret();
  w.code.Label("listener");
  w.code.Arith(scriptOpAdd, VmcInt(1), VmcVar(0));
  w.code.Arith(scriptOpAdd, VmcArg(2), VmcVar(1));  // the name
  w.code.Arith(scriptOpAdd, VmcArg(1), VmcVar(1));  // the code
  w.code.Ret();
  scriptID id = Load(w);
  ASSERT_NE(id, 0);
  ScriptEventSend(id, -4, "okButton");
  ScriptEventSendAsIs(id, 7, "Key");
  auto stack = MainStack(id);
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_EQ(stack[0].integer, 2);
  EXPECT_EQ(stack[1].text, "OKBUTTON-4Key7");
}

TEST_F(ScriptInterpreter, EventsWithoutAListenerAreDropped) {
  VmcWriter w;
  w.listenerPresent = true;
  w.listenerByte = 2;  // only 1 means a listener
  w.code.Push(VmcInt(0));
  w.code.Ret();
  w.code.Push(VmcInt(5));
  w.code.Ret();
  scriptID id = Load(w);
  ScriptEventSend(id, 1, "X");
  EXPECT_EQ(MainStack(id).size(), 1u);
}

}  // namespace
