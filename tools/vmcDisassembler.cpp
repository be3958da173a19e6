// vmcDisassembler: prints a compiled script file in the assembler's syntax.
//
// The file is read with its own bounds-checked cursor (nothing here trusts a
// count or a length the file does not hold). Code is decoded in one linear
// sweep; jump, call and fork targets that fall on an instruction become
// labels "L<address>", other targets are written as "@address". Anything that
// does not decode (an undefined opcode, a cut instruction, a reference the
// syntax cannot name) is written as "byte" lines, so the text always
// assembles back to the same bytes.
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "fwkUtilities.h"
#include "vmcAssembler.h"
#include "vmcWriter.h"

namespace {

class cursor {
 public:
  cursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool U8(uint8_t& v) {
    if (at_ >= size_) return false;
    v = data_[at_++];
    return true;
  }
  bool U16(uint16_t& v) {
    if (size_ - at_ < 2) return false;
    v = static_cast<uint16_t>(data_[at_] | (data_[at_ + 1] << 8));
    at_ += 2;
    return true;
  }
  bool I32(int32_t& v) {
    if (size_ - at_ < 4) return false;
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | data_[at_ + i];
    v = static_cast<int32_t>(u);
    at_ += 4;
    return true;
  }
  bool F32(float& f) {
    int32_t v;
    if (!I32(v)) return false;
    std::memcpy(&f, &v, 4);
    return true;
  }
  bool Bytes(size_t n, std::string& s) {
    if (size_ - at_ < n) return false;
    s.assign(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return true;
  }
  bool Str(std::string& s) {
    uint8_t n;
    return U8(n) && Bytes(n, s);
  }
  size_t At() const { return at_; }
  size_t Left() const { return size_ - at_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 32 || c >= 127) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// A name the assembler's "object.attribute" and "object Class NAME" accept.
bool PlainName(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (!(std::isalnum(c) || c == '_')) return false;
  return true;
}

bool ReadFrames(cursor& c, int32_t version, vmcFrameSet& set) {
  if (version >= 2 && !c.U8(set.blend)) return false;
  if (version >= 3 && !c.U8(set.memory)) return false;
  int32_t count;
  if (!c.I32(count) || count < 0 || static_cast<size_t>(count) > c.Left()) return false;
  for (int32_t i = 0; i < count; ++i) {
    vmcFrame f;
    if (version >= 8 && !c.Str(f.mat)) return false;
    int32_t images;
    if (!c.I32(images) || images < 0 || static_cast<size_t>(images) > c.Left()) return false;
    for (int32_t m = 0; m < images; ++m) {
      std::string image;
      if (!c.Str(image)) return false;
      f.images.push_back(image);
    }
    set.frames.push_back(f);
  }
  return true;
}

std::string Float(float f) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(f));
  return buffer;
}

struct decoded {
  std::string text;  // empty: write the bytes
  std::vector<int32_t> targets;
};

class disassembler {
 public:
  bool Run(const std::string& bytes, std::string& out, std::string& error) {
    cursor c(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::ostringstream s;
    if (!c.I32(version_)) return Fail(error, "version");
    s << "version " << version_ << "\n";
    int32_t routineCount;
    if (!c.I32(routineCount) || routineCount < 0 || static_cast<size_t>(routineCount) > c.Left())
      return Fail(error, "routine count");
    for (int32_t i = 0; i < routineCount; ++i) {
      std::string name;
      if (!c.Str(name)) return Fail(error, "routine " + std::to_string(i));
      routines_.push_back(name);
      s << "routine " << Quote(name) << "\n";
    }
    int32_t objectCount;
    if (!c.I32(objectCount) || objectCount < 0 || static_cast<size_t>(objectCount) > c.Left())
      return Fail(error, "object count");
    for (int32_t i = 0; i < objectCount; ++i)
      if (!Object(c, s, i)) return Fail(error, "object " + std::to_string(i));
    uint8_t listenerByte;
    int32_t listenerAddress, codeSize;
    if (!c.U8(listenerByte) || !c.I32(listenerAddress)) return Fail(error, "listener");
    if (!c.I32(codeSize) || codeSize < 0 || static_cast<size_t>(codeSize) > c.Left()) return Fail(error, "code size");
    std::string codeBytes;
    c.Bytes(static_cast<size_t>(codeSize), codeBytes);
    if (c.Left() != 0) return Fail(error, "bytes after the code");
    code_.assign(codeBytes.begin(), codeBytes.end());
    Decode();

    const bool labelled = listenerByte == 1 && starts_.count(listenerAddress) != 0;
    if (listenerByte != 1 || !labelled) {
      if (listenerByte != 0 || listenerAddress != 0) s << "listenerbyte " << int(listenerByte) << "\n";
      if (listenerByte != 0 || listenerAddress != 0) s << "listener @" << listenerAddress << "\n";
    } else {
      labels_.insert(listenerAddress);
      s << "listener L" << listenerAddress << "\n";
    }
    s << "code\n";
    for (const auto& [address, instruction] : instructions_) {
      if (labels_.count(address)) s << "L" << address << ":\n";
      if (!instruction.text.empty()) {
        s << "  " << instruction.text << "\n";
        continue;
      }
      size_t end = address;
      auto next = instructions_.upper_bound(address);
      end = next == instructions_.end() ? code_.size() : static_cast<size_t>(next->first);
      s << "  byte";
      for (size_t i = static_cast<size_t>(address); i < end; ++i) s << " " << int(code_[i]);
      s << "\n";
    }
    out = s.str();
    return true;
  }

 private:
  bool Fail(std::string& error, const std::string& what) {
    error = "cannot read " + what;
    return false;
  }

  bool Object(cursor& c, std::ostringstream& s, int32_t index) {
    int32_t type;
    std::string name;
    if (!c.I32(type) || !c.Str(name) || type < 0 || type >= scriptObjectTypeCount) return false;
    const vmcClassLayout& layout = VmcClassLayouts()[type];
    objects_.push_back({type, name});
    s << "object " << layout.name << " " << Quote(name) << "\n";
    uint8_t displayId;
    if (!c.U8(displayId)) return false;
    s << "  displayId " << int(displayId) << "\n";
    if (version_ >= 4) {
      int32_t order;
      if (!c.I32(order)) return false;
      s << "  order " << order << "\n";
    }
    if (version_ >= 23)
      for (const char* flag : {"anchorLeft", "anchorRight", "anchorTop", "anchorBottom", "captureMouse"}) {
        uint8_t v;
        if (!c.U8(v)) return false;
        s << "  " << flag << " " << int(v) << "\n";
      }
    for (const vmcField& f : layout.fields) {
      if (version_ < f.minVersion) continue;
      switch (f.kind) {
        case vmcI32: {
          int32_t v;
          if (!c.I32(v)) return false;
          s << "  " << f.name << " " << v << "\n";
          break;
        }
        case vmcU8: {
          uint8_t v;
          if (!c.U8(v)) return false;
          s << "  " << f.name << " " << int(v) << "\n";
          break;
        }
        case vmcStr: {
          std::string v;
          if (!c.Str(v)) return false;
          s << "  " << f.name << " " << Quote(v) << "\n";
          break;
        }
        case vmcFrames: {
          vmcFrameSet set;
          if (!ReadFrames(c, version_, set)) return false;
          s << "  " << f.name << " {\n    blend " << int(set.blend) << "\n    memory " << int(set.memory) << "\n";
          for (const auto& frame : set.frames) {
            s << "    frame " << Quote(frame.mat);
            for (const auto& image : frame.images) s << " " << Quote(image);
            s << "\n";
          }
          s << "  }\n";
          break;
        }
        case vmcTriangles: {
          int32_t count;
          if (!c.I32(count)) return false;
          if (count > 0 && static_cast<size_t>(count) > c.Left()) return false;
          for (int32_t t = 0; t < count; ++t) {
            s << "  triangle";
            for (int k = 0; k < 12; ++k) {
              float v;
              if (!c.F32(v)) return false;
              s << " " << Float(v);
            }
            s << "\n";
          }
          if (count < 0) return false;  // the syntax writes only real counts
          break;
        }
        case vmcNames: {
          int32_t count;
          if (!c.I32(count) || count < 0 || static_cast<size_t>(count) > c.Left()) return false;
          if (count > 0) s << "  " << f.name;
          for (int32_t k = 0; k < count; ++k) {
            std::string v;
            if (!c.Str(v)) return false;
            s << " " << Quote(v);
          }
          if (count > 0) s << "\n";
          break;
        }
      }
    }
    s << "end\n";
    (void)index;
    return true;
  }

  // --- code ---

  struct codeCursor {
    const std::vector<uint8_t>& code;
    size_t at;
    bool U8(uint8_t& v) {
      if (at >= code.size()) return false;
      v = code[at++];
      return true;
    }
    bool U16(uint16_t& v) {
      if (code.size() - at < 2) return false;
      v = static_cast<uint16_t>(code[at] | (code[at + 1] << 8));
      at += 2;
      return true;
    }
    bool I32(int32_t& v) {
      if (code.size() - at < 4) return false;
      uint32_t u = 0;
      for (int i = 3; i >= 0; --i) u = (u << 8) | code[at + i];
      v = static_cast<int32_t>(u);
      at += 4;
      return true;
    }
  };

  static std::string Variable(uint8_t mode, int32_t n) {
    if (mode == scriptVarAboveBase) return "$+" + std::to_string(n);
    if (mode == scriptVarBelowBase) return "$-" + std::to_string(n);
    if (mode == scriptVarAbsolute && n >= 0) return "$" + std::to_string(n);
    return "$" + std::to_string(mode) + ":" + std::to_string(n);
  }

  bool Operand(codeCursor& c, bool variable, std::string& text) {
    if (variable) {
      uint8_t mode;
      int32_t n;
      if (!c.U8(mode) || !c.I32(n)) return false;
      text = Variable(mode, n);
      return true;
    }
    uint8_t type;
    if (!c.U8(type)) return false;
    if (type == scriptImmInteger) {
      int32_t v;
      if (!c.I32(v)) return false;
      text = std::to_string(v);
      return true;
    }
    if (type == scriptImmBoolean) {
      uint8_t v;
      if (!c.U8(v)) return false;
      text = v == 0 ? "false" : v == 1 ? "true" : "bool(" + std::to_string(v) + ")";
      return true;
    }
    if (type != scriptImmString) return false;
    size_t length;
    if (version_ < 9) {
      uint8_t l;
      if (!c.U8(l)) return false;
      length = l;
    } else {
      uint16_t l;
      if (!c.U16(l)) return false;
      length = l;
    }
    if (c.code.size() - c.at < length) return false;
    text = Quote(std::string(c.code.begin() + static_cast<std::ptrdiff_t>(c.at),
                             c.code.begin() + static_cast<std::ptrdiff_t>(c.at + length)));
    c.at += length;
    return true;
  }

  bool Address(codeCursor& c, decoded& d, std::string& text) {
    int32_t a;
    if (!c.I32(a)) return false;
    d.targets.push_back(a);
    text = "\x01" + std::to_string(a);  // resolved to a label or @n later
    return true;
  }

  // One instruction at c.at; false when it does not decode.
  bool One(codeCursor& c, decoded& d) {
    uint8_t byte;
    if (!c.U8(byte)) return false;
    const uint8_t op = byte & scriptOpcodeMask;
    const bool aVar = (byte & scriptOperandAVariable) != 0, bVar = (byte & scriptOperandBVariable) != 0;
    auto plain = [&](const char* name) {
      if (byte != op) return false;  // variable bits on an opcode without operands
      d.text = name;
      return true;
    };
    std::string a, b, t;
    switch (op) {
      case scriptOpRet: return plain("ret");
      case scriptOpPop: return plain("pop");
      case scriptOpNop: return plain("nop");
      case scriptOpWait: return plain("wait");
      case scriptOpCall:
      case scriptOpJmp:
      case scriptOpFork:
        if (byte != op || !Address(c, d, t)) return false;
        d.text = std::string(op == scriptOpCall ? "call " : op == scriptOpJmp ? "jmp " : "fork ") + t;
        return true;
      case scriptOpNot:
        if (!aVar || bVar || !Operand(c, true, a)) return false;
        d.text = "not " + a;
        return true;
      case scriptOpPush:
        if (bVar || !Operand(c, aVar, a)) return false;
        d.text = "push " + a;
        return true;
      case scriptOpJne:
      case scriptOpJe:
      case scriptOpJge:
      case scriptOpJl:
      case scriptOpJg:
      case scriptOpJle: {
        static const char* const names[] = {"jne", "je", "jge", "jl", "jg", "jle"};
        if (!Operand(c, aVar, a) || !Operand(c, bVar, b) || !Address(c, d, t)) return false;
        d.text = std::string(names[op - scriptOpJne]) + " " + a + ", " + b + ", " + t;
        return true;
      }
      case scriptOpMov:
      case scriptOpAdd:
      case scriptOpSub:
      case scriptOpAnd:
      case scriptOpOr:
      case scriptOpMul:
      case scriptOpDiv:
      case scriptOpMod: {
        static const char* const names[] = {"mov", "add", "sub", "and", "or", "mul", "div", "mod"};
        if (!Operand(c, aVar, a) || !Operand(c, bVar, b)) return false;
        d.text = std::string(names[op - scriptOpMov]) + " " + a + ", " + b;
        return true;
      }
      case scriptOpCallApp: {
        uint16_t n;
        if (byte != op || !c.U16(n)) return false;
        bool named = n < routines_.size();
        for (size_t i = 0; named && i < n; ++i)
          if (routines_[i] == routines_[n]) named = false;  // the assembler would give the first
        if (named && (!PlainName(routines_[n]) || std::isdigit(static_cast<unsigned char>(routines_[n][0]))))
          named = false;
        if (!named && n < routines_.size()) return false;
        d.text = "callapp " + (named ? routines_[n] : std::to_string(n));
        return true;
      }
      case scriptOpCallSys: {
        uint16_t n;
        if (byte != op || !c.U16(n)) return false;
        std::string name = VmcSystemRoutineName(n);
        d.text = "callsys " + (name.empty() ? std::to_string(n) : name);
        return true;
      }
      case scriptOpSetProp:
      case scriptOpGetProp: {
        const bool get = op == scriptOpGetProp;
        uint16_t object;
        uint8_t attribute;
        if ((get && byte != op) || bVar || !c.U16(object) || !c.U8(attribute)) return false;
        if (object >= objects_.size()) return false;
        const auto& [type, name] = objects_[object];
        if (!PlainName(name)) return false;
        for (size_t i = 0; i < object; ++i)
          if (UtilSameText(objects_[i].second, name)) return false;
        std::string attr = VmcAttributeName(type, get, attribute);
        if (attr.empty()) attr = std::to_string(attribute);
        d.text = std::string(get ? "getprop " : "setprop ") + name + "." + attr;
        const bool indexed = type == scriptObjectList &&
                             (get ? (attribute == 5 || attribute == 20 || attribute == 21)
                                  : (attribute == 5 || attribute == 15 || attribute == 16));
        if (indexed) {
          uint8_t mode;
          int32_t n;
          if (!c.U8(mode) || !c.I32(n)) return false;
          d.text += ", " + (mode == scriptIndexImmediate ? "#" + std::to_string(n) : Variable(mode, n));
        }
        if (!get) {
          if (!Operand(c, aVar, a)) return false;
          d.text += ", " + a;
        }
        return true;
      }
      default: return false;
    }
  }

  void Decode() {
    size_t at = 0;
    while (at < code_.size()) {
      codeCursor c{code_, at};
      decoded d;
      if (!One(c, d)) {
        // One byte that does not start an instruction.
        instructions_[static_cast<int32_t>(at)] = decoded();
        ++at;
        continue;
      }
      starts_.insert(static_cast<int32_t>(at));
      instructions_[static_cast<int32_t>(at)] = d;
      at = c.at;
    }
    // Join runs of undecodable bytes into one "byte" line.
    for (auto it = instructions_.begin(); it != instructions_.end();) {
      auto next = std::next(it);
      if (it->second.text.empty() && next != instructions_.end() && next->second.text.empty()) {
        instructions_.erase(next);
        continue;
      }
      it = next;
    }
    for (auto& [address, d] : instructions_) {
      for (int32_t target : d.targets)
        if (starts_.count(target)) labels_.insert(target);
      // Resolve the address placeholders.
      std::string& s = d.text;
      for (size_t p; (p = s.find('\x01')) != std::string::npos;) {
        size_t e = p + 1;
        while (e < s.size() && (std::isdigit(static_cast<unsigned char>(s[e])) || s[e] == '-')) ++e;
        int32_t target = std::stoi(s.substr(p + 1, e - p - 1));
        s.replace(p, e - p, starts_.count(target) ? "L" + std::to_string(target) : "@" + std::to_string(target));
      }
    }
  }

  int32_t version_ = 0;
  std::vector<std::string> routines_;
  std::vector<std::pair<int32_t, std::string>> objects_;
  std::vector<uint8_t> code_;
  std::map<int32_t, decoded> instructions_;
  std::set<int32_t> starts_;
  std::set<int32_t> labels_;
};

}  // namespace

bool VmcDisassemble(const std::string& bytes, std::string& source, std::string& error) {
  disassembler d;
  return d.Run(bytes, source, error);
}
