// vmcAssembler: a line-based assembler for compiled scripts.
//
// A source file has three parts, in this order (";" starts a comment):
//
//   version 29                    format version (default 29)
//   routine AppFoo                optional: fixes a routine's index early
//
//   object Button OKBUTTON        one block per object, in file order
//     displayId 1                 header fields: displayId order anchorLeft
//     order 2                       anchorRight anchorTop anchorBottom captureMouse
//     left 100                    class fields by their layout names
//     text "Hello"
//     frames {                    a frame set: blend, memory, one line per frame
//       blend 0
//       frame "" "button.png" "glow.png"     first string is the mat file
//     }
//     objects "A" "B"             name lists (camera objects, scene models)
//     triangle 0 0 0 0 64 0 64 0 0 64 0 64   animated-texture triangles
//   end
//
//   listener OnEvent              the listener label (no line: no listener);
//                                 "listener @n" gives the address itself and
//                                 "listenerbyte b" the listener byte (1 = yes)
//   code                          instructions from here on
//   main:                         labels end with ':'
//     push 0                      operands: 12, -7, 0x1F, true, false, "text",
//     mov "12a", $0                 bool(2) (raw boolean byte), $n (stack n),
//     add $-1, $+0                  $-n (base - n), $+n (base + n), $m:n (mode m)
//     jl $0, 10, main             addresses: labels or @n
//     callapp AppFoo              routine names build the routine table
//     callsys SysRandom           built-ins by name or number
//     setprop OKBUTTON.text, "x"  object.attribute (name or id)
//     setprop LIST.itemText, #2, "x"   indexed attributes take an index:
//     getprop LIST.itemText, $+0         #n (n itself), $n, $-n, $+n
//     byte 2 255                  raw bytes, for damaged code
//
// Mnemonics and their operands are those of the opcode table
// (fwkScriptCode.h): ret call not jmp jne je jge jl jg jle mov add sub and or
// mul div mod push pop callapp callsys setprop getprop nop wait fork.
#include "vmcAssembler.h"

#include <cctype>
#include <sstream>
#include <vector>

#include "fwkUtilities.h"
#include "vmcWriter.h"

namespace {

struct token {
  enum kind { word, number, text, symbol } type = word;
  std::string value;
  int64_t integer = 0;
};

bool ParseNumber(const std::string& s, int64_t& value) {
  if (s.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (s[0] == '-' || s[0] == '+') {
    negative = s[0] == '-';
    i = 1;
  }
  if (i >= s.size()) return false;
  int base = 10;
  if (s.size() > i + 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    int d;
    char c = s[i];
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c))) d = std::tolower(c) - 'a' + 10;
    else return false;
    v = v * base + d;
    if (v > 0xFFFFFFFFLL) return false;
  }
  value = negative ? -v : v;
  return true;
}

// Splits a line into tokens; commas separate like blanks.
bool Tokenize(const std::string& line, std::vector<token>& tokens, std::string& error) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ';') break;
    if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
      ++i;
      continue;
    }
    if (c == '{' || c == '}') {
      tokens.push_back({token::symbol, std::string(1, c), 0});
      ++i;
      continue;
    }
    if (c == '"') {
      std::string s;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\' && i < line.size()) {
          char e = line[i++];
          if (e == 'n') s += '\n';
          else if (e == 't') s += '\t';
          else if (e == 'x' && i + 1 < line.size() + 1) {
            int64_t v;
            if (i + 2 > line.size() || !ParseNumber("0x" + line.substr(i, 2), v)) {
              error = "bad \\x escape";
              return false;
            }
            s += static_cast<char>(v);
            i += 2;
          } else s += e;
        } else {
          s += d;
        }
      }
      if (!closed) {
        error = "unterminated string";
        return false;
      }
      tokens.push_back({token::text, s, 0});
      continue;
    }
    size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != ',' &&
           line[i] != ';' && line[i] != '"')
      ++i;
    token t;
    t.value = line.substr(start, i - start);
    if (ParseNumber(t.value, t.integer)) t.type = token::number;
    tokens.push_back(t);
  }
  return true;
}

