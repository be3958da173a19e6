/*
 * Keeps a skeleton as a flat list of named joints, each holding its parent's index, a rotation and
 * a bone length. A joint's place is not taken from stored coordinates: it is the skeleton's
 * position plus the bone vectors of the joint and its ancestors. JointAdd appends a joint and
 * places it through JointSetPosition, which turns a wanted position into rotation and length and
 * then has JointUpdate store the result. Parents must come before their children in the list.
 */
#include "fwkSkeleton.h"

#include "fwkLog.h"
#include "fwkUtilities.h"

namespace {

// Below this a bone has no direction of its own.
constexpr double kShortestBone = 1e-6;

}  // namespace

void TSkeleton::Clear() {
  name_.clear();
  position_ = {0, 0, 0};
  joints_.clear();
  scale_ = 1.0f;
}

int32_t TSkeleton::JointFind(const std::string& wanted) const {
  for (size_t i = 0; i < joints_.size(); ++i)
    if (UtilSameText(joints_[i].name, wanted)) return static_cast<int32_t>(i);
  return -1;
}

// The pointer goes into the joint list, so adding a joint may leave it dangling.
const skeletonJoint* TSkeleton::Joint(int32_t index) const {
  if (index < 0 || index >= JointCount()) return nullptr;
  return &joints_[static_cast<size_t>(index)];
}

matrix4x4 TSkeleton::JointRotation(int32_t index) const {
  if (const skeletonJoint* joint = Joint(index)) return joint->rotation;
  matrix4x4 identity;
  MatrixIdentity(identity);
  return identity;
}

bool TSkeleton::JointAdd(const std::string& jointName, const std::string& parentName, std::string& outName,
                         const vector3& position) {
  outName.clear();
  if (!joints_.empty() && parentName.empty()) {
    LogError("TSkeleton.JointAdd - Can't add joint " + UtilQuoted(jointName) +
             " without a parent after root joint already added.");
    return false;
  }
  if (jointName == parentName) {
    LogError("TSkeleton.JointAdd - Can't add joint " + UtilQuoted(jointName) + " as a child of itself.");
    return false;
  }
  skeletonJoint joint;
  joint.name = jointName;
  if (joint.name.empty() || JointFind(joint.name) >= 0) {
    // An empty or taken name is replaced by the first free one of joint1, joint2 and so on;
    // outName tells the caller which name was used.
    for (int32_t n = 1;; ++n) {
      std::string candidate = "joint" + std::to_string(n);
      if (JointFind(candidate) < 0) {
        joint.name = candidate;
        break;
      }
    }
  }
  // Looked up before the joint is appended, so a parent's index is below its child's. An empty
  // name finds nothing and gives -1, a root.
  joint.parent = JointFind(parentName);
  MatrixIdentity(joint.rotation);
  if (joint.parent < 0) MatrixRotationAxisAngle(joint.rotation, 0, 1, 0, 180);
  joints_.push_back(joint);
  JointSetPosition(JointCount() - 1, position);
  outName = joints_.back().name;
  return true;
}

void TSkeleton::JointSetPosition(int32_t index, const vector3& position) {
  if (index < 0 || index >= JointCount()) return;
  skeletonJoint& joint = joints_[static_cast<size_t>(index)];
  if (joint.parent >= 0) {
    // Offset from the parent in world space. With the parent at the origin and position (3, 0, 0),
    // the length is 3, the axis (0, 0, -1) and the angle 90 degrees, which turns up onto x.
    vector3 d = Vector3Subtract(position, JointWorldPosition(joint.parent));
    double length = Vector3Length(d);
    vector3 n = Vector3Normalize(d);
    const vector3 up{0, 1, 0};
    vector3 axis = Vector3Normalize(Vector3Cross(up, n));
    if (length < kShortestBone) {
      MatrixIdentity(joint.rotation);
    } else if (Vector3Length(axis) == 0) {
      // Along y no turn is needed; along -y any axis across it serves.
      if (n.y > 0) MatrixIdentity(joint.rotation);
      else MatrixRotationAxisAngle(joint.rotation, 1, 0, 0, 180);
    } else {
      MatrixRotationAxisAngle(joint.rotation, axis.x, axis.y, axis.z, Vector3Angle(up, n));
    }
    joint.boneLength = length;
  } else {
    joint.boneLength = Vector3Length(position);
  }
  JointUpdate(index);
}

vector3 TSkeleton::JointBoneVector(int32_t index) const {
  const skeletonJoint* joint = Joint(index);
  if (!joint) return {0, 0, 0};
  vector3 bone{0, static_cast<float>(joint->boneLength), 0};
  // A bone at rest points along +y, so the rotation alone gives its direction.
  MatrixRotateVector(joint->rotation, bone);
  return bone;
}

vector3 TSkeleton::JointWorldPosition(int32_t index) const {
  vector3 sum = position_;
  // Parents precede their children, so the walk ends at a root.
  for (int32_t at = index; at >= 0 && at < JointCount(); at = joints_[static_cast<size_t>(at)].parent)
    sum = Vector3Add(sum, JointBoneVector(at));
  return sum;
}

void TSkeleton::JointUpdate(int32_t index) {
  if (index < 0 || index >= JointCount()) return;
  skeletonJoint& joint = joints_[static_cast<size_t>(index)];
  joint.worldPosition = joint.worldPositionKept = JointWorldPosition(index);
  joint.rotationKept = joint.rotation;
}
