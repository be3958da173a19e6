/*
 * Builds the bytes of a compiled script file from routine names, objects and code held in memory.
 * One table of class layouts drives the field setters and the object records, and the disassembler
 * reads files by the same table. Code is emitted as instructions are added, with zeros where a
 * label address belongs; VmcWriter::Build has these patched, then writes header, routines,
 * objects, listener and code in file order. The version of the code must be in place before the
 * first string operand is added, because the size of its length field is chosen at that moment.
 * Oversized texts are remembered as an error and reported at the end.
 */
#include "vmcWriter.h"

#include <cstring>

#include "fwkUtilities.h"

namespace {

// Shorthands for the layout table.
vmcField I(const char* name, int32_t from = 0, int64_t def = 0) { return {name, vmcI32, from, def, ""}; }
// The arguments are name, first version and default: B("alpha", 26, 255) is one byte, present from
// version 26, written as 255 when the object does not set it.
vmcField B(const char* name, int32_t from = 0, int64_t def = 0) { return {name, vmcU8, from, def, ""}; }
vmcField S(const char* name, int32_t from = 0, const char* def = "") { return {name, vmcStr, from, 0, def}; }
// Frames, triangles and name lists have no default value; when the object sets none, an empty one
// is written.
vmcField F(const char* name, int32_t from = 0) { return {name, vmcFrames, from, 0, ""}; }
vmcField T(const char* name) { return {name, vmcTriangles, 0, 0, ""}; }
vmcField N(const char* name) { return {name, vmcNames, 0, 0, ""}; }

// Record layouts in file order; (from) is the first version that has the field.
const std::vector<vmcClassLayout> layouts = {
    {scriptObjectButton, "Button",
     {I("left"), I("top"), I("frame", 0, 1), B("visible", 0, 1), B("enabled", 0, 1), I("color", 26, 0xFFFFFF),
      B("alpha", 26, 255), S("fontFile", 11), S("text", 11), I("textColor", 11), I("wrapWidth", 11),
      I("align", 22, 1), I("rotation", 28), I("offsetX", 28), I("offsetY", 28), F("frames")}},
    {scriptObjectColor, "Color",
     {I("left"), I("top"), I("width"), I("height"), I("color", 0, 0xFFFFFF), I("alpha", 0, 255),
      B("visible", 0, 1), B("enabled", 0, 1)}},
    {scriptObjectDisplay, "Display", {I("width", 0, 1280), I("height", 0, 720), I("viewMode", 2)}},
    {scriptObjectImage, "Image",
     {I("left"), I("top"), I("rotation"), I("frame", 0, 1), B("visible", 0, 1), I("alpha", 0, 255),
      I("offsetX", 13), I("offsetY", 13), I("color", 18, 0xFFFFFF), F("frames")}},
    {scriptObjectLabel, "Label",
     {I("left"), I("top"), S("fontFile"), I("color"), B("alpha", 9, 255), S("text"), B("visible", 0, 1),
      I("wrapWidth", 4), I("wrapHeight", 10), I("wrapLineOffset", 4), I("firstLine", 10, 1), I("align", 14)}},
    {scriptObjectList, "List",
     {I("left"), I("top"), S("kind", 0, "VERTICAL"), S("fontFile"), I("color"), I("colorSelected"), I("frame", 0, 1),
      I("frameSelected"), I("frameMouseOver"), I("frameColor", 19, 0xFFFFFF), I("srcImagesColor", 24, 0xFFFFFF),
      I("cellCount"), B("visible", 0, 1), B("enabled", 0, 1), S("mat"), I("textOffsetX", 4, 5),
      I("textOffsetY", 4), I("textWidth", 5), B("textMode", 10), F("cells"), F("pictures", 7)}},
    {scriptObjectPointer, "Pointer",
     {I("frame", 0, 1), B("visible", 0, 1), B("fadeOnIdle", 16), I("fadeDelay", 16, 2000),
      I("fadeDuration", 16, 1000), I("clickX", 17), I("clickY", 17), F("frames")}},
    {scriptObjectSlider, "Slider",
     {I("left"), I("top"), I("frameRange", 0, 1), I("frameSlider", 0, 1), I("minValue"), I("maxValue"),
      I("value"), I("sliderType"), B("visible", 0, 1), B("enabled", 0, 1), I("pageType", 15), I("pageSize", 15),
      I("frameRangeCap1", 21, -1), I("frameRangeCap2", 21, -1), I("frameSliderCap1", 21, -1),
      I("frameSliderCap2", 21, -1), I("rangeSize", 21), I("sliderSize", 21), F("range"), F("slider")}},
    {scriptObjectMat, "Mat", {I("left"), I("top"), B("enabled", 0, 1), S("fileName")}},
    {scriptObjectRender, "Render", {S("appRoutineName")}},
    {scriptObjectAnimatedTexture, "AnimatedTexture",
     {I("left"), I("top"), I("alpha", 0, 255), B("visible", 0, 1), S("texture"), B("blend", 0, 1), I("uvelocity"),
      I("vvelocity"), I("uScale", 19, 100), I("vScale", 19, 100), T("triangles")}},
    {scriptObjectAppObj, "AppObj",
     {B("enabled", 0, 1), B("visible", 0, 1), S("scriptAnimate"), S("scriptInObject"), S("scriptRender")}},
    {scriptObjectCamera, "Camera",
     {B("enabled", 0, 1), I("viewLeft"), I("viewTop"), I("viewWidth"), I("viewHeight"), I("cameraX"),
      I("cameraY"), I("zoomPct", 21, 100), N("objects")}},
    {scriptObjectScene, "Scene", {B("enabled", 0, 1), I("x"), I("y"), I("z"), S("matFile"), N("models")}},
    {scriptObjectModel, "Model",
     {B("enabled", 0, 1), B("visible", 0, 1), I("x"), I("y"), I("z"), I("pitch"), I("yaw"), I("roll"),
      S("modelFile")}},
};

// The flags of the common header after the order, in file order.
const char* const headerFlags[5] = {"anchorLeft", "anchorRight", "anchorTop", "anchorBottom", "captureMouse"};

// layouts is indexed by the type number, so its entries must stay in the order of the type
// constants, one for each. Field names are compared exactly, and null means an unknown type or
// field.
const vmcField* FindField(int32_t type, const std::string& name) {
  if (type < 0 || type >= scriptObjectTypeCount) return nullptr;
  for (const auto& f : layouts[type].fields)
    if (name == f.name) return &f;
  return nullptr;
}

// Collects the output in file byte order. When marks is set, each Mark call notes the offset and
// meaning of what is written next.
class byteSink {
 public:
  std::string data;
  std::vector<vmcMark>* marks = nullptr;

