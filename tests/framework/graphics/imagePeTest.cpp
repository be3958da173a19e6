#include <gtest/gtest.h>

#include "fwkImage.h"
#include "imageFixtures.h"
#include "imageReading.h"

namespace {

class ImagePeTest : public ImageReadTest {
 protected:
  IconEntry icon(int32_t width, int32_t height, int bits) {
    IconEntry e;
    e.bits = bits;
    e.rows = FixtureColors(width, height, bits == 32);
    if (bits == 24)
      for (uint32_t& v : e.rows.values) v &= 0x00FFFFFF;
    return e;
  }
  // Unmasked entries read with alpha 0xFF (24 bits) or their own (32 bits).
  static std::vector<uint32_t> pixelsOf(const IconEntry& e) {
    std::vector<uint32_t> out;
    for (uint32_t v : e.rows.values) out.push_back(e.bits == 32 ? v : v | 0xFF000000);
    return out;
  }
  imageData* open(const std::string& bytes, const std::string& name = "icons.dll") {
    start();
    folder.write("game/" + name, bytes);
    imageData* list = nullptr;
    ImageOpen(folder.game() + name, list);
    return list;
  }
};

// A named group of two icons, a group by id, and a lone icon: groups come
// first (names before ids), then the icons no group covers.
TEST_F(ImagePeTest, GroupsThenLoneIcons) {
  IconEntry a = icon(16, 16, 32), b = icon(8, 8, 24), c = icon(4, 6, 24), lone = icon(5, 3, 32);
  const std::string file = PeBuild({
      {14, "", 1, PeIconGroup({c}, {3})},
      {14, "MAINICON", 0, PeIconGroup({a, b}, {1, 2})},
      {3, "", 1, IconImageBytes(a)},
      {3, "", 2, IconImageBytes(b)},
      {3, "", 3, IconImageBytes(c)},
      {3, "", 9, IconImageBytes(lone)},
      {16, "", 1, "version resource, not an icon"},
  });
  imageData* list = open(file);
  ASSERT_EQ(count(list), 4);
  imageData* r = list;
  EXPECT_EQ(r->loaded, 1);
  EXPECT_EQ(r->entryIndex, 1);
  EXPECT_EQ(r->pixels, pixelsOf(a));
  r = r->next;
  EXPECT_EQ(r->entryIndex, 2);
  EXPECT_EQ(r->pixels, pixelsOf(b));
  r = r->next;
  EXPECT_EQ(r->width, 4);
  EXPECT_EQ(r->height, 6);
  EXPECT_EQ(r->pixels, pixelsOf(c));
  r = r->next;
  EXPECT_EQ(r->width, 5);
  EXPECT_EQ(r->pixels, pixelsOf(lone));
  EXPECT_EQ(r->previous->previous->previous, list);
  ImageFree(list);

  // The head is a real picture, so the file can become a texture.
  imageData* exe = open(file, "game.exe");
  EXPECT_EQ(exe->loaded, 1);
  EXPECT_EQ(exe->error, 0);
  ImageFree(exe);
}

TEST_F(ImagePeTest, FilesWithoutIconsAndBrokenFiles) {
  imageData* list = open(PeBuild({{16, "", 1, "no icons"}}));
  EXPECT_EQ(count(list), 1);
  EXPECT_EQ(list->loaded, 0);
  ImageFree(list);

  list = open("MZ this is not an executable");
  EXPECT_TRUE(isErrorPicture(list));
  ImageFree(list);

  start();
  list = nullptr;
  ImageOpen(folder.game() + "missing.dll", list);
  EXPECT_TRUE(isErrorPicture(list));
  ImageFree(list);

  // A group that names an icon the file does not hold reads what is there
  // and adds nothing it cannot read.
  IconEntry a = icon(4, 4, 24);
  list = open(PeBuild({{14, "", 1, PeIconGroup({a}, {7})}}));
  EXPECT_EQ(count(list), 1);
  ImageFree(list);
}

// Any byte of the file damaged: no read outside the data (the sanitizers
// watch), no hang.
TEST_F(ImagePeTest, DamagedBytesAreSafe) {
  IconEntry a = icon(4, 4, 24);
  const std::string file = PeBuild({{14, "GROUP", 0, PeIconGroup({a, a}, {1, 1})},
                                    {3, "", 1, IconImageBytes(a)},
                                    {3, "LONE", 0, IconImageBytes(a)}});
  for (size_t at = 0; at < file.size(); at += (at < 0x200 ? 1 : 7)) {
    for (uint8_t value : {uint8_t(0xFF), uint8_t(0x00), uint8_t(0x80)}) {
      std::string bytes = file;
      bytes[at] = char(value);
      imageData* list = open(bytes);
      EXPECT_NE(list, nullptr);
      ImageFree(list);
    }
  }
  for (size_t length = 0; length < file.size(); length += 13) {
    imageData* list = open(file.substr(0, length));
    EXPECT_NE(list, nullptr);
    ImageFree(list);
  }
}

}  // namespace
