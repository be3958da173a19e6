/*
 * Checks the linked list of image records and the helpers that work on it: adding, copying,
 * freeing, sizing, opening, resizing, palette lookup and integer maths. Most tests build a
 * one-record list with makeImage or ImageAdd, change it in place through its head pointer and then
 * read the fields back. A list starts as a null pointer that ImageAdd fills, and each test that
 * builds one hands it to ImageFree at the end.
 */
#include <gtest/gtest.h>

#include "fwkDataFile.h"
#include "fwkImage.h"
#include "testSupport.h"

namespace {

// A head record filled from rows given top row first.
imageData* makeImage(int32_t width, int32_t height, const std::vector<uint32_t>& pixels,
                     uint8_t bits = 32) {
  // ImageAdd on a null list makes the new record the head, so filling head fills the list that is
  // returned. The caller owns it and must free it.
  imageData* list = nullptr;
  imageData* head = ImageAdd(list);
  head->width = width;
  head->height = height;
  head->pixels = pixels;
  head->sourceBits = bits;
  return list;
}

TEST(ImageRecord, AddLinksAndFreeEmpties) {
  imageData* list = nullptr;
  imageData* first = ImageAdd(list);
  imageData* second = ImageAdd(list);
  imageData* third = ImageAdd(list);
  EXPECT_EQ(list, first);
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(second->next, third);
  EXPECT_EQ(third->previous, second);
  EXPECT_EQ(first->previous, nullptr);
  EXPECT_EQ(second->sourceBits, 32);
  // A lone head has 1 here too, as the copy test shows, so this is a starting value and not a
  // place in the list.
  EXPECT_EQ(second->entryIndex, 1);
  EXPECT_EQ(second->loaded, 0);
  EXPECT_EQ(second->palette[255], 0u);
  ImageFree(list);
  EXPECT_EQ(list, nullptr);
}

TEST(ImageRecord, CopyTakesContentNotLinksOrEntryIndex) {
  imageData* source = makeImage(2, 1, {1, 2}, 8);
  source->name = "a.bmp";
  source->folder = "Bin\\";
  source->loaded = 1;
  source->palette[7] = 0x123456;
  // Differs from the starting value 1, so a copied index would show up below.
  source->entryIndex = 5;
  // Gives source a next link; without it the null next of destination would prove nothing.
  ImageAdd(source);
  imageData* destination = nullptr;
  ImageAdd(destination);
  ImageCopy(destination, source);
  EXPECT_EQ(destination->name, "a.bmp");
  EXPECT_EQ(destination->folder, "Bin\\");
  EXPECT_EQ(destination->width, 2);
  EXPECT_EQ(destination->pixels, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(destination->sourceBits, 8);
  EXPECT_EQ(destination->palette[7], 0x123456u);
  EXPECT_EQ(destination->entryIndex, 1);
  EXPECT_EQ(destination->next, nullptr);

  imageData* empty = nullptr;
  // An empty source leaves the destination as it was, instead of clearing it.
  ImageCopy(destination, empty);
  EXPECT_EQ(destination->width, 2);
  ImageFree(source);
  ImageFree(destination);
}

TEST(ImageRecord, ErrorPictureKeepsOtherFields) {
  imageData* list = makeImage(0, 0, {}, 8);
  list->name = "x";
  ImageSetError(list);
  EXPECT_EQ(list->loaded, 1);
  EXPECT_EQ(list->error, 1);
  // This must stop the test on a wrong size, because at() assumes rows of 16 pixels.
  ASSERT_EQ(list->width, 16);
  ASSERT_EQ(list->height, 16);
  EXPECT_EQ(list->name, "x");
  EXPECT_EQ(list->sourceBits, 8);
  auto at = [&](int x, int y) { return list->pixels[size_t(y * 16 + x)]; };
  // Red marks the border and both diagonals, on white: (0, 5) is border, (5, 5) is the diagonal x
  // = y, and (5, 6) is on neither.
  EXPECT_EQ(at(0, 5), 0x00FF0000u);
  EXPECT_EQ(at(5, 5), 0x00FF0000u);
  EXPECT_EQ(at(10, 5), 0x00FF0000u);  // x = 15 - y
  EXPECT_EQ(at(5, 6), 0x00FFFFFFu);
  EXPECT_EQ(at(15, 15), 0x00FF0000u);
  ImageFree(list);
}

TEST(ImageRecord, AllocationGuard) {
  imageData record;
  struct Case {
    int64_t w, h;
    bool ok;
  } cases[] = {{1, 1, true},         {16384, 4096, true}, {16384, 4097, false}, {0, 5, false},
               {5, -1, false},       {16385, 1, false},   {8192, 8192, true},   {int64_t(1) << 32, 1, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(ImageAllocate(&record, c.w, c.h), c.ok) << c.w << "x" << c.h;
    if (c.ok) {
      EXPECT_EQ(record.pixels.size(), size_t(c.w * c.h));
    }
  }
}

// The extension comes back in upper case with its dot, and a dot in a folder name does not count,
// whichever slash follows it. Having an extension does not mean being supported: .JPG is, .JPEG is
// not.
TEST(ImageRecord, ExtensionsAndSupport) {
  struct Case {
    const char* name;
    const char* extension;
    bool supported;
  } cases[] = {{"Bin\\a.jpg", ".JPG", true},   {"a.jpeg", ".JPEG", false}, {"a.png", ".PNG", false},
               {"x\\y.Tga", ".TGA", true},      {"dir.v2\\file", "", false}, {"dir.v2/file", "", false},
               {"icons.dll", ".DLL", true},     {"a.exe", ".EXE", true},    {"a.lbm", ".LBM", false},
               {"a.bbm", ".BBM", false},        {"a.iff", ".IFF", false},   {"a.avi", ".AVI", true},
               {"a.ani", ".ANI", true},         {"a.cur", ".CUR", true},    {"a.ico", ".ICO", true},
               {"a.pcx", ".PCX", true},         {"a.gif", ".GIF", true},    {"a.bmp", ".BMP", true}};
  for (const Case& c : cases) {
    EXPECT_EQ(ImageExtension(c.name), c.extension) << c.name;
    EXPECT_EQ(ImageIsSupported(c.name), c.supported) << c.name;
  }
}

TEST(ImageRecord, OpenOfUnknownExtensionLeavesBlankHead) {
  TestFolder folder;
  CoreStart();
  DataFileMemoryAdd("a.png", {1, 2, 3});
  DataFileMemoryAdd("a.lbm", {1, 2, 3});
  // The first two names have data but an unsupported extension; the last two have a supported
  // extension but were never added. Neither case sets error, so a caller has to test loaded.
  for (const char* name : {"a.png", "a.lbm", "a.avi", "missing.bmp"}) {
    imageData* list = nullptr;
    ImageOpen(name, list);
    ASSERT_NE(list, nullptr) << name;
    EXPECT_EQ(list->loaded, 0) << name;
    EXPECT_EQ(list->error, 0) << name;
    ImageFree(list);
  }
  CoreStop();
}

TEST(ImageResize, FourByFourToTwoByTwoAveragesBoxes) {
  std::vector<uint32_t> pixels;
  // Each channel is a different multiple of i, at most 15 * 16 = 240, so swapped channels or a
  // carry between them would change the result.
  for (uint32_t i = 0; i < 16; ++i) pixels.push_back((i * 16) << 24 | (i * 4) << 16 | (i * 2) << 8 | i);
  imageData* list = makeImage(4, 4, pixels);
  list->name = "keep";
  list->sourceBits = 24;
  list->palette[3] = 9;
  ImageResize(list, 2, 2);
  ASSERT_EQ(list->width, 2);
  ASSERT_EQ(list->height, 2);
  // rx = ry = 1: (1, 1) maps to source (2, 2) and averages columns and rows 1..3.
  uint32_t sum = 0;
  for (int y = 1; y <= 3; ++y)
    for (int x = 1; x <= 3; ++x) sum += uint32_t(y * 4 + x);
  // The nine values sum to 90, so avg is exactly 10 and can be scaled for each channel. At (0, 0)
  // the lowest channel is 10 / 4, cut down to 2.
  const uint32_t avg = sum / 9;
  EXPECT_EQ(list->pixels[3], (avg * 16) << 24 | (avg * 4) << 16 | (avg * 2) << 8 | avg);
  // (0, 0) averages columns and rows 0..1.
  // Each channel on its own: i = 0, 1, 4, 5.
  EXPECT_EQ(list->pixels[0], 40u << 24 | 10u << 16 | 5u << 8 | 2u);
  EXPECT_EQ(list->name, "keep");
  EXPECT_EQ(list->sourceBits, 24);
  EXPECT_EQ(list->palette[3], 9u);
  ImageFree(list);
}

TEST(ImageResize, SidesBelowOneAndEmptyHeads) {
  imageData* list = makeImage(3, 2, {0xFF000010, 0xFF000020, 0xFF000030, 0xFF000040, 0xFF000050, 0xFF000060});
  // Sides of 0 and -3 both become 1. The low bytes sum to 336 over six pixels, giving 56 = 0x38,
  // while alpha averages back to 0xFF.
  ImageResize(list, 0, -3);
  ASSERT_EQ(list->width, 1);
  ASSERT_EQ(list->height, 1);
  // rx = round(1.5) = 2, ry = round(1) = 1: the whole image around (0, 0).
  EXPECT_EQ(list->pixels[0], 0xFF000038u);
  ImageFree(list);

  imageData* empty = makeImage(0, 0, {});
  // A head without pixels stays empty rather than growing to 4 x 4, and a null list below gains no
  // record.
  ImageResize(empty, 4, 4);
  EXPECT_EQ(empty->width, 0);
  EXPECT_TRUE(empty->pixels.empty());
  ImageFree(empty);
  imageData* none = nullptr;
  ImageResize(none, 4, 4);
  EXPECT_EQ(none, nullptr);
}

TEST(ImageResize, EnlargingIsPointSampling) {
  imageData* list = makeImage(2, 1, {0x11, 0x22});
  // The box radius is half the old side over the new one: 2 / 4 / 2 = 0.25 rounds to 0, leaving a
  // single source pixel. Columns 0 and 1 read source 0, columns 2 and 3 read source 1.
  ImageResize(list, 4, 2);
  EXPECT_EQ(list->pixels, (std::vector<uint32_t>{0x11, 0x11, 0x22, 0x22, 0x11, 0x11, 0x22, 0x22}));
  ImageFree(list);
}

TEST(ImagePalette, NearestEntry) {
  imageData* list = makeImage(1, 1, {0}, 24);
  list->palette[3] = 0x102030;
  list->palette[7] = 0x102030;
  EXPECT_EQ(ImagePaletteNearest(list, 0x102030), 0);  // more than 8 bits
  list->sourceBits = 8;
  // Entries 3 and 7 match equally well, and the lower index wins.
  EXPECT_EQ(ImagePaletteNearest(list, 0x102030), 3);
  EXPECT_EQ(ImagePaletteNearest(list, 0xFF102031), 3);  // alpha is not compared
  list->sourceBits = 1;                                 // entries 0 and 1 only
  // Off by one in each channel, yet it wins: the exact match at entry 3 is out of reach with 1
  // bit.
  list->palette[1] = 0x0F1F2F;
  EXPECT_EQ(ImagePaletteNearest(list, 0x102030), 1);
  // A null record gives 0, which is also a valid index, so the result alone does not tell the two
  // apart.
  EXPECT_EQ(ImagePaletteNearest(nullptr, 0), 0);
  ImageFree(list);
}

TEST(ImageMath, IntLogAndPower) {
  EXPECT_EQ(ImageIntLog(2, 256), 8);
  // The logarithm is rounded down: 2 to the 7th is 128, and 256 is already above 255.
  EXPECT_EQ(ImageIntLog(2, 255), 7);
  EXPECT_EQ(ImageIntLog(10, 1), 0);
  EXPECT_EQ(ImageIntLog(1, 100), 0);  // would never end
  EXPECT_EQ(ImageIntLog(0, 100), 0);
  EXPECT_EQ(ImageIntPower(2, 0), 1);
  EXPECT_EQ(ImageIntPower(2, 10), 1024);
  EXPECT_EQ(ImageIntPower(3, 3), 27);
}

}  // namespace