  // Must come before the write it describes, since the current size is the offset of the next
  // byte. After the four bytes of the version, "routineCount" is marked at 4.
  void Mark(const std::string& what) {
    if (marks) marks->push_back({data.size(), what});
  }
  void U8(uint8_t v) { data.push_back(static_cast<char>(v)); }
  // Lowest byte first, so 0x1234 is written as 34 12 00 00, the order cursor::I32 reads.
  void I32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(u >> (8 * i)));
  }
  // Writes the bit pattern of the float, not its rounded value.
  void F32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    I32(static_cast<int32_t>(u));
  }
  // Short string: u8 length. A longer text is never cut: the first one is
  // kept in error (with what it is) and Build fails.
  void Str(const std::string& s, const std::string& what) {
    if (s.size() > 255 && error.empty())
      error = what + ": " + std::to_string(s.size()) + " bytes do not fit in a short string (255)";
    // The length byte must agree with what follows, so an oversized text is written as 255 bytes.
    // That output is never returned, because error is set by then.
    size_t n = s.size() > 255 ? 255 : s.size();
    U8(static_cast<uint8_t>(n));
    data.append(s, 0, n);
  }
  // Empty while all is well. Later errors do not replace the first.
  std::string error;
};

// Must stay in step with ReadFrames in the disassembler. An empty set takes 4 bytes in version 1,
// 5 in version 2 and 6 from version 3 on: the two flag bytes as they come in, and the frame count.
void WriteFrames(byteSink& out, const std::string& where, const vmcFrameSet& set, int32_t version) {
  if (version >= 2) {
    out.Mark(where + ".blend");
    out.U8(set.blend);
  }
  if (version >= 3) {
    out.Mark(where + ".memory");
    out.U8(set.memory);
  }
  out.Mark(where + ".frameCount");
  out.I32(static_cast<int32_t>(set.frames.size()));
  for (size_t i = 0; i < set.frames.size(); ++i) {
    const std::string frame = where + ".frame " + std::to_string(i);
    if (version >= 8) {
      out.Mark(frame + " mat");
      out.Str(set.frames[i].mat, frame + " mat");
    }
    out.Mark(frame + " imageCount");
    out.I32(static_cast<int32_t>(set.frames[i].images.size()));
    for (size_t m = 0; m < set.frames[i].images.size(); ++m) {
      out.Mark(frame + " image " + std::to_string(m));
      out.Str(set.frames[i].images[m], frame + " image " + std::to_string(m));
    }
  }
}

