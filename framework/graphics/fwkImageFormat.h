// fwkImageFormat: pieces shared by the format readers and writers of
// fwkImage (not part of the module's interface).
//
// imageReader wraps one data file with bounds-checked access: every seek is
// checked against the file's size before it is made, and every position and
// length is a 64-bit value, so no offset taken from a file can reach before
// or past the data. imageWriter collects a file in memory and writes it with
// one raw-file call. The device-independent bitmap decoder serves BMP, ICO,
// CUR and ANI, which store the same rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fwkDataFile.h"
#include "fwkImage.h"

namespace imageFormat {

class imageReader {
 public:
  explicit imageReader(const std::string& fileName);
  ~imageReader();
  imageReader(const imageReader&) = delete;
  imageReader& operator=(const imageReader&) = delete;

  bool opened() const { return file_ != 0; }
  int64_t size() const { return size_; }
  int64_t position() const;
  int64_t remaining() const;
  // False, and nothing moved, for a position outside 0..size.
  bool seek(int64_t position);
  bool skip(int64_t count) { return count >= 0 && seek(position() + count); }
  // True when exactly count bytes were delivered.
  bool read(void* destination, int64_t count);
  // The number of bytes delivered (up to count).
  int64_t readSome(void* destination, int64_t count);
  bool u8(uint8_t& value);
  bool u16(uint16_t& value);
  bool u32(uint32_t& value);
  bool i32(int32_t& value);

 private:
  dataFileId file_ = 0;
  int64_t size_ = 0;
};

// Little-endian helpers over byte buffers.
inline uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

class imageWriter {
 public:
  void u8(uint8_t v) { bytes_.push_back(v); }
  void u16(uint16_t v);
  void u32(uint32_t v);
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
  void bytes(const uint8_t* data, size_t count);
  size_t size() const { return bytes_.size(); }
  const std::vector<uint8_t>& data() const { return bytes_; }
  // Creates the file and writes everything; a file that cannot be created
  // is left alone, a failed write leaves what was written.
  bool save(const std::string& fileName) const;

 private:
  std::vector<uint8_t> bytes_;
};

// Rows of a bitmap after its information header. Which rules apply differs
// between BMP files and icon entries:
struct dibLayout {
  int32_t bits = 0;            // bits per pixel
  uint32_t colorsUsed = 0;     // palette entries when above 0, else 2^bits
  bool bitFields = false;      // 16-bit pixels use the masks below (else 5-5-5)
  uint32_t masks[3] = {0, 0, 0};  // red, green, blue
};

// shortRead: a row of 1 to 8 bits was cut short (the rows before it are
// stored); deepRowsShort: 16-, 24- or 32-bit rows ran past the end of the
// file (what is missing stays 0).
enum class dibResult { ok, shortRead, badBits, deepRowsShort };

// Palette of bitmap files of 8 bits or fewer, read at the current position:
// 2^bits entries or the colours-used count, at most 256 kept (further entries
// are skipped). False on a short read.
bool DibReadPalette(imageReader& file, const dibLayout& layout, imageData* record);
// Colour rows bottom-up, padded to 4 bytes, into the record's pixels (already
// allocated). Short reads fail rows of 8 bits or fewer; deeper rows keep
// zeros where data is missing. 32-bit pixels keep their fourth byte as alpha,
// all others get alpha 0. badBits for a bit count outside
// 1, 2, 4, 8, 16, 24, 32 when the caller refuses it.
dibResult DibReadRows(imageReader& file, const dibLayout& layout, imageData* record,
                      bool refuseOtherBits);
// The 5-5-5 layout and the field shift/width of a mask.
void DibMaskField(uint32_t mask, int32_t& shift, int32_t& width);

// Row size in bytes of a bitmap row padded to 4 bytes.
inline int64_t DibRowSize(int64_t width, int64_t bits) { return ((width * bits + 31) / 32) * 4; }

// Unpacks n pixels of 3 bytes (blue, green, red) into 0x00RRGGBB values.
void UnpackBGR(const uint8_t* __restrict source, uint32_t* __restrict out, int64_t n);
// Unpacks n pixels of 4 bytes (blue, green, red, alpha) into 0xAARRGGBB.
void UnpackBGRA(const uint8_t* __restrict source, uint32_t* __restrict out, int64_t n);

// Writes colour rows bottom-up as BMP and icon files store them.
void DibWriteRows(imageWriter& out, const imageData* record);
// True for 1, 2, 4, 8, 16, 24 and 32.
bool DibBitsWritable(int32_t bits);

}  // namespace imageFormat
