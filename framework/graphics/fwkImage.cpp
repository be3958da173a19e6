// fwkImage: records, lists, the dispatcher by extension, resampling, the
// nearest palette entry and the error picture. The formats are in the
// fwkImage*.cpp files beside this one; see fwkImage.h for the design.
#include "fwkImage.h"

#include <cmath>

#include "fwkImageGIF.h"
#include "fwkImageJPG.h"
#include "fwkLog.h"
#include "fwkUtilities.h"

namespace {

using readerProc = void (*)(const std::string&, imageData*&, int32_t, int32_t);
using writerProc = void (*)(const std::string&, imageData*&);

// Adapters so that every reader fits one table column.
void readBMP(const std::string& f, imageData*& l, int32_t, int32_t) { ImageOpenBMP(f, l); }
void readTGA(const std::string& f, imageData*& l, int32_t, int32_t) { ImageOpenTGA(f, l); }
void readPCX(const std::string& f, imageData*& l, int32_t, int32_t) { ImageOpenPCX(f, l); }
void readAVI(const std::string& f, imageData*& l, int32_t, int32_t) { ImageOpenAVI(f, l); }
void readLibrary(const std::string& f, imageData*& l, int32_t, int32_t) { ImageOpenLibrary(f, l); }
// Stands in the read column for extensions that are recognised without being decoded, so opening
// such a file leaves the record in hand as it was.
void readNothing(const std::string&, imageData*&, int32_t, int32_t) {}
void readGIF(const std::string& f, imageData*& l, int32_t, int32_t) { ImageOpenGIF(f, l); }
void readJPG(const std::string& f, imageData*& l, int32_t, int32_t) { ImageOpenJPG(f, l); }

// Every extension the module knows: its reader, its writer and whether
// ImageIsSupported names it.
struct imageFormat {
  const char* extension;
  readerProc read;
  writerProc write;
  bool supported;
};

// ImageExtension supplies the key already upper-cased, so an extension written here in lower case
// could never match. A null writer makes ImageSaveByExtension return without touching the disk.
// The supported flag is independent of the two procedures: ".BBM" has a reader but is not reported
// as supported.
const imageFormat kFormats[] = {
    {".ANI", ImageOpenANI, nullptr, true},
    {".AVI", readAVI, ImageSaveAVI, true},
    {".BBM", readNothing, nullptr, false},
    {".BMP", readBMP, ImageSaveBMP, true},
    {".CUR", ImageOpenICO, ImageSaveICO, true},
    {".DLL", readLibrary, nullptr, true},
    {".EXE", readLibrary, nullptr, true},
    {".GIF", readGIF, ImageSaveGIF, true},
    {".ICO", ImageOpenICO, ImageSaveICO, true},
    {".IFF", readNothing, nullptr, false},
    {".JPG", readJPG, nullptr, true},
    {".LBM", readNothing, nullptr, false},
    {".PCX", readPCX, nullptr, true},
    {".TGA", readTGA, ImageSaveTGA, true},
};

// Scans the table for an exact match. An empty extension matches no row, because each one starts
// with a dot, so a name without an extension yields null just as an unknown one does. The pointer
// refers to static data and must not be freed.
const imageFormat* formatOf(const std::string& fileName) {
  std::string extension = ImageExtension(fileName);
  for (const imageFormat& format : kFormats)
    if (extension == format.extension) return &format;
  return nullptr;
}

constexpr int32_t kErrorSide = 16;
constexpr uint32_t kErrorWhite = 0x00FFFFFF;
constexpr uint32_t kErrorRed = 0x00FF0000;

}  // namespace

void ImageInit() { LogVersion("fwkImage - Version Alpha.0"); }

void ImageFinal() {}

// --- records and lists -----------------------------------------------------

imageData* ImageAdd(imageData*& list) {
  imageData* record = new imageData;
  // An empty list gets its head through the reference, so the caller's variable changes. Otherwise
  // the walk below finds the tail, which costs time proportional to the list's length for each
  // append.
  if (!list) {
    list = record;
    return record;
  }
  imageData* last = list;
  while (last->next) last = last->next;
  last->next = record;
  record->previous = last;
  return record;
}

bool ImageHasAlpha(const imageData* image) {
  return image && (image->sourceBits == 32 || image->maskAlpha == 1);
}

imageData* ImageAddAfter(imageData* record) {
  imageData* added = new imageData;
  added->previous = record;
  // The old successor has to be linked to the new record before record->next is overwritten, or
  // the rest of the list would be lost. The record passed in must not be null.
  added->next = record->next;
  if (record->next) record->next->previous = added;
  record->next = added;
  return added;
}

