// The interpreter, one small program per case: values are pushed, the
// instruction under test runs, and a marker (999) is pushed after it. A case
// that faults ends the thread before the marker.
#include <cstring>
#include <functional>
#include <random>

#include "scriptTestFixture.h"

namespace {

using emit = std::function<void(VmcCode&)>;

// One row of the table. The setup values become the first stack slots, so with the base at 0 the
// value at setup index i is both VmcVar(i) and VmcLocal(i). The expected list covers the whole
// stack, setup values included, so a row also checks that the instruction left its other operands
// alone.
struct opcodeCase {
  const char* name;
  std::vector<scriptValue> setup;  // pushed first, bottom first
  // Appends any number of instructions to the code after the setup pushes. It runs while the
  // program is being built, not while the script runs.
  emit instruction;
  std::vector<scriptValue> expected;  // the stack before the marker
  // True when the marker must not appear. That covers real faults and also rows that end the
  // thread in an orderly way, such as a return at the top level or callsys 53. The expected stack
  // is then the one left at that moment, without a half-done push or write.
  bool faults;
};

scriptValue I(int32_t v) { return scriptValue::Integer(v); }
scriptValue B(bool v) { return scriptValue::Boolean(v); }
scriptValue S(const char* v) { return scriptValue::String(v); }
// Turns a setup value into the immediate that pushes it. Whatever is neither integer nor boolean
// is taken as text.
vmcOperand Imm(const scriptValue& v) {
  return v.type == scriptValueInteger ? VmcInt(v.integer)
         : v.type == scriptValueBoolean ? VmcBool(v.boolean != 0)
                                        : VmcStr(v.text);
}

// Operand a is the source and b the one read and written: subtracting VmcInt(1) from a slot
// holding INT32_MIN leaves INT32_MAX in the slot. So b has to be a slot, and the rows with an
// immediate there expect a fault.
emit Arith(uint8_t op, vmcOperand a, vmcOperand b) {
  // Captures by copy, because the function is stored in the table and called long after these
  // parameters are gone.
  return [=](VmcCode& c) { c.Arith(op, a, b); };
}
// A jump that pushes 1 when taken and 0 when not.
emit Jump(uint8_t op, vmcOperand a, vmcOperand b) {
  // The comparison reads a first, so scriptOpJl with 1 and 2 is taken. The label names are fixed,
  // which works because each row gets its own writer and uses this helper at most once.
  return [=](VmcCode& c) {
    c.Jump(op, a, b, "taken");
    c.Push(VmcInt(0));
    // Skips the push of 1. Without it the path not taken would run on into "taken" and leave both
    // 0 and 1.
    c.Jmp("done");
    c.Label("taken");
    c.Push(VmcInt(1));
    c.Label("done");
  };
}

// The rows run in order through OpcodeTable, each in a script of its own, so they share no state.
// Many cases come twice, once with VmcVar and once with VmcLocal: with the base at 0 both name the
// same slot, but the operand form differs, and the result must not.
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
    // Frame-relative operands (the base is 0 here), in every form the
    // interpreter runs without converting: each integer case, and the same
    // shapes on other types, outside the stack and mixed with other modes.
    {"add to a local", {I(40)}, Arith(scriptOpAdd, VmcInt(2), VmcLocal(0)), {I(42)}, false},
    {"add a local to a local", {I(40), I(2)}, Arith(scriptOpAdd, VmcLocal(1), VmcLocal(0)), {I(42), I(2)}, false},
    {"add a local to itself", {I(3)}, Arith(scriptOpAdd, VmcLocal(0), VmcLocal(0)), {I(6)}, false},
    {"sub from a local wraps", {I(INT32_MIN)}, Arith(scriptOpSub, VmcInt(1), VmcLocal(0)), {I(INT32_MAX)}, false},
    {"mul a local", {I(-6)}, Arith(scriptOpMul, VmcInt(7), VmcLocal(0)), {I(-42)}, false},
    {"div a local min by -1", {I(INT32_MIN)}, Arith(scriptOpDiv, VmcInt(-1), VmcLocal(0)), {I(INT32_MIN)}, false},
    {"mod a local by a local 0", {I(7), I(0)}, Arith(scriptOpMod, VmcLocal(1), VmcLocal(0)), {I(0), I(0)}, false},
    {"and a local", {I(0x0F0F)}, Arith(scriptOpAnd, VmcInt(0x00FF), VmcLocal(0)), {I(0x000F)}, false},
    {"or a local", {I(0x0F00)}, Arith(scriptOpOr, VmcInt(0x00F0), VmcLocal(0)), {I(0x0FF0)}, false},
    {"mov to a local", {I(5)}, Arith(scriptOpMov, VmcInt(7), VmcLocal(0)), {I(7)}, false},
    {"mov a local to a local", {I(5), I(9)}, Arith(scriptOpMov, VmcLocal(1), VmcLocal(0)), {I(9), I(9)}, false},
    {"mov a local bool to a local int", {I(5), B(true)}, Arith(scriptOpMov, VmcLocal(1), VmcLocal(0)),
     {I(1), B(true)}, false},
    {"mov to a local text", {S("x")}, Arith(scriptOpMov, VmcInt(7), VmcLocal(0)), {S("7")}, false},
    {"add to a local bool", {B(false)}, Arith(scriptOpAdd, VmcInt(1), VmcLocal(0)), {B(true)}, false},
    {"add to a local text", {S("a")}, Arith(scriptOpAdd, VmcInt(1), VmcLocal(0)), {S("a1")}, false},
    {"add a local text to a local int", {I(2), S("3")}, Arith(scriptOpAdd, VmcLocal(1), VmcLocal(0)),
     {I(5), S("3")}, false},
    {"add to a local above the stack", {I(1)}, Arith(scriptOpAdd, VmcInt(1), VmcLocal(1)), {I(1)}, true},
    {"add from a local above the stack", {I(1)}, Arith(scriptOpAdd, VmcLocal(1), VmcLocal(0)), {I(1)}, true},
    {"add to an argument below the stack", {I(1)}, Arith(scriptOpAdd, VmcInt(1), VmcArg(1)), {I(1)}, true},
    {"add to the farthest argument", {I(1)}, Arith(scriptOpAdd, VmcInt(1), VmcArg(INT32_MIN)), {I(1)}, true},
    {"add to a negative slot", {I(1)}, Arith(scriptOpAdd, VmcInt(1), VmcVar(-1)), {I(1)}, true},
    {"add a slot to a local", {I(2), I(3)}, Arith(scriptOpAdd, VmcVar(0), VmcLocal(1)), {I(2), I(5)}, false},
    {"add a local to a slot", {I(2), I(3)}, Arith(scriptOpAdd, VmcLocal(1), VmcVar(0)), {I(5), I(3)}, false},
    {"add a boolean to a local", {I(2)}, Arith(scriptOpAdd, VmcBool(true), VmcLocal(0)), {I(3)}, false},
    {"add a bad boolean to a local", {I(2)}, Arith(scriptOpAdd, VmcBoolRaw(2), VmcLocal(0)), {I(2)}, true},
    {"jl local local", {I(1), I(2)}, Jump(scriptOpJl, VmcLocal(0), VmcLocal(1)), {I(1), I(2), I(1)}, false},
    {"jl local local not taken", {I(2), I(2)}, Jump(scriptOpJl, VmcLocal(0), VmcLocal(1)), {I(2), I(2), I(0)},
     false},
    {"jge local constant", {I(2)}, Jump(scriptOpJge, VmcLocal(0), VmcInt(1)), {I(2), I(1)}, false},
    {"jg local constant not taken", {I(0)}, Jump(scriptOpJg, VmcLocal(0), VmcInt(1)), {I(0), I(0)}, false},
    {"jle local local not taken", {I(3), I(2)}, Jump(scriptOpJle, VmcLocal(0), VmcLocal(1)), {I(3), I(2), I(0)},
     false},
    {"jne local text constant", {S("1")}, Jump(scriptOpJne, VmcLocal(0), VmcInt(1)), {S("1"), I(0)}, false},
    {"je local text local int", {S("abc"), I(0)}, Jump(scriptOpJe, VmcLocal(0), VmcLocal(1)),
     {S("abc"), I(0), I(0)}, false},
    {"jle constant local text", {S("1")}, Jump(scriptOpJle, VmcInt(1), VmcLocal(0)), {S("1"), I(1)}, false},
    {"je two constants", {}, Jump(scriptOpJe, VmcInt(3), VmcInt(3)), {I(1)}, false},
    {"jl local above the stack", {I(1)}, Jump(scriptOpJl, VmcLocal(0), VmcLocal(1)), {I(1)}, true},
    {"jl local constant above the stack", {I(1)}, Jump(scriptOpJl, VmcLocal(1), VmcInt(0)), {I(1)}, true},
    {"jl slot and local", {I(1), I(2)}, Jump(scriptOpJl, VmcVar(0), VmcLocal(1)), {I(1), I(2), I(1)}, false},
    {"push a local", {I(4)}, [](VmcCode& c) { c.Push(VmcLocal(0)); }, {I(4), I(4)}, false},
    {"push a local bool", {B(true)}, [](VmcCode& c) { c.Push(VmcLocal(0)); }, {B(true), B(true)}, false},
    {"push a local text", {S("ab")}, [](VmcCode& c) { c.Push(VmcLocal(0)); }, {S("ab"), S("ab")}, false},
    {"push a local above the stack", {I(4)}, [](VmcCode& c) { c.Push(VmcLocal(1)); }, {I(4)}, true},
    {"pop a text", {I(1), S("ab")}, [](VmcCode& c) { c.Pop(); }, {I(1)}, false},
    {"a call's locals and the caller's after its return", {I(5)},
     [](VmcCode& c) {
       // The call sets the base to the stack length, 1, so in "f" local 0 is slot 1 and argument 1
       // is slot 0, the caller's 5. The 7 becomes 9 and the 5 becomes 8. After the return the base
       // is 0 again, so the caller's add to local 0 turns the 8 into 9. The callee's 9 stays on
       // the stack, as a return does not remove what was pushed.
       c.Call("f");
       c.Arith(scriptOpAdd, VmcInt(1), VmcLocal(0));
       // Keeps the caller from falling into the body of "f" a second time, now with base 0, where
       // argument 1 would lie below the stack.
       c.Jmp("done");
       c.Label("f");
       c.Push(VmcInt(7));
       c.Arith(scriptOpAdd, VmcInt(2), VmcLocal(0));
       c.Arith(scriptOpAdd, VmcInt(3), VmcArg(1));
       c.Ret();
       c.Label("done");
     },
     {I(9), I(9)}, false},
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
       // Built by hand because Jump takes a label, which can't name an address outside the code. 1
       // and 2 are not equal, so the branch would not be taken; the row still expects a fault,
       // which means the address is checked whatever the comparison gives.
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
       // The length announces 60000 bytes while just the marker push, a return and a NOP follow,
       // so the operand can't be read and nothing is pushed.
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
       // The stack is empty at the call, so the base is 0 and local 0 is the 7 the routine has
       // just pushed. Pushing it again gives two 7s, and both are still there when the marker
       // follows.
       c.Call("sub");
       // Control comes back here after the return and has to step over the routine to reach the
       // marker.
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
       // The value is given as text and read back as the integer 8, so setting converts to the
       // attribute's own type instead of storing the text.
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
       // Slot 0 holds 2, so the element set here is the one the immediate index 2 reads below. A
       // set and a get through different index modes must agree on the element.
       vmcIndex fromStack{scriptIndexStack, 0};
       c.SetProp(1, 5, &fromStack, VmcStr("third"));
       vmcIndex immediate{scriptIndexImmediate, 2};
       c.GetProp(1, 5, &immediate);
       // No element 9 was set. Reading it gives an empty text and the thread goes on, unlike a bad
       // index mode or a bad index slot, which fault.
       vmcIndex outside{scriptIndexImmediate, 9};
       c.GetProp(1, 5, &outside);
     },
     {I(2), S("third"), S("")}, false},
    {"indexed with a bad mode", {},
     [](VmcCode& c) {
       // Mode 4 is not an index mode the interpreter accepts, so the thread ends before anything
       // is pushed.
       vmcIndex bad{4, 0};
       c.GetProp(1, 5, &bad);
     },
     {}, true},
    {"index from a slot outside the stack", {},
     [](VmcCode& c) {
       // One below a base of 0 is slot -1. The index itself can't be read, which is a fault and
       // not an empty element.
       vmcIndex below{scriptIndexBelowBase, 1};
       c.GetProp(1, 5, &below);
     },
     {}, true},
};

