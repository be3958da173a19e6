/*
 * Turns a model file's bytes into checked records and then into a posed skeleton. Open drives
 * everything in a fixed order: clear, load, read, reorder the texture coordinates, compile the
 * skeleton, bake. The reading helpers in the anonymous namespace each answer false on a short or
 * impossible count, and that answer travels straight up to Open, which clears whatever had been
 * filled. Compiling and baking share the parent list and rely on parents having lower indices than
 * their children. The group getters check their arguments and answer neutral values, so callers
 * can ask for a group that does not exist.
 */
#include "fwkModelMS3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fwkDataFile.h"
#include "fwkImageFormat.h"
#include "fwkLog.h"
#include "fwkUtilities.h"

using imageFormat::imageReader;

namespace {

// Packed sizes on disk, not sizeof of the structs. A vertex is 1 + 12 + 1 + 1 = 15 bytes, and a
// triangle is 2 + 6 + 36 + 24 + 1 + 1 = 70. A joint's 89 bytes leave out its two key counts and
// its keys, which are read separately.
constexpr int32_t kVertexBytes = 15, kTriangleBytes = 70, kMaterialBytes = 361, kJointBytes = 89, kKeyBytes = 16;

// The bits go through an integer and memcpy because reading the bytes through a float pointer
// would break the aliasing rules and could be misaligned: the fields sit at odd offsets such as p
// + 1.
float floatAt(const uint8_t* p) {
  uint32_t bits = imageFormat::le32(p);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

void floatsAt(const uint8_t* p, float* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = floatAt(p + 4 * i);
}

bool readFloat(imageReader& in, float& value) {
  uint8_t b[4];
  if (!in.read(b, 4)) return false;
  value = floatAt(b);
  return true;
}

// A key time in seconds as whole milliseconds, halves to even; 0 below 0.
int32_t milliseconds(float seconds) {
  // Exact halves show the rounding: 0.0625 s is 62.5 and becomes 62. The product is taken in
  // double so that the float's value is not rounded a second time.
  double ms = std::nearbyint(static_cast<double>(seconds) * 1000.0);
  // Written as a negated comparison so that a NaN time also ends up as 0.
  if (!(ms > 0)) return 0;
  // Clamped before the cast, since converting a double outside the int32_t range is undefined.
  return ms >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(ms);
}

// count records of size bytes each, after checking they fit in what is left.
bool readRecords(imageReader& in, int64_t count, int64_t size, std::vector<uint8_t>& bytes) {
  // The product is 64-bit and is compared with the bytes left before the resize, so a large count
  // in a short file fails without allocating for it.
  if (count < 0 || count * size > in.remaining()) return false;
  bytes.resize(static_cast<size_t>(count * size));
  // With no records the buffer is empty and there is nothing to read, so the call succeeds without
  // touching the reader.
  return count == 0 || in.read(bytes.data(), count * size);
}

// One list of comments: a count, then {index, length, bytes} each; every
// count and length is checked against the bytes left before anything grows.
bool readComments(imageReader& in, std::vector<ms3dComment>& comments) {
  int32_t count;
  // Each comment takes at least 8 bytes, its index and its length, so count * 8 is the least the
  // list can occupy. A count of 100 with 500 bytes left fails here because 800 are needed.
  if (!in.i32(count) || count < 0 || int64_t(count) * 8 > in.remaining()) return false;
  for (int32_t i = 0; i < count; ++i) {
    ms3dComment comment;
    int32_t length;
    if (!in.i32(comment.index) || !in.i32(length) || length < 0 || length > in.remaining()) return false;
    comment.text.resize(static_cast<size_t>(length));
    if (length > 0 && !in.read(comment.text.data(), length)) return false;
    comments.push_back(std::move(comment));
  }
  return true;
}

// Each 16-byte key is its time followed by three floats from offset 4. Times stay in seconds here;
// keysAround and bake convert them. A count of 0 leaves the list empty and succeeds.
bool readKeys(imageReader& in, uint16_t count, std::vector<ms3dKey>& keys) {
  std::vector<uint8_t> bytes;
  if (!readRecords(in, count, kKeyBytes, bytes)) return false;
  keys.resize(count);
  for (uint16_t k = 0; k < count; ++k) {
    keys[k].time = floatAt(&bytes[k * kKeyBytes]);
    floatsAt(&bytes[k * kKeyBytes + 4], keys[k].value, 3);
  }
  return true;
}

// The keys of one list around t: the one key that counts, or two to blend at
// f. The search stops at the first key at or after t.
struct keySpan {
  int count = 0;
  const ms3dKey* first = nullptr;
  const ms3dKey* second = nullptr;
  double f = 0;
};

// With keys at 0, 100 and 200 ms, t = 150 gives the last two keys and f = 0.5. At t = 100 the same
// key is both before and after, so it counts alone. Ahead of the first key or past the last one,
// the nearest end key is held. The scan expects ascending times, because it stops at the first key
// that reaches t.
keySpan keysAround(const std::vector<ms3dKey>& keys, int32_t t) {
  const ms3dKey* before = nullptr;
  const ms3dKey* after = nullptr;
  for (const ms3dKey& key : keys) {
    int32_t time = milliseconds(key.time);
    if (time <= t) before = &key;
    if (time >= t) {
      after = &key;
      break;
    }
  }
  keySpan span;
  // The times are compared in milliseconds, the unit of the division below, so t2 - t1 cannot be
  // zero.
  if (before && after && milliseconds(before->time) != milliseconds(after->time)) {
    span.count = 2;
    span.first = before;
    span.second = after;
    double t1 = milliseconds(before->time), t2 = milliseconds(after->time);
    span.f = (t - t1) / (t2 - t1);
  } else if (before || after) {
    span.count = 1;
    span.first = before ? before : after;
  }
  return span;
}

vector3 asVector(const float* v) { return {v[0], v[1], v[2]}; }

matrix4x4 eulerMatrix(const vector3& angles) {
  matrix4x4 m;
  MatrixIdentity(m);
  MatrixRotationEulerVector(m, angles);
  return m;
}

}  // namespace

// Open runs this before reading and again after a failed read, so no partial lists survive. A
// member added to the class has to be reset here too, or it would carry over from one file to the
// next.
void TModelMS3D::Clear() {
  fileName_.clear();
  triangles_.clear();
  groups_.clear();
  groupComments_.clear();
  jointComments_.clear();
  joints_.clear();
  jointExtras_.clear();
  framesPerSecond_ = currentTime_ = 0;
  totalFrames_ = 0;
  materialComments_.clear();
  materials_.clear();
  modelComments_.clear();
  std::memset(modelExtra_, 0, sizeof modelExtra_);
  vertices_.clear();
  vertexExtras_.clear();
  frames_.clear();
  skeleton_.reset();
  skeletonJoints_.clear();
  parents_.clear();
}

bool TModelMS3D::Open(const std::string& fileName) {
  Clear();
  DataFileMemoryLoad(fileName);
  bool ok = read(fileName);
  // Released before the result is looked at, so the load above is paired with a free on success
  // and failure alike.
  DataFileMemoryFree(fileName);
  if (!ok) {
    Clear();
    return false;
  }
  // Set only once the read has succeeded, and before compileSkeleton, whose log line uses it.
  fileName_ = fileName;
  // The order s0 s1 s2 t0 t1 t2 becomes s0 t0 s1 t1 s2 t2. The copies are needed because writing
  // in place would overwrite s1 with t0 before it had been moved. GroupTriangle depends on the
  // paired order.
  for (ms3dTriangle& triangle : triangles_) {
    const float s[3] = {triangle.st[0], triangle.st[1], triangle.st[2]};
    const float t[3] = {triangle.st[3], triangle.st[4], triangle.st[5]};
    for (int k = 0; k < 3; ++k) {
      triangle.st[2 * k] = s[k];
      triangle.st[2 * k + 1] = t[k];
    }
  }
  compileSkeleton();
  return true;
}

// Reads the blocks strictly in file order, which the index checks need: triangles are checked
// against the vertices already read, and group triangles against the triangles. It may leave the
// lists half filled when it fails; Open clears them.
bool TModelMS3D::read(const std::string& fileName) {
  imageReader in(fileName);
  if (!in.opened()) {
    LogError("TModelMS3D.Open - Unable to open model file " + UtilQuoted(fileName) + ".");
    return false;
  }
  char id[10];
  int32_t version = 0;
  if (!in.read(id, 10) || !in.i32(version)) return false;
  // The result is held back so that a file with both a wrong identifier and a wrong version logs
  // both.
  bool ok = true;
  std::string identifier = UtilCharsToString(id, 10);
  if (identifier != "MS3D000000") {
    LogError("TModelMS3D.Open - Invalid model ID " + UtilQuoted(identifier) + ".");
    ok = false;
  }
  if (version != 4) {
    LogError("TModelMS3D.Open - Unsupported file version " + std::to_string(version) + ".");
    ok = false;
  }
  if (!ok) return false;

  std::vector<uint8_t> bytes;
  uint16_t count;
  if (!in.u16(count) || !readRecords(in, count, kVertexBytes, bytes)) return false;
  vertices_.resize(count);
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* p = &bytes[size_t(i) * kVertexBytes];
    ms3dVertex& v = vertices_[i];
    v.flags = p[0];
    floatsAt(p + 1, v.position, 3);
    // The byte is taken as signed, so 255 is read as -1, the same value the struct uses by
    // default.
    v.boneId = static_cast<int8_t>(p[13]);
    v.referenceCount = p[14];
  }

