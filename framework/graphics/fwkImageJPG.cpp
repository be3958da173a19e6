// fwkImageJPG: decodes baseline JPEG files (sequential Huffman coding, 8-bit
// samples, three components) into an image record.
//
// The whole file is read into memory and walked marker by marker. Frame
// header, Huffman tables, quantisation tables and the restart interval are
// kept for the one call; the scan then decodes MCU after MCU: components 1, 2
// and 3 in this order, each with its h x v blocks, every block entropy-decoded,
// dequantised, placed through the zig-zag order and inverse-transformed into
// the component's MCU plane. A component sampled at half the MCU's resolution
// in a direction has each of its samples repeated twice there. The planes'
// samples, held to 0..255, then give the pixels through the fixed YCbCr
// conversion, rounded half to even and clamped; pixels right of or below the
// image are dropped.
//
// The inverse DCT is the separable transform done exactly in integers: an
// 8 x 8 basis of 15-bit fixed-point cosines (constants, no table is built at
// run time), a row pass and a column pass in 64 bits, rounded once at the
// end. It is within a level of the exact transform on every sample. Rows of
// coefficients that are all zero are skipped.
//
// Every table index, count and length read from the file is checked against
// the data held; predictors and products are 64-bit, and a dequantised
// coefficient is held to +-2^24 (far beyond any real file) so that no sum can
// overflow. Entropy decoding stops at the end of the data instead of inventing
// bits. Any error ends decoding at once and leaves the record with its size
// and the pixels decoded so far, not loaded and not the error picture. The
// record is marked loaded when the file ends, or the scan finishes, after a
// baseline frame header was read. Nothing is logged.
#include "fwkImageJPG.h"

#include <algorithm>
#include <cstring>

#include "fwkDataFile.h"
#include "fwkLog.h"
#include "fwkUtilities.h"

namespace {

const char* const kBanner = "fwkImageJPG - Version Alpha.0";

// kBasis[p][k] = C(k) / 2 * cos((2p + 1) k pi / 16) * 2^15, C(0) = 1 / sqrt 2,
// C(k) = 1 otherwise, rounded: the sample at position p is the sum over k of
// kBasis[p][k] times the coefficient of frequency k, in each direction.
constexpr int32_t kBasisShift = 15;
constexpr int64_t kBasis[8][8] = {
    {11585, 16069, 15137, 13623, 11585, 9102, 6270, 3196},
    {11585, 13623, 6270, -3196, -11585, -16069, -15137, -9102},
    {11585, 9102, -6270, -16069, -11585, 3196, 15137, 13623},
    {11585, 3196, -15137, -9102, 11585, 13623, -6270, -16069},
    {11585, -3196, -15137, 9102, 11585, -13623, -6270, 16069},
    {11585, -9102, -6270, 16069, -11585, -3196, 15137, -13623},
    {11585, -13623, 6270, 3196, -11585, 16069, -15137, 9102},
    {11585, -16069, 15137, -13623, 11585, -9102, 6270, -3196},
};
constexpr int64_t kRoundingHalf = int64_t(1) << (2 * kBasisShift - 1);
constexpr int64_t kCoefficientLimit = int64_t(1) << 24;

// Zig-zag index -> natural position (row * 8 + column).
constexpr uint8_t kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Marker codes the reader acts on.
constexpr uint8_t kSOF0 = 0xC0;
constexpr uint8_t kDHT = 0xC4;
constexpr uint8_t kDAC = 0xCC;
constexpr uint8_t kRST0 = 0xD0;
constexpr uint8_t kRST7 = 0xD7;
constexpr uint8_t kEOI = 0xD9;
constexpr uint8_t kSOS = 0xDA;
constexpr uint8_t kDQT = 0xDB;
constexpr uint8_t kDRI = 0xDD;

constexpr int32_t kFastBits = 9;

// A Huffman table in canonical form: for each code length the largest code
// and the offset from a code to its symbol, plus a look-up of the codes up
// to kFastBits long.
struct jpgHuffman {
  bool defined = false;
  int32_t maxCode[17];
  int32_t symbolOffset[17];
  uint8_t symbols[256];
  uint16_t fast[1 << kFastBits];  // (length << 8) | symbol, 0 when longer
};

struct jpgComponent {
  bool framed = false;  // sampling factors came from a baseline frame header
  int32_t h = 0, v = 0;
  int32_t quant = 0;
  int32_t dc = 0, ac = 0;
  int64_t predictor = 0;
};

enum class jpgStatus { ok, finished, ended, failed };

// Builds the canonical code. Codes are handed out in order of length; a code
// of all one bits means the code space is used up, which a valid table never
// reaches.
bool BuildHuffman(jpgHuffman& table, const uint8_t counts[16], const uint8_t* symbols, int32_t total) {
  std::memcpy(table.symbols, symbols, size_t(total));
  std::memset(table.fast, 0, sizeof table.fast);
  int32_t code = 0, index = 0;
  for (int32_t length = 1; length <= 16; ++length) {
    int32_t count = counts[length - 1];
    table.symbolOffset[length] = index - code;
    table.maxCode[length] = count ? code + count - 1 : -1;
    for (int32_t i = 0; i < count; ++i, ++code, ++index) {
      if (length <= kFastBits) {
        int32_t shift = kFastBits - length;
        for (int32_t fill = 0; fill < (1 << shift); ++fill)
          table.fast[(code << shift) | fill] = uint16_t((length << 8) | table.symbols[index]);
      }
      if (code == (1 << length) - 1) return false;
    }
    code <<= 1;
  }
  table.defined = true;
  return true;
}

uint32_t Clamp255(int64_t value) { return uint32_t(value < 0 ? 0 : value > 255 ? 255 : value); }

class jpgDecoder {
 public:
  jpgDecoder(const utilArrayByte& file, imageData* record)
      : data_(file.data()), size_(file.size()), record_(record) {}

