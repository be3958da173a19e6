// fwkScriptCode: the instruction set of compiled scripts, written once.
//
// One table (scriptOpcodeTable, indexed by opcode) gives each opcode its
// mnemonic and the shapes of its operands in code order; every opcode not in
// it is undefined. One decoder reads operands by those shapes from a
// bounds-checked cursor: the interpreter decodes each instruction with the
// shapes fixed at compile time (ScriptOperandsRead<opcode>) and its operands
// resolved as they are read (its own operand sinks), the assembler's writer,
// the disassembler and the tests walk the same table at run time
// (ScriptInstructionDecode). A decoded instruction (scriptInstruction) is a
// plain record that refers to its string immediates by their place in the
// code, so code can also be decoded once into records and run from them.
//
// Encoding. The opcode byte holds the opcode in bits 0 to 5; bit 6 marks
// operand A as a variable reference, bit 7 operand B. A variable is a mode
// byte and an i32 (absolute n for any mode but 1 and 2, base - n for 1,
// base + n for 2). An immediate is a type byte and its value: i32 integer,
// u8 boolean, or a string (u8 length before format version 9, u16 from 9,
// then its bytes). Addresses are i32, routine and built-in numbers u16; a
// property is a u16 object index and a u8 attribute id, followed by an index
// (mode byte and i32) when the object's class makes that attribute indexed.
// Everything is little-endian. Which values are valid (a mode, an address
// inside the code, an index mode) is for the user of the decoder to say: the
// decoder only reads what is there, and fails on what is not.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#define SCRIPT_CODE_INLINE inline __attribute__((always_inline))

// Opcodes. The operand shapes of each are in scriptOpcodeTable below.
enum scriptOpcode : uint8_t {
  scriptOpRet = 0,       // return, or end the thread at the top level
  scriptOpCall = 1,      // push {next, base}; base := stack length
  scriptOpNot = 5,       // complement / negation / "TRUE" "FALSE"
  scriptOpJmp = 10,
  scriptOpJne = 11,      // compare in A's type, B converted
  scriptOpJe = 12,
  scriptOpJge = 13,
  scriptOpJl = 14,
  scriptOpJg = 15,
  scriptOpJle = 16,
  scriptOpMov = 17,      // B := A (converted to B's type); B must be a variable
  scriptOpAdd = 18,      // B := B op A, keeping B's type; B must be a variable
  scriptOpSub = 19,
  scriptOpAnd = 20,
  scriptOpOr = 21,
  scriptOpMul = 22,
  scriptOpDiv = 23,
  scriptOpMod = 24,
  scriptOpPush = 25,     // push a copy of A
  scriptOpPop = 26,      // drop the top; empty stack faults
  scriptOpCallApp = 31,  // native routine by its index in the routine names
  scriptOpCallSys = 32,  // built-in routine 0 to 52
  scriptOpSetProp = 33,  // the attribute := A
  scriptOpGetProp = 34,  // pushes the attribute
  scriptOpNop = 35,
  scriptOpWait = 36,     // suspend until resumed
  scriptOpFork = 37,     // new waiting thread continues after FORK
};
constexpr uint8_t scriptOpcodeMask = 0x3F;
constexpr uint8_t scriptOperandAVariable = 0x40;
constexpr uint8_t scriptOperandBVariable = 0x80;
// Immediate operand type bytes.
enum scriptImmediateType : uint8_t { scriptImmInteger = 0, scriptImmBoolean = 1, scriptImmString = 2 };
// Variable reference modes: absolute n (any other mode), base - n, base + n.
enum scriptVariableMode : uint8_t { scriptVarAbsolute = 0, scriptVarBelowBase = 1, scriptVarAboveBase = 2 };
// Index operand modes.
enum scriptIndexMode : uint8_t {
  scriptIndexStack = 0, scriptIndexBelowBase = 1, scriptIndexAboveBase = 2, scriptIndexImmediate = 3
};

