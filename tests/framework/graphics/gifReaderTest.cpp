/*
 * Encodes known palette indices as GIF files and checks the pixels, palette and flags that the
 * reader returns for them. A test chains gifTestFile calls in file order (screen, extensions,
 * image, trailer), with GifTestLzw or GifTestCodes supplying the compressed data, and passes the
 * bytes to open, which runs ImageOpenGIF on them. The result is compared with Expected, which
 * looks the same indices up in the same table. Index and palette generators are deterministic, so
 * a failure repeats with the same data.
 */
#include <gtest/gtest.h>

#include <random>

#include "fwkDataFile.h"
#include "fwkImage.h"
#include "fwkImageGIF.h"
#include "gifTestWriter.h"
#include "imageReading.h"
#include "testSupport.h"

namespace {

// Copies by the string's length, so zero bytes inside a file survive.
utilArrayByte BytesOf(const std::string& text) { return utilArrayByte(text.begin(), text.end()); }

// Colours differ for all the sizes used here (entry 1 is 0x1A2B3C), and the interlace test depends
// on that to turn a colour back into its index. The mask keeps the top byte, alpha, at 0.
std::vector<uint32_t> Palette(int n) {
  std::vector<uint32_t> p;
  for (int i = 0; i < n; ++i) p.push_back(uint32_t(0x102030 + i * 0x0A0B0C) & 0xFFFFFF);
  return p;
}

// The seed fixes the data, and mt19937 with a plain remainder gives the same numbers on every
// platform. Results run from 0 to colors - 1, so colors may be at most 256 to fit a byte.
std::vector<uint8_t> Indices(size_t count, int colors, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> out(count);
  for (auto& i : out) i = uint8_t(random() % uint32_t(colors));
  return out;
}

class GifReaderTest : public ImageMemoryTest {
 protected:
  GifReaderTest() : ImageMemoryTest(".gif", ImageOpenGIF) {}
  // Pixels the reader gives for indices over a table, without transparency.
  static std::vector<uint32_t> Expected(const std::vector<uint8_t>& indices, const std::vector<uint32_t>& table) {
    std::vector<uint32_t> out;
    // An index beyond the table counts as pixel value 0.
    for (uint8_t i : indices) out.push_back(i < table.size() ? table[i] : 0);
    return out;
  }
};

// Plain files over code sizes, clears inside the data and sub-block sizes:
// every pixel is the table colour with alpha 0, source bits log2 of the table.
TEST_F(GifReaderTest, DecodesLzwOverCodeSizesClearsAndSubBlocks) {
  struct Case {
    // The sizes stress different things: 255 is the largest sub-block GIF allows, while blocks of
    // 1 or 2 bytes make codes straddle block borders. Two colours use a minimum size of 2, the
    // smallest LZW size in GIF.
    int colors, minimumSize, clearEvery, subBlock, width, height;
    // When false, the encoder does not clear a full table. The 30000 random pixels of the 200 by
    // 150 case are enough to fill all 4096 entries, after which codes must stay 12 bits wide and
    // no entries may be added.
    bool clearWhenFull;
  } cases[] = {
      {2, 2, 0, 255, 17, 9, false},   {2, 2, 50, 255, 300, 300, true}, {4, 2, 7, 1, 31, 5, true},
      {8, 3, 0, 13, 64, 64, true},    {16, 4, 100, 255, 90, 70, true}, {256, 8, 0, 255, 200, 150, true},
      {256, 8, 0, 255, 200, 150, false}, {32, 8, 3, 2, 40, 40, true},   {128, 7, 0, 255, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.colors << " colours, m " << c.minimumSize << ", clear every "
                                    << c.clearEvery << ", sub-block " << c.subBlock);
    std::vector<uint32_t> table = Palette(c.colors);
    std::vector<uint8_t> indices = Indices(size_t(c.width) * c.height, c.colors, uint32_t(c.width));
    gifTestLzwOptions lzw;
    lzw.minimumSize = c.minimumSize;
    lzw.clearEvery = c.clearEvery;
    lzw.subBlockSize = c.subBlock;
    lzw.clearWhenFull = c.clearWhenFull;
    gifTestFile file;
    file.screen(c.width, c.height, table).image(0, 0, c.width, c.height, false, {}, c.minimumSize,
                                                GifTestLzw(indices, lzw));
    imageData* image = open(file.trailer().data());
    EXPECT_EQ(image->loaded, 1);
    EXPECT_EQ(image->error, 0);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    // A size field n stands for 2 << n colours. Sixteen colours have field 3, 2 << 3 is 16, and
    // its log2 gives 4 source bits.
    EXPECT_EQ(image->sourceBits, ImageIntLog(2, int32_t(2 << GifTestSizeField(table.size()))));
    EXPECT_EQ(image->pixels, Expected(indices, table));
    EXPECT_EQ(image->palette[c.colors - 1], table[size_t(c.colors - 1)]);
  }
}

// A two-colour global table (size field 0) with clear codes inside the data
// decodes with the standard rule: the next code after a clear is clear + 2.
TEST_F(GifReaderTest, TwoColourFilesWithClearsInsideTheData) {
  std::vector<uint32_t> table = {0x000000, 0xFFFFFF};
  std::vector<uint8_t> indices = Indices(300 * 300, 2, 7);
  gifTestLzwOptions lzw;
  // One bit would do for two colours, but codes are built on 2: clear is 4, end is 5, and the
  // first free code is 6, which is clear + 2. Frequent clears make the reader restart at that
  // number again and again.
  lzw.minimumSize = 2;
  lzw.clearEvery = 200;
  gifTestFile file;
  file.screen(300, 300, table, 0).graphicControl(false, 0).image(0, 0, 300, 300, false, {}, 2, GifTestLzw(indices, lzw));
  imageData* image = open(file.trailer().data());
  // Size field 0 stands for two colours, hence one bit.
  EXPECT_EQ(image->sourceBits, 1);
  EXPECT_EQ(image->pixels, Expected(indices, table));
}

// A minimum code size of 1 is read as 2.
TEST_F(GifReaderTest, MinimumCodeSizeOneIsReadAsTwo) {
  std::vector<uint32_t> table = {0x112233, 0x445566};
  std::vector<uint8_t> indices = Indices(40, 2, 3);
  gifTestLzwOptions lzw;
  lzw.minimumSize = 2;
  gifTestFile file;
  // The data is encoded with size 2 while the size byte in the file says 1. It decodes correctly
  // only if the reader raises the 1 to 2; taken literally, clear would be 2 instead of 4.
  file.screen(8, 5, table).image(0, 0, 8, 5, false, {}, 1, GifTestLzw(indices, lzw));
  EXPECT_EQ(open(file.trailer().data())->pixels, Expected(indices, table));
}

// Rows of an interlaced image of 10 rows arrive as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
TEST_F(GifReaderTest, InterlacedRowsArriveInFourPasses) {
  // Indexed by arrival, giving the row: the second row in the data belongs at row 8 of the
  // picture.
  const int order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
  std::vector<uint32_t> table = Palette(16);
  // Rows are filled with their arrival number, so a pixel's colour tells when its row came in.
  std::vector<uint8_t> indices;
  for (int arrival = 0; arrival < 10; ++arrival)
    for (int x = 0; x < 3; ++x) indices.push_back(uint8_t(arrival));
  gifTestLzwOptions lzw;
  lzw.minimumSize = 4;
  gifTestFile file;
  file.screen(3, 10, table).image(0, 0, 3, 10, true, {}, 4, GifTestLzw(indices, lzw));
  imageData* image = open(file.trailer().data());
  for (int arrival = 0; arrival < 10; ++arrival)
    EXPECT_EQ(image->pixels[size_t(order[arrival]) * 3 + 1], table[size_t(arrival)]) << "arrival " << arrival;
  // Short images skip the passes that start below their last row.
  for (int height : {1, 2, 3, 5}) {
    std::vector<uint8_t> rows;
    // Again the pixel value is the arrival number, now with one pixel per row.
    for (int y = 0; y < height; ++y) rows.push_back(uint8_t(y));
    gifTestFile small;
    small.screen(1, height, table).image(0, 0, 1, height, true, {}, 4, GifTestLzw(rows, lzw));
    imageData* result = open(small.trailer().data());
    // For each row of the picture, the arrival number found by looking its colour up in the table.
    std::vector<int> seen;
    for (int y = 0; y < height; ++y)
      seen.push_back(int(std::find(table.begin(), table.end(), result->pixels[size_t(y)]) - table.begin()));
    // Rows in order of arrival: the passes start at 0, 4, 2 and 1 with steps of 8, 8, 4 and 2.
    // Height 5 gives 0, 4, 2, 1, 3, and at height 1 the last three passes add nothing.
    std::vector<int> want;
    for (int pass : {0, 4, 2, 1})
      for (int y = pass; y < height; y += pass == 0 || pass == 4 ? 8 : pass == 2 ? 4 : 2) want.push_back(y);
    // The inverse of want, from row to arrival, to match seen. For height 5 that is 0, 3, 2, 4, 1.
    std::vector<int> expected(static_cast<size_t>(height), 0);
    for (int arrival = 0; arrival < height; ++arrival) expected[size_t(want[size_t(arrival)])] = arrival;
    EXPECT_EQ(seen, expected) << "height " << height;
  }
}

// A local table wins over the global one and becomes the record's palette.
TEST_F(GifReaderTest, LocalTableWinsOverGlobal) {
  std::vector<uint32_t> global = Palette(4), local = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x123456, 0, 0, 0};
  // Indices run up to 4, which the global table with its four entries does not have, so using the
  // wrong table could not go unnoticed.
  std::vector<uint8_t> indices = Indices(36, 5, 11);
  gifTestLzwOptions lzw;
  lzw.minimumSize = 3;
  gifTestFile file;
  file.screen(6, 6, global).image(0, 0, 6, 6, false, local, 3, GifTestLzw(indices, lzw));
  imageData* image = open(file.trailer().data());
  EXPECT_EQ(image->pixels, Expected(indices, local));
  EXPECT_EQ(image->palette[4], 0x123456u);
  // The bits follow the local table as well: eight entries give 3, where the global table would
  // give 2.
  EXPECT_EQ(image->sourceBits, 3);
}

