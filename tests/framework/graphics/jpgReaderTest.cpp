#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "fwkDataFile.h"
#include "fwkImage.h"
#include "fwkImageJPG.h"
#include "jpgTestEncoder.h"
#include "imageReading.h"
#include "testSupport.h"

namespace {

utilArrayByte BytesOf(const std::string& text) { return utilArrayByte(text.begin(), text.end()); }

const uint8_t kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The exact inverse DCT of a block (natural order) at (x, y).
double ExactIDCT(const int64_t block[64], int x, int y) {
  double sum = 0;
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u) {
      double cu = u ? 1.0 : M_SQRT1_2, cv = v ? 1.0 : M_SQRT1_2;
      sum += cu * cv * double(block[v * 8 + u]) * std::cos((2 * x + 1) * u * M_PI / 16) *
             std::cos((2 * y + 1) * v * M_PI / 16);
    }
  return sum / 4;
}

int Channel(uint32_t pixel, int shift) { return int((pixel >> shift) & 0xFF); }

// A test picture: smooth colour ramps with a few sharp shapes.
jpgTestImage Picture(int width, int height, bool sharp) {
  jpgTestImage image{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int r = 40 + 160 * x / std::max(1, width - 1);
      int g = 30 + 180 * y / std::max(1, height - 1);
      int b = 128 + int(60 * std::sin(x * 0.15) * std::cos(y * 0.1));
      if (sharp && (x / 8 + y / 8) % 5 == 0) r = g = b = 230;
      image.pixels.push_back(uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b));
    }
  return image;
}

struct difference {
  double mean = 0;
  int max = 0;
};

difference Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  difference d;
  double total = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int shift : {0, 8, 16}) {
      int e = std::abs(Channel(a[i], shift) - Channel(b[i], shift));
      total += e;
      d.max = std::max(d.max, e);
    }
  d.mean = total / (3.0 * double(a.size()));
  return d;
}

// What the file of a test writer decodes to, worked out in floating point:
// exact inverse transform rounded to whole samples, chroma repeated, the
// fixed colour conversion rounded half to even and clamped.
std::vector<uint32_t> ReferenceDecode(const JpgTestWriter& writer) {
  int hMax = std::max({writer.h(1), writer.h(2), writer.h(3)});
  int vMax = std::max({writer.v(1), writer.v(2), writer.v(3)});
  int mcusX = (writer.width() + 8 * hMax - 1) / (8 * hMax), mcusY = (writer.height() + 8 * vMax - 1) / (8 * vMax);
  std::vector<std::vector<int>> planes(3);
  std::vector<int> stride(3);
  for (int c = 0; c < 3; ++c) {
    stride[size_t(c)] = mcusX * 8 * writer.h(c + 1);
    planes[size_t(c)].assign(size_t(stride[size_t(c)]) * size_t(mcusY * 8 * writer.v(c + 1)), 0);
  }
  size_t next = 0;
  for (int my = 0; my < mcusY; ++my)
    for (int mx = 0; mx < mcusX; ++mx)
      for (int c = 0; c < 3; ++c)
        for (int by = 0; by < writer.v(c + 1); ++by)
          for (int bx = 0; bx < writer.h(c + 1); ++bx) {
            const jpgTestBlock& written = writer.blocks()[next++];
            const std::vector<uint16_t>& quant = writer.quant(c == 0 ? 0 : 1);
            int64_t block[64];
            for (int k = 0; k < 64; ++k) block[kZigZag[k]] = int64_t(written.coefficients[kZigZag[k]]) * quant[size_t(k)];
            int x0 = (mx * writer.h(c + 1) + bx) * 8, y0 = (my * writer.v(c + 1) + by) * 8;
            for (int y = 0; y < 8; ++y)
              for (int x = 0; x < 8; ++x)
                planes[size_t(c)][size_t(y0 + y) * size_t(stride[size_t(c)]) + size_t(x0 + x)] =
                    128 + int(std::floor(ExactIDCT(block, x, y) + 0.5));
          }
  std::vector<uint32_t> pixels;
  auto round = [](double v) { return uint32_t(std::clamp(int(std::nearbyint(v)), 0, 255)); };
  for (int y = 0; y < writer.height(); ++y)
    for (int x = 0; x < writer.width(); ++x) {
      int s[3];
      for (int c = 0; c < 3; ++c) {
        int sx = writer.h(c + 1) == hMax ? x : x / 2, sy = writer.v(c + 1) == vMax ? y : y / 2;
        s[c] = planes[size_t(c)][size_t(sy) * size_t(stride[size_t(c)]) + size_t(sx)];
      }
      double cb = s[1] - 128, cr = s[2] - 128;
      pixels.push_back(round(s[0] + 1.402 * cr) << 16 | round(s[0] - 0.34414 * cb - 0.71414 * cr) << 8 |
                       round(s[0] + 1.772 * cb));
    }
  return pixels;
}