// Writes one record: the header common to all classes, then the fields of the class layout in
// table order. Object in the disassembler reads the same sequence, so a change to the order or to
// a version limit belongs in both.
void WriteObject(byteSink& out, size_t index, const vmcObject& o, int32_t version) {
  const std::string at = "object " + std::to_string(index) + " ";
  out.Mark(at + "type");
  out.I32(o.type);
  out.Mark(at + "name");
  out.Str(o.name, at + "name");
  out.Mark(at + "displayId");
  out.U8(o.displayId);
  if (version >= 4) {
    out.Mark(at + "order");
    out.I32(o.order);
  }
  if (version >= 23) {
    // The order must match headerFlags, which supplies the names for the marks.
    const uint8_t flags[5] = {o.anchorLeft, o.anchorRight, o.anchorTop, o.anchorBottom, o.captureMouse};
    for (int i = 0; i < 5; ++i) {
      out.Mark(at + headerFlags[i]);
      out.U8(flags[i]);
    }
  }
  // Guards the table index below; an unknown type gets the common header only.
  if (o.type < 0 || o.type >= scriptObjectTypeCount) return;
  for (const vmcField& f : layouts[o.type].fields) {
    // A value set on a field that is too new for the file is left out without an error. "rotation"
    // on a Button, for instance, is written from version 28 on.
    if (version < f.minVersion) continue;
    out.Mark(at + f.name);
    switch (f.kind) {
      case vmcI32:
      case vmcU8: {
        // Both integer kinds share one map. A field the object never set takes the layout's
        // default, such as 1 for a Button's "frame".
        auto it = o.ints.find(f.name);
        int64_t v = it != o.ints.end() ? it->second : f.intDefault;
        // The low 32 bits are written, so 0xFFFFFFFF and -1 give the same four bytes and colours
        // can be stored as unsigned values.
        if (f.kind == vmcI32) out.I32(static_cast<int32_t>(static_cast<uint32_t>(v)));
        else out.U8(static_cast<uint8_t>(v));
        break;
      }
      case vmcStr: {
        auto it = o.strings.find(f.name);
        out.Str(it != o.strings.end() ? it->second : std::string(f.strDefault), at + f.name);
        break;
      }
      case vmcFrames: {
        // The mark of the field is its first sub-field.
        if (out.marks) out.marks->pop_back();
        auto it = o.frameSets.find(f.name);
        WriteFrames(out, at + f.name, it != o.frameSets.end() ? it->second : vmcFrameSet(), version);
        break;
      }
      case vmcTriangles:
        // The mark made before the switch carries the plain field name, but the bytes at that
        // offset are the count, so it is renamed instead of adding a second mark there.
        if (out.marks) out.marks->back().what = at + "triangleCount";
        out.I32(static_cast<int32_t>(o.triangles.size()));
        // Twelve floats make 48 bytes per triangle, so two triangles take 4 + 96 = 100 bytes with
        // their count.
        for (size_t t = 0; t < o.triangles.size(); ++t)
          for (int k = 0; k < 12; ++k) {
            out.Mark(at + "triangle " + std::to_string(t) + " " + std::to_string(k));
            out.F32(o.triangles[t][k]);
          }
        break;
      case vmcNames: {
        if (out.marks) out.marks->back().what = at + f.name + "Count";
        auto it = o.names.find(f.name);
        // An empty list with a lasting address, so that list can refer to either choice without a
        // copy.
        static const std::vector<std::string> none;
        const auto& list = it != o.names.end() ? it->second : none;
        out.I32(static_cast<int32_t>(list.size()));
        for (size_t k = 0; k < list.size(); ++k) {
          out.Mark(at + f.name + " " + std::to_string(k));
          out.Str(list[k], at + f.name + " " + std::to_string(k));
        }
        break;
      }
    }
  }
}

}  // namespace