// Adds nothing to ScriptFixture; it gives these tests a suite name of their own.
class ScriptInterpreter : public ScriptFixture {};

// Runs every row as a complete script: build, load, compare the stack, unload. The stack can be
// read right after Load because loading runs the main code until its thread ends or waits.
TEST_F(ScriptInterpreter, OpcodeTable) {
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    VmcWriter w;
    // The order of these two objects matters, as the rows name them by index: 0 is the Color, 1
    // the List, and 2 is the first index beyond them. The 6 is what the "getprop order" row reads.
    w.Object(scriptObjectColor, "C").SetHeader("order", 6);
    w.Object(scriptObjectList, "L");
    for (const auto& v : test.setup) w.code.Push(Imm(v));
    // Everything below the setup addresses the stack as the case sees it.
    test.instruction(w.code);
    // Tells a finished row from one that stopped. Without it, "setprop unknown attribute goes on"
    // would leave the same empty stack whether the thread went on or faulted.
    w.code.Push(VmcInt(999));
    w.code.Ret();
    w.code.Byte(scriptOpNop);  // the last address is inside the code
    scriptID id = Load(w);
    ASSERT_NE(id, 0);
    std::vector<scriptValue> stack = MainStack(id);
    std::vector<scriptValue> expected = test.expected;
    if (!test.faults) expected.push_back(I(999));
    // Must stop here on a difference, because the loop below indexes both lists up to the size of
    // one. It ends the whole test, so later rows are not tried; the trace names the row at fault.
    ASSERT_EQ(stack.size(), expected.size());
    for (size_t i = 0; i < stack.size(); ++i)
      EXPECT_TRUE(SameValue(stack[i], expected[i])) << i << ": " << Describe(stack[i]) << " vs "
                                                    << Describe(expected[i]);
    // Holds for both kinds of row: a fault ends the thread just as the final return does, and does
    // not leave it waiting.
    EXPECT_FALSE(ScriptIsRunning(id));
    EXPECT_FALSE(ScriptIsWaiting(id));
    ScriptUnload(id);
  }
  // Checked once for all the rows: a fault ends its thread without writing an error line.
  EXPECT_TRUE(Errors().empty());
}

