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
//     text "Hello"                strings: \\ \" \n \t \xHH are escapes, any
//                                 other backslash is kept ("Bin\Images\a.tga")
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
// Nothing is cut to fit: a text longer than its length field (255 bytes for
// the file's short strings; code strings 65535, 255 before version 9) and an
// object or routine past number 65535 stop the assembly at their line.
//
// Mnemonics and their operands are those of the opcode table
// (fwkScriptCode.h): ret call not jmp jne je jge jl jg jle mov add sub and or
// mul div mod push pop callapp callsys setprop getprop nop wait fork.
#include "vmcAssembler.h"

#include <cctype>
#include <map>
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

constexpr const char* kQuoteInside = "a quote inside a string is written as `\\\"`";

bool HexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Splits a line into tokens; commas separate like blanks. Inside strings
// \\ and \" stand for one backslash and a quote, \n, \t and \xHH for a new
// line, a tab and the byte HH; every other backslash stays as it is, so that
// content paths may be written with single backslashes.
bool Tokenize(const std::string& line, std::vector<token>& tokens, std::string& error) {
  auto separator = [&](size_t at) {
    if (at >= line.size()) return true;
    char c = line[at];
    return std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == ';' || c == '{' || c == '}';
  };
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
        if (d != '\\' || i >= line.size()) {
          s += d;
          continue;
        }
        char e = line[i];
        if (e == '\\' || e == '"') {
          s += e;
          ++i;
        } else if (e == 'n') {
          s += '\n';
          ++i;
        } else if (e == 't') {
          s += '\t';
          ++i;
        } else if (e == 'x' && i + 2 < line.size() && HexDigit(line[i + 1]) && HexDigit(line[i + 2])) {
          int64_t v = 0;
          ParseNumber("0x" + line.substr(i + 1, 2), v);
          s += static_cast<char>(v);
          i += 3;
        } else {
          s += '\\';  // not an escape: the backslash itself
        }
      }
      if (!closed) {
        error = "unterminated string";
        return false;
      }
      if (!separator(i)) {
        error = kQuoteInside;
        return false;
      }
      tokens.push_back({token::text, s, 0});
      continue;
    }
    size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != ',' &&
           line[i] != ';' && line[i] != '"')
      ++i;
    if (i < line.size() && line[i] == '"') {
      error = kQuoteInside;
      return false;
    }
    token t;
    t.value = line.substr(start, i - start);
    if (ParseNumber(t.value, t.integer)) t.type = token::number;
    tokens.push_back(t);
  }
  return true;
}

// The longest text of a short string (object names, their texts and file
// names, routine names): its length is one byte.
constexpr size_t kShortStringLimit = 255;
// Objects and routines are reached from code by 16-bit numbers.
constexpr int64_t kLastReachable = 65535;

std::string TooLong(const std::string& what, size_t size, size_t limit) {
  return what + " is " + std::to_string(size) + " bytes long; it holds at most " + std::to_string(limit);
}

// The keywords that begin a part of the file outside an object.
bool TopKeyword(const std::string& k) {
  return k == "object" || k == "code" || k == "listener" || k == "listenerbyte" || k == "version" ||
         k == "routine";
}

const char* const kHeaderFields[] = {"displayId", "order", "anchorLeft", "anchorRight",
                                     "anchorTop", "anchorBottom", "captureMouse"};