// The disassembler walks this same table, so a changed field, order or first version alters
// reading and writing together.
const std::vector<vmcClassLayout>& VmcClassLayouts() { return layouts; }

// Returns -1 for a word that names no class.
int32_t VmcClassType(const std::string& keyword) {
  for (const auto& l : layouts)
    if (UtilSameText(keyword, l.name)) return l.type;
  return -1;
}

// --- objects -------------------------------------------------------------------

bool vmcObject::Set(const std::string& field, int64_t value) {
  // The lookup depends on type, which must therefore be set first. An unknown field or one of
  // another kind gives false and changes nothing.
  const vmcField* f = FindField(type, field);
  if (!f || (f->kind != vmcI32 && f->kind != vmcU8)) return false;
  // Kept in 64 bits as given; WriteObject narrows it to the width of the field.
  ints[field] = value;
  return true;
}

// Length is not tested here. A text over 255 bytes is accepted now and makes Build fail later,
// with the object and field named in the error.
bool vmcObject::SetString(const std::string& field, const std::string& value) {
  const vmcField* f = FindField(type, field);
  if (!f || f->kind != vmcStr) return false;
  strings[field] = value;
  return true;
}

// Replaces the whole set for that field instead of adding frames to it.
bool vmcObject::SetFrames(const std::string& field, const vmcFrameSet& frames) {
  const vmcField* f = FindField(type, field);
  if (!f || f->kind != vmcFrames) return false;
  frameSets[field] = frames;
  return true;
}

// The list keeps its order and duplicates, and a second call replaces the first.
bool vmcObject::SetNames(const std::string& field, const std::vector<std::string>& list) {
  const vmcField* f = FindField(type, field);
  if (!f || f->kind != vmcNames) return false;
  names[field] = list;
  return true;
}

// The header fields are members of the object and not part of any layout, so this works for every
// type. The flags and displayId take the low 8 bits of the value, order the low 32. An unknown
// name returns false.
bool vmcObject::SetHeader(const std::string& field, int64_t value) {
  const uint8_t b = static_cast<uint8_t>(value);
  if (field == "displayId") displayId = b;
  else if (field == "order") order = static_cast<int32_t>(static_cast<uint32_t>(value));
  else if (field == "anchorLeft") anchorLeft = b;
  else if (field == "anchorRight") anchorRight = b;
  else if (field == "anchorTop") anchorTop = b;
  else if (field == "anchorBottom") anchorBottom = b;
  else if (field == "captureMouse") captureMouse = b;
  else return false;
  return true;
}

// --- operands --------------------------------------------------------------------

vmcOperand VmcInt(int32_t value) {
  vmcOperand o;
  o.immType = scriptImmInteger;
  o.integer = value;
  return o;
}
vmcOperand VmcBool(bool value) { return VmcBoolRaw(value ? 1 : 0); }
// Keeps any byte value, so a stored boolean such as 7, printed by the disassembler as bool(7), can
// be written back unchanged.
vmcOperand VmcBoolRaw(uint8_t value) {
  vmcOperand o;
  o.immType = scriptImmBoolean;
  o.boolean = value;
  return o;
}
// Any length is taken here; the limit depends on the version and is applied in VmcCode::Operand.
vmcOperand VmcStr(const std::string& text) {
  vmcOperand o;
  o.immType = scriptImmString;
  o.text = text;
  return o;
}
// The general form, which accepts any mode byte. VmcVar, VmcArg and VmcLocal fix the mode, and
// match the text forms "$2", "$-2" and "$+2".
vmcOperand VmcVarMode(uint8_t mode, int32_t n) {
  vmcOperand o;
  o.variable = true;
  o.mode = mode;
  o.n = n;
  return o;
}
vmcOperand VmcVar(int32_t index) { return VmcVarMode(scriptVarAbsolute, index); }
vmcOperand VmcArg(int32_t n) { return VmcVarMode(scriptVarBelowBase, n); }
vmcOperand VmcLocal(int32_t n) { return VmcVarMode(scriptVarAboveBase, n); }

// --- code ------------------------------------------------------------------------