// Any byte offset can be reached: a jump into the middle of an instruction
// runs what its bytes there say, and the same bytes still run as the whole
// instruction when reached from its start.
TEST_F(ScriptInterpreter, JumpsIntoAnInstructionRunItsBytes) {
  // The layout is a push at 0 (six bytes: opcode, type, integer), the jump at 6 (opcode and a
  // four-byte address) and the second push at 11. The first round enters at 13, runs four NOPs,
  // and the add makes $0 1. As 1 is less than 2, the branch goes to 11, where the whole push runs;
  // the add then makes $0 2 and the thread returns.
  VmcWriter w;
  w.code.Push(VmcInt(0));  // the round count at $0
  // Taken before the opcode is written, as the patch below needs the offset of the jump itself.
  const int32_t jump = w.code.Position();
  w.code.Op(scriptOpJmp);
  w.code.AddressRaw(0);  // patched below: into the integer of the push
  w.code.Label("push");
  const int32_t push = w.code.Position();
  // An integer whose four bytes are NOPs.
  const int32_t nops = scriptOpNop | scriptOpNop << 8 | scriptOpNop << 16 | scriptOpNop << 24;
  // The same six bytes serve twice: entered at the integer they are four NOPs, entered at the
  // opcode they push the value.
  w.code.Push(VmcInt(nops));
  w.code.Arith(scriptOpAdd, VmcInt(1), VmcVar(0));
  // Goes to the start of the push, not to where the first round entered.
  w.code.Jump(scriptOpJl, VmcVar(0), VmcInt(2), "push");
  w.code.Ret();
  std::string bytes, error;
  ASSERT_TRUE(w.Build(bytes, error)) << error;
  // The code is the last part of the file: find the jump's address there.
  const size_t codeAt = bytes.size() - w.code.Bytes().size();
  // 11 + 2 = 13 with this layout. The entry point has no label because it lies inside an
  // instruction, so the address has to be worked out here.
  const int32_t into = push + 2;  // past the opcode and the type byte
  // The + 1 skips the jump's opcode. With the jump at 6, code bytes 7 to 10 are overwritten and
  // the file keeps its length.
  std::memcpy(&bytes[codeAt + static_cast<size_t>(jump) + 1], &into, sizeof into);
  scriptID id = Load(bytes);
  ASSERT_NE(id, 0);
  // The first round ran the NOPs, the second the push.
  std::vector<scriptValue> stack = MainStack(id);
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_TRUE(SameValue(stack[0], I(2)));
  EXPECT_TRUE(SameValue(stack[1], I(nops)));
}

