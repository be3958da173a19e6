// The baseline JPEG writer of the JPEG reader's tests; see jpgTestEncoder.h.
#include "jpgTestEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Builds baseline JPEG files in memory. A writer turns quantised coefficient blocks into
// Huffman-coded bits as they arrive, keeps them in a data buffer, and finish() puts the headers in
// front of that buffer. JpgTestEncode() drives the writer from a picture: colour conversion,
// padding to whole MCUs, DCT and quantisation. Code assignment, DC predictors and the partly
// filled byte are shared state, so Huffman tables are chosen before the first block, and markers
// or raw bytes first complete the current byte. The table below maps a zig-zag position to its
// natural index, row * 8 + column.
const uint8_t kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The annex's example quantisation tables, natural order.
const uint8_t kLumaQuant[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
// Only the top-left 4 x 4 corner is stored, because every other chroma entry is 99;
// JpgTestQuantTable() fills those in.
const uint8_t kChromaQuantCorner[4][4] = {{17, 18, 24, 47}, {18, 21, 26, 66}, {24, 26, 56, 99}, {47, 66, 99, 99}};

// The annex's example Huffman tables: counts per length 1..16, then symbols.
const uint8_t kDcLumaCounts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
const uint8_t kDcChromaCounts[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
const uint8_t kDcSymbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const uint8_t kAcLumaCounts[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
const uint8_t kAcLumaSymbols[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22,
    0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33,
    0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34,
    0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55,
    0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76,
    0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96,
    0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5,
    0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4,
    0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1,
    0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
const uint8_t kAcChromaCounts[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
const uint8_t kAcChromaSymbols[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13,
    0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62,
    0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29,
    0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54,
    0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75,
    0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94,
    0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3,
    0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2,
    0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea,
    0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

// The same form as a DHT segment: counts[i] is the number of codes of length i + 1, and symbols
// lists their values in code order. Codes() derives the codes from it and finish() writes it out
// unchanged, so both describe the same table.
struct huffmanSpec {
  std::vector<uint8_t> counts, symbols;
};

// Four tables (DC luma, AC luma, DC chroma, AC chroma) for a choice.
huffmanSpec Spec(jpgTestTables tables, int which) {
  if (tables == jpgTestTables::full) {
    // Every byte value: 255 codes of 8 bits and one of 9, so that no code is
    // all one bits.
    huffmanSpec spec{std::vector<uint8_t>(16, 0), {}};
    spec.counts[7] = 255;
    spec.counts[8] = 1;
    for (int s = 0; s < 256; ++s) spec.symbols.push_back(uint8_t(s));
    return spec;
  }
  // The order 0 to 3 is DC luma, AC luma, DC chroma, AC chroma; finish() and block() rely on it.
  // Both DC tables share one symbol list and differ only in their counts.
  switch (which) {
    case 0: return {{kDcLumaCounts, kDcLumaCounts + 16}, {kDcSymbols, kDcSymbols + 12}};
    case 1: return {{kAcLumaCounts, kAcLumaCounts + 16}, {kAcLumaSymbols, kAcLumaSymbols + 162}};
    case 2: return {{kDcChromaCounts, kDcChromaCounts + 16}, {kDcSymbols, kDcSymbols + 12}};
    default: return {{kAcChromaCounts, kAcChromaCounts + 16}, {kAcChromaSymbols, kAcChromaSymbols + 162}};
  }
}

struct huffmanCode {
  uint32_t code = 0;
  int length = 0;
};

// Assigns canonical codes, indexed by symbol: codes of one length count upwards, and a zero bit is
// appended when moving to the next length. With the DC luma counts 0, 1, 5, 1, symbol 0 gets 00,
// symbols 1 to 5 get 010 to 110 and symbol 6 gets 1110. Symbols outside the table keep length 0,
// for which putSymbol() would write nothing.
std::vector<huffmanCode> Codes(const huffmanSpec& spec) {
  std::vector<huffmanCode> codes(256);
  uint32_t code = 0;
  size_t index = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int i = 0; i < spec.counts[length - 1]; ++i) codes[spec.symbols[index++]] = {code++, length};
    code <<= 1;
  }
  return codes;
}

// Number of bits in the magnitude, which is the JPEG size category: 0 gives 0, while 5 and -5 both
// give 3.
int Category(int32_t value) {
  int n = 0;
  for (uint32_t a = uint32_t(std::abs(value)); a; a >>= 1) ++n;
  return n;
}

// Big-endian, as JPEG stores its segment lengths and dimensions.
void PutU16(std::string& out, int value) {
  out += char((value >> 8) & 0xFF);
  out += char(value & 0xFF);
}

}  // namespace

// The defaults leave the writer ready for use: all-one quantisation tables make coefficients equal
// their dequantised values, and setTables() fills the codes that block() looks up.
JpgTestWriter::JpgTestWriter(int width, int height, int h1, int v1, int h2, int v2, int h3, int v3)
    : width_(width), height_(height), factors_{{h1, v1}, {h2, v2}, {h3, v3}} {
  quant_[0].assign(64, 1);
  quant_[1].assign(64, 1);
  setTables(jpgTestTables::annexK);
}

// The table needs exactly 64 entries, since finish() writes them all but computes the segment
// length for 64. It affects only the header; coefficients passed to block() are already quantised.
void JpgTestWriter::setQuant(int id, const std::vector<uint16_t>& zigZag) { quant_[id] = zigZag; }

// Writes the low count bits, highest first. Bits that do not fill a byte wait in bitBuffer_ for
// the next call.
void JpgTestWriter::putBits(uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    bitBuffer_ = (bitBuffer_ << 1) | ((value >> i) & 1);
    if (++bitCount_ == 8) {
      data_ += char(bitBuffer_);
      // A 0xFF in entropy-coded data needs a zero byte after it, or a reader would take it for the
      // start of a marker.
      if (bitBuffer_ == 0xFF) data_ += char(0);
      bitBuffer_ = 0;
      bitCount_ = 0;
    }
  }
}

void JpgTestWriter::flushBits() {
  while (bitCount_ != 0) putBits(1, 1);
}

// Blocks already written keep their old codes while finish() declares only the latest choice, so
// call this before the first block.
void JpgTestWriter::setTables(jpgTestTables tables) {
  tables_ = tables;
  for (int t = 0; t < 4; ++t) {
    codes_[t].clear();
    // The length sits in the top byte and the code, at most 16 bits, below it; putSymbol() takes
    // them apart again.
    for (const huffmanCode& c : Codes(Spec(tables_, t))) codes_[t].push_back(uint32_t(c.length) << 24 | c.code);
  }
}

void JpgTestWriter::putSymbol(int table, int symbol) {
  uint32_t entry = codes_[table][size_t(symbol)];
  putBits(entry & 0xFFFFFF, int(entry >> 24));
}

void JpgTestWriter::block(int component, const int32_t coefficients[64]) {
  const bool full = tables_ == jpgTestTables::full;
  const int dcTable = component == 1 ? 0 : 2;
  const int acTable = dcTable + 1;
  // The annex tables have symbols for DC sizes up to 11 bits and AC sizes up to 10, hence 2047 and
  // 1023. The full table also codes 15-bit sizes.
  const int32_t dcLimit = full ? 32767 : 2047, acLimit = full ? 32767 : 1023;

  // The difference is clamped, not the coefficient, and the predictor advances by what was really
  // written, so it stays equal to the reader's. With the annex tables, a first DC of 3000 is
  // written and recorded as 2047, and the next block can make up the rest.
  int32_t diff = std::clamp(coefficients[0] - predictors_[component - 1], -dcLimit, dcLimit);
  predictors_[component - 1] += diff;
  jpgTestBlock written;
  written.component = component;
  for (int k = 0; k < 64; ++k) written.coefficients[k] = k ? std::clamp(coefficients[k], -acLimit, acLimit) : predictors_[component - 1];
  blocks_.push_back(written);
  int category = Category(diff);
  putSymbol(dcTable, category);
  // A negative value is stored as value + 2^size - 1, which makes its top bit 0: -5 has size 3 and
  // becomes 2, bits 010, while 5 is 101. Size 0 has no extra bits.
  if (category) putBits(uint32_t(diff < 0 ? diff + (1 << category) - 1 : diff), category);

  int run = 0;
  for (int k = 1; k < 64; ++k) {
    int32_t value = std::clamp(coefficients[kZigZag[k]], -acLimit, acLimit);
    if (value == 0) {
      ++run;
      continue;
    }
    // A symbol holds a run of at most 15 zeros in its high four bits, so each 0xF0 stands for 16
    // zeros. A value of 3 after 20 zeros gives 0xF0, then 0x42 and the bits 11.
    while (run >= 16) {
      putSymbol(acTable, 0xF0);
      run -= 16;
    }
    int size = Category(value);
    putSymbol(acTable, (run << 4) | size);
    putBits(uint32_t(value < 0 ? value + (1 << size) - 1 : value), size);
    run = 0;
  }
  // End of block replaces the trailing zeros, however many. It is left out when the last
  // coefficient is non-zero, because the reader then already has all 64.
  if (run > 0) putSymbol(acTable, 0x00);
}

// The marker goes straight into data_, past the stuffing in putBits(), so its 0xFF stays a real
// marker. The number wraps at 8: n = 9 writes 0xD1.
void JpgTestWriter::restartMarker(int n) {
  flushBits();
  data_ += char(0xFF);
  data_ += char(0xD0 + (n & 7));
  for (int32_t& p : predictors_) p = 0;
}

// No zero byte is stuffed after 0xFF, so markers can be inserted this way. Unlike restartMarker(),
// the DC predictors carry on.
void JpgTestWriter::rawBytes(const std::string& bytes) {
  flushBits();
  data_ += bytes;
}

std::string JpgTestWriter::finish(bool withEOI) {
  flushBits();
  std::string out = "\xFF\xD8";
  // Two 8-bit quantisation tables (or 16-bit when an entry needs it).
  for (int id = 0; id < 2; ++id) {
    bool wide = std::any_of(quant_[id].begin(), quant_[id].end(), [](uint16_t q) { return q > 255; });
    out += "\xFF\xDB";
    // A segment length counts its own two bytes: 67 for 8-bit entries, 131 for 16-bit ones.
    PutU16(out, 2 + 1 + (wide ? 128 : 64));
    out += char((wide ? 0x10 : 0x00) | id);
    for (uint16_t q : quant_[id]) {
      if (wide) out += char(q >> 8);
      out += char(q & 0xFF);
    }
  }
  out += "\xFF\xC0";
  PutU16(out, 17);
  out += char(8);
  PutU16(out, height_);
  PutU16(out, width_);
  out += char(3);
  for (int c = 0; c < 3; ++c) {
    out += char(c + 1);
    // Horizontal factor in the high four bits, vertical in the low: 2 x 1 gives 0x21.
    out += char((factors_[c][0] << 4) | factors_[c][1]);
    out += char(c == 0 ? 0 : 1);
  }
  std::string tables;
  // High four bits are the class (0 DC, 1 AC), low four the table id, in the order of Spec().
  const uint8_t classes[4] = {0x00, 0x10, 0x01, 0x11};
  for (int t = 0; t < 4; ++t) {
    huffmanSpec spec = Spec(tables_, t);
    tables += char(classes[t]);
    tables.append(spec.counts.begin(), spec.counts.end());
    tables.append(spec.symbols.begin(), spec.symbols.end());
  }
  out += "\xFF\xC4";
  PutU16(out, int(2 + tables.size()));
  out += tables;
  // Only the interval is declared here; the caller places the markers itself with restartMarker().
  if (restartInterval_ > 0) {
    out += "\xFF\xDD";
    PutU16(out, 4);
    PutU16(out, restartInterval_);
  }
  out += "\xFF\xDA";
  PutU16(out, 12);
  out += char(3);
  // Pairs of component id and DC/AC table ids. The explicit length is needed because the second
  // byte is zero and would end a plain C string.
  out += std::string("\x01\x00\x02\x11\x03\x11", 6);
  out += char(0);
  out += char(63);
  out += char(0);
  out += data_;
  if (withEOI) out += "\xFF\xD9";
  return out;
}

std::vector<uint16_t> JpgTestQuantTable(int id, int quality) {
  std::vector<uint16_t> table(64, 1);
  if (quality <= 0) return table;
  // Quality 50 gives 100 percent, 25 gives 200 and 75 gives 50. At 75 the first luma entry, 16,
  // becomes (16 * 50 + 50) / 100 = 8. At 100 the scale is 0 and the clamp raises every entry to 1.
  int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  for (int k = 0; k < 64; ++k) {
    int at = kZigZag[k];
    int base = id == 0 ? kLumaQuant[at] : (at / 8 < 4 && at % 8 < 4 ? kChromaQuantCorner[at / 8][at % 8] : 99);
    table[size_t(k)] = uint16_t(std::clamp((base * scale + 50) / 100, 1, 255));
  }
  return table;
}

std::string JpgTestEncode(const jpgTestImage& image, const jpgTestEncodeOptions& options, JpgTestWriter* used) {
  JpgTestWriter writer(image.width, image.height, options.h1, options.v1);
  writer.setQuant(0, JpgTestQuantTable(0, options.quality));
  writer.setQuant(1, JpgTestQuantTable(1, options.quality));
  writer.setRestartInterval(options.restartInterval);
  writer.setTables(options.tables);

  // Full-resolution YCbCr planes, edges repeated out to whole MCUs.
  const int mcuW = 8 * options.h1, mcuH = 8 * options.v1;
  // Rounds up to whole MCUs: a width of 17 with h1 = 2 gives two MCUs of 16, so planes 32 samples
  // wide.
  const int mcusX = (image.width + mcuW - 1) / mcuW, mcusY = (image.height + mcuH - 1) / mcuH;
  const int planeW = mcusX * mcuW, planeH = mcusY * mcuH;
  std::vector<double> planes[3];
  for (auto& p : planes) p.assign(size_t(planeW) * planeH, 0.0);
  for (int y = 0; y < planeH; ++y)
    for (int x = 0; x < planeW; ++x) {
      uint32_t p = image.pixels[size_t(std::min(y, image.height - 1)) * image.width + std::min(x, image.width - 1)];
      double r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      size_t at = size_t(y) * planeW + x;
      planes[0][at] = 0.299 * r + 0.587 * g + 0.114 * b;
      planes[1][at] = -0.168736 * r - 0.331264 * g + 0.5 * b + 128.0;
      planes[2][at] = 0.5 * r - 0.418688 * g - 0.081312 * b + 128.0;
    }

  // Forward DCT of one 8 x 8 block of samples and quantisation.
  double cosines[8][8];  // [position][frequency]
  // The cosines depend only on position and frequency, so one table serves both directions of
  // every block.
  for (int p = 0; p < 8; ++p)
    for (int k = 0; k < 8; ++k) cosines[p][k] = std::cos((2 * p + 1) * k * M_PI / 16);
  auto encodeBlock = [&](int component, const double samples[64]) {
    const std::vector<uint16_t>& quant = writer.quant(component == 1 ? 0 : 1);
    int32_t coefficients[64];
    for (int v = 0; v < 8; ++v)
      for (int u = 0; u < 8; ++u) {
        double sum = 0;
        // Subtracting 128 centres the samples around zero; it also cancels the offset added to the
        // chroma planes.
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) sum += (samples[y * 8 + x] - 128.0) * cosines[x][u] * cosines[y][v];
        double cu = u ? 1.0 : M_SQRT1_2, cv = v ? 1.0 : M_SQRT1_2;
        double coefficient = 0.25 * cu * cv * sum;
        // The quantisation table is in zig-zag order while the coefficients are in natural order,
        // so the position is looked up: row 1, column 0 is index 8, found at zig-zag position 2.
        int k = int(std::find(kZigZag, kZigZag + 64, v * 8 + u) - kZigZag);
        coefficients[v * 8 + u] = int32_t(std::lround(coefficient / quant[size_t(k)]));
      }
    writer.block(component, coefficients);
  };

  int mcuCount = 0, restarts = 0;
  for (int my = 0; my < mcusY; ++my)
    for (int mx = 0; mx < mcusX; ++mx) {
      // Checked before an MCU, so none follows the last one: six MCUs at interval 2 get RST0
      // before the third and RST1 before the fifth.
      if (options.restartInterval > 0 && mcuCount > 0 && mcuCount % options.restartInterval == 0)
        writer.restartMarker(restarts++);
      ++mcuCount;
      double samples[64];
      // The scan interleaves components: all luma blocks of the MCU, left to right and then down,
      // followed by one block for each chroma component.
      for (int by = 0; by < options.v1; ++by)
        for (int bx = 0; bx < options.h1; ++bx) {
          for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
              samples[y * 8 + x] = planes[0][size_t(my * mcuH + by * 8 + y) * planeW + mx * mcuW + bx * 8 + x];
          encodeBlock(1, samples);
        }
      for (int c = 1; c < 3; ++c) {
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) {
            double sum = 0;
            // Each chroma sample averages the h1 x v1 pixels it covers, so one 8 x 8 block spans
            // the whole MCU.
            for (int dy = 0; dy < options.v1; ++dy)
              for (int dx = 0; dx < options.h1; ++dx)
                sum += planes[c][size_t(my * mcuH + y * options.v1 + dy) * planeW + mx * mcuW + x * options.h1 + dx];
            samples[y * 8 + x] = sum / (options.h1 * options.v1);
          }
        encodeBlock(c + 1, samples);
      }
    }
  std::string file = writer.finish();
  // Copied after finish(), so the caller can compare a reader's output with the recorded blocks
  // and tables.
  if (used) *used = writer;
  return file;
}

// Compares plain byte pairs without following segment lengths, so a matching pair inside a
// segment's contents also counts. Writing the bound as i + 1 keeps an empty file from
// underflowing.
size_t JpgTestFindMarker(const std::string& file, uint8_t code) {
  for (size_t i = 0; i + 1 < file.size(); ++i)
    if (uint8_t(file[i]) == 0xFF && uint8_t(file[i + 1]) == code) return i;
  return std::string::npos;
}
