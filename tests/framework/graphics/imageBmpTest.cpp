/*
 * Builds bitmap files in memory, has the image reader open them and compares the records it
 * returns with the values they were built from; a second group saves records and checks the bytes
 * or reads them back. A reading test sets fields of BmpOptions, passes them with its rows to
 * BmpBuild and gives the result to readEverywhere, then frees the list it gets. Damaged input is a
 * good file that was cut or patched, and the outcome is either the error picture or a loaded
 * record with zeros where data is lacking. The writing tests call start() themselves before they
 * save into the game folder.
 */
#include <gtest/gtest.h>

#include "fwkImage.h"
#include "imageFixtures.h"
#include "imageReading.h"

namespace {

class ImageBmpTest : public ImageReadTest {};

// Red rises with the index, green falls and blue steps by 7, so swapped channels or a wrong index
// show up. For 1 bit the entries are 0x00FF00 and 0xFF0007.
std::vector<uint32_t> grayPalette(int bits) {
  std::vector<uint32_t> palette;
  for (int i = 0; i < (1 << bits); ++i) {
    // Spreads the indices over 0 to 255, for 2 bits 0, 85, 170 and 255. The divisor is zero for
    // bits = 0, so bits must be at least 1.
    const uint32_t v = uint32_t(i * 255 / ((1 << bits) - 1));
    palette.push_back(v << 16 | (255 - v) << 8 | (uint32_t(i * 7) & 0xFF));
  }
  return palette;
}

// Every indexed depth: values are palette indices, pixels the palette colours.
TEST_F(ImageBmpTest, IndexedDepths) {
  for (int bits : {1, 2, 4, 8}) {
    // Five pixels end a row inside a byte at 1, 2 and 4 bits, which tests the unpacking of a
    // partly used byte.
    FixtureRows rows{5, 3, {}};
    // The remainder keeps each value inside the palette: at 2 bits, x = 2 and y = 1 give 7 % 4 =
    // 3.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) rows.values.push_back(uint32_t(x * 3 + y) % (1u << bits));
    BmpOptions options;
    options.bits = bits;
    options.palette = grayPalette(bits);
    imageData* list = readEverywhere("i.bmp", BmpBuild(rows, options));
    // Ends the test on failure because the pixels are indexed below.
    ASSERT_EQ(list->loaded, 1) << bits;
    EXPECT_EQ(list->error, 0);
    EXPECT_EQ(list->sourceBits, bits);
    ASSERT_EQ(list->width, 5);
    ASSERT_EQ(list->height, 3);
    for (size_t i = 0; i < 15; ++i) EXPECT_EQ(list->pixels[i], options.palette[rows.values[i]]) << bits << " " << i;
    // The record keeps the file's palette besides the resolved pixels.
    EXPECT_EQ(list->palette[1], options.palette[1]);
    ImageFree(list);
  }
}

TEST_F(ImageBmpTest, TrueColorDepths) {
  FixtureRows colors = FixtureColors(3, 4);
  BmpOptions options;
  imageData* list = readEverywhere("t.bmp", BmpBuild(colors, options));
  EXPECT_EQ(list->pixels, colors.values);  // 3 wide: 9 bytes and 3 of padding per row
  EXPECT_EQ(list->sourceBits, 24);
  ImageFree(list);

  // Wide rows take the unpacking path for whole groups of pixels.
  for (int32_t width : {4, 5, 6, 7, 8, 37}) {
    // Rows are padded to a multiple of 4 bytes, so widths 4, 5, 6 and 7 need 0, 1, 2 and 3 bytes
    // of padding: each possible row end occurs.
    FixtureRows wide = FixtureColors(width, 2);
    list = readEverywhere("w.bmp", BmpBuild(wide, options));
    EXPECT_EQ(list->pixels, wide.values) << width;
    ImageFree(list);
  }

  // With true the values carry a fourth byte, which 32-bit rows must bring back unchanged.
  FixtureRows alpha = FixtureColors(3, 4, true);
  options.bits = 32;
  list = readEverywhere("a.bmp", BmpBuild(alpha, options));
  EXPECT_EQ(list->pixels, alpha.values);
  ImageFree(list);

  // 32 bits with bit-field masks in a 124-byte header: the fourth byte is alpha.
  options.compression = 3;
  options.infoSize = 124;
  // These masks describe the usual byte order, so the result has to equal that of the plain 32-bit
  // file.
  options.masks[0] = 0x00FF0000;
  options.masks[1] = 0x0000FF00;
  options.masks[2] = 0x000000FF;
  list = readEverywhere("v5.bmp", BmpBuild(alpha, options));
  EXPECT_EQ(list->pixels, alpha.values);
  ImageFree(list);
}

TEST_F(ImageBmpTest, SixteenBitLayouts) {
  // Compression 0 means five bits per channel, so 0x7FFF is white and 0x0400 is the lowest red
  // bit. With compression 3 the masks decide: green is six bits wide under 0x07E0, and its lowest
  // bit, 0x0020, gives 255 / 63 = 4.
  struct Case {
    uint32_t compression;
    uint32_t masks[3];
    uint32_t value;
    uint32_t expected;
  } cases[] = {
      {0, {0, 0, 0}, 0x7FFF, 0x00FFFFFF},
      {0, {0, 0, 0}, 0x001F, 0x000000FF},
      {0, {0, 0, 0}, 0x0400, 0x00080000},  // 1 of 31 steps of red: 255 / 31 = 8
      {3, {0xF800, 0x07E0, 0x001F}, 0x07E0, 0x0000FF00},
      {3, {0xF800, 0x07E0, 0x001F}, 0x0020, 0x00000400},  // 1 of 63: 4
      {3, {0x7C00, 0x03E0, 0x001F}, 0x7C00, 0x00FF0000},
  };
  for (const Case& c : cases) {
    BmpOptions options;
    options.bits = 16;
    options.compression = c.compression;
    // The longer header has room for the masks; without them the plain 40 bytes do.
    options.infoSize = c.compression == 3 ? 124 : 40;
    std::copy(c.masks, c.masks + 3, options.masks);
    imageData* list = readEverywhere("s.bmp", BmpBuild(FixtureRows{1, 1, {c.value}}, options));
    ASSERT_EQ(list->loaded, 1);
    EXPECT_EQ(list->pixels[0], c.expected) << std::hex << c.value;
    ImageFree(list);
  }
}

// Files the reader refuses, each giving the error picture.
TEST_F(ImageBmpTest, RefusedFilesGiveTheErrorPicture) {
  FixtureRows rows = FixtureColors(4, 4);
  // Each call starts from new options, so a change made for one case does not leak into the next.
  auto build = [&](auto change) {
    BmpOptions options;
    change(options);
    return BmpBuild(rows, options);
  };
  // Two cuts hit different parts: 50 bytes end inside the 54 of both headers (14 + 40), while 54 +
  // 100 bytes leave 25 of the 256 four-byte palette entries.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"run-length", build([](BmpOptions& o) { o.compression = 1; o.bits = 8; })},
      {"run-length 4", build([](BmpOptions& o) { o.compression = 2; o.bits = 4; })},
      {"zero mask", build([](BmpOptions& o) { o.compression = 3; o.bits = 16; o.masks[0] = 0xF800; o.masks[1] = 0x07E0; })},
      {"top-down", build([](BmpOptions& o) { o.topDown = true; })},
      {"wrong type", "BA" + build([](BmpOptions&) {}).substr(2)},
      {"short header", build([](BmpOptions&) {}).substr(0, 50)},
      {"palette cut", build([](BmpOptions& o) { o.bits = 8; }).substr(0, 54 + 100)},
  };
  for (const Case& c : cases) {
    imageData* list = readEverywhere("bad.bmp", c.bytes);
    EXPECT_TRUE(isErrorPicture(list)) << c.what;
    ImageFree(list);
  }
}

