/*
 * Checks the BSP level reader and the model loader built on top of it. Most tests describe a small
 * level as a BspSpec, turn it into file bytes in a temporary world, and open it with TBSP or
 * ModelOpen. The results are then compared in the reader's arrays, the log, and the draws and
 * texture uploads the GL recorder collected. Positions in a spec use the file's Z-up frame, while
 * everything read back is Y-up. One test loads real levels from an installed archive.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "fwkBSP.h"
#include "fwkModel.h"
#include "modelFixtures.h"
#include "modelFormatWriters.h"
#include "testSupport.h"

namespace {

const std::string kMaps = "/usr/share/games/openarena/baseoa/pak1-maps.pk3";

// The line ending is part of the search, so the text must reach to the end of a log line, though
// it may begin in the middle of one.
bool logHas(const ModelWorld& world, const std::string& line) {
  return world.log().find(line + "\r\n") != std::string::npos;
}

uint32_t grey(int32_t, int32_t) { return 0xFF808080u; }

// One light map of equal bytes. Different values give different pictures, which lets tests tell
// light maps apart by their uploads.
std::string lightmap(uint8_t value) { return std::string(size_t(TBSP::kLightmapBytes), char(value)); }

// One square of two triangles over four vertices, textured "textures/base/floor".
BspSpec square() {
  BspSpec spec;
  spec.textures = {"textures/base/floor"};
  spec.vertices = {BspVertex(0, 0, 0), BspVertex(64, 0, 0), BspVertex(64, 64, 0), BspVertex(0, 64, 0)};
  // Indices into the four vertices; both triangles share the diagonal from 0 to 2.
  spec.meshVerts = {0, 1, 2, 0, 2, 3};
  // The arguments are texture, first vertex, first mesh vertex and number of mesh vertices.
  spec.faces = {BspPolygon(0, 0, 0, 6)};
  return spec;
}

// Writes to the same path for the same name, so a test can replace a level and open it again.
void writeLevel(const ModelWorld& world, const BspSpec& spec, const std::string& name = "level") {
  world.folder.write("game/Bin/" + name + "/" + name + ".bsp", BspBuild(spec));
}

// 3 x 3 control points per piece: (10 j, 10 i) in the file's frame.
std::vector<bspVertex> controlGrid(int32_t width, int32_t height) {
  std::vector<bspVertex> grid;
  for (int32_t i = 0; i < height; ++i)
    for (int32_t j = 0; j < width; ++j) grid.push_back(BspVertex(10.0f * j, 10.0f * i, 0, 100));
  return grid;
}

}  // namespace

TEST(LevelReader, LumpsAreReadAsWholeRecordsAndTurnedYUp) {
  ModelWorld world;
  BspSpec spec = square();
  // Height in the file's frame. Turning maps (x, y, z) to (x, z, -y), so (64, 64, 5) is expected
  // back as (64, 5, -64).
  spec.vertices[2].position[2] = 5;
  spec.vertices[1].color[0] = 63;
  spec.vertices[1].color[1] = 32;
  spec.vertices[0].color[0] = spec.vertices[0].color[1] = spec.vertices[0].color[2] = 0;
  for (size_t v = 2; v < 4; ++v) spec.vertices[v].color[0] = spec.vertices[v].color[1] = spec.vertices[v].color[2] = 1;
  spec.vertices[1].color[2] = 10;
  spec.vertices[1].color[3] = 7;
  ByteWriter brushes;  // 100 bytes of 12-byte records
  brushes.bytes(std::string(100, '\0'));
  std::string bytes = BspBuild(spec);
  // A foreign magic and version, and a brush lump of 100 bytes at the end.
  bytes.replace(0, 8, "XXXX\x01\0\0\0", 8);
  // The directory starts at byte 8 with eight bytes per lump, offset first and then length. Entry
  // 8 is pointed at the bytes just appended.
  const int32_t at = int32_t(bytes.size());
  bytes += brushes.data();
  std::memcpy(&bytes[8 + 8 * 8], &at, 4);
  const int32_t length = 100;
  std::memcpy(&bytes[12 + 8 * 8], &length, 4);
  world.folder.write("game/Bin/level/level.bsp", bytes);

  TBSP level;
  ASSERT_TRUE(level.Open("Bin\\level\\level.bsp"));
  // 100 bytes hold eight whole records of 12 bytes; the remaining 4 bytes are ignored.
  EXPECT_EQ(level.LumpRecords(8), 8);
  ASSERT_EQ(level.Vertices().size(), 4u);
  const bspVertex& v = level.Vertices()[2];
  EXPECT_FLOAT_EQ(v.position[0], 64);
  EXPECT_FLOAT_EQ(v.position[1], 5);
  EXPECT_FLOAT_EQ(v.position[2], -64);
  EXPECT_FLOAT_EQ(v.normal[1], 1);  // (0, 0, 1) becomes (0, 1, 0)
  // Every colour byte below 64: stretched to the full range; alpha kept.
  const bspVertex& bright = level.Vertices()[1];
  // The factor is 255 / 63 with the fraction cut off: 63 becomes 255, 32 becomes 129 and 10
  // becomes 40.
  EXPECT_EQ(bright.color[0], 255);
  EXPECT_EQ(bright.color[1], 129);
  EXPECT_EQ(bright.color[2], 40);
  EXPECT_EQ(bright.color[3], 7);

  spec.vertices[3].color[2] = 64;  // one byte of 64: nothing changes
  writeLevel(world, spec);
  ASSERT_TRUE(level.Open("Bin\\level\\level.bsp"));
  EXPECT_EQ(level.Vertices()[1].color[0], 63);
  EXPECT_EQ(level.Vertices()[1].color[1], 32);
}

TEST(LevelReader, BadDirectoriesFailTheOpen) {
  ModelWorld world;
  struct Case {
    const char* what;
    std::vector<BspSpec::Entry> overrides;
    std::string visibility;
  };
  ByteWriter overflow, huge, good;
  // The true product is 0x100010000. Kept in 32 bits it would shrink to 0x10000 and look like a
  // modest size.
  overflow.i32(0x10000).i32(0x10001);  // the product passes 32 bits
  huge.i32(-1).i32(16);
  // Two vectors of three bytes match the six bytes that follow, so this level must open. It shows
  // that the failures above come from the bad values.
  good.i32(2).i32(3).bytes("abcdef");
  const Case cases[] = {
      {"negative length", {{10, 144, -44}}, ""},
      {"offset past the end", {{11, 1 << 30, 12}}, ""},
      {"lump past the end", {{13, 144, 1 << 20}}, ""},
      {"visibility product", {}, overflow.data()},
      {"negative vector count", {}, huge.data()},
  };
  TBSP level;
  for (const Case& c : cases) {
    BspSpec spec = square();
    spec.overrides = c.overrides;
    spec.visibility = c.visibility;
    writeLevel(world, spec);
    EXPECT_FALSE(level.Open("Bin\\level\\level.bsp")) << c.what;
    // A failed open must not leave a partly read level behind.
    EXPECT_TRUE(level.Faces().empty()) << c.what;
  }
  BspSpec spec = square();
  spec.visibility = good.data();
  writeLevel(world, spec);
  EXPECT_TRUE(level.Open("Bin\\level\\level.bsp"));
  // Too short to hold the whole directory, which gives another message than a file that does not
  // exist.
  world.folder.write("game/Bin/level/short.bsp", std::string(100, '\0'));
  EXPECT_FALSE(level.Open("Bin\\level\\short.bsp"));
  EXPECT_TRUE(logHas(world, "Error: TBSP.Open - Unable to read BSP header in file \"Bin\\level\\short.bsp\"."));
  EXPECT_FALSE(level.Open("Bin\\level\\none.bsp"));
  EXPECT_TRUE(logHas(world, "Error: TBSP.Open - Unable to open BSP file \"Bin\\level\\none.bsp\"."));
}

TEST(LevelReader, TexturesResolveThroughFilesAndShaderScripts) {
  ModelWorld world;
  BspSpec spec = square();
  // The last name carries a zero and a stray byte behind its text. The explicit length of 19 keeps
  // both in the string, and the reader must cut the name at the zero. The caulk texture has no
  // picture either, yet it must not be reported.
  spec.textures = {"textures/base/floor", "textures/base/wall", "textures/x/y", "textures/common/caulk",
                   "textures/base/gone", std::string("textures/base/pad\0\x01", 19)};
  writeLevel(world, spec);
  WritePicture(world.folder, "Bin/level/textures/base/floor.tga", 4, 4, grey);
  WritePicture(world.folder, "Bin/level/textures/base/floor.jpg.tga", 4, 4, grey);  // not a ".jpg"
  WritePicture(world.folder, "Bin/level/textures/base/wall.tga", 4, 4, grey);
  WritePicture(world.folder, "Bin/level/textures/base/pad.tga", 4, 4, grey);
  world.folder.write("game/Bin/level/textures/base/wall.jpg", "not a picture");  // ".jpg" wins by name
  WritePicture(world.folder, "Bin/level/textures/editor/xy.tga", 4, 4, grey);
  // The script is found although its folder and extension are in mixed case. Its names are stored
  // in upper case with backslashes, so the picture found through it has that spelling too. The
  // surplus closing brace must not hide the second shader.
  world.folder.write("game/Bin/level/Scripts/level.SHADER",
                     "// only a comment\r\n"
                     "textures/x/y  // a shader\r\n"
                     "{\r\n"
                     "  qer_editorimage textures/editor/xy.tga\r\n"
                     "  {\r\n  map $lightmap\r\n  }\r\n"
                     "}\r\n"
                     "}\r\n"  // below depth 0: back to 0
                     "textures/base/gone\n{\nqer_editorimage textures/editor/missing.tga\n}\n");
  TBSP level;
  ASSERT_TRUE(level.Open("Bin\\level\\level.bsp"));
  ASSERT_EQ(level.Shaders().size(), 2u);
  EXPECT_EQ(level.Shaders()[0].name, "TEXTURES\\X\\Y");
  EXPECT_EQ(level.Shaders()[0].editorImage, "TEXTURES\\EDITOR\\XY.TGA");
  // A picture file next to the level is taken first and the shader's editor image only when there
  // is none. The two empty paths belong to caulk and to the shader whose image is missing.
  const std::vector<std::string> expected = {
      "Bin\\level\\textures\\base\\floor.tga", "Bin\\level\\textures\\base\\wall.jpg",
      "Bin\\level\\TEXTURES\\EDITOR\\XY.TGA", "", "", "Bin\\level\\textures\\base\\pad.tga"};
  EXPECT_EQ(level.TexturePaths(), expected);
  EXPECT_TRUE(logHas(world, "Error: TBSP.OpenBuildTextures - Unable to find texture \"TEXTURES\\BASE\\GONE\"."));
  EXPECT_EQ(world.log().find("CAULK"), std::string::npos);
}

TEST(LevelReader, PatchesTessellateIntoElevenByElevenGrids) {
  ModelWorld world;
  BspSpec spec;
  spec.textures = {"textures/base/floor"};
  spec.vertices = controlGrid(5, 3);  // two pieces side by side
  // Index 15, where the separate 3 x 3 patch begins. Only 9 vertices follow it, so the 3 x 5 patch
  // below, which needs 15, cannot be built.
  const int32_t second = int32_t(spec.vertices.size());
  for (const bspVertex& v : controlGrid(3, 3)) spec.vertices.push_back(v);
  spec.faces = {BspPatch(0, 0, 5, 3), BspPatch(0, second, 3, 3), BspPatch(0, 0, 3, 1),
                BspPatch(0, 0, -5, -5),  // would multiply into 4 pieces
                BspPatch(0, second, 3, 5)};  // reaches past the vertices
  writeLevel(world, spec);
  TBSP level;
  ASSERT_TRUE(level.Open("Bin\\level\\level.bsp"));
  ASSERT_EQ(level.Beziers().size(), 3u);
  // A 5 x 3 patch has two pieces across and one down. With only one row, 3 x 1 has no complete
  // piece, and the two faulty patches must give none.
  const int32_t pieces[] = {2, 1, 0, 0, 0};
  for (int32_t f = 0; f < 5; ++f) EXPECT_EQ(level.FacePatchPieces(f), pieces[f]) << f;
  // A linear control grid stays linear: the columns of each control row
  // blend at r / 10, the rows at c / 10, so vertex (r, c) is (2 r, 0, -2 c).
  const bspBezier& first = level.Beziers()[0];
  EXPECT_EQ(first.level, 10);
  // Eleven vertices per row make this row 3, column 7. A piece spans 20 units in ten steps of 2,
  // hence x = 6 and z = -14.
  const bspVertex& v = first.vertices[11 * 3 + 7];
  EXPECT_NEAR(v.position[0], 6, 1e-4);
  EXPECT_NEAR(v.position[2], -14, 1e-4);
  EXPECT_EQ(v.color[0], 100);
  const bspVertex& right = level.Beziers()[1].vertices[0];  // the second piece starts at x = 20
  EXPECT_NEAR(right.position[0], 20, 1e-4);
  // Each strip alternates between a vertex of the next row and the one of its own row: 11, 0 and
  // so on. With 22 indices per strip, the second starts at index 22 with vertex 22 and the fourth
  // at 66.
  EXPECT_EQ(first.indices[0], 11);
  EXPECT_EQ(first.indices[1], 0);
  EXPECT_EQ(first.indices[22], 22);
  EXPECT_EQ(first.indices[23], 11);
  EXPECT_EQ(first.stripStarts[3], 66);
  EXPECT_EQ(first.stripCounts[9], 22);
}

TEST(LevelReader, LightMapsAndTheLightVolumeGrid) {
  ModelWorld world;
  BspSpec spec = square();
  std::string map = lightmap(10);
  // The first pixel becomes (63, 200, 10). Scaled by 255 / 63 this is 255, a value cut off at 255,
  // and 40, or 0xFFFF28 below a full alpha. Unlike the vertex colours, a light map is stretched
  // even when it holds a byte of 64 or more.
  map[0] = 63;
  map[1] = char(200);
  spec.lightmaps = {map};
  spec.models = {{{0, 0, 0}, {128, 128, 256}, 0, 1, 0, 0}};
  spec.lightVolumes = 10;
  writeLevel(world, spec);
  TBSP level;
  ASSERT_TRUE(level.Open("Bin\\level\\level.bsp"));
  imageData* image = nullptr;
  level.LightmapImage(0, image);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 128);
  EXPECT_EQ(image->sourceBits, 24);
  EXPECT_EQ(image->name, "##BSPLightMap0");
  EXPECT_EQ(image->pixels[0], 0xFFFFFF28u);
  EXPECT_EQ(image->pixels[1], 0xFF282828u);
  ImageFree(image);
  // The old pointer was just freed. For an index past the last light map the call must overwrite
  // it with null.
  level.LightmapImage(1, image);
  EXPECT_EQ(image, nullptr);
  int32_t w, d, h;
  level.GridSize(w, d, h);
  // Packs the three sizes into one number: 3, 3 and 1. The box asks for 27 volumes but the file
  // has 10, so only one full layer of 3 x 3 remains.
  EXPECT_EQ(w * 100 + d * 10 + h, 331);
  EXPECT_TRUE(logHas(world, "Error: TBSP.OpenBuildLightVolumes - Calculated light volumes w:3 x d:3 x h:3 = 27 "
                            "greater than actual light volumes w:3 x d:3 x h:1 = 10 light volumes.  Using actual "
                            "light volumes.\r\n    Mins/Maxs      X=0/128     Y=0/256     Z=0/-128"));

  // A box as large as floats go: the grid is found at once, not counted down.
  spec.models = {{{-3e38f, -3e38f, -3e38f}, {3e38f, 3e38f, 3e38f}, 0, 1, 0, 0}};
  writeLevel(world, spec);
  ASSERT_TRUE(level.Open("Bin\\level\\level.bsp"));
  level.GridSize(w, d, h);
  // No layer can be filled for a grid that large, so the height ends at 0.
  EXPECT_EQ(h, 0);
}

TEST(LevelLoader, OneMeshPerFaceWithTheWindingTurned) {
  ModelWorld world;
  BspSpec spec = square();
  spec.textures.push_back("textures/base/none");
  // Adds vertices 4 to 12, which makes 13 in all. The mesh vertex list grows to 9 entries with the
  // line below.
  for (const bspVertex& v : controlGrid(3, 3)) spec.vertices.push_back(v);
  spec.meshVerts.insert(spec.meshVerts.end(), {0, 1, 7});
  spec.faces = {BspPolygon(0, 0, 0, 6),
                BspPatch(1, 4, 3, 3),        // no texture: not converted, its piece skipped
                BspPatch(0, 4, 3, 3),
                BspPolygon(0, 11, 0, 3),     // vertices 11, 12 and 13: one past the lump
                BspPolygon(0, 0, 7, 3),      // past the mesh vertices
                BspPolygon(7, 0, 0, 3)};     // no such texture
  // Gives the face with the unknown texture the mesh type, so that type passes through the loader
  // too.
  spec.faces.back().type = kBSPMesh;
  writeLevel(world, spec);
  WritePicture(world.folder, "Bin/level/textures/base/floor.tga", 4, 4, grey);
  modelHandle level = ModelOpen(1, "Bin\\level\\level.bsp");
  ASSERT_NE(level, 0u);
  // Faces that cannot be converted still take up a mesh, so mesh numbers keep matching face
  // numbers.
  EXPECT_EQ(ModelGetMeshCount(level), 6);
  // 6 for the square, 600 for the converted piece; nothing for the rest.
  ASSERT_EQ(ModelGetVertexCount(level), 606);
  vector3 v;
  ModelGetVertex(level, 2, v);  // the third mesh vertex, turned Y-up
  EXPECT_FLOAT_EQ(v.x, 64);
  EXPECT_FLOAT_EQ(v.z, -64);
  // Indices 0 to 5 belong to the square, so the patch starts at 6. Its 10 x 10 cells of two
  // triangles each give the 600 vertices.
  ModelGetVertex(level, 6 + 1, v);  // the first cell's second corner: grid vertex (1, 0)
  EXPECT_NEAR(v.x, 2, 1e-4);
  ModelRender(level);
  EXPECT_EQ(ModelMeshesDrawn(level), 2);
  ASSERT_EQ(world.gl.draws.size(), 2u);
  // Offsets 0, 1, 2 are stored as b + 2, b + 1, b: every winding turned.
  EXPECT_EQ(world.gl.draws[0].indices, (std::vector<GLuint>{2, 1, 0, 5, 4, 3}));
  EXPECT_EQ(world.gl.draws[1].indices.size(), 600u);
  // Two triangles for the square and 200 for the patch piece; the skipped faces add none.
  EXPECT_EQ(ModelGetPolygonCount(level), 2 + 200);
}

TEST(LevelLoader, LightMapsArePerLevelAndRebuildOnlyFromLiveReaders) {
  ModelWorld world;
  BspSpec first = square(), second = square();
  first.faces[0].lightmap = 0;
  second.faces[0].lightmap = 0;
  // Both levels have a light map number 0 with different pixels. If the texture manager matched
  // them by that number alone, one level would be lit with the other's picture.
  first.lightmaps = {lightmap(10)};
  second.lightmaps = {lightmap(50), lightmap(20)};
  writeLevel(world, first, "one");
  writeLevel(world, second, "two");
  WritePicture(world.folder, "Bin/one/textures/base/floor.tga", 4, 4, grey);
  WritePicture(world.folder, "Bin/two/textures/base/floor.tga", 4, 4, grey);
  TModelTextureManager& textures = *ModelTextureManagerGet();

  // Collects the digests of the uploads that are 128 x 128, which leaves out the 4 x 4 floor
  // pictures. A multiset keeps duplicates and ignores the order of upload.
  auto lightmapUploads = [&] {
    std::multiset<size_t> digests;
    for (const GLRecorder::Upload& upload : world.gl.uploads)
      if (upload.width == 128 && upload.height == 128) digests.insert(upload.digest);
    return digests;
  };
  modelHandle one = ModelOpen(1, "Bin\\one\\one.bsp");
  modelHandle two = ModelOpen(1, "Bin\\two\\two.bsp");
  ASSERT_NE(one, 0u);
  ASSERT_NE(two, 0u);
  // Two floor pictures and three light maps: the second level shares none
  // of the first one's light maps.
  EXPECT_EQ(textures.TextureCount(), 5);
  const std::multiset<size_t> built = lightmapUploads();
  EXPECT_EQ(built.size(), 3u);
  // Three different digests, since the maps were filled with 10, 50 and 20.
  EXPECT_EQ(std::set<size_t>(built.begin(), built.end()).size(), 3u);

  // A change of context: every light map comes back with the same pixels.
  world.gl.uploads.clear();
  textures.AssetsRelease();
  textures.AssetsRecompile();
  EXPECT_EQ(lightmapUploads(), built);

  // A light map kept alive past its level is not rebuilt from freed memory.
  TBSP level;
  ASSERT_TRUE(level.Open("Bin\\one\\one.bsp"));
  // Takes a reference of the test's own, which keeps the texture in the manager after the reader
  // and the model have let go of theirs.
  int32_t kept = textures.AddReference(level.LightmapTextures()[0]);
  ASSERT_GT(kept, 0);
  level.Clear();
  // With the model gone too, no reader of this level is left to supply the pixels, so the
  // recompile has to report the image instead of rebuilding it.
  ModelDelete(one);
  textures.AssetsRelease();
  textures.AssetsRecompile();
  EXPECT_NE(world.log().find("AssetsRecompile - Unable to rebuild image"), std::string::npos);
  // Gives up the extra reference; otherwise the count could not reach 0 once the second level is
  // deleted.
  textures.CloseTexture(kept);
  ModelDelete(two);
  EXPECT_EQ(textures.TextureCount(), 0);
}

// Each level is read twice: first by a TBSP, to work out what the model should contain, and then
// through ModelOpen, whose counts must agree. A polygon count of -1, or a patch piece count of 0,
// turns off the matching check on the number of faces.
TEST(LevelSamples, RealLevelsLoadWithStandInTextures) {
  ModelWorld world;
  ASSERT_TRUE(std::filesystem::exists(kLevelArchive)) << kLevelArchive << " is installed by setup.sh";
  struct Case {
    const char* name;
    size_t patchPieces;
    int32_t lightmaps;
    int32_t polygons;
    bool volumeMessage;
  } cases[] = {
      {"oa_ctf2", 504, 0, -1, true},
      {"q3dm6ish", 0, 6, 907, false},
  };
  for (const Case& c : cases) {
    const std::string folder = std::string("Bin/") + c.name;
    ASSERT_TRUE(UnpackLevel(world.folder, c.name, folder)) << c.name;
    // The archive's level is used with generated pictures, so later each texture path must resolve
    // and no missing texture may be logged.
    EXPECT_GT(WriteLevelStandIns(world.folder, std::string(c.name) + ".bsp", folder), 0) << c.name;
    const std::string file = "Bin\\" + std::string(c.name) + "\\" + c.name + ".bsp";
    TBSP level;
    ASSERT_TRUE(level.Open(file)) << c.name;
    EXPECT_EQ(level.Beziers().size(), c.patchPieces) << c.name;
    EXPECT_EQ(level.LightmapCount(), c.lightmaps) << c.name;
    int32_t polygons = 0, patches = 0;
    int64_t vertices = 0;
    for (int32_t f = 0; f < int32_t(level.Faces().size()); ++f) {
      const bspFace& face = level.Faces()[size_t(f)];
      polygons += face.type == kBSPPolygon;
      patches += face.type == kBSPPatch;
      // Only faces with a material are converted. A patch adds 600 vertices per piece and any
      // other face its mesh vertices, which is the sum the model must report.
      if (level.FaceMaterials()[size_t(f)].material > 0)
        vertices += face.type == kBSPPatch ? level.FacePatchPieces(f) * 600 : level.FaceMeshVertexCount(f);
    }
    if (c.polygons >= 0) {
      EXPECT_EQ(polygons, c.polygons) << c.name;
    }
    if (c.patchPieces) {
      EXPECT_EQ(patches, 42) << c.name;
    }
    for (const std::string& path : level.TexturePaths()) EXPECT_FALSE(path.empty()) << c.name;

    const int32_t faces = int32_t(level.Faces().size());
    level.Clear();  // its light maps go: only the model's are uploaded below
    world.gl.uploads.clear();
    modelHandle model = ModelOpen(1, file);
    ASSERT_NE(model, 0u) << c.name;
    EXPECT_EQ(ModelGetMeshCount(model), faces) << c.name;
    EXPECT_EQ(ModelGetVertexCount(model), vertices) << c.name;
    ModelRender(model);
    EXPECT_GT(ModelMeshesDrawn(model), 0) << c.name;
    // The light maps come back with the same pixels after a change of context.
    auto lightmaps = [&] {
      std::multiset<size_t> digests;
      for (const GLRecorder::Upload& upload : world.gl.uploads)
        if (upload.width == 128 && upload.height == 128) digests.insert(upload.digest);
      return digests;
    };
    const std::multiset<size_t> built = lightmaps();
    EXPECT_EQ(built.size(), size_t(c.lightmaps)) << c.name;
    world.gl.uploads.clear();
    // Drops and rebuilds the textures after the upload list was cleared, so the digests compared
    // next come from the rebuild alone.
    ModelTextureManagerGet()->AssetsRelease();
    ModelTextureManagerGet()->AssetsRecompile();
    EXPECT_EQ(lightmaps(), built) << c.name;
    ModelDelete(model);
  }
  const std::string log = world.log();
  // oa_ctf2 has no light volumes for its 64 x 32 x 12 grid; q3dm6ish fills its own.
  EXPECT_TRUE(logHas(world, "Error: TBSP.OpenBuildLightVolumes - Calculated light volumes w:64 x d:32 x h:12 = "
                            "24576 greater than actual light volumes w:64 x d:32 x h:0 = 0 light volumes.  Using "
                            "actual light volumes.\r\n    Mins/Maxs      X=-8/4088     Y=8/1544     Z=8/-2040"));
  size_t messages = 0;
  // Moves on by one character after each find, so the loop counts each message once and ends when
  // none is left.
  for (size_t at = log.find("Calculated light volumes"); at != std::string::npos;
       at = log.find("Calculated light volumes", at + 1))
    ++messages;
  EXPECT_EQ(messages, 2u);  // oa_ctf2, read twice
  EXPECT_EQ(log.find("Unable to find texture"), std::string::npos);
}

TEST(LevelReader, LightMapsAreWrittenWithTheSwitch) {
  ModelWorld world({"-writeLightMaps"});
  BspSpec spec = square();
  // The second map holds 63 throughout, which the stretch turns into full white.
  spec.lightmaps = {lightmap(10), lightmap(63)};
  writeLevel(world, spec);
  TBSP level;
  ASSERT_TRUE(level.Open("Bin\\level\\level.bsp"));
  // The pictures go to the per-user data folder and are numbered from 0, so this is the second
  // light map.
  ASSERT_TRUE(world.folder.exists("user/Pallwick/lightmap1.tga"));
  imageData* written = nullptr;
  ImageOpen(world.folder.dataFolder() + "lightmap1.tga", written);
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->width, 128);
  // The mask leaves out the alpha byte and compares only the three colours.
  EXPECT_EQ(written->pixels[0] & 0xFFFFFFu, 0xFFFFFFu);
  ImageFree(written);
}
