#include <gtest/gtest.h>

#include "fwkImage.h"
#include "imageFixtures.h"
#include "imageReading.h"

namespace {

class ImageTgaTest : public ImageReadTest {};

std::vector<uint32_t> lowBytes(const std::vector<uint32_t>& values, int depth) {
  std::vector<uint32_t> out;
  for (uint32_t v : values) out.push_back(depth == 32 ? v : v & ((1u << depth) - 1));
  return out;
}

// Stored and run-length files, either row order, read the same pixels.
TEST_F(ImageTgaTest, TypesAndRowOrders) {
  FixtureRows colors = FixtureColors(6, 4, true);
  // A few runs, across a row end.
  for (size_t i = 4; i < 9; ++i) colors.values[i] = 0x12345678;
  struct Case {
    uint8_t type;
    int depth;
    uint8_t descriptor;
    bool rle;
  } cases[] = {{2, 24, 0, false}, {10, 24, 0, true}, {2, 24, 0x20, false}, {10, 24, 0x20, true},
               {2, 32, 0x28, false}, {10, 32, 0x08, true}, {2, 16, 0, false}, {10, 8, 0x20, true}};
  for (const Case& c : cases) {
    TgaOptions options;
    options.type = c.type;
    options.depth = c.depth;
    options.descriptor = c.descriptor;
    options.rle = c.rle;
    imageData* list = readEverywhere("t.tga", TgaBuild(colors, options));
    ASSERT_EQ(list->loaded, 1) << int(c.type) << " " << c.depth;
    EXPECT_EQ(list->error, 0);
    EXPECT_EQ(list->sourceBits, c.depth);
    EXPECT_EQ(list->pixels, lowBytes(colors.values, c.depth)) << int(c.type) << " " << c.depth;
    ImageFree(list);
  }
}

TEST_F(ImageTgaTest, IdFieldAndColourMapAreSkipped) {
  FixtureRows colors = FixtureColors(3, 2);
  TgaOptions options;
  options.id = "ABCDEFGHIJ";  // pixels start at 18 + 10 = 28
  std::string bytes = TgaBuild(colors, options);
  ASSERT_EQ(bytes.size(), 28u + 18u);
  imageData* list = readEverywhere("id.tga", bytes);
  EXPECT_EQ(list->pixels, colors.values);
  ImageFree(list);

  options.mapType = 1;
  options.mapLength = 5;
  options.mapEntryBits = 15;  // rounded up to 2 bytes each
  list = readEverywhere("map.tga", TgaBuild(colors, options));
  EXPECT_EQ(list->pixels, colors.values);
  ImageFree(list);
}

// A file cut short in its pixels is shown as far as it was read, with a line
// saying it was cut short: stored rows up to the last whole one, run-length
// packets up to the end of the data.
TEST_F(ImageTgaTest, CutShortFilesShowWhatWasRead) {
  FixtureRows colors = FixtureColors(3, 2);
  for (uint8_t type : {uint8_t(2), uint8_t(10)}) {
    TgaOptions options;
    options.type = type;
    options.depth = 24;
    const std::string whole = TgaBuild(colors, options);
    imageData* full = readEverywhere("whole.tga", whole);
    ASSERT_FALSE(isErrorPicture(full)) << int(type);
    imageData* list = readEverywhere("cut.tga", whole.substr(0, whole.size() - 4));
    ASSERT_FALSE(isErrorPicture(list)) << int(type);
    EXPECT_EQ(list->loaded, 1);
    // The file's first row is whole in both kinds.
    const int firstRow = 1;  // bottom-up: the image's last row comes first
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(list->pixels[size_t(firstRow * 3 + x)], full->pixels[size_t(firstRow * 3 + x)]) << int(type);
    ImageFree(full);
    ImageFree(list);
  }
  std::string log = FileText(folder.dataFolder() + "results.log");
  EXPECT_NE(log.find("Error: ImageOpenTGA - The file \"Loose\\cut.tga\" is cut short; the image is shown as far as "
                     "it was read."),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("whole.tga"), std::string::npos) << log;
}

TEST_F(ImageTgaTest, RefusedFilesGiveTheErrorPicture) {
  FixtureRows colors = FixtureColors(3, 2);
  auto build = [&](uint8_t type, int depth) {
    TgaOptions options;
    options.type = type;
    options.depth = depth;
    return TgaBuild(colors, options);
  };
  std::string zeroWidth = build(2, 24);
  zeroWidth[12] = zeroWidth[13] = 0;
  std::string hugeMap = build(2, 24);
  hugeMap[1] = 1;
  hugeMap[5] = hugeMap[6] = char(0xFF);
  hugeMap[7] = 32;
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"colour-mapped type 1", build(1, 8)},
      {"run-length colour-mapped type 9", build(9, 8)},
      {"grey type 3", build(3, 8)},
      {"depth 48", build(2, 48)},
      {"depth 15", build(2, 15)},
      {"zero width", zeroWidth},
      {"short header", build(2, 24).substr(0, 17)},
      {"colour map past the end", hugeMap},
  };
  for (const Case& c : cases) {
    imageData* list = readEverywhere("bad.tga", c.bytes);
    EXPECT_TRUE(isErrorPicture(list)) << c.what;
    ImageFree(list);
  }
}

