// fwkScriptVM: the bytecode interpreter and the script threads.
//
// Two levels run the code. The decoded form (RunDecoded, at the end of the
// file) is the loop: each byte offset of a script's code gets a fixed-size
// record the first time control reaches it, and the records of the common
// instructions (integer arithmetic, branches and moves on frame or stack
// slots and integer constants, PUSH, POP, CALL, RET, JMP, NOP) run there
// with threaded dispatch. Everything else, and every common instruction
// whose values are not plain integers inside the stack, goes to Step: the
// exact interpreter of one instruction, which decodes it from the code bytes
// with the one decoder of fwkScriptCode.h. Step is the reference for what
// every instruction does; the records only do the same faster where they
// can, and hand over before writing anything where they cannot.
//
// In Step each case decodes its operands, the shapes taken from the opcode
// table at compile time, into a record on the stack; the decoder's cursor
// checks every field against the bytes left before it is read. The record's
// operand sinks resolve each operand as it is read, to a pointer: to its
// stack entry for a variable, or to one of two scratch values for an
// immediate, so that decoding allocates nothing (a string immediate reuses
// the scratch text's storage). Values go through the one conversion table
// (fwkScriptParameter.h). A fault sets the PC to -1 and nothing else: the
// thread stops silently with its stack as it was. Arithmetic on integers is
// done in unsigned 32-bit so that it wraps without undefined behaviour; the
// minimum integer divided by -1 gives itself and MOD gives 0.
//
// Instructions that call out (CALLAPP, CALLSYS) may load or unload scripts,
// resume other threads or add threads, so after each of them Step finds its
// thread again by id, and the thread stops when its script was unloaded; the
// script itself stays allocated until the loop leaves (BusyEnter/BusyLeave).
// FORK adds a thread, so Step takes its thread's address again after it. A
// routine may read a file into the script: the loader drops the decoded
// form, the loop keeps the one it runs on alive and takes the new one after
// the call out, and Step reads the code, its size and the version afresh.
//
// A runaway thread meets the bounds of scriptLimits: a budget of instructions
// per run, the values and the bytes of text on its stack (checked where PUSH,
// GETPROP and the text operations add them, off the integer path), the depth
// of its calls and the threads of its script (FORK). Passing one ends the
// thread as a fault does, with one error line.
//
// The budget is not counted on every instruction: it is taken only where
// control can come back to code it has run, one unit for each jump or branch
// taken, each CALL and each FORK. Between two of these control only falls
// through to the next instruction, or returns to a CALL that was charged (or
// to one of the calls a resumed thread had open), so a run executes at most
// one pass over the code per unit, plus one per open call: the budget
// bounds the run as a count of instructions would, at no cost to straight
// code, and an endless loop ends after the budget's count of rounds (its
// error line still names the budget as instructions).
#include "fwkScriptInternal.h"
#include "fwkState.h"
#include "fwkUtilities.h"

namespace {

// The decoding helpers are inlined into the loop so that the cursor stays in
// registers; a routine that is not inlined gets a copy of the cursor.
#define SCRIPT_VM_INLINE SCRIPT_CODE_INLINE

using codeCursor = scriptCodeCursor;

SCRIPT_VM_INLINE bool StackIndex(const scriptThread& t, uint8_t mode, int32_t n, int32_t& index) {
  int64_t i = n;
  if (mode == scriptVarAboveBase) i = static_cast<int64_t>(t.frameBase) + n;
  else if (mode == scriptVarBelowBase) i = static_cast<int64_t>(t.frameBase) - n;
  if (i < 0 || i >= static_cast<int64_t>(t.stack.size())) return false;
  index = static_cast<int32_t>(i);
  return true;
}

// Copies a value field by field, leaving the text alone when both are empty
// (the same result as assignment without touching the string).
SCRIPT_VM_INLINE void CopyValue(scriptValue& to, const scriptValue& from) {
  to.type = from.type;
  to.integer = from.integer;
  to.boolean = from.boolean;
  if (!from.text.empty() || !to.text.empty()) to.text = from.text;
}

// Immediates other than integers, decoded into the scratch, which ends as a
// fresh value of that kind would be.
void BooleanScratch(scriptValue& scratch, uint8_t value) {
  scratch.type = scriptValueBoolean;
  scratch.integer = 0;
  scratch.boolean = value;
  scratch.text.clear();
}

void StringScratch(scriptValue& scratch, const uint8_t* text, int32_t length) {
  scratch.type = scriptValueString;
  scratch.integer = 0;
  scratch.boolean = 0;
  scratch.text.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
}

// The interpreter's operand sink: the decoder hands it an operand's fields
// and it resolves the operand at once, to its stack entry (a variable outside
// the stack faults) or to its immediate in the scratch value (a boolean
// other than 0 or 1 faults).
struct valueSink {
  const scriptThread& t;
  const uint8_t* code;
  scriptValue& scratch;
  const scriptValue* value;
  int32_t index;  // a variable's stack entry

