/*
 * Builds face animation files from a spec, opens them and checks the vertices, indices, frames and
 * log lines that come out. Each test sets up a ModelWorld first, which gives it the folder the
 * files are written to and the log that is searched. One test reads the base pose and the frames
 * through TVertexAnimator, one feeds it files it must refuse, and one goes on through ModelOpen to
 * the mesh made from the base pose. Expected positions are worked out from the stored ones: x and
 * z change sign, then the centre is subtracted.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fwkModel.h"
#include "fwkVertexAnimator.h"
#include "modelFixtures.h"
#include "modelFormatWriters.h"

namespace {

// The line break in the search ties the match to the end of a log line, while its start is left
// open. The whole log so far is searched, not just the latest lines.
bool logHas(const ModelWorld& world, const std::string& line) {
  return world.log().find(line + "\r\n") != std::string::npos;
}

// Vertex 1 is named twice. An average over the index entries would put the centre at x = -4/3,
// while the tests expect the midpoint of the two vertices, x = -1.
FacSpec twoVertices() {
  FacSpec spec;
  spec.nv = 2;
  spec.ni = 3;
  spec.indices = {0, 1, 1};
  spec.base = {0, 0, 0, 2, 4, 6};
  return spec;
}

void expectVector(const vector3& got, float x, float y, float z) {
  EXPECT_NEAR(got.x, x, 1e-5);
  EXPECT_NEAR(got.y, y, 1e-5);
  EXPECT_NEAR(got.z, z, 1e-5);
}

}  // namespace

TEST(FaceAnimation, BasePoseIsMirroredAndCentredAndFramesTurnedBack) {
  ModelWorld world;
  FacSpec spec = twoVertices();
  FacFrameSpec pose;
  pose.time = 5000000;  // half a second
  // A quarter turn about z: the pose is turned back by the transpose.
  pose.orientation[2] = std::sqrt(0.5f);
  pose.orientation[3] = std::sqrt(0.5f);
  pose.vertices = {1, 0, 0, 3, 0, 2};
  FacFrameSpec features;
  features.type = 2;
  FacFrameSpec rounding = pose;
  rounding.time = 25000;  // 2.5 ms: halves go to even
  spec.frames = {pose, features, rounding};
  world.folder.write("game/Bin/face.fac", FacBuild(spec));

  TVertexAnimator animator;
  ASSERT_TRUE(animator.Open("Bin\\face.fac"));
  EXPECT_EQ(animator.VertexCount(), 2);
  // (0, 0, 0) and (2, 4, 6) mirror to (0, 0, 0) and (-2, 4, -6); subtracting the midpoint (-1, 2,
  // -3) leaves these two.
  expectVector(animator.VertexGet(0), 1, -2, 3);
  expectVector(animator.VertexGet(1), -1, 2, -3);
  // Reading past the end is answered, not refused: a vertex comes back as zero and an index as -1.
  expectVector(animator.VertexGet(2), 0, 0, 0);
  EXPECT_EQ(animator.IndexGet(2), 1);
  EXPECT_EQ(animator.IndexGet(3), -1);
  ASSERT_EQ(animator.FrameCount(), 2);  // the feature frame adds none
  EXPECT_EQ(animator.LastFrame(), 1);
  const vertexAnimatorFrame* first = animator.Frame(0);
  // Stored times count 10000 to the millisecond: 5000000 gives 500, and 25000 gives 2.5, which
  // rounds to 2.
  EXPECT_EQ(first->time, 500);
  EXPECT_EQ(animator.Frame(1)->time, 2);
  // (1, 0, 0) and (3, 0, -2) turned back a quarter turn: (0, -1, 0) and
  // (0, -3, -2); x negated, then centred on (0, -2, -1).
  expectVector(first->vertices[0], 0, 1, 1);
  expectVector(first->vertices[1], 0, -1, -1);
}

TEST(FaceAnimation, CutAndHostileFilesFailWithTheirLines) {
  ModelWorld world;
  struct Case {
    const char* what;
    std::string bytes;
    const char* line;
  };
  FacSpec wrongType = twoVertices();
  FacFrameSpec odd;
  odd.type = 7;
  FacFrameSpec features;
  features.type = 2;
  // The feature frame is accepted but still counted, and the message counts from 1, so the odd
  // type is reported for frame 2.
  wrongType.frames = {features, odd};
  FacSpec cutPose = twoVertices();
  FacFrameSpec pose;
  pose.vertices = {1, 2, 3, 4, 5, 6};
  cutPose.frames = {pose};
  std::string cut = FacBuild(cutPose);
  cut.resize(cut.size() - 60);  // into the orientation: both lines
  FacSpec huge = twoVertices();
  huge.ni = 0x40000000;  // x 4 wraps 32 bits: checked against the bytes left
  FacSpec many = twoVertices();
  many.nv = 0x7FFFFFFF;
  FacSpec outside = twoVertices();
  // With two vertices the largest valid index is 1.
  outside.indices = {0, 2, 1};
  FacSpec negative = twoVertices();
  negative.indices = {0, -1, 1};
  // The first row's literal ends at its zero byte, so that file holds a single byte; the second
  // row passes a length to keep its zeros. The cut file serves two rows because one refused file
  // has to log both lines. A null line means that only the refusal is checked.
  const Case cases[] = {
      {"short", "\x01\x00", "Unable to read vertex count of file \"Bin\\f.fac\"."},
      {"no index count", std::string("\x01\x00\x00\x00", 4), "Unable to read index count of file \"Bin\\f.fac\"."},
      {"indices", FacBuild(huge), "Unable to read vertex inidices of file \"Bin\\f.fac\"."},
      {"vertices", FacBuild(many), "Unable to read initial vertex positions of file \"Bin\\f.fac\"."},
      {"type", FacBuild(wrongType), "Encountered unrecognized frame type \"7\" for frame 2 of file \"Bin\\f.fac\"."},
      {"orientation", cut, "Unable to read frame orientation of frame 1 of file \"Bin\\f.fac\"."},
      {"vertices of a frame", cut, "Unable to read vertices of frame 1 of file \"Bin\\f.fac\"."},
      {"index past the vertices", FacBuild(outside), nullptr},
      {"negative index", FacBuild(negative), nullptr},
  };
  for (const Case& c : cases) {
    world.folder.write("game/Bin/f.fac", c.bytes);
    TVertexAnimator animator;
    EXPECT_FALSE(animator.Open("Bin\\f.fac")) << c.what;
    // A refused file leaves nothing half read behind, even when its counts were read before the
    // failure.
    EXPECT_EQ(animator.VertexCount(), 0) << c.what;
    EXPECT_EQ(animator.IndexCount(), 0) << c.what;
    if (c.line) {
      EXPECT_TRUE(logHas(world, std::string("Error: TVertexAnimator.OpenFAC - ") + c.line)) << c.what;
    }
    // The model loader adds nothing for a refused file.
    modelHandle model = ModelOpen(1, "Bin\\f.fac");
    EXPECT_EQ(model, 0u) << c.what;
  }
  TVertexAnimator animator;
  EXPECT_FALSE(animator.Open("Bin\\missing.fac"));
  EXPECT_TRUE(logHas(world, "Error: TVertexAnimator.OpenFAC - Unable to open face data file \"Bin\\missing.fac\"."));
  // The bytes are those of a face file, so this checks that the extension is refused.
  world.folder.write("game/Bin/f.txt", FacBuild(twoVertices()));
  EXPECT_FALSE(animator.Open("Bin\\f.txt"));
}

TEST(FaceAnimation, ModelMeshOfTheBasePose) {
  ModelWorld world;
  FacSpec spec;
  spec.nv = 3;
  spec.ni = 3;
  spec.indices = {2, 0, 2};  // vertex 1 is named by no index
  spec.base = {0, 0, 0, 1, 2, 3, 2, 4, 6};
  world.folder.write("game/Bin/face.fac", FacBuild(spec));
  modelHandle opened = ModelOpen(1, "Bin\\face.fac");
  ASSERT_NE(opened, 0u);
  EXPECT_EQ(ModelGetVertexCount(opened), 3);
  EXPECT_EQ(ModelGetMeshCount(opened), 1);
  vector3 v;
  ModelGetVertex(opened, 2, v);  // (2, 4, 6) mirrored, centred on (-1, 2, -3), x 100
  expectVector(v, -100, 200, -300);
  // Vertex 1 mirrors to (-1, 2, -3), which is the centre itself.
  ModelGetVertex(opened, 1, v);
  expectVector(v, 0, 0, 0);
  ModelRender(opened);
  EXPECT_EQ(ModelMeshesDrawn(opened), 0);  // no material: nothing is drawn

  // No index: accepted, nothing centred, a mesh without indices.
  spec.ni = 0;
  spec.indices.clear();
  world.folder.write("game/Bin/empty.fac", FacBuild(spec));
  TVertexAnimator animator;
  ASSERT_TRUE(animator.Open("Bin\\empty.fac"));
  expectVector(animator.VertexGet(1), -1, 2, -3);
  // The last frame is the frame count less one, so a file without frames gives -1.
  EXPECT_EQ(animator.LastFrame(), -1);
}
