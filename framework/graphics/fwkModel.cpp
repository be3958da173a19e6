/*
 * Keeps models by handle, fills them from picture, BSP, FAC, MS3D and OBJ files or from single
 * vertices and polygons, and draws them through OpenGL. The routines that take a handle look up
 * its TModel with modelOf and work on that. A TModel holds one vertex array which its meshes
 * index, and each mesh can name a material kept by the shared material manager. ModelInit
 * registers the display hooks that create and free the managers; without the model manager no
 * handle can be made. Loaders append to the model, and TModel::Open cuts off what a failed one
 * added.
 */
#include "fwkModel.h"

#include <cmath>
#include <list>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "fwkBSP.h"
#include "fwkDataFile.h"
#include "fwkGL.h"
#include "fwkGraphics.h"
#include "fwkLog.h"
#include "fwkMath.h"
#include "fwkModelLight.h"
#include "fwkModelMS3D.h"
#include "fwkModelShader.h"
#include "fwkUtilities.h"
#include "fwkVertexAnimator.h"

namespace {

// The model manager: models by handle, and their creation order.
struct ModelManagerState {
  // Creation order, which the map of entries does not keep. ModelManagersFree deletes from its
  // front.
  std::list<modelHandle> order;
  struct Entry {
    std::unique_ptr<TModel> model;
    // The model's own node in `order`, so that deleting it needs no search. List iterators stay
    // valid while other nodes come and go.
    std::list<modelHandle>::iterator place;
  };
  std::unordered_map<modelHandle, Entry> entries;
};

struct Managers {
  // Null while no model manager exists. Routines then return nothing or 0 without a message.
  std::unique_ptr<ModelManagerState> models;
};

Managers managers;

// --- texts -----------------------------------------------------------------------
// Every exact text the module logs. "{}" takes the arguments in order.
enum class modelMsg {
  InvalidModel,
  PolygonLookups,
  PolygonTexel,
  PolygonTextures,
  OpenExtension,
  OpenOBJ,
  MS3DMaterials,
  RecompileCurrent,
};

struct modelTextEntry {
  modelMsg msg;
  const char* text;
};

// Rows are found by their message, not by position, so their order is free. A message without a
// row would log nothing.
constexpr modelTextEntry modelTexts[] = {
    {modelMsg::InvalidModel, "{} - Invalid model!"},
    {modelMsg::PolygonLookups, "TModel.DeprecatedPolygonAdd - Different vertex and uv lookups not currently supported."},
    {modelMsg::PolygonTexel, "TModel.DeprecatedPolygonAdd - Invalid texture/texel combination.  Polygon not created."},
    {modelMsg::PolygonTextures,
     "TModel.DeprecatedPolygonAdd - Old style polygon passed with too many texture IDs.  Ignoring unsupported "
     "textures."},
    {modelMsg::OpenExtension, "TModel.Open - Unrecognized model file extension \"{}\" for model file \"{}\"."},
    {modelMsg::OpenOBJ, "TModel.OpenOBJ - Unable to open model file \"{}\"."},
    {modelMsg::MS3DMaterials, "TModel.OpenMS3D - Expecting 1 material for \"{}\" but generated {} materials."},
    {modelMsg::RecompileCurrent, "ModelAssetsRecompile - Could not make display current."},
};

void logMsg(modelMsg msg, std::initializer_list<std::string> args = {}) {
  for (const modelTextEntry& entry : modelTexts)
    if (entry.msg == msg) LogError(UtilFormat(entry.text, args));
}
// Starts at 1 because 0 means "no model" throughout.
modelHandle nextHandle = 1;  // never reused within a run

modelHandle entryNew(std::unique_ptr<TModel> model) {
  ModelManagerState& state = *managers.models;
  modelHandle handle = nextHandle++;
  // The handle goes into the list first, so that the last node, taken on the next line, is its
  // own.
  state.order.push_back(handle);
  state.entries[handle] = {std::move(model), std::prev(state.order.end())};
  return handle;
}

void entryDelete(modelHandle handle) {
  ModelManagerState& state = *managers.models;
  auto found = state.entries.find(handle);
  if (found == state.entries.end()) return;
  // The list node goes first, because its position is stored in the map entry erased next.
  state.order.erase(found->second.place);
  state.entries.erase(found);  // destroys the model and its materials
}

// The model a handle names, after the common rule of every Model* routine:
// an empty handle is silent, an unknown one logs "<routine> - Invalid model!".
TModel* modelOf(modelHandle handle, const char* routine) {
  // A missing manager is as silent as an empty handle, so calls made before the display opens or
  // after it closes log nothing.
  if (handle == 0 || !managers.models) return nullptr;
  auto found = managers.models->entries.find(handle);
  if (found == managers.models->entries.end()) {
    logMsg(modelMsg::InvalidModel, {routine});
    return nullptr;
  }
  return found->second.model.get();
}

// Sets the current and the base position together. ModelScale and ModelShift change only the
// current one, and ModelOrigVertexReset copies the base back.
void setPosition(modelVertex& vertex, float x, float y, float z) {
  vertex.basePosition[0] = vertex.position[0] = x;
  vertex.basePosition[1] = vertex.position[1] = y;
  vertex.basePosition[2] = vertex.position[2] = z;
}

}  // namespace

// --- managers --------------------------------------------------------------------

bool ModelManagerExists() { return managers.models != nullptr; }
int32_t ModelCount() { return managers.models ? static_cast<int32_t>(managers.models->order.size()) : 0; }

void ModelManagersCreate() {
  // An existing model manager is kept, so a second call does not lose the models.
  if (!managers.models) managers.models = std::make_unique<ModelManagerState>();
  ModelLightManagerCreate();
  ModelMaterialManagerCreate();
  ModelShaderManagerCreate();
  ModelTextureManagerCreate();
}

namespace {

void displayOpened(displayId) { ModelManagersCreate(); }
// The display's id is not looked at: one set of managers serves the module, and the closing of a
// display frees it with all models.
void displayClosing(displayId) { ModelManagersFree(); }

}  // namespace

void ModelInit() { GraphicsDisplayHooksAdd(displayOpened, displayClosing); }

void ModelManagersFree() {
  if (managers.models) {
    // Models go first, in creation order; their materials release programs
    // and textures while those managers still exist.
    while (!managers.models->order.empty()) entryDelete(managers.models->order.front());
    // Only once the list is empty, since entryDelete works through this pointer.
    managers.models.reset();
  }
  ModelLightManagerFree();
  ModelMaterialManagerFree();
  ModelShaderManagerFree();
  ModelTextureManagerFree();
}

