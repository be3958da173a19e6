/*
 * Turns a binary face file into a base pose, an index list and timed poses that callers read by
 * index. Open clears the object, lets OpenFAC fill it and clears it again on failure, so its
 * caller is left with a whole file or an empty object. OpenFAC reads counts, indices, base
 * vertices and then frames in file order, and one ok flag carries a failure past the later steps
 * to a shared clean-up. Centring waits until the whole file has been read, and the base bounds are
 * taken after it.
 */
#include "fwkVertexAnimator.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "fwkDataFile.h"
#include "fwkImage.h"
#include "fwkImageFormat.h"
#include "fwkLog.h"
#include "fwkUtilities.h"

using imageFormat::imageReader;

namespace {

const std::string kOpen = "TVertexAnimator.OpenFAC - ";

// Builds the value from two little-endian words, low word first, so the result does not depend on
// the byte order or the alignment of the buffer. For 1.0 the low word is 0 and the high word
// 0x3FF00000.
double doubleAt(const uint8_t* p) {
  uint64_t bits = uint64_t(imageFormat::le32(p)) | uint64_t(imageFormat::le32(p + 4)) << 32;
  double value;
  std::memcpy(&value, &bits, 8);
  return value;
}

// nv vertices of three float64, checked against the bytes left first.
bool readVertices(imageReader& in, int32_t count, std::vector<double>& values) {
  // The product is taken in 64 bits because a count above 89478485 would overflow 32 bits when
  // multiplied by 24. Testing before the allocation keeps a corrupt count from asking for a huge
  // buffer. Callers pass a positive count.
  if (int64_t(count) * 24 > in.remaining()) return false;
  std::vector<uint8_t> bytes(size_t(count) * 24);
  if (count > 0 && !in.read(bytes.data(), int64_t(bytes.size()))) return false;
  values.resize(size_t(count) * 3);
  for (size_t i = 0; i < values.size(); ++i) values[i] = doubleAt(&bytes[i * 8]);
  return true;
}

// A time in 100 ns units as milliseconds, halves to even.
int32_t milliseconds(int64_t ticks) {
  // 25000 ticks are 2.5 ms and give 2, while 35000 ticks are 3.5 ms and give 4. The two tests
  // below clamp times that do not fit, since converting an out-of-range double to an integer is
  // undefined.
  double ms = std::nearbyint(static_cast<double>(ticks) / 10000.0);
  if (ms >= 2147483647.0) return 2147483647;
  if (ms <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(ms);
}

}  // namespace

void TVertexAnimator::Clear() {
  frames_.clear();
  base_ = {};
  base_.time = 0;
  baseLow_ = baseHigh_ = modelLow_ = modelHigh_ = {0, 0, 0};
  indices_.clear();
  offsets_.clear();
  firstFrame_ = lastFrame_ = 0;
}

bool TVertexAnimator::Open(const std::string& fileName) {
  if (ImageExtension(fileName) != ".FAC") return false;
  Clear();
  if (!OpenFAC(fileName)) {
    Clear();
    return false;
  }
  // A file with no pose frames still opens: the last frame is then -1, one below the first.
  firstFrame_ = 0;
  lastFrame_ = FrameCount() - 1;
  ResetOffsets();
  return true;
}

void TVertexAnimator::ResetOffsets() { offsets_.assign(base_.vertices.size(), {0, 0, 0}); }

bool TVertexAnimator::OpenFAC(const std::string& fileName) {
  DataFileMemoryLoad(fileName);
  // The reader is held by pointer so that it can be destroyed by hand before the file's memory
  // copy is released at the end.
  auto file = std::make_unique<imageReader>(fileName);
  imageReader& in = *file;
  if (!in.opened()) {
    DataFileMemoryFree(fileName);
    LogError(kOpen + "Unable to open face data file " + UtilQuoted(fileName) + ".");
    return false;
  }
  const std::string ofFile = " of file " + UtilQuoted(fileName) + ".";
  // OpenFAC appends to the frames already held, so the centring at the end starts here and does
  // not touch poses that an earlier call has finished.
  const size_t firstNew = frames_.size();
  int32_t nv = 0, ni = 0;
  bool ok = true;
  std::vector<double> values;
  if (!in.i32(nv)) {
    LogError(kOpen + "Unable to read vertex count" + ofFile);
    ok = false;
  } else if (!in.i32(ni)) {
    LogError(kOpen + "Unable to read index count" + ofFile);
    ok = false;
  }
  if (ok && ni > 0) {
    std::vector<uint8_t> bytes;
    // The order inside the condition matters: the size test comes first, and the comma expression
    // resizes the buffer just before the read, so an oversized count allocates nothing.
    if (int64_t(ni) * 4 > in.remaining() || (bytes.resize(size_t(ni) * 4), !in.read(bytes.data(), int64_t(ni) * 4))) {
      LogError(kOpen + "Unable to read vertex inidices" + ofFile);
      ok = false;
    } else {
      indices_.resize(size_t(ni));
      for (size_t i = 0; i < indices_.size(); ++i) indices_[i] = static_cast<int32_t>(imageFormat::le32(&bytes[i * 4]));
    }
  }
  if (ok && nv > 0) {
    if (!readVertices(in, nv, values)) {
      LogError(kOpen + "Unable to read initial vertex positions" + ofFile);
      ok = false;
    } else {
      base_.vertices.resize(size_t(nv));
      for (size_t v = 0; v < base_.vertices.size(); ++v)
        base_.vertices[v] = {static_cast<float>(-values[v * 3]), static_cast<float>(values[v * 3 + 1]),
                             static_cast<float>(-values[v * 3 + 2])};
    }
  }
  // An index must name a base vertex: the model loader writes through it.
  for (int32_t index : indices_)
    if (ok && (index < 0 || index >= nv)) ok = false;

  // Frames carry no count; they run until no bytes are left. Leftover bytes too few for a time
  // field therefore fail the file. The number, from 1, serves the messages and also counts frames
  // that add no pose, so it can run ahead of the index in frames_.
  for (int32_t frame = 1; ok && in.remaining() > 0; ++frame) {
    const std::string ofFrame = " of frame " + std::to_string(frame) + ofFile;
    uint8_t timeBytes[8];
    int32_t type = 0;
    if (!in.read(timeBytes, 8)) {
      LogError(kOpen + "Unable to read frame time" + ofFrame);
      ok = false;
      break;
    }
    if (!in.i32(type)) {
      LogError(kOpen + "Unable to read frame type" + ofFrame);
      ok = false;
      break;
    }
    int64_t ticks = static_cast<int64_t>(uint64_t(imageFormat::le32(timeBytes)) |
                                         uint64_t(imageFormat::le32(timeBytes + 4)) << 32);
    if (type == 1) {
      uint8_t q[16];
      quaternion orientation;
      if (!in.read(q, 16)) {
        LogError(kOpen + "Unable to read frame orientation" + ofFrame);
        ok = false;
      } else {
        float parts[4];
        for (int i = 0; i < 4; ++i) {
          uint32_t bits = imageFormat::le32(q + 4 * i);
          std::memcpy(&parts[i], &bits, 4);
        }
        orientation = {parts[0], parts[1], parts[2], parts[3]};
      }
      // The vertices are read even after a short orientation, so a cut
      // file reports both.
      if (nv > 0 && !readVertices(in, nv, values)) {
        LogError(kOpen + "Unable to read vertices" + ofFrame);
        ok = false;
      } else if (ok) {
        vertexAnimatorFrame pose;
        pose.time = milliseconds(ticks);
        pose.kind = 1;
        const matrix4x4 rotation = QuaternionToMatrix(orientation);
        pose.vertices.resize(size_t(std::max(nv, 0)));
        for (size_t v = 0; v < pose.vertices.size(); ++v) {
          // With an identity rotation (1, 2, 3) becomes (1, 2, -3) here and (-1, 2, -3) after x is
          // negated below, which matches how the base pose is mirrored. The rotation has to come
          // between the two sign changes.
          vector3 p{static_cast<float>(values[v * 3]), static_cast<float>(values[v * 3 + 1]),
                    static_cast<float>(-values[v * 3 + 2])};
          MatrixRotateVector(rotation, p);
          p.x = -p.x;
          pose.vertices[v] = p;
        }
        frames_.push_back(std::move(pose));
      }
    } else if (type == 2) {
      // The value is read to move past it to the next frame and is then dropped; no pose is added.
      int32_t features;
      if (!in.i32(features)) {
        LogError(kOpen + "Unable to read face features" + ofFrame);
        ok = false;
      }
    } else {
      LogError(kOpen + "Encountered unrecognized frame type " + UtilQuoted(std::to_string(type)) + " for frame " +
               std::to_string(frame) + ofFile);
      ok = false;
    }
  }
  file.reset();
  DataFileMemoryFree(fileName);
  if (!ok) return false;
  // Without indices or vertices the poses keep their file positions and the base bounds stay as
  // they were.
  if (ni > 0 && nv > 0) {
    FrameCentre(base_);
    for (size_t f = firstNew; f < frames_.size(); ++f) FrameCentre(frames_[f]);
    FrameBounds(base_, baseLow_, baseHigh_);
  }
  return true;
}

vector3 TVertexAnimator::VertexGet(int32_t index) const {
  if (index < 0 || index >= VertexCount()) return {0, 0, 0};
  return base_.vertices[size_t(index)];
}

int32_t TVertexAnimator::IndexGet(int32_t index) const {
  if (index < 0 || index >= IndexCount()) return -1;
  return indices_[size_t(index)];
}

// The pointer leads into frames_, so it is good until the next Open, OpenFAC or Clear.
const vertexAnimatorFrame* TVertexAnimator::Frame(int32_t index) const {
  if (index < 0 || index >= FrameCount()) return nullptr;
  return &frames_[size_t(index)];
}

void TVertexAnimator::SetBounds(const vector3& low, const vector3& high) {
  modelLow_ = low;
  modelHigh_ = high;
}

void TVertexAnimator::FrameBounds(const vertexAnimatorFrame& pose, vector3& low, vector3& high) {
  // The box starts inside out so that the first vertex replaces both corners. A pose without
  // vertices keeps these start values, low above high.
  low = {100000, 100000, 100000};
  high = {-100000, -100000, -100000};
  for (const vector3& v : pose.vertices) {
    low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
    high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
  }
}

void TVertexAnimator::FrameCentre(vertexAnimatorFrame& pose) {
  vector3 low, high;
  FrameBounds(pose, low, high);
  // The midpoint is low plus half the extent: x running from 2 to 6 has its centre at 4 and ends
  // up running from -2 to 2.
  const vector3 centre = Vector3Add(low, Vector3Scale(Vector3Subtract(high, low), 0.5));
  for (vector3& v : pose.vertices) v = Vector3Subtract(v, centre);
}