// A file cut short in its rows is shown as far as it was read (the rows read,
// bottom up, the others 0) with a line saying it was cut short.
TEST_F(ImageBmpTest, CutShortFilesShowWhatWasRead) {
  FixtureRows rows = FixtureColors(4, 4);
  // Palettes take 4 bytes an entry, hence 1024 for 256 colours and 64 for 16. A row of four 4-bit
  // pixels needs 2 bytes and is padded to 4.
  struct Case {
    int bits;
    size_t pixelsAt;  // where the rows start
    size_t rowSize;
  } cases[] = {{8, 54 + 1024, 4}, {4, 54 + 64, 4}, {24, 54, 12}, {32, 54, 16}, {16, 54, 8}};
  for (const Case& c : cases) {
    BmpOptions options;
    options.bits = c.bits;
    const std::string whole = BmpBuild(rows, options);
    // The intact file, read the same way, supplies the expected pixels, whatever the depth does to
    // the fixture's colours.
    imageData* full = readEverywhere("whole.bmp", whole);
    ASSERT_FALSE(isErrorPicture(full)) << c.bits;
    // Two whole rows and part of the third.
    imageData* list = readEverywhere("cut.bmp", whole.substr(0, c.pixelsAt + 2 * c.rowSize + 2));
    ASSERT_FALSE(isErrorPicture(list)) << c.bits;
    EXPECT_EQ(list->loaded, 1) << c.bits;
    // The two rows stored first are the lowest ones, y = 3 and y = 2. Row 1 has only 2 bytes in
    // the file, and how many pixels those make depends on the depth, so it is not compared.
    for (int y = 2; y < 4; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(list->pixels[size_t(y * 4 + x)], full->pixels[size_t(y * 4 + x)]) << c.bits;
    // The top row is stored last and lies wholly behind the cut.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(list->pixels[size_t(x)], 0u) << c.bits;
    ImageFree(full);
    ImageFree(list);
  }
  std::string log = FileText(folder.dataFolder() + "results.log");
  EXPECT_NE(log.find("Error: ImageOpenBMP - The file \"Loose\\cut.bmp\" is cut short; the image is shown as far as "
                     "it was read."),
            std::string::npos)
      << log;
  // An intact file must not be reported as cut short.
  EXPECT_EQ(log.find("whole.bmp"), std::string::npos) << log;
}

// Fields the file controls are checked before they are used.
TEST_F(ImageBmpTest, HostileHeaders) {
  std::string base = BmpBuild(FixtureColors(2, 2), BmpOptions{});
  // Overwrites four bytes, lowest first, as the format stores its numbers. The offsets used are 10
  // for the start of the pixels, 18 for the width and 22 for the height.
  auto patched = [&](size_t at, uint32_t value) {
    std::string bytes = base;
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(value >> (8 * i));
    return bytes;
  };
  // The second and fourth values are negative when read as signed 32-bit numbers; 0xFFFFFFFF is
  // -1.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"pixel offset past the end", patched(10, 0x7FFFFFF0)},
      {"negative pixel offset", patched(10, 0x80000000)},
      {"width past the guard", patched(18, 100000)},
      {"negative width", patched(18, 0xFFFFFFFF)},
  };
  for (const Case& c : cases) {
    imageData* list = readEverywhere("h.bmp", c.bytes);
    EXPECT_TRUE(isErrorPicture(list)) << c.what;
    ImageFree(list);
  }
  // A side of 16384 with 8192 rows passes 2^26 pixels.
  std::string big = patched(18, 16384);
  // 8193 rows of 16384 make 134,234,112 pixels, while the file has data for four. The refusal must
  // come from the header's numbers.
  for (int i = 0; i < 4; ++i) big[22 + size_t(i)] = char(8193 >> (8 * i));
  imageData* list = readEverywhere("big.bmp", big);
  EXPECT_TRUE(isErrorPicture(list));
  ImageFree(list);
}