  if (!in.u16(count) || !readRecords(in, count, kTriangleBytes, bytes)) return false;
  triangles_.resize(count);
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* p = &bytes[size_t(i) * kTriangleBytes];
    ms3dTriangle& t = triangles_[i];
    t.flags = imageFormat::le16(p);
    for (int k = 0; k < 3; ++k) {
      t.vertexIndices[k] = imageFormat::le16(p + 2 + 2 * k);
      // Checked once here so that GroupTriangle can index the vertices without testing again.
      if (t.vertexIndices[k] >= vertices_.size()) return false;
    }
    floatsAt(p + 8, &t.normals[0][0], 9);
    floatsAt(p + 44, t.st, 6);
    t.smoothingGroup = p[68];
    t.groupIndex = p[69];
  }

  if (!in.u16(count)) return false;
  for (uint16_t g = 0; g < count; ++g) {
    ms3dGroup group;
    uint16_t triangleCount;
    if (!in.u8(group.flags) || !in.read(group.name, 32) || !in.u16(triangleCount) ||
        !readRecords(in, triangleCount, 2, bytes))
      return false;
    group.triangles.resize(triangleCount);
    for (uint16_t i = 0; i < triangleCount; ++i) {
      group.triangles[i] = imageFormat::le16(&bytes[size_t(i) * 2]);
      if (group.triangles[i] >= triangles_.size()) return false;
    }
    // This byte follows the variable-length triangle list, so it can't be read with the group's
    // other fields. Materials have not been read yet, so its range is left to GroupHasMaterial.
    if (!in.u8(group.material)) return false;
    groups_.push_back(std::move(group));
  }

  if (!in.u16(count) || !readRecords(in, count, kMaterialBytes, bytes)) return false;
  materials_.resize(count);
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* p = &bytes[size_t(i) * kMaterialBytes];
    ms3dMaterial& m = materials_[i];
    std::memcpy(m.name, p, 32);
    floatsAt(p + 32, m.ambient, 4);
    floatsAt(p + 48, m.diffuse, 4);
    floatsAt(p + 64, m.specular, 4);
    floatsAt(p + 80, m.emissive, 4);
    m.shininess = floatAt(p + 96);
    m.transparency = floatAt(p + 100);
    m.mode = p[104];
    std::memcpy(m.texture, p + 105, 128);
    std::memcpy(m.alphaMap, p + 233, 128);
  }

  if (!readFloat(in, framesPerSecond_) || !readFloat(in, currentTime_) || !in.i32(totalFrames_)) return false;

  if (!in.u16(count)) return false;
  // Joints are read one at a time because each fixed part is followed by its own two key lists, so
  // they have no common record size. The rotation keys come before the translation keys.
  for (uint16_t j = 0; j < count; ++j) {
    uint8_t p[kJointBytes];
    uint16_t rotationKeys, translationKeys;
    if (!in.read(p, kJointBytes) || !in.u16(rotationKeys) || !in.u16(translationKeys)) return false;
    ms3dJoint joint;
    joint.flags = p[0];
    std::memcpy(joint.name, p + 1, 32);
    std::memcpy(joint.parentName, p + 33, 32);
    floatsAt(p + 65, joint.rotation, 3);
    floatsAt(p + 77, joint.position, 3);
    if (!readKeys(in, rotationKeys, joint.rotationKeys) || !readKeys(in, translationKeys, joint.translationKeys))
      return false;
    joints_.push_back(std::move(joint));
  }

  // The optional blocks, each only while the file goes on.
  int32_t subVersion;
  // The four lists below have no tags and are told apart only by their order: groups, materials,
  // joints, model.
  if (in.remaining() > 0) {
    if (!in.i32(subVersion) || subVersion != 1) return false;
    if (!readComments(in, groupComments_) || !readComments(in, materialComments_) ||
        !readComments(in, jointComments_) || !readComments(in, modelComments_))
      return false;
  }
  if (in.remaining() > 0) {
    if (!in.i32(subVersion)) return false;
    // The bytes stored per vertex grow with the sub-version: 6 for 1, 10 for 2 and 14 for 3. The
    // buffer has 14 bytes in each case, and the part the file does not supply stays zero.
    int32_t size = subVersion >= 1 ? 6 : 0;
    if (subVersion >= 2) size += 4;
    if (subVersion >= 3) size += 4;
    for (size_t v = 0; v < vertices_.size(); ++v) {
      std::vector<uint8_t> extra(14, 0);
      if (size > 0 && !in.read(extra.data(), size)) return false;
      vertexExtras_.push_back(std::move(extra));
      if (subVersion >= 4) return false;
    }
  }
  if (in.remaining() > 0) {
    if (!in.i32(subVersion) || subVersion != 1) return false;
    for (size_t j = 0; j < joints_.size(); ++j) {
      std::vector<uint8_t> extra(12);
      if (!in.read(extra.data(), 12)) return false;
      jointExtras_.push_back(std::move(extra));
    }
  }
  if (in.remaining() > 0) {
    if (!in.i32(subVersion) || subVersion != 1 || !in.read(modelExtra_, 12)) return false;
  }
  return true;
}

