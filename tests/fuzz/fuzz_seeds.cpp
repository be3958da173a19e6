// Writes the seed corpus of the fuzz targets: small valid files of every
// format, made by the same writers the readers' tests use, one folder per
// extension (BMP, TGA, ICO, CUR, ANI, PCX, GIF, JPG, DLL, EXE, MAT, SHEET, PTH,
// TILEMAP, SAV, MS3D, BSP, FAC) under the folder given as the only argument. Seeds
// are made afresh for every run, so no binary file lives in the repository.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gifTestWriter.h"
#include "imageFixtures.h"
#include "jpgTestEncoder.h"
#include "spriteSheetWriter.h"
#include "pthWriter.h"
#include "saveFileWriter.h"
#include "modelFormatWriters.h"
#include "testSupport.h"

namespace fs = std::filesystem;

namespace {

// Set once by main from its argument before a builder runs; seed puts the extension folder and the
// file name under it.
fs::path root;
// Goes up by one per seed call, and main prints it as the number of files, so two seeds of one
// extension must not share a name: the second would replace the first and still be counted.
int written = 0;

// Creates the folder on demand, which does nothing when it exists, and replaces an old file of the
// same name. Binary mode keeps line ends and zero bytes as the builders made them. The stream is a
// temporary, so the file is closed before the count goes up.
void seed(const std::string& extension, const std::string& name, const std::string& bytes) {
  fs::create_directories(root / extension);
  std::ofstream(root / extension / name, std::ios::binary) << bytes;
  ++written;
}

// Despite the name the colours are not grey: red rises with the index, green falls, and blue steps
// by 37. With 16 entries, entry 1 has level 255 / 15 = 17 and becomes 0x11EE25. As 37 is odd, blue
// does not repeat within 256 entries, so the colours stay distinct. A single entry divides by 1
// instead of 0.
std::vector<uint32_t> grey(int entries) {
  std::vector<uint32_t> palette;
  for (int i = 0; i < entries; ++i) {
    uint32_t level = uint32_t(i * 255 / (entries > 1 ? entries - 1 : 1));
    palette.push_back(level << 16 | (255 - level) << 8 | uint32_t(i * 37 % 256));
  }
  return palette;
}

// Palette indices below 2^bits in a deterministic pattern.
FixtureRows indices(int32_t width, int32_t height, int bits) {
  FixtureRows rows{width, height, {}};
  // Adding the row number shifts the pattern from row to row. For 4 by 4 pixels at 1 bit, row 0 is
  // 0, 1, 0, 1 and row 1 is 1, 0, 1, 0; without it the rows would be equal.
  for (int32_t i = 0; i < width * height; ++i) rows.values.push_back(uint32_t(i * 7 + i / width) % (1u << bits));
  return rows;
}

FixtureRows colors(int32_t width, int32_t height, int bits) {
  FixtureRows rows = FixtureColors(width, height, bits == 32);
  // Cuts the values to what the depth can hold: 15 bits for 16-bit pixels, which have five bits
  // per channel by default, and three bytes for 24-bit ones. 32-bit values keep their top byte.
  if (bits == 16)
    for (uint32_t& v : rows.values) v &= 0x7FFF;
  else if (bits == 24)
    for (uint32_t& v : rows.values) v &= 0x00FFFFFF;
  return rows;
}

// Up to 8 bits the pixels are palette indices, and the palette gets exactly 1 << bits colours so
// that no index falls outside it. Deeper icons carry colours and leave the palette empty.
IconEntry icon(int32_t width, int32_t height, int bits, bool masked) {
  IconEntry entry;
  entry.bits = bits;
  if (bits <= 8) {
    entry.rows = indices(width, height, bits);
    entry.palette = grey(1 << bits);
  } else {
    entry.rows = colors(width, height, bits);
  }
  // One byte per pixel, row after row, set for pixels 0, 3, 6 and so on; 4 by 4 pixels give 6 set
  // out of 16. An unmasked icon leaves the list empty.
  if (masked)
    for (int32_t i = 0; i < width * height; ++i) entry.mask.push_back(uint8_t(i % 3 == 0));
  return entry;
}

void bitmaps() {
  // Seven pixels do not fill the four-byte units of a BMP row at these depths: they need 7, 28 and
  // 56 bits, so the reader has to skip padding.
  for (int bits : {1, 4, 8}) {
    BmpOptions options;
    options.bits = bits;
    options.palette = grey(1 << bits);
    seed("BMP", "indexed" + std::to_string(bits) + ".bmp", BmpBuild(indices(7, 5, bits), options));
  }
  for (int bits : {16, 24, 32}) {
    BmpOptions options;
    options.bits = bits;
    seed("BMP", "rgb" + std::to_string(bits) + ".bmp", BmpBuild(colors(6, 4, bits), options));
  }
  // Compression 3 means the channel masks stand in the file, here 5-6-5. The pixels are pure red,
  // green and blue, white, black and a mix: 0x1234 splits into red 2, green 17 and blue 20. The
  // rows are stored top row first.
  BmpOptions fields;
  fields.bits = 16;
  fields.compression = 3;
  fields.masks[0] = 0xF800;
  fields.masks[1] = 0x07E0;
  fields.masks[2] = 0x001F;
  fields.topDown = true;
  seed("BMP", "bitfields.bmp", BmpBuild(FixtureRows{3, 2, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0, 0x1234}}, fields));
  // A 108-byte info header is the version 4 form. The palette is cut to 16 colours although pixels
  // take 8 bits, so the indices are made with 4 bits to stay below 16.
  BmpOptions large;
  large.infoSize = 108;
  large.bits = 8;
  large.colorsUsed = 16;
  large.palette = grey(16);
  seed("BMP", "v4header.bmp", BmpBuild(indices(5, 3, 4), large));
}