  void run();

 private:
  // --- markers ---
  bool readFrame(size_t at, size_t end);
  bool readHuffman(size_t at, size_t end);
  bool readQuantisation(size_t at, size_t end);
  jpgStatus readScan(size_t at, size_t end);

  // --- entropy-coded data ---
  void fill();
  jpgStatus pendingMarker();
  jpgStatus bit(int32_t& value);
  jpgStatus bits(int32_t count, int32_t& value);
  jpgStatus symbol(const jpgHuffman& table, int32_t& value);
  jpgStatus restartDue();
  void restart();
  jpgStatus decodeBlock(jpgComponent& component, int32_t* plane, int32_t stride);
  void storePixels(int32_t mcuX, int32_t mcuY);

  const uint8_t* data_;
  size_t size_;
  imageData* record_;
  bool framed_ = false;

  uint16_t quant_[4][64] = {};
  jpgHuffman dcTables_[4];
  jpgHuffman acTables_[4];
  jpgComponent components_[6];  // by id 1..5
  int32_t restartInterval_ = 0;

  // Scan state.
  size_t position_ = 0;
  uint64_t accumulator_ = 0;  // bits from the most significant end
  int32_t bitCount_ = 0;
  bool markerAhead_ = false;  // a marker other than 0xFF 0x00 at position_
  int32_t mcusSinceRestart_ = 0;
  int32_t hMax_ = 1, vMax_ = 1;
  int32_t planes_[3][16 * 16];
};

// --- markers -------------------------------------------------------------------

void jpgDecoder::run() {
  size_t at = 0;
  while (at < size_) {
    while (at < size_ && data_[at] != 0xFF) ++at;
    // Fill bytes: any run of 0xFF before the code.
    while (at < size_ && data_[at] == 0xFF) ++at;
    if (at >= size_) break;
    uint8_t code = data_[at++];
    if (code <= 0x01 || (code >= kRST0 && code <= kEOI)) continue;
    if (size_ - at < 2) return;  // an unreadable length
    size_t length = size_t(data_[at] << 8 | data_[at + 1]);
    if (length < 2) return;
    size_t body = at + 2, end = at + length;
    bool parsed = code == kSOF0 || code == kDHT || code == kDQT || code == kDRI || code == kSOS;
    if (parsed && end > size_) return;  // a segment cut by the end of the file
    switch (code) {
      case kSOF0:
        if (!readFrame(body, end)) return;
        break;
      case kDHT:
        if (!readHuffman(body, end)) return;
        break;
      case kDQT:
        if (!readQuantisation(body, end)) return;
        break;
      case kDRI:
        if (end - body < 2) return;
        restartInterval_ = data_[body] << 8 | data_[body + 1];
        break;
      case kDAC:
        return;
      case kSOS: {
        jpgStatus status = readScan(body, end);
        if (status == jpgStatus::failed) return;
        at = size_;  // the scan decoded as far as it goes
        continue;
      }
      default:
        break;  // everything else is skipped by its length
    }
    at = end;
  }
  if (framed_) record_->loaded = 1;
}

bool jpgDecoder::readFrame(size_t at, size_t end) {
  if (end - at < 6) return false;
  int32_t height = data_[at + 1] << 8 | data_[at + 2];
  int32_t width = data_[at + 3] << 8 | data_[at + 4];
  int32_t count = data_[at + 5];
  at += 6;
  if (end - at < size_t(count) * 3) return false;
  for (int32_t i = 0; i < count; ++i, at += 3) {
    int32_t id = data_[at];
    int32_t quant = data_[at + 2];
    if (id < 1 || id > 5 || quant > 3) return false;
    jpgComponent& component = components_[id];
    component.framed = true;
    component.h = data_[at + 1] >> 4;
    component.v = data_[at + 1] & 15;
    component.quant = quant;
  }
  if (!ImageAllocate(record_, width, height)) return false;
  record_->sourceBits = 24;
  framed_ = true;
  return true;
}

bool jpgDecoder::readHuffman(size_t at, size_t end) {
  while (at < end) {
    int32_t kind = data_[at] & 0x10;
    int32_t id = data_[at] & 0x0F;
    if (id > 3 || end - at < 17) return false;
    const uint8_t* counts = data_ + at + 1;
    int32_t total = 0;
    for (int32_t i = 0; i < 16; ++i) total += counts[i];
    at += 17;
    if (total > 256 || end - at < size_t(total)) return false;
    jpgHuffman& table = kind ? acTables_[id] : dcTables_[id];
    if (table.defined) return false;  // tables are not redefined
    if (!BuildHuffman(table, counts, data_ + at, total)) return false;
    at += size_t(total);
  }
  return true;
}

bool jpgDecoder::readQuantisation(size_t at, size_t end) {
  while (at < end) {
    bool wide = (data_[at] >> 4) != 0;
    int32_t id = data_[at] & 0x0F;
    ++at;
    if (id > 3 || end - at < (wide ? 128u : 64u)) return false;
    for (int32_t i = 0; i < 64; ++i)
      quant_[id][i] = wide ? uint16_t(data_[at + 2 * i] << 8 | data_[at + 2 * i + 1]) : data_[at + i];
    at += wide ? 128 : 64;
  }
  return true;
}

// --- entropy-coded data -----------------------------------------------------------

// Loads whole bytes into the accumulator up to a marker or the end of the data.
void jpgDecoder::fill() {
  while (bitCount_ <= 56 && !markerAhead_ && position_ < size_) {
    uint8_t byte = data_[position_];
    if (byte == 0xFF) {
      if (position_ + 1 >= size_) {
        position_ = size_;  // a lone 0xFF at the end carries no data
        return;
      }
      if (data_[position_ + 1] != 0x00) {
        markerAhead_ = true;
        return;
      }
      position_ += 2;
    } else {
      ++position_;
    }
    accumulator_ |= uint64_t(byte) << (56 - bitCount_);
    bitCount_ += 8;
  }
}

// The accumulator is empty and more bits are needed: a restart marker met in
// the data restarts the predictors and the interval count and the data goes
// on after it; EOI finishes the scan; the end of the data ends it; any other
// marker is an error.
jpgStatus jpgDecoder::pendingMarker() {
  while (bitCount_ == 0) {
    if (!markerAhead_) {
      if (position_ >= size_) return jpgStatus::ended;
      fill();
      continue;
    }
    uint8_t code = data_[position_ + 1];
    if (code == kEOI) return jpgStatus::finished;
    if (code < kRST0 || code > kRST7) return jpgStatus::failed;
    position_ += 2;
    markerAhead_ = false;
    restart();
    fill();
  }
  return jpgStatus::ok;
}

jpgStatus jpgDecoder::bit(int32_t& value) {
  if (bitCount_ == 0) {
    fill();
    jpgStatus status = pendingMarker();
    if (status != jpgStatus::ok) return status;
  }
  value = int32_t(accumulator_ >> 63);
  accumulator_ <<= 1;
  --bitCount_;
  return jpgStatus::ok;
}

jpgStatus jpgDecoder::bits(int32_t count, int32_t& value) {
  if (bitCount_ < count) fill();
  if (bitCount_ >= count) {
    value = count ? int32_t(accumulator_ >> (64 - count)) : 0;
    accumulator_ = count ? accumulator_ << count : accumulator_;
    bitCount_ -= count;
    return jpgStatus::ok;
  }
  value = 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t one;
    jpgStatus status = bit(one);
    if (status != jpgStatus::ok) return status;
    value = value << 1 | one;
  }
  return jpgStatus::ok;
}