// The shapes an operand can have.
enum scriptOperandShape : uint8_t {
  scriptShapeNone = 0,
  scriptShapeA,          // a value: a variable when bit 6 is set, else an immediate
  scriptShapeAVariable,  // A that must be a variable (bit 6 set)
  scriptShapeB,          // a value: a variable when bit 7 is set, else an immediate
  scriptShapeAddress,    // i32 code address
  scriptShapeNumber,     // u16 routine index or built-in number
  scriptShapeProperty,   // u16 object, u8 attribute, the index when indexed
};
constexpr int32_t scriptOperandsMax = 3;

struct scriptOpcodeInfo {
  const char* mnemonic;  // lower case; nullptr for an undefined opcode
  scriptOperandShape operands[scriptOperandsMax];
};

namespace scriptCodeDetail {
struct opcodeRow {
  uint8_t opcode;
  scriptOpcodeInfo info;
};
constexpr scriptOperandShape A = scriptShapeA, AV = scriptShapeAVariable, B = scriptShapeB,
                             Addr = scriptShapeAddress, Num = scriptShapeNumber, Prop = scriptShapeProperty;
constexpr opcodeRow opcodeRows[] = {
    {scriptOpRet, {"ret", {}}},
    {scriptOpCall, {"call", {Addr}}},
    {scriptOpNot, {"not", {AV}}},
    {scriptOpJmp, {"jmp", {Addr}}},
    {scriptOpJne, {"jne", {A, B, Addr}}},
    {scriptOpJe, {"je", {A, B, Addr}}},
    {scriptOpJge, {"jge", {A, B, Addr}}},
    {scriptOpJl, {"jl", {A, B, Addr}}},
    {scriptOpJg, {"jg", {A, B, Addr}}},
    {scriptOpJle, {"jle", {A, B, Addr}}},
    {scriptOpMov, {"mov", {A, B}}},
    {scriptOpAdd, {"add", {A, B}}},
    {scriptOpSub, {"sub", {A, B}}},
    {scriptOpAnd, {"and", {A, B}}},
    {scriptOpOr, {"or", {A, B}}},
    {scriptOpMul, {"mul", {A, B}}},
    {scriptOpDiv, {"div", {A, B}}},
    {scriptOpMod, {"mod", {A, B}}},
    {scriptOpPush, {"push", {A}}},
    {scriptOpPop, {"pop", {}}},
    {scriptOpCallApp, {"callapp", {Num}}},
    {scriptOpCallSys, {"callsys", {Num}}},
    {scriptOpSetProp, {"setprop", {Prop, A}}},
    {scriptOpGetProp, {"getprop", {Prop}}},
    {scriptOpNop, {"nop", {}}},
    {scriptOpWait, {"wait", {}}},
    {scriptOpFork, {"fork", {Addr}}},
};
constexpr std::array<scriptOpcodeInfo, scriptOpcodeMask + 1> OpcodeTable() {
  std::array<scriptOpcodeInfo, scriptOpcodeMask + 1> table{};
  for (const opcodeRow& row : opcodeRows) table[row.opcode] = row.info;
  return table;
}
}  // namespace scriptCodeDetail

// Every opcode's descriptor, indexed by opcode (bits 0 to 5 of the byte).
inline constexpr std::array<scriptOpcodeInfo, scriptOpcodeMask + 1> scriptOpcodeTable =
    scriptCodeDetail::OpcodeTable();

// The variable bits an opcode byte may carry: those of the operands it has.
constexpr uint8_t ScriptOpcodeVariableBits(const scriptOpcodeInfo& info) {
  uint8_t bits = 0;
  for (scriptOperandShape shape : info.operands) {
    if (shape == scriptShapeA || shape == scriptShapeAVariable) bits |= scriptOperandAVariable;
    if (shape == scriptShapeB) bits |= scriptOperandBVariable;
  }
  return bits;
}

// Bounds-checked reading of code: every field is checked against the bytes
// left before it is read.
struct scriptCodeCursor {
  const uint8_t* code;
  int32_t size;
  int32_t pc;