void ImageFree(imageData*& list) {
  imageData* record = list;
  while (record) {
    // The link is read before the delete, since the record can't be touched afterwards.
    imageData* next = record->next;
    delete record;
    record = next;
  }
  list = nullptr;
}

void ImageCopy(imageData*& destination, imageData*& source) {
  if (!destination || !source || destination == source) return;
  destination->name = source->name;
  destination->folder = source->folder;
  destination->loaded = source->loaded;
  destination->error = source->error;
  destination->width = source->width;
  destination->height = source->height;
  destination->sourceBits = source->sourceBits;
  destination->maskAlpha = source->maskAlpha;
  // The vector assignment duplicates the pixels, so either image can later be changed or freed
  // without affecting the other.
  destination->pixels = source->pixels;
  std::copy(std::begin(source->palette), std::end(source->palette), destination->palette);
}

bool ImageAllocate(imageData* record, int64_t width, int64_t height) {
  // The sides are tested before the product is formed, so the multiplication stays at or below
  // 2^28 and can't overflow. The pixel limit still matters after that: 16384 x 4096 is exactly
  // 2^26 and passes, 16384 x 4097 does not.
  if (!record || width < 1 || height < 1 || width > kImageMaxSide || height > kImageMaxSide ||
      width * height > kImageMaxPixels)
    return false;
  record->width = static_cast<int32_t>(width);
  record->height = static_cast<int32_t>(height);
  // Using assign also clears pixels left from an earlier use of the record. The row readers count
  // on this, because whatever a short file fails to supply stays 0.
  record->pixels.assign(static_cast<size_t>(width * height), 0);
  return true;
}

void ImageSetErrorRecord(imageData* record) {
  if (!record) return;
  record->loaded = 1;
  record->error = 1;
  record->maskAlpha = 0;
  // A side of 16 passes the guard, so the 256 pixels indexed below exist whatever size the record
  // had before.
  ImageAllocate(record, kErrorSide, kErrorSide);
  for (int32_t y = 0; y < kErrorSide; ++y)
    for (int32_t x = 0; x < kErrorSide; ++x) {
      // Red covers the four borders and both diagonals. In row 3, for example, x = 0, 3, 12 and 15
      // are red and the other pixels are white.
      bool red = y == 0 || y == kErrorSide - 1 || x == 0 || x == kErrorSide - 1 || x == y ||
                 x == kErrorSide - 1 - y;
      record->pixels[static_cast<size_t>(y * kErrorSide + x)] = red ? kErrorRed : kErrorWhite;
    }
}

void ImageSetError(imageData*& list) { ImageSetErrorRecord(list); }

// --- the dispatcher ----------------------------------------------------------

std::string ImageExtension(const std::string& fileName) {
  // The last separator is needed to ignore dots in folder names: "pics.old/face" has its dot
  // before the separator and gives "", while "a.b.bmp" gives ".BMP".
  size_t separator = fileName.find_last_of("\\/");
  size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return "";
  return UtilUpperCase(fileName.substr(dot));
}

void ImageOpen(const std::string& fileName, imageData*& list) {
  // ImageOpenBMP returns at once when there is no head, so one is created here first. The blank
  // record remains in the list even if the extension is unknown or the file can't be opened.
  if (!list) ImageAdd(list);
  ImageOpenByExtension(fileName, list, 0, 0);
}

void ImageOpenByExtension(const std::string& fileName, imageData*& list, int32_t first,
                          int32_t last) {
  // Unlike ImageOpen, this passes the list on as it is, so a caller starting from an empty
  // variable has to add the head itself.
  const imageFormat* format = formatOf(fileName);
  if (format && format->read) format->read(fileName, list, first, last);
}

void ImageSave(const std::string& fileName, imageData*& list) { ImageSaveByExtension(fileName, list); }

void ImageSaveByExtension(const std::string& fileName, imageData*& list) {
  const imageFormat* format = formatOf(fileName);
  if (format && format->write) format->write(fileName, list);
}

bool ImageIsSupported(const std::string& fileName) {
  const imageFormat* format = formatOf(fileName);
  return format && format->supported;
}

void ImageOpenAVI(const std::string&, imageData*&) {}

void ImageSaveAVI(const std::string&, imageData*&) {}

// --- pixels ------------------------------------------------------------------