jpgStatus jpgDecoder::symbol(const jpgHuffman& table, int32_t& value) {
  if (bitCount_ < 16) fill();
  if (bitCount_ >= kFastBits) {
    uint16_t entry = table.fast[accumulator_ >> (64 - kFastBits)];
    if (entry) {
      int32_t length = entry >> 8;
      accumulator_ <<= length;
      bitCount_ -= length;
      value = entry & 0xFF;
      return jpgStatus::ok;
    }
  }
  int32_t code = 0;
  for (int32_t length = 1; length <= 16; ++length) {
    int32_t one;
    jpgStatus status = bit(one);
    if (status != jpgStatus::ok) return status;
    code = code << 1 | one;
    if (code <= table.maxCode[length]) {
      value = table.symbols[code + table.symbolOffset[length]];
      return jpgStatus::ok;
    }
  }
  return jpgStatus::failed;  // no code of this table starts so
}

void jpgDecoder::restart() {
  for (jpgComponent& component : components_) component.predictor = 0;
  mcusSinceRestart_ = 0;
}

// After a full interval the rest of the current byte is dropped and a restart
// marker must follow.
jpgStatus jpgDecoder::restartDue() {
  int32_t drop = bitCount_ % 8;
  accumulator_ <<= drop;
  bitCount_ -= drop;
  fill();
  if (bitCount_ > 0) return jpgStatus::failed;
  if (!markerAhead_) return jpgStatus::ended;
  uint8_t code = data_[position_ + 1];
  if (code < kRST0 || code > kRST7) return jpgStatus::failed;
  position_ += 2;
  markerAhead_ = false;
  restart();
  return jpgStatus::ok;
}

