// fwkSkeleton: named joint hierarchies.
//
// A TSkeleton is a flat array of joints. Every joint but a root names its
// parent by index and carries a bone length and a rotation that turns the y
// axis onto the direction of its bone; a joint's world position is the sum
// of the bone vectors from it up to its root, plus the skeleton's position.
// Parents are found by name among the joints already added, so a parent
// always precedes its children and no walk up the hierarchy can loop.
//
// Rotations are written with MatrixRotationAxisAngle, which stores the
// transpose of the usual matrix; the bone vector is therefore turned with
// MatrixRotateVector (the transpose again), so a child lands where it was
// placed. A bone of zero length gets the identity, a bone along -y a half
// turn about x: both have no rotation axis of their own.
//
// The MilkShape reader builds one skeleton per file; nothing else uses them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fwkMath.h"

struct skeletonJoint {
  std::string name;
  int32_t unused = 0;
  double boneLength = 0;
  vector3 worldPosition;
  matrix4x4 rotation;
  int32_t parent = -1;  // -1 for a root
  vector3 worldPositionKept;  // both kept by JointUpdate
  matrix4x4 rotationKept;
  int32_t unused2 = 0;
  float displayColor[3] = {0, 0, 0};
  int32_t unused3 = 0;
};

class TSkeleton {
 public:
  TSkeleton() { Clear(); }

  void Clear();
  void SetPosition(const vector3& position) { position_ = position; }
  const vector3& Position() const { return position_; }
  int32_t JointCount() const { return static_cast<int32_t>(joints_.size()); }
  // The first joint of that name, compared upper-cased; -1 when none.
  int32_t JointFind(const std::string& name) const;
  // The identity for an index out of range.
  matrix4x4 JointRotation(int32_t index) const;
  // Adds a joint at the position; false (with a logged reason and an empty
  // out name) when it is refused. out name is the name the joint got.
  bool JointAdd(const std::string& name, const std::string& parentName, std::string& outName,
                const vector3& position);
  void JointSetPosition(int32_t index, const vector3& position);
  void JointUpdate(int32_t index);
  vector3 JointWorldPosition(int32_t index) const;
  vector3 JointBoneVector(int32_t index) const;
  // Read-only view of one joint; nullptr out of range.
  const skeletonJoint* Joint(int32_t index) const;

 private:
  std::string name_;
  vector3 position_;
  std::vector<skeletonJoint> joints_;
  float scale_ = 1.0f;
};
