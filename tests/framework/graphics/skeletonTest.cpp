/*
 * Exercises how a skeleton takes on joints: which names and parents it accepts, what it logs on a
 * refusal, and what length, rotation and world position a new bone gets. Joints are read back by
 * index in the order they were added, so later checks rest on the earlier additions. The helpers
 * compare vectors and matrices within small tolerances.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fwkSkeleton.h"
#include "modelFixtures.h"

namespace {

// Including the CR LF pins the end of the message, so a logged line that merely begins with the
// wanted text does not match.
bool logHas(const ModelWorld& world, const std::string& line) {
  return world.log().find(line + "\r\n") != std::string::npos;
}

void expectNear(const vector3& got, float x, float y, float z) {
  EXPECT_NEAR(got.x, x, 1e-4);
  EXPECT_NEAR(got.y, y, 1e-4);
  EXPECT_NEAR(got.z, z, 1e-4);
}

bool isIdentity(const matrix4x4& m) {
  matrix4x4 identity;
  MatrixIdentity(identity);
  for (int i = 0; i < 16; ++i)
    if (std::abs(m.m[i] - identity.m[i]) > 1e-5) return false;
  return true;
}

}  // namespace

TEST(Skeleton, RootAndChildAlongYAndTheRefusals) {
  ModelWorld world;
  TSkeleton skeleton;
  std::string name;
  ASSERT_TRUE(skeleton.JointAdd("root", "", name, {0, 0, 0}));
  EXPECT_EQ(name, "root");
  ASSERT_TRUE(skeleton.JointAdd("child", "ROOT", name, {0, 2, 0}));  // parents found case-blind
  const skeletonJoint* root = skeleton.Joint(0);
  const skeletonJoint* child = skeleton.Joint(1);
  EXPECT_EQ(root->boneLength, 0);
  EXPECT_NEAR(root->rotation.m[0], -1, 1e-6);  // half a turn about y
  EXPECT_NEAR(root->rotation.m[10], -1, 1e-6);
  EXPECT_EQ(child->parent, 0);
  EXPECT_DOUBLE_EQ(child->boneLength, 2);
  EXPECT_TRUE(isIdentity(child->rotation));
  expectNear(child->worldPosition, 0, 2, 0);

  // A refused joint takes no index, which is why the count below is five: root, child, joint1,
  // joint2 and orphan.
  EXPECT_FALSE(skeleton.JointAdd("second", "", name, {1, 1, 1}));
  EXPECT_TRUE(name.empty());
  EXPECT_TRUE(logHas(world, "Error: TSkeleton.JointAdd - Can't add joint \"second\" without a parent after root "
                            "joint already added."));
  EXPECT_FALSE(skeleton.JointAdd("self", "self", name, {1, 1, 1}));
  EXPECT_TRUE(logHas(world, "Error: TSkeleton.JointAdd - Can't add joint \"self\" as a child of itself."));

  ASSERT_TRUE(skeleton.JointAdd("", "child", name, {0, 3, 0}));
  EXPECT_EQ(name, "joint1");
  ASSERT_TRUE(skeleton.JointAdd("CHILD", "child", name, {0, 4, 0}));  // a used name is replaced
  EXPECT_EQ(name, "joint2");
  ASSERT_TRUE(skeleton.JointAdd("orphan", "nobody", name, {0, 0, 5}));  // another root
  // An unknown parent name makes a root, whereas an empty one is refused once a root exists.
  EXPECT_EQ(skeleton.Joint(skeleton.JointFind("orphan"))->parent, -1);
  EXPECT_EQ(skeleton.JointCount(), 5);
  // The number in a generated name is not an index: joint1 sits at index 2.
  EXPECT_EQ(skeleton.JointFind("JOINT1"), 2);
  EXPECT_EQ(skeleton.JointFind(""), -1);
  EXPECT_TRUE(isIdentity(skeleton.JointRotation(99)));
}

TEST(Skeleton, BonesTurnTheYAxisOntoThemselvesEvenWithoutAnAxis) {
  ModelWorld world;
  struct Case {
    vector3 position;
    double length;
  } cases[] = {
      {{3, 0, 0}, 3}, {{0, 0, -2}, 2}, {{1, 1, 1}, std::sqrt(3.0)},
      {{0, -4, 0}, 4},  // along -y: a half turn about x
      {{0, 0, 0}, 0},   // zero length: the identity
  };
  for (const Case& c : cases) {
    // Each case needs a new skeleton: a second parentless root would be refused, and the bone is
    // expected at index 1.
    TSkeleton skeleton;
    skeleton.SetPosition({10, 0, 0});
    std::string name;
    ASSERT_TRUE(skeleton.JointAdd("root", "", name, {0, 0, 0}));
    // Positions are world positions: the root (no length) sits at x = 10.
    ASSERT_TRUE(skeleton.JointAdd("bone", "root", name, {10 + c.position.x, c.position.y, c.position.z}));
    const skeletonJoint* bone = skeleton.Joint(1);
    EXPECT_NEAR(bone->boneLength, c.length, 1e-5);
    expectNear(bone->worldPosition, 10 + c.position.x, c.position.y, c.position.z);
    for (float element : bone->rotation.m) EXPECT_FALSE(std::isnan(element));
    if (c.length == 0) {
      EXPECT_TRUE(isIdentity(bone->rotation));
    }
    // Only {0, -4, 0} gets here. A half turn about x flips y (m[5] = -1) and keeps x (m[0] = 1).
    if (c.position.y < 0) {
      EXPECT_NEAR(bone->rotation.m[5], -1, 1e-6);
      EXPECT_NEAR(bone->rotation.m[0], 1, 1e-6);
    }
  }
}
