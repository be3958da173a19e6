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

// Reads the file front to back with little-endian numbers. at_ never passes size_, so size_ - at_
// cannot wrap below zero and every length test is written as a subtraction. A read that returns
// false leaves its output alone, and callers give up on the first false.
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
  // Collects the bytes from the highest down, so 34 12 00 00 gives 0x1234. The work is done in
  // unsigned arithmetic because the top byte can reach the sign bit.
  bool I32(int32_t& v) {
    if (size_ - at_ < 4) return false;
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | data_[at_ + i];
    v = static_cast<int32_t>(u);
    at_ += 4;
    return true;
  }
  // The four bytes are the bit pattern of the float, so they are copied over rather than converted
  // from the integer value.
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
  // A length byte and then that many bytes, so at most 255. When the text is cut short the length
  // byte has already been consumed, which does not matter because the whole read is then
  // abandoned.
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

// Writes text as a quoted literal in plain ASCII. The bytes are taken as unsigned, so 0xE9 becomes
// \xE9 and not a sign-extended number. Control bytes are always escaped, and Decode depends on
// that: a raw 0x01 in an instruction's text can only be an address placeholder.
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
  // An empty name is refused here, which also lets RoutineNamed look at the first character after
  // this test.
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (!(std::isalnum(c) || c == '_')) return false;
  return true;
}

// The mirror of WriteFrames in vmcWriter.cpp: blend from version 2, memory from 3, a mat name per
// frame from 8. The two must change together. For an older file the fields that are not read keep
// the defaults of vmcFrameSet.
bool ReadFrames(cursor& c, int32_t version, vmcFrameSet& set) {
  if (version >= 2 && !c.U8(set.blend)) return false;
  if (version >= 3 && !c.U8(set.memory)) return false;
  int32_t count;
  // Each frame takes at least the four bytes of its image count, so a count above the number of
  // bytes left cannot be true. Refusing it here keeps a bad count from driving the loop.
  if (!c.I32(count) || count < 0 || static_cast<size_t>(count) > c.Left()) return false;
  for (int32_t i = 0; i < count; ++i) {
    vmcFrame f;
    if (version >= 8 && !c.Str(f.mat)) return false;
    int32_t images;
    // The same bound for images, which take at least their length byte each.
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
  // Nine significant digits are enough for any finite float to read back as the same value.
  std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(f));
  return buffer;
}

// One entry of the code listing. targets holds the addresses that the instruction's text refers
// to, so that Decode can turn them into labels once every instruction start is known.
struct decoded {
  std::string text;  // empty: write the bytes
  std::vector<int32_t> targets;
};

