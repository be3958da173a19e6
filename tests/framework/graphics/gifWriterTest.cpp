#include <gtest/gtest.h>

#include <random>

#include "fwkDataFile.h"
#include "fwkImage.h"
#include "fwkImageGIF.h"
#include "testSupport.h"

namespace {

utilArrayByte BytesOf(const std::string& text) { return utilArrayByte(text.begin(), text.end()); }

class GifWriterTest : public testing::Test {
 protected:
  void SetUp() override { CoreStart(); }
  void TearDown() override {
    ImageFree(source);
    ImageFree(result);
    CoreStop();
  }
  // Writes the source list and gives the file's bytes.
  std::string write() {
    std::string path = folder.root() + "/out" + std::to_string(count++) + ".gif";
    ImageSaveGIF(path, source);
    return FileText(path);
  }
  // Reads bytes back through the reader.
  imageData* read(const std::string& bytes) {
    std::string name = "Bin\\back" + std::to_string(count++) + ".gif";
    DataFileMemoryAdd(name, BytesOf(bytes));
    ImageFree(result);
    ImageAdd(result);
    ImageOpenGIF(name, result);
    DataFileMemoryFree(name);
    return result;
  }
  imageData* make(int width, int height, uint8_t bits) {
    ImageFree(source);
    imageData* image = ImageAdd(source);
    EXPECT_TRUE(ImageAllocate(image, width, height));
    image->sourceBits = bits;
    return image;
  }