class assembler {
 public:
  bool Run(const std::string& source, std::string& bytes, std::string& error) {
    std::istringstream in(source);
    std::string line;
    while (std::getline(in, line)) {
      ++lineNumber_;
      std::vector<token> tokens;
      std::string why;
      if (!Tokenize(line, tokens, why)) return Fail(error, why);
      if (tokens.empty()) continue;
      if (!Line(tokens, why)) return Fail(error, why);
    }
    if (object_ || !frameField_.empty()) return Fail(error, "missing \"end\" or \"}\"");
    std::string why;
    if (!writer_.Build(bytes, why)) {
      lineNumber_ = 0;
      return Fail(error, why);
    }
    return true;
  }

 private:
  bool Fail(std::string& error, const std::string& why) {
    error = "line " + std::to_string(lineNumber_) + ": " + why;
    return false;
  }

  bool Line(const std::vector<token>& t, std::string& why) {
    if (!frameField_.empty()) return FrameLine(t, why);
    if (object_) return ObjectLine(t, why);
    if (inCode_) return CodeLine(t, why);
    const std::string& k = t[0].value;
    if (k == "version") {
      if (t.size() != 2 || t[1].type != token::number) return (why = "version needs a number", false);
      writer_.version = static_cast<int32_t>(t[1].integer);
      writer_.code.VersionSet(writer_.version);
      return true;
    }
    if (k == "routine") {
      if (t.size() != 2) return (why = "routine needs a name", false);
      writer_.RoutineIndex(t[1].value);
      return true;
    }
    if (k == "object") {
      if (t.size() != 3) return (why = "object needs a class and a name", false);
      int32_t type = VmcClassType(t[1].value);
      if (type < 0) return (why = "unknown class \"" + t[1].value + "\"", false);
      object_ = &writer_.Object(type, t[2].value);
      return true;
    }
    if (k == "listener") {
      if (t.size() != 2) return (why = "listener needs a label", false);
      writer_.listenerPresent = true;
      int64_t address;
      if (t[1].value.size() > 1 && t[1].value[0] == '@' && ParseNumber(t[1].value.substr(1), address)) {
        writer_.listenerAddress = static_cast<int32_t>(address);
        writer_.listenerLabel.clear();
      } else {
        writer_.listenerLabel = t[1].value;
      }
      return true;
    }
    if (k == "listenerbyte") {
      if (t.size() != 2 || t[1].type != token::number || t[1].integer < 0 || t[1].integer > 255)
        return (why = "listenerbyte needs a byte", false);
      writer_.listenerPresent = true;
      writer_.listenerByte = static_cast<uint8_t>(t[1].integer);
      return true;
    }
    if (k == "code") {
      inCode_ = true;
      return true;
    }
    why = "unexpected \"" + k + "\"";
    return false;
  }

  bool ObjectLine(const std::vector<token>& t, std::string& why) {
    const std::string& k = t[0].value;
    if (k == "end") {
      object_ = nullptr;
      return true;
    }
    if (k == "triangle") {
      if (t.size() != 13) return (why = "a triangle has 12 numbers", false);
      vmcTriangle tri;
      for (int i = 0; i < 12; ++i) {
        try {
          tri[i] = std::stof(t[i + 1].value);
        } catch (...) {
          return (why = "bad number \"" + t[i + 1].value + "\"", false);
        }
      }
      object_->triangles.push_back(tri);
      return true;
    }
    if (t.size() == 2 && t[1].value == "{" && t[1].type == token::symbol) {
      if (!object_->SetFrames(k, vmcFrameSet())) return (why = "no frame set \"" + k + "\" in this class", false);
      frameField_ = k;
      frames_ = vmcFrameSet();
      return true;
    }
    if (t.size() < 2) return (why = "field \"" + k + "\" needs a value", false);
    if (t.size() == 2 && (t[1].type == token::number || t[1].value == "true" || t[1].value == "false")) {
      int64_t v = t[1].type == token::number ? t[1].integer : (t[1].value == "true" ? 1 : 0);
      if (object_->SetHeader(k, v) || object_->Set(k, v)) return true;
      return (why = "no number field \"" + k + "\" in this class", false);
    }
    if (t.size() == 2 && t[1].type == token::text && object_->SetString(k, t[1].value)) return true;
    std::vector<std::string> list;
    for (size_t i = 1; i < t.size(); ++i) {
      if (t[i].type != token::text) return (why = "field \"" + k + "\": expected strings", false);
      list.push_back(t[i].value);
    }
    if (object_->SetNames(k, list)) return true;
    why = "no field \"" + k + "\" of that kind in this class";
    return false;
  }