// --- TModel: storage -----------------------------------------------------------

TModel::TModel() = default;

TModel::~TModel() {
  // Without a material manager there is nothing to give the materials back to. Otherwise each mesh
  // returns its own; 0 means it has none.
  if (TModelMaterialManager* materials = ModelMaterialManagerGet())
    for (modelMesh& mesh : meshes)
      if (mesh.material) materials->Delete(mesh.material);
}

void TModel::Clear() {
  name.clear();
  fileName.clear();
  jointNames.clear();
  vertices.clear();
  meshes.clear();
  currentMesh = -1;
  meshesDrawn = 0;
  rotation = 0;
  position = {0, 0, 0};
  color = {1, 1, 1, 1};
}

// Returns the index of the first new vertex. A count of 0 or less adds nothing and still returns
// the current size. Growing can move the array, so references to vertices must not be held across
// this call.
int32_t TModel::VerticesAdd(int32_t count) {
  int32_t first = static_cast<int32_t>(vertices.size());
  if (count > 0) vertices.resize(vertices.size() + static_cast<size_t>(count));
  return first;
}

// Unlike VerticesAdd it returns -1 when nothing is added. The new meshes get no name here, and
// currentMesh stays as it was.
int32_t TModel::MeshesAdd(int32_t count) {
  if (count <= 0) return -1;
  int32_t first = static_cast<int32_t>(meshes.size());
  meshes.resize(meshes.size() + static_cast<size_t>(count));
  return first;
}

int32_t TModel::MeshFind(const std::string& wanted) const {
  for (size_t i = 0; i < meshes.size(); ++i)
    if (UtilSameText(meshes[i].name, wanted)) return static_cast<int32_t>(i);
  return -1;
}

// Brings the set of used names up to date when it is needed, so loaders can add meshes without
// touching it. Only meshes beyond meshNamesKnown_ are entered; a mesh must therefore have its
// final name before the next MeshAdd, as a later change is not seen.
void TModel::MeshNamesSync() const {
  if (meshes.size() < meshNamesKnown_) {
    // Meshes were cut away: their names are free again.
    meshNames_.clear();
    meshNamesKnown_ = 0;
    meshNumberFree_ = 1;
  }
  // meshNamesKnown_ counts the meshes already entered. Names are kept in upper case, so "Mesh1"
  // and "mesh1" collide.
  for (; meshNamesKnown_ < meshes.size(); ++meshNamesKnown_)
    meshNames_.insert(UtilUpperCase(meshes[meshNamesKnown_].name));
}

std::string TModel::MeshNameNew() const {
  // The smallest number not yet taken; names are only added while the index
  // lives, so the search goes on from where the last one stopped.
  MeshNamesSync();
  while (meshNames_.count("MESH" + std::to_string(meshNumberFree_))) ++meshNumberFree_;
  // The number is not used up here; it counts as taken once a mesh with the name has been added.
  // With mesh1 and mesh2 present the result is "mesh3", however often this is called.
  return "mesh" + std::to_string(meshNumberFree_);
}

int32_t TModel::MeshAdd(const std::string& meshName, uint8_t kind) {
  MeshNamesSync();
  // An empty or used name is replaced by a generated one without a message, so callers should go
  // by the returned index and not by the name they asked for.
  std::string chosen =
      meshName.empty() || meshNames_.count(UtilUpperCase(meshName)) ? MeshNameNew() : meshName;
  modelMesh mesh;
  mesh.name = chosen;
  mesh.kind = kind;
  meshes.push_back(std::move(mesh));
  // The new mesh becomes the current one. Adding it can move the array, so references to meshes
  // taken earlier are no longer valid.
  currentMesh = static_cast<int32_t>(meshes.size()) - 1;
  return currentMesh;
}

void TModel::MeshSetCurrent(int32_t index) {
  if (index >= 0 && index < static_cast<int32_t>(meshes.size())) currentMesh = index;
}

// Measures the base positions, so ModelScale and ModelShift do not change the result until
// ModelOrigVertexStore takes their outcome over.
void TModel::GetBounds(vector3& low, vector3& high) const {
  // Starts inside out so that the first vertex sets both corners. Without vertices it stays so:
  // low at 100000 and high at -100000.
  low = {100000, 100000, 100000};
  high = {-100000, -100000, -100000};
  for (const modelVertex& v : vertices) {
    low.x = std::min(low.x, v.basePosition[0]);
    low.y = std::min(low.y, v.basePosition[1]);
    low.z = std::min(low.z, v.basePosition[2]);
    high.x = std::max(high.x, v.basePosition[0]);
    high.y = std::max(high.y, v.basePosition[1]);
    high.z = std::max(high.z, v.basePosition[2]);
  }
}

// Measures the current positions, unlike GetBounds, and only the vertices this mesh indexes. A
// wrong mesh number leaves the box inside out.
void TModel::MeshGetBounds(int32_t mesh, vector3& low, vector3& high) const {
  low = {100000, 100000, 100000};
  high = {-100000, -100000, -100000};
  if (mesh < 0 || mesh >= static_cast<int32_t>(meshes.size())) return;
  for (int32_t index : meshes[mesh].indices) {
    if (index < 0 || index >= static_cast<int32_t>(vertices.size())) continue;
    const modelVertex& v = vertices[index];
    low.x = std::min(low.x, v.position[0]);
    low.y = std::min(low.y, v.position[1]);
    low.z = std::min(low.z, v.position[2]);
    high.x = std::max(high.x, v.position[0]);
    high.y = std::max(high.y, v.position[1]);
    high.z = std::max(high.z, v.position[2]);
  }
}

// Line strips do not count, and indices that do not fill a triangle are dropped: 7 indices make 2
// polygons.
int32_t TModel::PolygonCount() const {
  int32_t count = 0;
  for (const modelMesh& mesh : meshes)
    if (mesh.kind == kMeshTriangles) count += static_cast<int32_t>(mesh.indices.size() / 3);
  return count;
}