void targas() {
  for (int depth : {24, 32}) {
    for (uint8_t type : {uint8_t(2), uint8_t(10)}) {
      TgaOptions options;
      // Type 2 is plain true colour and type 10 its run-length form, so the rle switch has to
      // follow the type.
      options.type = type;
      options.depth = depth;
      options.rle = type == 10;
      // In the descriptor the low four bits give the alpha depth and 0x20 puts the first row at
      // the top. 0x28 is thus 8 alpha bits, top row first; 0 is no alpha, bottom row first.
      options.descriptor = depth == 32 ? 0x28 : 0;
      FixtureRows rows = colors(5, 4, depth);
      rows.values[1] = rows.values[2] = rows.values[3];  // a run for the packed type
      seed("TGA", "t" + std::to_string(type) + "_" + std::to_string(depth) + ".tga", TgaBuild(rows, options));
    }
  }
  TgaOptions withId;
  // The id text lies between the header and the pixels, so a reader must skip its four bytes to
  // find the first colour.
  withId.id = "seed";
  seed("TGA", "id.tga", TgaBuild(colors(3, 3, 24), withId));
}

void icons() {
  const std::vector<IconEntry> entries = {icon(4, 4, 1, true), icon(8, 8, 4, false), icon(6, 6, 8, true),
                                          icon(5, 3, 24, true), icon(4, 4, 32, false)};
  seed("ICO", "several.ico", IcoBuild(entries));
  seed("ICO", "one.ico", IcoBuild({icon(3, 3, 24, false)}));
  // The 2 is the type number in the file header that marks a cursor; an icon file has 1 there.
  seed("CUR", "several.cur", IcoBuild(entries, 2));
  seed("CUR", "one.cur", IcoBuild({icon(4, 4, 32, true)}, 2));
  // The frames of an animated cursor are whole icon files, so each is built first and then
  // embedded. The second holds two images of different size and depth.
  const std::string first = IcoBuild({icon(4, 4, 4, true)});
  const std::string second = IcoBuild({icon(4, 4, 24, false), icon(2, 2, 8, true)});
  seed("ANI", "two.ani", AniBuild({first, second}));
  seed("ANI", "one.ani", AniBuild({first}));
}