TEST_F(ImageBmpTest, PaletteCountsAbove256AreClamped) {
  // 255 is the highest index a byte can hold, so the second pixel shows that the last palette
  // entry survives the clamp and that the rows are still found.
  FixtureRows rows{2, 1, {0, 255}};
  BmpOptions options;
  options.bits = 8;
  options.colorsUsed = 300;
  options.palette = grayPalette(8);
  imageData* list = readEverywhere("p.bmp", BmpBuild(rows, options));
  ASSERT_EQ(list->loaded, 1);
  EXPECT_EQ(list->error, 0);
  EXPECT_EQ(list->pixels[1], options.palette[255]);
  ImageFree(list);
}

// Deeper rows that end early keep zeros; the record is still loaded.
TEST_F(ImageBmpTest, TruncatedTrueColorKeepsZeros) {
  FixtureRows colors = FixtureColors(4, 2);
  std::string bytes = BmpBuild(colors, BmpOptions{});
  // What remains is the headers (54), one row of four 3-byte pixels (12) and two more pixels (6).
  imageData* list = readEverywhere("cut.bmp", bytes.substr(0, 54 + 12 + 6));
  ASSERT_EQ(list->loaded, 1);
  EXPECT_EQ(list->error, 0);
  // The bottom row is stored first: it is complete; the top row has 2 pixels.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(list->pixels[size_t(4 + x)], colors.values[size_t(4 + x)]);
  EXPECT_EQ(list->pixels[0], colors.values[0]);
  EXPECT_EQ(list->pixels[1], colors.values[1]);
  EXPECT_EQ(list->pixels[2], 0u);
  EXPECT_EQ(list->pixels[3], 0u);
  ImageFree(list);
}

TEST_F(ImageBmpTest, OtherBitCountsLeaveZeros) {
  std::string bytes = BmpBuild(FixtureRows{2, 2, {1, 2, 3, 4}}, BmpOptions{});
  // The low byte of the bit count. The rows stay as built for 24 bits; only the claimed depth
  // changes.
  bytes[28] = 12;
  imageData* list = readEverywhere("z.bmp", bytes);
  EXPECT_EQ(list->loaded, 1);
  EXPECT_EQ(list->error, 0);
  // The size is taken from the header, so four pixels exist although none could be decoded.
  EXPECT_EQ(list->pixels, (std::vector<uint32_t>{0, 0, 0, 0}));
  ImageFree(list);
}