// Appends the corners to the first mesh that already uses the polygon's texture, or to a new one,
// so polygons that share a texture are drawn in one call.
void TModel::DeprecatedPolygonAdd(const modelPolygon& polygon) {
  int32_t count = static_cast<int32_t>(vertices.size());
  // Every corner is tested before anything changes, so a refused polygon leaves the model as it
  // was.
  for (const modelPolygonCorner& corner : polygon.corners)
    if (corner.vertex < 0 || corner.vertex >= count || corner.uv < 0 || corner.uv >= count) return;
  if (!polygon.textures.empty()) {
    for (const modelPolygonCorner& corner : polygon.corners) {
      // Different lookups are only reported, once per polygon. The polygon is still added, with
      // its vertex index serving for the texture coordinates too.
      if (corner.vertex != corner.uv) {
        logMsg(modelMsg::PolygonLookups);
        break;
      }
    }
  }
  // {-1, -1} stands for "no texture" and takes part in the search below like any other reference.
  modelTextureRef texture{-1, -1};
  if (!polygon.textures.empty()) {
    texture = polygon.textures[0];
    TModelTextureManager* textures = ModelTextureManagerGet();
    if (textures && !textures->TexelValid(texture.handle, texture.texel)) {
      logMsg(modelMsg::PolygonTexel);
      return;
    }
    if (polygon.textures.size() > 1)
      logMsg(modelMsg::PolygonTextures);
  }
  TModelMaterialManager* materials = ModelMaterialManagerGet();
  int32_t target = -1;
  // Without a material manager meshes cannot be compared, so each polygon gets a mesh of its own.
  if (materials) {
    for (size_t i = 0; i < meshes.size() && target < 0; ++i) {
      // A mesh whose material is not found counts as untextured, and an untextured polygon can
      // join it.
      modelTextureRef first{-1, -1};
      if (TModelMaterial* material = materials->Get(meshes[i].material)) first = material->TextureReferenceGet(0);
      if (first.handle == texture.handle && first.texel == texture.texel) target = static_cast<int32_t>(i);
    }
  }
  if (target < 0) {
    target = MeshAdd("", kMeshTriangles);
    // Set only for a new mesh with a real texture; otherwise Render would leave its coordinates
    // unused.
    if (texture.handle > 0) meshes[target].hasUV1 = 1;
    if (materials) meshes[target].material = materials->BuildDefault(false, false, false, texture, {-1, -1});
  }
  for (const modelPolygonCorner& corner : polygon.corners) meshes[target].indices.push_back(corner.vertex);
}

// --- TModel: rendering -------------------------------------------------------------

void TModel::Render(const std::string& pass) {
  // Reset before the early return, so that a call which draws nothing also reports 0.
  meshesDrawn = 0;
  TModelMaterialManager* materials = ModelMaterialManagerGet();
  TModelTextureManager* textures = ModelTextureManagerGet();
  // The array pointers below are taken from vertices[0], which an empty array does not have.
  if (vertices.empty() || !materials) return;
  const glTable& gl = GLTable();
  if (TModelShaderManager* shaders = ModelShaderManagerGet()) shaders->ProgramReset();
  // All attributes lie in one struct, so each array steps by the whole vertex.
  const int32_t stride = sizeof(modelVertex);
  gl.EnableClientState(GL_VERTEX_ARRAY);
  gl.VertexPointer(3, GL_FLOAT, stride, vertices[0].position);
  if (textures) {
    textures->TexturingSet(false);
  }
  // The arrays start switched off, to agree with the four flags that start false further down. If
  // the two differed, a mesh could draw with an array left on.
  gl.DisableClientState(GL_COLOR_ARRAY);
  gl.DisableClientState(GL_NORMAL_ARRAY);
  if (textures) {
    textures->TexCoordArrayDisable(0);
    textures->TexCoordArrayDisable(1);
  }
  const float modelColor[4] = {color.x, color.y, color.z, color.w};
  gl.Color4fv(modelColor);
  // Lights matter only to meshes with normals, so they are refreshed only if there is one. This
  // comes before the model's own translation and rotation are applied.
  bool anyNormals = false;
  for (const modelMesh& mesh : meshes) anyNormals = anyNormals || mesh.hasNormal;
  if (anyNormals)
    if (TModelLightManager* lights = ModelLightManagerGet()) lights->Refresh();

  GraphicsMatrixModeSet(static_cast<matrixMode>(0));
  GraphicsMatrixPush();
  // Translation before rotation: in OpenGL's matrix order the model turns about its own origin and
  // is then moved to its position.
  GraphicsMatrixTranslate(position);
  GraphicsMatrixRotate(static_cast<float>(rotation), 0, 0, 1);

  // These remember which arrays are on, so that neighbouring meshes with the same needs cost no
  // state changes.
  bool colorOn = false, normalOn = false, uv1On = false, uv2On = false;
  const int32_t vertexCount = static_cast<int32_t>(vertices.size());
  for (const modelMesh& mesh : meshes) {
    // Both visibility flags must be set for a mesh to be drawn.
    if (!mesh.visible[0] || !mesh.visible[1] || mesh.indices.empty()) continue;
    // Also makes the material current: the HasColor, HasNormal and HasUV questions below are about
    // the one selected here.
    if (!materials->Select(mesh.material, pass)) continue;
    // Loaders check their indices; a mesh that still names a vertex outside
    // the array is never handed to OpenGL.
    bool inside = true;
    for (int32_t index : mesh.indices) inside = inside && index >= 0 && index < vertexCount;
    if (!inside) continue;

    // An array is used only if the mesh has the data and the material asks for it.
    if (mesh.hasColor && materials->HasColor()) {
      if (!colorOn) {
        gl.EnableClientState(GL_COLOR_ARRAY);
        // Three of the four colour values are passed, so a vertex's alpha has no effect here.
        gl.ColorPointer(3, GL_FLOAT, stride, vertices[0].color);
        colorOn = true;
      }
    } else if (colorOn) {
      gl.DisableClientState(GL_COLOR_ARRAY);
      // After drawing with a colour array OpenGL leaves the current colour undefined, so the
      // model's colour is set again for the meshes without one.
      gl.Color4fv(modelColor);
      colorOn = false;
    }
    if (mesh.hasNormal && materials->HasNormal()) {
      if (!normalOn) {
        gl.EnableClientState(GL_NORMAL_ARRAY);
        gl.NormalPointer(GL_FLOAT, stride, vertices[0].normal);
        normalOn = true;
      }
    } else if (normalOn) {
      gl.DisableClientState(GL_NORMAL_ARRAY);
      normalOn = false;
    }
    if (textures) {
      if (mesh.hasUV1 && materials->HasUV1()) {
        if (!uv1On) {
          textures->TexCoordArrayEnable(0, vertices[0].uv1, stride);
          uv1On = true;
        }
      } else if (uv1On) {
        textures->TexCoordArrayDisable(0);
        uv1On = false;
      }
      if (mesh.hasUV2 && materials->HasUV2()) {
        if (!uv2On) {
          textures->TexCoordArrayEnable(1, vertices[0].uv2, stride);
          uv2On = true;
        }
      } else if (uv2On) {
        textures->TexCoordArrayDisable(1);
        uv2On = false;
      }
    }
    // Every kind other than a line strip is drawn as triangles. The indices are signed but were
    // found not to be negative, so OpenGL may read them as unsigned.
    gl.DrawElements(mesh.kind == kMeshLineStrip ? GL_LINE_STRIP : GL_TRIANGLES,
                    static_cast<int32_t>(mesh.indices.size()), GL_UNSIGNED_INT, mesh.indices.data());
    ++meshesDrawn;
  }
  // Switched off whatever the flags say, because the pointers lead into this model's vertices,
  // which can move or vanish before the next draw.
  gl.DisableClientState(GL_VERTEX_ARRAY);
  gl.DisableClientState(GL_COLOR_ARRAY);
  gl.DisableClientState(GL_NORMAL_ARRAY);
  if (textures) {
    textures->TexCoordArrayDisable(0);
    textures->TexCoordArrayDisable(1);
  }
  // Matches the push above. No path in between may return early, or the matrix stack would keep
  // growing.
  GraphicsMatrixPop();
}

