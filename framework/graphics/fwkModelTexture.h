// fwkModelTexture: the texture manager, which turns images into OpenGL
// textures cut into texels.
//
// An image is cut into power-of-two GL textures (texels) no larger than the
// texel size CalcSize finds: the largest power of two not above each side,
// within the "-maxTextureDimension" cap, that the GL accepts (a probe of
// glTexImage2D calls, halving on GL_INVALID_VALUE). With a border each texel
// holds its rectangle inside a one-pixel frame copied from the rectangle's
// own edge, so texels drawn side by side show no seams; without one an image
// larger than the texel size is first resized to fit it.
//
// Textures are shared by name (folder + "\" + name, compared upper-cased).
// Callers hold handles: every open, build or added reference gives a new one,
// from 1 upward and never reused; the texture lives until its last handle is
// closed. The handle map is kept sorted by handle and searched by bisection.
//
// Around a change of rendering context the owner calls AssetsRelease (every
// GL texture deleted, records and handles kept) and, once the new context is
// current, AssetsRecompile: each released texture gets its image again, from
// its file or through the rebuild procedure registered by the module that
// made the image, and its texels are uploaded anew from their own rectangles.
//
// One instance exists per process; the model manager owns it. All GL calls go
// through the fwkGL table.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "fwkImage.h"

// One texel of one texture, as meshes and material passes name it; (-1, -1)
// for none.
struct modelTextureRef {
  int32_t handle = -1;
  int32_t texel = -1;
};

// A GL texture holding one rectangle of the image (inclusive bounds).
struct modelTexel {
  GLuint glName = 0;  // 0 after a release
  int32_t firstColumn = 0;
  int32_t lastColumn = 0;
  int32_t firstRow = 0;
  int32_t lastRow = 0;
  int32_t width = 0;  // powers of two
  int32_t height = 0;
};

// The rectangle and size of a texel, without its GL name.
struct modelTexelDimension {
  int32_t firstColumn = 0;
  int32_t lastColumn = 0;
  int32_t firstRow = 0;
  int32_t lastRow = 0;
  int32_t width = 0;
  int32_t height = 0;
};
using TModelTexelDimensionList = std::vector<modelTexelDimension>;

// Fills the head of the list (a blank image) with a freshly made image for
// the texture of the handle.
using modelTextureRebuildProc = void (*)(int32_t handle, imageData*& image);

// Holds one rebuild procedure so that it can be stored as a texture's
// rebuild method; one exists per distinct procedure.
class TModelTextureRebuild {
 public:
  explicit TModelTextureRebuild(modelTextureRebuildProc procedure) : procedure_(procedure) {}
  void Invoke(int32_t handle, imageData*& image) const {
    if (procedure_) procedure_(handle, image);
  }
  modelTextureRebuildProc Procedure() const { return procedure_; }

 private:
  modelTextureRebuildProc procedure_;
};

struct TModelTexture {
  std::string name;
  int32_t imageWidth = 0;
  int32_t imageHeight = 0;
  uint8_t sourceBits = 32;
  int32_t texelsAcross = 0;  // texels in the first row
  int32_t texelsDown = 0;    // rows of texels
  int32_t texelWidth = 0;    // the largest texel size
  int32_t texelHeight = 0;
  uint8_t filter = 0;
  uint8_t wrap = 0;
  uint8_t border = 0;
  std::vector<modelTexel> texels;
  int32_t referenceCount = 0;
  int32_t unused = 0;
  TModelTextureRebuild* rebuild = nullptr;
};

class TModelTextureManager {
 public:
  TModelTextureManager();
  ~TModelTextureManager();
  TModelTextureManager(const TModelTextureManager&) = delete;
  TModelTextureManager& operator=(const TModelTextureManager&) = delete;

  // A handle on the texture of the file, 0 when its image cannot be read.
  int32_t OpenTexture(const std::string& fileName, bool filter, bool wrap, bool border);
  // A handle on a texture made from the head image (not freed), 0 on failure.
  int32_t BuildTexture(imageData*& image, bool filter, TModelTextureRebuild* rebuild, bool wrap,
                       bool border);
  int32_t AddReference(int32_t handle);
  // Always sets the variable to 0.
  void CloseTexture(int32_t& handle);
  void DeleteTexture(int32_t index);

  std::string GetName(int32_t handle) const;
  void GetSize(int32_t handle, int32_t& width, int32_t& height) const;
  int32_t TexelCount(int32_t handle) const;
  TModelTexelDimensionList TexelDimensions(int32_t handle) const;
  bool TexelValid(int32_t handle, int32_t texel) const;
  // Whether the texels hold their pixels inside a one-pixel frame.
  bool GetBorder(int32_t handle) const;
  // The map index of the handle, -1 when unknown.
  int32_t IndexOfHandle(int32_t handle) const;
  int32_t TextureCount() const { return static_cast<int32_t>(textures_.size()); }

  // Reads "-maxTextureDimension" (with this default) while no texture exists.
  void SetMaxDimension(int32_t defaultValue);
  int32_t MaxDimensionCap() const { return sizeCap_; }
  TModelTextureRebuild* RebuildCallback(modelTextureRebuildProc procedure);

  // The largest texel size the GL takes for the image, within the cap.
  void CalcSize(const imageData* image, bool filter, bool wrap, int32_t& texelWidth,
                int32_t& texelHeight, const std::string& name);

  // Texture units: only unit 0 exists.
  bool UnitSelect(int32_t unit) const { return unit == 0; }
  void TexturingSet(bool on);
  void TexCoordArrayEnable(int32_t unit, const void* pointer, int32_t stride);
  void TexCoordArrayDisable(int32_t unit);
  void TextureBind(int32_t unit, const modelTextureRef& ref);

  void AssetsRelease();
  void AssetsRecompile();

 private:
  struct handleEntry {
    int32_t handle;
    int32_t index;  // into textures_
  };

  int32_t FindByName(const std::string& name) const;
  int32_t TextureOf(int32_t handle) const;  // texture index, -1 when unknown
  int32_t HandleNew(int32_t index);
  int32_t TextureNew(const std::string& name, const imageData* image, int32_t texelWidth,
                     int32_t texelHeight, bool filter, bool wrap, bool border,
                     TModelTextureRebuild* rebuild);
  void FitToTexelSize(imageData*& image, int32_t texelWidth, int32_t texelHeight);
  int32_t TexelAdd(int32_t index, const modelTexel& texel);
  void TexelCopy(const imageData* image, int32_t firstColumn, int32_t firstRow, int32_t texelWidth,
                 int32_t texelHeight, int32_t border, std::vector<uint32_t>& buffer) const;
  void TexelSet(int32_t index, int32_t texel, int32_t height, int32_t width,
                const std::vector<uint32_t>& pixels);
  void Check(const std::string& context) const;

  std::vector<TModelTexture> textures_;
  std::vector<handleEntry> handles_;
  int32_t nextHandle_ = 1;
  std::list<std::unique_ptr<TModelTextureRebuild>> rebuilds_;
  uint8_t reuseByName_ = 1;
  int32_t sizeCap_ = 0;
};

// The one texture manager of the process, or nullptr while no display exists.
// The model module creates and frees it together with the other managers.
TModelTextureManager* ModelTextureManagerGet();
void ModelTextureManagerCreate();
void ModelTextureManagerFree();
