// Writers of the model formats the framework reads: MilkShape 3D files,
// level files (version 46 lumps) and face-animation files. Each builds the
// file's bytes from a small description, so a test shows what it feeds the
// reader in a few lines; fields a test leaves alone get plain defaults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fwkBSP.h"

// --- MilkShape 3D ------------------------------------------------------------

struct Ms3dVertexSpec {
  float x = 0, y = 0, z = 0;
  int8_t bone = -1;
};
struct Ms3dTriangleSpec {
  uint16_t v[3] = {0, 1, 2};
  float normals[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  float s[3] = {0, 0, 0}, t[3] = {0, 0, 0};
};
struct Ms3dGroupSpec {
  std::string name;
  std::vector<uint16_t> triangles;
  uint8_t material = 255;
};
struct Ms3dMaterialSpec {
  std::string name = "material";
  float diffuse[4] = {1, 1, 1, 1};
  std::string texture, alphaMap;
};
struct Ms3dKeySpec {
  float time = 0;
  float v[3] = {0, 0, 0};
};
struct Ms3dJointSpec {
  std::string name, parent;
  float rotation[3] = {0, 0, 0}, position[3] = {0, 0, 0};
  std::vector<Ms3dKeySpec> rotationKeys, translationKeys;
};
struct Ms3dSpec {
  std::string id = "MS3D000000";
  int32_t version = 4;
  std::vector<Ms3dVertexSpec> vertices;
  std::vector<Ms3dTriangleSpec> triangles;
  std::vector<Ms3dGroupSpec> groups;
  std::vector<Ms3dMaterialSpec> materials;
  std::vector<Ms3dJointSpec> joints;
  std::string tail;  // the optional blocks, as the test writes them
};
std::string Ms3dBuild(const Ms3dSpec& spec);
// One triangle in one group, no material, no joints.
Ms3dSpec Ms3dTriangle();
// The optional comment block: sub-version, then four lists of {index, text}.
std::string Ms3dCommentBlock(int32_t subVersion, const std::vector<std::vector<std::string>>& lists);

// --- levels --------------------------------------------------------------------

struct BspSpec {
  std::vector<std::string> textures;  // names, 64 bytes each
  std::vector<bspVertex> vertices;    // in the file's frame (z up)
  std::vector<int32_t> meshVerts;
  std::vector<bspFace> faces;
  std::vector<std::string> lightmaps;  // 49152 bytes each
  int32_t lightVolumes = 0;
  std::vector<bspModelBox> models;
  std::string entities;
  // Lumps whose directory entry a test sets by hand: {lump, offset, length}.
  struct Entry {
    int32_t lump, offset, length;
  };
  std::vector<Entry> overrides;
  std::string visibility;  // lump 16 as bytes (vector count, bytes per vector, data)
};
std::string BspBuild(const BspSpec& spec);
bspVertex BspVertex(float x, float y, float z, uint8_t grey = 255);
// A polygon face over the level's mesh vertices.
bspFace BspPolygon(int32_t texture, int32_t firstVertex, int32_t firstMeshVertex, int32_t meshVertexCount,
                   int32_t lightmap = -1);
bspFace BspPatch(int32_t texture, int32_t firstVertex, int32_t width, int32_t height);

// --- face animation ------------------------------------------------------------

struct FacFrameSpec {
  int64_t time = 0;  // 100 ns units
  int32_t type = 1;
  float orientation[4] = {0, 0, 0, 1};
  std::vector<double> vertices;  // nv x 3
  int32_t features = 0;
};
struct FacSpec {
  int32_t nv = 0, ni = 0;
  std::vector<int32_t> indices;
  std::vector<double> base;  // nv x 3
  std::vector<FacFrameSpec> frames;
};
std::string FacBuild(const FacSpec& spec);

// --- real level files ---------------------------------------------------------

class TestFolder;

// The level archive of the game package that setup.sh installs.
extern const char* const kLevelArchive;
// Unpacks maps/<name>.bsp of the archive (a zip, through unzip) to
// game/<folder>/<name>.bsp; false when the archive or the level is missing.
bool UnpackLevel(const TestFolder& folder, const std::string& name, const std::string& levelFolder);
// Writes a 4 x 4 TGA stand-in beside the level for every texture the level
// names (its folder + name + ".tga") and a shader script whose editor image
// is one of them; answers how many stand-ins were written.
int32_t WriteLevelStandIns(const TestFolder& folder, const std::string& levelFile, const std::string& levelFolder);