// --- TModel: loaders ---------------------------------------------------------------

int32_t TModel::Open(const std::string& file) {
  // The sizes before loading mark where to cut if the loader fails, so what the model held earlier
  // survives.
  size_t meshCount = meshes.size(), vertexCount = vertices.size();
  std::string extension = ImageExtension(file);
  int32_t result;
  if (extension == ".BSP") result = OpenBSP(file);
  else if (extension == ".FAC") result = OpenFAC(file);
  else if (ImageIsSupported(file)) result = OpenImage(file);
  else if (extension == ".MS3D") result = OpenMS3D(file);
  else if (extension == ".OBJ") result = OpenOBJ(file);
  else {
    logMsg(modelMsg::OpenExtension, {extension, file});
    result = 0;
  }
  // Only 1 is success. A loader may therefore stop halfway and leave its new meshes and vertices
  // to be removed here.
  if (result == 1) {
    fileName = file;
  } else {
    // Materials of meshes cut away go with them.
    if (TModelMaterialManager* materials = ModelMaterialManagerGet())
      for (size_t i = meshCount; i < meshes.size(); ++i)
        if (meshes[i].material) materials->Delete(meshes[i].material);
    meshes.resize(meshCount);
    vertices.resize(vertexCount);
    fileName.clear();
  }
  return result;
}

int32_t TModel::OpenImage(const std::string& file) {
  TModelTextureManager* textures = ModelTextureManagerGet();
  if (!textures) return 0;
  // Filtered, not wrapped and with a border: the order is that of ModelTextureOpen's call to
  // OpenTexture.
  int32_t handle = textures->OpenTexture(file, true, false, true);
  int32_t result = BuildTexelQuads(handle);
  // The quads' materials hold their own references on the texture.
  if (handle > 0) textures->CloseTexture(handle);
  return result;
}

// The counterpart of OpenImage for a picture in memory. Here the caller chooses the filter and may
// give a rebuild method.
int32_t TModel::NewFromImage(imageData*& image, bool filter, TModelTextureRebuild* rebuild) {
  TModelTextureManager* textures = ModelTextureManagerGet();
  if (!textures) return 0;
  int32_t handle = textures->BuildTexture(image, filter, rebuild, false, true);
  int32_t result = BuildTexelQuads(handle);
  if (handle > 0) textures->CloseTexture(handle);
  return result;
}

// A texture can consist of several parts, each with its own place in the picture. Each part
// becomes a mesh of two triangles with its own material, so 2 parts make 2 meshes and 12 vertices.
int32_t TModel::BuildTexelQuads(int32_t handle) {
  TModelTextureManager* textures = ModelTextureManagerGet();
  if (handle == 0 || !textures) return 0;
  name = textures->GetName(handle);
  TModelTexelDimensionList dimensions = textures->TexelDimensions(handle);
  int32_t texels = static_cast<int32_t>(dimensions.size());
  // A texture without parts counts as success; the model has then only received its name.
  if (texels == 0) return 1;
  int32_t firstVertex = VerticesAdd(texels * 6);
  int32_t firstMesh = MeshesAdd(texels);
  TModelMaterialManager* materials = ModelMaterialManagerGet();
  // A texture made with a frame holds its pixels from its second column and
  // row; one made without (a file first opened that way and shared by name)
  // from its first, so the coordinates follow the texture, not the caller.
  const float frame = textures->GetBorder(handle) ? 1.0f : 0.0f;
  for (int32_t k = 0; k < texels; ++k) {
    const modelTexelDimension& d = dimensions[static_cast<size_t>(k)];
    int32_t x0 = d.firstColumn, x1 = d.lastColumn, y0 = d.firstRow, y1 = d.lastRow;
    float w = static_cast<float>(d.width), h = static_cast<float>(d.height);
    // Stays valid through the loop body, because all meshes were added before the loop.
    modelMesh& mesh = meshes[firstMesh + k];
    mesh.name = "m" + std::to_string(firstMesh + k);
    mesh.hasUV1 = 1;
    int32_t base = firstVertex + k * 6;
    for (int32_t i = 0; i < 6; ++i) mesh.indices.push_back(base + i);
    if (materials) mesh.material = materials->BuildDefault(false, false, false, {handle, k}, {-1, -1});
    // The last column and row belong to the part, so its far edges lie one further: columns 0 to
    // 255 reach from 0 to 256.
    float X = static_cast<float>(x1 + 1), Y = static_cast<float>(y1 + 1);
    float left = static_cast<float>(x0), top = static_cast<float>(y0);
    float uMin = frame / w, vMin = frame / h;
    // With a frame, a part of 254 columns and a width of 256 runs from 1/256 to 255/256, which
    // leaves the frame's columns outside. Without one, 256 columns run from 0 to 1.
    float uMax = (static_cast<float>(x1 - x0 + 1) + frame) / w, vMax = (static_cast<float>(y1 - y0 + 1) + frame) / h;
    // Two triangles that share the diagonal from bottom left to top right. The vertices on it are
    // stored twice, so each corner has its own.
    const float corners[6][4] = {{left, top, uMin, vMin}, {left, Y, uMin, vMax}, {X, top, uMax, vMin},
                                 {X, top, uMax, vMin},    {left, Y, uMin, vMax}, {X, Y, uMax, vMax}};
    for (int32_t i = 0; i < 6; ++i) {
      modelVertex& vertex = vertices[base + i];
      setPosition(vertex, corners[i][0], corners[i][1], -5);
      vertex.uv1[0] = corners[i][2];
      vertex.uv1[1] = corners[i][3];
    }
  }
  return 1;
}