std::string TModelMS3D::GroupName(int32_t group) const {
  if (group < 0 || group >= GroupCount()) return "";
  return UtilCharsToString(groups_[size_t(group)].name, 32);
}

// Answering 0 for a bad group also lets GroupTriangle reject it, since no n is below 0 triangles.
int32_t TModelMS3D::GroupTriangleCount(int32_t group) const {
  if (group < 0 || group >= GroupCount()) return 0;
  return static_cast<int32_t>(groups_[size_t(group)].triangles.size());
}

// A group's material byte is an unchecked index. With 3 materials, 2 passes and 255 counts as no
// material. The getters below go through this test before indexing.
bool TModelMS3D::GroupHasMaterial(int32_t group) const {
  return group >= 0 && group < GroupCount() && groups_[size_t(group)].material < materials_.size();
}

std::string TModelMS3D::GroupTexture(int32_t group) const {
  if (!GroupHasMaterial(group)) return "";
  return UtilCharsToString(materials_[groups_[size_t(group)].material].texture, 128);
}

std::string TModelMS3D::GroupAlphaMap(int32_t group) const {
  if (!GroupHasMaterial(group)) return "";
  return UtilCharsToString(materials_[groups_[size_t(group)].material].alphaMap, 128);
}

// A group without a material gets opaque white, which leaves colours it is multiplied with
// unchanged.
vector4 TModelMS3D::GroupDiffuse(int32_t group) const {
  if (!GroupHasMaterial(group)) return {1, 1, 1, 1};
  const float* d = materials_[groups_[size_t(group)].material].diffuse;
  return {d[0], d[1], d[2], d[3]};
}

