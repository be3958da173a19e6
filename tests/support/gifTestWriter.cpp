// Hand-built GIF files for the GIF reader's tests; see gifTestWriter.h.
#include "gifTestWriter.h"

#include <map>

namespace {

// Collects codes of varying width into bytes, lowest bit first, with codes running across byte
// borders. Putting 5 and then 1, each 3 bits wide, gives the single byte 0x0D.
class bitPacker {
 public:
  void put(int code, int width) {
    for (int i = 0; i < width; ++i) {
      if (count_ == 0) bytes_ += '\0';
      if ((code >> i) & 1) bytes_.back() = char(uint8_t(bytes_.back()) | (1u << count_));
      count_ = (count_ + 1) & 7;
    }
  }
  // Cuts the bytes into blocks, each led by its length in one byte, so size must be from 1 to 255.
  // With nothing packed the result is just the closing 0.
  std::string subBlocks(int size) const {
    std::string out;
    for (size_t at = 0; at < bytes_.size(); at += size_t(size)) {
      std::string part = bytes_.substr(at, size_t(size));
      out += char(part.size());
      out += part;
    }
    out += '\0';
    return out;
  }

 private:
  std::string bytes_;
  int count_ = 0;
};

void PutU16(std::string& out, int value) {
  out += char(value & 0xFF);
  out += char((value >> 8) & 0xFF);
}

}  // namespace

// Extends the current string while the table knows it, and otherwise writes its code and adds the
// longer string. With minimum size 2 the indices 1, 1, 1 become the codes 4 (clear), 1, 6 (the new
// entry for "1 1") and 5 (end), each 3 bits wide.
std::string GifTestLzw(const std::vector<uint8_t>& indices, const gifTestLzwOptions& options) {
  const int clear = 1 << options.minimumSize, end = clear + 1;
  bitPacker out;
  std::map<std::pair<int, int>, int> table;
  int next = clear + 2, width = options.minimumSize + 1, sinceClear = 0;
  bool first = true;  // the next data code is the first after a clear
  // The clear code goes out at the old width, since a reader still expects that width until it has
  // seen the clear; the reset comes after.
  auto restart = [&] {
    out.put(clear, width);
    table.clear();
    next = clear + 2;
    width = options.minimumSize + 1;
    sinceClear = 0;
    first = true;
  };
  restart();
  if (indices.empty()) {
    if (options.endCode) out.put(end, width);
    return out.subBlocks(options.subBlockSize);
  }
  int current = indices[0];
  for (size_t i = 1; i < indices.size(); ++i) {
    int k = indices[i];
    auto found = table.find({current, k});
    if (found != table.end()) {
      current = found->second;
      continue;
    }
    out.put(current, width);
    first = false;
    ++sinceClear;
    // Codes have at most 12 bits, so the table stops growing at 4096 entries; without a clear,
    // coding goes on with the entries it has.
    if (next < 4096) {
      table[{current, k}] = next++;
      // The reader's table is one entry behind: it grows its width when its
      // next code reaches 2^width, which is one addition later.
      if (next - 1 == (1 << width) && width < 12) ++width;
    }
    bool full = next >= 4096;
    if ((full && options.clearWhenFull) || (options.clearEvery > 0 && sinceClear >= options.clearEvery)) restart();
    current = k;
  }
  out.put(current, width);
  // The reader adds an entry for this last code too (unless it is the first
  // after a clear), which may widen the end code.
  if (!first && next < 4096 && next == (1 << width) && width < 12) ++width;
  if (options.endCode) out.put(end, width);
  return out.subBlocks(options.subBlockSize);
}

std::string GifTestCodes(const std::vector<std::pair<int, int>>& codeAndWidth, int subBlockSize) {
  bitPacker out;
  for (const auto& [code, width] : codeAndWidth) out.put(code, width);
  return out.subBlocks(subBlockSize);
}

// The field f stands for 2^(f+1) entries: 5 entries give 2, a table of 8. Zero entries give 0, and
// more than 256 stay at 7.
int GifTestSizeField(size_t entries) {
  int field = 0;
  while ((size_t(2) << field) < entries && field < 7) ++field;
  return field;
}

// Writes exactly the number of entries the field promises, as red, green, blue: short tables are
// filled up with black and surplus entries are dropped.
void gifTestFile::table(const std::vector<uint32_t>& entries, int sizeField) {
  size_t count = size_t(2) << sizeField;
  for (size_t i = 0; i < count; ++i) {
    uint32_t c = i < entries.size() ? entries[i] : 0;
    data_ += char((c >> 16) & 0xFF);
    data_ += char((c >> 8) & 0xFF);
    data_ += char(c & 0xFF);
  }
}

gifTestFile& gifTestFile::screen(int width, int height, const std::vector<uint32_t>& globalTable, int sizeField) {
  PutU16(data_, width);
  PutU16(data_, height);
  int field = sizeField >= 0 ? sizeField : GifTestSizeField(globalTable.size());
  // 0x80 says that a global table follows. Four colours give field 1 and the byte 0xF1.
  data_ += char((globalTable.empty() ? 0 : 0x80) | 0x70 | field);
  data_ += '\0';
  data_ += '\0';
  if (!globalTable.empty()) table(globalTable, field);
  return *this;
}

gifTestFile& gifTestFile::graphicControl(bool transparent, uint8_t index) {
  data_ += "\x21\xF9\x04";
  data_ += char(transparent ? 0x01 : 0x00);
  data_ += "\x0A";  // delay 10
  // Zero bytes are appended as characters, because appending the literal "\0" would add nothing.
  data_ += '\0';
  data_ += char(index);
  data_ += '\0';
  return *this;
}

gifTestFile& gifTestFile::comment(const std::string& text) {
  data_ += "\x21\xFE";
  data_ += char(text.size());
  data_ += text;
  data_ += '\0';
  return *this;
}

// The data must already be in sub-blocks with the closing 0, as GifTestLzw and GifTestCodes return
// it. The minimum size byte is written as given, so it can disagree with the data.
gifTestFile& gifTestFile::image(int left, int top, int width, int height, bool interlaced,
                                const std::vector<uint32_t>& localTable, int minimumSizeByte,
                                const std::string& data) {
  data_ += ',';
  PutU16(data_, left);
  PutU16(data_, top);
  PutU16(data_, width);
  PutU16(data_, height);
  int field = GifTestSizeField(localTable.size());
  data_ += char((localTable.empty() ? 0 : 0x80 | field) | (interlaced ? 0x40 : 0));
  if (!localTable.empty()) table(localTable, field);
  data_ += char(minimumSizeByte);
  data_ += data;
  return *this;
}

gifTestFile& gifTestFile::raw(const std::string& bytes) {
  data_ += bytes;
  return *this;
}