// Uses only V lines (points) and L lines (each a line strip). Other lines, such as faces, are
// passed over.
int32_t TModel::OpenOBJ(const std::string& file) {
  // Loaded into memory before it is opened and read line by line. Each way out must free it again,
  // also when the open fails.
  DataFileMemoryLoad(file);
  dataFileId handle = DataFileOpen(file);
  if (!handle) {
    DataFileMemoryFree(file);
    logMsg(modelMsg::OpenOBJ, {file});
    return 0;
  }
  std::vector<vector3> points;
  auto number = [](const std::string& text) {
    // "-" and "." pass the number test and count as 0.
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    return std::isfinite(value) ? static_cast<float>(value) : 0.0f;
  };
  while (!DataFileEOF(handle)) {
    std::vector<std::string> pieces =
        UtilStringSplit(UtilUpperCase(UtilTrim(DataFileReadLine(handle))), ' ').strings;
    // A usable line has its letter and at least two values, so an L line with a single point makes
    // no mesh.
    if (pieces.size() < 3) continue;
    if (pieces[0] == "V") {
      if (pieces.size() >= 4 && UtilIsFloat(pieces[1]) && UtilIsFloat(pieces[2]) && UtilIsFloat(pieces[3]))
        points.push_back({number(pieces[1]), number(pieces[2]), number(pieces[3])});
    } else if (pieces[0] == "L") {
      int32_t mesh = MeshAdd("", kMeshLineStrip);
      for (size_t i = 1; i < pieces.size(); ++i) {
        int32_t n;
        if (!UtilIsPositiveInteger(pieces[i]) || !UtilStringToInt32(pieces[i], n)) continue;
        // A line can only use points that stand above it in the file.
        if (n > static_cast<int32_t>(points.size())) continue;
        int32_t v = VerticesAdd(1);
        // Point numbers count from 1: "L 1 3" takes points[0] and points[2]. Each use gets its own
        // vertex, even when a point is repeated.
        const vector3& p = points[static_cast<size_t>(n) - 1];
        setPosition(vertices[v], p.x, p.y, p.z);
        for (float& c : vertices[v].color) c = 0;
        meshes[mesh].indices.push_back(v);
      }
    }
  }
  DataFileClose(handle);
  DataFileMemoryFree(file);
  return 1;
}

int32_t TModel::OpenFAC(const std::string& file) {
  // The animator is kept between loads and cleared for each, so a model has at most one face.
  if (!faceAnimator) faceAnimator = std::make_unique<TVertexAnimator>();
  faceAnimator->Clear();
  // Vertices of an earlier face would refer to data the animator no longer holds, so their links
  // are cut, even if the new file then fails to open.
  for (modelVertex& vertex : vertices) vertex.faceVertexIndex = -1;
  if (!faceAnimator->Open(file)) return 0;
  int32_t mesh = MeshAdd("", kMeshTriangles);
  int32_t first = VerticesAdd(faceAnimator->VertexCount());
  // The animator accepted only indices that name one of its base vertices.
  for (int32_t i = 0; i < faceAnimator->IndexCount(); ++i) {
    int32_t a = faceAnimator->IndexGet(i);
    // Face coordinates are enlarged 100 times: 0.25 becomes 25.
    vector3 p = Vector3Scale(faceAnimator->VertexGet(a), 100);
    // Animator vertex a always becomes model vertex first + a. One shared by several triangles is
    // simply written again with the same values.
    modelVertex& vertex = vertices[size_t(first + a)];
    setPosition(vertex, p.x, p.y, p.z);
    vertex.faceVertexIndex = a;
    meshes[size_t(mesh)].indices.push_back(first + a);
  }
  vector3 low, high;
  MeshGetBounds(mesh, low, high);
  // The animator gets the bounds of the enlarged mesh, so this must come after all its positions
  // are set.
  faceAnimator->SetBounds(low, high);
  return 1;
}

int32_t TModel::OpenMS3D(const std::string& file) {
  TModelMS3D reader;
  if (!reader.Open(file)) return 0;
  for (const ms3dSkeletonJoint& joint : reader.SkeletonJoints()) jointNames.push_back(joint.name);
  const int32_t groups = reader.GroupCount();
  const int32_t skeletonJoints = static_cast<int32_t>(reader.SkeletonJoints().size());
  TModelTextureManager* textures = ModelTextureManagerGet();
  TModelMaterialManager* materials = ModelMaterialManagerGet();
  const size_t slash = file.find_last_of("\\/");
  // Texture names in the file are taken as relative to the model's folder, which may be written
  // with either kind of slash.
  const std::string folder = UtilPathAddSlash(slash == std::string::npos ? "" : file.substr(0, slash));
  for (int32_t g = 0; g < groups; ++g) {
    const int32_t triangles = reader.GroupTriangleCount(g);
    // No corners are shared: every triangle gets three vertices, so that neighbours can differ in
    // normals and texture coordinates.
    const int32_t first = VerticesAdd(3 * triangles);
    const int32_t m = MeshesAdd(1);
    modelMesh& mesh = meshes[size_t(m)];
    mesh.name = reader.GroupName(g);
    const std::string texture = reader.GroupTexture(g), alphaMap = reader.GroupAlphaMap(g);
    // An alpha map counts only beside a texture. Without one the mesh gets no texture coordinates
    // at all.
    if (textures && !texture.empty()) {
      mesh.hasUV1 = 1;
      if (!alphaMap.empty()) mesh.hasUV2 = 1;
    }
    const bool hasMaterial = reader.GroupHasMaterial(g);
    const vector4 diffuse = reader.GroupDiffuse(g);
    mesh.indices.resize(size_t(3 * triangles));
    for (int32_t t = 0; t < triangles; ++t) {
      const ms3dGroupTriangle corners = reader.GroupTriangle(g, t);
      for (int32_t j = 0; j < 3; ++j) {
        // Vertices follow in file order: with first = 30, corner 2 of triangle 1 is vertex 35.
        const int32_t v = first + 3 * t + j;
        modelVertex& vertex = vertices[size_t(v)];
        setPosition(vertex, corners.positions[j].x, corners.positions[j].y, corners.positions[j].z);
        const vector3& n = corners.normals[j];
        vertex.baseNormal[0] = vertex.normal[0] = n.x;
        vertex.baseNormal[1] = vertex.normal[1] = n.y;
        vertex.baseNormal[2] = vertex.normal[2] = n.z;
        vertex.uv1[0] = corners.st[j].x;
        vertex.uv1[1] = corners.st[j].y;
        mesh.hasNormal = 1;
        // A joint outside the skeleton leaves the vertex without a bone. The mesh counts as
        // jointed as soon as one corner has a valid joint.
        if (corners.jointIds[j] >= 0 && corners.jointIds[j] < skeletonJoints) {
          vertex.boneIndex = corners.jointIds[j];
          mesh.hasJoint = 1;
        }
        if (hasMaterial) {
          vertex.color[0] = diffuse.x;
          vertex.color[1] = diffuse.y;
          vertex.color[2] = diffuse.z;
          vertex.color[3] = diffuse.w;
          mesh.hasColor = 1;
        }
        mesh.indices[size_t(3 * t + j)] = v;
      }
    }
    // Without a material manager the shape is still loaded, only without materials.
    if (!materials) continue;
    const std::string texturePath = texture.empty() ? "" : folder + texture;
    const std::string alphaPath = alphaMap.empty() ? "" : folder + alphaMap;
    // Opening by the texture's path is tried first. Only if that gives no id is a material built,
    // from the flags set while the corners were copied, which is why this follows the loop.
    int32_t material = materials->Open(texturePath);
    if (material < 1) {
      std::vector<int32_t> ids;
      materials->Build(mesh.hasColor, mesh.hasJoint, mesh.hasNormal, texturePath, true, false, false, alphaPath, true,
                       false, ids);
      if (ids.size() == 1) {
        material = ids[0];
      } else {
        logMsg(modelMsg::MS3DMaterials, {file, std::to_string(ids.size())});
        // None is kept when the number is not 1. The mesh goes without a material and loading
        // continues.
        for (int32_t id : ids) materials->Delete(id);
        material = 0;
      }
    }
    meshes[size_t(m)].material = material;
  }
  return 1;
}