class assembler {
 public:
  bool Run(const std::string& source, std::string& bytes, std::string& error, std::vector<vmcRoutineUse>* uses) {
    uses_ = uses;
    std::istringstream in(source);
    std::string line;
    while (std::getline(in, line)) {
      ++lineNumber_;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::vector<token> tokens;
      std::string why;
      if (!Tokenize(line, tokens, why)) return Fail(error, why);
      if (tokens.empty()) continue;
      if (!Line(tokens, why)) return Fail(error, why);
    }
    if (!frameField_.empty()) {
      lineNumber_ = framesLine_;
      return Fail(error, FramesOpen());
    }
    if (object_) {
      lineNumber_ = objectLine_;
      return Fail(error, "object " + object_->name + " has no end");
    }
    // Labels are checked here, each at the line that first uses it.
    const std::string* missing = nullptr;
    for (const auto& [label, at] : labelUses_)
      if (!writer_.code.HasLabel(label) && (!missing || at < labelUses_[*missing])) missing = &label;
    if (missing) {
      lineNumber_ = labelUses_[*missing];
      return Fail(error, "undefined label \"" + *missing + "\"");
    }
    if (!writer_.listenerLabel.empty() && !writer_.code.HasLabel(writer_.listenerLabel)) {
      lineNumber_ = listenerLine_;
      return Fail(error, "undefined listener label \"" + writer_.listenerLabel + "\"");
    }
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

  std::string FramesOpen() const {
    return "frame set " + frameField_ + " of object " + object_->name + " has no }";
  }

  bool Line(const std::vector<token>& t, std::string& why) {
    if (!frameField_.empty()) return FrameLine(t, why);
    if (object_) return ObjectLine(t, why);
    if (inCode_) return CodeLine(t, why);
    const std::string& k = t[0].value;
    if (k == "version") {
      if (t.size() != 2 || t[1].type != token::number) return (why = "version takes one number", false);
      writer_.version = static_cast<int32_t>(t[1].integer);
      writer_.code.VersionSet(writer_.version);
      return true;
    }
    if (k == "routine") {
      if (t.size() != 2) return (why = "routine takes one name", false);
      uint16_t index;
      return RoutineName(t[1].value, index, why);
    }
    if (k == "object") {
      if (t.size() != 3) return (why = "object takes a class and a name", false);
      int32_t type = VmcClassType(t[1].value);
      if (type < 0) return (why = "unknown class \"" + t[1].value + "\"; the classes are " + ClassList(), false);
      if (t[2].value.size() > kShortStringLimit)
        return (why = TooLong("the object name", t[2].value.size(), kShortStringLimit), false);
      object_ = &writer_.Object(type, t[2].value);
      objectLine_ = lineNumber_;
      return true;
    }
    if (k == "listener") {
      if (t.size() != 2) return (why = "listener takes one label", false);
      writer_.listenerPresent = true;
      int64_t address;
      if (t[1].value.size() > 1 && t[1].value[0] == '@' && ParseNumber(t[1].value.substr(1), address)) {
        writer_.listenerAddress = static_cast<int32_t>(address);
        writer_.listenerLabel.clear();
      } else {
        writer_.listenerLabel = t[1].value;
        listenerLine_ = lineNumber_;
      }
      return true;
    }
    if (k == "listenerbyte") {
      if (t.size() != 2 || t[1].type != token::number || t[1].integer < 0 || t[1].integer > 255)
        return (why = "listenerbyte takes one number from 0 to 255", false);
      writer_.listenerPresent = true;
      writer_.listenerByte = static_cast<uint8_t>(t[1].integer);
      return true;
    }
    if (k == "code") {
      if (t.size() != 1) return (why = "code takes nothing after it", false);
      inCode_ = true;
      return true;
    }
    why = "unexpected \"" + k + "\"; expected version, routine, object, listener, listenerbyte or code";
    return false;
  }

  static std::string ClassList() {
    std::string list;
    for (const auto& l : VmcClassLayouts()) list += (list.empty() ? "" : ", ") + std::string(l.name);
    return list;
  }

  // The fields of the object's class as a source names them.
  std::string FieldList() const {
    std::string list;
    for (const char* h : kHeaderFields) list += (list.empty() ? "" : ", ") + std::string(h);
    for (const vmcField& f : VmcClassLayouts()[object_->type].fields)
      list += ", " + std::string(f.kind == vmcTriangles ? "triangle" : f.name);
    return list;
  }

  const vmcField* Field(const std::string& name) const {
    for (const vmcField& f : VmcClassLayouts()[object_->type].fields)
      if (name == f.name || (f.kind == vmcTriangles && name == "triangle")) return &f;
    return nullptr;
  }

  // A number field takes one number (or true / false); a byte field 0 to 255.
  bool OneNumber(const std::vector<token>& t, bool byte, int64_t& v, std::string& why) {
    const std::string& k = t[0].value;
    const std::string expected = byte ? "field " + k + " takes one number from 0 to 255" : "field " + k + " takes one number";
    if (t.size() != 2) return (why = expected, false);
    if (t[1].type == token::number) v = t[1].integer;
    else if (t[1].type == token::word && (t[1].value == "true" || t[1].value == "false")) v = t[1].value == "true";
    else return (why = expected, false);
    if (byte ? (v < 0 || v > 255) : v < INT32_MIN) return (why = expected, false);
    return true;
  }

  bool ShortText(const std::string& what, const std::string& text, std::string& why) {
    if (text.size() <= kShortStringLimit) return true;
    why = TooLong(what, text.size(), kShortStringLimit);
    return false;
  }

  bool ObjectLine(const std::vector<token>& t, std::string& why) {
    const std::string& k = t[0].value;
    if (t[0].type == token::word && k == "end") {
      if (t.size() != 1) return (why = "end takes nothing after it", false);
      object_ = nullptr;
      return true;
    }
    if (t[0].type == token::word && TopKeyword(k)) return (why = "object " + object_->name + " has no end", false);
    bool header = false;
    for (const char* h : kHeaderFields) header = header || k == h;
    if (header) {
      int64_t v;
      if (!OneNumber(t, k != "order", v, why)) return false;
      object_->SetHeader(k, v);
      return true;
    }
    const vmcField* f = t[0].type == token::word ? Field(k) : nullptr;
    if (!f) {
      why = "unknown field " + k + " of class TScriptObject" + VmcClassLayouts()[object_->type].name +
            "; its fields are " + FieldList();
      return false;
    }
    switch (f->kind) {
      case vmcI32:
      case vmcU8: {
        int64_t v;
        if (!OneNumber(t, f->kind == vmcU8, v, why)) return false;
        object_->Set(k, v);
        return true;
      }
      case vmcStr:
        if (t.size() != 2 || t[1].type != token::text) return (why = "field " + k + " takes one string", false);
        if (!ShortText("the text of field " + k, t[1].value, why)) return false;
        object_->SetString(k, t[1].value);
        if (uses_ && !t[1].value.empty()) {
          const char* kind = object_->type == scriptObjectRender && k == "appRoutineName" ? "render"
                             : object_->type == scriptObjectAppObj && k == "scriptRender" ? "objectRender"
                             : object_->type == scriptObjectAppObj && k == "scriptInObject" ? "inObject"
                                                                                            : nullptr;
          if (kind) uses_->push_back({t[1].value, lineNumber_, kind});
        }
        return true;
      case vmcFrames:
        if (t.size() != 2 || t[1].type != token::symbol || t[1].value != "{")
          return (why = "field " + k + " takes a frame set: " + k + " {", false);
        frameField_ = k;
        framesLine_ = lineNumber_;
        frames_ = vmcFrameSet();
        return true;
      case vmcTriangles: {
        if (t.size() != 13) return (why = "a triangle takes 12 numbers", false);
        vmcTriangle tri;
        for (int i = 0; i < 12; ++i) {
          const std::string& v = t[i + 1].value;
          size_t used = 0;
          try {
            tri[i] = std::stof(v, &used);
          } catch (...) {
            used = 0;
          }
          if (t[i + 1].type == token::text || used != v.size())
            return (why = "a triangle takes 12 numbers; \"" + v + "\" is not one", false);
        }
        object_->triangles.push_back(tri);
        return true;
      }
      case vmcNames: {
        std::vector<std::string> list;
        for (size_t i = 1; i < t.size(); ++i) {
          if (t[i].type != token::text) return (why = "field " + k + " takes strings", false);
          if (!ShortText("a name of field " + k, t[i].value, why)) return false;
          list.push_back(t[i].value);
        }
        object_->SetNames(k, list);
        return true;
      }
    }
    return false;
  }

  bool FrameLine(const std::vector<token>& t, std::string& why) {
    const std::string& k = t[0].value;
    if (t[0].type == token::symbol && k == "}") {
      if (t.size() != 1) return (why = "} takes nothing after it", false);
      object_->SetFrames(frameField_, frames_);
      frameField_.clear();
      return true;
    }
    if (t[0].type == token::word && (k == "end" || TopKeyword(k))) return (why = FramesOpen(), false);
    if (t[0].type == token::word && (k == "blend" || k == "memory")) {
      if (t.size() != 2 || t[1].type != token::number || t[1].integer < 0 || t[1].integer > 255)
        return (why = k + " takes one number from 0 to 255", false);
      (k == "blend" ? frames_.blend : frames_.memory) = static_cast<uint8_t>(t[1].integer);
      return true;
    }
    if (t[0].type == token::word && k == "frame") {
      if (t.size() < 2) return (why = "frame takes its map file and its pictures, each a string", false);
      vmcFrame f;
      for (size_t i = 1; i < t.size(); ++i) {
        if (t[i].type != token::text) return (why = "frame takes its map file and its pictures, each a string", false);
        if (!ShortText(i == 1 ? "the map file name" : "the picture file name", t[i].value, why)) return false;
        if (i == 1) f.mat = t[i].value;
        else f.images.push_back(t[i].value);
      }
      frames_.frames.push_back(f);
      return true;
    }
    why = "expected blend, memory, frame or }";
    return false;
  }

  // A routine name: its number in the routine table, added when new.
  bool RoutineName(const std::string& name, uint16_t& index, std::string& why) {
    if (!ShortText("the routine name", name, why)) return false;
    auto known = routineIndex_.find(name);
    if (known == routineIndex_.end()) {
      const size_t next = writer_.routines.size();
      if (static_cast<int64_t>(next) > kLastReachable)
        return (why = "routine " + name + " would be number " + std::to_string(next) +
                      "; callapp reaches routines 0 to 65535",
                false);
      writer_.routines.push_back(name);
      known = routineIndex_.emplace(name, static_cast<uint16_t>(next)).first;
    }
    index = known->second;
    if (uses_) uses_->push_back({name, lineNumber_, ""});
    return true;
  }

  // --- code ---

  bool Value(const token& t, vmcOperand& op, std::string& why) {
    if (t.type == token::text) {
      // Code strings have a two-byte length from version 9, one byte before.
      const size_t limit = writer_.version < 9 ? kShortStringLimit : 65535;
      if (t.value.size() > limit)
        return (why = TooLong("the string", t.value.size(), limit) + " at version " +
                      std::to_string(writer_.version),
                false);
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
    if (t.type != token::word) return (why = "expected a label, not \"" + t.value + "\"", false);
    in.label = t.value;
    labelUses_.emplace(t.value, lineNumber_);
    return true;
  }

  // A routine index (CALLAPP: names build the routine table) or a built-in.
  bool Number(uint8_t opcode, const token& t, vmcInstruction& in, std::string& why) {
    if (opcode == scriptOpCallApp) {
      if (t.type == token::number) {
        if (t.integer < 0 || t.integer > kLastReachable)
          return (why = "callapp takes a routine name or a number from 0 to 65535", false);
        in.number = static_cast<uint16_t>(t.integer);
        return true;
      }
      if (t.type == token::text && t.value.empty()) return (why = "callapp takes a routine name", false);
      return RoutineName(t.value, in.number, why);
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
    if (index > kLastReachable)
      return (why = "object " + name + " is number " + std::to_string(index) +
                    "; instructions reach objects 0 to 65535",
              false);
    object = static_cast<uint16_t>(index);
    type = writer_.objects[index].type;
    int64_t id;
    if (ParseNumber(attr, id)) {
      if (id < 0 || id > 255) return (why = "attribute id out of range", false);
    } else {
      id = VmcAttributeId(type, get, attr);
      if (id < 0) {
        std::string names;
        for (int32_t n = 0; n <= 255; ++n) {
          std::string known = VmcAttributeName(type, get, n);
          if (!known.empty()) names += (names.empty() ? "" : ", ") + known;
        }
        why = "unknown attribute \"" + attr + "\" of class TScriptObject" + VmcClassLayouts()[type].name + " for " +
              (get ? "getprop" : "setprop") + "; its attributes are " + names;
        return false;
      }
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
  int objectLine_ = 0;
  std::string frameField_;
  int framesLine_ = 0;
  vmcFrameSet frames_;
  bool inCode_ = false;
  int lineNumber_ = 0;
  int listenerLine_ = 0;
  // Each label an instruction names, with the first line that names it.
  std::map<std::string, int> labelUses_;
  std::vector<vmcRoutineUse>* uses_ = nullptr;
  // The routine table by name (names compare exactly, as the writer's do).
  std::map<std::string, uint16_t> routineIndex_;
};

}  // namespace

bool VmcAssemble(const std::string& source, std::string& bytes, std::string& error,
                 std::vector<vmcRoutineUse>* uses) {
  assembler a;
  return a.Run(source, bytes, error, uses);
}
