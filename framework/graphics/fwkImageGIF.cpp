// fwkImageGIF: reads the first image of a GIF87a or GIF89a file into an image
// record, and writes one record as a single-image GIF.
//
// Reading takes the whole file into memory through the data-file layer and
// walks it with a cursor that never passes the end: every count and size in
// the file is checked against what is left, and running out of bytes simply
// ends the walk. The image is placed on the logical screen's grid: the record
// has the screen's size, the image's own position and size are not used, and
// its pixels fill rows as wide as the screen from the top-left corner. Pixels
// past the screen are dropped. The LZW data of all sub-blocks is gathered
// first, then decoded into palette indices with the usual table of
// (prefix code, last byte) pairs, and the indices become colours row by row
// (interlaced files in their four passes).
//
// After every clear code the next code assigned is clear + 2. Codes never
// name an entry beyond the next one to be assigned, and a minimum code size
// outside 2..8 (1 is taken as 2) is bad data: bad data ends decoding with the
// pixels decoded so far, and the record is still loaded. Only a wrong
// signature, an unreadable screen descriptor, a screen the allocation guard
// refuses or an unknown block gives the error picture. Reading never logs.
//
// Writing: one image with a 256-entry global table taken from the record's
// palette, 8-bit LZW whose table restarts with a 12-bit clear code when the
// last assigned code reaches 2048, and 255-byte sub-blocks. A true-colour
// record (more than 8 source bits) first gets a palette built from its own
// colours (its distinct opaque colours when there are at most 255, otherwise a
// 6 x 6 x 6 colour cube), and its pixels with alpha 0 go to index 255, which a
// graphic control extension marks transparent. The record keeps that palette
// and 8 source bits. Strings are found through a hash of (prefix code, byte).
#include "fwkImageGIF.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "fwkDataFile.h"
#include "fwkLog.h"

namespace {

const char* const kBanner = "fwkImageGIF - Version Alpha.0";

constexpr int32_t kMaxCodes = 4096;
constexpr int32_t kMaxWidth = 12;

// Introducers and labels of the blocks the reader and writer know.
constexpr uint8_t kExtension = 0x21;
constexpr uint8_t kImage = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kGraphicControl = 0xF9;

// The whole file, and a reading position that stays inside it.
struct gifCursor {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t position = 0;