jpgStatus jpgDecoder::decodeBlock(jpgComponent& component, int32_t* plane, int32_t stride) {
  int64_t block[64] = {};
  const uint16_t* quant = quant_[component.quant];
  uint32_t rows = 0;     // bit v set: row v holds a non-zero coefficient
  uint32_t columns = 0;  // bit u set: column u holds one

  int32_t s, magnitude;
  jpgStatus status = symbol(dcTables_[component.dc], s);
  if (status != jpgStatus::ok) return status;
  if (s > 16) return jpgStatus::failed;
  if ((status = bits(s, magnitude)) != jpgStatus::ok) return status;
  component.predictor += ImageJPGExtend(s, magnitude);
  block[0] = std::clamp<int64_t>(component.predictor * quant[0], -kCoefficientLimit, kCoefficientLimit);
  if (block[0]) rows = columns = 1;

  const jpgHuffman& ac = acTables_[component.ac];
  for (int32_t k = 1; k < 64;) {
    int32_t rs;
    if ((status = symbol(ac, rs)) != jpgStatus::ok) return status;
    if (rs == 0) break;  // end of block
    int32_t run = rs >> 4, size = rs & 15;
    if (size == 0) {
      k += run == 15 ? 16 : run;
      continue;
    }
    k += run;
    if ((status = bits(size, magnitude)) != jpgStatus::ok) return status;
    if (k < 64) {
      int64_t value = int64_t(ImageJPGExtend(size, magnitude)) * quant[k];
      int32_t at = kZigZag[k];
      block[at] = std::clamp<int64_t>(value, -kCoefficientLimit, kCoefficientLimit);
      if (block[at]) {
        rows |= 1u << (at >> 3);
        columns |= 1u << (at & 7);
      }
    }
    ++k;
  }

  // A block of only a DC value is flat.
  const int64_t offset = kRoundingHalf + (int64_t(128) << (2 * kBasisShift));
  if (columns <= 1 && rows <= 1) {
    int32_t flat = int32_t((kBasis[0][0] * kBasis[0][0] * block[0] + offset) >> (2 * kBasisShift));
    for (int32_t y = 0; y < 8; ++y) std::fill(plane + y * stride, plane + y * stride + 8, flat);
    return jpgStatus::ok;
  }
  // Row pass over the rows that hold coefficients, then the column pass over
  // those rows. Position 7 - p sees the even frequencies as p does and the
  // odd ones negated, so each pass sums both halves once for p and 7 - p
  // (the same products, so the same exact sums).
  int64_t rowPass[8][8];
  int32_t used[8], usedCount = 0;
  const bool oddColumns = (columns & 0xAAu) != 0;
  for (int32_t v = 0; v < 8; ++v) {
    if (!(rows & (1u << v))) continue;
    used[usedCount++] = v;
    const int64_t* in = block + v * 8;
    for (int32_t x = 0; x < 4; ++x) {
      const int64_t* basis = kBasis[x];
      int64_t even = basis[0] * in[0] + basis[2] * in[2] + basis[4] * in[4] + basis[6] * in[6];
      int64_t odd = oddColumns ? basis[1] * in[1] + basis[3] * in[3] + basis[5] * in[5] + basis[7] * in[7] : 0;
      rowPass[v][x] = even + odd;
      rowPass[v][7 - x] = even - odd;
    }
  }
  int32_t evenRows[4], oddRows[4], evenCount = 0, oddCount = 0;
  for (int32_t i = 0; i < usedCount; ++i) {
    if (used[i] & 1) oddRows[oddCount++] = used[i];
    else evenRows[evenCount++] = used[i];
  }
  for (int32_t y = 0; y < 4; ++y) {
    int32_t* top = plane + y * stride;
    int32_t* bottom = plane + (7 - y) * stride;
    const int64_t* basis = kBasis[y];
    for (int32_t x = 0; x < 8; ++x) {
      int64_t even = offset, odd = 0;
      for (int32_t i = 0; i < evenCount; ++i) even += basis[evenRows[i]] * rowPass[evenRows[i]][x];
      for (int32_t i = 0; i < oddCount; ++i) odd += basis[oddRows[i]] * rowPass[oddRows[i]][x];
      top[x] = int32_t((even + odd) >> (2 * kBasisShift));
      bottom[x] = int32_t((even - odd) >> (2 * kBasisShift));
    }
  }
  return jpgStatus::ok;
}

