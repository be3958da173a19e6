// fwkBSP: level files in the id Tech 3 binary space partition format
// (version 46), read and prepared for the model loader.
//
// TBSP::Open reads the 144-byte header and the 17 lumps as whole records,
// turns positions and normals into the framework's Y-up frame ((x, y, z)
// becomes (x, z, -y)), brightens vertex colours that stay below 64, and then,
// in this order: reads the level's shader scripts ("scripts\*.shader" beside
// the level) for editor images, resolves each texture entry to a ".jpg", a
// ".tga" or a shader's editor image, builds one texture per light map,
// checks the light-volume grid against the first model's box, tessellates
// the curved patches into 11 x 11 grids drawn as 10 strips, and makes one
// material per face (a ".mtrl" beside the texture, else a default one).
// The model loader (TModel::OpenBSP) turns the faces into meshes; the model
// owns its reader, and the reader owns the face materials and light-map
// textures until it is released.
//
// Everything a file says is checked against the lumps it has: a face whose
// vertex, mesh-vertex or patch range reaches outside them gets no geometry,
// a texture index outside the texture lump no texture, a light-map index
// outside the light maps no light map; negative lengths and sizes fail the
// file, and size products are computed in 64 bits. Patch pieces are capped
// at kBSPMaxPatchPieces per level, so no file can make the loader allocate
// without bound.
//
// Light-map textures are named per reader (the level's name and a serial
// number as the image folder, "##BSPLightMap" + n as the name), so two
// levels never share a light map, and a rebuild after a change of context
// finds its reader through a table of live readers: a texture whose reader
// is gone is never rebuilt from freed memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fwkImage.h"

struct bspVertex {
  float position[3];
  float surfaceUV[2];
  float lightmapUV[2];
  float normal[3];
  uint8_t color[4];
};
static_assert(sizeof(bspVertex) == 44, "a vertex record is 44 bytes");

struct bspFace {
  int32_t texture, effect, type, firstVertex, vertexCount, firstMeshVertex, meshVertexCount, lightmap;
  int32_t lightmapCorner[2], lightmapSize[2];
  float lightmapOrigin[3];
  float lightmapVectors[2][3];
  float normal[3];
  int32_t patchSize[2];
};
static_assert(sizeof(bspFace) == 104, "a face record is 104 bytes");

enum : int32_t { kBSPPolygon = 1, kBSPPatch = 2, kBSPMesh = 3, kBSPBillboard = 4 };

struct bspTexture {
  char name[64];
  int32_t flags, contents;
};
static_assert(sizeof(bspTexture) == 72, "a texture record is 72 bytes");

struct bspModelBox {
  float min[3], max[3];
  int32_t firstFace, faceCount, firstBrush, brushCount;
};
static_assert(sizeof(bspModelBox) == 40, "a model record is 40 bytes");

struct bspFaceMaterialRef {
  int32_t material = 0;  // 0 none
  uint8_t hasTexture = 0;
  uint8_t hasLightmap = 0;
};

constexpr int32_t kBSPLevel = 10;  // cells per side of a tessellated piece
// The levels of the game archive have at most 696 pieces; a piece becomes 600
// model vertices.
constexpr int32_t kBSPMaxPatchPieces = 4096;

struct bspBezier {
  bspVertex vertices[(kBSPLevel + 1) * (kBSPLevel + 1)];  // row-major 11 x 11
  int32_t stripStarts[kBSPLevel];
  int32_t level = kBSPLevel;
  int32_t indices[kBSPLevel * 2 * (kBSPLevel + 1)];  // strip k: (11 (k + 1) + c, 11 k + c)
  int32_t stripCounts[kBSPLevel];
  bspVertex controls[9];
  int32_t texture = 0;
  int32_t lightmap = 0;
};

struct bspShaderTexture {
  std::string name;         // upper-cased, "\" separators
  std::string editorImage;  // likewise; empty when none
};

class TBSP {
 public:
  TBSP();
  ~TBSP();
  TBSP(const TBSP&) = delete;
  TBSP& operator=(const TBSP&) = delete;

  bool Open(const std::string& fileName);
  void Clear();
  void Release();

  const std::vector<bspFace>& Faces() const { return faces_; }
  const std::vector<bspVertex>& Vertices() const { return vertices_; }
  const std::vector<int32_t>& MeshVerts() const { return meshVerts_; }
  const std::vector<bspBezier>& Beziers() const { return beziers_; }
  const std::vector<bspFaceMaterialRef>& FaceMaterials() const { return faceMaterials_; }
  // The mesh vertices of a polygon or mesh face that lie inside the lumps,
  // in whole triangles; 0 for a face that reaches outside.
  int32_t FaceMeshVertexCount(int32_t face) const;
  // The patch pieces made for a patch face (0 when its control points reach
  // outside the vertex lump, or past the cap).
  int32_t FacePatchPieces(int32_t face) const;

  void LightmapImage(int32_t index, imageData*& image) const;
  static void LightmapRebuild(int32_t handle, imageData*& image);

  // What was read, for the tests.
  const std::vector<bspTexture>& Textures() const { return textures_; }
  const std::vector<std::string>& TexturePaths() const { return texturePaths_; }
  const std::vector<int32_t>& LightmapTextures() const { return lightmapTextures_; }
  int32_t LightmapCount() const { return static_cast<int32_t>(lightmaps_.size() / kLightmapBytes); }
  int32_t LightVolumeCount() const { return lightVolumeCount_; }
  const std::vector<bspShaderTexture>& Shaders() const { return shaders_; }
  void GridSize(int32_t& w, int32_t& d, int32_t& h) const;
  int32_t LumpRecords(int32_t lump) const;

  static constexpr int32_t kLightmapBytes = 128 * 128 * 3;

 private:
  bool readLumps(const std::string& fileName);
  void readShaders();
  void resolveTextures();
  void buildLightmaps();
  void checkLightVolumes();
  void tessellate();
  void buildMaterials();
  std::string lightmapFolder() const;

  std::string fileName_;
  int32_t serial_ = 0;
  bool writeLightmaps_ = false;
  std::vector<uint8_t> entities_;
  std::vector<bspTexture> textures_;
  // Lumps kept as records without a typed view (planes, nodes, leafs, leaf
  // faces, leaf brushes, brushes, brush sides, effects), converted in place.
  std::vector<uint8_t> rawLumps_[17];
  std::vector<bspModelBox> models_;
  std::vector<bspVertex> vertices_;
  std::vector<int32_t> meshVerts_;
  std::vector<bspFace> faces_;
  std::vector<uint8_t> lightmaps_;
  int32_t lightVolumeCount_ = 0;
  int32_t visVectors_ = 0, visBytesPerVector_ = 0;
  std::vector<uint8_t> visData_;
  int32_t lumpRecords_[17] = {};

  std::vector<std::string> texturePaths_;
  std::vector<int32_t> lightmapTextures_;
  std::vector<bspFaceMaterialRef> faceMaterials_;
  std::vector<bspBezier> beziers_;
  std::vector<int32_t> facePieces_;  // per face
  std::vector<bspShaderTexture> shaders_;
  int32_t gridW_ = 0, gridD_ = 0, gridH_ = 0;
};