  TestFolder folder;
  imageData* source = nullptr;
  imageData* result = nullptr;
  int count = 0;
};

// The sub-block payload of the single image of a written file.
std::string LzwData(const std::string& file, size_t start) {
  std::string data;
  for (size_t at = start; at < file.size() && file[at] != 0;) {
    size_t n = uint8_t(file[at]);
    data += file.substr(at + 1, n);
    at += n + 1;
  }
  return data;
}

// The codes of a written stream with their widths, read by the decoder's
// width rule (the width grows when the next code to assign reaches 2^width).
std::vector<std::pair<int, int>> Codes(const std::string& data) {
  std::vector<std::pair<int, int>> codes;
  size_t bit = 0;
  int width = 9, next = 258;
  bool first = true;
  while (bit + size_t(width) <= data.size() * 8) {
    int code = 0;
    for (int i = 0; i < width; ++i, ++bit) code |= ((uint8_t(data[bit / 8]) >> (bit % 8)) & 1) << i;
    codes.push_back({code, width});
    if (code == 256) {
      width = 9;
      next = 258;
      first = true;
      continue;
    }
    if (code == 257) break;
    if (!first && next < 4096) {
      ++next;
      if (next == (1 << width) && width < 12) ++width;
    }
    first = false;
  }
  return codes;
}

// A 1 x 1 record of 8 source bits: "GIF87a", the palette, no control
// extension, and the codes 256, the index and 257 in 9 bits each.
TEST_F(GifWriterTest, OneByOneBytesArePinned) {
  imageData* image = make(1, 1, 8);
  for (int i = 0; i < 256; ++i) image->palette[i] = uint32_t(i * 0x010101);
  image->pixels[0] = 0x00050505;
  std::string expected = "GIF87a";
  expected += std::string("\x01\x00\x01\x00\xF7\x00\x00", 7);
  for (int i = 0; i < 256; ++i) expected += std::string(3, char(i));
  expected += std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x08", 11);
  // 256 | 5 << 9 | 257 << 18, least significant bit first: 27 bits, 4 bytes.
  expected += std::string("\x04\x00\x0B\x04\x04\x00\x3B", 7);
  EXPECT_EQ(write(), expected);
  EXPECT_EQ(image->sourceBits, 8);
}

// A 32-bit record whose pixels all have alpha 0: "GIF89a", the control
// extension, only index 255; the record is left with 8 source bits.
TEST_F(GifWriterTest, TransparentTrueColourUsesIndex255) {
  imageData* image = make(5, 4, 32);
  for (size_t i = 0; i < image->pixels.size(); ++i) image->pixels[i] = uint32_t(i * 0x030507) & 0xFFFFFF;
  std::string file = write();
  EXPECT_EQ(file.substr(0, 6), "GIF89a");
  EXPECT_EQ(file.substr(13 + 768, 8), std::string("\x21\xF9\x04\x09\x00\x00\xFF\x00", 8));
  EXPECT_EQ(image->sourceBits, 8);
  imageData* back = read(file);
  EXPECT_EQ(back->loaded, 1);
  EXPECT_EQ(back->sourceBits, 32);
  for (uint32_t p : back->pixels) EXPECT_EQ(p >> 24, 0u);
  std::vector<std::pair<int, int>> codes = Codes(LzwData(file, 13 + 768 + 8 + 10 + 1));
  for (auto [code, width] : codes) EXPECT_TRUE(code == 255 || code >= 256) << code;
}

// read(write(x)) == x for palette records: same size, pixels and palette.
TEST_F(GifWriterTest, PaletteRecordsRoundTrip) {
  struct Case {
    int width, height, colors;
  } cases[] = {{1, 1, 2}, {7, 3, 4}, {100, 37, 256}, {300, 200, 256}, {64, 64, 16}, {1000, 3, 256}};
  std::mt19937 random(99);
  for (const Case& c : cases) {
    imageData* image = make(c.width, c.height, 8);
    for (int i = 0; i < 256; ++i) image->palette[i] = i < c.colors ? (uint32_t(random()) & 0xFFFFFF) | 1 : 0;
    for (int i = 0; i < 256; ++i)  // keep the entries distinct
      for (int j = 0; j < i; ++j)
        if (i < c.colors && image->palette[i] == image->palette[j]) image->palette[i] ^= 0x010000;
    for (uint32_t& p : image->pixels) p = image->palette[random() % uint32_t(c.colors)];
    imageData* back = read(write());
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    EXPECT_EQ(back->loaded, 1);
    EXPECT_EQ(back->width, c.width);
    EXPECT_EQ(back->height, c.height);
    EXPECT_EQ(back->sourceBits, 8);
    EXPECT_EQ(back->pixels, image->pixels);
    EXPECT_TRUE(std::equal(back->palette, back->palette + 256, image->palette));
  }
}

// A long image: the code written when the last assigned code reaches 2048 is
// 11 bits wide, a 12-bit clear follows, and the codes after it are 9 bits.
TEST_F(GifWriterTest, TableRestartsWithATwelveBitClear) {
  imageData* image = make(256, 64, 8);
  for (int i = 0; i < 256; ++i) image->palette[i] = uint32_t(i);
  std::mt19937 random(5);
  for (uint32_t& p : image->pixels) p = random() % 256;
  std::string file = write();
  std::vector<std::pair<int, int>> codes = Codes(LzwData(file, 13 + 768 + 10 + 1));
  size_t clears = 0;
  for (size_t i = 1; i < codes.size(); ++i) {
    if (codes[i].first != 256) continue;
    ++clears;
    EXPECT_EQ(codes[i].second, 12);
    EXPECT_EQ(codes[i - 1].second, 11);
    ASSERT_LT(i + 1, codes.size());
    EXPECT_EQ(codes[i + 1].second, 9);
  }
  EXPECT_GE(clears, 2u);
  EXPECT_EQ(codes.back().first, 257);
  EXPECT_EQ(read(file)->pixels, image->pixels);
}

// Sub-blocks carry 255 bytes while more than 255 are waiting; the last one
// the rest; then the terminator and the trailer.
TEST_F(GifWriterTest, SubBlocksOf255Bytes) {
  imageData* image = make(120, 50, 8);
  std::mt19937 random(8);
  for (uint32_t& p : image->pixels) p = random() % 256;
  for (int i = 0; i < 256; ++i) image->palette[i] = uint32_t(i);
  std::string file = write();
  size_t at = 13 + 768 + 10 + 1;
  std::vector<size_t> sizes;
  while (at < file.size() && file[at] != 0) {
    sizes.push_back(uint8_t(file[at]));
    at += sizes.back() + 1;
  }
  ASSERT_GE(sizes.size(), 2u);
  for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 255u);
  EXPECT_GT(sizes.back(), 0u);
  EXPECT_EQ(file.substr(at), std::string("\x00\x3B", 2));
}

