/*
 * Builds mat files byte by byte, feeds them to the readers and checks pixels, entry names, log
 * messages and return codes. Two layers are covered: MatOpen, MatOpenRaw and MatOpenRawEmbedded
 * read data files, while MatDirectOpen and MatDirectSave work on raw file ids at their current
 * position. A matRaw still holds runs, and MatRawToData expands it into the one-byte-per-pixel
 * matData. The fixture starts and stops the core around each test.
 */
#include <gtest/gtest.h>

#include "fwkDataFile.h"
#include "fwkLog.h"
#include "fwkMat.h"
#include "platform.h"
#include "testSupport.h"

namespace {

// The folder member is constructed before SetUp and destroyed after TearDown, so the directories
// exist from core start to core stop.
class MatTest : public testing::Test {
 protected:
  void SetUp() override { CoreStart(); }
  void TearDown() override {
    // -1 lifts a write limit that a test left behind, so it can't reach the core's shutdown or the
    // next test.
    PlatformTestFailWritesAfter(-1);
    CoreStop();
  }
  std::string log() const { return FileText(folder.dataFolder() + "results.log"); }
  matData load(const std::string& bytes) {
    DataFileMemoryAdd("m.mat", utilArrayByte(bytes.begin(), bytes.end()));
    matData map = MatOpen("m.mat");
    DataFileMemoryFree("m.mat");
    return map;
  }
  // Each call overwrites the same raw.bin. The caller owns the returned id and closes it before
  // the next call.
  rawFileId rawWith(const std::string& bytes) {
    folder.write("game/raw.bin", bytes);
    return DataFileRawOpen(folder.game() + "raw.bin");
  }
  TestFolder folder;
};

TEST_F(MatTest, ReadsAndExpands) {
  matData map = load(MatBuild(3, 2, {{0xFF00FF, "Walk"}, {7, ""}}, {{2, 1}, {3, 0}, {1, 1}}));
  ASSERT_TRUE(MatDataIsValid(map));
  EXPECT_EQ(map.width, 3);
  EXPECT_EQ(map.height, 2);
  ASSERT_EQ(map.entries.size(), 2u);
  EXPECT_EQ(map.entries[0].name, "Walk");
  EXPECT_EQ(map.entries[0].color, 0xFF00FFu);
  EXPECT_EQ(map.entries[1].name, "");
  EXPECT_EQ(map.pixels, (std::vector<uint8_t>{1, 1, 0, 0, 0, 1}));  // a run crosses the row end
  EXPECT_EQ(MatGetEntryName(map, 2, 0), "Walk");
  // Entry 1 really has an empty name. The calls below give the same answer for being outside:
  // without a check of x, (3, 0) would land on offset 3, the first pixel of the next row, and
  // return "Walk".
  EXPECT_EQ(MatGetEntryName(map, 0, 0), "");
  EXPECT_EQ(MatGetEntryName(map, 3, 0), "");
  EXPECT_EQ(MatGetEntryName(map, -1, 0), "");
  EXPECT_EQ(MatGetEntryName(map, 0, 2), "");

  // Runs past the last row are accepted and dropped.
  map = load(MatBuild(2, 2, {{1, "A"}}, {{10, 0}}));
  ASSERT_TRUE(MatDataIsValid(map));
  EXPECT_EQ(map.pixels.size(), 4u);

  matRaw raw = MatOpenRaw("missing.mat");
  EXPECT_FALSE(MatRawIsValid(raw));
  EXPECT_NE(log().find("Error: MatOpenRaw - Unable to open \"missing.mat\"."), std::string::npos);
}

// One damaged file per message, through both file layers.
TEST_F(MatTest, DamagedFilesGiveTheirMessage) {
  const std::string good = MatBuild(2, 1, {{5, "AB"}, {6, "C"}}, {{1, 0}, {1, 1}});
  auto withByte = [&](size_t at, uint8_t value) {
    std::string bytes = good;
    bytes[at] = char(value);
    return bytes;
  };
  // Stores the low byte first, so 70000 becomes 70 11 01 00 in hex. The cast to unsigned makes the
  // shift independent of the sign, and -1 becomes four bytes of FF.
  auto withI32 = [&](size_t at, int32_t value) {
    std::string bytes = good;
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(uint32_t(value) >> (8 * i));
    return bytes;
  };
  // Offsets: magic 0, versions 3 and 4, width 5, height 9, count 13, entry 1
  // at 14 (colour, length 18, name 19), entry 2 at 21, runs at 27.
  struct Case {
    // A cut ends inside or just before the field its message names: 23 bytes leave two of entry
    // 2's four colour bytes, 28 leave half of the first run length. The 16384 x 8192 case passes
    // both side limits and fails on its area, 134217728 pixels.
    std::string bytes;
    const char* message;
  } cases[] = {
      {"MA", "Unable to read mat header."},
      {"mat" + good.substr(3), "Unrecognized mat header."},
      {"MAT", "Unable to read mat major version."},
      {withByte(3, 2), "Unsupported mat major version \"2\"."},
      {good.substr(0, 4), "Unable to read mat minor version."},
      {withByte(4, 1), "Unsupported mat minor version \"1\"."},
      {good.substr(0, 7), "Unable to read mat width."},
      {withI32(5, 0), "No mat width."},
      {withI32(5, -1), "No mat width."},
      {withI32(5, 16385),
       "Mat width \"16385\" is outside the supported size (sides up to 16384, 67108864 pixels)."},
      {withI32(5, 70000),
       "Mat width \"70000\" is outside the supported size (sides up to 16384, 67108864 pixels)."},
      {good.substr(0, 11), "Unable to read mat height."},
      {withI32(9, 0), "No mat height."},
      {withI32(9, -4), "No mat height."},
      {withI32(5, 16384).substr(0, 9) + ByteWriter().i32(8192).data() + good.substr(13),
       "Mat size \"16384 x 8192\" is outside the supported size (sides up to 16384, 67108864 pixels)."},
      {withI32(9, 16385), "Mat size \"2 x 16385\" is outside the supported size (sides up to 16384, 67108864 pixels)."},
      {good.substr(0, 13), "Unable to read mat entry count."},
      {withByte(13, 0), "No mat entries."},
      {good.substr(0, 23), "Unable to read mat color for entry \"2\"."},
      {good.substr(0, 18), "Unable to read mat name length for entry \"1\"."},
      {good.substr(0, 20), "Unable to read mat name for entry \"1\"."},
      {good.substr(0, 28), "Unable to read mat run length."},
      {good.substr(0, 29), "Unable to read mat run index."},
      {withByte(29, 2), "Invalid mat run index \"2\"."},
  };
  for (const Case& c : cases) {
    matData map = load(c.bytes);
    EXPECT_FALSE(MatDataIsValid(map)) << c.message;
    EXPECT_TRUE(map.entries.empty() && map.pixels.empty() && map.width == 0) << c.message;
    EXPECT_NE(log().find(std::string("Error: MatOpenRawEmbedded - ") + c.message), std::string::npos) << c.message;

    rawFileId raw = rawWith(c.bytes);
    ASSERT_NE(raw, 0);
    map = MatDirectOpen(raw);
    DataFileRawClose(raw);
    EXPECT_FALSE(MatDataIsValid(map)) << c.message;
    EXPECT_NE(log().find(std::string("Error: MatDirectOpen - ") + c.message), std::string::npos) << c.message;
  }
  EXPECT_TRUE(MatDataIsValid(load(good)));
}

// A map between other bytes reads back and leaves the file right after it.
TEST_F(MatTest, EmbeddedMapsLeaveThePositionAfterThem) {
  matData map;
  map.width = 3;
  map.height = 2;
  map.entries = {{"One", 1}, {"Two", 2}};
  map.pixels = {0, 0, 0, 0, 0, 0};
  rawFileId out = DataFileRawCreate(folder.game() + "save.bin");
  ASSERT_NE(out, 0);
  DataFileRawWrite(out, "HEAD", 4);
  // 3 is the result of a complete save. The next test expects 1 for a refused map and 2 for a
  // failed write.
  EXPECT_EQ(MatDirectSave(out, map), 3);
  DataFileRawWrite(out, "TAIL", 4);
  DataFileRawClose(out);
  // Behind HEAD come 5 bytes of magic and versions, 8 of size, 1 of count and 8 per entry (colour
  // 4, length 1, name 3), so the runs start 30 bytes into the map.
  const std::string bytes = folder.read("game/save.bin");
  // The whole map is one run {6, 0}.
  EXPECT_EQ(bytes.substr(4, bytes.size() - 8).substr(5 + 8 + 1 + 8 + 8), std::string("\x06\x00\x00", 3));

  rawFileId in = DataFileRawOpen(folder.game() + "save.bin");
  char head[4], tail[4];
  DataFileRawRead(in, head, 4);
  matData back = MatDirectOpen(in);
  // The reader has to stop once 3 x 2 pixels are filled. Trying one more run would swallow "TAI"
  // as a length and an index.
  ASSERT_EQ(DataFileRawRead(in, tail, 4), 1);
  DataFileRawClose(in);
  EXPECT_EQ(std::string(tail, 4), "TAIL");
  EXPECT_EQ(back.pixels, map.pixels);
  EXPECT_EQ(back.entries[1].name, "Two");
  EXPECT_EQ(back.entries[1].color, 2u);

  dataFileId data = DataFileOpen("save.bin");
  DataFileRead(data, head, 4);
  matRaw raw = MatOpenRawEmbedded(data);
  EXPECT_TRUE(MatRawIsValid(raw));
  EXPECT_EQ(DataFileGetPosition(data), int32_t(bytes.size()) - 4);
  DataFileClose(data);
  EXPECT_EQ(MatRawToData(raw).pixels, map.pixels);
}

TEST_F(MatTest, WriterSplitsLongRunsAndRefusesUnreadableMaps) {
  matData map;
  map.width = 700;
  map.height = 100;
  map.entries = {{"Fog", 0x80000000}};
  map.pixels.assign(70000, 0);
  rawFileId out = DataFileRawCreate(folder.game() + "long.mat");
  EXPECT_EQ(MatDirectSave(out, map), 3);
  DataFileRawClose(out);
  const std::string bytes = folder.read("game/long.mat");
  const std::string runs = bytes.substr(5 + 8 + 1 + 4 + 1 + 3);
  EXPECT_EQ(runs, std::string("\xFF\xFF\x00\x71\x11\x00", 6));  // 65535 and 4465
  EXPECT_EQ(load(bytes).pixels.size(), 70000u);

  matData tooMany = map;
  // Each copy breaks one rule: the entry count is a single byte and can't hold 256, index 1 needs
  // a second entry, and 10 pixels don't fill 700 x 100.
  tooMany.entries.assign(256, matEntry{"x", 0});
  matData badIndex = map;
  badIndex.pixels[123] = 1;
  matData shortPixels = map;
  shortPixels.pixels.resize(10);
  // Sizes its reader refuses: one side too long, or too many pixels.
  matData tooWide = map;
  tooWide.width = 70000;
  tooWide.height = 1;
  tooWide.pixels.assign(70000, 0);
  matData tooLarge = map;
  // 16384 x 4096 is exactly the limit of 67108864 pixels. One more row exceeds it while both sides
  // stay legal.
  tooLarge.width = 16384;
  tooLarge.height = 4097;
  tooLarge.pixels.assign(size_t(16384) * 4097, 0);
  for (const matData* bad : {&tooMany, &badIndex, &shortPixels, &tooWide, &tooLarge}) {
    out = DataFileRawCreate(folder.game() + "bad.mat");
    EXPECT_EQ(MatDirectSave(out, *bad), 1);
    // A size of 0 shows that the map is checked before the first byte is written.
    EXPECT_EQ(DataFileRawGetSize(out), 0);
    DataFileRawClose(out);
  }
  EXPECT_NE(log().find("Error: MatDirectSave - "), std::string::npos);
  EXPECT_EQ(MatDirectSave(out, matData{}), 1);

  // A failed write at any step returns 2.
  map.width = 2;
  map.height = 2;
  map.pixels = {0, 0, 0, 0};
  // The map now takes 25 bytes and each budget runs out before its end: 0 fails on the magic, 3 on
  // the versions, 13 on the entry count, 17 within the colour, 20 within the name "Fog" and 22 on
  // the run.
  for (int64_t budget : {0, 3, 5, 9, 13, 14, 17, 18, 20, 22}) {
    out = DataFileRawCreate(folder.game() + "fail.mat");
    PlatformTestFailWritesAfter(budget);
    EXPECT_EQ(MatDirectSave(out, map), 2) << budget;
    PlatformTestFailWritesAfter(-1);
    DataFileRawClose(out);
  }
}

TEST_F(MatTest, HelpersOnMapsBuiltInCode) {
  matData map;
  EXPECT_FALSE(MatDataIsValid(map));
  map.width = 2;
  map.height = 2;
  map.entries = {{"A", 1}};
  map.pixels = {0, 5};  // too few pixels, and an index past the entries
  // (1, 0) finds index 5 where one entry exists, and (0, 1) needs offset 1 * 2 + 0 = 2 in an array
  // of two. Neither may read past the end.
  EXPECT_EQ(MatGetEntryName(map, 1, 0), "");
  EXPECT_EQ(MatGetEntryName(map, 0, 1), "");
  map.pixels = {0, 5, 0, 0};
  EXPECT_EQ(MatGetEntryName(map, 1, 0), "");
  EXPECT_EQ(MatGetEntryName(map, 0, 1), "A");
  MatDataClear(map);
  EXPECT_EQ(map.width, 0);
  EXPECT_TRUE(map.entries.empty());

  matRaw raw;
  // The product of the sides is +1, so a check of the area alone would let this through.
  // MatRawIsValid does accept it; the refusal comes from MatRawToData.
  raw.width = -1;
  raw.height = -1;
  raw.entries = {{"A", 1}};
  raw.runs = {{5, 0}};
  EXPECT_TRUE(MatRawIsValid(raw));
  EXPECT_FALSE(MatDataIsValid(MatRawToData(raw)));  // refused, not 1 pixel walked out of bounds
  MatRawClear(raw);
  EXPECT_FALSE(MatRawIsValid(raw));
}

}  // namespace

namespace {

// Any byte damaged or the file cut anywhere: either the empty map or a map
// whose pixels all index its entries.
TEST_F(MatTest, DamagedBytesAreSafe) {
  const std::string good = MatBuild(5, 3, {{5, "AB"}, {6, "C"}, {7, ""}}, {{4, 0}, {6, 2}, {5, 1}});
  auto check = [&](const std::string& bytes) {
    matData map = load(bytes);
    if (!MatDataIsValid(map)) return;
    ASSERT_EQ(map.pixels.size(), size_t(int64_t(map.width) * map.height));
    for (uint8_t p : map.pixels) ASSERT_LT(p, map.entries.size());
  };
  // The four values are the edges of a signed and an unsigned byte. In the top byte of the width,
  // for instance, 0x80 makes the number negative and 0x7F makes it huge.
  for (size_t at = 0; at < good.size(); ++at)
    for (uint8_t value : {uint8_t(0), uint8_t(0x7F), uint8_t(0x80), uint8_t(0xFF)}) {
      std::string bytes = good;
      bytes[at] = char(value);
      check(bytes);
    }
  for (size_t length = 0; length < good.size(); ++length) check(good.substr(0, length));
}

}  // namespace