int32_t TModel::OpenBSP(const std::string& file) {
  if (!bsp) bsp = std::make_unique<TBSP>();
  if (!bsp->Open(file)) return 0;
  const std::vector<bspBezier>& beziers = bsp->Beziers();
  const std::vector<bspFaceMaterialRef>& faceMaterials = bsp->FaceMaterials();
  const std::vector<bspFace>& faces = bsp->Faces();
  const std::vector<int32_t>& meshVerts = bsp->MeshVerts();
  const std::vector<bspVertex>& source = bsp->Vertices();
  // Mesh names go on from the smallest free "m<r>".
  std::unordered_set<std::string> taken;
  for (const modelMesh& mesh : meshes) taken.insert(UtilUpperCase(mesh.name));
  int32_t r = 1;
  while (taken.count("M" + std::to_string(r))) ++r;
  const int32_t faceCount = static_cast<int32_t>(faces.size());
  // Only faces with a material are turned into geometry. A face beyond the end of the material
  // list has none.
  auto converted = [&](int32_t f) {
    return f < static_cast<int32_t>(faceMaterials.size()) && faceMaterials[size_t(f)].material > 0;
  };
  // The reader counts only what lies inside its lumps, so the vertices made
  // here are exactly the ones filled below.
  auto vertexCount = [&](int32_t f) -> int64_t {
    // Each patch piece is a grid of level x level cells with two triangles each, so a level of 2
    // would give 2 x 2 x 6 = 24 vertices.
    if (faces[size_t(f)].type == kBSPPatch) return int64_t(bsp->FacePatchPieces(f)) * kBSPLevel * kBSPLevel * 6;
    return bsp->FaceMeshVertexCount(f);
  };
  int64_t needed = 0;
  for (int32_t f = 0; f < faceCount; ++f)
    if (converted(f)) needed += vertexCount(f);
  // The sum is kept in 64 bits and tested before anything is added, since vertex indices are
  // 32-bit and a larger total would wrap.
  if (needed > INT32_MAX - static_cast<int64_t>(vertices.size())) return 0;
  // All vertices are made at once, and `next` moves through them as corners are copied.
  int32_t next = VerticesAdd(static_cast<int32_t>(needed));
  // Every face gets a mesh, even one that stays empty, so face f is always mesh firstMesh + f.
  const int32_t firstMesh = MeshesAdd(faceCount);
  // Pieces of all patches lie in one list without a reference back to their face; this is where
  // the current face's pieces begin.
  size_t patch = 0;
  for (int32_t f = 0; f < faceCount; ++f) {
    const bspFace& face = faces[size_t(f)];
    const int32_t m = firstMesh + f;
    modelMesh& mesh = meshes[size_t(m)];
    mesh.name = "m" + std::to_string(r + f);
    currentMesh = m;
    mesh.hasColor = 1;
    mesh.hasNormal = 1;
    const int32_t pieces = face.type == kBSPPatch ? bsp->FacePatchPieces(f) : 0;
    if (converted(f)) {
      const bspFaceMaterialRef& ref = faceMaterials[size_t(f)];
      mesh.material = ref.material;
      mesh.hasUV1 = ref.hasTexture;
      mesh.hasUV2 = ref.hasLightmap;
      // A lightmap takes the place of the vertex colours: the mesh does not use them, and the
      // copied vertices are made white.
      mesh.hasColor = !ref.hasLightmap;
      auto copy = [&](const bspVertex& from) {
        modelVertex& vertex = vertices[size_t(next)];
        setPosition(vertex, from.position[0], from.position[1], from.position[2]);
        for (int i = 0; i < 3; ++i) vertex.baseNormal[i] = vertex.normal[i] = from.normal[i];
        vertex.uv1[0] = from.surfaceUV[0];
        vertex.uv1[1] = from.surfaceUV[1];
        vertex.uv2[0] = from.lightmapUV[0];
        vertex.uv2[1] = from.lightmapUV[1];
        for (int i = 0; i < 4; ++i) vertex.color[i] = ref.hasLightmap ? 1.0f : from.color[i] / 255.0f;
        return next++;
      };
      if (face.type == kBSPPolygon || face.type == kBSPMesh) {
        const int32_t count = bsp->FaceMeshVertexCount(f);
        // Sized beforehand because the slots are not filled in order: corners 0, 1, 2 go to slots
        // 2, 1, 0 and corners 3, 4, 5 to slots 5, 4, 3.
        mesh.indices.resize(size_t(count));
        // Every triangle's winding is turned around.
        for (int32_t k = 0; k < count; ++k)
          mesh.indices[size_t(3 * (k / 3) + 2 - k % 3)] =
              copy(source[size_t(face.firstVertex + meshVerts[size_t(face.firstMeshVertex + k)])]);
      } else if (face.type == kBSPPatch) {
        for (int32_t p = 0; p < pieces; ++p) {
          const bspBezier& piece = beziers[patch + size_t(p)];
          // A grid has one more point than cells on each side. At level 2 there are 3 x 3 points,
          // and the first cell makes the triangles 0, 3, 1 and 3, 4, 1.
          const int32_t side = piece.level + 1;
          for (int32_t t = 0; t < piece.level; ++t)
            for (int32_t u = 0; u < piece.level; ++u)
              for (int32_t corner : {side * t + u, side * (t + 1) + u, side * t + u + 1, side * (t + 1) + u,
                                     side * (t + 1) + u + 1, side * t + u + 1})
                mesh.indices.push_back(copy(piece.vertices[corner]));
        }
      }
    }
    // Unconverted patch faces move on too, to stay in step with the pieces.
    patch += size_t(pieces);
  }
  return 1;
}

