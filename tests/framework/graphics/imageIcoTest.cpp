#include <gtest/gtest.h>

#include "fwkImage.h"
#include "imageFixtures.h"
#include "imageReading.h"

namespace {

class ImageIcoTest : public ImageReadTest {};

// Entry of the given depth with a checkered mask (indexed entries use a
// palette of distinct colours).
IconEntry entry(int32_t width, int32_t height, int bits, uint32_t seed = 0) {
  IconEntry e;
  e.bits = bits;
  e.rows = FixtureColors(width, height, bits == 32);
  if (bits <= 8) {
    for (uint32_t i = 0; i < (1u << bits); ++i) e.palette.push_back((i * 0x0A0B0Cu + seed) & 0x00FFFFFF);
    for (uint32_t& v : e.rows.values) v = (v + seed) % (1u << bits);
  } else if (bits == 24) {
    for (uint32_t& v : e.rows.values) v = (v + seed) & 0x00FFFFFF;
  }
  for (int32_t i = 0; i < width * height; ++i) e.mask.push_back(uint8_t((i / width + i % width + seed) % 3 == 0));
  return e;
}

// What the reader gives for an entry: masked pixels alpha 0, others 0xFF;
// 32-bit entries keep their own alpha.
std::vector<uint32_t> expected(const IconEntry& e) {
  std::vector<uint32_t> pixels;
  for (size_t i = 0; i < e.rows.values.size(); ++i) {
    uint32_t v = e.rows.values[i];
    if (e.bits <= 8) v = e.palette[v];
    if (e.bits == 32) {
      pixels.push_back(v);
    } else {
      pixels.push_back((v & 0x00FFFFFF) | (e.mask[i] ? 0 : 0xFF000000));
    }
  }
  return pixels;
}

TEST_F(ImageIcoTest, EntriesAndRanges) {
  std::vector<IconEntry> entries = {entry(16, 16, 4), entry(8, 5, 8, 3), entry(7, 3, 24, 1), entry(6, 6, 32),
                                    entry(9, 2, 1, 1)};
  const std::string file = IcoBuild(entries);
  imageData* list = readEverywhere("i.ico", file);
  ASSERT_EQ(count(list), 5);
  int32_t index = 1;
  size_t k = 0;
  for (imageData* r = list; r; r = r->next, ++index, ++k) {
    EXPECT_EQ(r->loaded, 1);
    EXPECT_EQ(r->error, 0);
    EXPECT_EQ(r->entryIndex, index);
    EXPECT_EQ(r->sourceBits, entries[k].bits);
    EXPECT_EQ(r->width, entries[k].rows.width);
    EXPECT_EQ(r->height, entries[k].rows.height);
    EXPECT_EQ(r->pixels, expected(entries[k])) << "entry " << index;
  }
  ImageFree(list);

  list = readEverywhere("r.ico", file, 2, 2);
  ASSERT_EQ(count(list), 1);
  EXPECT_EQ(list->entryIndex, 2);
  EXPECT_EQ(list->pixels, expected(entries[1]));
  ImageFree(list);

  list = readEverywhere("r.cur", file, 4, 99);  // last past the count: up to the count
  ASSERT_EQ(count(list), 2);
  EXPECT_EQ(list->entryIndex, 4);
  EXPECT_EQ(list->next->entryIndex, 5);
  ImageFree(list);

  list = readEverywhere("r.ico", file, 6, 0);  // first past the count
  EXPECT_TRUE(isErrorPicture(list));
  EXPECT_EQ(count(list), 1);
  ImageFree(list);
}

TEST_F(ImageIcoTest, UnusableEntriesGiveErrorPicturesAndReadingGoesOn) {
  IconEntry png;
  png.rows = FixtureRows{16, 16, {}};
  png.png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, 'x');
  IconEntry flat = entry(4, 4, 24);
  IconEntry badBits = entry(4, 4, 24);
  std::string file = IcoBuild({entry(4, 4, 24), png, flat, badBits, entry(3, 3, 8)});
  // The fourth entry claims 3 bits per pixel; its height field is at +8 of
  // its header. Make the third entry zero rows high.
  auto entryOffset = [&](int n) {
    size_t at = 6 + 16 * size_t(n) + 12;
    return size_t(uint8_t(file[at])) | size_t(uint8_t(file[at + 1])) << 8;
  };
  file[entryOffset(3) + 14] = 3;
  file[entryOffset(2) + 8] = 1;  // height 1 div 2 = 0
  imageData* list = readEverywhere("m.ico", file);
  ASSERT_EQ(count(list), 5);
  imageData* r = list;
  EXPECT_FALSE(r->error);
  r = r->next;
  EXPECT_TRUE(isErrorPicture(r));
  EXPECT_EQ(r->entryIndex, 2);
  r = r->next;
  EXPECT_TRUE(isErrorPicture(r));
  r = r->next;
  EXPECT_TRUE(isErrorPicture(r));
  r = r->next;
  EXPECT_FALSE(r->error);
  EXPECT_EQ(r->entryIndex, 5);
  ImageFree(list);
}