class JpgReaderTest : public ImageMemoryTest {
 protected:
  JpgReaderTest() : ImageMemoryTest(".jpg", ImageOpenJPG) {}
  void TearDown() override {
    ImageJPGUsePlainCode(false);
    ImageMemoryTest::TearDown();
  }

  struct decoded {
    uint8_t loaded;
    int32_t width, height;
    std::vector<uint32_t> pixels;
  };
  decoded openWith(bool plain, const std::string& bytes) {
    ImageJPGUsePlainCode(plain);
    imageData* image = open(bytes);
    ImageJPGUsePlainCode(false);
    return {image->loaded, image->width, image->height, image->pixels};
  }
  // The SSE2 code and the plain code give the same record.
  void expectCodesAlike(const std::string& bytes) {
    const decoded sse2 = openWith(false, bytes), plain = openWith(true, bytes);
    EXPECT_EQ(sse2.loaded, plain.loaded);
    EXPECT_EQ(sse2.width, plain.width);
    EXPECT_EQ(sse2.height, plain.height);
    EXPECT_TRUE(sse2.pixels == plain.pixels);
  }
};

TEST_F(JpgReaderTest, ExtendGivesSignedValues) {
  struct Case {
    int32_t s, b, value;
  } cases[] = {{0, 0, 0},   {1, 0, -1},     {1, 1, 1},         {2, 0, -3},          {2, 1, -2},
               {2, 2, 2},   {2, 3, 3},      {8, 127, -128},    {8, 128, 128},       {11, 0, -2047},
               {15, 0, -32767}, {15, 32767, 32767}, {16, 5, 0}, {-1, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(ImageJPGExtend(c.s, c.b), c.value) << c.s << " " << c.b;
}

// The integer transform is within one level of the exact one on every sample,
// and equal to its rounding almost everywhere.
TEST_F(JpgReaderTest, InverseDctIsWithinOneLevelOfExact) {
  std::mt19937 random(42);
  int samples = 0, equal = 0;
  for (int round = 0; round < 400; ++round) {
    int64_t block[64] = {};
    int count = 1 + int(random() % 64);
    int range = round % 2 ? 2048 : 200;
    for (int i = 0; i < count; ++i) block[random() % 64] = int64_t(random() % uint32_t(2 * range)) - range;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        double exact = ExactIDCT(block, x, y);
        int32_t got = ImageJPGInverseDCT(block, x, y);
        ASSERT_LE(std::abs(double(got) - exact), 1.0) << "round " << round;
        ++samples;
        if (got == int32_t(std::floor(exact + 0.5))) ++equal;
      }
  }
  EXPECT_GT(equal, samples * 98 / 100);
}

// Blocks with only a DC value: 80 gives 10 above the level shift (138), and
// 8 gives one (129); pure white and black stay 255 and 0.
TEST_F(JpgReaderTest, DcOnlyBlocks) {
  struct Case {
    int32_t dc;
    int expected;
  } cases[] = {{80, 138}, {8, 129}, {0, 128}, {-8, 127}, {1016, 255}, {-1024, 0}};
  for (const Case& c : cases) {
    int64_t block[64] = {c.dc};
    EXPECT_EQ(ImageJPGInverseDCT(block, 3, 5) + 128, c.expected) << c.dc;
    JpgTestWriter writer(8, 8);
    int32_t y[64] = {c.dc}, zero[64] = {};
    writer.block(1, y);
    writer.block(2, zero);
    writer.block(3, zero);
    imageData* image = open(writer.finish());
    ASSERT_EQ(image->loaded, 1);
    for (uint32_t p : image->pixels) EXPECT_EQ(p, uint32_t(c.expected) * 0x010101u) << c.dc;
  }
}

// Chosen coefficients with grey chroma: every pixel is the exact transform
// within one level, so each zig-zag index lands at its natural place.
TEST_F(JpgReaderTest, ChosenCoefficientsDecodeExactly) {
  std::mt19937 random(3);
  for (int round = 0; round < 40; ++round) {
    const int blocksX = 1 + round % 3, blocksY = 1 + round % 2;
    JpgTestWriter writer(8 * blocksX, 8 * blocksY);
    writer.setTables(round % 2 ? jpgTestTables::full : jpgTestTables::annexK);
    std::vector<uint16_t> quant(64);
    for (auto& q : quant) q = uint16_t(1 + random() % 4);
    writer.setQuant(0, quant);
    std::vector<std::vector<int64_t>> blocks;
    for (int b = 0; b < blocksX * blocksY; ++b) {
      int32_t coefficients[64] = {}, zero[64] = {};
      coefficients[0] = int32_t(random() % 200) - 100;
      for (int i = 0; i < 6; ++i) coefficients[random() % 64] = int32_t(random() % 60) - 30;
      if (round < 2) {  // a single coefficient at zig-zag 33 and 63
        std::fill(coefficients, coefficients + 64, 0);
        coefficients[kZigZag[round ? 63 : 33]] = 40;
      }
      std::vector<int64_t> dequantised(64);
      for (int k = 0; k < 64; ++k) dequantised[kZigZag[k]] = int64_t(coefficients[kZigZag[k]]) * quant[size_t(k)];
      blocks.push_back(dequantised);
      writer.block(1, coefficients);
      writer.block(2, zero);
      writer.block(3, zero);
    }
    imageData* image = open(writer.finish());
    ASSERT_EQ(image->loaded, 1);
    for (int by = 0; by < blocksY; ++by)
      for (int bx = 0; bx < blocksX; ++bx)
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) {
            double exact = 128 + ExactIDCT(blocks[size_t(by * blocksX + bx)].data(), x, y);
            exact = std::clamp(exact, 0.0, 255.0);
            uint32_t p = image->pixels[size_t((by * 8 + y) * 8 * blocksX + bx * 8 + x)];
            ASSERT_LE(std::abs(Channel(p, 16) - exact), 1.0) << round << " " << x << "," << y;
            ASSERT_EQ(Channel(p, 16), Channel(p, 8));
            ASSERT_EQ(Channel(p, 16), Channel(p, 0));
          }
  }
  // The rounds above placed single coefficients at zig-zag 33 and 63:
  EXPECT_EQ(kZigZag[33], 5 * 8 + 2);
  EXPECT_EQ(kZigZag[63], 7 * 8 + 7);
}