// --- Model* routines -------------------------------------------------------------------

modelHandle ModelNew(int32_t, int32_t) {
  if (!managers.models) return 0;
  return entryNew(std::make_unique<TModel>());
}

modelHandle ModelOpen(int32_t display, const std::string& file) { return ModelOpenEx(display, file, 0); }

modelHandle ModelOpenEx(int32_t, const std::string& file, int32_t) {
  if (!managers.models) return 0;
  // Registered before the file is read. On failure entryDelete destroys the model again, and with
  // it the materials of its meshes.
  modelHandle handle = entryNew(std::make_unique<TModel>());
  if (managers.models->entries[handle].model->Open(file) != 1) {
    entryDelete(handle);
    return 0;
  }
  return handle;
}

modelHandle ModelNewFromImage(int32_t, imageData*& image, modelTextureRebuildProc rebuild, bool filter) {
  if (!managers.models || !ModelTextureManagerGet()) return 0;
  TModelTextureRebuild* method = ModelTextureManagerGet()->RebuildCallback(rebuild);
  modelHandle handle = entryNew(std::make_unique<TModel>());
  if (managers.models->entries[handle].model->NewFromImage(image, filter, method) == 0) {
    entryDelete(handle);
    return 0;
  }
  return handle;
}

void ModelDelete(modelHandle& model) {
  if (model == 0 || !managers.models) return;
  if (!modelOf(model, "ModelDelete")) return;
  entryDelete(model);
  // Clearing the caller's handle makes later calls with it silent instead of logging an invalid
  // model. An unknown handle is left as it was.
  model = 0;
}

void ModelRender(modelHandle& model) {
  if (TModel* m = modelOf(model, "ModelRender")) m->Render("DEFAULT");
}

void ModelSetPosition(modelHandle& model, float x, float y, float z) {
  if (TModel* m = modelOf(model, "ModelSetPosition")) m->position = {x, y, z};
}

void ModelTranslate(modelHandle& model, float x, float y, float z) {
  if (TModel* m = modelOf(model, "ModelTranslate")) m->position = {m->position.x + x, m->position.y + y, m->position.z + z};
}

void ModelGetPosition(modelHandle& model, double& x, double& y, double& z) {
  // Set first, so that an empty or unknown handle gives the origin.
  x = y = z = 0;
  if (TModel* m = modelOf(model, "ModelGetPosition")) {
    x = m->position.x;
    y = m->position.y;
    z = m->position.z;
  }
}

// Only z counts, rounded to a whole number. The sum is made unsigned so that a long series of
// turns wraps instead of overflowing a signed value.
void ModelRotate(modelHandle& model, float, float, float z) {
  if (TModel* m = modelOf(model, "ModelRotate"))
    m->rotation = static_cast<int32_t>(static_cast<uint32_t>(m->rotation) + static_cast<uint32_t>(MathRoundWithin(z, 0)));
}

// Works on the current positions about the model's own origin, and calls add up: 2 and then 3 make
// 6 times the size. ModelOrigVertexReset undoes it.
void ModelScale(modelHandle& model, float factor) {
  if (TModel* m = modelOf(model, "ModelScale"))
    for (modelVertex& v : m->vertices)
      for (float& c : v.position) c *= factor;
}

// Moves the vertices themselves, so the shift turns with the model's rotation. ModelTranslate
// moves the position the model turns about.
void ModelShift(modelHandle& model, float x, float y, float z) {
  if (TModel* m = modelOf(model, "ModelShift"))
    for (modelVertex& v : m->vertices) {
      v.position[0] += x;
      v.position[1] += y;
      v.position[2] += z;
    }
}

// Texture coordinates have no base copy, so ModelOrigVertexReset does not bring them back; only
// the opposite scaling does. The order with ModelTranslateUV matters: 0.25 times 2 plus 0.5 is 1,
// the other way round 1.5.
void ModelScaleUV(modelHandle& model, float u, float v) {
  if (TModel* m = modelOf(model, "ModelScaleUV"))
    for (modelVertex& vertex : m->vertices) {
      vertex.uv1[0] *= u;
      vertex.uv1[1] *= v;
    }
}

void ModelTranslateUV(modelHandle& model, float u, float v) {
  if (TModel* m = modelOf(model, "ModelTranslateUV"))
    for (modelVertex& vertex : m->vertices) {
      vertex.uv1[0] += u;
      vertex.uv1[1] += v;
    }
}

void ModelSetColor(modelHandle& model, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  if (TModel* m = modelOf(model, "ModelSetColor")) m->color = {red / 255.0f, green / 255.0f, blue / 255.0f, alpha / 255.0f};
}

void ModelSetName(modelHandle& model, const std::string& name) {
  if (TModel* m = modelOf(model, "ModelSetName")) m->name = name;
}

void ModelSetVertex(modelHandle& model, int32_t index, const vector3& v) {
  TModel* m = modelOf(model, "ModelSetVertex");
  if (!m || index < 0) return;
  // Grows the array up to the index: setting vertex 9 of an empty model makes 10 vertices, the
  // others with default values.
  if (index >= static_cast<int32_t>(m->vertices.size())) m->vertices.resize(static_cast<size_t>(index) + 1);
  setPosition(m->vertices[index], v.x, v.y, v.z);
}

