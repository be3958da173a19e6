// fwkImagePCX: ZSoft PCX files of one 1-bit plane, one 8-bit plane (with the
// VGA palette at the end of version 5 files) or three 8-bit planes.
// Each row is run-length decoded into a line buffer of planes x bytes per
// line bytes; run bytes beyond the buffer are dropped.
#include "fwkImageFormat.h"

using namespace imageFormat;

namespace {

constexpr int64_t kHeaderSize = 128;
constexpr int64_t kPaletteTail = 769;  // marker byte 12 and 256 RGB entries
constexpr uint8_t kPaletteMarker = 12;
constexpr uint8_t kVersionWithPalette = 5;

}  // namespace

// Only the head record of the list is filled. An empty list or a file that does not open returns
// without marking an error; every later failure marks the record.
void ImageOpenPCX(const std::string& fileName, imageData*& list) {
  imageData* record = list;
  if (!record) return;
  imageReader file(fileName);
  if (!file.opened()) return;
  uint8_t header[kHeaderSize];
  if (!file.read(header, kHeaderSize)) {
    ImageSetErrorRecord(record);
    return;
  }
  const uint8_t version = header[1];
  const int32_t bits = header[3];
  // The header stores the first and last column and row, both inclusive, so 0 to 319 gives 320.
  // The 64-bit signed arithmetic lets reversed corners come out as zero or negative instead of
  // wrapping.
  const int64_t width = int64_t(le16(header + 8)) - le16(header + 4) + 1;
  const int64_t height = int64_t(le16(header + 10)) - le16(header + 6) + 1;
  const int32_t planes = header[65];
  const int64_t bytesPerLine = le16(header + 66);
  const bool mono = planes == 1 && bits == 1;
  const bool indexed = planes == 1 && bits == 8;
  const bool rgb = planes == 3 && bits == 8;
  // A line must hold the whole row of every plane.
  if (!(mono || indexed || rgb) || bytesPerLine * 8 < width * bits ||
      !ImageAllocate(record, width, height)) {
    ImageSetErrorRecord(record);
    return;
  }
  record->sourceBits = static_cast<uint8_t>(bits * planes);

  if (indexed && version == kVersionWithPalette) {
    uint8_t marker = 0;
    // The tail must lie wholly behind the header, so 897 bytes is the least size accepted here.
    if (file.size() < kHeaderSize + kPaletteTail || !file.seek(file.size() - kPaletteTail) ||
        !file.u8(marker)) {
      ImageSetErrorRecord(record);
      return;
    }
    uint8_t rgbs[768];
    if (marker == kPaletteMarker) {
      if (!file.read(rgbs, sizeof rgbs)) {
        ImageSetErrorRecord(record);
        return;
      }
      for (int i = 0; i < 256; ++i)
        record->palette[i] = (uint32_t(rgbs[3 * i]) << 16) | (uint32_t(rgbs[3 * i + 1]) << 8) | rgbs[3 * i + 2];
    } else {
      // Without the marker each index becomes a grey level: 128 gives 0x808080.
      for (uint32_t i = 0; i < 256; ++i) record->palette[i] = i * 0x010101u;
    }
    // The palette lookup moved the read position to the end of the file; the row data starts right
    // after the header.
    if (!file.seek(kHeaderSize)) {
      ImageSetErrorRecord(record);
      return;
    }
  }

  std::vector<uint8_t> data(static_cast<size_t>(file.remaining()));
  file.read(data.data(), static_cast<int64_t>(data.size()));
  const size_t size = data.size();
  size_t at = 0;
  std::vector<uint8_t> line(static_cast<size_t>(planes * bytesPerLine));
  for (int64_t y = 0; y < height; ++y) {
    size_t filled = 0;
    while (filled < line.size()) {
      if (at >= size) {
        ImageSetErrorRecord(record);
        return;
      }
      uint8_t b = data[at++];
      size_t repeat = 1;
      // The two top bits mark a run and the low six its length: 0xC5 0x10 gives five bytes of
      // 0x10. A length of 0 adds nothing but still consumes two bytes, so the loop moves on.
      if (b >= 192) {
        if (at >= size) {
          ImageSetErrorRecord(record);
          return;
        }
        repeat = b & 0x3F;
        b = data[at++];
      }
      repeat = std::min(repeat, line.size() - filled);
      std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(filled), repeat, b);
      filled += repeat;
    }
    uint32_t* out = &record->pixels[static_cast<size_t>(y * width)];
    for (int64_t x = 0; x < width; ++x) {
      if (mono) {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
        out[x] = (line[static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1 ? 0x00FFFFFFu : 0;
      } else if (indexed) {
        out[x] = record->palette[line[static_cast<size_t>(x)]];
      } else {
        // Planes lie one after another at bytesPerLine, not width, because rows may be padded:
        // with 6 bytes per line, green starts at 6 and blue at 12.
        const size_t stride = static_cast<size_t>(bytesPerLine);
        out[x] = (uint32_t(line[static_cast<size_t>(x)]) << 16) |
                 (uint32_t(line[stride + static_cast<size_t>(x)]) << 8) |
                 line[2 * stride + static_cast<size_t>(x)];
      }
    }
  }
  // Set only once every row is decoded, so data that ends early never reaches this.
  record->loaded = 1;
}