// The colour conversion of one pixel of samples 0..255: R = Y + 1.402
// (Cr - 128), G = Y - 0.34414 (Cb - 128) - 0.71414 (Cr - 128),
// B = Y + 1.772 (Cb - 128), worked out exactly in integers (thousandths and
// hundred-thousandths), rounded half to even and clamped. Small tables give,
// for R and B, the part added to Y and whether it ends in exactly one half
// (then the sum is made even); G divides in 32 bits.
struct jpgColorTables {
  int16_t redAdd[256], blueAdd[256];
  uint8_t redHalf[256], blueHalf[256];
  int32_t greenCb[256], greenCr[256];

  jpgColorTables() {
    for (int32_t i = 0; i < 256; ++i) {
      int64_t d = i - 128;
      int64_t red = 1402 * d, blue = 1772 * d;
      int64_t redFloor = red >= 0 ? red / 1000 : -((-red + 999) / 1000);
      int64_t blueFloor = blue >= 0 ? blue / 1000 : -((-blue + 999) / 1000);
      int64_t redRest = red - 1000 * redFloor, blueRest = blue - 1000 * blueFloor;
      redAdd[i] = int16_t(redFloor + (redRest > 500));
      blueAdd[i] = int16_t(blueFloor + (blueRest > 500));
      redHalf[i] = redRest == 500;
      blueHalf[i] = blueRest == 500;
      greenCb[i] = int32_t(-34414 * d);
      greenCr[i] = int32_t(-71414 * d);
    }
  }