  SCRIPT_CODE_INLINE bool U8(uint8_t& v) {
    if (pc < 0 || pc >= size) return false;
    v = code[pc++];
    return true;
  }
  SCRIPT_CODE_INLINE bool U16(uint16_t& v) {
    if (pc < 0 || size - pc < 2) return false;
    v = static_cast<uint16_t>(code[pc] | (code[pc + 1] << 8));
    pc += 2;
    return true;
  }
  SCRIPT_CODE_INLINE bool I32(int32_t& v) {
    if (pc < 0 || size - pc < 4) return false;
    v = I32At(pc);
    pc += 4;
    return true;
  }
  // Little-endian i32 at an offset the caller has checked: one load.
  SCRIPT_CODE_INLINE int32_t I32At(int32_t at) const {
    uint32_t u;
    std::memcpy(&u, code + at, sizeof u);
    if constexpr (std::endian::native == std::endian::big) u = __builtin_bswap32(u);
    return static_cast<int32_t>(u);
  }
};

// One value operand as it stands in the code. It is also the sink that
// ScriptOperandRead hands the fields to.
struct scriptOperand {
  bool variable = false;
  uint8_t mode = 0;         // variable: its mode byte
  uint8_t type = 0;         // immediate: its type byte
  uint8_t boolean = 0;      // boolean immediate: the byte as written
  int32_t n = 0;            // variable: its number; integer immediate: the value
  int32_t textAt = 0;       // string immediate: where its bytes start in the code
  int32_t textLength = 0;

  bool Variable(uint8_t m, int32_t number) {
    variable = true;
    mode = m;
    n = number;
    return true;
  }
  bool Integer(int32_t value) {
    type = scriptImmInteger;
    n = value;
    return true;
  }
  bool Boolean(uint8_t value) {
    type = scriptImmBoolean;
    boolean = value;
    return true;
  }
  bool String(int32_t at, int32_t length) {
    type = scriptImmString;
    textAt = at;
    textLength = length;
    return true;
  }
};

// One instruction as it stands in the code.
struct scriptInstruction {
  uint8_t byte = 0;         // the opcode byte, variable bits included
  uint8_t opcode = 0;
  scriptOperand a;
  scriptOperand b;
  int32_t address = 0;      // address shape
  uint16_t number = 0;      // number shape, or the object of a property
  uint8_t attribute = 0;    // property
  bool indexed = false;     // property: an index follows the attribute
  uint8_t indexMode = 0;
  int32_t index = 0;
  int32_t next = 0;         // the PC after the instruction
};