// Holds the state of one file. Run reads the header, routines and objects first, because decoding
// the code needs the version, the routine names and the type of each object. Only after Decode are
// the label addresses known, so the listener line waits until then although its value stands
// before the code.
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
    // The result needs no test, since codeSize was just checked against the bytes left.
    c.Bytes(static_cast<size_t>(codeSize), codeBytes);
    // The text has no way to express trailing bytes, so a file that has them is refused instead of
    // losing them.
    if (c.Left() != 0) return Fail(error, "bytes after the code");
    code_.assign(codeBytes.begin(), codeBytes.end());
    Decode();

    // A label can be printed only where an instruction starts. With byte 1 and address 12 on a
    // start the text is "listener L12"; with 13 in the middle of an instruction it is
    // "listenerbyte 1" and "listener @13". A byte and address that are both 0 print nothing.
    const bool labelled = listenerByte == 1 && starts_.count(listenerAddress) != 0;
    if (listenerByte != 1 || !labelled) {
      if (listenerByte != 0 || listenerAddress != 0) s << "listenerbyte " << int(listenerByte) << "\n";
      if (listenerByte != 0 || listenerAddress != 0) s << "listener @" << listenerAddress << "\n";
    } else {
      labels_.insert(listenerAddress);
      s << "listener L" << listenerAddress << "\n";
    }
    s << "code\n";
    // The map is ordered by address, so the listing comes out in file order. labels_ holds only
    // instruction starts, so no label ever lands on a "byte" line.
    for (const auto& [address, instruction] : instructions_) {
      if (labels_.count(address)) s << "L" << address << ":\n";
      if (!instruction.text.empty()) {
        s << "  " << instruction.text << "\n";
        continue;
      }
      size_t end = address;
      // A byte run has no stored length; it reaches to the next entry or to the end of the code. A
      // run at 10 followed by an instruction at 13 prints bytes 10, 11 and 12.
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

  // Reads one record in the order WriteObject writes it: type, name, common header, then the
  // fields of the class layout. Fields newer than the file's version are skipped without a line,
  // since the file holds no bytes for them.
  bool Object(cursor& c, std::ostringstream& s, int32_t index) {
    int32_t type;
    std::string name;
    if (!c.I32(type) || !c.Str(name) || type < 0 || type >= scriptObjectTypeCount) return false;
    const vmcClassLayout& layout = VmcClassLayouts()[type];
    // The position in this list is the object number that property instructions use, so each
    // object is added in file order.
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
    // These five bytes must be read in the order of headerFlags in vmcWriter.cpp.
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
          // blend and memory are printed for every version. Before versions 2 and 3 they show the
          // defaults, and WriteFrames leaves them out again.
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
          // Only a coarse bound, as a triangle takes 48 bytes. A count that passes here but is
          // still too large ends at the first float that cannot be read.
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
          // An empty list prints no line; the writer stores a count of 0 for a list that was not
          // set, which gives the same bytes.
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

  static std::string Variable(uint8_t mode, int32_t n) {
    // Gives "$+3" above the base, "$-2" below it and "$5" for an absolute variable. Any other
    // mode, or a negative absolute number, is written as "$mode:n" so that both stored values
    // survive.
    if (mode == scriptVarAboveBase) return "$+" + std::to_string(n);
    if (mode == scriptVarBelowBase) return "$-" + std::to_string(n);
    if (mode == scriptVarAbsolute && n >= 0) return "$" + std::to_string(n);
    return "$" + std::to_string(mode) + ":" + std::to_string(n);
  }

  std::string Operand(const scriptOperand& o) const {
    // Whether the operand is a variable comes first, because the immediate type has a meaning only
    // when it is not. A boolean byte other than 0 or 1 is kept as, for example, bool(7). Text is
    // taken from code_ at the offset the decoder found.
    if (o.variable) return Variable(o.mode, o.n);
    if (o.type == scriptImmInteger) return std::to_string(o.n);
    if (o.type == scriptImmBoolean)
      return o.boolean == 0 ? "false" : o.boolean == 1 ? "true" : "bool(" + std::to_string(o.boolean) + ")";
    return Quote(
        std::string(reinterpret_cast<const char*>(code_.data()) + o.textAt, static_cast<size_t>(o.textLength)));
  }

  std::string Address(int32_t a, decoded& d) {
    // Jumps can go forward, so at this point it is unknown whether the target will be an
    // instruction start. The text gets byte 0x01 and the number, and Decode replaces them after
    // the sweep.
    d.targets.push_back(a);
    return "\x01" + std::to_string(a);  // resolved to a label or @n later
  }

  // A routine name the assembler would give this index back for.
  bool RoutineNamed(uint16_t n) const {
    // With routines "a", "b", "a", index 2 is refused: its name would assemble to index 0 and
    // change the bytes.
    if (n >= routines_.size()) return false;
    for (size_t i = 0; i < n; ++i)
      if (routines_[i] == routines_[n]) return false;  // the assembler would give the first
    return PlainName(routines_[n]) && !std::isdigit(static_cast<unsigned char>(routines_[n][0]));
  }

  // One instruction at c.pc, decoded by the opcode table; false when it does
  // not decode or the syntax cannot write it back as it is.
  bool One(const scriptCodeCursor& c, decoded& d, int32_t& next) {
    scriptInstruction in;
    // Tells the decoder whether an index follows the attribute, which depends on the object's
    // class and on reading versus writing: 1 for yes, 0 for no, -1 for an object number outside
    // the table. It reads in.opcode by reference while the decoder is filling in.
    auto indexed = [&](uint16_t object, uint8_t attribute) {
      if (object >= objects_.size()) return -1;
      return VmcAttributeIndexed(objects_[object].first, in.opcode == scriptOpGetProp, attribute) ? 1 : 0;
    };
    if (!ScriptInstructionDecode(c, version_, indexed, in)) return false;
    // VmcCode::Instruction adds a variable bit only for an operand the opcode has. A stray bit
    // would vanish on assembly, so such an instruction is left as bytes.
    const scriptOpcodeInfo& info = scriptOpcodeTable[in.opcode];
    // Variable bits on operands the opcode does not have.
    if ((in.byte & ~scriptOpcodeMask & ~ScriptOpcodeVariableBits(info)) != 0) return false;
    std::vector<std::string> operands;
    for (scriptOperandShape shape : info.operands) {
      switch (shape) {
        case scriptShapeNone: break;
        case scriptShapeA:
        case scriptShapeAVariable: operands.push_back(Operand(in.a)); break;
        case scriptShapeB: operands.push_back(Operand(in.b)); break;
        case scriptShapeAddress: operands.push_back(Address(in.address, d)); break;
        case scriptShapeNumber:
          if (in.opcode == scriptOpCallApp) {
            const bool named = RoutineNamed(in.number);
            // A routine inside the table whose name cannot be used sends the instruction to "byte"
            // lines. Only an index past the table is written as a number.
            if (!named && in.number < routines_.size()) return false;
            operands.push_back(named ? routines_[in.number] : std::to_string(in.number));
          } else {
            const std::string name = VmcSystemRoutineName(in.number);
            operands.push_back(name.empty() ? std::to_string(in.number) : name);
          }
          break;
        case scriptShapeProperty: {
          const auto& [type, name] = objects_[in.number];
          if (!PlainName(name)) return false;
          // Names are looked up from the front, as in VmcWriter::ObjectIndex, so an object hidden
          // by an earlier one of the same name cannot be written by name.
          for (size_t i = 0; i < in.number; ++i)
            if (UtilSameText(objects_[i].second, name)) return false;
          std::string attr = VmcAttributeName(type, in.opcode == scriptOpGetProp, in.attribute);
          if (attr.empty()) attr = std::to_string(in.attribute);
          operands.push_back(name + "." + attr);
          if (in.indexed)
            operands.push_back(in.indexMode == scriptIndexImmediate ? "#" + std::to_string(in.index)
                                                                     : Variable(in.indexMode, in.index));
          break;
        }
      }
    }
    d.text = info.mnemonic;
    for (size_t i = 0; i < operands.size(); ++i) d.text += (i == 0 ? " " : ", ") + operands[i];
    next = in.next;
    return true;
  }

  void Decode() {
    size_t at = 0;
    // A byte that does not start an instruction gets an entry with empty text and the sweep tries
    // again one byte later, so it can fall back into step. Such addresses are not added to
    // starts_.
    while (at < code_.size()) {
      const scriptCodeCursor c{code_.data(), static_cast<int32_t>(code_.size()), static_cast<int32_t>(at)};
      decoded d;
      int32_t next = 0;
      if (!One(c, d, next)) {
        // One byte that does not start an instruction.
        instructions_[static_cast<int32_t>(at)] = decoded();
        ++at;
        continue;
      }
      starts_.insert(static_cast<int32_t>(at));
      instructions_[static_cast<int32_t>(at)] = d;
      at = static_cast<size_t>(next);
    }
    // Join runs of undecodable bytes into one "byte" line.
    for (auto it = instructions_.begin(); it != instructions_.end();) {
      auto next = std::next(it);
      // The iterator stays on the first entry while its undecodable neighbours are erased, so
      // entries at 5, 6 and 7 end up as one at 5. Erasing from a map leaves the other iterators
      // valid.
      if (it->second.text.empty() && next != instructions_.end() && next->second.text.empty()) {
        instructions_.erase(next);
        continue;
      }
      it = next;
    }
    // Runs after the sweep because starts_ must be complete before a target can be judged, forward
    // jumps above all.
    for (auto& [address, d] : instructions_) {
      for (int32_t target : d.targets)
        if (starts_.count(target)) labels_.insert(target);
      // Resolve the address placeholders.
      std::string& s = d.text;
      for (size_t p; (p = s.find('\x01')) != std::string::npos;) {
        size_t e = p + 1;
        while (e < s.size() && (std::isdigit(static_cast<unsigned char>(s[e])) || s[e] == '-')) ++e;
        // The digits were written by Address from an int32_t, so the conversion cannot go out of
        // range. The replacement holds no 0x01, so each pass removes one placeholder and the loop
        // ends.
        int32_t target = std::stoi(s.substr(p + 1, e - p - 1));
        s.replace(p, e - p, starts_.count(target) ? "L" + std::to_string(target) : "@" + std::to_string(target));
      }
    }
  }

  int32_t version_ = 0;
  std::vector<std::string> routines_;
  std::vector<std::pair<int32_t, std::string>> objects_;
  std::vector<uint8_t> code_;
  // Keyed by code address; entries with empty text stand for runs of bytes.
  std::map<int32_t, decoded> instructions_;
  std::set<int32_t> starts_;
  // A subset of starts_: the addresses that a target or the listener refers to.
  std::set<int32_t> labels_;
};

}  // namespace

bool VmcDisassemble(const std::string& bytes, std::string& source, std::string& error) {
  // A fresh object for each call, since the lists only grow while reading. source is assigned only
  // on success.
  disassembler d;
  return d.Run(bytes, source, error);
}