// Transparency from the graphic control extension: the transparent index gets
// alpha 0, every other 0xFF, and the source bits are 32.
TEST_F(GifReaderTest, GraphicControlTransparency) {
  std::vector<uint32_t> table = Palette(4);
  std::vector<uint8_t> indices = Indices(64, 4, 5);
  gifTestLzwOptions lzw;
  lzw.minimumSize = 2;
  gifTestFile file;
  // The comment extension ahead of the control extension must be skipped without disturbing what
  // follows.
  file.screen(8, 8, table).comment("made by hand").graphicControl(true, 3).image(0, 0, 8, 8, false, {}, 2,
                                                                                 GifTestLzw(indices, lzw));
  imageData* image = open(file.trailer().data());
  EXPECT_EQ(image->sourceBits, 32);
  for (size_t i = 0; i < indices.size(); ++i)
    EXPECT_EQ(image->pixels[i], table[indices[i]] | (indices[i] == 3 ? 0u : 0xFF000000u)) << i;

  // A control extension without the flag leaves every alpha 0.
  gifTestFile plain;
  // Index 3 is named here too, but without the flag it has no effect, and the source bits go back
  // to log2 of the table size.
  plain.screen(8, 8, table).graphicControl(false, 3).image(0, 0, 8, 8, false, {}, 2, GifTestLzw(indices, lzw));
  image = open(plain.trailer().data());
  EXPECT_EQ(image->sourceBits, 2);
  EXPECT_EQ(image->pixels, Expected(indices, table));
}

