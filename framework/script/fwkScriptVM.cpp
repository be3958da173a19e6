// fwkScriptVM: the bytecode interpreter and the script threads.
//
// One loop (ThreadExecute) decodes and executes instructions until the thread
// ends, waits or faults; it holds the dispatch and nothing else, one case per
// opcode. Decoding reads through a bounds-checked cursor over the code: every
// field is checked against the bytes left before it is read. An operand is
// fetched as a pointer: to its stack entry for a variable, or to one of two
// scratch values that the loop owns and refills for an immediate, so that
// decoding allocates nothing (a string immediate reuses the scratch text's
// storage). Integer operands of integer entries, the common case, take a
// short path; everything else goes through the one conversion table
// (fwkScriptParameter.h). A fault sets the PC to -1 and nothing else: the
// thread stops silently with its stack as it was. Arithmetic on integers is
// done in unsigned 32-bit so that it wraps without undefined behaviour; the
// minimum integer divided by -1 gives itself and MOD gives 0.
//
// Instructions that call out (CALLAPP, CALLSYS) may load or unload scripts,
// resume other threads or add threads, so after each of them the loop finds
// its thread again by id, and it stops when its script was unloaded; the
// script itself stays allocated until the loop leaves (BusyEnter/BusyLeave).
// FORK adds a thread, so the loop takes its thread's address again after it.
// The code, its size and the format version are taken again after a call out
// too (a routine may read a file into the script).
#include <bit>
#include <cstring>

#include "fwkScriptInternal.h"
#include "fwkState.h"
#include "fwkUtilities.h"

namespace {

// The decoding helpers are inlined into the loop so that the cursor stays in
// registers; a routine that is not inlined gets a copy of the cursor.
#define SCRIPT_VM_INLINE inline __attribute__((always_inline))

// Bounds-checked reading of the code.
struct codeCursor {
  const uint8_t* code;
  int32_t size;
  int32_t pc;

