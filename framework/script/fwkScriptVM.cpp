// fwkScriptVM: the bytecode interpreter and the script threads.
//
// One loop (ThreadExecute) decodes and executes instructions until the thread
// ends, waits or faults. Decoding reads through a bounds-checked cursor over
// the code; operands are fetched into a small record that either points at a
// stack entry or holds an immediate. A fault sets the PC to -1 and nothing
// else: the thread stops silently with its stack as it was. Arithmetic on
// integers is done in unsigned 32-bit so that it wraps without undefined
// behaviour; the minimum integer divided by -1 gives itself and MOD gives 0.
//
// Instructions that call out (CALLAPP, CALLSYS) may load or unload scripts,
// resume other threads or add threads, so after each of them the loop finds
// its thread again by id, and it stops when its script was unloaded; the
// script itself stays allocated until the loop leaves (BusyEnter/BusyLeave).
#include <cstring>

#include "fwkScriptInternal.h"
#include "fwkState.h"
#include "fwkUtilities.h"

namespace {

// Bounds-checked reading of the code.
struct codeCursor {
  const uint8_t* code;
  int32_t size;
  int32_t pc;

  bool U8(uint8_t& v) {
    if (pc < 0 || pc >= size) return false;
    v = code[pc++];
    return true;
  }
  bool U16(uint16_t& v) {
    if (pc < 0 || size - pc < 2) return false;
    v = static_cast<uint16_t>(code[pc] | (code[pc + 1] << 8));
    pc += 2;
    return true;
  }
  bool I32(int32_t& v) {
    if (pc < 0 || size - pc < 4) return false;
    uint32_t u = static_cast<uint32_t>(code[pc]) | (static_cast<uint32_t>(code[pc + 1]) << 8) |
                 (static_cast<uint32_t>(code[pc + 2]) << 16) | (static_cast<uint32_t>(code[pc + 3]) << 24);
    v = static_cast<int32_t>(u);
    pc += 4;
    return true;
  }
  bool Address(int32_t& v) { return I32(v) && v >= 0 && v < size; }
};

// An operand: a stack entry (index >= 0) or the immediate held here.
struct operand {
  int32_t index = -1;
  scriptValue immediate;
  const scriptValue* value = nullptr;
};

bool StackIndex(const scriptThread& t, uint8_t mode, int32_t n, int32_t& index) {
  int64_t i = n;
  if (mode == scriptVarAboveBase) i = static_cast<int64_t>(t.frameBase) + n;
  else if (mode == scriptVarBelowBase) i = static_cast<int64_t>(t.frameBase) - n;
  if (i < 0 || i >= static_cast<int64_t>(t.stack.size())) return false;
  index = static_cast<int32_t>(i);
  return true;
}

bool ReadVariable(codeCursor& c, const scriptThread& t, int32_t& index) {
  uint8_t mode;
  int32_t n;
  return c.U8(mode) && c.I32(n) && StackIndex(t, mode, n, index);
}

bool ReadOperand(codeCursor& c, bool isVariable, const scriptThread& t, int32_t version, operand& op) {
  if (isVariable) {
    if (!ReadVariable(c, t, op.index)) return false;
    op.value = &t.stack[op.index];
    return true;
  }
  uint8_t type;
  if (!c.U8(type)) return false;
  op.index = -1;
  switch (type) {
    case scriptImmInteger: {
      int32_t v;
      if (!c.I32(v)) return false;
      op.immediate.type = scriptValueInteger;
      op.immediate.integer = v;
      break;
    }
    case scriptImmBoolean: {
      uint8_t v;
      if (!c.U8(v) || v > 1) return false;
      op.immediate.type = scriptValueBoolean;
      op.immediate.boolean = v;
      break;
    }
    case scriptImmString: {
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
      op.immediate.type = scriptValueString;
      op.immediate.text.assign(reinterpret_cast<const char*>(c.code + c.pc), static_cast<size_t>(length));
      c.pc += length;
      break;
    }
    default: return false;
  }
  op.value = &op.immediate;
  return true;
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

int32_t IntegerOp(uint8_t op, int32_t b, int32_t a) {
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

void StringOp(uint8_t op, std::string& b, const scriptValue& a) {
  switch (op) {
    case scriptOpAdd: b += ScriptValueToString(a); break;
    case scriptOpSub: StringSub(b, a); break;
    case scriptOpAnd: b = (ScriptTextToBoolean(b) && ScriptValueToBoolean(a)) ? "TRUE" : "FALSE"; break;
    case scriptOpOr: b = (ScriptTextToBoolean(b) || ScriptValueToBoolean(a)) ? "TRUE" : "FALSE"; break;
    default: b.clear(); break;  // MUL, DIV, MOD
  }
}

// The integer of a value: the common case without a call.
inline int32_t AsInteger(const scriptValue& v) {
  return v.type == scriptValueInteger ? v.integer : ScriptValueToInteger(v);
}

// -1, 0 or 1 comparing a with b converted to a's type.
int Compare(const scriptValue& a, const scriptValue& b) {
  if (a.type == scriptValueInteger) {
    int32_t x = a.integer, y = AsInteger(b);
    return (x > y) - (x < y);
  }
  switch (a.type) {
    case scriptValueBoolean: {
      int x = a.boolean ? 1 : 0, y = ScriptValueToBoolean(b) ? 1 : 0;
      return (x > y) - (x < y);
    }
    case scriptValueString: {
      int r = UtilCompareOrdinal(a.text, ScriptValueToString(b));
      return (r > 0) - (r < 0);
    }
    default: {
      int32_t x = ScriptValueToInteger(a), y = ScriptValueToInteger(b);
      return (x > y) - (x < y);
    }
  }
}

bool JumpTaken(uint8_t op, int c) {
  switch (op) {
    case scriptOpJne: return c != 0;
    case scriptOpJe: return c == 0;
    case scriptOpJge: return c >= 0;
    case scriptOpJl: return c < 0;
    case scriptOpJg: return c > 0;
    default: return c <= 0;  // JLE
  }
}

void Move(scriptValue& b, const scriptValue& a) {
  if (a.type == b.type) {
    if (&a != &b) b = a;
    return;
  }
  switch (b.type) {
    case scriptValueInteger: b.integer = ScriptValueToInteger(a); break;
    case scriptValueBoolean: b.boolean = ScriptValueToBoolean(a) ? 1 : 0; break;
    case scriptValueString: b.text = ScriptValueToString(a); break;
    default: break;
  }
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

  while (pc >= 0) {
    // The code never changes while a script is loaded, but re-read it in case
    // a call out replaced the thread list.
    codeCursor c{s.code.data(), static_cast<int32_t>(s.code.size()), pc};
    if (pc >= c.size || t->waiting) break;
    uint8_t byte;
    c.U8(byte);
    const uint8_t op = byte & scriptOpcodeMask;
    run.opcode = op;
    run.aIsVariable = (byte & scriptOperandAVariable) != 0;
    run.bIsVariable = (byte & scriptOperandBVariable) != 0;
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
        if (!run.aIsVariable || !ReadVariable(c, *t, index)) break;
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
      case scriptOpJne:
      case scriptOpJe:
      case scriptOpJge:
      case scriptOpJl:
      case scriptOpJg:
      case scriptOpJle: {
        operand a, b;
        int32_t address;
        if (!ReadOperand(c, run.aIsVariable, *t, s.version, a) ||
            !ReadOperand(c, run.bIsVariable, *t, s.version, b) || !c.Address(address))
          break;
        pc = JumpTaken(op, Compare(*a.value, *b.value)) ? address : c.pc;
        break;
      }
      case scriptOpMov:
      case scriptOpAdd:
      case scriptOpSub:
      case scriptOpAnd:
      case scriptOpOr:
      case scriptOpMul:
      case scriptOpDiv:
      case scriptOpMod: {
        operand a;
        int32_t bi;
        if (!run.bIsVariable || !ReadOperand(c, run.aIsVariable, *t, s.version, a) ||
            !ReadVariable(c, *t, bi))
          break;
        scriptValue& b = t->stack[bi];
        if (op == scriptOpMov) {
          Move(b, *a.value);
        } else if (a.value == &b) {
          // A and B name the same entry: work on a copy of A.
          scriptValue copy = b;
          if (b.type == scriptValueInteger) b.integer = IntegerOp(op, b.integer, ScriptValueToInteger(copy));
          else if (b.type == scriptValueBoolean) b.boolean = BooleanOp(op, b.boolean != 0, copy) ? 1 : 0;
          else if (b.type == scriptValueString) StringOp(op, b.text, copy);
        } else {
          if (b.type == scriptValueInteger) b.integer = IntegerOp(op, b.integer, AsInteger(*a.value));
          else if (b.type == scriptValueBoolean) b.boolean = BooleanOp(op, b.boolean != 0, *a.value) ? 1 : 0;
          else if (b.type == scriptValueString) StringOp(op, b.text, *a.value);
        }
        pc = c.pc;
        break;
      }
      case scriptOpPush: {
        operand a;
        if (!ReadOperand(c, run.aIsVariable, *t, s.version, a)) break;
        scriptValue copy = *a.value;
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
        if (result == 1) pc = next;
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
        if (indexed && !ReadIndex(c, *t, index)) break;
        if (op == scriptOpSetProp) {
          operand a;
          if (!ReadOperand(c, run.aIsVariable, *t, s.version, a)) break;
          TScriptParameter value = ScriptParameterObjectCreate(*a.value);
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
        t->waiting = 1;
        t->savedPC = c.pc;
        t->savedRun = run;
        pc = c.pc;
        break;
      case scriptOpFork: {
        int32_t address;
        if (!c.I32(address)) break;
        const bool valid = address >= 0 && address < c.size;
        // The address was read (valid or not): the new thread exists either way.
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
