// Writers of small image files for the image, map-image and texture tests:
// bitmaps, TGA, icons and cursors, animated cursors, PCX, executables with
// icon resources. Each returns the file's bytes. The writers store the values
// they are given as they are (palette indices, 16-bit values, colours), so a
// test states its expected pixels itself and the writer never shares code
// with the reader under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Rows from the top down; what a value means depends on the bit count:
// palette index (8 bits or fewer), raw 16-bit value, or 0xAARRGGBB.
struct FixtureRows {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> values;
};

// Deterministic test colours (alpha 0 unless withAlpha).
FixtureRows FixtureColors(int32_t width, int32_t height, bool withAlpha = false);

// Bottom-up rows, each padded to 4 bytes, as bitmaps and icons store them.
std::string FixtureDibRows(const FixtureRows& rows, int32_t bits);

struct BmpOptions {
  int32_t bits = 24;
  uint32_t compression = 0;
  uint32_t masks[3] = {0, 0, 0};  // written after the 40-byte header when compression is 3
  bool topDown = false;           // stores a negative height
  uint32_t infoSize = 40;         // larger headers are padded with zeros
  uint32_t colorsUsed = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB; 2^bits entries (or colorsUsed) written
};
std::string BmpBuild(const FixtureRows& rows, const BmpOptions& options);

struct TgaOptions {
  uint8_t type = 2;
  int32_t depth = 24;
  uint8_t descriptor = 0;  // 0x20: first row is the top row
  std::string id;
  uint8_t mapType = 0;
  uint16_t mapLength = 0;
  uint8_t mapEntryBits = 0;
  bool rle = false;  // type 10: packs runs of equal pixels
};
std::string TgaBuild(const FixtureRows& rows, const TgaOptions& options);

// One icon or cursor entry: a bitmap with its AND mask (1 = transparent, top
// row first), or PNG bytes stored as they are.
struct IconEntry {
  FixtureRows rows;
  int32_t bits = 24;
  std::vector<uint32_t> palette;
  std::vector<uint8_t> mask;  // width * height values 0/1; empty = nothing masked
  std::string png;            // when set, the entry is these bytes
};
// The entry as stored in an icon file: header, palette, colour rows, mask.
std::string IconImageBytes(const IconEntry& entry);
std::string IcoBuild(const std::vector<IconEntry>& entries, uint16_t type = 1);

// An animated cursor: "RIFF" "ACON", an "anih" chunk, then a "LIST" "fram"
// holding one "icon" chunk per icon file.
std::string AniBuild(const std::vector<std::string>& iconFiles);

struct PcxOptions {
  uint8_t version = 5;
  uint8_t bits = 8;
  uint8_t planes = 1;
  uint16_t bytesPerLine = 0;  // 0: the width in bytes, rounded up to even
  bool paletteMarker = true;  // 8-bit files: the 12 and 768 palette bytes at the end
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  int32_t xmin = 0, ymin = 0;
};
// lines: planes x bytesPerLine raw bytes per row, top row first.
std::string PcxBuild(int32_t width, int32_t height, const PcxOptions& options,
                     const std::vector<std::string>& lines);

// Resources of an executable: a type, a text name or a numeric id, the data.
struct PeResource {
  uint32_t type = 0;
  std::string name;  // empty: use id
  uint16_t id = 0;
  std::string data;
};
// The group resource (type 14) for icons stored under the given ids.
std::string PeIconGroup(const std::vector<IconEntry>& entries, const std::vector<uint16_t>& ids);
// A minimal 32-bit PE file with one ".rsrc" section holding the resources
// (directory levels type, name, language, each sorted as the format wants).
std::string PeBuild(const std::vector<PeResource>& resources);
