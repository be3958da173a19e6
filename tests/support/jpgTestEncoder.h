// A small baseline JPEG writer for the JPEG reader's tests.
//
// JpgTestWriter writes exactly what a test chooses: the frame (size, the
// sampling factors of components 1, 2 and 3), the quantisation tables, the
// Huffman tables (the example tables of the JPEG standard's annex, or a
// "full" table that codes every byte value), the restart interval, and then
// block after block of quantised coefficients, restart markers and raw bytes
// in the entropy-coded data. JpgTestEncode builds on it to turn a picture into
// a file the usual way (RGB to YCbCr, chroma averaged down, forward DCT,
// quantisation, restart markers every n MCUs).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class jpgTestTables { annexK, full };

// One block as written: its component and its quantised coefficients in
// natural order (after the writer's clamping to what its tables can code).
struct jpgTestBlock {
  int component = 1;
  int32_t coefficients[64] = {};
};

class JpgTestWriter {
 public:
  // Factors are h, v for components 1, 2 and 3.
  JpgTestWriter(int width, int height, int h1 = 1, int v1 = 1, int h2 = 1, int v2 = 1, int h3 = 1,
                int v3 = 1);

  // Quantisation table in zig-zag order; component 1 uses table 0, the
  // chroma components table 1. Both start as all ones.
  void setQuant(int id, const std::vector<uint16_t>& zigZag);
  void setRestartInterval(int interval) { restartInterval_ = interval; }
  void setTables(jpgTestTables tables);

  // One block of quantised coefficients in natural order (row v, column u at
  // [v * 8 + u]) of component 1, 2 or 3; the DC predictor is kept here.
  void block(int component, const int32_t coefficients[64]);
  // Pads the current byte with one bits and writes RST(n mod 8); the DC
  // predictors restart.
  void restartMarker(int n);
  // Pads the current byte with one bits and appends bytes unchanged.
  void rawBytes(const std::string& bytes);

  // The whole file: SOI, DQT, SOF0, DHT, DRI (when set), SOS, the data, EOI.
  std::string finish(bool withEOI = true);

  int width() const { return width_; }
  int height() const { return height_; }
  int h(int component) const { return factors_[component - 1][0]; }
  int v(int component) const { return factors_[component - 1][1]; }
  const std::vector<uint16_t>& quant(int id) const { return quant_[id]; }
  const std::vector<jpgTestBlock>& blocks() const { return blocks_; }

 private:
  void putBits(uint32_t value, int count);
  void flushBits();
  void putSymbol(int table, int symbol);  // table: 0 DC luma, 1 AC luma, 2 DC chroma, 3 AC chroma

  int width_, height_;
  int factors_[3][2];
  std::vector<uint16_t> quant_[2];
  int restartInterval_ = 0;
  jpgTestTables tables_ = jpgTestTables::annexK;
  int32_t predictors_[3] = {0, 0, 0};
  std::vector<uint32_t> codes_[4];  // per symbol: length << 24 | code
  std::vector<jpgTestBlock> blocks_;
  std::string data_;
  uint32_t bitBuffer_ = 0;
  int bitCount_ = 0;
};

struct jpgTestImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
};

struct jpgTestEncodeOptions {
  int h1 = 1, v1 = 1;        // luma factors; chroma is 1 x 1
  int quality = 90;          // 1..100 scales the annex tables; 0: all ones
  int restartInterval = 0;
  jpgTestTables tables = jpgTestTables::annexK;
};

std::string JpgTestEncode(const jpgTestImage& image, const jpgTestEncodeOptions& options,
                          JpgTestWriter* used = nullptr);

// The quantisation tables of the standard's annex in zig-zag order, scaled for
// a quality the usual way (quality 0 gives all ones).
std::vector<uint16_t> JpgTestQuantTable(int id, int quality);

// The position of the first marker 0xFF code in a file, or npos.
size_t JpgTestFindMarker(const std::string& file, uint8_t code);