bool VmcCode::Label(const std::string& name) {
  // A label stands for the address of the next byte emitted. A repeated name is refused and keeps
  // its first address.
  if (labels_.count(name)) return false;
  labels_[name] = Position();
  return true;
}

// Addresses are never negative, so -1 can stand for an unknown label; Build relies on this for the
// listener.
int32_t VmcCode::LabelAddress(const std::string& name) const {
  auto it = labels_.find(name);
  return it == labels_.end() ? -1 : it->second;
}

// Low byte first, like every number in the code: 0x0102 is emitted as 02 01.
void VmcCode::U16(uint16_t value) {
  Byte(static_cast<uint8_t>(value));
  Byte(static_cast<uint8_t>(value >> 8));
}

void VmcCode::I32(int32_t value) {
  uint32_t u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(u >> (8 * i)));
}

// A variable is a mode byte and a 32-bit number; an immediate is a type byte and its value.
// Nothing here tells the two apart for a reader: that is the job of the variable bits that
// Instruction puts into the opcode byte.
void VmcCode::Operand(const vmcOperand& op) {
  if (op.variable) {
    Byte(op.mode);
    I32(op.n);
    return;
  }
  Byte(op.immType);
  switch (op.immType) {
    case scriptImmInteger: I32(op.integer); break;
    case scriptImmBoolean: Byte(op.boolean); break;
    case scriptImmString: {
      // The length field is one byte before version 9 and two bytes from then on. "abc" takes 5
      // bytes with its type byte in version 8 and 6 in version 9.
      size_t limit = version_ < 9 ? 255 : 65535;
      if (op.text.size() > limit && error_.empty())
        error_ = "a code string: " + std::to_string(op.text.size()) + " bytes do not fit in " + std::to_string(limit);
      // The text is cut only to keep the length field and the bytes in agreement; the error noted
      // above makes Finish fail.
      size_t n = op.text.size() > limit ? limit : op.text.size();
      if (version_ < 9) Byte(static_cast<uint8_t>(n));
      else U16(static_cast<uint16_t>(n));
      for (size_t i = 0; i < n; ++i) Byte(static_cast<uint8_t>(op.text[i]));
      break;
    }
    default: break;
  }
}

void VmcCode::Index(const vmcIndex& index) {
  Byte(index.mode);
  I32(index.n);
}

void VmcCode::Address(const std::string& label) {
  // The position is noted before the four zeros go out, so it points at the first of them. Finish
  // writes the address there, which lets code jump to labels defined later.
  fixups_.push_back({Position(), label});
  I32(0);
}

void VmcCode::Instruction(const vmcInstruction& in) {
  // The table gives the operand shapes in the order they are stored, and the disassembler prints
  // by the same shapes. The mask drops variable bits that the given opcode may already carry, so
  // that the lookup finds the plain opcode.
  const scriptOpcodeInfo& info = scriptOpcodeTable[in.opcode & scriptOpcodeMask];
  uint8_t byte = in.opcode;
  // A separate pass, because the opcode byte comes before its operands and must already say which
  // of them are variables.
  for (scriptOperandShape shape : info.operands) {
    if ((shape == scriptShapeA || shape == scriptShapeAVariable) && in.a.variable) byte |= scriptOperandAVariable;
    if (shape == scriptShapeB && in.b.variable) byte |= scriptOperandBVariable;
  }
  Byte(byte);
  for (scriptOperandShape shape : info.operands) {
    switch (shape) {
      case scriptShapeNone: break;
      case scriptShapeA:
      case scriptShapeAVariable: Operand(in.a); break;
      case scriptShapeB: Operand(in.b); break;
      case scriptShapeAddress:
        // A raw address is written as it is and gets no fixup, so it may point anywhere, including
        // into the middle of an instruction.
        if (in.rawAddress) I32(in.address);
        else Address(in.label);
        break;
      case scriptShapeNumber: U16(in.number); break;
      case scriptShapeProperty:
        U16(in.object);
        Byte(in.attribute);
        // The index is written exactly when the caller passes one. Whether the attribute takes an
        // index is not tested here, and a mismatch would make a reader misjudge where the next
        // instruction starts.
        if (in.index) Index(*in.index);
        break;
    }
  }
}