TEST_F(ImageIcoTest, DamagedFiles) {
  std::string two = IcoBuild({entry(4, 4, 24), entry(4, 4, 8)});
  std::string pastEnd = two;
  pastEnd[6 + 16 + 12 + 3] = 0x40;  // second offset far past the end
  struct Case {
    const char* what;
    std::string bytes;
    int records;      // in the list afterwards
    int errorRecord;  // 1-based record holding the error picture
  } cases[] = {
      {"no entries", IcoBuild({}), 1, 1},
      {"short header", two.substr(0, 5), 1, 1},
      {"directory cut", two.substr(0, 6 + 20), 1, 1},
      {"second mask cut", two.substr(0, two.size() - 2), 2, 2},
      {"second offset past the end", pastEnd, 2, 2},
  };
  for (const Case& c : cases) {
    imageData* list = readEverywhere("d.ico", c.bytes);
    EXPECT_EQ(count(list), c.records) << c.what;
    imageData* r = list;
    for (int i = 1; i < c.errorRecord && r; ++i) r = r->next;
    EXPECT_TRUE(isErrorPicture(r)) << c.what;
    ImageFree(list);
  }
  // A damaged entry before the first wanted one turns the head into the
  // error picture.
  imageData* list = readEverywhere("s.ico", two.substr(0, 6 + 32 + 20), 2, 2);
  EXPECT_EQ(count(list), 1);
  EXPECT_TRUE(isErrorPicture(list));
  ImageFree(list);
}

class ImageIcoWriteTest : public ImageReadTest {};

TEST_F(ImageIcoWriteTest, CursorOffsetsAndRoundTrip) {
  start();
  imageData* list = nullptr;
  for (int i = 0; i < 2; ++i) {
    imageData* r = ImageAdd(list);
    r->width = r->height = 32;
    r->pixels = FixtureColors(32, 32, true).values;
  }
  ImageSave(folder.game() + "c.cur", list);
  std::string bytes = folder.read("game/c.cur");
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
  };
  EXPECT_EQ(uint8_t(bytes[2]), 2);
  EXPECT_EQ(uint8_t(bytes[4]), 2);
  EXPECT_EQ(u32(6 + 16 + 12), 6u + 32u + 40u + 4096u + 128u);
  EXPECT_EQ(bytes.size(), 6u + 32u + 2u * (40u + 4096u + 128u));
  imageData* back = nullptr;
  ImageOpen("c.cur", back);
  ASSERT_EQ(count(back), 2);
  EXPECT_EQ(back->pixels, list->pixels);
  ImageFree(back);
  ImageFree(list);

  // 24-bit and indexed records whose alpha came from a mask: pixels with
  // alpha 0 are masked and read back with alpha 0, the others with 0xFF.
  list = nullptr;
  imageData* r = ImageAdd(list);
  r->width = 5;
  r->height = 3;
  r->sourceBits = 24;
  r->maskAlpha = 1;
  r->pixels = FixtureColors(5, 3, true).values;
  r->pixels[0] &= 0x00FFFFFF;
  r = ImageAdd(list);
  r->width = 2;
  r->height = 2;
  r->sourceBits = 4;
  r->maskAlpha = 1;
  for (int i = 0; i < 16; ++i) r->palette[i] = uint32_t(i) * 0x111111u;
  r->pixels = {0xFF222222, 0x00333333, 0x80FFFFFF, 0x01000000};
  ImageSave(folder.game() + "i.ico", list);
  EXPECT_EQ(uint8_t(folder.read("game/i.ico")[2]), 1);
  back = nullptr;
  ImageOpen("i.ico", back);
  ASSERT_EQ(count(back), 2);
  std::vector<uint32_t> first;
  for (uint32_t p : list->pixels) first.push_back((p & 0x00FFFFFF) | ((p >> 24) ? 0xFF000000 : 0));
  EXPECT_EQ(back->pixels, first);
  EXPECT_EQ(back->next->pixels, (std::vector<uint32_t>{0xFF222222, 0x00333333, 0xFFFFFFFF, 0xFF000000}));
  // What was read from the masks is marked so.
  EXPECT_EQ(back->maskAlpha, 1);
  EXPECT_EQ(back->next->maskAlpha, 1);
  ImageFree(back);

  // A 24-bit record without alpha (as a bitmap gives it, alpha 0 throughout)
  // is written with no pixel masked: it reads back opaque.
  imageData* plain = nullptr;
  imageData* p = ImageAdd(plain);
  p->width = 3;
  p->height = 2;
  p->sourceBits = 24;
  p->pixels = {0x00112233, 0x00445566, 0x00778899, 0x00000000, 0x00FFFFFF, 0x00ABCDEF};
  ImageSave(folder.game() + "plain.ico", plain);
  back = nullptr;
  ImageOpen("plain.ico", back);
  ASSERT_EQ(count(back), 1);
  for (size_t i = 0; i < p->pixels.size(); ++i) EXPECT_EQ(back->pixels[i], p->pixels[i] | 0xFF000000u) << i;
  ImageFree(back);
  ImageFree(plain);

  // A record of a depth with no rows to write makes no file at all.
  list->sourceBits = 12;
  ImageSave(folder.game() + "bad.ico", list);
  EXPECT_FALSE(folder.exists("game/bad.ico"));
  ImageFree(list);
}