void pcx() {
  PcxOptions indexed;
  indexed.palette = grey(256);
  std::vector<std::string> lines;
  for (int y = 0; y < 4; ++y) {
    // PCX rows take an even number of bytes, so five pixels get a sixth byte, left at zero. The
    // last column starts at 4 * 51 = 204, and bytes from 192 up must be packed as a run even when
    // they stand alone.
    std::string line(6, '\0');
    for (int x = 0; x < 5; ++x) line[size_t(x)] = char((x * 51 + y * 3) % 256);
    lines.push_back(line);
  }
  seed("PCX", "indexed.pcx", PcxBuild(5, 4, indexed, lines));
  PcxOptions rgb;
  rgb.planes = 3;
  // A row holds three planes one after another, each with three pixels and a pad byte, 12 bytes in
  // all. The explicit length is needed because the text contains zero bytes and would otherwise
  // end at the first.
  seed("PCX", "rgb.pcx", PcxBuild(3, 2, rgb, {std::string("\x01\x02\x03\x00\x04\x05\x06\x00\x07\x08\x09\x00", 12),
                                              std::string(12, '\xC5')}));
  PcxOptions mono;
  mono.bits = 1;
  // Ten pixels at one bit take two bytes: 0xA5 gives the first eight and the top two bits of 0x80
  // the rest; the last six bits are padding.
  seed("PCX", "mono.pcx", PcxBuild(10, 1, mono, {std::string("\xA5\x80", 2)}));
  PcxOptions old;
  // Version 3 stands for a file without palette information, so the same rows are written with no
  // palette set.
  old.version = 3;
  seed("PCX", "v3.pcx", PcxBuild(5, 4, old, lines));
}

void gifs() {
  const std::vector<uint32_t> table = grey(16);
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 12 * 7; ++i) pixels.push_back(uint8_t(i * 5 % 16));
  gifTestLzwOptions lzw;
  // The code size given to the packer must equal the one passed to image, here 4 for 16 colours;
  // the other pictures below keep the same rule with 2 and 8.
  lzw.minimumSize = 4;
  gifTestFile plain;
  plain.screen(12, 7, table).image(0, 0, 12, 7, false, {}, 4, GifTestLzw(pixels, lzw)).trailer();
  seed("GIF", "plain.gif", plain.data());

  gifTestFile rich("GIF87a");
  lzw.clearEvery = 9;
  lzw.subBlockSize = 20;
  // The screen has no colour table, so the picture brings its own. The packer options are reused,
  // which keeps the code size at 4.
  rich.screen(12, 7, {}).image(0, 0, 12, 7, true, table, 4, GifTestLzw(pixels, lzw)).trailer();
  seed("GIF", "interlaced87a.gif", rich.data());

  gifTestFile transparent;
  gifTestLzwOptions small;
  small.minimumSize = 2;
  std::vector<uint8_t> two;
  // 40 pixels fill the 8 by 5 picture. Placed at 1, 1 it covers rows 1 to 5, while the screen has
  // rows 0 to 3, so its last two rows lie outside.
  for (int i = 0; i < 40; ++i) two.push_back(uint8_t(i * 3 % 4));
  transparent.screen(10, 4, grey(4)).comment("seed").graphicControl(true, 2)
      .image(1, 1, 8, 5, false, {}, 2, GifTestLzw(two, small)).trailer();
  seed("GIF", "transparent.gif", transparent.data());

  gifTestFile full;
  gifTestLzwOptions noClear;
  noClear.minimumSize = 8;
  // Codes run up to 4096 and 258 are taken at the start, leaving 3838. 4096 noisy pixels seldom
  // repeat a pair, so the table fills up, and the stream goes on without a clear code.
  noClear.clearWhenFull = false;
  std::vector<uint8_t> noise;
  uint32_t state = 12345;
  for (int i = 0; i < 64 * 64; ++i) {
    state = state * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator repeat after short periods;
    // the unsigned arithmetic wraps by definition.
    noise.push_back(uint8_t(state >> 24));
  }
  full.screen(64, 64, grey(256)).image(0, 0, 64, 64, false, {}, 8, GifTestLzw(noise, noClear)).trailer();
  seed("GIF", "fulltable.gif", full.data());
}