namespace {
vmcInstruction Instr(uint8_t opcode) {
  vmcInstruction in;
  in.opcode = opcode;
  return in;
}
vmcInstruction Jumping(uint8_t opcode, const std::string& label) {
  vmcInstruction in = Instr(opcode);
  in.label = label;
  return in;
}
vmcInstruction Valued(uint8_t opcode, const vmcOperand& a) {
  vmcInstruction in = Instr(opcode);
  in.a = a;
  return in;
}
vmcInstruction Numbered(uint8_t opcode, uint16_t number) {
  vmcInstruction in = Instr(opcode);
  in.number = number;
  return in;
}
// index may be null for an attribute without one. Only the pointer is kept, so the vmcIndex must
// live until Instruction has written it.
vmcInstruction Property(uint8_t opcode, uint16_t object, uint8_t attribute, const vmcIndex* index) {
  vmcInstruction in = Instr(opcode);
  in.object = object;
  in.attribute = attribute;
  in.index = index;
  return in;
}
}  // namespace

void VmcCode::Call(const std::string& label) { Instruction(Jumping(scriptOpCall, label)); }
void VmcCode::Not(const vmcOperand& a) { Instruction(Valued(scriptOpNot, a)); }
void VmcCode::Jmp(const std::string& label) { Instruction(Jumping(scriptOpJmp, label)); }
// For the conditional jumps, which carry two operands and a label. The order in the file comes
// from the opcode table, not from the order of these assignments.
void VmcCode::Jump(uint8_t opcode, const vmcOperand& a, const vmcOperand& b, const std::string& label) {
  vmcInstruction in = Jumping(opcode, label);
  in.a = a;
  in.b = b;
  Instruction(in);
}
void VmcCode::Arith(uint8_t opcode, const vmcOperand& a, const vmcOperand& b) {
  vmcInstruction in = Valued(opcode, a);
  in.b = b;
  Instruction(in);
}
void VmcCode::Push(const vmcOperand& a) { Instruction(Valued(scriptOpPush, a)); }
void VmcCode::CallApp(uint16_t routine) { Instruction(Numbered(scriptOpCallApp, routine)); }
void VmcCode::CallSys(uint16_t number) { Instruction(Numbered(scriptOpCallSys, number)); }
// attribute must be the number valid for writing; VmcAttributeId looks numbers up separately for
// reading and writing.
void VmcCode::SetProp(uint16_t object, uint8_t attribute, const vmcIndex* index, const vmcOperand& a) {
  vmcInstruction in = Property(scriptOpSetProp, object, attribute, index);
  in.a = a;
  Instruction(in);
}
void VmcCode::GetProp(uint16_t object, uint8_t attribute, const vmcIndex* index) {
  Instruction(Property(scriptOpGetProp, object, attribute, index));
}
void VmcCode::Fork(const std::string& label) { Instruction(Jumping(scriptOpFork, label)); }
// For a target that has no label, such as one the disassembler prints as "@address".
void VmcCode::ForkRaw(int32_t address) {
  vmcInstruction in = Instr(scriptOpFork);
  in.rawAddress = true;
  in.address = address;
  Instruction(in);
}

// Reports the first operand error, or else patches every label reference. Nothing is removed from
// fixups_, so calling it again writes the same addresses once more.
bool VmcCode::Finish(std::string& error) {
  if (!error_.empty()) {
    error = error_;
    return false;
  }
  for (const auto& [position, label] : fixups_) {
    auto it = labels_.find(label);
    if (it == labels_.end()) {
      error = "undefined label \"" + label + "\"";
      return false;
    }
    // A label at 300, which is 0x12C, turns the four zeros into 2C 01 00 00.
    uint32_t u = static_cast<uint32_t>(it->second);
    for (int i = 0; i < 4; ++i) bytes_[static_cast<size_t>(position + i)] = static_cast<uint8_t>(u >> (8 * i));
  }
  return true;
}

// --- writer ---------------------------------------------------------------------

uint16_t VmcWriter::RoutineIndex(const std::string& name) {
  // Names are compared exactly, and each is stored once when added through here, so repeated calls
  // for one routine share an index.
  for (size_t i = 0; i < routines.size(); ++i)
    if (routines[i] == name) return static_cast<uint16_t>(i);
  routines.push_back(name);
  // The number has 16 bits and would wrap to 0 at index 65536. Build refuses more than 65536
  // routines, so a wrapped number never reaches a finished file.
  return static_cast<uint16_t>(routines.size() - 1);
}

