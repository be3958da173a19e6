/*
 * Builds PCX files in memory, has readEverywhere read them and compares the returned pixels with
 * values worked out here. The accepted layouts are one 8-bit plane, three 8-bit planes and one
 * 1-bit plane; layouts outside these and damaged files must give the error picture. PcxBuild turns
 * a PcxOptions and a list of unpacked rows into file bytes, so a test varies one option at a time.
 * The list from each read is released with ImageFree before the next read.
 */
#include <gtest/gtest.h>

#include "fwkImage.h"
#include "imageFixtures.h"
#include "imageReading.h"

namespace {

class ImagePcxTest : public ImageReadTest {};

// Lines of one 8-bit plane: index (x * 7 + y * 3) % 256, padded to bytesPerLine.
std::vector<std::string> indexLines(int32_t width, int32_t height, size_t bytesPerLine) {
  std::vector<std::string> lines;
  for (int32_t y = 0; y < height; ++y) {
    std::string line(bytesPerLine, '\0');
    // Row 0 is 0, 7, 14, 221, 228. The last two have their top two bits set, which PCX reserves
    // for run counts, so they must be stored as runs of one.
    for (int32_t x = 0; x < width; ++x) line[size_t(x)] = char((x * 7 + y * 3 + (x > 2 ? 200 : 0)) % 256);
    lines.push_back(line);
  }
  return lines;
}

TEST_F(ImagePcxTest, EightBitPalettes) {
  PcxOptions options;
  // Entry 221 is 0xDD2207: red and green run in opposite directions, so swapped channels show.
  for (int i = 0; i < 256; ++i) options.palette.push_back(uint32_t(i) << 16 | uint32_t(255 - i) << 8 | 7);
  const auto lines = indexLines(5, 4, 6);
  // Repeats the formula of indexLines; change both together.
  auto index = [](int x, int y) { return uint32_t((x * 7 + y * 3 + (x > 2 ? 200 : 0)) % 256); };

  imageData* list = readEverywhere("p.pcx", PcxBuild(5, 4, options, lines));
  ASSERT_EQ(list->loaded, 1);
  EXPECT_EQ(list->error, 0);
  EXPECT_EQ(list->sourceBits, 8);
  ASSERT_EQ(list->width, 5);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(list->pixels[size_t(y * 5 + x)], options.palette[index(x, y)]);
  ImageFree(list);

  // Version 5 without the marker: the grey palette (the file is long enough
  // for the palette look-up).
  options.paletteMarker = false;
  list = readEverywhere("g.pcx", PcxBuild(5, 4, options, lines) + std::string(800, '\0'));
  ASSERT_EQ(list->loaded, 1);
  EXPECT_EQ(list->pixels[1], index(1, 0) * 0x010101u);
  ImageFree(list);

  // Version 3 keeps the record's zero palette.
  options.version = 3;
  // The file carries its palette again, so zero pixels show that the version alone decides.
  options.paletteMarker = true;
  list = readEverywhere("v3.pcx", PcxBuild(5, 4, options, lines));
  ASSERT_EQ(list->loaded, 1);
  EXPECT_EQ(list->pixels, std::vector<uint32_t>(20, 0));
  ImageFree(list);
}

TEST_F(ImagePcxTest, ThreePlanesAndOneBit) {
  PcxOptions rgb;
  rgb.planes = 3;
  std::vector<std::string> lines;
  for (int y = 0; y < 2; ++y) {
    // A row holds its four reds, then greens, then blues. The largest byte is 160 + 30 + 1 = 191,
    // just below the run codes that start at 192.
    std::string line;
    for (int plane = 0; plane < 3; ++plane)
      for (int x = 0; x < 4; ++x) line += char(plane * 80 + x * 10 + y);
    lines.push_back(line);
  }
  imageData* list = readEverywhere("c.pcx", PcxBuild(4, 2, rgb, lines));
  ASSERT_EQ(list->loaded, 1);
  EXPECT_EQ(list->sourceBits, 24);
  EXPECT_EQ(list->pixels[5], uint32_t(10 + 1) << 16 | uint32_t(90 + 1) << 8 | uint32_t(170 + 1));
  ImageFree(list);

  PcxOptions mono;
  mono.bits = 1;
  // The highest bit is the leftmost pixel and a set bit is white: A5 gives 10100101, 80 gives the
  // last two pixels, 1 and 0, and six bits of padding.
  list = readEverywhere("m.pcx", PcxBuild(10, 1, mono, {std::string("\xA5\x80", 2)}));
  ASSERT_EQ(list->loaded, 1);
  EXPECT_EQ(list->sourceBits, 1);
  const std::vector<uint32_t> expected = {0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0};
  EXPECT_EQ(list->pixels, expected);
  ImageFree(list);
}

// A run longer than the line loses its extra bytes; the next line starts
// with the next byte of the file.
TEST_F(ImagePcxTest, RunsStopAtTheLineEnd) {
  PcxOptions options;
  options.bytesPerLine = 4;
  options.paletteMarker = false;
  // 10 times 5 into a line of 4, then 1 2 3 3; the grey palette shows indices.
  std::string file = PcxBuild(4, 2, options, {}) + std::string("\xCA\x05\x01\x02\xC2\x03", 6) + std::string(800, '\0');
  // CA is a run of 10, of which six bytes are dropped; C2 is a run of 2.
  imageData* list = readEverywhere("r5.pcx", file);
  ASSERT_EQ(list->loaded, 1);
  EXPECT_EQ(list->pixels, (std::vector<uint32_t>{0x050505, 0x050505, 0x050505, 0x050505, 0x010101, 0x020202,
                                                 0x030303, 0x030303}));
  ImageFree(list);
}

TEST_F(ImagePcxTest, RefusedFilesGiveTheErrorPicture) {
  PcxOptions options;
  const auto lines = indexLines(5, 4, 6);
  auto with = [&](auto change, int32_t width = 5, int32_t height = 4) {
    PcxOptions o = options;
    change(o);
    return PcxBuild(width, height, o, lines);
  };
  std::string inverted = with([](PcxOptions&) {});
  // Only the low bytes of the 16-bit fields change; the width becomes 0 - 3 + 1 = -2.
  inverted[8] = 0;  // xmax 0 below xmin 3
  inverted[4] = 3;
  // The cut rows use version 3, which needs no palette at the end, so the missing row data is what
  // gets refused.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"two 1-bit planes", with([](PcxOptions& o) { o.planes = 2; o.bits = 1; })},
      {"one 4-bit plane", with([](PcxOptions& o) { o.bits = 4; })},
      {"three 1-bit planes", with([](PcxOptions& o) { o.planes = 3; o.bits = 1; })},
      {"line shorter than the width", with([](PcxOptions& o) { o.bytesPerLine = 4; })},
      {"width below 1", inverted},
      {"short header", with([](PcxOptions&) {}).substr(0, 100)},
      {"too short for the palette", with([](PcxOptions& o) { o.paletteMarker = false; })},
      {"rows cut", with([](PcxOptions& o) { o.version = 3; }).substr(0, 128 + 8)},
  };
  for (const Case& c : cases) {
    imageData* list = readEverywhere("bad.pcx", c.bytes);
    EXPECT_TRUE(isErrorPicture(list)) << c.what;
    ImageFree(list);
  }
}

}  // namespace
