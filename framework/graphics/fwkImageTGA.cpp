// fwkImageTGA: Truevision TGA, true-colour images only (type 2 stored,
// type 10 run-length). Pixel bytes go unchanged into the low bytes of each
// value, so 24-bit files give 0x00RRGGBB and 32-bit files 0xAARRGGBB. The
// writer stores run-length type 10 from the top row down.
#include <algorithm>
#include <climits>

#include "fwkImageFormat.h"
#include "fwkLog.h"

using namespace imageFormat;

namespace {

constexpr int64_t kHeaderSize = 18;
constexpr uint8_t kTypeTrueColor = 2;
constexpr uint8_t kTypeTrueColorRle = 10;
constexpr uint8_t kTopDown = 0x20;
constexpr uint8_t kWriterDescriptor = 0x28;  // top-left origin, 8 alpha bits
constexpr int64_t kMaxPacket = 128;

bool depthReadable(int32_t depth) { return depth == 8 || depth == 16 || depth == 24 || depth == 32; }

uint32_t pixelAt(const uint8_t* p, int64_t bytesPerPixel) {
  uint32_t value = 0;
  for (int64_t i = 0; i < bytesPerPixel; ++i) value |= uint32_t(p[i]) << (8 * i);
  return value;
}

// Places the n-th pixel in file order into the image.
struct rowMapper {
  int64_t width, height;
  bool topDown;
  int64_t index(int64_t n) const {
    int64_t row = n / width;
    return (topDown ? row : height - 1 - row) * width + n % width;
  }
};

}  // namespace

void ImageOpenTGA(const std::string& fileName, imageData*& list) {
  imageData* record = list;
  if (!record) return;
  imageReader file(fileName);
  if (!file.opened()) return;
  uint8_t header[kHeaderSize];
  if (!file.read(header, kHeaderSize) ||
      (header[2] != kTypeTrueColor && header[2] != kTypeTrueColorRle)) {
    ImageSetErrorRecord(record);
    return;
  }
  const uint8_t idLength = header[0];
  const uint8_t mapType = header[1];
  const uint8_t type = header[2];
  const int64_t mapLength = le16(header + 5);
  const int64_t mapEntryBits = header[7];
  const int32_t width = le16(header + 12);
  const int32_t height = le16(header + 14);
  const int32_t depth = header[16];
  const bool topDown = (header[17] & kTopDown) != 0;

  int64_t skip = idLength;
  if (mapType == 1) skip += mapLength * ((mapEntryBits + 7) / 8);
  if (!file.skip(skip) || !depthReadable(depth) || !ImageAllocate(record, width, height)) {
    ImageSetErrorRecord(record);
    return;
  }
  record->sourceBits = static_cast<uint8_t>(depth);
  const int64_t bytesPerPixel = depth / 8;
  const int64_t count = int64_t(width) * height;
  const rowMapper map{width, height, topDown};
  uint32_t* pixels = record->pixels.data();

  bool cutShort = false;
  if (type == kTypeTrueColor) {
    // Row by row through one buffer that stays in the cache.
    std::vector<uint8_t> row(static_cast<size_t>(width * bytesPerPixel));
    for (int64_t fileRow = 0; fileRow < height; ++fileRow) {
      if (!file.read(row.data(), static_cast<int64_t>(row.size()))) {
        // Shown as far as it was read: the rows before this one stay.
        cutShort = true;
        break;
      }
      uint32_t* out = pixels + map.index(fileRow * width);
      const uint8_t* p = row.data();
      if (bytesPerPixel == 3) {
        UnpackBGR(p, out, width);
      } else if (bytesPerPixel == 4) {
        UnpackBGRA(p, out, width);
      } else {
        for (int64_t x = 0; x < width; ++x, p += bytesPerPixel) out[x] = pixelAt(p, bytesPerPixel);
      }
    }
  } else {
    std::vector<uint8_t> data(static_cast<size_t>(file.remaining()));
    if (!file.read(data.data(), static_cast<int64_t>(data.size()))) {
      ImageSetErrorRecord(record);
      return;
    }
    const int64_t size = static_cast<int64_t>(data.size());
    const uint8_t* bytes = data.data();
    // Pixels are placed through a cursor on the current row (n pixels done,
    // x of them in this row), and each packet is stored a row's piece at a
    // time, so that no pixel costs a division.
    int64_t at = 0, n = 0, x = 0;
    uint32_t* row = pixels + map.index(0);
    auto rowDone = [&]() {
      x = 0;
      if (n < count) row = pixels + map.index(n);
    };
    while (at < size && n < count) {
      const uint8_t packet = bytes[at++];
      int64_t length = std::min<int64_t>((packet & 0x7F) + 1, count - n);
      if (packet & 0x80) {
        if (size - at < bytesPerPixel) break;
        const uint32_t value = pixelAt(bytes + at, bytesPerPixel);
        at += bytesPerPixel;
        while (length > 0) {
          const int64_t k = std::min(length, width - x);
          std::fill_n(row + x, k, value);
          x += k;
          n += k;
          length -= k;
          if (x == width) rowDone();
        }
      } else {
        length = std::min(length, (size - at) / bytesPerPixel);
        while (length > 0) {
          const int64_t k = std::min(length, width - x);
          if (bytesPerPixel == 3) {
            UnpackBGR(bytes + at, row + x, k);
          } else if (bytesPerPixel == 4) {
            UnpackBGRA(bytes + at, row + x, k);
          } else {
            for (int64_t i = 0; i < k; ++i) row[x + i] = pixelAt(bytes + at + i * bytesPerPixel, bytesPerPixel);
          }
          at += k * bytesPerPixel;
          x += k;
          n += k;
          length -= k;
          if (x == width) rowDone();
        }
      }
    }
    cutShort = n < count;
  }
  if (cutShort)
    LogError("ImageOpenTGA - The file \"" + fileName + "\" is cut short; the image is shown as far as it was read.");
  record->loaded = 1;
}