  uint32_t convert(int32_t luma, int32_t cb, int32_t cr) const {
    int32_t r = luma + redAdd[cr];
    r += redHalf[cr] & (r & 1);
    int32_t b = luma + blueAdd[cb];
    b += blueHalf[cb] & (b & 1);
    // 100000 * luma + the chroma terms lies in -13.5e6 .. 39.1e6.
    int32_t n = 100000 * luma + greenCb[cb] + greenCr[cr] + 14000000;
    int32_t q = n / 100000, rest = n - q * 100000;
    q += (rest > 50000) | ((rest == 50000) & q & 1);
    int32_t g = q - 140;
    return Clamp255(r) << 16 | Clamp255(g) << 8 | Clamp255(b);
  }
};

const jpgColorTables& ColorTables() {
  static const jpgColorTables tables;
  return tables;
}

// One MCU of planes into pixels; each component's sample is repeated when it
// is sampled at half the MCU's resolution in a direction. Samples are held to
// 0..255 before the conversion, as the format's reference decoding does: a
// chroma sample that rings past the range on a saturated edge would
// otherwise move red or blue by up to 1.772 times its excess.
void jpgDecoder::storePixels(int32_t mcuX, int32_t mcuY) {
  const jpgColorTables& tables = ColorTables();
  const int32_t mcuWidth = 8 * hMax_, mcuHeight = 8 * vMax_;
  const int32_t x0 = mcuX * mcuWidth, y0 = mcuY * mcuHeight;
  const int32_t columns = std::min(mcuWidth, record_->width - x0);
  const int32_t lines = std::min(mcuHeight, record_->height - y0);
  int32_t shiftX[3], shiftY[3];
  for (int32_t c = 0; c < 3; ++c) {
    shiftX[c] = components_[c + 1].h == hMax_ ? 0 : 1;
    shiftY[c] = components_[c + 1].v == vMax_ ? 0 : 1;
  }
  uint32_t* pixels = record_->pixels.data();
  for (int32_t y = 0; y < lines; ++y) {
    const int32_t* lineY = planes_[0] + (y >> shiftY[0]) * 16;
    const int32_t* lineCb = planes_[1] + (y >> shiftY[1]) * 16;
    const int32_t* lineCr = planes_[2] + (y >> shiftY[2]) * 16;
    uint32_t* out = pixels + size_t(y0 + y) * size_t(record_->width) + size_t(x0);
    for (int32_t x = 0; x < columns; ++x) {
      int32_t luma = std::clamp(lineY[x >> shiftX[0]], 0, 255);
      int32_t cb = std::clamp(lineCb[x >> shiftX[1]], 0, 255);
      int32_t cr = std::clamp(lineCr[x >> shiftX[2]], 0, 255);
      out[x] = tables.convert(luma, cb, cr);
    }
  }
}