// The fixed colour conversion: R = Y + 1.402 (Cr - 128), G = Y - 0.34414
// (Cb - 128) - 0.71414 (Cr - 128), B = Y + 1.772 (Cb - 128), halves to even,
// clamped.
TEST_F(JpgReaderTest, ColourConversionRoundsHalvesToEven) {
  struct Case {
    int y, cb, cr;  // sample values after the transform
  } cases[] = {{100, 128, 128}, {100, 3, 253}, {101, 253, 3}, {0, 255, 255}, {255, 0, 0}, {77, 130, 120},
               {200, 188, 60}, {1, 128, 128}};
  for (const Case& c : cases) {
    // DC values of 8 * (sample - 128) give exactly the sample.
    JpgTestWriter writer(8, 8);
    int32_t y[64] = {8 * (c.y - 128)}, cb[64] = {8 * (c.cb - 128)}, cr[64] = {8 * (c.cr - 128)};
    writer.block(1, y);
    writer.block(2, cb);
    writer.block(3, cr);
    imageData* image = open(writer.finish());
    ASSERT_EQ(image->loaded, 1);
    auto round = [](double v) { return std::clamp(int(std::nearbyint(v)), 0, 255); };
    int r = round(c.y + 1.402 * (c.cr - 128));
    int g = round(c.y - 0.34414 * (c.cb - 128) - 0.71414 * (c.cr - 128));
    int b = round(c.y + 1.772 * (c.cb - 128));
    EXPECT_EQ(image->pixels[9], uint32_t(r << 16 | g << 8 | b)) << c.y << " " << c.cb << " " << c.cr;
    EXPECT_EQ(image->sourceBits, 24);
  }
  // 1.772 x (253 - 128) = 221.5 exactly: with Y 0, 221.5 goes to 222 (even),
  // with Y 1, 222.5 goes to 222 as well.
  for (int luma : {0, 1}) {
    JpgTestWriter writer(8, 8);
    int32_t y[64] = {8 * (luma - 128)}, cb[64] = {8 * 125}, cr[64] = {};
    writer.block(1, y);
    writer.block(2, cb);
    writer.block(3, cr);
    EXPECT_EQ(Channel(open(writer.finish())->pixels[0], 0), 222) << luma;
  }
}

