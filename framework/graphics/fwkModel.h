// fwkModel: everything the framework draws, behind model handles.
//
// A TModel is one vertex array shared by a list of meshes; each mesh is an
// index list drawn as triangles or as one line strip with one material. Room
// pictures, sprite frames, glyphs, bubbles, fog layers and tile maps are all
// models. No module outside this one touches a TModel: callers hold a
// modelHandle and go through the Model* routines, which check the handle on
// every call.
//
// A handle is a serial number that is never reused within a run. The manager
// finds it in a hash map, so a stale copy of a deleted handle is recognised
// (it logs "<routine> - Invalid model!") even when a new model was made since;
// the models are also kept in creation order, which is the order in which
// they are destroyed.
//
// The five managers of the module (models, lights, materials, shaders,
// textures) are single instances, created together when a display is added
// and freed together, in that order, when a display is closed: destroying the
// models releases their materials, the materials release their programs and
// textures, and the texture manager, freed last, reports what is left.
//
// Loaders (TModel::Open) pick a reader by extension: pictures become one
// textured quad per texel of their texture; OBJ files become line strips;
// face-animation files one mesh of the base pose (fwkVertexAnimator);
// MilkShape files one mesh per group (fwkModelMS3D); levels one mesh per
// face (fwkBSP). A model keeps its level reader and face animator.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "fwkImage.h"
#include "fwkMath.h"
#include "fwkModelLight.h"
#include "fwkModelMaterial.h"
#include "fwkModelShader.h"
#include "fwkModelTexture.h"
#include "fwkUtilities.h"

// One vertex: thirty four-byte words, handed to OpenGL with a stride of 120.
struct modelVertex {
  float basePosition[3] = {0, 0, 0};
  float baseNormal[3] = {0, 0, 0};
  float position[3] = {0, 0, 0};
  float normal[3] = {0, 0, 0};
  float color[4] = {1, 1, 1, 1};
  float uv1[2] = {0, 0};
  float uv2[2] = {0, 0};
  float tangent[3] = {0, 0, 0};
  float bitangent[3] = {0, 0, 0};
  int32_t jointIndex = 25;
  int32_t boneIndex = -1;
  int32_t faceVertexIndex = -1;
  uint8_t flags[4] = {0, 1, 0, 0};
};
static_assert(sizeof(modelVertex) == 120, "the render hands OpenGL a stride of 120 bytes");

enum : uint8_t { kMeshTriangles = 0, kMeshLineStrip = 1 };

struct modelMesh {
  std::string name;
  uint8_t kind = kMeshTriangles;
  uint8_t visible[2] = {1, 1};
  uint8_t hasBitangent = 0;
  uint8_t hasColor = 0;
  uint8_t hasJoint = 0;
  uint8_t hasNormal = 0;
  uint8_t hasTangent = 0;
  uint8_t hasUV1 = 0;
  uint8_t hasUV2 = 0;
  int32_t material = 0;  // owned: deleted with the model
  std::vector<int32_t> indices;
};

struct modelPolygonCorner {
  int32_t vertex = 0;
  int32_t unused = 0;
  int32_t uv = 0;  // must equal the vertex index
};

struct modelPolygon {
  std::vector<modelTextureRef> textures;
  modelPolygonCorner corners[3];
};

class TBSP;
class TVertexAnimator;

class TModel : public TUtilBase {
 public:
  TModel();
  ~TModel() override;

  void Clear();
  int32_t VerticesAdd(int32_t count);
  int32_t MeshesAdd(int32_t count);
  int32_t MeshAdd(const std::string& name, uint8_t kind);
  int32_t MeshFind(const std::string& name) const;
  std::string MeshNameNew() const;
  void MeshSetCurrent(int32_t index);
  void GetBounds(vector3& low, vector3& high) const;
  void MeshGetBounds(int32_t mesh, vector3& low, vector3& high) const;
  int32_t PolygonCount() const;
  void DeprecatedPolygonAdd(const modelPolygon& polygon);
  void Render(const std::string& pass);

  // Loaders: 1 on success, 0 on failure.
  int32_t Open(const std::string& fileName);
  int32_t OpenImage(const std::string& fileName);
  int32_t NewFromImage(imageData*& image, bool filter, TModelTextureRebuild* rebuild);
  int32_t BuildTexelQuads(int32_t textureHandle);
  int32_t OpenOBJ(const std::string& fileName);
  int32_t OpenFAC(const std::string& fileName);
  int32_t OpenMS3D(const std::string& fileName);
  int32_t OpenBSP(const std::string& fileName);