  SCRIPT_VM_INLINE bool Variable(uint8_t mode, int32_t n) {
    if (!StackIndex(t, mode, n, index)) return false;
    value = &t.stack[index];
    return true;
  }
  SCRIPT_VM_INLINE bool Integer(int32_t v) {
    scratch.type = scriptValueInteger;
    scratch.integer = v;
    scratch.boolean = 0;
    if (!scratch.text.empty()) scratch.text.clear();
    value = &scratch;
    return true;
  }
  SCRIPT_VM_INLINE bool Boolean(uint8_t v) {
    if (v > 1) return false;
    BooleanScratch(scratch, v);
    value = &scratch;
    return true;
  }
  SCRIPT_VM_INLINE bool String(int32_t at, int32_t length) {
    StringScratch(scratch, code + at, length);
    value = &scratch;
    return true;
  }
};

// An instruction as the interpreter decodes it: scriptInstruction's fields
// with the operands resolved.
struct vmInstruction {
  uint8_t byte;
  valueSink a;
  valueSink b;
  int32_t address;
  uint16_t number;
  uint8_t attribute;
  bool indexed;
  uint8_t indexMode;
  int32_t index;
};

// The operands of the opcodes other than SETPROP and GETPROP have no property.
struct noProperty {
  SCRIPT_VM_INLINE int operator()(uint16_t, uint8_t) const { return -1; }
};

// A record whose operands resolve on the thread's stack and into the
// scratch values.
SCRIPT_VM_INLINE vmInstruction Record(uint8_t byte, const scriptThread& t, const uint8_t* code,
                                      scriptValue& scratchA, scriptValue& scratchB) {
  return vmInstruction{byte, {t, code, scratchA, nullptr, 0}, {t, code, scratchB, nullptr, 0}, 0, 0, 0, false, 0, 0};
}

// Decodes the operands of Op after its opcode byte; false on a fault.
template <uint8_t Op, class Indexed = noProperty>
SCRIPT_VM_INLINE bool Decode(codeCursor& c, int32_t version, vmInstruction& in, Indexed&& indexed = Indexed()) {
  return ScriptOperandsRead<Op>(c, version, indexed, in);
}

// The index of an indexed attribute.
bool IndexValue(uint8_t mode, int32_t n, const scriptThread& t, int32_t& result) {
  int32_t index;
  switch (mode) {
    case scriptIndexStack:
      if (!StackIndex(t, scriptVarAbsolute, n, index)) return false;
      break;
    case scriptIndexBelowBase:
      if (!StackIndex(t, scriptVarBelowBase, n, index)) return false;
      break;
    case scriptIndexAboveBase:
      if (!StackIndex(t, scriptVarAboveBase, n, index)) return false;
      break;
    case scriptIndexImmediate: result = n; return true;
    default: return false;
  }
  result = ScriptValueToInteger(t.stack[index]);
  return true;
}

// A jump target inside the code.
SCRIPT_VM_INLINE bool InCode(const codeCursor& c, int32_t address) { return address >= 0 && address < c.size; }

int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }

SCRIPT_VM_INLINE int32_t IntegerOp(uint8_t op, int32_t b, int32_t a) {
  uint32_t ub = static_cast<uint32_t>(b), ua = static_cast<uint32_t>(a);
  switch (op) {
    case scriptOpAdd: return Wrap(ub + ua);
    case scriptOpSub: return Wrap(ub - ua);
    case scriptOpAnd: return Wrap(ub & ua);
    case scriptOpOr: return Wrap(ub | ua);
    case scriptOpMul: return Wrap(ub * ua);
    case scriptOpDiv:
      if (a == 0) return 0;
      if (a == -1) return Wrap(0u - ub);
      return b / a;
    case scriptOpMod:
      if (a == 0 || a == -1) return 0;
      return b % a;
    default: return b;
  }
}

bool BooleanOp(uint8_t op, bool b, const scriptValue& a) {
  switch (op) {
    case scriptOpAdd: return static_cast<int64_t>(b) + ScriptValueToInteger(a) != 0;
    case scriptOpSub: return static_cast<int32_t>(b) != ScriptValueToInteger(a);
    case scriptOpAnd: return b && ScriptValueToBoolean(a);
    case scriptOpOr: return b || ScriptValueToBoolean(a);
    case scriptOpMul: return b && ScriptValueToInteger(a) != 0;
    case scriptOpDiv:
    case scriptOpMod: return b && ScriptValueToInteger(a) != 0;
    default: return b;
  }
}

// String SUB: an integer count cuts that many characters off the end (a
// negative count leaves the text as it is); a text is cut off when its first
// occurrence ends the string.
void StringSub(std::string& b, const scriptValue& a) {
  if (a.type == scriptValueInteger) {
    int32_t n = a.integer;
    if (n < 0) return;
    if (static_cast<size_t>(n) >= b.size()) b.clear();
    else b.resize(b.size() - static_cast<size_t>(n));
    return;
  }
  std::string t = ScriptValueToString(a);
  size_t at = b.find(t);
  if (at != std::string::npos && at + t.size() == b.size()) b.resize(at);
}