// The conversion of every triple of samples is the exact one, rounded half
// to even and clamped.
TEST_F(JpgReaderTest, ColourConversionIsExactForEverySample) {
  auto rounded = [](int64_t numerator, int64_t denominator) {  // half to even
    int64_t q = numerator / denominator, r = numerator % denominator;
    if (r < 0) r += denominator, --q;
    if (2 * r > denominator || (2 * r == denominator && (q & 1))) ++q;
    return uint32_t(std::clamp<int64_t>(q, 0, 255));
  };
  int wrong = 0;
  for (int32_t cb = 0; cb < 256; ++cb)
    for (int32_t cr = 0; cr < 256; ++cr)
      for (int32_t y = 0; y < 256; ++y) {
        const uint32_t r = rounded(1000 * y + 1402 * (cr - 128), 1000);
        const uint32_t g = rounded(100000 * y - 34414 * (cb - 128) - 71414 * (cr - 128), 100000);
        const uint32_t b = rounded(1000 * y + 1772 * (cb - 128), 1000);
        if (ImageJPGColour(y, cb, cr) != (r << 16 | g << 8 | b) && ++wrong < 5)
          ADD_FAILURE() << y << " " << cb << " " << cr;
      }
  EXPECT_EQ(wrong, 0);
}

// The SSE2 code and the plain code (the one for other machines, also used
// for blocks whose intermediate values do not fit 16 bits) give the same
// pixels: encoded pictures of every sampling, every pair of chroma samples
// with luma of both parities, blocks of extreme coefficients, damaged files.
TEST_F(JpgReaderTest, PlainAndSse2CodesGiveTheSamePixels) {
  if (!ImageJPGUsePlainCode(false)) GTEST_SKIP() << "no SSE2 on this machine";
  struct sampling {
    int h1, v1;
  };
  for (sampling f : {sampling{1, 1}, sampling{2, 1}, sampling{1, 2}, sampling{2, 2}})
    for (int quality : {0, 30, 90, 100}) {
      SCOPED_TRACE(testing::Message() << f.h1 << "x" << f.v1 << " quality " << quality);
      jpgTestEncodeOptions options;
      options.h1 = f.h1;
      options.v1 = f.v1;
      options.quality = quality;
      options.restartInterval = quality == 30 ? 3 : 0;
      options.tables = quality == 100 ? jpgTestTables::full : jpgTestTables::annexK;
      expectCodesAlike(JpgTestEncode(Picture(61, 45, true), options));
    }
  {
    // Chroma sampled like luma, every pair; at half its resolution, every Cb
    // with some Cr values, among them those of the exact halves.
    for (int subsampled = 0; subsampled < 2; ++subsampled) {
      std::vector<int> reds;
      for (int cr = 0; cr < 256; cr += subsampled ? 8 : 1) reds.push_back(cr);
      if (subsampled) reds.insert(reds.end(), {3, 78, 178, 253});
      const int side = subsampled ? 16 : 8;
      JpgTestWriter writer(side * 256, side * int(reds.size()), 1 + subsampled, 1 + subsampled);
      for (int cr : reds)
        for (int cb = 0; cb < 256; ++cb) {
          int32_t y[64] = {8 * ((cb + cr) % 256 - 128), 3, 0, 0, 0, 0, 0, 0, 2};
          int32_t blue[64] = {8 * (cb - 128)}, red[64] = {8 * (cr - 128)};
          for (int b = 0; b < (subsampled ? 4 : 1); ++b) writer.block(1, y);
          writer.block(2, blue);
          writer.block(3, red);
        }
      expectCodesAlike(writer.finish());
    }
  }
  {
    // Dequantised coefficients up to the hold of +-8191 and past it.
    std::mt19937 random(11);
    JpgTestWriter writer(64, 64);
    writer.setTables(jpgTestTables::full);
    writer.setQuant(0, std::vector<uint16_t>(64, 9));
    for (int b = 0; b < 64; ++b) {
      int32_t y[64] = {}, zero[64] = {};
      const int count = 1 + int(random() % 64), range = b % 2 ? 1000 : 40;
      for (int i = 0; i < count; ++i) y[random() % 64] = int32_t(random() % uint32_t(2 * range)) - range;
      writer.block(1, y);
      writer.block(2, zero);
      writer.block(3, zero);
    }
    expectCodesAlike(writer.finish());
  }
  jpgTestEncodeOptions options;
  options.h1 = options.v1 = 2;
  options.restartInterval = 1;
  const std::string good = JpgTestEncode(Picture(40, 24, true), options);
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    std::string bad = good;
    for (int i = 0; i < 1 + int(random() % 4); ++i) bad[random() % bad.size()] = char(random());
    expectCodesAlike(bad);
  }
}

