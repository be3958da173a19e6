// fwkVertexAnimator: face-animation files (".FAC") and the poses they hold.
//
// A face-animation file is one triangle mesh of a face: a base pose, an
// index list, and timed keyframes that each give every vertex a new position
// under a head orientation. TVertexAnimator reads it, turns it into the
// framework's frame (the base pose mirrored to (-x, y, -z); a pose vertex
// turned by the transpose of the frame's rotation, as (x, y, -z) with x then
// negated), centres every pose on its own bounds and keeps the result. The
// model loader makes one mesh of the base pose; the keyframes are kept with
// their times and nothing plays them.
//
// The counts and indices of a file are checked before they are used: the
// index and vertex arrays must fit in the bytes left, and every index must
// name a base vertex, or the file fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fwkMath.h"

struct vertexAnimatorFrame {
  int32_t time = 0;  // milliseconds
  std::vector<vector3> vertices;
  int32_t kind = 1;
};

class TVertexAnimator {
 public:
  bool Open(const std::string& fileName);
  bool OpenFAC(const std::string& fileName);
  void Clear();

  int32_t VertexCount() const { return static_cast<int32_t>(base_.vertices.size()); }
  vector3 VertexGet(int32_t index) const;
  int32_t IndexCount() const { return static_cast<int32_t>(indices_.size()); }
  int32_t IndexGet(int32_t index) const;
  int32_t FrameCount() const { return static_cast<int32_t>(frames_.size()); }
  const vertexAnimatorFrame* Frame(int32_t index) const;
  int32_t FirstFrame() const { return firstFrame_; }
  int32_t LastFrame() const { return lastFrame_; }
  void SetBounds(const vector3& low, const vector3& high);
  static void FrameBounds(const vertexAnimatorFrame& pose, vector3& low, vector3& high);
  static void FrameCentre(vertexAnimatorFrame& pose);

 private:
  void ResetOffsets();

  int32_t unused_ = 0;
  std::vector<vertexAnimatorFrame> frames_;
  vertexAnimatorFrame base_;
  vector3 baseLow_, baseHigh_;
  std::vector<int32_t> indices_;
  std::vector<vector3> offsets_;
  vector3 modelLow_, modelHigh_;
  int32_t firstFrame_ = 0;
  int32_t lastFrame_ = 0;
  int32_t unused2_ = 0;
};