// An instruction that does not decode faults when it is reached, not before:
// code up to it runs, and code that jumps over it never meets it.
TEST_F(ScriptInterpreter, BadCodeFaultsWhenReached) {
  VmcWriter w;
  w.code.Push(VmcInt(1));
  // The first bad instruction is stepped over. Had it been rejected at load or on the way past,
  // the 2 would not be on the stack.
  w.code.Jmp("over");
  w.code.Byte(scriptOpPush);
  w.code.Byte(7);  // no such immediate type
  w.code.Label("over");
  w.code.Push(VmcInt(2));
  // Holds the thread just before the second bad instruction, so the test can see that it is still
  // alive there.
  w.code.Wait();
  // Jumps to the very next instruction, so the bad bytes are met as a jump's target.
  w.code.Jmp("bad");
  w.code.Label("bad");
  w.code.Byte(scriptOpPush);
  w.code.Byte(7);
  w.code.Push(VmcInt(3));
  scriptID id = Load(w);
  ASSERT_NE(id, 0);
  EXPECT_EQ(MainStack(id).size(), 2u);
  EXPECT_TRUE(ScriptIsWaiting(id));
  ScriptThreadResume(id, -1);
  // Still two values: the resumed thread ended at the bad push and did not go on to push 3.
  EXPECT_EQ(MainStack(id).size(), 2u);
  EXPECT_FALSE(ScriptIsRunning(id));
}

