// fwkImageBMP: Windows bitmaps. Reads bottom-up files of 1, 2, 4, 8, 16, 24
// and 32 bits, uncompressed or with bit-field masks; run-length files and
// top-down files give the error picture. Writes uncompressed bottom-up files
// of the record's source bits.
#include "fwkImageFormat.h"

#include <climits>

#include "fwkLog.h"

using namespace imageFormat;

namespace {

constexpr uint16_t kBitmapType = 19778;  // "BM"
constexpr int64_t kFileHeaderSize = 14;
constexpr int64_t kInfoHeaderSize = 40;
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitFields = 3;
constexpr int32_t kPixelsPerMetre = 4724;

}  // namespace

void ImageOpenBMP(const std::string& fileName, imageData*& list) {
  imageData* record = list;
  if (!record) return;
  imageReader file(fileName);
  if (!file.opened()) return;
  uint8_t header[kFileHeaderSize + kInfoHeaderSize];
  if (!file.read(header, sizeof header) || le16(header) != kBitmapType) {
    ImageSetErrorRecord(record);
    return;
  }
  const uint8_t* info = header + kFileHeaderSize;
  const int64_t pixelOffset = le32(header + 10);
  const int64_t infoSize = le32(info);
  const int32_t width = static_cast<int32_t>(le32(info + 4));
  const int32_t height = static_cast<int32_t>(le32(info + 8));
  dibLayout layout;
  layout.bits = le16(info + 14);
  const uint32_t compression = le32(info + 16);
  layout.colorsUsed = le32(info + 32);

  if (compression == kCompressionBitFields) {
    // The masks follow the first 40 bytes of the header, whatever its size.
    uint32_t masks[3];
    for (uint32_t& mask : masks)
      if (!file.u32(mask)) {
        ImageSetErrorRecord(record);
        return;
      }
    for (int c = 0; c < 3; ++c) {
      if (masks[c] == 0) {
        ImageSetErrorRecord(record);
        return;
      }
      layout.masks[c] = masks[c];
    }
    layout.bitFields = true;
  } else if (compression != kCompressionNone) {
    ImageSetErrorRecord(record);
    return;
  }

  // Also refuses top-down files (negative height) and sizes past the guard.
  if (!ImageAllocate(record, width, height)) {
    ImageSetErrorRecord(record);
    return;
  }
  record->sourceBits = static_cast<uint8_t>(layout.bits);

  if (layout.bits <= 8 && layout.bits > 0) {
    if (!file.seek(kFileHeaderSize + infoSize) || !DibReadPalette(file, layout, record)) {
      ImageSetErrorRecord(record);
      return;
    }
  }
  if (!file.seek(pixelOffset)) {
    ImageSetErrorRecord(record);
    return;
  }
  const dibResult rows = DibReadRows(file, layout, record, false);
  if (rows == dibResult::badBits) {
    ImageSetErrorRecord(record);
    return;
  }
  // A file cut short is shown as far as it was read, and the log says so.
  if (rows == dibResult::shortRead || rows == dibResult::deepRowsShort)
    LogError("ImageOpenBMP - The file \"" + fileName + "\" is cut short; the image is shown as far as it was read.");
  record->loaded = 1;
}

void ImageSaveBMP(const std::string& fileName, imageData*& list) {
  const imageData* record = list;
  if (!record) return;
  const int32_t bits = record->sourceBits;
  // Only depths whose rows can be written; anything else would leave a file
  // whose headers promise pixels it does not hold.
  if (!DibBitsWritable(bits) || record->width < 0 || record->height < 0 ||
      record->pixels.size() != size_t(int64_t(record->width) * record->height))
    return;
  const int64_t paletteSize = bits <= 8 ? (int64_t(1) << bits) * 4 : 0;
  const int64_t rowSize = DibRowSize(record->width, bits);
  const int64_t imageSize = rowSize * record->height;
  const int64_t dataOffset = kFileHeaderSize + kInfoHeaderSize + paletteSize;
  if (dataOffset + imageSize > INT32_MAX) return;

  imageWriter out;
  out.u16(kBitmapType);
  out.u32(static_cast<uint32_t>(dataOffset + imageSize));
  out.u16(0);
  out.u16(0);
  out.u32(static_cast<uint32_t>(dataOffset));
  out.u32(kInfoHeaderSize);
  out.i32(record->width);
  out.i32(record->height);
  out.u16(1);
  out.u16(static_cast<uint16_t>(bits));
  out.u32(kCompressionNone);
  out.u32(static_cast<uint32_t>(imageSize));
  out.i32(kPixelsPerMetre);
  out.i32(kPixelsPerMetre);
  out.u32(0);
  out.u32(0);
  if (bits <= 8)
    for (int32_t i = 0; i < (1 << bits); ++i) out.u32(record->palette[i]);
  DibWriteRows(out, record);
  out.save(fileName);
}