// The same on the level shots of a real game's map archive (4:4:4, 4:2:2
// and 4:2:0 files of another encoder), which all decode.
TEST_F(JpgReaderTest, PlainAndSse2CodesGiveTheSamePixelsOnRealPictures) {
  const std::string archive = "/usr/share/games/openarena/baseoa/pak1-maps.pk3";
  if (!ImageJPGUsePlainCode(false)) GTEST_SKIP() << "no SSE2 on this machine";
  if (!std::ifstream(archive)) GTEST_SKIP() << archive << " comes with openarena-081-maps (setup.sh)";
  auto output = [](const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[65536];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
      pclose(pipe);
    }
    return text;
  };
  std::istringstream names(output("unzip -Z1 " + archive + " 'levelshots/*.jpg'"));
  int files = 0;
  for (std::string name; std::getline(names, name); ++files) {
    SCOPED_TRACE(name);
    const std::string bytes = output("unzip -p " + archive + " '" + name + "'");
    EXPECT_EQ(openWith(false, bytes).loaded, 1);
    expectCodesAlike(bytes);
  }
  EXPECT_GT(files, 20);
}

// Pictures through the test encoder: 4:4:4, 4:2:2 and 4:2:0, odd sizes,
// restart intervals and tables that code every byte.
TEST_F(JpgReaderTest, EncodedPicturesDecodeCloseToTheSource) {
  struct Case {
    int width, height, h1, v1, quality, restart;
    jpgTestTables tables;
    double meanBound;
    int maxBound;
  } cases[] = {
      {64, 48, 1, 1, 0, 0, jpgTestTables::annexK, 0.8, 3},    {37, 29, 1, 1, 90, 0, jpgTestTables::annexK, 2.0, 20},
      {64, 48, 2, 1, 90, 0, jpgTestTables::annexK, 2.5, 40},  {50, 31, 2, 2, 90, 0, jpgTestTables::annexK, 3.0, 60},
      {64, 64, 2, 2, 75, 3, jpgTestTables::annexK, 4.5, 70},  {48, 40, 1, 1, 90, 1, jpgTestTables::full, 2.0, 20},
      {33, 17, 2, 1, 90, 5, jpgTestTables::full, 3.0, 60},    {17, 17, 2, 2, 90, 0, jpgTestTables::annexK, 5.0, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " sampling " << c.h1 << "x" << c.v1
                                    << " quality " << c.quality << " restart " << c.restart);
    jpgTestImage picture = Picture(c.width, c.height, true);
    jpgTestEncodeOptions options;
    options.h1 = c.h1;
    options.v1 = c.v1;
    options.quality = c.quality;
    options.restartInterval = c.restart;
    options.tables = c.tables;
    JpgTestWriter used(1, 1);
    imageData* image = open(JpgTestEncode(picture, options, &used));
    ASSERT_EQ(image->loaded, 1);
    ASSERT_EQ(image->width, c.width);
    ASSERT_EQ(image->height, c.height);
    difference d = Compare(image->pixels, picture.pixels);
    EXPECT_LE(d.mean, c.meanBound);
    EXPECT_LE(d.max, c.maxBound);
    // Against the exact decoding of the same coefficients: at most 1 level
    // off in a sample, which the colour conversion carries to at most 2 here.
    difference exact = Compare(image->pixels, ReferenceDecode(used));
    EXPECT_LE(exact.max, 2);
    EXPECT_LE(exact.mean, 0.02);
    for (uint32_t p : image->pixels) ASSERT_EQ(p >> 24, 0u);
  }
}

