/*
 * Checks the reading of MilkShape files at two levels: TModelMS3D, which parses the bytes and
 * bakes the joint animation, and ModelOpen, which turns the groups into meshes with materials.
 * Most input is built in memory from an Ms3dSpec, changed in one place per case, written to the
 * ModelWorld folder and opened from there. The last tests use real sample files that must be
 * installed on the machine. Results are judged by the reader's getters, the log lines and the
 * number of meshes drawn, where a mesh without a material is not drawn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "fwkModel.h"
#include "fwkModelMS3D.h"
#include "modelFixtures.h"
#include "modelFormatWriters.h"
#include "testSupport.h"

namespace {

// Keep the slash at the end: file names are appended to this directly.
const std::string kSamples = "/usr/share/assimp/models/MS3D/";

// The message must end its log line, so a longer message with the same beginning does not pass.
bool logHas(const ModelWorld& world, const std::string& line) {
  return world.log().find(line + "\r\n") != std::string::npos;
}

// Each call overwrites the same file and opens it with the reader passed in. The file stays there,
// so a test can hand the same bytes to ModelOpen afterwards.
bool openSpec(const ModelWorld& world, TModelMS3D& reader, const Ms3dSpec& spec) {
  world.folder.write("game/Bin/m.ms3d", Ms3dBuild(spec));
  return reader.Open("Bin\\m.ms3d");
}

// The rotation of a frame of the bake, as the reader stores it.
const ms3dAnimationFrame* frameAt(const TModelMS3D& reader, int32_t joint, int32_t time) {
  for (const ms3dAnimationFrame& frame : reader.AnimationFrames())
    if (frame.joint == joint && frame.time == time) return &frame;
  // Null means that the joint has no frame at that time, so callers must check before using the
  // result.
  return nullptr;
}

// Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function that
// returns a string. A missing sample is therefore reported here and the test runs on.
std::string sample(const std::string& name) {
  std::string path = kSamples + name;
  EXPECT_TRUE(std::filesystem::exists(path)) << path << " is installed by setup.sh (assimp-testmodels)";
  return FileText(path);
}

}  // namespace

TEST(MilkShapeReader, TheFileLayoutAndItsOptionalBlocks) {
  ModelWorld world;
  TModelMS3D reader;
  Ms3dSpec spec = Ms3dTriangle();
  spec.vertices[1].bone = 0;
  // All s values come before all t values in a triangle, and the reader has to pair them by
  // corner: corner 0 is (0.1, 0.4), not (0.1, 0.2).
  spec.triangles[0].s[0] = 0.1f, spec.triangles[0].s[1] = 0.2f, spec.triangles[0].s[2] = 0.3f;
  spec.triangles[0].t[0] = 0.4f, spec.triangles[0].t[1] = 0.5f, spec.triangles[0].t[2] = 0.6f;
  spec.joints = {{"root", "", {0, 0, 0}, {0, 0, 0}, {}, {{0, {1, 0, 0}}, {1, {2, 0, 0}}}}};
  // Ends right after the joints: every optional block may be missing.
  ASSERT_TRUE(openSpec(world, reader, spec));
  ms3dGroupTriangle corners = reader.GroupTriangle(0, 0);
  const float pairs[3][2] = {{0.1f, 0.4f}, {0.2f, 0.5f}, {0.3f, 0.6f}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(corners.st[k].x, pairs[k][0]);
    EXPECT_FLOAT_EQ(corners.st[k].y, pairs[k][1]);
  }
  EXPECT_EQ(corners.jointIds[0], -1);  // bone byte 0xFF
  EXPECT_EQ(corners.jointIds[1], 0);
  EXPECT_FLOAT_EQ(corners.positions[1].x, 1);
  EXPECT_EQ(reader.GroupName(0), "triangle");
  EXPECT_FALSE(reader.GroupHasMaterial(0));
  // A group without a material counts as white.
  EXPECT_FLOAT_EQ(reader.GroupDiffuse(0).x, 1);
  // The group has one triangle, so index 1 is outside; the getters answer such indices with
  // neutral values, here joint -1 and below an empty name.
  EXPECT_EQ(reader.GroupTriangle(0, 1).jointIds[0], -1);
  EXPECT_EQ(reader.GroupName(3), "");
  ASSERT_EQ(reader.JointCount(), 1);  // two translation keys read, and the file goes on

  struct Case {
    const char* what;
    std::string tail;
    bool opens;
  };
  // The optional blocks follow the joints in a fixed order: comments, vertex extras, joint extras,
  // model extra. Each starts with its own sub-version, and the file may end after the comments.
  ByteWriter extras0, extras3, extras4, joints, model, badModel;
  // Sub-version 0 carries no data per vertex, so the next block follows at once.
  extras0.i32(0);
  extras3.i32(3);
  for (int v = 0; v < 3; ++v) extras3.bytes(std::string(14, '\x01'));
  extras4.i32(4).bytes(std::string(14, '\x01')).bytes(std::string(28, '\x01'));
  // Four bytes of sub-version and twelve for the single joint; the cut case keeps 10 bytes and so
  // ends in the middle of the joint's data.
  joints.i32(1).bytes(std::string(12, '\0'));
  model.i32(1).f32(1).i32(0).f32(0.5f);
  // As long as the good block above, so it cannot be refused for being too short.
  badModel.i32(2).bytes(std::string(12, '\0'));
  const std::string comments = Ms3dCommentBlock(1, {{"group note"}, {}, {"joint note"}, {"model note"}});
  const Case cases[] = {
      {"comments", comments, true},
      {"comments of sub-version 2", Ms3dCommentBlock(2, {}), false},
      {"vertex extras of sub-version 0", comments + extras0.data() + joints.data() + model.data(), true},
      {"vertex extras of sub-version 3", comments + extras3.data() + joints.data() + model.data(), true},
      {"vertex extras of sub-version 4", comments + extras4.data(), false},
      {"model extra of sub-version 2", comments + extras0.data() + joints.data() + badModel.data(), false},
      {"cut joint extras", comments + extras0.data() + joints.data().substr(0, 10), false},
      {"comment longer than the file", Ms3dCommentBlock(1, {{"x"}}).substr(0, 16) + "\xff\xff\xff\x7f" "abc", false},
      {"comment count past the file", std::string("\x01\0\0\0\xff\xff\xff\x7f", 8), false},
      {"negative comment length", std::string("\x01\0\0\0\x01\0\0\0\0\0\0\0\xfe\xff\xff\xff", 16), false},
  };
  // One reader serves all the cases, so a refused file also proves that the groups of the file
  // opened before it are cleared.
  for (const Case& c : cases) {
    spec.tail = c.tail;
    EXPECT_EQ(openSpec(world, reader, spec), c.opens) << c.what;
    EXPECT_EQ(reader.GroupCount(), c.opens ? 1 : 0) << c.what;  // a failed open leaves nothing
  }
  spec.tail = comments;
  ASSERT_TRUE(openSpec(world, reader, spec));
  // One comment each for the group, the joint and the model; the empty second list adds none.
  EXPECT_EQ(reader.CommentCount(), 3);
}

TEST(MilkShapeReader, IdentifierVersionAndIndicesAreChecked) {
  ModelWorld world;
  TModelMS3D reader;
  Ms3dSpec spec = Ms3dTriangle();
  // Both fields are wrong at once, and both lines are expected in the log: the reader does not
  // stop at the first.
  spec.id = "MS3D0000";
  spec.version = 3;
  EXPECT_FALSE(openSpec(world, reader, spec));
  EXPECT_TRUE(logHas(world, "Error: TModelMS3D.Open - Invalid model ID \"MS3D0000\"."));
  EXPECT_TRUE(logHas(world, "Error: TModelMS3D.Open - Unsupported file version 3."));
  EXPECT_FALSE(reader.Open("Bin\\missing.ms3d"));
  EXPECT_TRUE(logHas(world, "Error: TModelMS3D.Open - Unable to open model file \"Bin\\missing.ms3d\"."));

  Ms3dSpec vertexOutside = Ms3dTriangle();
  // The triangle has vertices 0 to 2, so 3 is the first index outside. In the same way triangle 1
  // below is one past the only triangle.
  vertexOutside.triangles[0].v[2] = 3;
  Ms3dSpec triangleOutside = Ms3dTriangle();
  triangleOutside.groups[0].triangles = {0, 1};
  for (const Ms3dSpec& bad : {vertexOutside, triangleOutside}) {
    EXPECT_FALSE(openSpec(world, reader, bad));
    // Reads the file that openSpec has just written: a refusal by the reader must reach the caller
    // as an empty handle.
    EXPECT_EQ(ModelOpen(1, "Bin\\m.ms3d"), 0u);
  }
  std::string cut = Ms3dBuild(Ms3dTriangle());
  // The cuts range from inside the identifier, at 5 bytes, to a file that lacks only its last
  // byte.
  for (size_t size : {size_t(5), size_t(20), size_t(100), cut.size() - 1}) {
    world.folder.write("game/Bin/m.ms3d", cut.substr(0, size));
    EXPECT_FALSE(reader.Open("Bin\\m.ms3d")) << size;
  }
}

TEST(MilkShapeReader, ParentsComeOnlyFromEarlierJointsSoCyclesCannotHang) {
  ModelWorld world;
  TModelMS3D reader;
  // A parent is looked up among the joints read before, so its index is smaller than the joint's
  // own and a walk towards the root has to end.
  Ms3dSpec spec = Ms3dTriangle();
  std::vector<Ms3dKeySpec> keys = {{0, {0, 0, 0}}, {1, {0.5f, 0, 0}}};
  spec.joints = {{"root", "", {}, {0, 0, 0}, keys, {}},
                 {"self", "self", {}, {1, 0, 0}, keys, {}},  // names itself
                 {"a", "b", {}, {0, 1, 0}, keys, {}},        // a and b name each other
                 {"b", "a", {}, {0, 2, 0}, keys, {}},
                 {"c", "Root", {}, {0, 0, 1}, keys, {}}};   // the reader matches case exactly
  ASSERT_TRUE(openSpec(world, reader, spec));
  EXPECT_EQ(reader.JointParent(0), -1);
  // "self" is not yet known when its own parent is looked up, and "a" names a joint that comes
  // later, so both get -1. Only "b" finds its parent, at index 2.
  EXPECT_EQ(reader.JointParent(1), -1);
  EXPECT_EQ(reader.JointParent(2), -1);
  EXPECT_EQ(reader.JointParent(3), 2);
  EXPECT_EQ(reader.JointParent(4), -1);
  // Joints without a parent after the root are refused by the skeleton and
  // logged; the file still counts as read.
  EXPECT_TRUE(logHas(world, "Error: TmodelMS3D.CompileSkeleton - Can't add joint \"self\" to _skeleton for model "
                            "\"Bin\\m.ms3d\"."));
  // The refused joints still have their entries in this list, along with the parent names read
  // from the file.
  EXPECT_EQ(reader.SkeletonJoints().size(), 5u);
  EXPECT_EQ(reader.SkeletonJoints()[3].parentName, "a");
  EXPECT_EQ(reader.AnimationFrames().size(), 10u);  // two bake times, five joints
}

TEST(MilkShapeReader, KeyframesBakeAtEveryDistinctKeyTime) {
  ModelWorld world;
  TModelMS3D reader;
  Ms3dSpec spec = Ms3dTriangle();
  // The root turns at 0 and 1 s while the arm moves at 0.5 and 0.0025 s, given out of order. The
  // bake merges and sorts the times of both joints and makes a frame for each joint at each of
  // them: 4 times 2 is 8.
  spec.joints = {{"root", "", {}, {0, 0, 0}, {{0, {0, 0, 0}}, {1, {0, 0, 1.2f}}}, {}},
                 {"arm", "root", {}, {1, 0, 0}, {}, {{0.5f, {0, 1, 0}}, {0.0025f, {0, 0, 0}}}}};
  ASSERT_TRUE(openSpec(world, reader, spec));
  // 0.0025 s rounds half to even to 2 ms; bake times 0, 2, 500 and 1000.
  std::vector<int32_t> times;
  for (const ms3dAnimationFrame& frame : reader.AnimationFrames())
    if (frame.joint == 0) times.push_back(frame.time);
  EXPECT_EQ(times, (std::vector<int32_t>{0, 2, 500, 1000}));
  EXPECT_EQ(reader.AnimationFrames().size(), 8u);

  // At 500 ms the root is the spherical blend of its keys (0.6 rad about
  // z), then turned a quarter about z: 0.6 + pi / 2 in all.
  const ms3dAnimationFrame* half = frameAt(reader, 0, 500);
  ASSERT_NE(half, nullptr);
  // A rotation by an angle has w = cos(angle / 2). The sign is dropped because q and -q are the
  // same rotation, and the limit of 1 keeps a rounding error from turning acos into NaN.
  const double angle = 2 * std::acos(std::min(1.0, std::abs(double(half->rotation.w))));
  EXPECT_NEAR(angle, 0.6 + 90 * 0.01745329, 1e-4);
  // With x and y at 0 the axis can only be z, which the angle alone would not show.
  EXPECT_NEAR(half->rotation.x, 0, 1e-5);
  EXPECT_NEAR(half->rotation.y, 0, 1e-5);
  EXPECT_FLOAT_EQ(half->position.x, 0);

  // Negative key times bake at 0.
  spec.joints = {{"root", "", {}, {}, {{-2, {0, 0, 0}}}, {}}};
  ASSERT_TRUE(openSpec(world, reader, spec));
  ASSERT_EQ(reader.AnimationFrames().size(), 1u);
  EXPECT_EQ(reader.AnimationFrames()[0].time, 0);
}

TEST(MilkShapeLoader, OneMeshPerGroupWithColoursJointsAndMaterials) {
  ModelWorld world;
  Ms3dSpec spec = Ms3dTriangle();
  spec.vertices.push_back({0, 0, 1, 0});
  // The file has one joint, number 0, so this index points past the skeleton and must not stop the
  // load.
  spec.vertices[0].bone = 1;  // no skeleton joint 1: not recorded
  spec.triangles.push_back({{0, 1, 3}, {}, {}, {}});
  // "plain" has no material (255). Triangle 0 belongs to both groups, and "painted" lists triangle
  // 1 first, so the order in the list matters and not the order in the file.
  spec.groups = {{"plain", {0}, 255}, {"painted", {1, 0}, 0}};
  Ms3dMaterialSpec material;
  material.diffuse[0] = 0.5f;
  material.texture = "red.tga";
  spec.materials = {material};
  spec.joints = {{"root", "", {}, {}, {}, {}}};
  world.folder.write("game/Bin/m.ms3d", Ms3dBuild(spec));
  WritePicture(world.folder, "Bin/red.tga", 4, 4, [](int32_t, int32_t) { return 0xFFFF0000u; });
  modelHandle model = ModelOpen(1, "Bin\\m.ms3d");
  ASSERT_NE(model, 0u);
  EXPECT_EQ(ModelGetMeshCount(model), 2);
  // Vertices are not shared between triangles: 3 for the first group and 6 for the second.
  EXPECT_EQ(ModelGetVertexCount(model), 9);
  EXPECT_EQ(ModelGetPolygonCount(model), 3);
  vector3 v;
  // The first group takes vertices 0 to 2, so 5 is the last corner of the first triangle listed by
  // "painted".
  ModelGetVertex(model, 5, v);  // group 2, triangle 0, corner 2: vertex 3
  EXPECT_FLOAT_EQ(v.z, 1);
  ModelRender(model);
  EXPECT_EQ(ModelMeshesDrawn(model), 2);  // one material each

  // A texture that cannot be read fails the group's material with the line.
  spec.materials[0].texture = "missing.tga";
  world.folder.write("game/Bin/n.ms3d", Ms3dBuild(spec));
  modelHandle broken = ModelOpen(1, "Bin\\n.ms3d");
  ASSERT_NE(broken, 0u);
  EXPECT_TRUE(logHas(world, "Error: TModel.OpenMS3D - Expecting 1 material for \"Bin\\n.ms3d\" but generated 0 "
                            "materials."));
  ModelRender(broken);
  // Only "plain" is drawn: the model opens in spite of the missing texture, but "painted" has no
  // material.
  EXPECT_EQ(ModelMeshesDrawn(broken), 1);
}

TEST(MilkShapeSamples, TheRealFilesLoadWithTheirGroups) {
  ModelWorld world;
  struct Case {
    const char* file;
    std::vector<std::string> meshes;
    int32_t triangles;
    int32_t drawn;  // one material per group, textured or not
  } cases[] = {
      {"Wuson.ms3d", {"default"}, 3732, 1},
      {"twospheres.ms3d", {"Sphere01", "Sphere03"}, 240, 2},
      {"twospheres_withmats.ms3d", {"Sphere01", "Sphere03"}, 240, 2},
      // Its texture is not beside it here: no group gets a material.
      {"jeep1.ms3d", {"frw", "rrw", "flw", "rlw", "rsteer", "lsteer", "main"}, 2032, 0},
  };
  // Each sample is opened twice, by the bare reader and through ModelOpen, so that the meshes can
  // be compared with the groups they come from.
  for (const Case& c : cases) {
    world.folder.write(std::string("game/Bin/") + c.file, sample(c.file));
    TModelMS3D reader;
    ASSERT_TRUE(reader.Open(std::string("Bin\\") + c.file)) << c.file;
    modelHandle model = ModelOpen(1, std::string("Bin\\") + c.file);
    ASSERT_NE(model, 0u) << c.file;
    EXPECT_EQ(ModelGetMeshCount(model), reader.GroupCount()) << c.file;
    std::vector<std::string> names;
    for (int32_t g = 0; g < reader.GroupCount(); ++g) names.push_back(reader.GroupName(g));
    EXPECT_EQ(names, c.meshes) << c.file;
    // Three vertices for each triangle, as nothing is shared: 240 triangles give 720.
    EXPECT_EQ(ModelGetVertexCount(model), 3 * c.triangles) << c.file;
    EXPECT_EQ(ModelGetPolygonCount(model), c.triangles) << c.file;
    ModelRender(model);
    EXPECT_EQ(ModelMeshesDrawn(model), c.drawn) << c.file;
  }
}

TEST(MilkShapeSamples, AProgressiveTextureFailsItsMaterialAndABaselineCopyLoads) {
  ModelWorld world;
  world.folder.write("game/Bin/jeep1.ms3d", sample("jeep1.ms3d"));
  world.folder.write("game/Bin/jeep1.jpg", sample("jeep1.jpg"));
  modelHandle jeep = ModelOpen(1, "Bin\\jeep1.ms3d");
  ASSERT_NE(jeep, 0u);
  EXPECT_EQ(ModelGetMeshCount(jeep), 7);
  EXPECT_TRUE(logHas(world, "Error: TModel.OpenMS3D - Expecting 1 material for \"Bin\\jeep1.ms3d\" but generated 0 "
                            "materials."));
  ModelRender(jeep);
  // Kept only for comparison: the copy made below has to draw more meshes than this.
  const int32_t progressive = ModelMeshesDrawn(jeep);
  ModelDelete(jeep);

  const std::string baseline = world.folder.game() + "Bin/jeep1.jpg";
  // Without its progressive switch jpegtran writes a baseline file. It replaces the picture beside
  // the model, so the unchanged model file finds a readable texture on the next open.
  ASSERT_EQ(std::system(("jpegtran -copy none -outfile " + baseline + " " + kSamples + "jeep1.jpg").c_str()), 0)
      << "jpegtran comes with libjpeg-turbo-progs (setup.sh)";
  jeep = ModelOpen(1, "Bin\\jeep1.ms3d");
  ASSERT_NE(jeep, 0u);
  ModelRender(jeep);
  EXPECT_GT(ModelMeshesDrawn(jeep), progressive);
  // Now each of the seven groups has its material.
  EXPECT_EQ(ModelMeshesDrawn(jeep), 7);
}