// A routine that reads another file into the running script: the thread goes
// on at its next byte offset in the new code, not with what the old code
// held there (which it has run before).
TEST_F(ScriptInterpreter, CodeReadAnewUnderARunningThread) {
  // Static so that the routine below can use it without a capture.
  static int calls = 0;
  // The static keeps its value if the test is repeated in the same process, and the count has to
  // start at 0 each time.
  calls = 0;
  // The count goes up on every call, but the file is read just on the second: the first call ends
  // the || at once. The result is 0 if that load fails.
  ASSERT_TRUE(ScriptAppRoutineRegister("ReadAnew", [](scriptID id, threadID) {
    // The first call does nothing, the second reads the other file.
    return ++calls == 1 || ScriptFileLoad(id, "second.vmc") ? 1 : 0;
  }));
  // Its offsets have to line up with the first file. There the routine call takes bytes 0 to 2,
  // the push 3 to 8, and the jump starts at 9. Here a return and two NOPs fill the first three
  // bytes, so the push also sits at 3.
  VmcWriter second;
  second.code.Ret();  // its main code, run by the load, ends at once
  second.code.Nop();
  second.code.Nop();
  second.code.Push(VmcInt(2));  // at 3, where the first file pushes 1
  second.code.Ret();            // at 9, where the first file jumps back
  std::string bytes, error;
  ASSERT_TRUE(second.Build(bytes, error)) << error;
  // Must be in place before the first script is loaded, since that load already runs the routine
  // that reads it.
  folder.write("game/second.vmc", bytes);
  VmcWriter first;
  first.code.Label("again");
  first.code.CallApp(first.RoutineIndex("ReadAnew"));  // three bytes
  first.code.Push(VmcInt(1));
  first.code.Jmp("again");
  scriptID id = Load(first);
  ASSERT_NE(id, 0);
  // A third call would mean that the old jump at 9 had run again after the new code was read.
  EXPECT_EQ(calls, 2);
  std::vector<scriptValue> stack = MainStack(id);
  ASSERT_EQ(stack.size(), 2u);
  // Pushed by the old code in the first round, so the running thread keeps its stack when its code
  // is replaced.
  EXPECT_TRUE(SameValue(stack[0], I(1)));
  EXPECT_TRUE(SameValue(stack[1], I(2)));
}

// Code too large to decode runs instruction by instruction from its bytes,
// with the same results.
TEST_F(ScriptInterpreter, LargeCodeRunsUndecoded) {
  // Local 0 goes 0, 1, 2, 3. After the first two adds the branch is taken and the thread walks
  // through all the padding and back to "again"; at 3 it is not taken, so 7 is pushed and the
  // thread returns.
  VmcWriter w;
  w.code.Push(VmcInt(0));
  w.code.Label("again");
  w.code.Arith(scriptOpAdd, VmcInt(1), VmcLocal(0));
  w.code.Jump(scriptOpJl, VmcLocal(0), VmcInt(3), "over");
  w.code.Push(VmcInt(7));
  w.code.Ret();
  w.code.Label("over");
  // NOPs, because the thread runs through this padding twice and has to come out at the jump
  // behind it.
  for (int i = 0; i < (1 << 20); ++i) w.code.Byte(scriptOpNop);
  w.code.Jmp("again");
  scriptID id = Load(w);
  ASSERT_NE(id, 0);
  // Makes sure that the code really is past the size up to which it is decoded. Otherwise the test
  // could pass without running the path it is meant for.
  EXPECT_GT(ScriptCodeSizeGet(id), 1 << 20);
  std::vector<scriptValue> stack = MainStack(id);
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_TRUE(SameValue(stack[0], I(3)));
  EXPECT_TRUE(SameValue(stack[1], I(7)));
}