// A restart interval of 2 with markers after every second MCU resets the
// predictors there; a wrong byte where the marker is due ends decoding
// without the loaded flag, keeping the size and the pixels so far.
TEST_F(JpgReaderTest, RestartIntervals) {
  auto build = [](bool badMarker) {
    JpgTestWriter writer(32, 8);
    writer.setRestartInterval(2);
    int32_t zero[64] = {};
    for (int mcu = 0; mcu < 4; ++mcu) {
      if (mcu == 2) {
        if (badMarker) writer.rawBytes("\x12\x34");
        else writer.restartMarker(0);
      }
      int32_t y[64] = {8 * (10 + 20 * mcu)};
      writer.block(1, y);
      writer.block(2, zero);
      writer.block(3, zero);
    }
    return writer.finish();
  };
  imageData* image = open(build(false));
  ASSERT_EQ(image->loaded, 1);
  for (int mcu = 0; mcu < 4; ++mcu) EXPECT_EQ(Channel(image->pixels[size_t(mcu * 8)], 16), 138 + 20 * mcu);
  image = open(build(true));
  EXPECT_EQ(image->loaded, 0);
  EXPECT_EQ(image->error, 0);
  EXPECT_EQ(image->width, 32);
  EXPECT_EQ(Channel(image->pixels[8], 16), 158);
  EXPECT_EQ(image->pixels[16], 0u);
}

// A 4:2:0 picture of 17 x 17 uses 16 x 16 MCUs: four of them, the pixels past
// column and row 16 dropped.
TEST_F(JpgReaderTest, PartialMcusAreCut) {
  jpgTestImage flat{17, 17, std::vector<uint32_t>(17 * 17, 0x408060)};
  jpgTestEncodeOptions options;
  options.h1 = options.v1 = 2;
  imageData* image = open(JpgTestEncode(flat, options));
  ASSERT_EQ(image->loaded, 1);
  ASSERT_EQ(image->pixels.size(), 17u * 17u);
  EXPECT_LE(Compare(image->pixels, flat.pixels).max, 2);
}

// Replaces the body of the first segment with a marker code.
std::string Replace(const std::string& file, uint8_t code, const std::string& body) {
  size_t at = JpgTestFindMarker(file, code);
  size_t length = size_t(uint8_t(file[at + 2]) << 8 | uint8_t(file[at + 3]));
  std::string segment;
  segment += char(0xFF);
  segment += char(code);
  segment += char((body.size() + 2) >> 8);
  segment += char((body.size() + 2) & 0xFF);
  return file.substr(0, at) + segment + body + file.substr(at + 2 + length);
}

std::string Insert(const std::string& file, uint8_t before, const std::string& bytes) {
  size_t at = JpgTestFindMarker(file, before);
  return file.substr(0, at) + bytes + file.substr(at);
}