// Adds the object even if the name is taken. The position of the new entry is its object number,
// and what is set through the returned reference goes into the file.
vmcObject& VmcWriter::Object(int32_t type, const std::string& name) {
  vmcObject o;
  o.type = type;
  o.name = name;
  objects.push_back(std::move(o));
  return objects.back();
}

int32_t VmcWriter::ObjectIndex(const std::string& name) const {
  // The first match wins, so a later object of the same name cannot be reached by name.
  for (size_t i = 0; i < objects.size(); ++i)
    if (UtilSameText(objects[i].name, name)) return static_cast<int32_t>(i);
  return -1;
}

// Fails before bytes is touched, so the caller's old content survives an error. marks is added to
// and never cleared, and may already hold entries when a failure is found.
bool VmcWriter::Build(std::string& bytes, std::string& error, std::vector<vmcMark>* marks) {
  code.VersionSet(version);
  // Labels must be resolved first: the code bytes are copied at the end, and the listener's
  // address is looked up next.
  if (!code.Finish(error)) return false;
  int32_t listener = listenerAddress;
  // A listener label takes precedence over listenerAddress.
  if (!listenerLabel.empty()) {
    listener = code.LabelAddress(listenerLabel);
    if (listener < 0) {
      error = "undefined listener label \"" + listenerLabel + "\"";
      return false;
    }
  }
  byteSink out;
  out.marks = marks;
  out.Mark("version");
  out.I32(version);
  out.Mark("routineCount");
  out.I32(static_cast<int32_t>(routines.size()));
  for (size_t i = 0; i < routines.size(); ++i) {
    out.Mark("routine " + std::to_string(i));
    out.Str(routines[i], "routine " + std::to_string(i));
  }
  out.Mark("objectCount");
  out.I32(static_cast<int32_t>(objects.size()));
  for (size_t i = 0; i < objects.size(); ++i) WriteObject(out, i, objects[i], version);
  // Tested once after all routines and objects; the sink has kept the first text that was too
  // long.
  if (!out.error.empty()) {
    error = out.error;
    return false;
  }
  if (routines.size() > 65536) {
    error = "routine " + std::to_string(routines.size() - 1) + ": CALLAPP reaches routines 0 to 65535 only";
    return false;
  }
  out.Mark("listenerPresent");
  // Without a listener the byte is 0, but the address field still follows, since the reader
  // expects it in every file.
  out.U8(listenerPresent ? listenerByte : 0);
  out.Mark("listenerAddress");
  out.I32(listener);
  out.Mark("codeSize");
  const auto& c = code.Bytes();
  // With the override the stored size can differ from the real one, while the code bytes are still
  // appended in full.
  out.I32(codeSizeOverride ? codeSize : static_cast<int32_t>(c.size()));
  if (!c.empty()) out.Mark("code");
  out.data.append(reinterpret_cast<const char*>(c.data()), c.size());
  bytes = std::move(out.data);
  return true;
}

std::string VmcWriter::Bytes(std::vector<vmcMark>* marks) {
  // The reason for a failure is dropped here; call Build to get it. An empty result can only mean
  // failure, as even an empty script takes 21 bytes: five 32-bit numbers and the listener byte.
  std::string bytes, error;
  return Build(bytes, error, marks) ? bytes : std::string();
}

// --- names -------------------------------------------------------------------------

int32_t VmcAttributeId(int32_t type, bool get, const std::string& name) {
  return ScriptObjectAttributeId(type, get, name);
}

// The disassembler takes an empty result to mean that the attribute has no name and prints its
// number instead.
std::string VmcAttributeName(int32_t type, bool get, int32_t id) { return ScriptObjectAttributeName(type, get, id); }

bool VmcAttributeIndexed(int32_t type, bool get, int32_t id) { return ScriptObjectAttributeIndexed(type, get, id); }

// Built-in names come from the engine's own table.
int32_t VmcSystemRoutineNumber(const std::string& name) {
  // The bound is inclusive: scriptSystemRoutineLast is itself a valid number. An unknown name
  // gives -1.
  for (int32_t i = 0; i <= scriptSystemRoutineLast; ++i)
    if (UtilSameText(name, ScriptSystemRoutineName(i))) return i;
  return -1;
}

std::string VmcSystemRoutineName(int32_t number) { return ScriptSystemRoutineName(number); }