TEST_F(ScriptInterpreter, UndefinedOpcodesEndTheThread) {
  for (int op = 0; op < 64; ++op) {
    // The numbers that do have an instruction: 27 of the 64, which leaves 37 to try.
    bool defined = op == 0 || op == 1 || op == 5 || (op >= 10 && op <= 26) || (op >= 31 && op <= 37);
    if (defined) continue;
    SCOPED_TRACE(op);
    VmcWriter w;
    // Sets the top two bits as well, so opcode 2 is written as 0xC2. With these bits set an
    // undefined number must still end the thread.
    w.code.Byte(static_cast<uint8_t>(op | 0xC0));
    // Would leave one value on the stack if the opcode before it were skipped like a NOP.
    w.code.Push(VmcInt(1));
    EXPECT_NE(Load(w), 0);
    // Load's result went straight into the check above, so the script is looked up as the last in
    // the list. The scripts are not unloaded between rounds, and the list grows by one each time.
    EXPECT_TRUE(MainStack(ScriptIdGet(ScriptCount() - 1)).empty());
  }
}

TEST_F(ScriptInterpreter, CodeEndingInsideAnInstructionFaults) {
  VmcWriter w;
  w.code.Push(VmcInt(1));
  w.code.Op(scriptOpPush);
  w.code.Byte(scriptImmInteger);
  // One of the four bytes an integer takes. The first push is complete and keeps its value; this
  // one must fault without pushing a partly read number.
  w.code.Byte(1);
  scriptID id = Load(w);
  ASSERT_NE(id, 0);
  EXPECT_EQ(MainStack(id).size(), 1u);
  EXPECT_FALSE(ScriptIsRunning(id));
}

// With no code there is no return to reach either: the thread has to end because its first address
// is already the end of the code.
TEST_F(ScriptInterpreter, EmptyCodeEndsAtOnce) {
  VmcWriter w;
  scriptID id = Load(w);
  ASSERT_NE(id, 0);
  EXPECT_FALSE(ScriptIsRunning(id));
  EXPECT_TRUE(MainStack(id).empty());
}

TEST_F(ScriptInterpreter, OldVersionsUseByteStringLengths) {
  // Version 8 writes the length of a text in one byte. Writer and interpreter must agree on the
  // width, or part of the length would be read as text, or text as length.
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
  // Loaded under another file name, next to the version-8 script that is still loaded, so the
  // width has to follow each script's own version.
  id = Load(v9, "v9.vmc");
  ASSERT_EQ(MainStack(id).size(), 1u);
  EXPECT_EQ(MainStack(id)[0].text, "short");
}

// The main code ends but leaves its two values on the stack, where each event's run of the
// listener finds them as absolute slots 0 and 1. The event's name and code are reached relative to
// the listener's base instead.
TEST_F(ScriptInterpreter, ListenerArgumentsAndGlobals) {
  VmcWriter w;
  w.listenerPresent = true;
  w.listenerLabel = "listener";
  w.code.Push(VmcInt(0));    // global 0: event count
  w.code.Push(VmcStr(""));   // global 1: the names seen
  // Ends the main code before the listener, which would otherwise run once without an event.
  w.code.Ret();
  w.code.Label("listener");
  w.code.Arith(scriptOpAdd, VmcInt(1), VmcVar(0));
  // The name lies two below the base and the code one below it. Adding the integer code to a text
  // appends its digits, so the first event makes "OKBUTTON" and then "OKBUTTON-4".
  w.code.Arith(scriptOpAdd, VmcArg(2), VmcVar(1));  // the name
  w.code.Arith(scriptOpAdd, VmcArg(1), VmcVar(1));  // the code
  w.code.Ret();
  scriptID id = Load(w);
  ASSERT_NE(id, 0);
  // This call passes the name on in upper case, the one below keeps it as written; the text
  // expected at the end shows the difference.
  ScriptEventSend(id, -4, "okButton");
  ScriptEventSendAsIs(id, 7, "Key");
  auto stack = MainStack(id);
  // Two values after two events: the arguments do not stay on the main stack.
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
  // Out of the main code's reach, as it follows the return. A second value on the stack could come
  // just from an event that was run after all.
  w.code.Push(VmcInt(5));
  w.code.Ret();
  scriptID id = Load(w);
  ScriptEventSend(id, 1, "X");
  EXPECT_EQ(MainStack(id).size(), 1u);
}

}  // namespace