// String ADD appends A's text; an integer is appended without a temporary.
void StringAdd(std::string& b, const scriptValue& a) {
  if (a.type == scriptValueInteger) {
    char digits[12];
    uint32_t magnitude = a.integer < 0 ? 0u - static_cast<uint32_t>(a.integer) : static_cast<uint32_t>(a.integer);
    char* end = digits + sizeof digits;
    char* p = end;
    do {
      *--p = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (a.integer < 0) *--p = '-';
    b.append(p, static_cast<size_t>(end - p));
  } else if (a.type == scriptValueString) {
    b += a.text;
  } else {
    b += ScriptValueToString(a);
  }
}

void StringOp(uint8_t op, std::string& b, const scriptValue& a) {
  switch (op) {
    case scriptOpAdd: StringAdd(b, a); break;
    case scriptOpSub: StringSub(b, a); break;
    case scriptOpAnd: b = (ScriptTextToBoolean(b) && ScriptValueToBoolean(a)) ? "TRUE" : "FALSE"; break;
    case scriptOpOr: b = (ScriptTextToBoolean(b) || ScriptValueToBoolean(a)) ? "TRUE" : "FALSE"; break;
    default: b.clear(); break;  // MUL, DIV, MOD
  }
}

// -1, 0 or 1 comparing a with b converted to a's type.
int Compare(const scriptValue& a, const scriptValue& b) {
  switch (a.type) {
    case scriptValueInteger: {
      int32_t x = a.integer, y = ScriptValueToInteger(b);
      return (x > y) - (x < y);
    }
    case scriptValueBoolean: {
      int x = a.boolean ? 1 : 0, y = ScriptValueToBoolean(b) ? 1 : 0;
      return (x > y) - (x < y);
    }
    case scriptValueString: {
      if (b.type == scriptValueString) {
        int r = UtilCompareOrdinal(a.text, b.text);
        return (r > 0) - (r < 0);
      }
      int r = UtilCompareOrdinal(a.text, ScriptValueToString(b));
      return (r > 0) - (r < 0);
    }
    default: {
      int32_t x = ScriptValueToInteger(a), y = ScriptValueToInteger(b);
      return (x > y) - (x < y);
    }
  }
}

template <uint8_t Op>
SCRIPT_VM_INLINE bool JumpTaken(int c) {
  if constexpr (Op == scriptOpJne) return c != 0;
  else if constexpr (Op == scriptOpJe) return c == 0;
  else if constexpr (Op == scriptOpJge) return c >= 0;
  else if constexpr (Op == scriptOpJl) return c < 0;
  else if constexpr (Op == scriptOpJg) return c > 0;
  else return c <= 0;  // JLE
}

// A conditional jump: the next PC, -1 on a fault; taken is set when it jumps.
template <uint8_t Op>
SCRIPT_VM_INLINE int32_t ConditionalJump(codeCursor& c, uint8_t byte, const scriptThread& t, int32_t version,
                                         scriptValue& scratchA, scriptValue& scratchB, bool& taken) {
  vmInstruction in = Record(byte, t, c.code, scratchA, scratchB);
  if (!Decode<Op>(c, version, in) || !InCode(c, in.address)) return -1;
  const scriptValue* a = in.a.value;
  const scriptValue* b = in.b.value;
  int order;
  if (a->type == scriptValueInteger && b->type == scriptValueInteger)
    order = (a->integer > b->integer) - (a->integer < b->integer);
  else
    order = Compare(*a, *b);
  taken = JumpTaken<Op>(order);
  return taken ? in.address : c.pc;
}

// MOV: B takes A converted to B's type; the same type copies.
void Move(scriptValue& b, const scriptValue& a) {
  if (a.type == b.type) {
    if (&a != &b) CopyValue(b, a);
    return;
  }
  switch (b.type) {
    case scriptValueInteger: b.integer = ScriptValueToInteger(a); break;
    case scriptValueBoolean: b.boolean = ScriptValueToBoolean(a) ? 1 : 0; break;
    case scriptValueString: b.text = ScriptValueToString(a); break;
    default: break;
  }
}

// B := B op A keeping B's type, for every pair of types.
void Combine(uint8_t op, scriptValue& b, const scriptValue& a) {
  if (&a == &b) {
    // A and B name the same entry: work on a copy of A.
    scriptValue copy = b;
    Combine(op, b, copy);
    return;
  }
  if (b.type == scriptValueInteger) b.integer = IntegerOp(op, b.integer, ScriptValueToInteger(a));
  else if (b.type == scriptValueBoolean) b.boolean = BooleanOp(op, b.boolean != 0, a) ? 1 : 0;
  else if (b.type == scriptValueString) StringOp(op, b.text, a);
}

// The error line of a passed bound, out of the loop's way.
__attribute__((noinline, cold)) void Passed(const script& s, threadID id, int64_t bound, const char* what) {
  scriptModule::LimitPassed(s, id, std::to_string(bound) + what);
}

// A change of a stack entry's text from `before` bytes to `after`, counted on
// its thread; false when the thread passed its text bound (the error line is
// written).
bool TextChanged(const script& s, scriptThread& t, size_t before, size_t after) {
  if (after < before) {
    scriptModule::TextDropped(t, before - after);
    return true;
  }
  t.textBytes += static_cast<int64_t>(after - before);
  if (t.textBytes <= scriptModule::Limits().textBytes) return true;
  Passed(s, t.id, scriptModule::Limits().textBytes, " bytes of text");
  return false;
}

// MOV to MOD on operands that are not both integers, with the text count
// kept; false when the thread passed its text bound.
template <uint8_t Op>
__attribute__((noinline)) bool ArithmeticMixed(const script& s, scriptThread& t, scriptValue& b,
                                               const scriptValue& a) {
  const size_t before = b.text.size();
  if (Op == scriptOpMov) Move(b, a);
  else Combine(Op, b, a);
  return b.text.size() == before || TextChanged(s, t, before, b.text.size());
}

// MOV to MOD: A, then B, which must be a variable. The next PC, -1 on a fault.
template <uint8_t Op>
SCRIPT_VM_INLINE int32_t Arithmetic(codeCursor& c, uint8_t byte, const script& s, scriptThread& t, int32_t version,
                                    scriptValue& scratch) {
  if (!(byte & scriptOperandBVariable)) return -1;
  vmInstruction in = Record(byte, t, c.code, scratch, scratch);
  if (!Decode<Op>(c, version, in)) return -1;
  const scriptValue* a = in.a.value;
  scriptValue& b = t.stack[in.b.index];
  if (b.type == scriptValueInteger && a->type == scriptValueInteger) {
    b.integer = Op == scriptOpMov ? a->integer : IntegerOp(Op, b.integer, a->integer);
    if constexpr (Op == scriptOpMov) {
      b.boolean = a->boolean;
      if (!a->text.empty() || !b.text.empty()) b.text = a->text;
    }
  } else if (!ArithmeticMixed<Op>(s, t, b, *a)) {
    return -1;
  }
  return c.pc;
}

// The opcodes of the arithmetic and the branches, for the tables below.
#define VM_ARITHMETIC(X) X(Mov) X(Add) X(Sub) X(And) X(Or) X(Mul) X(Div) X(Mod)
#define VM_BRANCHES(X) X(Jne) X(Je) X(Jge) X(Jl) X(Jg) X(Jle)

// The state of one run of the interpreter that Step works on.
struct vmRun {
  script& s;
  scriptThread* t;  // none once the thread or its script is gone
  int32_t threadPosition;
  threadID id;
  scriptRunData& run;
  int64_t budget;  // instructions of this run, taken where control goes back
  // Where immediates of operands A and B are decoded.
  scriptValue scratchA, scratchB;
};

// Executes the instruction at pc, decoding it from the code bytes: the next
// PC, -1 when the thread stops (r.t is none when it is gone).
__attribute__((noinline)) int32_t Step(vmRun& r, int32_t pc) {
  using namespace scriptModule;
  script& s = r.s;
  scriptThread*& t = r.t;
  int32_t& threadPosition = r.threadPosition;
  const threadID id = r.id;
  scriptRunData& run = r.run;
  int64_t& budget = r.budget;
  scriptValue& scratchA = r.scratchA;
  scriptValue& scratchB = r.scratchB;
  const uint8_t* code = s.code.data();
  const int32_t size = static_cast<int32_t>(s.code.size());
  const int32_t version = s.version;
  if (pc < 0 || pc >= size) return -1;
  bool taken = false;
  const uint8_t byte = code[pc];
  const uint8_t op = byte & scriptOpcodeMask;
  codeCursor c{code, size, pc + 1};
  pc = -1;  // every path below that goes on sets the next PC

  switch (op) {
    case scriptOpRet:
      if (!run.jumpList.empty()) {
        pc = run.jumpList.back().returnAddress;
        t->frameBase = run.jumpList.back().savedBase;
        run.jumpList.pop_back();
      }
      break;
    case scriptOpCall: {
      vmInstruction in = Record(byte, *t, code, scratchA, scratchB);
      if (!Decode<scriptOpCall>(c, version, in) || !InCode(c, in.address)) break;
      if (run.jumpList.size() >= static_cast<size_t>(Limits().callDepth)) {
        Passed(s, id, Limits().callDepth, " nested calls");
        break;
      }
      run.jumpList.push_back({c.pc, t->frameBase});
      t->frameBase = static_cast<int32_t>(t->stack.size());
      pc = in.address;
      goto back;
    }
    case scriptOpNot: {
      vmInstruction in = Record(byte, *t, code, scratchA, scratchB);
      if (!Decode<scriptOpNot>(c, version, in)) break;
      scriptValue& a = t->stack[in.a.index];
      if (a.type == scriptValueInteger) a.integer = Wrap(~static_cast<uint32_t>(a.integer));
      else if (a.type == scriptValueBoolean) a.boolean = a.boolean ? 0 : 1;
      else if (a.type == scriptValueString) {
        const size_t before = a.text.size();
        a.text = ScriptTextToBoolean(a.text) ? "FALSE" : "TRUE";
        TextChanged(s, *t, before, a.text.size());  // never more than it was plus five bytes
      }
      pc = c.pc;
      break;
    }
    case scriptOpJmp: {
      vmInstruction in = Record(byte, *t, code, scratchA, scratchB);
      if (!Decode<scriptOpJmp>(c, version, in) || !InCode(c, in.address)) break;
      pc = in.address;
      goto back;
    }
#define VM_STEP_BRANCH(n)                                                                \
  case scriptOp##n:                                                                      \
    pc = ConditionalJump<scriptOp##n>(c, byte, *t, version, scratchA, scratchB, taken); \
    if (taken) goto back;                                                                \
    break;
      VM_BRANCHES(VM_STEP_BRANCH)
#define VM_STEP_ARITHMETIC(n) \
  case scriptOp##n: pc = Arithmetic<scriptOp##n>(c, byte, s, *t, version, scratchA); break;
      VM_ARITHMETIC(VM_STEP_ARITHMETIC)
    case scriptOpPush: {
      vmInstruction in = Record(byte, *t, code, scratchA, scratchB);
      if (!Decode<scriptOpPush>(c, version, in)) break;
      const scriptValue* a = in.a.value;
      if (t->stack.size() >= static_cast<size_t>(Limits().stackValues)) {
        Passed(s, id, Limits().stackValues, " stack values");
        break;
      }
      if (!a->text.empty() && !TextChanged(s, *t, 0, a->text.size())) break;
      // Copy first: the entry may move when the stack grows.
      scriptValue copy;
      CopyValue(copy, *a);
      t->stack.push_back(std::move(copy));
      pc = c.pc;
      break;
    }
    case scriptOpPop:
      if (t->stack.empty()) break;
      if (!t->stack.back().text.empty()) TextDropped(*t, t->stack.back().text.size());
      t->stack.pop_back();
      pc = c.pc;
      break;
    case scriptOpCallApp:
    case scriptOpCallSys: {
      vmInstruction in = Record(byte, *t, code, scratchA, scratchB);
      const bool decoded = op == scriptOpCallApp ? Decode<scriptOpCallApp>(c, version, in)
                                                 : Decode<scriptOpCallSys>(c, version, in);
      if (!decoded) break;
      const uint16_t number = in.number;
      if (op == scriptOpCallApp && number >= s.routineNames.size()) break;
      const int32_t next = c.pc;
      const int32_t savedBase = t->frameBase;
      t->frameBase = static_cast<int32_t>(t->stack.size());
      int32_t result;
      if (op == scriptOpCallApp)
        result = ScriptAppRoutineRun(ScriptIndexGet(s.id), threadPosition, number);
      else
        result = ScriptSystemRoutineRun(ScriptIndexGet(s.id), threadPosition, number);
      // The routine may have added, removed or resumed threads, or unloaded
      // this script: find the thread again.
      threadPosition = s.unloaded ? -1 : ThreadPosition(s, id);
      if (threadPosition < 0) {
        t = nullptr;
        break;
      }
      t = &s.threads[threadPosition];
      t->frameBase = savedBase;
      if (result == 1 && !t->waiting) pc = next;
      break;
    }
    case scriptOpSetProp:
    case scriptOpGetProp: {
      TScriptObject* object = nullptr;
      auto indexedAttribute = [&](uint16_t objectIndex, uint8_t id) {
        if (objectIndex >= s.objects.size()) return -1;
        object = s.objects[objectIndex].get();
        return (op == scriptOpSetProp ? object->AttributeIsIndexedSet(id) : object->AttributeIsIndexedGet(id)) ? 1
                                                                                                             : 0;
      };
      vmInstruction in = Record(byte, *t, code, scratchA, scratchB);
      const bool decoded = op == scriptOpSetProp ? Decode<scriptOpSetProp>(c, version, in, indexedAttribute)
                                                 : Decode<scriptOpGetProp>(c, version, in, indexedAttribute);
      int32_t index = 0;
      if (!decoded || (in.indexed && !IndexValue(in.indexMode, in.index, *t, index))) break;
      const bool indexed = in.indexed;
      const uint8_t attribute = in.attribute;
      if (op == scriptOpSetProp) {
        const scriptValue* a = in.a.value;
        TScriptParameter value = ScriptParameterObjectCreate(*a);
        if (indexed) object->AttributeSetIndexed(attribute, index, &value);
        else object->AttributeSet(attribute, &value);
      } else {
        std::optional<TScriptParameter> value =
            indexed ? object->AttributeGetIndexed(attribute, index) : object->AttributeGet(attribute);
        if (!value) break;
        if (t->stack.size() >= static_cast<size_t>(Limits().stackValues)) {
          Passed(s, id, Limits().stackValues, " stack values");
          break;
        }
        scriptValue pushed = ScriptParameterFromObject(&*value);
        if (!pushed.text.empty() && !TextChanged(s, *t, 0, pushed.text.size())) break;
        t->stack.push_back(std::move(pushed));
      }
      pc = c.pc;
      break;
    }
    case scriptOpNop: pc = c.pc; break;
    case scriptOpWait:
      run.opcode = op;
      run.aIsVariable = (byte & scriptOperandAVariable) != 0;
      run.bIsVariable = (byte & scriptOperandBVariable) != 0;
      t->waiting = 1;
      t->savedPC = c.pc;
      t->savedRun = std::move(run);
      break;  // the thread stays running until it is resumed
    case scriptOpFork: {
      vmInstruction in = Record(byte, *t, code, scratchA, scratchB);
      if (!Decode<scriptOpFork>(c, version, in)) break;
      const int32_t address = in.address;
      const bool valid = InCode(c, address);
      if (s.threads.size() >= static_cast<size_t>(Limits().threads)) {
        Passed(s, id, Limits().threads, " threads");
        break;
      }
      // The address was read (valid or not): the new thread exists either way.
      run.opcode = op;
      run.aIsVariable = (byte & scriptOperandAVariable) != 0;
      run.bIsVariable = (byte & scriptOperandBVariable) != 0;
      scriptThread copy;
      copy.id = NextThreadId();
      copy.waiting = 1;
      copy.running = 1;
      copy.savedPC = c.pc;
      copy.savedRun = run;
      copy.stack = t->stack;
      copy.textBytes = t->textBytes;
      copy.frameBase = t->frameBase;
      s.threads.push_back(std::move(copy));
      t = &s.threads[threadPosition];
      if (!valid) break;
      pc = address;
      goto back;
    }
    default: break;  // undefined opcodes end the thread
  }
  return t ? pc : -1;
back:
  // A jump taken, a call or a fork: one unit of the budget.
  if (--budget < 0) {
    Passed(s, id, Limits().instructions, " instructions in one run");
    return -1;
  }
  return pc;
}

// --- the decoded form ----------------------------------------------------------
//
// Each instruction is decoded once, the first time control reaches its byte
// offset, into a fixed-size record kept at that offset (scriptDecoded), so a
// PC stays a byte offset everywhere and a jump into the middle of an
// instruction decodes what starts there. A record says what the instruction
// is when it needs no more than its own operands, a frame or stack slot or
// an integer constant each, with its jump target already checked against the
// code; everything else (the other opcodes, texts, booleans, operands that
// can never resolve, code that does not decode) becomes a record that runs
// the instruction through Step above. The records run only the common case:
// integer values on slots inside the stack and bounds not reached. In any
// other case a record hands its instruction to Step before it has written
// anything, so every fault, conversion, bound and line is Step's, byte for
// byte. The records take 32 bytes per byte of code.

// Where a record's operand is: an offset from the frame base, a stack index
// or an integer constant.
enum vmOperandKind : uint8_t { vmFrame, vmStack, vmConstant };

// What a record does. Arithmetic comes as constant A into frame B (CF),
// frame into frame (FF) and any operands (G); branches as frame with frame
// (FF), frame with constant (FC) and any (G).
enum vmKind : uint8_t {
  vmUndecoded = 0,  // not reached yet
  vmEnd,            // the end of the code
  vmStep,           // run through Step
  vmRet,
  vmNop,
  vmPop,
  vmPush,
  vmCall,
  vmJmp,
#define VM_ARITHMETIC_KINDS(n) vm##n##CF, vm##n##FF, vm##n##G,
  VM_ARITHMETIC(VM_ARITHMETIC_KINDS)
#define VM_BRANCH_KINDS(n) vm##n##FF, vm##n##FC, vm##n##G,
  VM_BRANCHES(VM_BRANCH_KINDS)
  vmKinds
};

// The record of an operand as the decoder read it; false when the operand is
// for Step (a boolean or text immediate, a slot that no stack can hold).
bool OperandRecord(const scriptOperand& o, uint8_t& kind, int32_t& value) {
  if (!o.variable) {
    if (o.type != scriptImmInteger) return false;
    kind = vmConstant;
    value = o.n;
    return true;
  }
  if (o.mode == scriptVarAboveBase) {
    kind = vmFrame;
    value = o.n;
  } else if (o.mode == scriptVarBelowBase) {
    if (o.n == INT32_MIN) return false;
    kind = vmFrame;
    value = -o.n;
  } else {
    if (o.n < 0) return false;
    kind = vmStack;
    value = o.n;
  }
  return true;
}

// Reads the operands of the instruction at pc, an Op, as the shared decoder
// sees them; false when they do not decode.
template <uint8_t Op>
bool ReadInstruction(const uint8_t* code, int32_t size, int32_t version, int32_t pc, scriptInstruction& in) {
  scriptCodeCursor c{code, size, pc + 1};
  in.byte = code[pc];
  in.opcode = Op;
  if (!ScriptOperandsRead<Op>(c, version, noProperty(), in)) return false;
  in.next = c.pc;
  return true;
}

// The records of MOV to MOD and of the branches: the kinds of an opcode are
// consecutive, the constant-into-frame (or frame-with-frame) one first.
template <uint8_t Op>
void DecodeArithmetic(const uint8_t* code, int32_t size, int32_t version, int32_t pc, scriptDecodedOp& op,
                      uint8_t kindCF) {
  scriptInstruction in;
  if (!(code[pc] & scriptOperandBVariable) || !ReadInstruction<Op>(code, size, version, pc, in) ||
      !OperandRecord(in.a, op.aKind, op.a) || !OperandRecord(in.b, op.bKind, op.b))
    return;
  op.next = in.next;
  if (op.aKind == vmConstant && op.bKind == vmFrame) op.kind = kindCF;
  else if (op.aKind == vmFrame && op.bKind == vmFrame) op.kind = kindCF + 1;
  else op.kind = kindCF + 2;
}

template <uint8_t Op>
void DecodeBranch(const uint8_t* code, int32_t size, int32_t version, int32_t pc, scriptDecodedOp& op,
                  uint8_t kindFF) {
  scriptInstruction in;
  if (!ReadInstruction<Op>(code, size, version, pc, in) || in.address < 0 || in.address >= size ||
      !OperandRecord(in.a, op.aKind, op.a) || !OperandRecord(in.b, op.bKind, op.b))
    return;
  op.next = in.next;
  op.target = in.address;
  if (op.aKind == vmFrame && op.bKind == vmFrame) op.kind = kindFF;
  else if (op.aKind == vmFrame && op.bKind == vmConstant) op.kind = kindFF + 1;
  else op.kind = kindFF + 2;
}

// The record of the instruction at pc (vmStep when a record cannot say it).
void DecodeAt(const script& s, int32_t pc, scriptDecodedOp& op) {
  const uint8_t* code = s.code.data();
  const int32_t size = static_cast<int32_t>(s.code.size());
  const int32_t version = s.version;
  op = scriptDecodedOp();
  op.kind = vmStep;
  op.next = pc + 1;
  scriptInstruction in;
  switch (code[pc] & scriptOpcodeMask) {
    case scriptOpRet: op.kind = vmRet; break;
    case scriptOpNop: op.kind = vmNop; break;
    case scriptOpPop: op.kind = vmPop; break;
    case scriptOpPush:
      if (ReadInstruction<scriptOpPush>(code, size, version, pc, in) && OperandRecord(in.a, op.aKind, op.a)) {
        op.kind = vmPush;
        op.next = in.next;
      }
      break;
    case scriptOpCall:
    case scriptOpJmp: {
      const bool call = (code[pc] & scriptOpcodeMask) == scriptOpCall;
      const bool read = call ? ReadInstruction<scriptOpCall>(code, size, version, pc, in)
                             : ReadInstruction<scriptOpJmp>(code, size, version, pc, in);
      if (read && in.address >= 0 && in.address < size) {
        op.kind = call ? vmCall : vmJmp;
        op.next = in.next;
        op.target = in.address;
      }
      break;
    }
#define VM_DECODE_ARITHMETIC(n) \
  case scriptOp##n: DecodeArithmetic<scriptOp##n>(code, size, version, pc, op, vm##n##CF); break;
      VM_ARITHMETIC(VM_DECODE_ARITHMETIC)
#define VM_DECODE_BRANCH(n) \
  case scriptOp##n: DecodeBranch<scriptOp##n>(code, size, version, pc, op, vm##n##FF); break;
      VM_BRANCHES(VM_DECODE_BRANCH)
    default: break;
  }
}

// Code above this size is not decoded (its records would take 32 bytes per
// byte of code): it runs through Step alone, as fast as before decoding.
// Real scripts are a few kilobytes.
constexpr size_t decodedCodeBytesMax = size_t(1) << 20;

// Runs a thread from pc through Step alone.
__attribute__((noinline)) void RunSteps(vmRun& r, int32_t pc) {
  while (pc >= 0 && r.t) pc = Step(r, pc);
}

// The decoded form of a script's code, made at its first run and again
// after the code was read anew; none for code too large to decode.
std::shared_ptr<scriptDecoded> DecodedFor(script& s) {
  if (s.code.size() > decodedCodeBytesMax) return nullptr;
  if (!s.decoded) {
    s.decoded = std::make_shared<scriptDecoded>();
    s.decoded->size = static_cast<int32_t>(s.code.size());
    s.decoded->ops.resize(s.code.size() + 1);
    s.decoded->ops.back().kind = vmEnd;
  }
  return s.decoded;
}

// Whether a branch on two integers is taken.
template <uint8_t Op>
SCRIPT_VM_INLINE bool Holds(int32_t a, int32_t b) {
  if constexpr (Op == scriptOpJne) return a != b;
  else if constexpr (Op == scriptOpJe) return a == b;
  else if constexpr (Op == scriptOpJge) return a >= b;
  else if constexpr (Op == scriptOpJl) return a < b;
  else if constexpr (Op == scriptOpJg) return a > b;
  else return a <= b;  // JLE
}

// Threaded dispatch (computed goto) where the compiler has it; a switch
// otherwise, or when SCRIPT_VM_SWITCH is defined (the tests build both).
#if defined(__GNUC__) && !defined(SCRIPT_VM_SWITCH)
#define SCRIPT_VM_THREADED 1
#else
#define SCRIPT_VM_THREADED 0
#endif
// g++ merges the dispatch at the end of the records into one shared jump
// unless told not to; each record keeping its own dispatch is what makes the
// threading pay.
#if SCRIPT_VM_THREADED && !defined(__clang__)
#define SCRIPT_VM_LOOP __attribute__((optimize("no-crossjumping", "no-gcse")))
#else
#define SCRIPT_VM_LOOP
#endif

// Runs a thread from pc on the decoded form until it ends, waits or faults.
// The loop keeps the stack, its length and the frame base in locals, taken
// again by the records that change them and after every Step.
SCRIPT_VM_LOOP void RunDecoded(vmRun& r, int32_t pc) {
  using namespace scriptModule;
  // The thread, its run state and the script are reached through r, which
  // leaves the registers to the loop's own values.
  std::shared_ptr<scriptDecoded> decoded = DecodedFor(r.s);
  if (!decoded) return RunSteps(r, pc);
  scriptDecodedOp* ops = decoded->ops.data();
  scriptValue* stack = r.t->stack.data();
  uint64_t count = r.t->stack.size();
  int64_t base = r.t->frameBase;
  // The integer constant of a generic record's operand.
  scriptValue constantA, constantB;
  const scriptDecodedOp* op = nullptr;

#define VM_STACK_AGAIN() (stack = r.t->stack.data(), count = r.t->stack.size())
  // The stack entry of a frame operand, or Step when it lies outside.
#define VM_FRAME_SLOT(var, offset)                                 \
  const uint64_t var##At = static_cast<uint64_t>(base + (offset)); \
  if (var##At >= count) goto step;                                 \
  scriptValue& var = stack[var##At]
  // Any operand of a generic record.
#define VM_OPERAND(var, kind, value, constant)                                              \
  scriptValue* var;                                                                         \
  if ((kind) == vmConstant) {                                                               \
    (constant).integer = (value);                                                           \
    var = &(constant);                                                                      \
  } else {                                                                                  \
    const uint64_t var##At = static_cast<uint64_t>((kind) == vmFrame ? base + (value) : (value)); \
    if (var##At >= count) goto step;                                                        \
    var = stack + var##At;                                                                  \
  }
  // A jump taken or a call: one unit of the budget.
#define VM_SPEND() \
  if (--r.budget < 0) goto spent
#if SCRIPT_VM_THREADED
  static const void* const labels[vmKinds] = {
      &&vm_vmUndecoded, &&vm_vmEnd, &&vm_vmStep, &&vm_vmRet, &&vm_vmNop, &&vm_vmPop, &&vm_vmPush, &&vm_vmCall,
      &&vm_vmJmp,
#define VM_ARITHMETIC_LABELS(n) &&vm_vm##n##CF, &&vm_vm##n##FF, &&vm_vm##n##G,
      VM_ARITHMETIC(VM_ARITHMETIC_LABELS)
#define VM_BRANCH_LABELS(n) &&vm_vm##n##FF, &&vm_vm##n##FC, &&vm_vm##n##G,
      VM_BRANCHES(VM_BRANCH_LABELS)};
  // A new form: every record decodes itself when first reached.
#define VM_HANDLERS_SET()                                                                  \
  if (!decoded->handlers) {                                                                \
    for (scriptDecodedOp& record : decoded->ops) record.handler = labels[record.kind];     \
    decoded->handlers = true;                                                              \
  }
#define VM_CASE(k) \
  case k:          \
  vm_##k
#define VM_GO(index)        \
  op = ops + (index);       \
  goto* op->handler
#else
#define VM_HANDLERS_SET()
#define VM_CASE(k) case k
#define VM_GO(index)  \
  op = ops + (index); \
  goto dispatch
#endif

  VM_HANDLERS_SET();
  if (pc < 0 || pc > decoded->size) goto done;
  op = ops + pc;
#if !SCRIPT_VM_THREADED
dispatch:
#endif
  switch (op->kind) {
    VM_CASE(vmUndecoded) : {
      const int32_t at = static_cast<int32_t>(op - ops);
      DecodeAt(r.s, at, ops[at]);
#if SCRIPT_VM_THREADED
      ops[at].handler = labels[ops[at].kind];
#endif
      VM_GO(at);
    }
    VM_CASE(vmEnd) : goto done;
    VM_CASE(vmStep) : goto step;
    VM_CASE(vmNop) : VM_GO(op->next);
    VM_CASE(vmRet) : {
      if (r.run.jumpList.empty()) goto done;  // the thread ends
      const scriptCallFrame frame = r.run.jumpList.back();
      r.run.jumpList.pop_back();
      base = r.t->frameBase = frame.savedBase;
      if (static_cast<uint32_t>(frame.returnAddress) >= static_cast<uint32_t>(decoded->size)) goto done;
      VM_GO(frame.returnAddress);
    }
    VM_CASE(vmPop) : {
      if (count == 0 || !stack[count - 1].text.empty()) goto step;
      r.t->stack.pop_back();
      --count;
      VM_GO(op->next);
    }
    VM_CASE(vmPush) : {
      VM_OPERAND(a, op->aKind, op->a, constantA);
      if (!a->text.empty() || count >= static_cast<uint64_t>(Limits().stackValues)) goto step;
      // Copy first: the entry may move when the stack grows.
      const int32_t type = a->type, integer = a->integer;
      const uint8_t boolean = a->boolean;
      scriptValue& pushed = r.t->stack.emplace_back();
      pushed.type = type;
      pushed.integer = integer;
      pushed.boolean = boolean;
      VM_STACK_AGAIN();
      VM_GO(op->next);
    }
    VM_CASE(vmCall) : {
      if (r.run.jumpList.size() >= static_cast<size_t>(Limits().callDepth)) goto step;
      r.run.jumpList.push_back({op->next, r.t->frameBase});
      base = r.t->frameBase = static_cast<int32_t>(count);
      VM_SPEND();
      VM_GO(op->target);
    }
    VM_CASE(vmJmp) : {
      VM_SPEND();
      VM_GO(op->target);
    }
    // Arithmetic: B keeps its type, so MOV of an integer into an integer sets
    // the integer and the boolean byte, and leaves texts to Step.
#define VM_ARITHMETIC_SET(n, b, a)                                   \
  if constexpr (scriptOp##n == scriptOpMov) {                        \
    if (!(b).text.empty() || !(a).text.empty()) goto step;           \
    (b).integer = (a).integer;                                       \
    (b).boolean = (a).boolean;                                       \
  } else {                                                           \
    (b).integer = IntegerOp(scriptOp##n, (b).integer, (a).integer);  \
  }
#define VM_ARITHMETIC_CASES(n)                                               \
  VM_CASE(vm##n##CF) : {                                                     \
    VM_FRAME_SLOT(b, op->b);                                                 \
    if (b.type != scriptValueInteger) goto step;                             \
    if constexpr (scriptOp##n == scriptOpMov) {                              \
      if (!b.text.empty()) goto step;                                        \
      b.integer = op->a;                                                     \
      b.boolean = 0;                                                         \
    } else {                                                                 \
      b.integer = IntegerOp(scriptOp##n, b.integer, op->a);                  \
    }                                                                        \
    VM_GO(op->next);                                                         \
  }                                                                          \
  VM_CASE(vm##n##FF) : {                                                     \
    VM_FRAME_SLOT(a, op->a);                                                 \
    VM_FRAME_SLOT(b, op->b);                                                 \
    if (a.type != scriptValueInteger || b.type != scriptValueInteger) goto step; \
    VM_ARITHMETIC_SET(n, b, a)                                               \
    VM_GO(op->next);                                                         \
  }                                                                          \
  VM_CASE(vm##n##G) : {                                                      \
    VM_OPERAND(a, op->aKind, op->a, constantA);                              \
    VM_OPERAND(b, op->bKind, op->b, constantB);                              \
    if (a->type != scriptValueInteger || b->type != scriptValueInteger) goto step; \
    VM_ARITHMETIC_SET(n, *b, *a)                                             \
    VM_GO(op->next);                                                         \
  }
    VM_ARITHMETIC(VM_ARITHMETIC_CASES)
#define VM_BRANCH_TAKE(n, x, y)          \
  if (Holds<scriptOp##n>((x), (y))) {    \
    VM_SPEND();                          \
    VM_GO(op->target);                   \
  }                                      \
  VM_GO(op->next);
#define VM_BRANCH_CASES(n)                                                   \
  VM_CASE(vm##n##FF) : {                                                     \
    VM_FRAME_SLOT(a, op->a);                                                 \
    VM_FRAME_SLOT(b, op->b);                                                 \
    if (a.type != scriptValueInteger || b.type != scriptValueInteger) goto step; \
    VM_BRANCH_TAKE(n, a.integer, b.integer)                                  \
  }                                                                          \
  VM_CASE(vm##n##FC) : {                                                     \
    VM_FRAME_SLOT(a, op->a);                                                 \
    if (a.type != scriptValueInteger) goto step;                             \
    VM_BRANCH_TAKE(n, a.integer, op->b)                                      \
  }                                                                          \
  VM_CASE(vm##n##G) : {                                                      \
    VM_OPERAND(a, op->aKind, op->a, constantA);                              \
    VM_OPERAND(b, op->bKind, op->b, constantB);                              \
    if (a->type != scriptValueInteger || b->type != scriptValueInteger) goto step; \
    VM_BRANCH_TAKE(n, a->integer, b->integer)                                \
  }
    VM_BRANCHES(VM_BRANCH_CASES)
    default: goto step;
  }

spent:
  Passed(r.s, r.id, Limits().instructions, " instructions in one run");
  goto done;

step:
  // The instruction through Step, then everything it may have changed: the
  // thread (gone, moved, waiting), its stack and base, the code.
  pc = Step(r, static_cast<int32_t>(op - ops));
  if (!r.t || pc < 0) goto done;
  VM_STACK_AGAIN();
  base = r.t->frameBase;
  if (r.s.decoded != decoded) {
    decoded = DecodedFor(r.s);
    if (!decoded) {
      RunSteps(r, pc);
      goto done;
    }
    ops = decoded->ops.data();
    VM_HANDLERS_SET();
  }
  if (pc > decoded->size) goto done;
  VM_GO(pc);

done:;
#undef VM_STACK_AGAIN
#undef VM_HANDLERS_SET
#undef VM_FRAME_SLOT
#undef VM_OPERAND
#undef VM_SPEND
#undef VM_CASE
#undef VM_GO
#undef VM_ARITHMETIC_SET
#undef VM_BRANCH_TAKE
}

}  // namespace

namespace scriptModule {

bool StatePaused() { return StateIsPaused(); }

void ThreadExecute(script& s, int32_t threadPosition, int32_t pc, scriptRunData run) {
  if (threadPosition < 0 || threadPosition >= static_cast<int32_t>(s.threads.size())) return;
  scriptThread* t = &s.threads[threadPosition];
  if (t->waiting) return;
  t->running = 1;
  const threadID id = t->id;
  BusyEnter(s);
  vmRun r{s, t, threadPosition, id, run, Limits().instructions, {}, {}};
  RunDecoded(r, pc);
  t = r.t;
  if (t && !t->waiting) t->running = 0;
  BusyLeave(s);
}

}  // namespace scriptModule
