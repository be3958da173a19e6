// fwkModelMS3D: the MilkShape 3D model reader ("MS3D000000", version 4).
//
// A TModelMS3D reads one file from the data-file layer into its record lists
// (vertices, triangles, groups, materials, joints with their keys, and the
// optional comment and extra blocks), then compiles the joints into a
// TSkeleton and a list of skeleton joints and bakes the joint keyframes into
// one rotation per joint and distinct key time. The model loader asks for
// groups and their triangles and builds one mesh per group; it makes a
// reader for the call and frees it after.
//
// Every count, length and index in the file is checked against what was
// read before it is used: a group triangle or a triangle vertex outside its
// list, or a comment longer than the bytes left, fails the file. A joint's
// parent is the first earlier joint of the named parent (exact case); a name
// that only a later joint (or the joint itself) has means no parent, so the
// hierarchy is a forest whose parents always come first and the bake never
// loops.
//
// Only the identifier, the version and a joint the skeleton refuses are
// logged; every other format error fails the open silently.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fwkMath.h"
#include "fwkSkeleton.h"

struct ms3dVertex {
  uint8_t flags = 0;
  float position[3] = {0, 0, 0};
  int8_t boneId = -1;
  uint8_t referenceCount = 0;
};

struct ms3dTriangle {
  uint16_t flags = 0;
  uint16_t vertexIndices[3] = {0, 0, 0};
  float normals[3][3] = {};
  // As read: s[3] then t[3]; after a successful open three (s, t) pairs.
  float st[6] = {};
  uint8_t smoothingGroup = 0;
  uint8_t groupIndex = 0;
};

struct ms3dGroup {
  uint8_t flags = 0;
  char name[32] = {};
  std::vector<uint16_t> triangles;
  uint8_t material = 0;
};

struct ms3dMaterial {
  char name[32] = {};
  float ambient[4] = {}, diffuse[4] = {}, specular[4] = {}, emissive[4] = {};
  float shininess = 0;
  float transparency = 0;
  uint8_t mode = 0;
  char texture[128] = {};
  char alphaMap[128] = {};
};

struct ms3dKey {
  float time = 0;  // seconds
  float value[3] = {0, 0, 0};
};

struct ms3dJoint {
  uint8_t flags = 0;
  char name[32] = {};
  char parentName[32] = {};
  float rotation[3] = {0, 0, 0};  // Euler angles, radians
  float position[3] = {0, 0, 0};
  std::vector<ms3dKey> rotationKeys;
  std::vector<ms3dKey> translationKeys;
};

struct ms3dComment {
  int32_t index = 0;
  std::string text;
};

struct ms3dGroupTriangle {
  vector3 positions[3];
  vector3 normals[3];
  vector2 st[3];
  int32_t jointIds[3] = {-1, -1, -1};
};

struct ms3dSkeletonJoint {
  std::string name;
  std::string parentName;
  vector3 worldPosition;
  int32_t unused = 0;
  mathOrientationRotation difference;
};
using ms3dSkeletonJoints = std::vector<ms3dSkeletonJoint>;

struct ms3dAnimationFrame {
  int32_t joint = 0;
  int32_t time = 0;  // milliseconds
  quaternion rotation;
  vector3 position;
};
using ms3dAnimationFrames = std::vector<ms3dAnimationFrame>;

class TModelMS3D {
 public:
  TModelMS3D() = default;
  ~TModelMS3D() = default;
  TModelMS3D(const TModelMS3D&) = delete;
  TModelMS3D& operator=(const TModelMS3D&) = delete;

  bool Open(const std::string& fileName);
  void Clear();

  int32_t GroupCount() const { return static_cast<int32_t>(groups_.size()); }
  std::string GroupName(int32_t group) const;
  int32_t GroupTriangleCount(int32_t group) const;
  bool GroupHasMaterial(int32_t group) const;
  std::string GroupTexture(int32_t group) const;
  std::string GroupAlphaMap(int32_t group) const;
  vector4 GroupDiffuse(int32_t group) const;
  ms3dGroupTriangle GroupTriangle(int32_t group, int32_t n) const;
  const ms3dSkeletonJoints& SkeletonJoints() const { return skeletonJoints_; }

  // What the file held, for the tests.
  const ms3dAnimationFrames& AnimationFrames() const { return frames_; }
  const TSkeleton* Skeleton() const { return skeleton_.get(); }
  int32_t JointCount() const { return static_cast<int32_t>(joints_.size()); }
  // The joint's parent in file order, -1 for none.
  int32_t JointParent(int32_t joint) const;
  int32_t VertexCount() const { return static_cast<int32_t>(vertices_.size()); }
  int32_t CommentCount() const {
    return static_cast<int32_t>(groupComments_.size() + materialComments_.size() + jointComments_.size() +
                                modelComments_.size());
  }
  float FramesPerSecond() const { return framesPerSecond_; }

 private:
  bool read(const std::string& fileName);
  void compileSkeleton();
  void bake();

  std::string fileName_;
  std::vector<ms3dTriangle> triangles_;
  std::vector<ms3dGroup> groups_;
  std::vector<ms3dComment> groupComments_, jointComments_;
  std::vector<ms3dJoint> joints_;
  std::vector<std::vector<uint8_t>> jointExtras_;  // 12 bytes each
  float framesPerSecond_ = 0;
  float currentTime_ = 0;
  int32_t totalFrames_ = 0;
  std::vector<ms3dComment> materialComments_;
  std::vector<ms3dMaterial> materials_;
  std::vector<ms3dComment> modelComments_;
  uint8_t modelExtra_[12] = {};
  std::vector<ms3dVertex> vertices_;
  std::vector<std::vector<uint8_t>> vertexExtras_;  // 14 bytes each
  ms3dAnimationFrames frames_;
  std::unique_ptr<TSkeleton> skeleton_;
  ms3dSkeletonJoints skeletonJoints_;
  std::vector<int32_t> parents_;  // per joint, -1 for none
};