namespace {

// A random program over the instructions the decoded records run, in every
// operand form (frame, stack and argument slots, integer, boolean and text
// immediates, slots outside the stack), with branches, jumps and calls to
// instruction starts, into instructions and outside the code.
VmcCode RandomProgram(std::mt19937& random) {
  // Gives 0 to n - 1, so n must be above 0. The output of std::mt19937 is fixed by the standard
  // while that of the library's distributions is not, so a plain remainder gives the same programs
  // with any standard library. Adding or dropping one draw changes all that follows.
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
  // Of 12 draws, three give a small integer and three a local from 0 to 2; the other six forms
  // have one each. This keeps most operands valid, so that programs run for a while before
  // something faults.
  auto operand = [&]() {
    switch (pick(12)) {
      case 0:
      case 9:
      case 10: return VmcInt(pick(7) - 3);
      // The ends of the range make wrapping likely, and a division of INT32_MIN by -1 possible.
      case 1: return VmcInt(pick(2) ? INT32_MIN : INT32_MAX);
      case 2: return VmcBool(pick(2) != 0);
      case 3: {
        static const char* const texts[] = {"", "1", "abc", "TRUE", "-2"};
        return VmcStr(texts[pick(5)]);
      }
      // From -1 to 4: -1 is below any stack, and the higher slots may or may not exist yet.
      case 4: return VmcVar(pick(6) - 1);
      case 5: return VmcArg(pick(3));
      // One time in eight this is a boolean immediate of 2, which faults when it is reached.
      case 6: return pick(8) ? VmcLocal(pick(4)) : VmcBoolRaw(2);
      default: return VmcLocal(pick(3));
    }
  };
  const int count = 24;
  VmcCode c;
  // The first three pushes can't fault, so locals 0 to 2 exist at the top level when the random
  // part begins. The fourth may be any operand and can end the thread at once.
  for (int i = 0; i < 4; ++i) c.Push(i < 3 ? VmcInt(pick(7) - 3) : operand());
  // One target in ten lies outside the code, one is a raw offset and eight are instruction starts.
  // The raw ones are set without a label, so they are written as they stand.
  auto target = [&](vmcInstruction& in) {
    const int kind = pick(10);
    if (kind == 0) {
      in.rawAddress = true;
      // 1 << 22 is about four million, beyond the roughly one million bytes of the padded code. A
      // smaller address might be outside one version and inside the other, and the two runs would
      // then differ for no fault of the interpreter.
      in.address = pick(2) ? -1 : 1 << 22;  // outside the padded code too
    } else if (kind == 1) {
      in.rawAddress = true;
      // The first three pushes alone cover offsets 0 to 17, of which just 0, 6 and 12 start an
      // instruction.
      in.address = pick(40);  // often inside an instruction
    } else {
      // The + 1 includes the label behind the last instruction, "L24", where the closing return
      // stands.
      in.label = "L" + std::to_string(pick(count + 1));
    }
  };
  static const uint8_t arithmetic[] = {scriptOpMov, scriptOpAdd, scriptOpSub, scriptOpAnd,
                                       scriptOpOr,  scriptOpMul, scriptOpDiv, scriptOpMod};
  static const uint8_t branches[] = {scriptOpJne, scriptOpJe, scriptOpJge, scriptOpJl, scriptOpJg, scriptOpJle};
  for (int i = 0; i < count; ++i) {
    c.Label("L" + std::to_string(i));
    vmcInstruction in;
    // Out of 20: arithmetic 8, push 3, branches 3, and one each for jump, call, return, pop, NOT
    // and NOP.
    const int what = pick(20);
    if (what < 8) {
      in.opcode = arithmetic[pick(8)];
      in.a = operand();
      // The destination is a local five times in six, since an immediate here ends the thread.
      // Local 3 exists at the top level just as long as the fourth value is on the stack.
      in.b = pick(6) ? VmcLocal(pick(4)) : operand();
    } else if (what < 11) {
      in.opcode = scriptOpPush;
      in.a = operand();
    } else if (what < 14) {
      in.opcode = branches[pick(6)];
      in.a = operand();
      in.b = operand();
      target(in);
    } else if (what == 14) {
      in.opcode = scriptOpJmp;
      target(in);
    } else if (what == 15) {
      in.opcode = scriptOpCall;
      // A call may land on any instruction, not on a proper routine. It moves the base, so the
      // same local operands then name other slots, often above the stack.
      target(in);
    } else if (what == 16) {
      in.opcode = scriptOpRet;
    } else if (what == 17) {
      in.opcode = scriptOpPop;
    } else if (what == 18) {
      in.opcode = scriptOpNot;
      in.a = operand();
    } else {
      in.opcode = scriptOpNop;
    }
    c.Instruction(in);
  }
  // Defined even if no target drew it. The return behind it ends a program that falls through,
  // before any padding is reached.
  c.Label("L" + std::to_string(count));
  c.Ret();
  // The labels are still open here: the caller has to call Finish before it uses the bytes.
  return c;
}

// What a run leaves: the main stack and the bounds its lines name.
struct runResult {
  std::vector<scriptValue> stack;
  // The error lines of the run, cut so that they start at " passed the limit". What comes before
  // is dropped, as the two runs load under different file names.
  std::vector<std::string> bounds;
};

}  // namespace