// True-colour records get a palette of their own colours: exact when there
// are at most 255 opaque colours, a colour cube otherwise; alpha-0 pixels
// become the transparent index either way.
TEST_F(GifWriterTest, TrueColourRecordsAreQuantised) {
  imageData* image = make(20, 10, 32);
  std::vector<uint32_t> colors;
  for (int i = 0; i < 200; ++i) colors.push_back(0xFF000000u | uint32_t(i * 0x050301 + 0x102030));
  for (size_t i = 0; i < image->pixels.size(); ++i) image->pixels[i] = colors[i % colors.size()];
  image->pixels[3] = 0x00123456;  // transparent
  imageData* back = read(write());
  std::vector<uint32_t> expected = image->pixels;
  expected[3] = 0;  // index 255 of the built palette is black, alpha 0
  EXPECT_EQ(back->pixels, expected);

  imageData* photo = make(64, 64, 32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) photo->pixels[size_t(y * 64 + x)] = 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | 0x80;
  back = read(write());
  for (size_t i = 0; i < photo->pixels.size(); ++i) {
    uint32_t a = photo->pixels[i], b = back->pixels[i];
    EXPECT_EQ(b >> 24, 0xFFu);
    for (int shift : {0, 8, 16}) EXPECT_LE(std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)), 26) << i;
  }
}

// A 24-bit record has no alpha: its pixels are written opaque, whatever
// their alpha byte holds (readers leave it 0), never as the transparent index.
TEST_F(GifWriterTest, TwentyFourBitPixelsAreOpaque) {
  imageData* image = make(4, 2, 24);
  const uint32_t colours[] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00FFFFFFu};
  for (size_t i = 0; i < image->pixels.size(); ++i) image->pixels[i] = colours[i % 4];
  imageData* back = read(write());
  ASSERT_EQ(back->pixels.size(), image->pixels.size());
  for (size_t i = 0; i < back->pixels.size(); ++i) {
    EXPECT_EQ(back->pixels[i] >> 24, 0xFFu) << i;
    for (int shift : {0, 8, 16})
      EXPECT_LE(std::abs(int((colours[i % 4] >> shift) & 0xFF) - int((back->pixels[i] >> shift) & 0xFF)), 26) << i;
  }
}

// Records the writer cannot write leave no file; an empty list does nothing.
TEST_F(GifWriterTest, NothingIsWrittenForBadRecords) {
  std::string path = folder.root() + "/none.gif";
  imageData* empty = nullptr;
  ImageSaveGIF(path, empty);
  EXPECT_FALSE(folder.exists("none.gif"));
  imageData* image = make(4, 4, 8);
  image->pixels.resize(3);
  ImageSaveGIF(path, source);
  EXPECT_FALSE(folder.exists("none.gif"));
  // A folder that does not exist: the create fails quietly.
  image->pixels.resize(16);
  ImageSaveGIF(folder.root() + "/no/such/folder/x.gif", source);
  EXPECT_FALSE(folder.exists("no/such/folder/x.gif"));
}

// The code packer fills bytes from the least significant bit and starts a
// new zero byte whenever eight bits are full.
TEST_F(GifWriterTest, CodePackerLayout) {
  utilArrayByte buffer{0};
  int32_t bit = 0, byte = 0;
  ImageGIFWriteCode(0x1FF, 9, buffer, bit, byte);
  EXPECT_EQ(buffer, (utilArrayByte{0xFF, 0x01}));
  EXPECT_EQ(bit, 1);
  ImageGIFWriteCode(0x7F, 7, buffer, bit, byte);
  EXPECT_EQ(buffer, (utilArrayByte{0xFF, 0xFF, 0x00}));
  EXPECT_EQ(bit, 0);
  EXPECT_EQ(byte, 2);
  ImageGIFWriteCode(0xABC, 12, buffer, bit, byte);
  EXPECT_EQ(buffer, (utilArrayByte{0xFF, 0xFF, 0xBC, 0x0A}));
}

// The dispatcher writes ".gif" through this writer.
TEST_F(GifWriterTest, DispatchedByExtension) {
  imageData* image = make(3, 2, 8);
  image->palette[1] = 0xABCDEF;
  image->pixels = {0, 0xABCDEF, 0, 0xABCDEF, 0, 0};
  std::string path = folder.root() + "/Pic.GIF";
  ImageSave(path, source);
  EXPECT_EQ(read(FileText(path))->pixels, image->pixels);
}

}  // namespace
