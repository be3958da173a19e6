// Hand-built GIF files for the GIF reader's tests.
//
// GifTestLzw is a plain dictionary LZW coder, independent of the program's
// writer, with knobs for what the tests need: the minimum code size, clear
// codes inside the data, a full table kept without a clear, and bad codes.
// gifTestFile assembles a file block by block so that a test shows what it
// holds: screen, tables, extensions, images, and odd bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct gifTestLzwOptions {
  int minimumSize = 8;
  int clearEvery = 0;          // > 0: a clear code after that many data codes
  bool clearWhenFull = true;   // false: the table stays full without a clear
  int subBlockSize = 255;      // data bytes per sub-block
  bool endCode = true;
};

// The LZW codes of the indices (clear first, then the data, then end),
// packed least significant bit first, as sub-blocks ending with a 0 size.
std::string GifTestLzw(const std::vector<uint8_t>& indices, const gifTestLzwOptions& options);

// Raw codes of chosen widths, packed and wrapped in sub-blocks: for bad data.
std::string GifTestCodes(const std::vector<std::pair<int, int>>& codeAndWidth, int subBlockSize = 255);

class gifTestFile {
 public:
  explicit gifTestFile(const std::string& signature = "GIF89a") : data_(signature) {}

  // Logical screen; the table (when not empty) is the global one, its size
  // field the smallest power of two that holds it (sizeField overrides).
  gifTestFile& screen(int width, int height, const std::vector<uint32_t>& globalTable, int sizeField = -1);
  gifTestFile& graphicControl(bool transparent, uint8_t index);
  gifTestFile& comment(const std::string& text);
  // Image descriptor, optional local table, minimum code size byte and data.
  gifTestFile& image(int left, int top, int width, int height, bool interlaced,
                     const std::vector<uint32_t>& localTable, int minimumSizeByte, const std::string& data);
  gifTestFile& raw(const std::string& bytes);
  gifTestFile& trailer() { return raw(";"); }
  const std::string& data() const { return data_; }

 private:
  void table(const std::vector<uint32_t>& entries, int sizeField);
  std::string data_;
};

// The table size field (0..7) for a table of n entries.
int GifTestSizeField(size_t entries);
