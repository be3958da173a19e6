// Every reader on damaged copies of a good file: each byte replaced by a few
// values, and the file cut at many lengths. Nothing may read outside the data
// (the sanitizers watch), hang, or ask for memory the file does not justify;
// every result is a list whose records are consistent.
#include <gtest/gtest.h>

#include "fwkImage.h"
#include "imageFixtures.h"
#include "imageReading.h"

namespace {

class ImageDamageTest : public ImageReadTest {
 protected:
  void sweep(const std::string& name, const std::string& file) {
    start();
    auto readOnce = [&](const std::string& bytes) {
      DataFileMemoryAdd(name, utilArrayByte(bytes.begin(), bytes.end()));
      imageData* list = nullptr;
      ImageOpen(name, list);
      DataFileMemoryFree(name);
      for (const imageData* r = list; r; r = r->next)
        ASSERT_EQ(r->pixels.size(), size_t(int64_t(r->width) * r->height)) << name;
      ImageFree(list);
    };
    for (size_t at = 0; at < file.size(); ++at)
      for (uint8_t value : {uint8_t(0xFF), uint8_t(0x00), uint8_t(0x7F), uint8_t(0x80)}) {
        std::string bytes = file;
        bytes[at] = char(value);
        readOnce(bytes);
      }
    for (size_t length = 0; length < file.size(); ++length) readOnce(file.substr(0, length));
  }
};

IconEntry smallIcon(int bits) {
  IconEntry e;
  e.bits = bits;
  e.rows = FixtureColors(3, 2);
  if (bits <= 8) {
    for (uint32_t& v : e.rows.values) v %= (1u << bits);
    e.palette = {0x112233, 0x445566};
  }
  e.mask = {1, 0, 0, 1, 0, 1};
  return e;
}

TEST_F(ImageDamageTest, Bitmap) {
  BmpOptions options;
  options.bits = 8;
  options.colorsUsed = 4;
  FixtureRows rows{3, 2, {0, 1, 2, 3, 2, 1}};
  sweep("d.bmp", BmpBuild(rows, options));
  BmpOptions fields;
  fields.bits = 16;
  fields.compression = 3;
  fields.masks[0] = 0xF800;
  fields.masks[1] = 0x07E0;
  fields.masks[2] = 0x001F;
  sweep("f.bmp", BmpBuild(FixtureRows{2, 2, {1, 2, 3, 4}}, fields));
}

TEST_F(ImageDamageTest, Tga) {
  TgaOptions options;
  options.type = 10;
  options.rle = true;
  options.id = "ID";
  FixtureRows rows = FixtureColors(4, 3);
  rows.values[1] = rows.values[2] = rows.values[3];
  sweep("d.tga", TgaBuild(rows, options));
}

TEST_F(ImageDamageTest, IconsAndCursors) {
  sweep("d.ico", IcoBuild({smallIcon(1), smallIcon(24), smallIcon(32)}));
}

TEST_F(ImageDamageTest, AnimatedCursor) {
  const std::string icon = IcoBuild({smallIcon(4)});
  sweep("d.ani", AniBuild({icon, icon}));
}

TEST_F(ImageDamageTest, Pcx) {
  PcxOptions options;
  options.planes = 3;
  sweep("d.pcx", PcxBuild(3, 2, options, {std::string("\x01\x02\x03\x00\x04\x05\x06\x00\x07\x08\x09\x00", 12),
                                          std::string(12, '\xC5')}));
  PcxOptions indexed;
  sweep("e.pcx", PcxBuild(2, 2, indexed, {std::string("\x01\x02", 2), std::string("\xC1\xC1", 2)}));
}

}  // namespace