  SCRIPT_VM_INLINE bool U8(uint8_t& v) {
    if (pc < 0 || pc >= size) return false;
    v = code[pc++];
    return true;
  }
  SCRIPT_VM_INLINE bool U16(uint16_t& v) {
    if (pc < 0 || size - pc < 2) return false;
    v = static_cast<uint16_t>(code[pc] | (code[pc + 1] << 8));
    pc += 2;
    return true;
  }
  SCRIPT_VM_INLINE bool I32(int32_t& v) {
    if (pc < 0 || size - pc < 4) return false;
    v = I32At(pc);
    pc += 4;
    return true;
  }
  // Little-endian i32 at an offset the caller has checked: one load.
  SCRIPT_VM_INLINE int32_t I32At(int32_t at) const {
    uint32_t u;
    std::memcpy(&u, code + at, sizeof u);
    if constexpr (std::endian::native == std::endian::big) u = __builtin_bswap32(u);
    return static_cast<int32_t>(u);
  }
  SCRIPT_VM_INLINE bool Address(int32_t& v) { return I32(v) && v >= 0 && v < size; }
};

SCRIPT_VM_INLINE bool StackIndex(const scriptThread& t, uint8_t mode, int32_t n, int32_t& index) {
  int64_t i = n;
  if (mode == scriptVarAboveBase) i = static_cast<int64_t>(t.frameBase) + n;
  else if (mode == scriptVarBelowBase) i = static_cast<int64_t>(t.frameBase) - n;
  if (i < 0 || i >= static_cast<int64_t>(t.stack.size())) return false;
  index = static_cast<int32_t>(i);
  return true;
}

// A variable: mode byte and i32, five bytes checked at once.
SCRIPT_VM_INLINE bool ReadVariable(codeCursor& c, const scriptThread& t, int32_t& index) {
  if (c.pc < 0 || c.size - c.pc < 5) return false;
  const uint8_t mode = c.code[c.pc];
  const int32_t n = c.I32At(c.pc + 1);
  c.pc += 5;
  return StackIndex(t, mode, n, index);
}

// Copies a value field by field, leaving the text alone when both are empty
// (the same result as assignment without touching the string).
SCRIPT_VM_INLINE void CopyValue(scriptValue& to, const scriptValue& from) {
  to.type = from.type;
  to.integer = from.integer;
  to.boolean = from.boolean;
  if (!from.text.empty() || !to.text.empty()) to.text = from.text;
}

// Immediates other than integers: booleans (0 or 1, anything else faults) and
// strings (u8 length before version 9, u16 from 9). The scratch ends as a
// fresh value of that kind would be.
bool ReadOtherImmediate(codeCursor& c, uint8_t type, int32_t version, scriptValue& scratch) {
  if (type == scriptImmBoolean) {
    uint8_t v;
    if (!c.U8(v) || v > 1) return false;
    scratch.type = scriptValueBoolean;
    scratch.integer = 0;
    scratch.boolean = v;
    scratch.text.clear();
    return true;
  }
  if (type != scriptImmString) return false;
  int32_t length;
  if (version < 9) {
    uint8_t l;
    if (!c.U8(l)) return false;
    length = l;
  } else {
    uint16_t l;
    if (!c.U16(l)) return false;
    length = l;
  }
  if (c.size - c.pc < length) return false;
  scratch.type = scriptValueString;
  scratch.integer = 0;
  scratch.boolean = 0;
  scratch.text.assign(reinterpret_cast<const char*>(c.code + c.pc), static_cast<size_t>(length));
  c.pc += length;
  return true;
}

// The value of an operand: its stack entry, or the immediate decoded into
// scratch. None on a fault.
SCRIPT_VM_INLINE const scriptValue* Fetch(codeCursor& c, bool isVariable, const scriptThread& t,
                                          int32_t version, scriptValue& scratch) {
  if (isVariable) {
    int32_t index;
    if (!ReadVariable(c, t, index)) return nullptr;
    return &t.stack[index];
  }
  uint8_t type;
  if (!c.U8(type)) return nullptr;
  if (type == scriptImmInteger) {
    int32_t v;
    if (!c.I32(v)) return nullptr;
    scratch.type = scriptValueInteger;
    scratch.integer = v;
    scratch.boolean = 0;
    if (!scratch.text.empty()) scratch.text.clear();
    return &scratch;
  }
  codeCursor rest = c;
  if (!ReadOtherImmediate(rest, type, version, scratch)) return nullptr;
  c = rest;
  return &scratch;
}

// Index operand of an indexed attribute.
bool ReadIndex(codeCursor& c, const scriptThread& t, int32_t& result) {
  uint8_t mode;
  int32_t n;
  if (!c.U8(mode) || !c.I32(n)) return false;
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

// A conditional jump: the next PC, -1 on a fault.
template <uint8_t Op>
SCRIPT_VM_INLINE int32_t ConditionalJump(codeCursor& c, uint8_t byte, const scriptThread& t, int32_t version,
                               scriptValue& scratchA, scriptValue& scratchB) {
  const scriptValue* a = Fetch(c, (byte & scriptOperandAVariable) != 0, t, version, scratchA);
  if (!a) return -1;
  const scriptValue* b = Fetch(c, (byte & scriptOperandBVariable) != 0, t, version, scratchB);
  int32_t address;
  if (!b || !c.Address(address)) return -1;
  int order;
  if (a->type == scriptValueInteger && b->type == scriptValueInteger)
    order = (a->integer > b->integer) - (a->integer < b->integer);
  else
    order = Compare(*a, *b);
  return JumpTaken<Op>(order) ? address : c.pc;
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

// MOV to MOD: A, then B, which must be a variable. The next PC, -1 on a fault.
template <uint8_t Op>
SCRIPT_VM_INLINE int32_t Arithmetic(codeCursor& c, uint8_t byte, scriptThread& t, int32_t version, scriptValue& scratch) {
  if (!(byte & scriptOperandBVariable)) return -1;
  const scriptValue* a = Fetch(c, (byte & scriptOperandAVariable) != 0, t, version, scratch);
  int32_t bi;
  if (!a || !ReadVariable(c, t, bi)) return -1;
  scriptValue& b = t.stack[bi];
  if (b.type == scriptValueInteger && a->type == scriptValueInteger) {
    b.integer = Op == scriptOpMov ? a->integer : IntegerOp(Op, b.integer, a->integer);
    if constexpr (Op == scriptOpMov) {
      b.boolean = a->boolean;
      if (!a->text.empty() || !b.text.empty()) b.text = a->text;
    }
  } else if (Op == scriptOpMov) {
    Move(b, *a);
  } else {
    Combine(Op, b, *a);
  }
  return c.pc;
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

  const uint8_t* code = s.code.data();
  int32_t size = static_cast<int32_t>(s.code.size());
  int32_t version = s.version;
  // Where immediates of operands A and B are decoded.
  scriptValue scratchA, scratchB;

  while (pc >= 0 && pc < size) {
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
        int32_t address;
        if (!c.Address(address)) break;
        run.jumpList.push_back({c.pc, t->frameBase});
        t->frameBase = static_cast<int32_t>(t->stack.size());
        pc = address;
        break;
      }
      case scriptOpNot: {
        int32_t index;
        if (!(byte & scriptOperandAVariable) || !ReadVariable(c, *t, index)) break;
        scriptValue& a = t->stack[index];
        if (a.type == scriptValueInteger) a.integer = Wrap(~static_cast<uint32_t>(a.integer));
        else if (a.type == scriptValueBoolean) a.boolean = a.boolean ? 0 : 1;
        else if (a.type == scriptValueString) a.text = ScriptTextToBoolean(a.text) ? "FALSE" : "TRUE";
        pc = c.pc;
        break;
      }
      case scriptOpJmp: {
        int32_t address;
        if (c.Address(address)) pc = address;
        break;
      }
      case scriptOpJne: pc = ConditionalJump<scriptOpJne>(c, byte, *t, version, scratchA, scratchB); break;
      case scriptOpJe: pc = ConditionalJump<scriptOpJe>(c, byte, *t, version, scratchA, scratchB); break;
      case scriptOpJge: pc = ConditionalJump<scriptOpJge>(c, byte, *t, version, scratchA, scratchB); break;
      case scriptOpJl: pc = ConditionalJump<scriptOpJl>(c, byte, *t, version, scratchA, scratchB); break;
      case scriptOpJg: pc = ConditionalJump<scriptOpJg>(c, byte, *t, version, scratchA, scratchB); break;
      case scriptOpJle: pc = ConditionalJump<scriptOpJle>(c, byte, *t, version, scratchA, scratchB); break;
      case scriptOpMov: pc = Arithmetic<scriptOpMov>(c, byte, *t, version, scratchA); break;
      case scriptOpAdd: pc = Arithmetic<scriptOpAdd>(c, byte, *t, version, scratchA); break;
      case scriptOpSub: pc = Arithmetic<scriptOpSub>(c, byte, *t, version, scratchA); break;
      case scriptOpAnd: pc = Arithmetic<scriptOpAnd>(c, byte, *t, version, scratchA); break;
      case scriptOpOr: pc = Arithmetic<scriptOpOr>(c, byte, *t, version, scratchA); break;
      case scriptOpMul: pc = Arithmetic<scriptOpMul>(c, byte, *t, version, scratchA); break;
      case scriptOpDiv: pc = Arithmetic<scriptOpDiv>(c, byte, *t, version, scratchA); break;
      case scriptOpMod: pc = Arithmetic<scriptOpMod>(c, byte, *t, version, scratchA); break;
      case scriptOpPush: {
        const scriptValue* a = Fetch(c, (byte & scriptOperandAVariable) != 0, *t, version, scratchA);
        if (!a) break;
        // Copy first: the entry may move when the stack grows.
        scriptValue copy;
        CopyValue(copy, *a);
        t->stack.push_back(std::move(copy));
        pc = c.pc;
        break;
      }
      case scriptOpPop:
        if (t->stack.empty()) break;
        t->stack.pop_back();
        pc = c.pc;
        break;
      case scriptOpCallApp:
      case scriptOpCallSys: {
        uint16_t number;
        if (!c.U16(number)) break;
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
        code = s.code.data();
        size = static_cast<int32_t>(s.code.size());
        version = s.version;
        if (result == 1 && !t->waiting) pc = next;
        break;
      }
      case scriptOpSetProp:
      case scriptOpGetProp: {
        uint16_t objectIndex;
        uint8_t attribute;
        if (!c.U16(objectIndex) || !c.U8(attribute) || objectIndex >= s.objects.size()) break;
        TScriptObject* object = s.objects[objectIndex].get();
        const bool indexed = op == scriptOpSetProp ? object->AttributeIsIndexedSet(attribute)
                                                   : object->AttributeIsIndexedGet(attribute);
        int32_t index = 0;
        codeCursor rest = c;
        if (indexed && !ReadIndex(rest, *t, index)) break;
        c = rest;
        if (op == scriptOpSetProp) {
          const scriptValue* a = Fetch(c, (byte & scriptOperandAVariable) != 0, *t, version, scratchA);
          if (!a) break;
          TScriptParameter value = ScriptParameterObjectCreate(*a);
          if (indexed) object->AttributeSetIndexed(attribute, index, &value);
          else object->AttributeSet(attribute, &value);
        } else {
          std::optional<TScriptParameter> value =
              indexed ? object->AttributeGetIndexed(attribute, index) : object->AttributeGet(attribute);
          if (!value) break;
          t->stack.push_back(ScriptParameterFromObject(&*value));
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
        int32_t address;
        if (!c.I32(address)) break;
        const bool valid = address >= 0 && address < c.size;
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
        copy.frameBase = t->frameBase;
        s.threads.push_back(std::move(copy));
        t = &s.threads[threadPosition];
        if (valid) pc = address;
        break;
      }
      default: break;  // undefined opcodes end the thread
    }
    if (!t) break;
  }

  if (t && !t->waiting) t->running = 0;
  BusyLeave(s);
}

}  // namespace scriptModule