class ImageAniTest : public ImageReadTest {};

TEST_F(ImageAniTest, FramesAndEntryIndices) {
  std::vector<IconEntry> first = {entry(4, 4, 24), entry(3, 2, 8, 2)};
  std::vector<IconEntry> second = {entry(5, 5, 32)};
  const std::string file = AniBuild({IcoBuild(first), IcoBuild(second)});
  imageData* list = readEverywhere("w.ani", file);
  ASSERT_EQ(count(list), 3);
  EXPECT_EQ(list->entryIndex, 1);
  EXPECT_EQ(list->pixels, expected(first[0]));
  EXPECT_EQ(list->next->entryIndex, 1);
  EXPECT_EQ(list->next->pixels, expected(first[1]));
  EXPECT_EQ(list->next->next->entryIndex, 2);
  EXPECT_EQ(list->next->next->pixels, expected(second[0]));
  ImageFree(list);
}

TEST_F(ImageAniTest, DamagedFiles) {
  const std::string icon = IcoBuild({entry(4, 4, 24)});
  const std::string good = AniBuild({icon, icon});
  // Sizes of the chunks as the writer laid them out.
  const size_t firstIcon = good.find("icon");
  const size_t secondIcon = good.find("icon", firstIcon + 4);
  std::string hugeSkip = good;
  const size_t anih = good.find("anih");
  hugeSkip[anih + 7] = char(0xFF);  // skip far past the end: the walk stops
  std::string backwards = good;
  backwards[anih + 4] = backwards[anih + 5] = backwards[anih + 6] = backwards[anih + 7] = char(0xFF);
  std::string overrun = good;
  overrun[firstIcon + 4] = 4;  // the images run past their chunk
  overrun[firstIcon + 5] = overrun[firstIcon + 6] = overrun[firstIcon + 7] = 0;
  struct Case {
    const char* what;
    std::string bytes;
    int records;
    bool headError;
  } cases[] = {
      {"not RIFF", "RIFX" + good.substr(4), 1, true},
      {"cut in the second image", good.substr(0, secondIcon + 8 + 6 + 16 + 30), 2, false},
      {"cut between chunks", good.substr(0, secondIcon), 1, false},
      {"skip past the end", hugeSkip, 1, false},
      {"size that would wrap", backwards, 1, false},
      {"images past their chunk", overrun, 2, false},
  };
  for (const Case& c : cases) {
    imageData* list = readEverywhere("d.ani", c.bytes);
    EXPECT_EQ(count(list), c.records) << c.what;
    EXPECT_EQ(isErrorPicture(list), c.headError) << c.what;
    ImageFree(list);
  }
  imageData* list = readEverywhere("c.ani", good.substr(0, secondIcon + 8 + 6 + 16 + 30));
  ASSERT_EQ(count(list), 2);
  EXPECT_TRUE(isErrorPicture(list->next));
  ImageFree(list);
}

}  // namespace
