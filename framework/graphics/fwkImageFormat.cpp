// fwkImageFormat: the bounded file reader, the file writer and the bitmap
// row codec shared by the image formats.
#include "fwkImageFormat.h"

#include <bit>
#include <climits>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace imageFormat {

// --- imageReader -------------------------------------------------------------

imageReader::imageReader(const std::string& fileName) : file_(DataFileOpen(fileName)) {
  // The size is taken once at opening, and seek and remaining measure against it from then on.
  if (file_) size_ = DataFileGetSize(file_);
}

imageReader::~imageReader() {
  if (file_) DataFileClose(file_);
}

int64_t imageReader::position() const { return file_ ? DataFileGetPosition(file_) : 0; }

int64_t imageReader::remaining() const { return std::max<int64_t>(size_ - position(), 0); }

bool imageReader::seek(int64_t target) {
  // A target equal to the size is allowed and places the reader at the end, where nothing remains.
  // Checking the range first keeps negative offsets away from the seek call.
  if (!file_ || target < 0 || target > size_) return false;
  return DataFileSeek(file_, static_cast<int32_t>(target)) == 1;
}

// Succeeds only when the full count arrives. After a failure the destination may be partly filled
// and the position may have moved. A count of 0 succeeds without reading, while a negative one
// fails because readSome returns 0.
bool imageReader::read(void* destination, int64_t count) {
  return readSome(destination, count) == count;
}

int64_t imageReader::readSome(void* destination, int64_t count) {
  if (!file_ || count <= 0 || count > INT32_MAX) return 0;
  return DataFileRead(file_, destination, static_cast<int32_t>(count));
}

bool imageReader::u8(uint8_t& value) { return read(&value, 1); }

bool imageReader::u16(uint16_t& value) {
  // The bytes go into a local buffer first, so the caller's value changes only on success, and
  // le16 puts them together in the file's low-byte-first order.
  uint8_t b[2];
  if (!read(b, 2)) return false;
  value = le16(b);
  return true;
}

bool imageReader::u32(uint32_t& value) {
  uint8_t b[4];
  if (!read(b, 4)) return false;
  value = le32(b);
  return true;
}

bool imageReader::i32(int32_t& value) {
  uint32_t v;
  if (!u32(v)) return false;
  // The bit pattern is kept, so 0xFFFFFFFF becomes -1. ImageOpenBMP makes the same conversion to
  // see negative heights.
  value = static_cast<int32_t>(v);
  return true;
}

// --- imageWriter -------------------------------------------------------------

void imageWriter::u16(uint16_t v) {
  u8(static_cast<uint8_t>(v));
  u8(static_cast<uint8_t>(v >> 8));
}

void imageWriter::u32(uint32_t v) {
  for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
}

void imageWriter::bytes(const uint8_t* data, size_t count) {
  // An empty block may come with a null pointer, which memcpy must not be given.
  if (count == 0) return;
  // The old size is remembered as an offset because resize may move the buffer. For the same
  // reason data must not point into this writer's own bytes.
  const size_t at = bytes_.size();
  bytes_.resize(at + count);
  std::memcpy(bytes_.data() + at, data, count);
}

bool imageWriter::save(const std::string& fileName) const {
  // The raw write takes a 32-bit count, so a larger buffer is refused before any file is created
  // or replaced.
  if (bytes_.size() > INT32_MAX) return false;
  rawFileId file = DataFileRawCreateReplacing(fileName);
  if (!file) return false;
  DataFileRawWrite(file, bytes_.data(), static_cast<int32_t>(bytes_.size()));
  return DataFileRawCommit(file);
}

// --- bitmap rows -------------------------------------------------------------

void DibMaskField(uint32_t mask, int32_t& shift, int32_t& width) {
  shift = 0;
  width = 0;
  // Without this test the next loop would never end, since a zero mask has no set bit to stop at.
  if (mask == 0) return;
  while (!(mask & 1u)) {
    mask >>= 1;
    ++shift;
  }
  // Measures only the lowest unbroken run of ones. Mask 0xF800 gives shift 11 and width 5, and
  // 0x07E0 gives shift 5 and width 6.
  while (mask & 1u) {
    mask >>= 1;
    ++width;
  }
}