// An image smaller than the screen, placed anywhere, fills the screen's rows
// from the top-left corner; the record has the screen's size.
TEST_F(GifReaderTest, ImageIsPlacedOnTheScreensGrid) {
  std::vector<uint32_t> table = Palette(4);
  std::vector<uint8_t> indices = {1, 2, 3, 1, 2, 3};
  gifTestLzwOptions lzw;
  lzw.minimumSize = 2;
  gifTestFile file;
  // The position (5, 7) lies outside the 4 by 3 screen and is ignored. Pixels run on at the width
  // of the screen, not of the image: the first row becomes 1, 2, 3, 1 and the second 2, 3, 0, 0.
  file.screen(4, 3, table).image(5, 7, 2, 3, false, {}, 2, GifTestLzw(indices, lzw));
  imageData* image = open(file.trailer().data());
  ASSERT_EQ(image->width, 4);
  ASSERT_EQ(image->height, 3);
  std::vector<uint32_t> expected(12, 0);
  for (size_t i = 0; i < indices.size(); ++i) expected[i] = table[indices[i]];
  EXPECT_EQ(image->pixels, expected);

  // More pixels than the screen holds: the rest is dropped.
  std::vector<uint8_t> many = Indices(100, 4, 9);
  gifTestFile big;
  big.screen(4, 3, table).image(0, 0, 10, 10, false, {}, 2, GifTestLzw(many, lzw));
  image = open(big.trailer().data());
  // The data holds 100 pixels and the screen 12, so the first 12 in data order remain, regardless
  // of the image's own row length of 10.
  EXPECT_EQ(image->pixels, Expected(std::vector<uint8_t>(many.begin(), many.begin() + 12), table));
}