  std::string name;
  std::string fileName;
  std::vector<std::string> jointNames;
  std::vector<modelVertex> vertices;
  // Meshes are appended or cut back; a mesh's name is set before the next
  // MeshAdd or MeshNameNew and not changed afterwards, since those two keep
  // an index of the names they have seen.
  std::vector<modelMesh> meshes;
  int32_t currentMesh = -1;
  int32_t meshesDrawn = 0;
  int32_t rotation = 0;  // whole degrees about z
  vector3 position{0, 0, 0};
  std::unique_ptr<TBSP> bsp;                    // made by the level loader
  std::unique_ptr<TVertexAnimator> faceAnimator;  // made by the face loader
  vector4 color{1, 1, 1, 1};

 private:
  // Brings the name index up to the meshes as they stand.
  void MeshNamesSync() const;
  // The upper-cased names of meshes[0, meshNamesKnown_), and the smallest
  // number n for which no mesh is named "mesh<n>" among them.
  mutable std::unordered_set<std::string> meshNames_;
  mutable size_t meshNamesKnown_ = 0;
  mutable int32_t meshNumberFree_ = 1;
};

// A model handle: 0 is empty; every other value names at most one model.
using modelHandle = uint64_t;

// The five managers are made together, in the order model, light, material,
// shader, texture, and freed together in the same order; each of the other
// four is reached through its own module's getter.
void ModelManagersCreate();
// Registers the managers with the display module: adding a display creates
// them when missing, closing any display frees all five. Called before the
// font module's start-up, so that fonts close before the managers go.
void ModelInit();
void ModelManagersFree();
bool ModelManagerExists();
int32_t ModelCount();

modelHandle ModelNew(int32_t a, int32_t b);
modelHandle ModelOpen(int32_t display, const std::string& fileName);
modelHandle ModelOpenEx(int32_t display, const std::string& fileName, int32_t flag);
modelHandle ModelNewFromImage(int32_t display, imageData*& image, modelTextureRebuildProc rebuild, bool filter);
void ModelDelete(modelHandle& model);
void ModelRender(modelHandle& model);
void ModelSetPosition(modelHandle& model, float x, float y, float z);
void ModelTranslate(modelHandle& model, float x, float y, float z);
void ModelGetPosition(modelHandle& model, double& x, double& y, double& z);
void ModelRotate(modelHandle& model, float x, float y, float z);
void ModelScale(modelHandle& model, float factor);
void ModelShift(modelHandle& model, float x, float y, float z);
void ModelScaleUV(modelHandle& model, float u, float v);
void ModelTranslateUV(modelHandle& model, float u, float v);
void ModelSetColor(modelHandle& model, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
void ModelSetName(modelHandle& model, const std::string& name);
void ModelSetVertex(modelHandle& model, int32_t index, const vector3& v);
void ModelGetVertex(modelHandle& model, int32_t index, vector3& v);
void ModelSetUV(modelHandle& model, int32_t index, const vector2& uv);
void ModelGetUV(modelHandle& model, int32_t index, vector2& uv);
int32_t ModelGetVertexCount(modelHandle& model);
int32_t ModelGetPolygonCount(modelHandle& model);
double ModelGetSizeWidth(modelHandle& model);
double ModelGetSizeHeight(modelHandle& model);
void ModelSetPolygon(modelHandle& model, int32_t number, const modelPolygon& polygon);
void ModelOrigVertexStore(modelHandle& model);
bool ModelOrigVertexReset(modelHandle& model);
void ModelBuffersRebuild(modelHandle& model);
void ModelAssetsRelease();
void ModelAssetsRecompile();
int32_t ModelTextureOpen(int32_t display, const std::string& fileName, bool border, bool filter, bool wrap);
void ModelTextureClose(int32_t texture);
void ModelTextureGetSize(int32_t texture, int32_t& width, int32_t& height);

// Meshes drawn by the model's last render, its mesh count and its rotation
// (tests and the benchmark read these).
int32_t ModelMeshesDrawn(modelHandle& model);
int32_t ModelGetMeshCount(modelHandle& model);
// The rotation about z in whole degrees.
int32_t ModelGetRotation(modelHandle& model);

modelPolygon ModelPolygonInit();
modelPolygonCorner ModelPolygonCornerInit();
vector2 ModelUVInit();
vector3 ModelVertexInit();