void ImageResize(imageData*& list, int32_t width, int32_t height) {
  imageData* source = list;
  if (!source) return;
  const int64_t sw = source->width, sh = source->height;
  // A head without pixels has nothing to average (and would divide by zero).
  if (sw < 1 || sh < 1 || source->pixels.size() != static_cast<size_t>(sw * sh)) return;
  // These are 64-bit so that the products of side and coordinate below can't overflow.
  const int64_t w = std::max<int32_t>(width, 1), h = std::max<int32_t>(height, 1);
  // The result is built in a separate record because the source pixels are read until the last
  // target pixel is done. If the allocation is refused, the source is still untouched.
  imageData target;
  if (!ImageAllocate(&target, w, h)) return;
  // Half the number of source pixels per target pixel, rounded, is the reach of the box on each
  // side. Shrinking 100 to 25 gives 2, so up to 5 columns are averaged. At equal size 0.5 rounds
  // to the even 0 in the default rounding mode, and enlarging also gives 0, so each target pixel
  // then copies a single source pixel.
  const int64_t rx = static_cast<int64_t>(std::nearbyint(double(sw) / double(w) / 2.0));
  const int64_t ry = static_cast<int64_t>(std::nearbyint(double(sh) / double(h) / 2.0));
  for (int64_t y = 0; y < h; ++y) {
    const int64_t cy = sh * y / h;
    // The box is clipped at the image edges. Its centre is always a valid row, because y < h keeps
    // cy below sh, so at least one row remains.
    const int64_t y0 = std::max<int64_t>(cy - ry, 0), y1 = std::min<int64_t>(cy + ry, sh - 1);
    for (int64_t x = 0; x < w; ++x) {
      const int64_t cx = sw * x / w;
      const int64_t x0 = std::max<int64_t>(cx - rx, 0), x1 = std::min<int64_t>(cx + rx, sw - 1);
      uint64_t sum[4] = {0, 0, 0, 0};
      for (int64_t sy = y0; sy <= y1; ++sy) {
        const uint32_t* row = &source->pixels[static_cast<size_t>(sy * sw)];
        for (int64_t sx = x0; sx <= x1; ++sx) {
          uint32_t p = row[sx];
          for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
        }
      }
      // Counts the clipped box rather than the full one, so pixels at the border are not darkened.
      // It is at least 1, which makes the divisions below valid.
      const uint64_t count = static_cast<uint64_t>((y1 - y0 + 1) * (x1 - x0 + 1));
      uint32_t value = 0;
      // Each average is at most 255, so a channel can't spill into its neighbour when shifted back
      // into place.
      for (int c = 0; c < 4; ++c) value |= static_cast<uint32_t>(sum[c] / count) << (8 * c);
      target.pixels[static_cast<size_t>(y * w + x)] = value;
    }
  }
  // Only the size and the pixels change; name, flags, bits and palette stay.
  source->width = target.width;
  source->height = target.height;
  // Swapping hands over the new buffer without copying it; the old pixels are released with the
  // local target on return.
  source->pixels.swap(target.pixels);
}

int32_t ImagePaletteNearest(const imageData* image, uint32_t color) {
  if (!image || image->sourceBits > 8) return 0;
  // The depth is at most 8 here, so the loop stays within the 256 palette entries, and the index
  // returned always fits in that many bits. DibWriteRows depends on this when it packs indices.
  const int32_t entries = 1 << image->sourceBits;
  int32_t best = 0;
  // The largest possible distance is 3 * 255 = 765, so entry 0 always replaces this starting
  // value.
  int32_t bestDistance = 768;
  for (int32_t i = 0; i < entries; ++i) {
    uint32_t entry = image->palette[i];
    int32_t distance = 0;
    for (int c = 0; c < 3; ++c)
      distance += std::abs(int32_t((color >> (8 * c)) & 0xFF) - int32_t((entry >> (8 * c)) & 0xFF));
    // The strict comparison keeps the lowest index when entries are equally near or duplicated.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

int32_t ImageIntLog(int32_t base, int32_t value) {
  // Base 1 would never reduce the value and base 0 would divide by zero.
  if (base < 2) return 0;
  int32_t count = 0;
  // Base 2 takes 8 through 4 and 2 to 1, giving 3. A value smaller than the base still counts
  // once: base 10 turns 5 into 0 and gives 1. Values of 1 or less give 0.
  while (value > 1) {
    value /= base;
    ++count;
  }
  return count;
}

int32_t ImageIntPower(int32_t base, int32_t exponent) {
  // Multiplying unsigned makes an overflow wrap instead of being undefined, so 2 to the power 32
  // gives 0. An exponent of 0 or less gives 1.
  uint32_t result = 1;
  for (int32_t i = 0; i < exponent; ++i) result *= static_cast<uint32_t>(base);
  return static_cast<int32_t>(result);
}