// Damaged and unsupported files: loaded or not, and what the record keeps.
TEST_F(JpgReaderTest, DamagedFilesTable) {
  jpgTestEncodeOptions options;
  options.restartInterval = 2;
  const std::string good = JpgTestEncode(Picture(40, 24, true), options);
  const size_t sos = JpgTestFindMarker(good, 0xDA);
  const size_t sof = JpgTestFindMarker(good, 0xC0);
  const std::string sofBody = good.substr(sof + 4, 17 - 2);
  auto sofWith = [&](size_t offset, char value) {
    std::string body = sofBody;
    body[offset] = value;
    return Replace(good, 0xC0, body);
  };
  std::string scanBody = good.substr(sos + 4, 10);
  auto sosWith = [&](size_t offset, char value) {
    std::string body = scanBody;
    body[offset] = value;
    return Replace(good, 0xDA, body);
  };
  std::string progressive = good;
  progressive[sof + 1] = char(0xC2);
  std::string arithmetic = good;
  arithmetic[sof + 1] = char(0xC9);
  arithmetic = Insert(arithmetic, 0xDA, std::string("\xFF\xCC\x00\x06\x00\x10\x01\x10", 8));

  // A greyscale frame and scan: one component.
  std::string grey = Replace(good, 0xC0, std::string("\x08\x00\x18\x00\x28\x01\x01\x11\x00", 9));
  grey = Replace(grey, 0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));

  // A place inside the entropy-coded data that does not split a 0xFF pair.
  size_t inData = sos + 30;
  while (uint8_t(good[inData - 1]) == 0xFF) ++inData;

  // Symbol 17 in a DC table that codes every byte: bit count above 16.
  JpgTestWriter bigSymbol(8, 8);
  bigSymbol.setTables(jpgTestTables::full);
  bigSymbol.rawBytes("\x11\x00\x00");

  struct Case {
    const char* what;
    std::string bytes;
    uint8_t loaded;
    int width;  // the size the record keeps
  } cases[] = {
      {"good", good, 1, 40},
      {"cut in the scan", good.substr(0, sos + 40), 1, 40},
      {"cut in the last byte", good.substr(0, good.size() - 3), 1, 40},
      {"no EOI", good.substr(0, good.size() - 2), 1, 40},
      {"cut in the tables", good.substr(0, JpgTestFindMarker(good, 0xC4) + 30), 0, 40},
      {"cut before the frame", good.substr(0, sof), 0, 0},
      {"cut in a length", good.substr(0, sof + 3), 0, 0},
      {"not a JPEG", "hello, this is text", 0, 0},
      {"empty", "", 0, 0},
      {"frame only", good.substr(0, JpgTestFindMarker(good, 0xC4)), 1, 40},
      {"progressive", progressive, 0, 0},
      {"arithmetic", arithmetic, 0, 0},
      {"greyscale", grey, 0, 40},
      {"component ids from 0", sofWith(6, 0), 0, 0},
      {"component id 6", sofWith(12, 6), 0, 0},
      {"quantisation id 4", sofWith(8, 4), 0, 0},
      {"sampling 0", sofWith(7, 0x01), 0, 40},
      {"sampling 3", sofWith(7, 0x31), 0, 40},
      {"huge frame", sofWith(1, char(0xFF)).replace(sof + 7, 2, "\xFF\xFF"), 0, 0},
      {"zero height", sofWith(2, 0), 0, 0},
      {"scan selector 4", sosWith(2, 0x40), 0, 40},
      {"scan AC selector 5", sosWith(4, 0x15), 0, 40},
      {"scan without component 3", sosWith(5, 4), 0, 40},
      {"scan in another order", sosWith(1, 2).replace(sos + 4 + 3, 1, "\x01"), 0, 40},
      {"DHT id 4", Replace(good, 0xC4, std::string("\x04", 1) + std::string(16, '\0')), 0, 40},
      {"DHT counts above 256", Replace(good, 0xC4, std::string("\x00", 1) + std::string(16, char(17)) + std::string(272, '\0')), 0, 40},
      {"DHT all-ones code", Replace(good, 0xC4, std::string("\x00\x02", 2) + std::string(15, '\0') + "\x00\x01"), 0, 40},
      {"DHT redefined", Insert(good, 0xDA, std::string("\xFF\xC4\x00\x14\x00\x01", 6) + std::string(16, '\0')), 0, 40},
      {"DHT body past its segment", Replace(good, 0xC4, std::string("\x00\x00\x05", 3) + std::string(14, '\0') + "\x01\x02"), 0, 40},
      {"DQT id 4", Insert(good, 0xC0, std::string("\xFF\xDB\x00\x43\x04", 5) + std::string(64, '\x01')), 0, 0},
      {"DQT short", Insert(good, 0xC0, std::string("\xFF\xDB\x00\x13\x00", 5) + std::string(16, '\x01')), 0, 0},
      {"segment length 0", Insert(good, 0xC0, std::string("\xFF\xE1\x00\x00", 4)), 0, 0},
      {"segment length 1", Insert(good, 0xC0, std::string("\xFF\xE1\x00\x01", 4)), 0, 0},
      {"DRI short", Insert(good, 0xDA, std::string("\xFF\xDD\x00\x03\x00", 5)), 0, 40},
      {"marker inside the data", good.substr(0, inData) + "\xFF\xC4" + good.substr(inData), 0, 40},
      {"EOI inside the data", good.substr(0, inData) + "\xFF\xD9" + good.substr(inData), 1, 40},
      {"DC symbol above 16", bigSymbol.finish(), 0, 8},
      {"fill bytes before markers", Insert(good, 0xC0, "\xFF\xFF\xFF"), 1, 40},
      {"comment and app segments", Insert(good, 0xC0, std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xFF\xFE\x00\x04hi", 24)), 1, 40},
  };
  for (const Case& c : cases) {
    imageData* image = open(c.bytes);
    EXPECT_EQ(image->loaded, c.loaded) << c.what;
    EXPECT_EQ(image->error, 0) << c.what;
    EXPECT_EQ(image->width, c.width) << c.what;
    EXPECT_EQ(image->pixels.size(), size_t(image->width) * size_t(image->height)) << c.what;
  }
}

// Every cut and thousands of damaged copies end without a fault, a hang or
// a huge allocation (the sanitizers watch).
TEST_F(JpgReaderTest, DamagedFilesNeverFault) {
  for (int variant = 0; variant < 3; ++variant) {
    jpgTestEncodeOptions options;
    options.h1 = variant == 0 ? 1 : 2;
    options.v1 = variant == 2 ? 2 : 1;
    options.restartInterval = variant;
    options.tables = variant == 1 ? jpgTestTables::full : jpgTestTables::annexK;
    const std::string good = JpgTestEncode(Picture(40, 24, true), options);
    for (size_t cut = 0; cut < good.size(); cut += 5) open(good.substr(0, cut));
    std::mt19937 random(uint32_t(77 + variant));
    for (int round = 0; round < 1500; ++round) {
      std::string bad = good;
      int flips = 1 + int(random() % 6);
      for (int i = 0; i < flips; ++i) bad[random() % bad.size()] = char(random());
      imageData* image = open(bad);
      EXPECT_EQ(image->error, 0);
      EXPECT_EQ(image->pixels.size(), size_t(image->width) * size_t(image->height));
    }
  }
}

// The dispatcher sends ".jpg" to this reader, and not ".jpeg".
TEST_F(JpgReaderTest, DispatchedByExtension) {
  jpgTestImage flat{8, 8, std::vector<uint32_t>(64, 0x808080)};
  std::string bytes = JpgTestEncode(flat, {});
  DataFileMemoryAdd("Bin\\Tex.JPG", BytesOf(bytes));
  DataFileMemoryAdd("Bin\\Tex.jpeg", BytesOf(bytes));
  imageData* image = nullptr;
  ImageOpen("Bin\\Tex.JPG", image);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->loaded, 1);
  EXPECT_EQ(image->pixels[0], 0x808080u);
  ImageFree(image);
  ImageOpen("Bin\\Tex.jpeg", image);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->loaded, 0);
  ImageFree(image);
  imageData* none = nullptr;
  ImageOpenJPG("Bin\\missing.jpg", none);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
