/*
 * Checks handles, geometry, polygon grouping, file loading and drawing of models against a
 * recorded GL, so no window is needed. A ModelWorld comes first in the tests that use handles; it
 * gives them a folder for input files, the log and the record of GL draws and textures. Files are
 * written to that folder, opened through ModelOpen and judged by the getters, the log lines and
 * the recorded draws. Models and their textures share one texture manager that counts references,
 * so several tests end by checking that deleting the models brings TextureCount back to 0.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fwkImage.h"
#include "fwkLog.h"
#include "fwkModel.h"
#include "fwkModelShader.h"
#include "modelFixtures.h"

namespace {

// The four colours meet at (150, 100), which suits a picture of 300 by 200. A picture of 16 by 8
// lies wholly in the first quarter and is plain red.
uint32_t quadrants(int32_t x, int32_t y) {
  if (y < 100) return x < 150 ? 0xFFFF0000u : 0xFF00FF00u;
  return x < 150 ? 0xFF0000FFu : 0xFFFFFFFFu;
}

// The line end is part of the search, so the text must finish its log line; whatever stands before
// it on the line is ignored.
bool logHas(const ModelWorld& world, const std::string& line) {
  return world.log().find(line + "\r\n") != std::string::npos;
}

// Each corner uses the same index for vertex and uv, because DeprecatedPolygonAdd logs an error
// when they differ. Without textures the triangle goes into an untextured mesh.
modelPolygon triangle(int32_t a, int32_t b, int32_t c, std::vector<modelTextureRef> textures = {}) {
  modelPolygon polygon = ModelPolygonInit();
  polygon.textures = std::move(textures);
  polygon.corners[0] = {a, 0, a};
  polygon.corners[1] = {b, 0, b};
  polygon.corners[2] = {c, 0, c};
  return polygon;
}

TEST(ModelHandles, StaleCopiesAreRecognisedEvenAfterNewModels) {
  ModelWorld world;
  modelHandle first = ModelNew(0, 0);
  modelHandle copy = first;
  ModelDelete(first);
  // The delete clears the variable it is given but cannot reach the copy, which keeps the old
  // value for the checks below.
  EXPECT_EQ(first, 0u);
  ModelDelete(first);  // empty: silent
  modelHandle fresh = ModelNew(0, 0);
  // The new model must not get the old handle's value again, or the copy would silently act on the
  // wrong model.
  EXPECT_NE(fresh, copy);
  ModelRender(copy);
  ModelDelete(copy);
  // The values start at 1 so that the check below proves the getter writes zeros for a stale
  // handle instead of leaving them alone.
  double x = 1, y = 1, z = 1;
  ModelGetPosition(copy, x, y, z);
  EXPECT_EQ(x + y + z, 0);
  EXPECT_TRUE(logHas(world, "Error: ModelRender - Invalid model!"));
  EXPECT_TRUE(logHas(world, "Error: ModelDelete - Invalid model!"));
  EXPECT_TRUE(logHas(world, "Error: ModelGetPosition - Invalid model!"));
  EXPECT_EQ(ModelGetVertexCount(fresh), 0);
  EXPECT_EQ(ModelCount(), 1);
}

TEST(ModelHandles, ClosingTheManagersInvalidatesEveryHandle) {
  ModelWorld world;
  modelHandle model = ModelNew(0, 0);
  ModelManagersFree();
  ModelRender(model);  // no manager: silent
  // The new managers do not know handles given out by the old ones, so the same call that was
  // silent a moment ago now logs an error.
  ModelManagersCreate();
  ModelRender(model);
  EXPECT_TRUE(logHas(world, "Error: ModelRender - Invalid model!"));
}

TEST(ModelGeometry, VerticesBoundsRotationAndBaseCopies) {
  ModelWorld world;
  modelHandle model = ModelNew(0, 0);
  modelHandle empty = 0;
  // A model without vertices reports a negative width, while an empty handle reports 0; a width
  // means something only once vertices are set.
  EXPECT_DOUBLE_EQ(ModelGetSizeWidth(model), -200000.0);
  EXPECT_DOUBLE_EQ(ModelGetSizeWidth(empty), 0.0);
  for (int i = 0; i < 3; ++i) ModelSetVertex(model, i, {float(i), float(2 * i), 0});
  // Setting index 10 grows the model to 11 vertices and fills the gap, 3 to 9, with zeros, as
  // vertex 7 shows. The negative index below is ignored.
  ModelSetVertex(model, 10, {-4, 5, 0});
  ModelSetVertex(model, -1, {99, 99, 99});
  EXPECT_EQ(ModelGetVertexCount(model), 11);
  vector3 v;
  ModelGetVertex(model, 7, v);
  EXPECT_EQ(v.x + v.y + v.z, 0);
  // x runs from -4 to 2, which gives 6, and y from 0 to 5, which gives 5.
  EXPECT_DOUBLE_EQ(ModelGetSizeWidth(model), 6.0);
  EXPECT_DOUBLE_EQ(ModelGetSizeHeight(model), 5.0);
  // Scaling changes the working vertices only: x of vertex 10 becomes -8 until
  // ModelOrigVertexReset brings back -4 from the base copy.
  ModelScale(model, 2);
  EXPECT_DOUBLE_EQ(ModelGetSizeWidth(model), 6.0);  // measured on the base copy
  ModelGetVertex(model, 10, v);
  EXPECT_FLOAT_EQ(v.x, -8);
  EXPECT_TRUE(ModelOrigVertexReset(model));
  ModelGetVertex(model, 10, v);
  EXPECT_FLOAT_EQ(v.x, -4);
  // A shift moves both bounds alike, so the height is still 5 after the shifted vertices have
  // become the new base copy.
  ModelShift(model, 1, 1, 1);
  ModelOrigVertexStore(model);
  EXPECT_DOUBLE_EQ(ModelGetSizeHeight(model), 5.0);

  // Each total is the running sum of the rounded angles: 30, then 30 more for 30.5, 32 for 31.5
  // and nothing for -0.5, which ends at 92.
  struct Case {
    float z;
    int32_t total;
  } rotations[] = {{30.4f, 30}, {30.5f, 60}, {31.5f, 92}, {-0.5f, 92}};
  for (const Case& c : rotations) {
    ModelRotate(model, 90, 90, c.z);  // only z counts, rounded half to even
    EXPECT_EQ(ModelGetRotation(model), c.total) << c.z;
  }
  ModelSetPosition(model, 1, 2, 3);
  ModelTranslate(model, 1, 1, 1);
  double x, y, z;
  ModelGetPosition(model, x, y, z);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 3);
  EXPECT_EQ(z, 4);
}

// Generated mesh names are the smallest "mesh<n>" that no mesh has, compared
// without regard to case; a name that exists already is replaced the same way,
// and names of meshes cut away are free again.
TEST(ModelGeometry, MeshNamesTakeTheSmallestFreeNumber) {
  // Naming needs only the model's own mesh list, so no ModelWorld is made here.
  TModel model;
  auto names = [&] {
    std::vector<std::string> out;
    for (const modelMesh& mesh : model.meshes) out.push_back(mesh.name);
    return out;
  };
  model.MeshAdd("MESH2", kMeshLineStrip);
  model.MeshAdd("", kMeshLineStrip);
  // mesh1 has just been given out and "MESH2" holds number 2 whatever its case, so this one
  // becomes mesh3.
  model.MeshAdd("", kMeshLineStrip);
  model.MeshAdd("mesh1", kMeshLineStrip);  // taken: replaced
  model.MeshAdd("Door", kMeshLineStrip);
  model.MeshAdd("door", kMeshLineStrip);   // taken without regard to case
  EXPECT_EQ(names(), (std::vector<std::string>{"MESH2", "mesh1", "mesh3", "mesh4", "Door", "mesh5"}));
  EXPECT_EQ(model.MeshNameNew(), "mesh6");
  model.meshes.resize(2);  // a failed load cuts back
  model.MeshAdd("", kMeshLineStrip);
  EXPECT_EQ(names(), (std::vector<std::string>{"MESH2", "mesh1", "mesh3"}));
  // The name is written straight into the field here, and the next generated name must still step
  // over it: mesh1 to mesh4 are taken, so it is mesh5.
  model.MeshesAdd(1);
  model.meshes.back().name = "mesh4";
  model.MeshAdd("", kMeshLineStrip);
  EXPECT_EQ(model.meshes.back().name, "mesh5");
}

TEST(ModelPolygons, TrianglesGroupByTexture) {
  ModelWorld world;
  imageData* image = MakeImage(8, 8, 0xFF808080u);
  image->name = "grey";
  TModelTextureManager* textures = ModelTextureManagerGet();
  int32_t texture = textures->BuildTexture(image, true, nullptr, false, true);
  ImageFree(image);
  modelHandle model = ModelNew(0, 0);
  for (int i = 0; i < 6; ++i) ModelSetVertex(model, i, {float(i), 0, 0});
  ModelSetUV(model, 5, {0.5f, 0.5f});  // no mesh uses it yet: no flag
  // The first two triangles share a texture and so a mesh; the third has none and opens a second
  // mesh.
  ModelSetPolygon(model, 0, triangle(0, 1, 2, {{texture, 0}}));
  ModelSetPolygon(model, 1, triangle(3, 4, 5, {{texture, 0}}));
  ModelSetPolygon(model, 2, triangle(0, 2, 4));
  EXPECT_EQ(ModelGetMeshCount(model), 2);
  EXPECT_EQ(ModelGetPolygonCount(model), 3);
  ModelSetPolygon(model, -1, triangle(0, 1, 2));
  ModelSetPolygon(model, 3, triangle(0, 1, 9));  // outside the vertices: silently nothing
  EXPECT_EQ(ModelGetPolygonCount(model), 3);
  // The small image has no texel 5, so this polygon is logged and dropped, and the count stays at
  // 3.
  ModelSetPolygon(model, 4, triangle(0, 1, 2, {{texture, 5}}));
  EXPECT_TRUE(logHas(world, "Error: TModel.DeprecatedPolygonAdd - Invalid texture/texel combination.  Polygon not "
                            "created."));
  // Only the surplus texture is ignored: the triangle is still added with the first one.
  ModelSetPolygon(model, 5, triangle(0, 1, 2, {{texture, 0}, {texture, 0}}));
  EXPECT_TRUE(logHas(world, "Error: TModel.DeprecatedPolygonAdd - Old style polygon passed with too many texture "
                            "IDs.  Ignoring unsupported textures."));
  modelPolygon mixed = triangle(0, 1, 2, {{texture, 0}});
  mixed.corners[1].uv = 3;
  // Logged too, but the triangle is added all the same, which brings the count to 5.
  ModelSetPolygon(model, 6, mixed);
  EXPECT_TRUE(logHas(world, "Error: TModel.DeprecatedPolygonAdd - Different vertex and uv lookups not currently "
                            "supported."));
  EXPECT_EQ(ModelGetPolygonCount(model), 5);

  world.gl.draws.clear();
  ModelRender(model);
  ASSERT_EQ(world.gl.draws.size(), 2u);
  // Polygons 0, 1, 5 and 6 ended up in the textured mesh: 4 triangles with 3 indices each.
  EXPECT_EQ(world.gl.draws[0].indices.size(), 12u);
  EXPECT_NE(world.gl.draws[0].texture, 0u);  // the textured mesh binds its texel
  EXPECT_EQ(world.gl.draws[1].texture, 0u);  // the untextured one draws plain
  EXPECT_EQ(ModelMeshesDrawn(model), 2);

  // The materials hold their own references: the builder's handle may go.
  textures->CloseTexture(texture);
  EXPECT_EQ(textures->TextureCount(), 1);
  ModelDelete(model);
  EXPECT_EQ(textures->TextureCount(), 0);
}

TEST(ModelLoaders, PictureBecomesOneQuadPerTexel) {
  ModelWorld world;
  WritePicture(world.folder, "Bin\\quads.tga", 300, 200, quadrants);
  modelHandle model = ModelOpen(1, "Bin\\quads.tga");
  ASSERT_NE(model, 0u);
  // The columns split into 254 and 46 and the rows into 126 and 74, which makes 2 by 2 texels.
  // Each quad has 6 vertices of its own, hence 24.
  EXPECT_EQ(ModelGetMeshCount(model), 4);
  EXPECT_EQ(ModelGetVertexCount(model), 24);
  EXPECT_DOUBLE_EQ(ModelGetSizeWidth(model), 300.0);
  EXPECT_DOUBLE_EQ(ModelGetSizeHeight(model), 200.0);
  vector3 corner;
  vector2 uv;
  ModelGetVertex(model, 6, corner);  // the second texel starts at column 254
  ModelGetUV(model, 6, uv);
  EXPECT_FLOAT_EQ(corner.x, 254);
  EXPECT_FLOAT_EQ(corner.z, -5);
  // The remaining 46 columns and a frame pixel on either side need 48, so the texel is 64 wide and
  // the picture starts one pixel in.
  EXPECT_FLOAT_EQ(uv.x, 1.0f / 64);
  ModelGetVertex(model, 11, corner);
  ModelGetUV(model, 11, uv);
  EXPECT_FLOAT_EQ(corner.x, 300);
  // Column 299 is the 46th of this texel; its right edge lies 45 + 2 = 47 pixels in, one for the
  // frame and one for the pixel itself.
  EXPECT_FLOAT_EQ(uv.x, (299 - 254 + 2) / 64.0f);

  // The name is looked up without regard to case, so both models hold references to one texture,
  // and it goes only when both are deleted.
  modelHandle second = ModelOpen(1, "bin\\QUADS.TGA");  // the same texture, shared
  EXPECT_EQ(ModelTextureManagerGet()->TextureCount(), 1);
  ModelRender(second);
  EXPECT_EQ(ModelMeshesDrawn(second), 4);
  ModelDelete(model);
  ModelDelete(second);
  EXPECT_EQ(ModelTextureManagerGet()->TextureCount(), 0);
}

TEST(ModelLoaders, QuadsOfATextureSharedWithoutAFrameStartAtItsFirstPixel) {
  ModelWorld world;
  WritePicture(world.folder, "Bin\\plain.tga", 16, 8, quadrants);
  int32_t plain = ModelTextureOpen(1, "Bin\\plain.tga", false, true, false);  // no frame
  // The quads must follow the layout of the texture they find: without a frame, uv runs from
  // exactly 0 to 1 instead of starting one pixel in.
  modelHandle model = ModelOpen(1, "Bin\\plain.tga");  // shares it by name
  vector2 uv;
  ModelGetUV(model, 0, uv);
  EXPECT_FLOAT_EQ(uv.x, 0.0f);
  ModelGetUV(model, 5, uv);
  EXPECT_FLOAT_EQ(uv.x, 1.0f);
  EXPECT_FLOAT_EQ(uv.y, 1.0f);
  ModelDelete(model);
  ModelTextureClose(plain);
  EXPECT_EQ(ModelTextureManagerGet()->TextureCount(), 0);
}

TEST(ModelLoaders, FailuresLeaveNothingBehind) {
  ModelWorld world;
  world.folder.write("game/Bin/notes.txt", "text");
  EXPECT_EQ(ModelOpen(1, "Bin\\notes.txt"), 0u);
  EXPECT_TRUE(logHas(world, "Error: TModel.Open - Unrecognized model file extension \".TXT\" for model file "
                            "\"Bin\\notes.txt\"."));
  EXPECT_EQ(ModelOpen(1, "Bin\\missing.bmp"), 0u);
  EXPECT_EQ(ModelOpen(1, "Bin\\missing.obj"), 0u);
  EXPECT_TRUE(logHas(world, "Error: TModel.OpenOBJ - Unable to open model file \"Bin\\missing.obj\"."));
  // A load that fails part of the way must give back both its model and its textures.
  EXPECT_EQ(ModelCount(), 0);
  EXPECT_EQ(ModelTextureManagerGet()->TextureCount(), 0);
}

TEST(ModelLoaders, LineModelsFromObjFiles) {
  ModelWorld world;
  // The strips "1 2" and "3 1" give two meshes with two vertices each. "l 1" has too few points,
  // and "x" and 99 are passed over. The line with 1e5 yields no vertex, so number 3 is the one
  // read from "- . 4".
  world.folder.write("game/Bin/lines.obj",
                     "# a comment\r\nv 0 0 0\r\nv 1 2 3\r\nv 1e5 0 0\r\nl 1 2 x 99\r\nl 1\r\nv - . 4\r\nl 3 1\r\n");
  modelHandle model = ModelOpen(1, "Bin\\lines.obj");
  ASSERT_NE(model, 0u);
  EXPECT_EQ(ModelGetMeshCount(model), 2);
  EXPECT_EQ(ModelGetVertexCount(model), 4);
  EXPECT_EQ(ModelGetPolygonCount(model), 0);  // line strips have no triangles
  vector3 v;
  ModelGetVertex(model, 1, v);
  EXPECT_FLOAT_EQ(v.z, 3);
  ModelGetVertex(model, 2, v);  // "-" and "." count as 0
  EXPECT_FLOAT_EQ(v.x, 0);
  EXPECT_FLOAT_EQ(v.z, 4);
  ModelRender(model);
  EXPECT_EQ(ModelMeshesDrawn(model), 0);  // no material: nothing is drawn
}

TEST(ModelLoaders, ImagesInMemoryRebuildThroughTheirCallback) {
  ModelWorld world;
  static int rebuilt = 0;
  imageData* image = MakeImage(20, 10, 0xFF112233u);
  image->name = "captured";
  modelHandle model = ModelNewFromImage(1, image,
                                        [](int32_t, imageData*& blank) {
                                          // The pixels are left as ImageAllocate makes them, since
                                          // only the calls and the textures are counted here.
                                          ++rebuilt;
                                          ImageAllocate(blank, 20, 10);
                                          blank->loaded = 1;
                                        },
                                        true);
  ImageFree(image);
  ASSERT_NE(model, 0u);
  // With its frame a texel of 16 by 8 holds 14 by 6 pixels, so 20 columns and 10 rows need two
  // texels each way.
  EXPECT_EQ(ModelGetMeshCount(model), 4);  // 16 x 8 texels framed: 2 x 2 of them
  // Without a display the texture manager is driven directly.
  ModelTextureManagerGet()->AssetsRelease();
  EXPECT_TRUE(world.gl.textures.empty());
  ModelTextureManagerGet()->AssetsRecompile();
  EXPECT_EQ(rebuilt, 1);
  EXPECT_EQ(world.gl.textures.size(), 4u);
  // This entry point must make a display current first, and none exists here, so it logs and
  // stops.
  ModelAssetsRecompile();
  EXPECT_TRUE(logHas(world, "Error: ModelAssetsRecompile - Could not make display current."));
}

TEST(ModelRender, ColourArraysAndTransformFollowTheMeshes) {
  ModelWorld world;
  modelHandle model = ModelNew(0, 0);
  for (int i = 0; i < 3; ++i) ModelSetVertex(model, i, {float(i), 0, 0});
  ModelSetPolygon(model, 0, triangle(0, 1, 2));
  ModelSetColor(model, 255, 0, 0, 128);
  ModelRender(model);
  ASSERT_EQ(world.gl.draws.size(), 1u);
  EXPECT_FLOAT_EQ(world.gl.draws[0].color[0], 1.0f);
  // Colour bytes are divided by 255, so 128 becomes about 0.502.
  EXPECT_NEAR(world.gl.draws[0].color[3], 128 / 255.0f, 1e-6);
  EXPECT_FALSE(world.gl.draws[0].colorArray);
  EXPECT_EQ(world.gl.count("VertexPointer 120"), 1);
  EXPECT_EQ(world.gl.count("CallList"), 1);  // the default program's state list
}

}  // namespace
