// vmcWriter: builds compiled script files (".vmc") in memory.
//
// A VmcWriter holds what a file holds: a format version, the routine names
// (CALLAPP indexes; RoutineIndex adds a name the first time it is used), the
// object records, the listener and the code. Object records are described by
// field names; each class's record layout is one table (vmcClassLayout) that
// lists its fields in file order with the version from which each is written,
// so a file written at an old version leaves out the fields that version did
// not have. Build() writes the bytes and, on request, the offset at which each
// field starts (tests cut files there to check the loader's messages).
//
// The code emitter (VmcCode) writes instructions with their operands, places
// labels and fixes up forward addresses when the code is finished. The same
// writer serves the assembler (vmcasm), the tests' fixtures and content.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fwkScript.h"

enum vmcFieldKind { vmcI32, vmcU8, vmcStr, vmcFrames, vmcTriangles, vmcNames };

struct vmcField {
  const char* name;
  vmcFieldKind kind;
  int32_t minVersion;   // written from this version on
  int64_t intDefault;   // for vmcI32 / vmcU8
  const char* strDefault;
};

struct vmcClassLayout {
  int32_t type;
  const char* name;  // class keyword: "Button", "Color", ...
  std::vector<vmcField> fields;
};

// The record layouts of the fifteen classes, indexed by type.
const std::vector<vmcClassLayout>& VmcClassLayouts();
// The type of a class keyword (case-blind), -1 when unknown.
int32_t VmcClassType(const std::string& keyword);

struct vmcFrame {
  std::string mat;
  std::vector<std::string> images;
};

struct vmcFrameSet {
  uint8_t blend = 0;
  uint8_t memory = 0;
  std::vector<vmcFrame> frames;
};

using vmcTriangle = std::array<float, 12>;

struct vmcObject {
  int32_t type = 0;
  std::string name;
  uint8_t displayId = 0;
  int32_t order = 0;
  uint8_t anchorLeft = 1, anchorRight = 0, anchorTop = 1, anchorBottom = 0, captureMouse = 0;
  std::map<std::string, int64_t> ints;
  std::map<std::string, std::string> strings;
  std::map<std::string, vmcFrameSet> frameSets;
  std::map<std::string, std::vector<std::string>> names;
  std::vector<vmcTriangle> triangles;

  // Setters check the field against the class's layout; false when the class
  // has no such field of that kind.
  bool Set(const std::string& field, int64_t value);
  bool SetString(const std::string& field, const std::string& value);
  bool SetFrames(const std::string& field, const vmcFrameSet& frames);
  bool SetNames(const std::string& field, const std::vector<std::string>& list);
  // Sets a common-header field ("displayId", "order", "anchorLeft", ...).
  bool SetHeader(const std::string& field, int64_t value);
};

// An operand of an instruction.
struct vmcOperand {
  bool variable = false;
  uint8_t mode = 0;      // variable: 0 absolute, 1 base - n, 2 base + n
  int32_t n = 0;
  uint8_t immType = 0;   // immediate: 0 integer, 1 boolean, 2 string
  int32_t integer = 0;
  uint8_t boolean = 0;   // written as given (a value above 1 makes a faulting file)
  std::string text;
};
vmcOperand VmcInt(int32_t value);
vmcOperand VmcBool(bool value);
vmcOperand VmcBoolRaw(uint8_t value);
vmcOperand VmcStr(const std::string& text);
vmcOperand VmcVar(int32_t index);     // absolute stack index
vmcOperand VmcArg(int32_t n);         // base - n
vmcOperand VmcLocal(int32_t n);       // base + n
vmcOperand VmcVarMode(uint8_t mode, int32_t n);

// Index operand of an indexed attribute: mode 0 stack[n], 1 base - n,
// 2 base + n, 3 n itself.
struct vmcIndex {
  uint8_t mode = 3;
  int32_t n = 0;
};

// One instruction, its fields filled as the opcode's shapes in
// scriptOpcodeTable ask: a and b for the value shapes, label (or address
// with rawAddress) for an address, number for a routine or built-in,
// object, attribute and index (none when the attribute is not indexed) for a
// property.
struct vmcInstruction {
  uint8_t opcode = 0;
  vmcOperand a;
  vmcOperand b;
  std::string label;
  bool rawAddress = false;
  int32_t address = 0;
  uint16_t number = 0;
  uint16_t object = 0;
  uint8_t attribute = 0;
  const vmcIndex* index = nullptr;
};

class VmcCode {
 public:
  explicit VmcCode(int32_t version = scriptVersionSupported) : version_(version) {}
  void VersionSet(int32_t version) { version_ = version; }