void jpegs() {
  jpgTestImage picture;
  // 19 by 13 is no multiple of 8 or 16, so blocks at the right and bottom edges are partly filled.
  // With 16 by 16 units the picture takes two units, with 8 by 8 blocks three by two.
  picture.width = 19;
  picture.height = 13;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      picture.pixels.push_back(uint32_t(x * 13) << 16 | uint32_t(y * 19) << 8 | uint32_t((x ^ y) * 9 % 256));
  struct Variant {
    const char* name;
    jpgTestEncodeOptions options;
  };
  const Variant variants[] = {
      {"444.jpg", {1, 1, 90, 0, jpgTestTables::annexK}},
      {"420.jpg", {2, 2, 75, 0, jpgTestTables::annexK}},
      {"422_restart.jpg", {2, 1, 85, 2, jpgTestTables::annexK}},
      {"full_tables.jpg", {1, 1, 0, 1, jpgTestTables::full}},
  };
  for (const Variant& v : variants) seed("JPG", v.name, JpgTestEncode(picture, v.options));
  // Hides the palette function grey up to the end of this function. An 8 by 8 picture without
  // subsampling needs one block per component, so the three calls below make up the whole scan.
  JpgTestWriter grey(8, 8, 1, 1, 1, 1, 1, 1);
  int32_t coefficients[64] = {};
  coefficients[0] = 40;
  coefficients[1] = -3;
  coefficients[8] = 5;
  for (int component = 1; component <= 3; ++component) grey.block(component, coefficients);
  seed("JPG", "blocks.jpg", grey.finish());
}

void executables() {
  IconEntry a = icon(16, 16, 32, false), b = icon(8, 8, 24, true), c = icon(4, 6, 8, false);
  // Resource type 14 is an icon group and 3 a single icon. A group refers to its icons by id, so
  // the ids given to PeIconGroup must match the type 3 rows: a is 1, b is 2, c is 3. Icon 9
  // belongs to no group, and type 16 is no icon at all.
  const std::string file = PeBuild({
      {14, "", 1, PeIconGroup({c}, {3})},
      {14, "MAINICON", 0, PeIconGroup({a, b}, {1, 2})},
      {3, "", 1, IconImageBytes(a)},
      {3, "", 2, IconImageBytes(b)},
      {3, "", 3, IconImageBytes(c)},
      {3, "", 9, IconImageBytes(icon(5, 3, 24, false))},
      {16, "", 1, "version resource, not an icon"},
  });
  // Holds an icon but no group, so it can't be reached through one.
  const std::string lone = PeBuild({{3, "", 7, IconImageBytes(icon(4, 4, 4, true))}});
  for (const char* extension : {"DLL", "EXE"}) {
    seed(extension, "groups.bin", file);
    seed(extension, "lone.bin", lone);
  }
}

void maps() {
  // Runs are a length and an entry index: 2 + 3 + 1 fills the 3 by 2 pixels exactly, and the
  // middle run crosses from the first row into the second.
  seed("MAT", "small.mat", MatBuild(3, 2, {{0xFF00FF, "Walk"}, {7, ""}}, {{2, 1}, {3, 0}, {1, 1}}));
  // One run of 10 pixels for a map of 4.
  seed("MAT", "overrun.mat", MatBuild(2, 2, {{1, "A"}}, {{10, 0}}));
  std::vector<std::pair<uint32_t, std::string>> entries;
  for (int i = 0; i < 12; ++i) entries.push_back({uint32_t(i * 0x10101), "Entry" + std::to_string(i)});
  std::vector<std::pair<uint16_t, uint8_t>> runs;
  for (int i = 0; i < 40; ++i) runs.push_back({uint16_t(i % 9 + 1), uint8_t(i % 12)});
  int total = 0;
  for (const auto& run : runs) total += run.first;
  // The lengths cycle from 1 to 9: four cycles give 180 and the last four runs 10 more, 190 in
  // total. 190 / 20 rounds down to 9 rows, or 180 pixels, so those four runs go past the end of
  // the map.
  seed("MAT", "many.mat", MatBuild(20, total / 20, entries, runs));
}