void ModelGetVertex(modelHandle& model, int32_t index, vector3& v) {
  v = {0, 0, 0};
  TModel* m = modelOf(model, "ModelGetVertex");
  if (!m || index < 0 || index >= static_cast<int32_t>(m->vertices.size())) return;
  const float* p = m->vertices[index].position;
  v = {p[0], p[1], p[2]};
}

void ModelSetUV(modelHandle& model, int32_t index, const vector2& uv) {
  TModel* m = modelOf(model, "ModelSetUV");
  if (!m || index < 0) return;
  if (index >= static_cast<int32_t>(m->vertices.size())) m->vertices.resize(static_cast<size_t>(index) + 1);
  m->vertices[index].uv1[0] = uv.x;
  m->vertices[index].uv1[1] = uv.y;
  // Only the first mesh that uses the vertex is marked. If none does yet, nothing is marked, but
  // DeprecatedPolygonAdd marks a new textured mesh itself.
  for (modelMesh& mesh : m->meshes) {
    if (std::find(mesh.indices.begin(), mesh.indices.end(), index) != mesh.indices.end()) {
      mesh.hasUV1 = 1;
      break;
    }
  }
}

void ModelGetUV(modelHandle& model, int32_t index, vector2& uv) {
  uv = {0, 0};
  TModel* m = modelOf(model, "ModelGetUV");
  if (!m || index < 0 || index >= static_cast<int32_t>(m->vertices.size())) return;
  uv = {m->vertices[index].uv1[0], m->vertices[index].uv1[1]};
}

int32_t ModelGetVertexCount(modelHandle& model) {
  TModel* m = modelOf(model, "ModelGetVertexCount");
  return m ? static_cast<int32_t>(m->vertices.size()) : 0;
}

int32_t ModelGetPolygonCount(modelHandle& model) {
  TModel* m = modelOf(model, "ModelGetPolygonCount");
  return m ? m->PolygonCount() : 0;
}

// Based on GetBounds, so it gives the width of the base positions, not of a shape changed by
// ModelScale.
double ModelGetSizeWidth(modelHandle& model) {
  TModel* m = modelOf(model, "ModelGetSizeWidth");
  if (!m) return 0;
  vector3 low, high;
  m->GetBounds(low, high);
  return static_cast<double>(high.x) - low.x;
}

double ModelGetSizeHeight(modelHandle& model) {
  TModel* m = modelOf(model, "ModelGetSizeHeight");
  if (!m) return 0;
  vector3 low, high;
  m->GetBounds(low, high);
  return static_cast<double>(high.y) - low.y;
}

void ModelSetPolygon(modelHandle& model, int32_t number, const modelPolygon& polygon) {
  TModel* m = modelOf(model, "ModelSetPolygon");
  // The number is only tested for being negative and does not choose a place: polygons are
  // appended in the order of the calls.
  if (m && number >= 0) m->DeprecatedPolygonAdd(polygon);
}

// Makes the current shape the new base, so the effects of ModelScale and ModelShift become part of
// the measured size and can no longer be reset.
void ModelOrigVertexStore(modelHandle& model) {
  if (TModel* m = modelOf(model, "ModelOrigVertexStore"))
    for (modelVertex& v : m->vertices) {
      std::copy(v.position, v.position + 3, v.basePosition);
      std::copy(v.normal, v.normal + 3, v.baseNormal);
    }
}

// False means there is no such model. A model without vertices gives true.
bool ModelOrigVertexReset(modelHandle& model) {
  TModel* m = modelOf(model, "ModelOrigVertexReset");
  if (!m) return false;
  for (modelVertex& v : m->vertices) {
    std::copy(v.basePosition, v.basePosition + 3, v.position);
    std::copy(v.baseNormal, v.baseNormal + 3, v.normal);
  }
  return true;
}

// Render draws straight from the vertex array, so there is nothing to rebuild; the lookup remains
// for its message about an unknown handle.
void ModelBuffersRebuild(modelHandle& model) { modelOf(model, "ModelBuffersRebuild"); }

void ModelAssetsRelease() {
  // OpenGL objects belong to a context, so the display is made current before they are released.
  GraphicsDisplayMakeCurrent(1);
  if (ModelTextureManagerGet()) ModelTextureManagerGet()->AssetsRelease();
  if (ModelShaderManagerGet()) ModelShaderManagerGet()->AssetsRelease();
}

void ModelAssetsRecompile() {
  // Textures and shaders can only be made again in a current context, so without one nothing is
  // tried.
  if (!GraphicsDisplayMakeCurrent(1)) {
    logMsg(modelMsg::RecompileCurrent);
    return;
  }
  if (ModelTextureManagerGet()) ModelTextureManagerGet()->AssetsRecompile();
  if (ModelShaderManagerGet()) ModelShaderManagerGet()->AssetsRecompile();
}

int32_t ModelTextureOpen(int32_t, const std::string& file, bool border, bool filter, bool wrap) {
  if (!ModelTextureManagerGet()) return 0;
  // The flags change places: this routine takes border, filter, wrap, and the manager takes
  // filter, wrap, border. All are bool, so the compiler would not notice a mix-up.
  return ModelTextureManagerGet()->OpenTexture(file, filter, wrap, border);
}

void ModelTextureClose(int32_t texture) {
  if (ModelTextureManagerGet()) ModelTextureManagerGet()->CloseTexture(texture);
}

void ModelTextureGetSize(int32_t texture, int32_t& width, int32_t& height) {
  width = height = 0;
  if (ModelTextureManagerGet()) ModelTextureManagerGet()->GetSize(texture, width, height);
}

// Counts the meshes handed to OpenGL by the latest render; hidden, empty and refused ones are not
// included.
int32_t ModelMeshesDrawn(modelHandle& model) {
  TModel* m = modelOf(model, "ModelMeshesDrawn");
  return m ? m->meshesDrawn : 0;
}

int32_t ModelGetMeshCount(modelHandle& model) {
  TModel* m = modelOf(model, "ModelGetMeshCount");
  return m ? static_cast<int32_t>(m->meshes.size()) : 0;
}

int32_t ModelGetRotation(modelHandle& model) {
  TModel* m = modelOf(model, "ModelGetRotation");
  // The plain sum of all turns, not brought back into one circle: four turns of 100 give 400.
  return m ? m->rotation : 0;
}

modelPolygon ModelPolygonInit() { return {}; }
modelPolygonCorner ModelPolygonCornerInit() { return {}; }
vector2 ModelUVInit() { return {0, 0}; }
vector3 ModelVertexInit() { return {0, 0, 0}; }