// The decoded records against the byte-decoding step alone, on random
// programs: code above a megabyte is not decoded, so the same program padded
// past that size runs instruction by instruction from its bytes. The padding
// is undefined opcodes, so falling or jumping past the program's end still
// ends the thread. Both must leave the same stack and the same lines.
TEST_F(ScriptInterpreter, DecodedRunsAsTheBytesDo) {
  // Starts from the current limits so that the fields not set here keep their values.
  scriptLimits limits = ScriptLimitsGet();
  // Random jumps often form endless loops, and this is what ends them. Both runs must stop after
  // the same number of instructions, or a loop that adds to a slot would leave different values.
  // The other three limits are small for a similar reason: programs of 24 instructions should be
  // able to reach them.
  limits.instructions = 3000;
  limits.stackValues = 48;
  limits.callDepth = 12;
  limits.textBytes = 4096;
  ScriptLimitsSet(limits);
  // A fixed seed, so the program number in a failure's trace leads to the same program on the next
  // run.
  std::mt19937 random(20261219);
  size_t linesSeen = 0;
  for (int program = 0; program < 200; ++program) {
    SCOPED_TRACE(program);
    VmcCode code = RandomProgram(random);
    std::string error;
    ASSERT_TRUE(code.Finish(error)) << error;
    runResult results[2];
    for (int padded = 0; padded < 2; ++padded) {
      VmcWriter w;
      // The finished bytes are copied to the start of the new code, so the addresses already
      // worked out in them stay right.
      for (uint8_t byte : code.Bytes()) w.code.Byte(byte);
      // Put behind the program, so no offset in it moves. One byte more than 1 << 20 is enough to
      // pass the size even if the program were empty.
      if (padded)
        for (int i = 0; i < (1 << 20) + 1; ++i) w.code.Byte(2);  // an undefined opcode
      // The error lines pile up over all the loads, so the count before this one marks where its
      // own lines begin.
      const size_t before = Errors().size();
      scriptID id = Load(w, padded ? "padded.vmc" : "decoded.vmc");
      ASSERT_NE(id, 0);
      results[padded].stack = MainStack(id);
      std::vector<std::string> lines = Errors();
      for (size_t i = before; i < lines.size(); ++i)
        results[padded].bounds.push_back(lines[i].substr(lines[i].find(" passed the limit")));
      // The programs contain no wait, so each thread has to be ended by a return, a fault or a
      // limit.
      EXPECT_FALSE(ScriptIsRunning(id));
      ScriptUnload(id);
    }
    // Stops before the loop below could index the second stack past its end.
    ASSERT_EQ(results[0].stack.size(), results[1].stack.size());
    for (size_t i = 0; i < results[0].stack.size(); ++i)
      EXPECT_TRUE(SameValue(results[0].stack[i], results[1].stack[i]))
          << i << ": " << Describe(results[0].stack[i]) << " vs " << Describe(results[1].stack[i]);
    EXPECT_EQ(results[0].bounds, results[1].bounds);
    // Counting the first run is enough, as the check above compares its lines with the second's.
    linesSeen += results[0].bounds.size();
  }
  // The programs reach the bounds too.
  EXPECT_GT(linesSeen, 0u);
}