// Exposure sheets: both versions, the repeat line, step points, named points,
// held and repeated frames.
void sheets() {
  SheetSpec walk;
  walk.frames = {SheetFramePoints("Walk1.tga", {{"sprite", 10, 50}, {"next", 14, 50}}),
                 SheetFramePoints("Walk2.tga", {{"sprite", 10, 50}, {"prev", 6, 47}, {"next", 16, 50}}, 2),
                 SheetFramePoints("Walk3.tga", {{"sprite", 12, 50}, {"prev", 7, 50}})};
  seed("SHEET", "walk.txt", SheetBuild(walk));
  // The frames stay as they are, so loop.txt differs from walk.txt in its version and repeat line
  // alone.
  walk.version = "1.1";
  walk.repeatLine = "repeat=-1";
  seed("SHEET", "loop.txt", SheetBuild(walk));
  SheetSpec head;
  head.version = "1.1";
  head.repeatLine = "repeat=2";
  for (int i = 0; i < 11; ++i)
    head.frames.push_back(SheetFramePoints("Head" + std::to_string(i) + ".tga", {{"HEAD", 12, 20}, {"EYES", 12, 12}},
                                           i == 10 ? -1 : 0));
  head.frames[0].properties.push_back({"audio", "x.wav"});
  // A property with a value but an empty name.
  head.frames[1].properties.push_back({"", "stray"});
  seed("SHEET", "head.txt", SheetBuild(head));
}

void pathTrees() {
  pthRoom room;
  room.name = "Yard";
  // The four nodes form a ring, and each link is listed at both of its ends: node 0 names 1 and 2,
  // and both name 0.
  room.nodes = {{10, 5, {1, 2}}, {40, 5, {0, 3}}, {10, 42, {0, 3}}, {40, 42, {1, 2}}};
  pthFile v1;
  v1.major = 1;
  v1.rooms = {room};
  seed("PTH", "v1.pth", PthWrite(v1));
  // Must come after v1.pth is written and before the room goes into v2 and v3, so that what it
  // fills in reaches the later versions and not the first.
  PthTableCompute(room);
  pthFile v2;
  v2.wrap = "1";
  v2.rooms = {room};
  seed("PTH", "v2.pth", PthWrite(v2));
  pthFile v3;
  v3.major = 3;
  pthRoom empty;
  empty.name = "Empty";
  v3.rooms = {room, empty};
  v3.doors = {{"Gate", 0, 1, 2, 1, 3, 4}};
  pthLeg leg;
  leg.points = {{1, 2}, {3, 4}};
  v3.journeys = {{0, 1, 9, {leg}}};
  seed("PTH", "v3.pth", PthWrite(v3));
  // Drops the room without nodes but leaves the door and the journey as they were.
  v3.rooms = {room};
  seed("PTH", "v3one.pth", PthWrite(v3));
}

void tileMaps() {
  // The quoted fields contain a comma and doubled quotes, so splitting at plain commas would break
  // them. Rows have blank cells at either end, the second map is smaller than the first, entity 2
  // has no type, and the last two sections are neither tiles, maps nor entities.
  seed("TILEMAP", "board.map",
       "[tiles]\r\n1=,impassable\r\n2=,\"NOTE=a, b\",\"SAY=\"\"hi\"\"\",HEIGHT=3\r\n3=Tiles\\Grass.tga\r\n"
       "[map 1]\r\nname=Ground\r\nrow 1=1,2, \r\nrow 2=,2\r\nrow 3=DONE\r\n"
       "[map 2]\r\nname=Props\r\nrow 1=2\r\n"
       "[entity 1]\r\ntype=Knight\r\nposition=2,1\r\nhp=12\r\n"
       "[entity 2]\r\nposition=1,2\r\n"
       "[Legend]\r\nauthor=someone\r\n[Old map notes]\r\nx=1\r\n");
  seed("TILEMAP", "small.map", "[tiles]\r\n1=,A\r\n[map 1]\r\nname=L\r\nrow 1=1\r\n");
}

// Save games of every version the reader takes, with agents, items and a fog
// layer; thumbnails are kept small so that a seed fits the fuzzer's length.
void saves() {
  SaveFixture save;
  save.thumbnailWidth = 8;
  save.thumbnailHeight = 5;
  save.agents = {{"DETECTIVE", 1, 640, 500, {{"KEY", "Bin\\Items\\Key.tga"}}}, {"WITNESS", 3, 10, 20, {}}};
  // The runs 5 + 27 fill the 8 by 4 fog map exactly.
  save.fogLayers = {{"Alley", "Bin\\Fog\\", MatBuild(8, 4, {{0x8080FFu, "Fog"}, {0u, "Clear"}}, {{5, 1}, {27, 0}})}};
  seed("SAV", "v3.sav", SaveFileBytes(save));
  save.version = 2;
  seed("SAV", "v2.sav", SaveFileBytes(save));
  // The one fixture is stepped down from version to version, so the agents may be cleared only
  // now, after the files that contain them are written.
  save.version = 1;
  save.agents.clear();
  seed("SAV", "v1.sav", SaveFileBytes(save));
}