// Only the first image of a file is read.
TEST_F(GifReaderTest, OnlyTheFirstImageIsRead) {
  std::vector<uint32_t> table = Palette(4);
  gifTestLzwOptions lzw;
  lzw.minimumSize = 2;
  // The second image differs in its seed, has an all-white local table and follows a transparency
  // extension, so anything taken from it would show in the colours or the alpha.
  std::vector<uint8_t> first = Indices(16, 4, 1), second = Indices(16, 4, 2);
  gifTestFile file;
  file.screen(4, 4, table)
      .image(0, 0, 4, 4, false, {}, 2, GifTestLzw(first, lzw))
      .graphicControl(true, 0)
      .image(0, 0, 4, 4, false, {0xFFFFFF, 0xFFFFFF}, 2, GifTestLzw(second, lzw));
  imageData* image = open(file.trailer().data());
  EXPECT_EQ(image->pixels, Expected(first, table));
  // The later image must not be chained on as a further record either.
  EXPECT_EQ(image->next, nullptr);
}

// What gives the error picture, and what gives a loaded record.
TEST_F(GifReaderTest, BadFilesTable) {
  std::vector<uint32_t> table = Palette(4);
  gifTestLzwOptions lzw;
  lzw.minimumSize = 2;
  std::string data = GifTestLzw(Indices(16, 4, 1), lzw);
  // Starts a file with the given signature and a valid 4 by 4 screen, so that a case adds just its
  // own defect.
  auto screen = [&](const std::string& signature) {
    gifTestFile f(signature);
    f.screen(4, 4, table);
    return f;
  };
  struct Case {
    const char* what;
    std::string bytes;
    // True when the signature, the screen descriptor or its size is unusable, or when an unknown
    // block turns up. Data that merely ends early after a good screen gives an ordinary record
    // instead: cutting at 20 bytes leaves 7 of the global table's 12.
    bool errorPicture;
  } cases[] = {
      {"lower-case signature", screen("gif89a").image(0, 0, 4, 4, false, {}, 2, data).trailer().data(), true},
      {"GIF88a", screen("GIF88a").image(0, 0, 4, 4, false, {}, 2, data).trailer().data(), true},
      {"signature only", "GIF87a", true},
      {"cut screen descriptor", "GIF87a\x04\x00\x04", true},
      {"unknown block", screen("GIF87a").raw("X").image(0, 0, 4, 4, false, {}, 2, data).trailer().data(), true},
      {"zero screen", gifTestFile().screen(0, 4, table).image(0, 0, 4, 4, false, {}, 2, data).trailer().data(), true},
      {"huge screen", gifTestFile().screen(65535, 65535, table).trailer().data(), true},
      {"no image", screen("GIF87a").trailer().data(), false},
      {"no trailer", screen("GIF87a").data(), false},
      {"cut global table", screen("GIF87a").data().substr(0, 20), false},
      {"cut descriptor", screen("GIF87a").raw(",\x00\x00").data(), false},
      {"cut extension", screen("GIF87a").raw("\x21\xF9\x04\x01").data(), false},
      {"extension with endless sub-blocks", screen("GIF87a").raw("\x21\x01\x0C\x05").data(), false},
  };
  for (const Case& c : cases) {
    imageData* image = open(c.bytes);
    // Loaded is 1 in both outcomes, so callers have to look at error to tell them apart.
    EXPECT_EQ(image->loaded, 1) << c.what;
    EXPECT_EQ(image->error, c.errorPicture ? 1 : 0) << c.what;
    if (c.errorPicture) {
      // The error picture has its own size, 16 wide instead of the file's 4, and a red pixel at
      // position 5.
      EXPECT_EQ(image->width, 16) << c.what;
      EXPECT_EQ(image->pixels[5], 0x00FF0000u) << c.what;
    }
  }
}