// Run-length data that ends early or overruns the image stops cleanly.
TEST_F(ImageTgaTest, RunLengthEdges) {
  FixtureRows colors = FixtureColors(4, 2);
  TgaOptions options;
  options.type = 10;
  options.rle = true;
  options.descriptor = 0x20;
  std::string bytes = TgaBuild(colors, options);
  // One literal packet of all eight pixels: cut inside the third.
  imageData* list = readEverywhere("cut.tga", bytes.substr(0, 18 + 1 + 3 + 3 + 2));
  ASSERT_EQ(list->loaded, 1);
  EXPECT_EQ(list->error, 0);
  EXPECT_EQ(list->pixels[0], colors.values[0]);
  EXPECT_EQ(list->pixels[1], colors.values[1]);
  EXPECT_EQ(list->pixels[2], 0u);
  ImageFree(list);

  // One run of 128 for an image of 8 pixels, then garbage: dropped.
  std::string run = bytes.substr(0, 18) + std::string("\xFF\x01\x02\x03", 4) + std::string(50, '\x7F');
  list = readEverywhere("run.tga", run);
  ASSERT_EQ(list->loaded, 1);
  EXPECT_EQ(list->pixels, std::vector<uint32_t>(8, 0x030201));
  ImageFree(list);
}

class ImageTgaWriteTest : public ImageReadTest {
 protected:
  std::string save(const std::vector<uint32_t>& pixels, int32_t width, uint8_t bits) {
    start();
    imageData* list = nullptr;
    imageData* r = ImageAdd(list);
    r->width = width;
    r->height = static_cast<int32_t>(pixels.size()) / width;
    r->sourceBits = bits;
    r->pixels = pixels;
    ImageSave(folder.game() + "w.tga", list);
    ImageFree(list);
    return folder.read("game/w.tga");
  }
};

TEST_F(ImageTgaWriteTest, Packets) {
  std::string equal = save({0x00112233, 0x00112233}, 2, 24);
  ASSERT_EQ(equal.size(), 18u + 4u);
  EXPECT_EQ(uint8_t(equal[2]), 10);
  EXPECT_EQ(uint8_t(equal[16]), 24);
  EXPECT_EQ(uint8_t(equal[17]), 0x28);
  EXPECT_EQ(equal.substr(18), std::string("\x81\x33\x22\x11", 4));

  std::string different = save({0x00112233, 0x00445566}, 2, 24);
  EXPECT_EQ(different.substr(18), std::string("\x01\x33\x22\x11\x66\x55\x44", 7));

  // A literal ends before the pixel that starts a run; runs compare the
  // written bytes, so differing alpha in a 24-bit record still runs.
  std::string mixed = save({1, 2, 3, 0xFF000003, 4}, 5, 24);
  EXPECT_EQ(mixed.substr(18), std::string("\x01\x01\x00\x00\x02\x00\x00"
                                          "\x81\x03\x00\x00"
                                          "\x00\x04\x00\x00", 15));

  // 129 equal pixels: a run of 128 and a single literal.
  std::string longRun = save(std::vector<uint32_t>(129, 7), 129, 24);
  EXPECT_EQ(longRun.substr(18), std::string("\xFF\x07\x00\x00\x00\x07\x00\x00", 8));

  // Depths the reader cannot take are written as 24 bits.
  std::string oneBit = save({0x00FFFFFF}, 1, 1);
  EXPECT_EQ(uint8_t(oneBit[16]), 24);
  EXPECT_EQ(oneBit.substr(18), std::string("\x00\xFF\xFF\xFF", 4));
}

TEST_F(ImageTgaWriteTest, RoundTrips) {
  for (int bits : {24, 32}) {
    FixtureRows colors = FixtureColors(9, 7, true);
    for (size_t i = 10; i < 30; ++i) colors.values[i] = 0x80402010;
    save(colors.values, 9, uint8_t(bits));
    imageData* back = nullptr;
    ImageOpen("w.tga", back);
    ASSERT_EQ(back->loaded, 1);
    EXPECT_EQ(back->sourceBits, bits);
    EXPECT_EQ(back->pixels, lowBytes(colors.values, bits)) << bits;
    ImageFree(back);
  }
}

}  // namespace