void models() {
  Ms3dSpec triangle = Ms3dTriangle();
  seed("MS3D", "triangle.ms3d", Ms3dBuild(triangle));
  Ms3dSpec rigged = Ms3dTriangle();
  // Bone 0 and material 0 are indices into the joint and material lists filled below; the arm
  // joint instead names its parent, which comes before it.
  rigged.vertices[0].bone = 0;
  Ms3dMaterialSpec material;
  material.texture = "t.tga";
  rigged.materials = {material};
  rigged.groups[0].material = 0;
  rigged.joints = {{"root", "", {0, 0, 0}, {0, 0, 0}, {{0, {0, 0, 0}}, {1, {0, 0, 1}}}, {{0.5f, {1, 0, 0}}}},
                   {"arm", "root", {0.1f, 0, 0}, {1, 0, 0}, {{0.25f, {0, 1, 0}}}, {}}};
  // These blocks follow the comments: version 2 vertex extras of 10 bytes per vertex, version 1
  // joint extras of 12 bytes per joint, then the model's own. Their sizes are not stored, so 3 *
  // 10 and 2 * 12 must change with the number of vertices or joints.
  ByteWriter extras;
  extras.i32(2);
  for (int v = 0; v < 3; ++v) extras.bytes(std::string(10, '\x01'));
  extras.i32(1).bytes(std::string(24, '\0')).i32(1).f32(1).i32(0).f32(0.5f);
  rigged.tail = Ms3dCommentBlock(1, {{"group"}, {}, {"joint"}, {"model"}}) + extras.data();
  seed("MS3D", "rigged.ms3d", Ms3dBuild(rigged));

  BspSpec level;
  level.textures = {"textures/base/floor"};
  level.vertices = {BspVertex(0, 0, 0), BspVertex(64, 0, 0), BspVertex(64, 64, 0, 40), BspVertex(0, 64, 0)};
  // Adds vertices 4 to 12, a 3 by 3 grid with a spacing of 8, which the patch below uses as
  // control points from vertex 4 on. The first four vertices are the square that meshVerts splits
  // into two triangles.
  for (int i = 0; i < 9; ++i) level.vertices.push_back(BspVertex(float(i % 3) * 8, float(i / 3) * 8, 1));
  level.meshVerts = {0, 1, 2, 0, 2, 3};
  level.faces = {BspPolygon(0, 0, 0, 6, 0), BspPatch(0, 4, 3, 3)};
  level.lightmaps = {std::string(size_t(TBSP::kLightmapBytes), '\x20')};
  level.models = {{{0, 0, 0}, {128, 128, 256}, 0, 2, 0, 0}};
  level.lightVolumes = 4;
  ByteWriter visibility;
  // Two clusters of two bytes each, which the four letters fill exactly.
  visibility.i32(2).i32(2).bytes("abcd");
  level.visibility = visibility.data();
  seed("BSP", "square.bsp", BspBuild(level));

  FacSpec face;
  face.nv = 3;
  // The counts must agree with the lists: three indices, and three vertices of three numbers each.
  // The first frame repeats the base shape; the second has another type and no vertices.
  face.ni = 3;
  face.indices = {0, 1, 2};
  face.base = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  FacFrameSpec pose;
  pose.time = 5000000;
  pose.vertices = face.base;
  FacFrameSpec features;
  features.type = 2;
  face.frames = {pose, features};
  seed("FAC", "face.fac", FacBuild(face));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
    return 2;
  }
  // Has to be set before the first builder, since seed writes below it.
  root = argv[1];
  bitmaps();
  targas();
  icons();
  pcx();
  gifs();
  jpegs();
  executables();
  maps();
  sheets();
  pathTrees();
  tileMaps();
  saves();
  models();
  std::printf("fuzz_seeds: %d files in %s\n", written, root.string().c_str());
  return 0;
}