  bool FrameLine(const std::vector<token>& t, std::string& why) {
    const std::string& k = t[0].value;
    if (k == "}") {
      object_->SetFrames(frameField_, frames_);
      frameField_.clear();
      return true;
    }
    if ((k == "blend" || k == "memory") && t.size() == 2 && t[1].type == token::number) {
      (k == "blend" ? frames_.blend : frames_.memory) = static_cast<uint8_t>(t[1].integer);
      return true;
    }
    if (k == "frame" && t.size() >= 2) {
      vmcFrame f;
      for (size_t i = 1; i < t.size(); ++i) {
        if (t[i].type != token::text) return (why = "frame: expected strings", false);
        if (i == 1) f.mat = t[i].value;
        else f.images.push_back(t[i].value);
      }
      frames_.frames.push_back(f);
      return true;
    }
    why = "expected blend, memory, frame or }";
    return false;
  }

  // --- code ---

  bool Value(const token& t, vmcOperand& op, std::string& why) {
    if (t.type == token::text) {
      op = VmcStr(t.value);
      return true;
    }
    if (t.type == token::number) {
      if (t.integer < INT32_MIN || t.integer > 0xFFFFFFFFLL) return (why = "number out of range", false);
      op = VmcInt(static_cast<int32_t>(static_cast<uint32_t>(t.integer)));
      return true;
    }
    const std::string& v = t.value;
    if (v == "true" || v == "false") {
      op = VmcBool(v == "true");
      return true;
    }
    if (v.rfind("bool(", 0) == 0 && v.back() == ')') {
      int64_t n;
      if (!ParseNumber(v.substr(5, v.size() - 6), n) || n < 0 || n > 255) return (why = "bad raw boolean", false);
      op = VmcBoolRaw(static_cast<uint8_t>(n));
      return true;
    }
    if (!v.empty() && v[0] == '$') return Variable(v, op, why);
    why = "bad operand \"" + v + "\"";
    return false;
  }