  size_t left() const { return size - position; }
  bool byte(uint8_t& value) {
    if (position >= size) return false;
    value = data[position++];
    return true;
  }
  uint16_t u16At(size_t at) const { return uint16_t(data[at] | (data[at + 1] << 8)); }
  void skip(size_t count) { position += std::min(count, left()); }
};

// A colour table of 'count' entries (red, green, blue bytes) into a zeroed
// 256-entry table; entries the file cuts short stay 0.
void ReadColorTable(gifCursor& in, int32_t count, uint32_t table[256]) {
  std::fill(table, table + 256, 0u);
  for (int32_t i = 0; i < count; ++i) {
    if (in.left() < 3) {
      in.skip(in.left());
      return;
    }
    const uint8_t* p = in.data + in.position;
    table[i] = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    in.position += 3;
  }
}

// Skips data sub-blocks up to and including the terminator (or the end).
void SkipSubBlocks(gifCursor& in) {
  uint8_t size;
  while (in.byte(size) && size != 0) in.skip(size);
}

// The data of the image's sub-blocks, joined; stops at a size of 0 or at the
// end of the file (a cut sub-block gives what it holds).
utilArrayByte GatherSubBlocks(gifCursor& in) {
  utilArrayByte data;
  uint8_t size;
  while (in.byte(size) && size != 0) {
    size_t take = std::min<size_t>(size, in.left());
    data.insert(data.end(), in.data + in.position, in.data + in.position + take);
    in.position += take;
  }
  return data;
}

// LZW decoding of the joined data into at most 'capacity' palette indices;
// returns how many were produced.
size_t DecodeLZW(const utilArrayByte& data, int32_t minimumSize, uint8_t* out, size_t capacity) {
  // Entry c is the string of its prefix entry followed by suffix[c]; first[c]
  // is its first byte and length[c] its length.
  uint16_t prefix[kMaxCodes];
  uint8_t suffix[kMaxCodes];
  uint8_t first[kMaxCodes];
  uint16_t length[kMaxCodes];

  const int32_t clear = 1 << minimumSize;
  const int32_t end = clear + 1;
  for (int32_t c = 0; c < clear; ++c) {
    prefix[c] = 0;
    suffix[c] = first[c] = uint8_t(c);
    length[c] = 1;
  }
  int32_t last = end;       // last assigned code
  int32_t width = minimumSize + 1;
  int32_t previous = -1;    // -1: the next code is a first code
  size_t produced = 0;

  uint64_t bits = 0;
  int32_t bitCount = 0;
  size_t position = 0;

  // Writes the string of a code at the output position; the tail that does
  // not fit is dropped.
  auto emit = [&](int32_t code) {
    size_t n = length[code];
    size_t room = capacity - produced;
    int32_t c = code;
    for (size_t skip = n; skip > room; --skip) c = prefix[c];
    size_t put = std::min(n, room);
    for (size_t i = put; i > 0; --i) {
      out[produced + i - 1] = suffix[c];
      c = prefix[c];
    }
    produced += put;
  };

  while (produced < capacity) {
    while (bitCount <= 56 && position < data.size()) {
      bits |= uint64_t(data[position++]) << bitCount;
      bitCount += 8;
    }
    if (bitCount < width) break;  // the data ends
    int32_t code = int32_t(bits & ((1u << width) - 1));
    bits >>= width;
    bitCount -= width;

    if (code == clear) {
      last = end;
      width = minimumSize + 1;
      previous = -1;
      continue;
    }
    if (code == end) break;
    if (previous < 0) {
      if (code > last) break;  // only literal codes exist after a clear
      emit(code);
      previous = code;
      continue;
    }
    bool added = false;
    if (code <= last) {
      emit(code);
      if (last < kMaxCodes - 1) {
        ++last;
        prefix[last] = uint16_t(previous);
        suffix[last] = first[code];
        first[last] = first[previous];
        length[last] = uint16_t(length[previous] + 1);
        added = true;
      }
    } else if (code == last + 1 && last < kMaxCodes - 1) {
      // The code being defined: the previous string followed by its own
      // first byte.
      ++last;
      prefix[last] = uint16_t(previous);
      suffix[last] = first[previous];
      first[last] = first[previous];
      length[last] = uint16_t(length[previous] + 1);
      added = true;
      emit(code);
    } else {
      break;  // a code beyond the next one to be assigned: bad data
    }
    if (added && last + 1 == (1 << width) && width < kMaxWidth) ++width;
    previous = code;
  }
  return produced;
}

// The rows of the screen in the order the image's rows arrive.
std::vector<int32_t> RowOrder(int32_t height, bool interlaced) {
  std::vector<int32_t> rows;
  rows.reserve(size_t(height));
  if (!interlaced) {
    for (int32_t y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  static const int32_t kStart[4] = {0, 4, 2, 1};
  static const int32_t kStep[4] = {8, 8, 4, 2};
  for (int32_t pass = 0; pass < 4; ++pass)
    for (int32_t y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
  return rows;
}

struct gifTransparency {
  bool on = false;
  uint8_t index = 0;
};

// Decodes the first image, whose introducer has been read, into the record.
void DecodeImage(gifCursor& in, imageData* record, const uint32_t global[256], int32_t globalSize,
                 const gifTransparency& transparency) {
  if (in.left() < 9) return;
  uint8_t packed = in.data[in.position + 8];
  in.position += 9;
  bool interlaced = (packed & 0x40) != 0;

  uint32_t active[256];
  int32_t tableSize = globalSize;
  if (packed & 0x80) {
    tableSize = 1 << ((packed & 7) + 1);
    ReadColorTable(in, tableSize, active);
  } else {
    std::copy(global, global + 256, active);
  }
  std::copy(active, active + 256, record->palette);
  record->sourceBits = transparency.on ? 32 : uint8_t(ImageIntLog(2, tableSize));

  uint8_t minimumSize;
  if (!in.byte(minimumSize)) return;
  if (minimumSize == 1) minimumSize = 2;
  if (minimumSize < 2 || minimumSize > 8) return;

  utilArrayByte data = GatherSubBlocks(in);
  const size_t width = size_t(record->width);
  const size_t capacity = width * size_t(record->height);
  utilArrayByte indices(capacity);
  size_t produced = DecodeLZW(data, minimumSize, indices.data(), capacity);

  uint32_t colors[256];
  for (int32_t i = 0; i < 256; ++i) {
    bool opaque = transparency.on && i != transparency.index;
    colors[i] = active[i] | (opaque ? 0xFF000000u : 0u);
  }
  std::vector<int32_t> rows = RowOrder(record->height, interlaced);
  uint32_t* pixels = record->pixels.data();
  for (size_t row = 0; row * width < produced; ++row) {
    uint32_t* target = pixels + size_t(rows[row]) * width;
    const uint8_t* source = indices.data() + row * width;
    size_t count = std::min(width, produced - row * width);
    for (size_t x = 0; x < count; ++x) target[x] = colors[source[x]];
  }
}

void ReadGIF(const utilArrayByte& file, imageData*& list) {
  gifCursor in{file.data(), file.size(), 0};
  if (in.left() < 6 || (std::memcmp(in.data, "GIF87a", 6) != 0 && std::memcmp(in.data, "GIF89a", 6) != 0)) {
    ImageSetError(list);
    return;
  }
  in.position = 6;
  if (in.left() < 7) {
    ImageSetError(list);
    return;
  }
  int32_t screenWidth = in.u16At(6);
  int32_t screenHeight = in.u16At(8);
  uint8_t packed = in.data[10];
  in.position = 13;

  uint32_t global[256] = {};
  int32_t globalSize = 1 << ((packed & 7) + 1);
  if (packed & 0x80) ReadColorTable(in, globalSize, global);

  imageData* record = list;
  if (!ImageAllocate(record, screenWidth, screenHeight)) {
    ImageSetError(list);
    return;
  }

  gifTransparency transparency;
  uint8_t introducer;
  while (in.byte(introducer) && introducer != kTrailer) {
    if (introducer == kExtension) {
      uint8_t label, size;
      if (!in.byte(label) || !in.byte(size)) break;
      if (label == kGraphicControl && size > 3) {
        if (in.left() < 4) break;
        transparency.on = (in.data[in.position] & 1) != 0;
        transparency.index = in.data[in.position + 3];
        in.position += 4;
        size = uint8_t(size - 4);
      }
      in.skip(size);
      SkipSubBlocks(in);
    } else if (introducer == kImage) {
      DecodeImage(in, record, global, globalSize, transparency);
      break;
    } else {
      ImageSetError(list);
      return;
    }
  }
  record->loaded = 1;
}

// --- writing -----------------------------------------------------------------

// Gives a true-colour record a palette of its own colours: the distinct
// opaque colours (every colour of a record without alpha) in order of
// appearance when there are at most 255 (index 255 stays for transparency),
// otherwise a 6 x 6 x 6 cube.
void BuildPalette(imageData* record, size_t count, bool hasAlpha) {
  uint32_t palette[256] = {};
  std::unordered_map<uint32_t, int32_t> seen;
  bool fits = true;
  for (size_t i = 0; i < count && fits; ++i) {
    uint32_t pixel = record->pixels[i];
    if (hasAlpha && pixel <= 0x00FFFFFFu) continue;  // transparent
    uint32_t rgb = pixel & 0x00FFFFFFu;
    if (seen.count(rgb)) continue;
    if (seen.size() == 255) {
      fits = false;
      break;
    }
    palette[seen.size()] = rgb;
    seen.emplace(rgb, int32_t(seen.size()));
  }
  if (!fits) {
    std::fill(palette, palette + 256, 0u);
    for (int32_t i = 0; i < 216; ++i) {
      uint32_t r = uint32_t(i / 36) * 51, g = uint32_t(i / 6 % 6) * 51, b = uint32_t(i % 6) * 51;
      palette[i] = (r << 16) | (g << 8) | b;
    }
  }
  std::copy(palette, palette + 256, record->palette);
}

// The LZW writer: codes packed into one growing buffer that is cut into
// sub-blocks at the end. The string table is a hash from (prefix code << 8 |
// byte) to the code of that string.
class gifEncoder {
 public:
  gifEncoder() : keys_(kSlots), codes_(kSlots) { restart(); }

  void encode(const utilArrayByte& indices) {
    ImageGIFWriteCode(kClear, width_, buffer_, bitPosition_, bytePosition_);
    if (indices.empty()) {
      ImageGIFWriteCode(kEnd, width_, buffer_, bitPosition_, bytePosition_);
      return;
    }
    int32_t current = indices[0];
    for (size_t i = 1; i < indices.size(); ++i) {
      uint8_t k = indices[i];
      int32_t key = (current << 8) | k;
      size_t slot = find(key);
      if (keys_[slot] == key) {
        current = codes_[slot];
        continue;
      }
      ++last_;
      keys_[slot] = key;
      codes_[slot] = uint16_t(last_);
      ImageGIFWriteCode(uint32_t(current), width_, buffer_, bitPosition_, bytePosition_);
      if (last_ == limit_) {
        ++width_;
        limit_ <<= 1;
        if (width_ == kMaxWidth) {
          ImageGIFWriteCode(kClear, kMaxWidth, buffer_, bitPosition_, bytePosition_);
          restart();
        }
      }
      current = k;
    }
    ImageGIFWriteCode(uint32_t(current), width_, buffer_, bitPosition_, bytePosition_);
    ImageGIFWriteCode(kEnd, width_, buffer_, bitPosition_, bytePosition_);
  }

  // The packed bytes as sub-blocks, the block terminator and the trailer.
  void finish(utilArrayByte& out) const {
    size_t count = size_t(bytePosition_) + (bitPosition_ > 0 ? 1 : 0);
    size_t at = 0;
    while (count - at > 255) {
      out.push_back(255);
      out.insert(out.end(), buffer_.begin() + at, buffer_.begin() + at + 255);
      at += 255;
    }
    out.push_back(uint8_t(count - at));
    out.insert(out.end(), buffer_.begin() + at, buffer_.begin() + count);
    out.push_back(0);
    out.push_back(kTrailer);
  }

 private:
  static constexpr uint32_t kClear = 256;
  static constexpr uint32_t kEnd = 257;
  static constexpr size_t kSlots = 8192;  // more than twice the codes of one table

  void restart() {
    std::fill(keys_.begin(), keys_.end(), -1);
    last_ = 257;
    width_ = 9;
    limit_ = 512;
  }
  // The slot holding the key, or the empty slot where it belongs.
  size_t find(int32_t key) const {
    size_t slot = (uint32_t(key) * 2654435761u) >> 19;
    while (keys_[slot] != -1 && keys_[slot] != key) slot = (slot + 1) & (kSlots - 1);
    return slot;
  }

  std::vector<int32_t> keys_;
  std::vector<uint16_t> codes_;
  int32_t last_ = 257;
  int32_t width_ = 9;
  int32_t limit_ = 512;
  utilArrayByte buffer_{0};
  int32_t bitPosition_ = 0;
  int32_t bytePosition_ = 0;
};

void PutU16(utilArrayByte& out, int32_t value) {
  out.push_back(uint8_t(value & 0xFF));
  out.push_back(uint8_t((value >> 8) & 0xFF));
}

}  // namespace

void ImageGIFInit() { LogVersion(kBanner); }

void ImageGIFFinal() {}

void ImageGIFWriteCode(uint32_t code, int32_t width, utilArrayByte& buffer, int32_t& bitPosition,
                       int32_t& bytePosition) {
  if (buffer.size() < size_t(bytePosition) + 1) buffer.resize(size_t(bytePosition) + 1, 0);
  while (width > 0) {
    int32_t take = std::min(width, 8 - bitPosition);
    uint32_t part = code & ((1u << take) - 1);
    buffer[size_t(bytePosition)] = uint8_t(buffer[size_t(bytePosition)] | (part << bitPosition));
    code >>= take;
    width -= take;
    bitPosition += take;
    if (bitPosition == 8) {
      bitPosition = 0;
      ++bytePosition;
      buffer.push_back(0);
    }
  }
}

void ImageOpenGIF(const std::string& fileName, imageData*& list) {
  utilArrayByte file;
  if (!DataFileReadWhole(fileName, file)) return;
  if (!list) ImageAdd(list);
  ReadGIF(file, list);
}

void ImageSaveGIF(const std::string& fileName, imageData*& list) {
  imageData* record = list;
  if (!record || record->width < 0 || record->height < 0) return;
  const size_t count = size_t(record->width) * size_t(record->height);
  if (record->pixels.size() < count) return;
  rawFileId file = DataFileRawCreateReplacing(fileName);
  if (!file) return;

  const bool transparent = record->sourceBits >= 9;
  // Only a record with alpha has transparent pixels: the pixels of a 24-bit
  // record are opaque whatever their alpha byte holds.
  const bool hasAlpha = record->sourceBits >= 32;
  if (transparent) BuildPalette(record, count, hasAlpha);
  record->sourceBits = 8;

  utilArrayByte out;
  out.reserve(800 + count / 2);
  const char* signature = transparent ? "GIF89a" : "GIF87a";
  out.insert(out.end(), signature, signature + 6);
  PutU16(out, record->width);
  PutU16(out, record->height);
  out.push_back(0xF7);
  out.push_back(0);
  out.push_back(0);
  for (uint32_t entry : record->palette) {
    out.push_back(uint8_t(entry >> 16));
    out.push_back(uint8_t(entry >> 8));
    out.push_back(uint8_t(entry));
  }
  if (transparent) {
    const uint8_t control[] = {kExtension, kGraphicControl, 0x04, 0x09, 0x00, 0x00, 0xFF, 0x00};
    out.insert(out.end(), control, control + sizeof control);
  }
  out.push_back(kImage);
  PutU16(out, 0);
  PutU16(out, 0);
  PutU16(out, record->width);
  PutU16(out, record->height);
  out.push_back(0);
  out.push_back(8);

  // Pixels to indices; a small cache keeps repeated colours off the palette
  // search.
  utilArrayByte indices(count);
  std::unordered_map<uint32_t, uint8_t> nearest;
  for (size_t i = 0; i < count; ++i) {
    uint32_t pixel = record->pixels[i];
    if (transparent && hasAlpha && pixel <= 0x00FFFFFFu) {
      indices[i] = 255;
      continue;
    }
    uint32_t rgb = pixel & 0x00FFFFFFu;
    auto found = nearest.find(rgb);
    if (found == nearest.end())
      found = nearest.emplace(rgb, uint8_t(ImagePaletteNearest(record, rgb))).first;
    indices[i] = found->second;
  }

  gifEncoder encoder;
  encoder.encode(indices);
  encoder.finish(out);
  if (out.size() > INT32_MAX) {
    DataFileRawClose(file);
    return;
  }
  DataFileRawWrite(file, out.data(), int32_t(out.size()));
  DataFileRawCommit(file);
}