// Gathers one triangle's corners from three places: positions and joint ids from the shared
// vertices, normals and texture coordinates from the triangle itself. An index out of range gives
// the default result, whose joint ids are -1.
ms3dGroupTriangle TModelMS3D::GroupTriangle(int32_t group, int32_t n) const {
  ms3dGroupTriangle result;
  if (n < 0 || n >= GroupTriangleCount(group)) return result;
  // Both indices were checked when the file was read.
  const ms3dTriangle& triangle = triangles_[groups_[size_t(group)].triangles[size_t(n)]];
  for (int k = 0; k < 3; ++k) {
    const ms3dVertex& vertex = vertices_[triangle.vertexIndices[k]];
    result.positions[k] = asVector(vertex.position);
    result.normals[k] = asVector(triangle.normals[k]);
    result.st[k] = {triangle.st[2 * k], triangle.st[2 * k + 1]};
    result.jointIds[k] = vertex.boneId;
  }
  return result;
}

int32_t TModelMS3D::JointParent(int32_t joint) const {
  if (joint < 0 || joint >= static_cast<int32_t>(parents_.size())) return -1;
  return parents_[size_t(joint)];
}

// Works in two passes: the first finds each joint's parent and its world matrix, the second hands
// the joints to the skeleton and records how their orientations differ. A model without joints
// gets no skeleton and no frames.
void TModelMS3D::compileSkeleton() {
  if (joints_.empty()) return;
  if (!skeleton_) skeleton_ = std::make_unique<TSkeleton>();
  skeleton_->Clear();
  const size_t count = joints_.size();
  skeletonJoints_.assign(count, {});
  parents_.assign(count, -1);
  std::vector<matrix4x4> local(count), world(count);
  for (size_t j = 0; j < count; ++j) {
    const ms3dJoint& joint = joints_[j];
    std::string parentName = UtilCharsToString(joint.parentName, 32);
    // Only an earlier joint can be the parent, so a joint that names itself
    // or a later one is a root and the hierarchy has no cycle.
    if (!parentName.empty())
      for (size_t p = 0; p < j; ++p)
        if (UtilCharsToString(joints_[p].name, 32) == parentName) {
          parents_[j] = static_cast<int32_t>(p);
          break;
        }
    local[j] = eulerMatrix(asVector(joint.rotation));
    MatrixSetTranslationVector(local[j], asVector(joint.position));
    // The parent has a lower index, so its world matrix is already final when the child is
    // multiplied by it.
    world[j] = parents_[j] >= 0 ? MatrixMultiply(world[size_t(parents_[j])], local[j]) : local[j];
  }
  for (size_t j = 0; j < count; ++j) {
    const ms3dJoint& joint = joints_[j];
    const std::string name = UtilCharsToString(joint.name, 32);
    const int32_t parent = parents_[j];
    const std::string parentName = parent >= 0 ? UtilCharsToString(joints_[size_t(parent)].name, 32) : "";
    vector3 position{0, 0, 0};
    // The first joint is added at the origin, and its own position is given to the skeleton as a
    // whole after the loop. The others are taken from their parent's space to the world: under an
    // unrotated parent at (0, 10, 0), a local (0, 5, 0) becomes (0, 15, 0).
    if (j > 0) {
      position = asVector(joint.position);
      if (parent >= 0) Vector3Transform(position, world[size_t(parent)]);
    }
    std::string added;
    if (!skeleton_->JointAdd(name, parentName, added, position))
      LogError("TmodelMS3D.CompileSkeleton - Can't add joint " + UtilQuoted(name) + " to _skeleton for model " +
               UtilQuoted(fileName_) + ".");
    ms3dSkeletonJoint& out = skeletonJoints_[j];
    out.name = name;
    out.parentName = parentName;
    out.worldPosition = position;
    matrix4x4 orientation = world[j];
    // Only the rotation is compared with the skeleton's, so the translation is removed first.
    MatrixSetTranslation(orientation, 0, 0, 0);
    const mathOrientation own = MathOrientationTransform(MathOrientationInit(), orientation);
    // The skeleton may have renamed or refused the joint: find it by the
    // name it got.
    const int32_t index = added.empty() ? -1 : skeleton_->JointFind(added);
    const mathOrientation theirs = MathOrientationTransform(MathOrientationInit(), skeleton_->JointRotation(index));
    out.difference = MathOrientationRotation(own, theirs);
  }
  skeleton_->SetPosition(asVector(joints_[0].position));
  bake();
}