// Reads a variable (mode byte and i32, five bytes checked at once) or an
// immediate and hands its fields to the sink: Variable(mode, n),
// Integer(value), Boolean(byte as written) or String(offset in the code,
// length), each answering false to fail the read. A type byte other than the
// three fails. The interpreter's sinks resolve the operand as it is read; a
// scriptOperand keeps the fields.
template <class Sink>
SCRIPT_CODE_INLINE bool ScriptOperandRead(scriptCodeCursor& c, bool variable, int32_t version, Sink& sink) {
  if (variable) {
    if (c.pc < 0 || c.size - c.pc < 5) return false;
    const uint8_t mode = c.code[c.pc];
    const int32_t n = c.I32At(c.pc + 1);
    c.pc += 5;
    return sink.Variable(mode, n);
  }
  uint8_t type;
  if (!c.U8(type)) return false;
  if (type == scriptImmInteger) {
    int32_t v;
    return c.I32(v) && sink.Integer(v);
  }
  if (type == scriptImmBoolean) {
    uint8_t v;
    return c.U8(v) && sink.Boolean(v);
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
  const int32_t at = c.pc;
  c.pc += length;
  return sink.String(at, length);
}

// Reads one operand of a shape into an instruction record: scriptInstruction
// or any record with the same fields whose a and b are operand sinks.
// Indexed is called as indexed(object, attribute) for a property and answers
// 1 when an index follows, 0 when not, -1 to fail.
template <scriptOperandShape Shape, class Instruction, class Indexed>
SCRIPT_CODE_INLINE bool ScriptShapeRead(scriptCodeCursor& c, int32_t version, Indexed&& indexed, Instruction& in) {
  if constexpr (Shape == scriptShapeNone) {
    return true;
  } else if constexpr (Shape == scriptShapeA) {
    return ScriptOperandRead(c, (in.byte & scriptOperandAVariable) != 0, version, in.a);
  } else if constexpr (Shape == scriptShapeAVariable) {
    return (in.byte & scriptOperandAVariable) != 0 && ScriptOperandRead(c, true, version, in.a);
  } else if constexpr (Shape == scriptShapeB) {
    return ScriptOperandRead(c, (in.byte & scriptOperandBVariable) != 0, version, in.b);
  } else if constexpr (Shape == scriptShapeAddress) {
    return c.I32(in.address);
  } else if constexpr (Shape == scriptShapeNumber) {
    return c.U16(in.number);
  } else {
    if (!c.U16(in.number) || !c.U8(in.attribute)) return false;
    const int answer = indexed(in.number, in.attribute);
    if (answer < 0) return false;
    in.indexed = answer != 0;
    return !in.indexed || (c.U8(in.indexMode) && c.I32(in.index));
  }
}

// The operands of an opcode known at compile time, after its opcode byte
// (in.byte set, c just past it).
template <uint8_t Op, class Instruction, class Indexed>
SCRIPT_CODE_INLINE bool ScriptOperandsRead(scriptCodeCursor& c, int32_t version, Indexed&& indexed,
                                           Instruction& in) {
  constexpr const scriptOpcodeInfo& info = scriptOpcodeTable[Op];
  return ScriptShapeRead<info.operands[0]>(c, version, indexed, in) &&
         ScriptShapeRead<info.operands[1]>(c, version, indexed, in) &&
         ScriptShapeRead<info.operands[2]>(c, version, indexed, in);
}

// The instruction at c.pc, its shapes taken from the table at run time;
// false for an undefined opcode or one that does not decode.
template <class Indexed>
bool ScriptInstructionDecode(scriptCodeCursor c, int32_t version, Indexed&& indexed, scriptInstruction& in) {
  in = scriptInstruction();
  if (!c.U8(in.byte)) return false;
  in.opcode = in.byte & scriptOpcodeMask;
  const scriptOpcodeInfo& info = scriptOpcodeTable[in.opcode];
  if (!info.mnemonic) return false;
  for (scriptOperandShape shape : info.operands) {
    bool ok = true;
    switch (shape) {
      case scriptShapeNone: break;
      case scriptShapeA: ok = ScriptShapeRead<scriptShapeA>(c, version, indexed, in); break;
      case scriptShapeAVariable: ok = ScriptShapeRead<scriptShapeAVariable>(c, version, indexed, in); break;
      case scriptShapeB: ok = ScriptShapeRead<scriptShapeB>(c, version, indexed, in); break;
      case scriptShapeAddress: ok = ScriptShapeRead<scriptShapeAddress>(c, version, indexed, in); break;
      case scriptShapeNumber: ok = ScriptShapeRead<scriptShapeNumber>(c, version, indexed, in); break;
      case scriptShapeProperty: ok = ScriptShapeRead<scriptShapeProperty>(c, version, indexed, in); break;
    }
    if (!ok) return false;
  }
  in.next = c.pc;
  return true;
}

// The opcode of a mnemonic (case-blind), -1 when none.
inline int32_t ScriptOpcodeFind(const char* mnemonic) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (int32_t op = 0; op <= scriptOpcodeMask; ++op) {
    const char* m = scriptOpcodeTable[op].mnemonic;
    if (!m) continue;
    const char* p = mnemonic;
    while (*m && lower(*p) == *m) ++m, ++p;
    if (!*m && !*p) return op;
  }
  return -1;
}