  int32_t Position() const { return static_cast<int32_t>(bytes_.size()); }
  // False when the label is already placed.
  bool Label(const std::string& name);
  bool HasLabel(const std::string& name) const { return labels_.count(name) != 0; }
  int32_t LabelAddress(const std::string& name) const;

  // Raw pieces.
  void Byte(uint8_t value) { bytes_.push_back(value); }
  void U16(uint16_t value);
  void I32(int32_t value);
  void Operand(const vmcOperand& op);
  void Index(const vmcIndex& index);
  void Address(const std::string& label);  // fixed up in Finish
  void AddressRaw(int32_t address) { I32(address); }

  // Whole instructions, written by the opcode's shapes. The variable bits of
  // the opcode byte follow the value operands it has.
  void Instruction(const vmcInstruction& in);
  void Op(uint8_t opcode) { Byte(opcode); }
  void Ret() { Op(scriptOpRet); }
  void Call(const std::string& label);
  void Not(const vmcOperand& a);
  void Jmp(const std::string& label);
  void Jump(uint8_t opcode, const vmcOperand& a, const vmcOperand& b, const std::string& label);
  void Arith(uint8_t opcode, const vmcOperand& a, const vmcOperand& b);  // MOV .. MOD
  void Push(const vmcOperand& a);
  void Pop() { Op(scriptOpPop); }
  void CallApp(uint16_t routine);
  void CallSys(uint16_t number);
  void SetProp(uint16_t object, uint8_t attribute, const vmcIndex* index, const vmcOperand& a);
  void GetProp(uint16_t object, uint8_t attribute, const vmcIndex* index);
  void Nop() { Op(scriptOpNop); }
  void Wait() { Op(scriptOpWait); }
  void Fork(const std::string& label);
  void ForkRaw(int32_t address);

  // Fixes up the addresses; false (with the missing label in error) when a
  // label was never placed, or when a string operand was too long for its
  // length field (255 bytes before version 9, 65535 from it).
  bool Finish(std::string& error);
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  int32_t version_;
  std::vector<uint8_t> bytes_;
  std::map<std::string, int32_t> labels_;
  std::string error_;  // the first code string too long for its length field
  std::vector<std::pair<int32_t, std::string>> fixups_;
};

// Where each field of a written file starts, e.g. "version",
// "object 2 left", "object 2 frames.frame 0 image 1", "code".
struct vmcMark {
  size_t offset;
  std::string what;
};

class VmcWriter {
 public:
  explicit VmcWriter(int32_t version = scriptVersionSupported) : version(version), code(version) {}

  int32_t version;
  std::vector<std::string> routines;
  std::vector<vmcObject> objects;
  bool listenerPresent = false;
  uint8_t listenerByte = 1;  // written when the listener is present
  int32_t listenerAddress = 0;
  std::string listenerLabel;  // when set, the listener address is this label's
  VmcCode code;
  // When set, written as the code size instead of the real one.
  bool codeSizeOverride = false;
  int32_t codeSize = 0;

  // The index of a routine name, added when it is new (names compare exactly).
  uint16_t RoutineIndex(const std::string& name);
  // Appends an object and returns it; names must be unique for ObjectIndex.
  vmcObject& Object(int32_t type, const std::string& name);
  // File-order index of an object by name (case-blind), -1 when absent.
  int32_t ObjectIndex(const std::string& name) const;

  // The file's bytes; false with an error for an unplaced label or for
  // content that does not fit the format (a text longer than its length
  // field, more routines than CALLAPP reaches): nothing is cut.
  bool Build(std::string& bytes, std::string& error, std::vector<vmcMark>* marks = nullptr);
  // Build that gives empty bytes on error (for tests).
  std::string Bytes(std::vector<vmcMark>* marks = nullptr);
};

// Attribute ids and names of a class (type) for reading (get) or writing,
// from the classes' own attribute tables (ScriptObjectAttributes); the
// common ids 251 to 255 are "anchorLeft", "anchorRight", "anchorTop",
// "anchorBottom", "order". -1 when the class has no attribute of that name.
int32_t VmcAttributeId(int32_t type, bool get, const std::string& name);
std::string VmcAttributeName(int32_t type, bool get, int32_t id);
// Whether the attribute takes an index operand.
bool VmcAttributeIndexed(int32_t type, bool get, int32_t id);
// Built-in routine names by number ("SysRandom" ...), -1 when unknown.
int32_t VmcSystemRoutineNumber(const std::string& name);
std::string VmcSystemRoutineName(int32_t number);