bool DibReadPalette(imageReader& file, const dibLayout& layout, imageData* record) {
  // A count of 0 in the header stands for the full palette of the depth, for example 16 entries at
  // 4 bits. A smaller count fills only the first entries and leaves the others as they were.
  int64_t count = layout.colorsUsed > 0 ? int64_t(layout.colorsUsed) : int64_t(1) << layout.bits;
  // The header's count is not limited by the format's depth, so the cap is what keeps the read
  // inside the 1024-byte buffer.
  int64_t kept = std::min<int64_t>(count, 256);
  uint8_t entries[256 * 4];
  if (!file.read(entries, kept * 4)) return false;
  for (int64_t i = 0; i < kept; ++i)
    record->palette[i] = le32(entries + 4 * i) & 0x00FFFFFF;
  // Entries past 256 cannot be indexed by any pixel; step over them.
  return count == kept || file.skip((count - kept) * 4);
}

// Expects the file to be positioned at the first stored row, the record to be sized by
// ImageAllocate, and the palette to be loaded already for depths up to 8, because indices are
// turned into colours here.
dibResult DibReadRows(imageReader& file, const dibLayout& layout, imageData* record,
                      bool refuseOtherBits) {
  const int32_t bits = layout.bits;
  const bool indexed = bits == 1 || bits == 2 || bits == 4 || bits == 8;
  if (!indexed && bits != 16 && bits != 24 && bits != 32)
    return refuseOtherBits ? dibResult::badBits : dibResult::ok;
  const int64_t width = record->width, height = record->height;
  const int64_t rowSize = DibRowSize(width, bits);
  std::vector<uint8_t> row(static_cast<size_t>(rowSize));

  // Without bit fields a 16-bit pixel holds 5 bits each of red, green and blue, red highest. The
  // file's masks replace these positions only at that depth.
  int32_t shift[3] = {10, 5, 0}, span[3] = {5, 5, 5};
  if (bits == 16 && layout.bitFields)
    for (int c = 0; c < 3; ++c) DibMaskField(layout.masks[c], shift[c], span[c]);
  uint64_t fieldMax[3];
  // The largest value a field can hold, 31 for 5 bits. An empty field gets 1 to avoid dividing by
  // zero, and 64 bits are used because a mask's run can be 32 bits long.
  for (int c = 0; c < 3; ++c) fieldMax[c] = span[c] > 0 ? (uint64_t(1) << span[c]) - 1 : 1;

  bool cutShort = false;
  for (int64_t fileRow = 0; fileRow < height; ++fileRow) {
    // File rows run from the bottom up and record rows from the top down: with a height of 3, file
    // row 0 lands in record row 2.
    uint32_t* out = &record->pixels[static_cast<size_t>((height - 1 - fileRow) * width)];
    if (indexed) {
      // An incomplete indexed row is dropped and decoding stops. The rows already stored remain,
      // and the ones above them keep their zeros.
      if (!file.read(row.data(), rowSize)) return dibResult::shortRead;
      const uint32_t mask = (1u << bits) - 1;
      for (int64_t x = 0; x < width; ++x) {
        int64_t bit = x * bits;
        // The leftmost pixel sits in a byte's highest bits. At 4 bits, x = 3 starts at bit 12,
        // which is byte 1 with a shift of 8 - 4 - 4 = 0, the low half.
        uint32_t index = (row[static_cast<size_t>(bit / 8)] >> (8 - bits - bit % 8)) & mask;
        out[x] = record->palette[index];
      }
      continue;
    }
    // Deeper rows are not checked for a short read: what is missing stays 0.
    std::fill(row.begin(), row.end(), 0);
    // The shortage is only noted, so the part of the row that did arrive is still decoded and the
    // caller learns of it from the result.
    if (file.readSome(row.data(), rowSize) < rowSize) cutShort = true;
    const uint8_t* p = row.data();
    if (bits == 16) {
      for (int64_t x = 0; x < width; ++x, p += 2) {
        // Each field is stretched to 0..255 with truncation: of 5 bits, 31 becomes 255 and 16
        // becomes 16 * 255 / 31 = 131.
        uint64_t v = le16(p);
        uint32_t rgb[3];
        for (int c = 0; c < 3; ++c)
          rgb[c] = static_cast<uint32_t>(((v >> shift[c]) & fieldMax[c]) * 255 / fieldMax[c]);
        out[x] = (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
      }
    } else if (bits == 24) {
      UnpackBGR(p, out, width);
    } else {
      UnpackBGRA(p, out, width);
    }
  }
  return cutShort ? dibResult::deepRowsShort : dibResult::ok;
}

namespace {

void unpackBGRScalar(const uint8_t* __restrict p, uint32_t* __restrict out, int64_t x, int64_t n) {
  // The pointer arrives at the start of the row, so it skips the x pixels that the shuffle has
  // already converted.
  p += x * 3;
  // Four pixels from three 32-bit loads; the tail byte by byte.
  for (; x + 4 <= n; x += 4, p += 12) {
    uint32_t w[3];
    std::memcpy(w, p, 12);
    out[x] = w[0] & 0x00FFFFFFu;
    // The second pixel straddles two words: its blue is the top byte of the first, its green and
    // red the low half of the second. This split relies on little-endian loads.
    out[x + 1] = (w[0] >> 24) | ((w[1] & 0xFFFFu) << 8);
    out[x + 2] = (w[1] >> 16) | ((w[2] & 0xFFu) << 16);
    out[x + 3] = w[2] >> 8;
  }
  for (; x < n; ++x, p += 3) out[x] = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
}

#if defined(__x86_64__) || defined(__i386__)
// One byte shuffle spreads four 3-byte pixels over four 32-bit values. Each
// 16-byte load reads 4 bytes past its 12, so it stops 2 pixels early.
__attribute__((target("ssse3"))) int64_t unpackBGRShuffle(const uint8_t* __restrict p,
                                                          uint32_t* __restrict out, int64_t n) {
  // An index of -1 makes the shuffle write a zero byte, which leaves the alpha of each pixel 0 as
  // in the scalar version.
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  int64_t x = 0;
  // Six remaining pixels are 18 bytes, enough for a 16-byte load; five would be only 15. With n =
  // 10 the steps at 0 and 4 run, 8 is returned, and the scalar loop converts the last two.
  for (; x + 6 <= n; x += 4, p += 12) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_shuffle_epi8(v, spread));
  }
  return x;
}
bool hasShuffle() {
  // The processor is queried once, and the init call has to come before the query. The shuffle is
  // compiled for SSSE3 and would fault on a processor without it, so UnpackBGR must ask here
  // first.
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
  return has;
}
#endif

}  // namespace

