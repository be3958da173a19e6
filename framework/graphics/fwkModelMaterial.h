// fwkModelMaterial: materials and their render passes.
//
// A material says how a mesh is drawn: the textures it uses and its named
// render passes, each with a state program of the shader manager and the
// textures the pass binds (reference i goes to texture unit i). The model
// render selects a mesh's material with a pass name ("DEFAULT") and draws the
// mesh only when the material has that pass; the four Has queries tell it
// which vertex arrays the pass's program wants.
//
// Materials come from three builders: the default builder (one "DEFAULT"
// pass over up to two textures), the ".mtrl" reader (an ini document beside a
// model or level texture) and the per-texel builder (one material for each
// texel of a texture). A material takes its own reference on every texture
// handle it is given and closes only those (the queries still answer with
// the handle as given, so meshes group by the texture they were built from), so a shared texture (a level's
// light map) outlives any one material that uses it.
//
// The manager keeps materials in increasing id order and finds an id by
// checking the current material, then by bisection: it runs for every mesh
// drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fwkModelTexture.h"
#include "fwkUtilities.h"

using TModelTextureReferenceList = std::vector<modelTextureRef>;
using TModelMaterialTextureReferenceList = std::vector<int32_t>;

struct TModelMaterialRenderPass {
  std::string name;  // upper-cased
  int32_t program = 0;
  int32_t colorSlot = -1;
  int32_t normalSlot = -1;
  int32_t uv1Slot = -1;
  int32_t uv2Slot = -1;
  std::vector<int32_t> samplerSlots;
  TModelMaterialTextureReferenceList references;  // 0-based into the material's textures
};

class TModelMaterial : public TUtilBase {
 public:
  explicit TModelMaterial(int32_t id);
  ~TModelMaterial() override;

  bool BuildDefault(bool color, bool joint, bool normal, modelTextureRef first, modelTextureRef second);
  bool BuildProgram(const std::string& passName, const std::string& programFile,
                    const TModelMaterialTextureReferenceList& references);
  bool Open(const std::string& materialFile, const TModelTextureReferenceList& initialTextures);
  int32_t PassFind(const std::string& name) const;
  bool PassActivate(int32_t pass);
  bool PassSelect(const std::string& name);
  bool HasColor() const;
  bool HasNormal() const;
  bool HasUV1() const;
  bool HasUV2() const;
  modelTextureRef TextureReferenceGet(int32_t n) const;
  int32_t Id() const { return id_; }
  int32_t PassCount() const { return static_cast<int32_t>(passes_.size()); }
  const TModelMaterialRenderPass* Pass(int32_t index) const;
  const TModelTextureReferenceList& Textures() const { return textures_; }

 private:
  const TModelMaterialRenderPass* current() const;
  void link(TModelMaterialRenderPass& pass);
  // Adds a texture; takeReference gets the material its own handle on it.
  void hold(modelTextureRef texture, bool takeReference);

  int32_t id_;
  std::vector<TModelMaterialRenderPass> passes_;
  int32_t current_ = 0;
  // The textures as given (what the queries answer) and the material's own
  // handles on them (what it binds and closes).
  TModelTextureReferenceList textures_;
  std::vector<int32_t> owned_;
};

class TModelMaterialManager : public TUtilBase {
 public:
  TModelMaterialManager() = default;
  ~TModelMaterialManager() override;

  void Add(TModelMaterial* material);
  int32_t BuildDefault(bool color, bool joint, bool normal, modelTextureRef first, modelTextureRef second);
  // The per-texel builder: one material for each texel of texture 1.
  bool Build(bool color, bool joint, bool normal, const std::string& texture1, bool filter1, bool wrap1,
             bool border1, const std::string& texture2, bool filter2, bool wrap2, std::vector<int32_t>& ids);
  int32_t Open(const std::string& modelFile);
  int32_t OpenFile(const std::string& file, const TModelTextureReferenceList& initialTextures);
  int32_t IndexOf(int32_t id) const;
  TModelMaterial* Get(int32_t id) const;
  void Delete(int32_t id);
  bool Select(int32_t id, const std::string& passName);
  bool HasColor() const;
  bool HasNormal() const;
  bool HasUV1() const;
  bool HasUV2() const;
  int32_t Count() const { return static_cast<int32_t>(materials_.size()); }
  int32_t NextId() const { return nextId_; }

 private:
  const TModelMaterial* current() const;

  std::vector<TModelMaterial*> materials_;
  int32_t current_ = 0;
  int32_t nextId_ = 1;
};

// The one material manager of the process, or nullptr while no display exists.
// The model module creates and frees it together with the other managers.
TModelMaterialManager* ModelMaterialManagerGet();
void ModelMaterialManagerCreate();
void ModelMaterialManagerFree();