class ImageBmpWriteTest : public ImageReadTest {
 protected:
  // Makes a list of one record, which the caller has to free with ImageFree. The vector must hold
  // width * height values, top row first.
  imageData* record(int32_t width, int32_t height, uint8_t bits, const std::vector<uint32_t>& pixels) {
    imageData* list = nullptr;
    // ImageAdd fills the null list through its reference, so the head returned below is this
    // record.
    imageData* r = ImageAdd(list);
    r->width = width;
    r->height = height;
    r->sourceBits = bits;
    r->pixels = pixels;
    return list;
  }
};

TEST_F(ImageBmpWriteTest, HeadersAndOffsets) {
  start();
  imageData* list = record(3, 1, 1, {0x00FFFFFF, 0, 0x00FFFFFF});
  // The pixels use just these two colours, so white has to become index 1 and black index 0.
  list->palette[0] = 0;
  list->palette[1] = 0x00FFFFFF;
  ImageSave(folder.game() + "one.bmp", list);
  std::string bytes = folder.read("game/one.bmp");
  // 14 + 40 bytes of headers and two palette entries of 4 make 62; three 1-bit pixels fill one
  // byte, padded to 4.
  ASSERT_EQ(bytes.size(), 62u + 4u);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_EQ(uint8_t(bytes[10]), 62);                 // headers and two palette entries
  EXPECT_EQ(uint8_t(bytes[62]), 0xA0);               // 1 0 1, from the top bit
  // Only the lowest byte of the resolution is compared, 116.
  EXPECT_EQ(uint8_t(bytes[38]), 4724 & 0xFF);        // pixels per metre
  ImageFree(list);

  list = record(3, 2, 24, FixtureColors(3, 2).values);
  ImageSave(folder.game() + "three.bmp", list);
  // Three pixels take 9 bytes, padded to 12, for each of the two rows.
  EXPECT_EQ(folder.read("game/three.bmp").size(), 54u + 2u * 12u);
  ImageFree(list);

  // A depth whose rows cannot be written creates no file.
  list = record(3, 2, 12, FixtureColors(3, 2).values);
  ImageSave(folder.game() + "twelve.bmp", list);
  EXPECT_FALSE(folder.exists("game/twelve.bmp"));
  ImageFree(list);
}

TEST_F(ImageBmpWriteTest, RoundTripsThroughTheReader) {
  start();
  // Seven pixels leave a partly used byte at 1, 2 and 4 bits, and padding at 8, 16 and 24.
  FixtureRows colors = FixtureColors(7, 5, true);
  for (int bits : {1, 2, 4, 8, 16, 24, 32}) {
    imageData* list = record(7, 5, uint8_t(bits), colors.values);
    std::vector<uint32_t> expected;
    // Indexed depths can't hold the colours themselves: each pixel comes back as the palette entry
    // that ImagePaletteNearest picks for it.
    if (bits <= 8) {
      for (int i = 0; i < 256; ++i) list->palette[i] = uint32_t(i * 0x030507) & 0x00FFFFFF;
      for (uint32_t c : colors.values) expected.push_back(list->palette[ImagePaletteNearest(list, c)]);
    } else if (bits == 16) {
      for (uint32_t c : colors.values) {
        // Both steps cut off fractions, so the divisions must stay in this order and can't be
        // cancelled. A channel of 200 becomes 200 * 31 / 255 = 24 and comes back as 24 * 255 / 31
        // = 197.
        uint32_t r = ((c >> 16) & 0xFF) * 31 / 255 * 255 / 31, g = ((c >> 8) & 0xFF) * 31 / 255 * 255 / 31,
                 b = (c & 0xFF) * 31 / 255 * 255 / 31;
        expected.push_back(r << 16 | g << 8 | b);
      }
    } else {
      // 24 bits have no room for the fourth byte, so it reads back as 0.
      for (uint32_t c : colors.values) expected.push_back(bits == 32 ? c : c & 0x00FFFFFF);
    }
    // A name for each depth, so a save that wrote nothing can't be hidden by the file of an
    // earlier round.
    const std::string name = "rt" + std::to_string(bits) + ".bmp";
    ImageSave(folder.game() + name, list);
    imageData* back = nullptr;
    ImageOpen(name, back);
    ASSERT_EQ(back->loaded, 1) << bits;
    EXPECT_EQ(back->error, 0) << bits;
    EXPECT_EQ(back->sourceBits, bits);
    EXPECT_EQ(back->pixels, expected) << bits;
    ImageFree(back);
    ImageFree(list);
  }
}

}  // namespace