// Samples every joint at every distinct key time, so joints with different keys end up on one
// common timeline. Keys at 0 and 0.5 s on one joint and at 0.5 and 1 s on another give the times
// 0, 500 and 1000, and three frames for each joint. It needs parents_ from compileSkeleton.
void TModelMS3D::bake() {
  // Every distinct key time; the bake starts at the earliest first key.
  std::vector<int32_t> times;
  // A separate flag is needed because 0 is a valid first key time and can't also mean that none
  // was seen.
  bool anyKey = false;
  int32_t start = 0;
  for (const ms3dJoint& joint : joints_)
    for (const std::vector<ms3dKey>* keys : {&joint.rotationKeys, &joint.translationKeys}) {
      if (keys->empty()) continue;
      int32_t first = milliseconds(keys->front().time);
      start = anyKey ? std::min(start, first) : first;
      anyKey = true;
      for (const ms3dKey& key : *keys) times.push_back(milliseconds(key.time));
    }
  if (!anyKey) return;
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());

  const size_t count = joints_.size();
  std::vector<vector3> positions(count);
  std::vector<matrix4x4> matrices(count);
  // start is the smallest of the lists' first keys, so lower_bound skips something only when a
  // list holds a key earlier than its own first one.
  for (auto at = std::lower_bound(times.begin(), times.end(), start); at != times.end(); ++at) {
    const int32_t t = *at;
    // Parents come first, so each parent's pose is ready for its children.
    for (size_t j = 0; j < count; ++j) {
      const ms3dJoint& joint = joints_[j];
      matrix4x4 key;
      keySpan rotation = keysAround(joint.rotationKeys, t);
      if (rotation.count == 1) {
        key = eulerMatrix(asVector(rotation.first->value));
      } else if (rotation.count == 2) {
        // Two keys are blended as quaternions, along the arc between the rotations, rather than by
        // mixing their Euler angles.
        quaternion a, b;
        QuaternionFromEulerVector(asVector(rotation.first->value), a);
        QuaternionFromEulerVector(asVector(rotation.second->value), b);
        key = QuaternionToMatrix(QuaternionSlerp(a, b, rotation.f));
      } else {
        // A joint without rotation keys adds no turn, so its rest rotation from the file remains.
        MatrixIdentity(key);
      }
      keySpan translation = keysAround(joint.translationKeys, t);
      vector3 move{0, 0, 0};
      if (translation.count == 1) move = asVector(translation.first->value);
      else if (translation.count == 2)
        move = Vector3Lerp(asVector(translation.first->value), asVector(translation.second->value), translation.f);
      MatrixSetTranslationVector(key, move);

      matrix4x4 local = eulerMatrix(asVector(joint.rotation));
      MatrixSetTranslationVector(local, asVector(joint.position));
      // Key values are relative to the rest pose, so the key is applied inside the joint's local
      // matrix and does not replace it.
      matrix4x4 matrix = MatrixMultiply(local, key);
      if (parents_[j] >= 0) {
        // Stored matrices hold rotation only, so the parent's position has to be put back before
        // the child is multiplied by it.
        matrix4x4 parent = matrices[size_t(parents_[j])];
        MatrixSetTranslationVector(parent, positions[size_t(parents_[j])]);
        matrix = MatrixMultiply(parent, matrix);
      }
      positions[j] = MatrixGetTranslation(matrix);
      MatrixSetTranslation(matrix, 0, 0, 0);
      if (j == 0) {
        matrix4x4 turn;
        MatrixIdentity(turn);
        MatrixRotationEuler(turn, 0, 0, MathDegToRad(90));
        matrix = MatrixMultiply(turn, matrix);
      } else {
        vector3 angles = QuaternionToEuler(QuaternionFromMatrix(matrix));
        angles.x = static_cast<float>(angles.x + MathDegToRad(90));
        matrix = eulerMatrix(angles);
      }
      // Stored after the quarter turn has been added, so children multiply by the turned matrix.
      matrices[j] = matrix;
      // The frame carries the rotation alone, with its position left at zero. Frames come out
      // ordered by time, then by joint index.
      frames_.push_back({static_cast<int32_t>(j), t, QuaternionFromMatrix(matrix), {0, 0, 0}});
    }
  }
}