void ImageSaveTGA(const std::string& fileName, imageData*& list) {
  const imageData* record = list;
  if (!record || record->width < 0 || record->height < 0 ||
      record->pixels.size() != size_t(int64_t(record->width) * record->height))
    return;
  // Depths the reader takes are written as they are; any other as 24 bits.
  const int32_t depth = depthReadable(record->sourceBits) ? record->sourceBits : 24;
  const int64_t bytesPerPixel = depth / 8;
  const uint32_t keep = depth == 32 ? 0xFFFFFFFFu : (1u << depth) - 1;
  imageWriter out;
  out.u8(0);
  out.u8(0);
  out.u8(kTypeTrueColorRle);
  out.zeros(5 + 4);
  out.u16(static_cast<uint16_t>(record->width));
  out.u16(static_cast<uint16_t>(record->height));
  out.u8(static_cast<uint8_t>(depth));
  out.u8(kWriterDescriptor);

  // Runs are found in what the file holds: pixels compare on written bytes.
  const uint32_t* p = record->pixels.data();
  const int64_t n = static_cast<int64_t>(record->pixels.size());
  auto same = [&](int64_t a, int64_t b) { return (p[a] & keep) == (p[b] & keep); };
  auto pixel = [&](int64_t i) {
    for (int64_t b = 0; b < bytesPerPixel; ++b) out.u8(static_cast<uint8_t>(p[i] >> (8 * b)));
  };
  int64_t i = 0;
  while (i < n) {
    if (i == n - 1) {
      out.u8(0);
      pixel(i);
      ++i;
    } else if (same(i, i + 1)) {
      int64_t length = 1;
      while (i + length < n && length < kMaxPacket && same(i + length, i)) ++length;
      out.u8(static_cast<uint8_t>(0x80 | (length - 1)));
      pixel(i);
      i += length;
    } else {
      // A literal ends before a pixel that repeats its successor, which then
      // starts a run.
      int64_t length = 1;
      while (i + length < n && length < kMaxPacket) {
        if (same(i + length, i + length - 1)) {
          --length;
          break;
        }
        ++length;
      }
      out.u8(static_cast<uint8_t>(length - 1));
      for (int64_t k = 0; k < length; ++k) pixel(i + k);
      i += length;
    }
  }
  if (out.size() > INT32_MAX) return;
  out.save(fileName);
}