void UnpackBGR(const uint8_t* __restrict p, uint32_t* __restrict out, int64_t n) {
  int64_t done = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (hasShuffle()) done = unpackBGRShuffle(p, out, n);
#endif
  unpackBGRScalar(p, out, done, n);
}

void UnpackBGRA(const uint8_t* __restrict p, uint32_t* __restrict out, int64_t n) {
  // Stops the build on a big-endian target, where the plain copy below would put the channels in
  // the wrong order.
  static_assert(std::endian::native == std::endian::little);
  std::memcpy(out, p, static_cast<size_t>(n) * 4);  // little-endian: the bytes are the value
}

// ImageSaveBMP checks this before producing any header. DibWriteRows relies on it, since its last
// branch takes whatever is above 8 and not 16 as 24 or 32 bits.
bool DibBitsWritable(int32_t bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

void DibWriteRows(imageWriter& out, const imageData* record) {
  const int32_t bits = record->sourceBits;
  const int64_t width = record->width, height = record->height;
  const int64_t rowSize = DibRowSize(width, bits);
  std::vector<uint8_t> row(static_cast<size_t>(rowSize));
  for (int64_t y = height - 1; y >= 0; --y) {
    // Clearing is required for each row: indices are combined with OR into existing bytes, and
    // bytes at the row's end that no pixel covers must not carry data from the row before.
    std::fill(row.begin(), row.end(), 0);
    const uint32_t* in = &record->pixels[static_cast<size_t>(y * width)];
    uint8_t* p = row.data();
    for (int64_t x = 0; x < width; ++x) {
      uint32_t c = in[x];
      if (bits <= 8) {
        int64_t bit = x * bits;
        // Searches the palette again for every pixel, so an 8-bit image costs 256 comparisons per
        // pixel. Colours missing from the palette become the nearest entry.
        uint32_t index = static_cast<uint32_t>(ImagePaletteNearest(record, c));
        row[static_cast<size_t>(bit / 8)] |= static_cast<uint8_t>(index << (8 - bits - bit % 8));
      } else if (bits == 16) {
        // Scales 0..255 down to 0..31 with truncation, so 255 gives 31 and 128 gives 15. Alpha is
        // dropped and the top bit of the value stays 0.
        uint32_t r = ((c >> 16) & 0xFF) * 31 / 255, g = ((c >> 8) & 0xFF) * 31 / 255,
                 b = (c & 0xFF) * 31 / 255;
        uint32_t v = (r << 10) + (g << 5) + b;
        *p++ = static_cast<uint8_t>(v);
        *p++ = static_cast<uint8_t>(v >> 8);
      } else {
        *p++ = static_cast<uint8_t>(c);
        *p++ = static_cast<uint8_t>(c >> 8);
        *p++ = static_cast<uint8_t>(c >> 16);
        // Only 32-bit files carry the alpha byte; at 24 bits it is left out.
        if (bits == 32) *p++ = static_cast<uint8_t>(c >> 24);
      }
    }
    out.bytes(row.data(), row.size());
  }
}

}  // namespace imageFormat
