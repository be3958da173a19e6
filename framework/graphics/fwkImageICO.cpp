// fwkImageICO: icon and cursor files (".ICO", ".CUR") and animated cursors
// (".ANI", RIFF files whose "icon" chunks each hold an icon file).
//
// Each entry is a bitmap stored as in BMP files (information header, palette,
// colour rows bottom-up) followed by a one-bit AND mask. Masked pixels get
// alpha 0 and the others 0xFF, like the rest of the program reads
// transparency (the record is marked maskAlpha, so its alpha reaches
// textures); 32-bit entries keep their own alpha. The writer sets the mask
// bit of every pixel whose alpha is 0 in records that have alpha, and of none
// in the others. PNG-compressed entries are not decoded
// and give the error picture.
#include <climits>

#include "fwkImageFormat.h"
#include "fwkUtilities.h"

using namespace imageFormat;

namespace {

constexpr int64_t kIconHeaderSize = 6;
constexpr int64_t kIconEntrySize = 16;
constexpr int64_t kInfoHeaderSize = 40;
constexpr uint8_t kPngSignature[4] = {0x89, 'P', 'N', 'G'};

// What happened to one entry: read, unusable (the record holds the error
// picture and the next entry may still be read), or the end of the file.
enum class entryResult { ok, unusable, fatal };

// Reads one entry from its information header on, at the current position.
entryResult readIconImage(imageReader& file, imageData* record, bool pngCheck) {
  uint8_t info[kInfoHeaderSize];
  if (!file.read(info, kInfoHeaderSize)) return entryResult::fatal;
  if (pngCheck && std::equal(kPngSignature, kPngSignature + 4, info)) {
    ImageSetErrorRecord(record);
    return entryResult::unusable;
  }
  const int32_t width = static_cast<int32_t>(le32(info + 4));
  const int32_t height = static_cast<int32_t>(le32(info + 8)) / 2;  // colour rows and mask
  dibLayout layout;
  layout.bits = le16(info + 14);
  layout.colorsUsed = le32(info + 32);
  if (!ImageAllocate(record, width, height)) {
    ImageSetErrorRecord(record);
    return entryResult::unusable;
  }
  record->sourceBits = static_cast<uint8_t>(layout.bits);
  if (layout.bits >= 1 && layout.bits <= 8 && !DibReadPalette(file, layout, record))
    return entryResult::fatal;
  switch (DibReadRows(file, layout, record, true)) {
    case dibResult::shortRead:
      return entryResult::fatal;
    case dibResult::badBits:
      ImageSetErrorRecord(record);
      return entryResult::unusable;
    case dibResult::ok:
    case dibResult::deepRowsShort:  // not checked in icons
      break;
  }
  const int64_t maskRow = DibRowSize(width, 1);
  std::vector<uint8_t> row(static_cast<size_t>(maskRow));
  const bool ownAlpha = layout.bits == 32;
  for (int64_t fileRow = 0; fileRow < height; ++fileRow) {
    if (!file.read(row.data(), maskRow)) return entryResult::fatal;
    if (ownAlpha) continue;
    record->maskAlpha = 1;
    uint32_t* out = &record->pixels[static_cast<size_t>((height - 1 - fileRow) * width)];
    for (int64_t x = 0; x < width; ++x) {
      bool masked = (row[static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1;
      out[x] = (out[x] & 0x00FFFFFF) | (masked ? 0 : 0xFF000000);
    }
  }
  record->loaded = 1;
  return entryResult::ok;
}

void resetRecord(imageData& record) {
  imageData blank;
  record.pixels.clear();
  record = blank;
}

}  // namespace

void ImageOpenICO(const std::string& fileName, imageData*& list, int32_t first, int32_t last) {
  imageData* head = list;
  if (!head) return;
  imageReader file(fileName);
  if (!file.opened()) return;
  uint8_t header[kIconHeaderSize];
  if (!file.read(header, kIconHeaderSize)) {
    ImageSetErrorRecord(head);
    return;
  }
  const int32_t count = le16(header + 4);
  std::vector<uint8_t> directory(static_cast<size_t>(count * kIconEntrySize));
  if (!file.read(directory.data(), static_cast<int64_t>(directory.size()))) {
    ImageSetErrorRecord(head);
    return;
  }
  if (first <= 0) first = 1;
  if (count < first) {
    ImageSetErrorRecord(head);
    return;
  }
  if (last <= 0 || last > count) last = count;

  // Entries before the first wanted one are decoded and dropped.
  imageData scratch;
  imageData* tail = head;
  while (tail->next) tail = tail->next;
  for (int32_t entry = 1; entry <= last; ++entry) {
    imageData* record = head;
    if (entry < first) {
      resetRecord(scratch);
      record = &scratch;
    } else if (entry > first) {
      record = tail = ImageAddAfter(tail);
    }
    record->entryIndex = entry;
    const int64_t offset = le32(&directory[static_cast<size_t>((entry - 1) * kIconEntrySize + 12)]);
    entryResult result = file.seek(offset) ? readIconImage(file, record, true) : entryResult::fatal;
    if (result == entryResult::fatal) {
      ImageSetErrorRecord(record == &scratch ? head : record);
      return;
    }
  }
}

void ImageSaveICO(const std::string& fileName, imageData*& list) {
  if (!list) return;
  std::vector<const imageData*> records;
  for (const imageData* r = list; r; r = r->next) {
    // Every entry must be writable as it will be described.
    if (!DibBitsWritable(r->sourceBits) || r->width < 0 || r->height < 0 ||
        r->pixels.size() != size_t(int64_t(r->width) * r->height))
      return;
    records.push_back(r);
  }
  const int64_t count = static_cast<int64_t>(records.size());
  if (count > 0xFFFF) return;
  auto imageSize = [](const imageData* r) {
    const int64_t bits = r->sourceBits;
    return kInfoHeaderSize + (bits <= 8 ? (int64_t(1) << bits) * 4 : 0) +
           DibRowSize(r->width, bits) * r->height + DibRowSize(r->width, 1) * r->height;
  };
  imageWriter out;
  out.u16(0);
  out.u16(ImageExtension(fileName) == ".ICO" ? 1 : 2);
  out.u16(static_cast<uint16_t>(count));
  int64_t offset = kIconHeaderSize + kIconEntrySize * count;
  for (const imageData* r : records) {
    const int32_t bits = r->sourceBits;
    const int64_t size = imageSize(r);
    out.u8(static_cast<uint8_t>(r->width));
    out.u8(static_cast<uint8_t>(r->height));
    out.u8(bits < 8 ? static_cast<uint8_t>(1 << bits) : 0);
    out.u8(0);
    out.u16(0);
    out.u16(0);
    out.u32(static_cast<uint32_t>(size));
    out.u32(static_cast<uint32_t>(offset));
    offset += size;
    if (offset > INT32_MAX) return;
  }
  for (const imageData* r : records) {
    const int32_t bits = r->sourceBits;
    out.u32(kInfoHeaderSize);
    out.i32(r->width);
    out.i32(static_cast<int32_t>(int64_t(r->height) * 2));
    out.u16(1);
    out.u16(static_cast<uint16_t>(bits));
    out.zeros(24);
    if (bits <= 8)
      for (int32_t i = 0; i < (1 << bits); ++i) out.u32(r->palette[i]);
    DibWriteRows(out, r);
    const int64_t maskRow = DibRowSize(r->width, 1);
    std::vector<uint8_t> row(static_cast<size_t>(maskRow));
    const bool hasAlpha = ImageHasAlpha(r);
    for (int64_t y = int64_t(r->height) - 1; y >= 0; --y) {
      std::fill(row.begin(), row.end(), 0);
      const uint32_t* in = &r->pixels[static_cast<size_t>(y * r->width)];
      // Only a record with alpha has transparent pixels; the pixels of the
      // others (alpha 0 throughout) are all opaque.
      for (int64_t x = 0; hasAlpha && x < r->width; ++x)
        if ((in[x] >> 24) == 0) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
      out.bytes(row.data(), row.size());
    }
  }
  out.save(fileName);
}

void ImageOpenANI(const std::string& fileName, imageData*& list, int32_t, int32_t) {
  imageData* head = list;
  if (!head) return;
  imageReader file(fileName);
  if (!file.opened()) return;
  char id[4];
  if (!file.read(id, 4) || UtilUpperCase(std::string(id, 4)) != "RIFF") {
    ImageSetErrorRecord(head);
    return;
  }
  uint32_t size;
  if (!file.u32(size)) return;
  bool headUsed = false;
  imageData* tail = head;
  while (tail->next) tail = tail->next;
  int32_t chunkNumber = 0;
  for (;;) {
    if (!file.read(id, 4)) return;
    const std::string chunk = UtilUpperCase(std::string(id, 4));
    if (chunk == "ACON" || chunk == "FRAM" || chunk == "INFO") continue;
    if (!file.u32(size)) return;
    if (chunk == "LIST") continue;
    // Every chunk ends inside the file; the walk only moves forward.
    const int64_t end = file.position() + int64_t(size) + (size & 1);
    if (chunk == "ICON") {
      ++chunkNumber;
      uint8_t header[kIconHeaderSize];
      if (!file.read(header, kIconHeaderSize)) return;
      const int32_t count = le16(header + 4);
      if (!file.skip(count * kIconEntrySize)) return;
      for (int32_t k = 0; k < count; ++k) {
        imageData* record = headUsed ? (tail = ImageAddAfter(tail)) : head;
        headUsed = true;
        record->entryIndex = k == 0 ? chunkNumber : 1;
        if (readIconImage(file, record, false) != entryResult::ok) {
          if (!record->error) ImageSetErrorRecord(record);
          return;
        }
      }
      // Images that overran their chunk leave nothing to skip.
      if (file.position() < end && !file.seek(end)) return;
    } else if (!file.seek(end)) {
      return;
    }
  }
}
