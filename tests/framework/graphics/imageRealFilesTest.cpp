// Files written by real tools, read through the framework and compared
// pixel for pixel with what the tools' own decoders make of them.
//
// The files and their references sit in tests/fixtures/images; the script
// beside them (make-fixtures.sh) made every byte and says which tool wrote
// which file. A reference is a netpbm file: P6 (colour only), P7 RGB_ALPHA
// (colour and alpha) or P4 (black and white). Where a reference has no alpha,
// the table states the alpha the reader must give (the formats' readers give
// alpha 0 to pictures without an alpha channel).
//
// Every file is read as a memory file, an archive entry and a loose file,
// and the three reads must agree; the icons of the executable are read from
// disk, which is the only way that reader opens a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fwkImage.h"
#include "fwkImageJPG.h"
#include "imageReading.h"
#include "jpgTestEncoder.h"

namespace {

// The build names the source tree, so the fixtures are found however the
// compiler spelled this file's path.
const std::filesystem::path kFixtures = std::filesystem::path(PALLWICK_TEST_SOURCE_DIR) / "fixtures" / "images";

std::string FixtureBytes(const std::string& name) {
  std::ifstream in(kFixtures / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool FixtureExists(const std::string& name) { return std::filesystem::exists(kFixtures / name); }

// A decoded reference picture, 0xAARRGGBB (alpha 0xFF where the file has none).
struct referencePicture {
  int32_t width = 0;
  int32_t height = 0;
  bool hasAlpha = false;
  std::vector<uint32_t> pixels;
};

// Reads a P4, P6 or P7 (RGB or RGB_ALPHA) file of maxval 255; an empty
// picture when the file is of another kind.
referencePicture ReadNetpbm(const std::string& bytes) {
  referencePicture picture;
  size_t at = 0;
  auto token = [&]() {
    std::string word;
    while (at < bytes.size()) {
      char c = bytes[at];
      if (c == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        if (!word.empty()) break;
        ++at;
      } else {
        word += c;
        ++at;
      }
    }
    return word;
  };
  const std::string magic = token();
  int32_t depth = 3;
  int32_t maxval = 1;
  if (magic == "P4" || magic == "P6") {
    picture.width = std::atoi(token().c_str());
    picture.height = std::atoi(token().c_str());
    if (magic == "P6") maxval = std::atoi(token().c_str());
  } else if (magic == "P7") {
    for (std::string key = token(); !key.empty() && key != "ENDHDR"; key = token()) {
      const std::string value = token();
      if (key == "WIDTH") picture.width = std::atoi(value.c_str());
      if (key == "HEIGHT") picture.height = std::atoi(value.c_str());
      if (key == "DEPTH") depth = std::atoi(value.c_str());
      if (key == "MAXVAL") maxval = std::atoi(value.c_str());
      if (key == "TUPLTYPE" && value != "RGB" && value != "RGB_ALPHA") return {};
    }
    if (depth != 3 && depth != 4) return {};
    picture.hasAlpha = depth == 4;
  } else {
    return {};
  }
  ++at;  // the one white-space character before the samples
  if (magic != "P4" && maxval != 255) return {};
  const size_t count = size_t(picture.width) * size_t(picture.height);
  const size_t rowBytes = (size_t(picture.width) + 7) / 8;
  const size_t need = magic == "P4" ? rowBytes * size_t(picture.height) : count * size_t(depth);
  if (picture.width < 1 || picture.height < 1 || bytes.size() - at < need) return {};
  const auto* samples = reinterpret_cast<const uint8_t*>(bytes.data() + at);
  for (size_t i = 0; i < count; ++i) {
    if (magic == "P4") {
      const size_t x = i % size_t(picture.width), y = i / size_t(picture.width);
      const bool black = samples[y * rowBytes + x / 8] & (0x80 >> (x % 8));
      picture.pixels.push_back(black ? 0xFF000000u : 0xFFFFFFFFu);
    } else {
      const uint8_t* s = samples + i * size_t(depth);
      const uint32_t alpha = depth == 4 ? s[3] : 0xFF;
      picture.pixels.push_back(alpha << 24 | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2]);
    }
  }
  return picture;
}

referencePicture Reference(const std::string& name) {
  referencePicture picture = ReadNetpbm(FixtureBytes(name));
  EXPECT_FALSE(picture.pixels.empty()) << name << " is not a reference picture";
  return picture;
}

// The alpha a reader gives where the reference has none, or the reference's.
enum class alphaRule { reference, zero };

// An empty text when the record holds the reference's pixels; otherwise how
// many differ and the first few.
std::string Differences(const imageData* record, const referencePicture& reference, alphaRule alpha) {
  if (!record) return "no record";
  if (record->width != reference.width || record->height != reference.height)
    return "size " + std::to_string(record->width) + "x" + std::to_string(record->height) + ", reference " +
           std::to_string(reference.width) + "x" + std::to_string(reference.height);
  if (record->pixels.size() != reference.pixels.size()) return "pixel count";
  std::string text;
  int32_t count = 0;
  for (size_t i = 0; i < reference.pixels.size(); ++i) {
    uint32_t want = reference.pixels[i];
    if (alpha == alphaRule::zero) want &= 0x00FFFFFF;
    if (record->pixels[i] == want) continue;
    if (++count <= 4) {
      char line[96];
      std::snprintf(line, sizeof line, " (%d,%d) %08X want %08X;", int(i % size_t(reference.width)),
                    int(i / size_t(reference.width)), record->pixels[i], want);
      text += line;
    }
  }
  return count ? std::to_string(count) + " pixels differ:" + text : "";
}

// The largest difference of red, green or blue between record and reference.
int32_t LargestColourDifference(const imageData* record, const referencePicture& reference) {
  int32_t largest = 0;
  for (size_t i = 0; i < reference.pixels.size() && i < record->pixels.size(); ++i)
    for (int shift : {16, 8, 0}) {
      const int32_t a = int32_t(record->pixels[i] >> shift & 0xFF);
      const int32_t b = int32_t(reference.pixels[i] >> shift & 0xFF);
      largest = std::max(largest, std::abs(a - b));
    }
  return largest;
}

class ImageRealFilesTest : public ImageReadTest {
 protected:
  imageData* read(const std::string& file) { return readEverywhere(file, FixtureBytes(file)); }

  // Compares each record with NAME-K.pam (K from 1); entries listed in
  // errorEntries must be the error picture instead.
  static void expectEntries(const imageData* list, const std::string& name, int32_t entries,
                            const std::vector<int32_t>& errorEntries = {}, bool checkIndex = true) {
    int32_t k = 1;
    for (const imageData* r = list; r; r = r->next, ++k) {
      SCOPED_TRACE(name + " entry " + std::to_string(k));
      if (checkIndex) {
        EXPECT_EQ(r->entryIndex, k);
      }
      const bool error = std::find(errorEntries.begin(), errorEntries.end(), k) != errorEntries.end();
      if (error) {
        EXPECT_TRUE(isErrorPicture(r));
        continue;
      }
      EXPECT_EQ(r->loaded, 1);
      EXPECT_EQ(r->error, 0);
      EXPECT_EQ(Differences(r, Reference(name + "-" + std::to_string(k) + ".pam"), alphaRule::reference), "");
    }
    EXPECT_EQ(k - 1, entries) << name;
    EXPECT_FALSE(FixtureExists(name + "-" + std::to_string(entries + 1) + ".pam")) << name;
  }
};

// --- files of one picture ----------------------------------------------------

struct pictureCase {
  const char* file;
  const char* reference;
  alphaRule alpha;
  int32_t sourceBits;
};

const pictureCase kPictures[] = {
    {"bmp-1.bmp", "bmp-1.ppm", alphaRule::zero, 1},
    {"bmp-4.bmp", "bmp-4.ppm", alphaRule::zero, 4},
    {"bmp-8.bmp", "bmp-8.ppm", alphaRule::zero, 8},
    {"bmp-8-v5.bmp", "bmp-8-v5.ppm", alphaRule::zero, 8},  // palette after a 124-byte header
    {"bmp-24.bmp", "bmp-24.ppm", alphaRule::zero, 24},
    {"bmp-24-im.bmp", "bmp-24-im.ppm", alphaRule::zero, 24},
    {"bmp-16-565.bmp", "bmp-16-565.ppm", alphaRule::zero, 16},  // bit fields
    {"bmp-16-555.bmp", "bmp-16-555.ppm", alphaRule::zero, 16},  // bit fields
    {"bmp-32.bmp", "bmp-32.pam", alphaRule::reference, 32},     // bit fields with alpha
    {"tga-2-24.tga", "tga-2-24.ppm", alphaRule::zero, 24},
    {"tga-10-24.tga", "tga-10-24.ppm", alphaRule::zero, 24},
    {"tga-2-24-id.tga", "tga-2-24-id.ppm", alphaRule::zero, 24},  // pixels after a 10-byte ID
    {"tga-2-32.tga", "tga-2-32.pam", alphaRule::reference, 32},
    {"tga-10-32.tga", "tga-10-32.pam", alphaRule::reference, 32},
    {"tga-2-24-im.tga", "tga-2-24-im.ppm", alphaRule::zero, 24},
    {"tga-10-24-im.tga", "tga-10-24-im.ppm", alphaRule::zero, 24},
    {"tga-10-24-top.tga", "tga-10-24-top.ppm", alphaRule::zero, 24},  // top-left origin
    {"tga-10-32-im.tga", "tga-10-32-im.pam", alphaRule::reference, 32},
    {"pcx-1.pcx", "pcx-1.ppm", alphaRule::zero, 1},
    {"pcx-8.pcx", "pcx-8.ppm", alphaRule::zero, 8},
    {"pcx-24.pcx", "pcx-24.ppm", alphaRule::zero, 24},
    {"pcx-24-im.pcx", "pcx-24-im.ppm", alphaRule::zero, 24},
    {"gif-87a.gif", "gif-87a.ppm", alphaRule::zero, 4},
    {"gif-89a.gif", "gif-89a.ppm", alphaRule::zero, 2},
    {"gif-interlaced.gif", "gif-interlaced.ppm", alphaRule::zero, 8},
    {"gif-local.gif", "gif-local.ppm", alphaRule::zero, 4},
    {"gif-noise.gif", "gif-noise.pbm", alphaRule::zero, 1},
    {"gif-transparent.gif", "gif-transparent.pam", alphaRule::reference, 32},
};

TEST_F(ImageRealFilesTest, PicturesMatchTheirReferences) {
  for (const pictureCase& c : kPictures) {
    SCOPED_TRACE(c.file);
    imageData* list = read(c.file);
    ASSERT_TRUE(list);
    EXPECT_EQ(count(list), 1);
    EXPECT_EQ(list->loaded, 1);
    EXPECT_EQ(list->error, 0);
    EXPECT_EQ(list->sourceBits, c.sourceBits);
    EXPECT_EQ(Differences(list, Reference(c.reference), c.alpha), "");
    ImageFree(list);
  }
}

// Files outside each reader's subset: an 8-bit run-length bitmap, a
// colour-mapped TGA, a PCX of four one-bit planes.
TEST_F(ImageRealFilesTest, UnsupportedLayoutsGiveTheErrorPicture) {
  for (const char* file : {"bmp-8-rle.bmp", "tga-1-cmap.tga", "pcx-4x1.pcx"}) {
    imageData* list = read(file);
    EXPECT_TRUE(isErrorPicture(list)) << file;
    EXPECT_EQ(count(list), 1) << file;
    ImageFree(list);
  }
}

// --- icons, cursors and the icons of an executable ----------------------------

TEST_F(ImageRealFilesTest, IconAndCursorEntriesMatchWhatIcotoolExtracts) {
  struct iconCase {
    const char* name;
    const char* extension;
    int32_t entries;
    std::vector<int32_t> bits;
    std::vector<int32_t> errorEntries;
  } cases[] = {
      {"ico-multi", ".ico", 5, {1, 4, 8, 24, 32}, {}},
      {"ico-im", ".ico", 2, {32, 32}, {}},
      {"ico-png", ".ico", 3, {8, 32, 24}, {2}},  // the second entry is stored as PNG
      {"cur-two", ".cur", 2, {4, 32}, {}},
  };
  for (const iconCase& c : cases) {
    imageData* list = read(std::string(c.name) + c.extension);
    expectEntries(list, c.name, c.entries, c.errorEntries);
    int32_t k = 0;
    for (const imageData* r = list; r && k < c.entries; r = r->next, ++k)
      if (!r->error) {
        EXPECT_EQ(r->sourceBits, c.bits[size_t(k)]) << c.name << " entry " << k + 1;
      }
    ImageFree(list);
  }
}

// A ranged read of a real file takes the entries asked for.
TEST_F(ImageRealFilesTest, IconEntryRange) {
  imageData* list = readEverywhere("ico-multi.ico", FixtureBytes("ico-multi.ico"), 4, 5);
  ASSERT_EQ(count(list), 2);
  EXPECT_EQ(list->entryIndex, 4);
  EXPECT_EQ(Differences(list, Reference("ico-multi-4.pam"), alphaRule::reference), "");
  EXPECT_EQ(Differences(list->next, Reference("ico-multi-5.pam"), alphaRule::reference), "");
  ImageFree(list);
}

// The DLL holds the group "MAINICON" (five entries), the group 1 (two) and
// the icon 50 that no group holds; the references are the entries of what
// wrestool extracts, in that order.
TEST_F(ImageRealFilesTest, ExecutableIconsMatchWhatWrestoolExtracts) {
  start();
  folder.write("game/pe-icons.dll", FixtureBytes("pe-icons.dll"));
  imageData* list = nullptr;
  ImageOpen(folder.game() + "pe-icons.dll", list);
  ASSERT_TRUE(list);
  expectEntries(list, "pe-icons", 8, {}, false);
  const int32_t bits[] = {1, 4, 8, 24, 32, 24, 8, 4};
  const int32_t index[] = {1, 2, 3, 4, 5, 1, 2, 1};
  int32_t k = 0;
  for (const imageData* r = list; r && k < 8; r = r->next, ++k) {
    EXPECT_EQ(r->sourceBits, bits[k]) << "entry " << k + 1;
    EXPECT_EQ(r->entryIndex, index[k]) << "entry " << k + 1;
  }
  ImageFree(list);
}

// --- JPEG --------------------------------------------------------------------

// The reader against djpeg's floating-point transform without smoothing
// (chroma replicated, as here). Both hold samples to 0..255 and then convert;
// a sample of the integer transform here may still differ by 1 from djpeg's
// rounded floating-point one, and 1 level of Cb or Cr moves blue by 1.772 or
// red by 1.402 levels before rounding. Measured on these files: at most 2
// levels on any channel, and more than 99 % of the pixels within 1 on every
// channel, for 4:4:4 and the subsampled files alike.
constexpr int32_t kJpegBound = 2;
constexpr int32_t kJpegWithinOnePercent = 99;

TEST_F(ImageRealFilesTest, JpegFilesMatchDjpegWithinTheBound) {
  struct jpegCase {
    const char* file;
    const char* reference;
  } cases[] = {
      {"jpg-444.jpg", "jpg-444.ppm"},
      {"jpg-444-q95.jpg", "jpg-444-q95.ppm"},
      {"jpg-444-restart.jpg", "jpg-444-restart.ppm"},
      {"jpg-420.jpg", "jpg-420.ppm"},
      {"jpg-420-restart.jpg", "jpg-420-restart.ppm"},
      {"jpg-420-optimized.jpg", "jpg-420-optimized.ppm"},
      {"jpg-422.jpg", "jpg-422.ppm"},
  };
  for (const jpegCase& c : cases) {
    SCOPED_TRACE(c.file);
    imageData* list = read(c.file);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->loaded, 1);
    EXPECT_EQ(list->error, 0);
    const referencePicture reference = Reference(c.reference);
    ASSERT_EQ(list->width, reference.width);
    ASSERT_EQ(list->height, reference.height);
    int32_t within1 = 0;
    for (size_t i = 0; i < reference.pixels.size(); ++i) {
      int32_t largest = 0;
      for (int shift : {16, 8, 0})
        largest = std::max(largest, std::abs(int32_t(list->pixels[i] >> shift & 0xFF) -
                                              int32_t(reference.pixels[i] >> shift & 0xFF)));
      within1 += largest <= 1;
    }
    const int32_t largest = LargestColourDifference(list, reference);
    EXPECT_LE(largest, kJpegBound);
    EXPECT_GE(within1 * 100, int32_t(reference.pixels.size()) * kJpegWithinOnePercent)
        << within1 << " of " << reference.pixels.size() << " pixels within 1";
    EXPECT_EQ(list->pixels[0] >> 24, 0u);  // alpha 0, as every picture without alpha
    ImageFree(list);
  }
}

// The SSE2 code and the plain code give the same pixels on these files.
TEST_F(ImageRealFilesTest, JpegFilesDecodeAlikeInBothCodes) {
  if (!ImageJPGUsePlainCode(false)) GTEST_SKIP() << "no SSE2 on this machine";
  for (const char* file : {"jpg-444.jpg", "jpg-444-q95.jpg", "jpg-444-restart.jpg", "jpg-420.jpg",
                           "jpg-420-restart.jpg", "jpg-420-optimized.jpg", "jpg-422.jpg"}) {
    SCOPED_TRACE(file);
    imageData* sse2 = read(file);
    ImageJPGUsePlainCode(true);
    imageData* plain = read(file);
    ImageJPGUsePlainCode(false);
    ASSERT_TRUE(sse2 && plain);
    EXPECT_EQ(sse2->loaded, 1);
    EXPECT_EQ(plain->loaded, 1);
    EXPECT_TRUE(sse2->pixels == plain->pixels);
    ImageFree(sse2);
    ImageFree(plain);
  }
}

// The cause of the large differences a reader without the range hold shows
// on saturated edges, in one block each: a chroma sample past 0..255 counts
// as its end of the range.
TEST_F(ImageRealFilesTest, JpegSamplesAreHeldToTheRangeBeforeConversion) {
  struct rangeCase {
    int32_t cr;         // the Cr sample the block gives before the hold
    uint32_t expected;  // with Y 100, Cb 128 and Cr held to 0..255
  } cases[] = {
      {300, 0x00FF0964},  // Cr 255: R 278 clamped, G 100 - 0.71414 x 127 = 9.3
      {-50, 0x0000BF64},  // Cr 0: R -79 clamped, G 100 + 0.71414 x 128 = 191.4
  };
  for (const rangeCase& c : cases) {
    JpgTestWriter writer(8, 8);
    // With quantisation 1, a DC value of 8 x (s - 128) gives the sample s.
    int32_t y[64] = {8 * (100 - 128)}, cb[64] = {}, cr[64] = {8 * (c.cr - 128)};
    writer.block(1, y);
    writer.block(2, cb);
    writer.block(3, cr);
    imageData* list = readEverywhere("range.jpg", writer.finish());
    ASSERT_EQ(list->loaded, 1);
    EXPECT_EQ(list->pixels[27], c.expected) << c.cr;
    ImageFree(list);
  }
}

// Progressive, greyscale and arithmetic-coded files are outside the baseline
// reader: not loaded.
TEST_F(ImageRealFilesTest, JpegFilesOutsideTheBaselineDoNotLoad) {
  for (const char* file : {"jpg-progressive.jpg", "jpg-grey.jpg", "jpg-arithmetic.jpg"}) {
    imageData* list = read(file);
    ASSERT_TRUE(list) << file;
    EXPECT_EQ(list->loaded, 0) << file;
    ImageFree(list);
  }
}

// --- the writers against ImageMagick -----------------------------------------

bool RealImageMagick() {
  FILE* pipe = popen("convert -version 2>/dev/null", "r");
  if (!pipe) return false;
  char buffer[256] = {};
  const size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
  pclose(pipe);
  return std::string(buffer, n).find("Version: ImageMagick") != std::string::npos;
}

class ImageRealFilesWriteTest : public ImageRealFilesTest {
 protected:
  // A 24-bit record with hard edges, flat runs (TGA run packets) and an odd
  // width (BMP row padding).
  static imageData* record() {
    imageData* list = nullptr;
    imageData* r = ImageAdd(list);
    ImageAllocate(r, 29, 11);
    r->sourceBits = 24;
    for (int32_t y = 0; y < r->height; ++y)
      for (int32_t x = 0; x < r->width; ++x) {
        uint32_t v = uint32_t(x * 9) << 16 | uint32_t(y * 23) << 8 | uint32_t((x * y * 7) & 0xFF);
        if (y % 4 == 3) v = 0x00FF8000;
        r->pixels[size_t(y * r->width + x)] = v;
      }
    return list;
  }
};

TEST_F(ImageRealFilesWriteTest, SavedBmpAndTgaReadBackHereAndInImageMagick) {
  const bool magick = RealImageMagick();
  for (const char* file : {"saved.bmp", "saved.tga"}) {
    SCOPED_TRACE(file);
    start();
    imageData* original = record();
    ImageSave(folder.game() + file, original);
    imageData* back = nullptr;
    ImageOpen(file, back);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->loaded, 1);
    EXPECT_EQ(back->sourceBits, 24);
    EXPECT_EQ(back->width, original->width);
    EXPECT_EQ(back->pixels, original->pixels);

    if (magick) {
      const std::string input = folder.game() + file, output = folder.root() + "/magick.ppm";
      const std::string command =
          "convert '" + input + "' -depth 8 -type TrueColor 'ppm:" + output + "' 2>/dev/null";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
      std::ifstream in(output, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      imageData* expected = record();
      EXPECT_EQ(Differences(expected, ReadNetpbm(bytes.str()), alphaRule::zero), "");
      ImageFree(expected);
    }
    ImageFree(back);
    ImageFree(original);
  }
  if (!magick) GTEST_SKIP() << "ImageMagick's convert is not installed: only our reader was checked";
}

}  // namespace