// Bad LZW data ends decoding with the pixels decoded so far, still loaded.
TEST_F(GifReaderTest, BadLzwDataKeepsThePixelsSoFar) {
  std::vector<uint32_t> table = {0x111111, 0x222222, 0x333333, 0x444444};
  // m = 2: clear 4, end 5, first free code 6, width 3.
  struct Case {
    const char* what;
    // Written to the file unchanged. Sizes 0, 9 and 12 decode nothing at all, unlike size 1, which
    // is raised to 2.
    int minimumSizeByte;
    // GifTestCodes takes pairs of code and bit width, which allows sequences a real encoder would
    // not write.
    std::string data;
    // In "code being defined", 6 is used while it is being created, so it means the previous
    // string plus its own first index: 1 and then 1, 1. Where data runs out, 9 bits of codes sit
    // in two bytes, and the 7 zero bits left over are read as two more codes 0. A 7 straight after
    // the first literal is beyond the next free code, 6, and stops the decoding.
    std::vector<uint8_t> decoded;  // indices expected at the start of the image
  } cases[] = {
      {"code beyond the next one", 2, GifTestCodes({{4, 3}, {1, 3}, {7, 3}, {2, 3}}), {1}},
      {"first code not a literal", 2, GifTestCodes({{4, 3}, {6, 3}, {1, 3}}), {}},
      {"code being defined", 2, GifTestCodes({{4, 3}, {1, 3}, {6, 3}, {5, 3}}), {1, 1, 1}},
      {"clear twice then data", 2, GifTestCodes({{4, 3}, {4, 3}, {2, 3}, {5, 3}}), {2}},
      {"no end code, data runs out", 2, GifTestCodes({{4, 3}, {3, 3}, {3, 3}}), {3, 3, 0, 0}},
      {"code size 12", 12, GifTestCodes({{4096, 13}, {1, 13}}), {}},
      {"code size 9", 9, GifTestCodes({{512, 10}, {1, 10}}), {}},
      {"code size 0", 0, GifTestCodes({{1, 1}, {0, 1}}), {}},
      {"no data at all", 2, std::string("\x00", 1), {}},
      {"cut sub-block", 2, GifTestCodes({{4, 3}, {1, 3}, {1, 3}, {2, 3}, {5, 3}}).substr(0, 2), {1}},
  };
  for (const Case& c : cases) {
    gifTestFile file;
    file.screen(4, 2, table).image(0, 0, 4, 2, false, {}, c.minimumSizeByte, c.data);
    imageData* image = open(file.trailer().data());
    EXPECT_EQ(image->loaded, 1) << c.what;
    EXPECT_EQ(image->error, 0) << c.what;
    // None of the table colours is 0, so a pixel that was not decoded cannot be mistaken for one
    // that was.
    std::vector<uint32_t> expected(8, 0);
    for (size_t i = 0; i < c.decoded.size(); ++i) expected[i] = table[c.decoded[i]];
    EXPECT_EQ(image->pixels, expected) << c.what;
  }
}

// Every cut and thousands of damaged copies of a real file end without a
// fault (the sanitizers watch the reads).
TEST_F(GifReaderTest, DamagedFilesNeverFault) {
  std::vector<uint32_t> table = Palette(256);
  gifTestLzwOptions lzw;
  lzw.clearEvery = 300;
  gifTestFile file;
  // Transparency, interlacing, a local table and clears in the data are combined, so that damage
  // can reach many branches of the reader.
  file.screen(40, 30, table).graphicControl(true, 7).image(0, 0, 40, 30, true, Palette(16), 8,
                                                           GifTestLzw(Indices(1200, 16, 4), lzw));
  std::string good = file.trailer().data();
  // Tries lengths from the empty file upwards in steps of 7. The results are not compared, since
  // returning at all is what counts.
  for (size_t cut = 0; cut < good.size(); cut += 7) open(good.substr(0, cut));
  // A fixed seed makes a failing round repeatable.
  std::mt19937 random(1234);
  for (int round = 0; round < 1500; ++round) {
    std::string bad = good;
    int flips = 1 + int(random() % 8);
    // Up to eight bytes are overwritten with random values; the same position may be hit twice.
    for (int i = 0; i < flips; ++i) bad[random() % bad.size()] = char(random());
    imageData* image = open(bad);
    // Holds whatever was damaged, because the error picture is marked as loaded too.
    EXPECT_EQ(image->loaded, 1);
  }
}

// The dispatcher sends ".gif" in any case to this reader.
TEST_F(GifReaderTest, DispatchedByExtension) {
  std::vector<uint32_t> table = Palette(4);
  gifTestLzwOptions lzw;
  lzw.minimumSize = 2;
  std::vector<uint8_t> indices = Indices(9, 4, 3);
  gifTestFile file;
  file.screen(3, 3, table).image(0, 0, 3, 3, false, {}, 2, GifTestLzw(indices, lzw));
  // Registers the bytes as a data file, since this test goes through ImageOpen by name instead of
  // the fixture's open.
  DataFileMemoryAdd("Bin\\Pic.GiF", BytesOf(file.trailer().data()));
  imageData* image = nullptr;
  ImageOpen("Bin\\Pic.GiF", image);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->loaded, 1);
  EXPECT_EQ(image->pixels, Expected(indices, table));
  // The record came from ImageOpen directly, so the test releases it itself.
  ImageFree(image);

  // A file that cannot be opened leaves the list as it was.
  imageData* none = nullptr;
  // Unlike a file with bad contents, one that cannot be opened does not even give the error
  // picture.
  ImageOpenGIF("Bin\\missing.gif", none);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