  bool Variable(const std::string& v, vmcOperand& op, std::string& why) {
    int64_t n;
    std::string rest = v.substr(1);
    uint8_t mode = scriptVarAbsolute;
    size_t colon = rest.find(':');
    if (colon != std::string::npos) {
      int64_t m;
      if (!ParseNumber(rest.substr(0, colon), m) || m < 0 || m > 255) return (why = "bad mode in \"" + v + "\"", false);
      mode = static_cast<uint8_t>(m);
      rest = rest.substr(colon + 1);
    } else if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
      mode = rest[0] == '+' ? scriptVarAboveBase : scriptVarBelowBase;
      rest = rest.substr(1);
    }
    if (!ParseNumber(rest, n) || n < INT32_MIN || n > INT32_MAX) return (why = "bad variable \"" + v + "\"", false);
    op = VmcVarMode(mode, static_cast<int32_t>(n));
    return true;
  }

  bool Variable(const token& t, vmcOperand& op, std::string& why) {
    if (t.value.empty() || t.value[0] != '$') return (why = "expected a variable, not \"" + t.value + "\"", false);
    return Variable(t.value, op, why);
  }

  bool Index(const token& t, vmcIndex& index, std::string& why) {
    const std::string& v = t.value;
    int64_t n;
    if (!v.empty() && v[0] == '#') {
      if (!ParseNumber(v.substr(1), n) || n < INT32_MIN || n > INT32_MAX) return (why = "bad index", false);
      index = {scriptIndexImmediate, static_cast<int32_t>(n)};
      return true;
    }
    vmcOperand op;
    if (!Variable(t, op, why)) return false;
    index = {op.mode, op.n};
    return true;
  }

  bool Address(const token& t, vmcInstruction& in, std::string& why) {
    if (!t.value.empty() && t.value[0] == '@') {
      int64_t n;
      if (!ParseNumber(t.value.substr(1), n)) return (why = "bad address", false);
      in.rawAddress = true;
      in.address = static_cast<int32_t>(n);
      return true;
    }
    if (t.type != token::word) return (why = "expected a label", false);
    in.label = t.value;
    return true;
  }

  // A routine index (CALLAPP: names build the routine table) or a built-in.
  bool Number(uint8_t opcode, const token& t, vmcInstruction& in, std::string& why) {
    if (opcode == scriptOpCallApp) {
      in.number = t.type == token::number ? static_cast<uint16_t>(t.integer) : writer_.RoutineIndex(t.value);
      return true;
    }
    int64_t n = t.type == token::number ? t.integer : VmcSystemRoutineNumber(t.value);
    if (n < 0 || n > 65535) return (why = "unknown built-in \"" + t.value + "\"", false);
    in.number = static_cast<uint16_t>(n);
    return true;
  }

  // OBJECT.attribute -> object index, class type and attribute id.
  bool Property(const token& t, bool get, uint16_t& object, int32_t& type, uint8_t& attribute, std::string& why) {
    size_t dot = t.value.rfind('.');
    if (dot == std::string::npos) return (why = "expected object.attribute", false);
    std::string name = t.value.substr(0, dot), attr = t.value.substr(dot + 1);
    int32_t index = writer_.ObjectIndex(name);
    if (index < 0) return (why = "unknown object \"" + name + "\"", false);
    object = static_cast<uint16_t>(index);
    type = writer_.objects[index].type;
    int64_t id;
    if (ParseNumber(attr, id)) {
      if (id < 0 || id > 255) return (why = "attribute id out of range", false);
    } else {
      id = VmcAttributeId(type, get, attr);
      if (id < 0) return (why = "unknown attribute \"" + attr + "\"", false);
    }
    attribute = static_cast<uint8_t>(id);
    return true;
  }

  bool CodeLine(const std::vector<token>& t, std::string& why) {
    std::string k = t[0].value;
    if (!k.empty() && k.back() == ':' && t[0].type == token::word) {
      std::string label = k.substr(0, k.size() - 1);
      if (!writer_.code.Label(label)) return (why = "label \"" + label + "\" placed twice", false);
      if (t.size() == 1) return true;
      return CodeLine(std::vector<token>(t.begin() + 1, t.end()), why);
    }
    k = UtilUpperCase(k);
    VmcCode& c = writer_.code;
    if (k == "BYTE") {
      for (size_t i = 1; i < t.size(); ++i) {
        if (t[i].type != token::number || t[i].integer < 0 || t[i].integer > 255) return (why = "bad byte", false);
        c.Byte(static_cast<uint8_t>(t[i].integer));
      }
      return true;
    }
    const int32_t opcode = ScriptOpcodeFind(k.c_str());
    if (opcode < 0) return (why = "unknown mnemonic \"" + t[0].value + "\"", false);
    const scriptOpcodeInfo& info = scriptOpcodeTable[opcode];
    vmcInstruction in;
    in.opcode = static_cast<uint8_t>(opcode);
    // A property is read first: whether an index follows depends on it.
    size_t operands = 0;
    vmcIndex index;
    for (scriptOperandShape shape : info.operands) {
      if (shape == scriptShapeNone) continue;
      ++operands;
      if (shape != scriptShapeProperty) continue;
      const bool get = opcode == scriptOpGetProp;
      if (t.size() < 2) return (why = k + " needs object.attribute", false);
      int32_t type = 0;
      if (!Property(t[1], get, in.object, type, in.attribute, why)) return false;
      if (VmcAttributeIndexed(type, get, in.attribute)) {
        in.index = &index;
        ++operands;
      }
    }
    if (t.size() != operands + 1) {
      why = k + " takes " + std::to_string(operands) + " operand(s)";
      return false;
    }
    size_t next = 1;
    for (scriptOperandShape shape : info.operands) {
      switch (shape) {
        case scriptShapeNone: continue;
        case scriptShapeA:
        case scriptShapeAVariable:
          if (!Value(t[next], in.a, why)) return false;
          break;
        case scriptShapeB:
          if (!Value(t[next], in.b, why)) return false;
          break;
        case scriptShapeAddress:
          if (!Address(t[next], in, why)) return false;
          break;
        case scriptShapeNumber:
          if (!Number(in.opcode, t[next], in, why)) return false;
          break;
        case scriptShapeProperty:
          if (in.index && !Index(t[++next], index, why)) return false;
          break;
      }
      ++next;
    }
    c.Instruction(in);
    return true;
  }

  VmcWriter writer_;
  vmcObject* object_ = nullptr;
  std::string frameField_;
  vmcFrameSet frames_;
  bool inCode_ = false;
  int lineNumber_ = 0;
};

}  // namespace

bool VmcAssemble(const std::string& source, std::string& bytes, std::string& error) {
  assembler a;
  return a.Run(source, bytes, error);
}