jpgStatus jpgDecoder::readScan(size_t at, size_t end) {
  if (end - at < 1) return jpgStatus::failed;
  int32_t count = data_[at++];
  if (end - at < size_t(count) * 2) return jpgStatus::failed;
  // The scan must interleave components 1, 2 and 3, in this order, each with
  // sampling factors from a baseline frame header and defined tables.
  if (count != 3) return jpgStatus::failed;
  for (int32_t i = 0; i < count; ++i, at += 2) {
    int32_t id = data_[at];
    int32_t dc = data_[at + 1] >> 4, ac = data_[at + 1] & 15;
    if (id != i + 1 || dc > 3 || ac > 3) return jpgStatus::failed;
    jpgComponent& component = components_[id];
    if (!component.framed || component.h < 1 || component.h > 2 || component.v < 1 || component.v > 2)
      return jpgStatus::failed;
    if (!dcTables_[dc].defined || !acTables_[ac].defined) return jpgStatus::failed;
    component.dc = dc;
    component.ac = ac;
  }
  hMax_ = vMax_ = 1;
  for (int32_t id = 1; id <= 3; ++id) {
    hMax_ = std::max(hMax_, components_[id].h);
    vMax_ = std::max(vMax_, components_[id].v);
  }
  const int32_t mcusX = (record_->width + 8 * hMax_ - 1) / (8 * hMax_);
  const int32_t mcusY = (record_->height + 8 * vMax_ - 1) / (8 * vMax_);

  position_ = end;
  accumulator_ = 0;
  bitCount_ = 0;
  markerAhead_ = false;
  restart();
  for (int32_t mcuY = 0; mcuY < mcusY; ++mcuY) {
    for (int32_t mcuX = 0; mcuX < mcusX; ++mcuX) {
      if (restartInterval_ > 0 && mcusSinceRestart_ == restartInterval_) {
        jpgStatus status = restartDue();
        if (status != jpgStatus::ok) return status;
      }
      for (int32_t c = 0; c < 3; ++c) {
        jpgComponent& component = components_[c + 1];
        for (int32_t by = 0; by < component.v; ++by)
          for (int32_t bx = 0; bx < component.h; ++bx) {
            jpgStatus status = decodeBlock(component, planes_[c] + by * 8 * 16 + bx * 8, 16);
            if (status != jpgStatus::ok) return status;
          }
      }
      storePixels(mcuX, mcuY);
      ++mcusSinceRestart_;
    }
  }
  return jpgStatus::finished;
}

}  // namespace

void ImageJPGInit() { LogVersion(kBanner); }

void ImageJPGFinal() {}

int32_t ImageJPGExtend(int32_t s, int32_t b) {
  if (s <= 0 || s > 15) return 0;
  return b < (1 << (s - 1)) ? b - ((1 << s) - 1) : b;
}

int32_t ImageJPGInverseDCT(const int64_t block[64], int32_t x, int32_t y) {
  if (x < 0 || x > 7 || y < 0 || y > 7) return 0;
  int64_t sum = kRoundingHalf;
  for (int32_t v = 0; v < 8; ++v) {
    int64_t row = 0;
    for (int32_t u = 0; u < 8; ++u)
      row += kBasis[x][u] * std::clamp<int64_t>(block[v * 8 + u], -kCoefficientLimit, kCoefficientLimit);
    sum += kBasis[y][v] * row;
  }
  return int32_t(sum >> (2 * kBasisShift));
}

void ImageOpenJPG(const std::string& fileName, imageData*& list) {
  utilArrayByte file;
  if (!DataFileReadWhole(fileName, file)) return;
  if (!list) ImageAdd(list);
  jpgDecoder decoder(file, list);
  decoder.run();
}
