#include "fwkBSP.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "fwkDataFile.h"
#include "fwkImageFormat.h"
#include "fwkLog.h"
#include "fwkMath.h"
#include "fwkModelMaterial.h"
#include "fwkModelTexture.h"
#include "fwkUtilities.h"
#include "platform.h"

static_assert(std::endian::native == std::endian::little, "lump records are copied as they lie in the file");

using imageFormat::imageReader;

namespace {

enum Lump : int32_t {
  kEntities, kTextures, kPlanes, kNodes, kLeafs, kLeafFaces, kLeafBrushes, kModels, kBrushes, kBrushSides,
  kVertices, kMeshVerts, kEffects, kFaces, kLightmaps, kLightVolumes, kVisData, kLumpCount
};

// Record bytes of each lump, in directory order.
constexpr int32_t kRecordBytes[kLumpCount] = {1, 72, 16, 36, 48, 4, 4, 40, 12, 8, 44, 4, 72, 104, 49152, 8, 1};

const std::string kLightmapName = "##BSPLightMap";

// The live readers by the folder of their light-map images.
std::map<std::string, TBSP*>& liveReaders() {
  static std::map<std::string, TBSP*> readers;
  return readers;
}
int32_t nextSerial = 1;

// (x, y, z) becomes (x, z, -y).
void yUp(float* v) {
  float y = v[1];
  v[1] = v[2];
  v[2] = -y;
}

void yUpInt(uint8_t* p) {
  int32_t v[3];
  std::memcpy(v, p, 12);
  int32_t y = v[1];
  v[1] = v[2];
  v[2] = static_cast<int32_t>(0u - static_cast<uint32_t>(y));
  std::memcpy(p, v, 12);
}

void yUpFloat(uint8_t* p) {
  float v[3];
  std::memcpy(v, p, 12);
  yUp(v);
  std::memcpy(p, v, 12);
}

std::string slashes(std::string text) {
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// A float as the log has always written box values: up to 15 significant
// digits, no trailing zeros, exponents as "E" and a bare number.
std::string floatText(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15G", value + 0.0);  // no "-0"
  std::string text = buffer;
  size_t e = text.find('E');
  if (e == std::string::npos) return text;
  std::string mantissa = text.substr(0, e), exponent = text.substr(e + 1);
  bool negative = !exponent.empty() && exponent[0] == '-';
  size_t digits = exponent.find_first_not_of("+-0");
  return mantissa + "E" + (negative ? "-" : "") + (digits == std::string::npos ? "0" : exponent.substr(digits));
}

// a x b, held at the ends of the 64-bit range instead of wrapping.
int64_t product(int64_t a, int64_t b) {
  int64_t result;
  if (!__builtin_mul_overflow(a, b, &result)) return result;
  return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
}

uint8_t roundByte(double value) {
  double r = std::nearbyint(value);
  return static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
}

// (1 - t)^2 a + 2 t (1 - t) b + t^2 c over every field; colours rounded.
bspVertex blend(const bspVertex& a, const bspVertex& b, const bspVertex& c, double t) {
  const double ka = (1 - t) * (1 - t), kb = 2 * t * (1 - t), kc = t * t;
  auto mix = [&](float x, float y, float z) { return static_cast<float>(ka * x + kb * y + kc * z); };
  bspVertex out;
  for (int i = 0; i < 3; ++i) out.position[i] = mix(a.position[i], b.position[i], c.position[i]);
  for (int i = 0; i < 2; ++i) out.surfaceUV[i] = mix(a.surfaceUV[i], b.surfaceUV[i], c.surfaceUV[i]);
  for (int i = 0; i < 2; ++i) out.lightmapUV[i] = mix(a.lightmapUV[i], b.lightmapUV[i], c.lightmapUV[i]);
  for (int i = 0; i < 3; ++i) out.normal[i] = mix(a.normal[i], b.normal[i], c.normal[i]);
  for (int i = 0; i < 4; ++i) out.color[i] = roundByte(ka * a.color[i] + kb * b.color[i] + kc * c.color[i]);
  return out;
}

void tessellatePiece(bspBezier& piece) {
  const int32_t side = kBSPLevel + 1;
  for (int32_t r = 0; r < side; ++r) {
    const double u = double(r) / kBSPLevel;
    bspVertex rows[3];
    for (int i = 0; i < 3; ++i)
      rows[i] = blend(piece.controls[3 * i], piece.controls[3 * i + 1], piece.controls[3 * i + 2], u);
    for (int32_t c = 0; c < side; ++c)
      piece.vertices[side * r + c] = blend(rows[0], rows[1], rows[2], double(c) / kBSPLevel);
  }
  piece.level = kBSPLevel;
  for (int32_t k = 0; k < kBSPLevel; ++k) {
    piece.stripStarts[k] = 2 * side * k;
    piece.stripCounts[k] = 2 * side;
    for (int32_t c = 0; c < side; ++c) {
      piece.indices[2 * side * k + 2 * c] = side * (k + 1) + c;
      piece.indices[2 * side * k + 2 * c + 1] = side * k + c;
    }
  }
}

template <typename T>
void copyRecords(const std::vector<uint8_t>& bytes, std::vector<T>& out) {
  out.resize(bytes.size() / sizeof(T));
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
}

}  // namespace

TBSP::TBSP() : serial_(nextSerial++), writeLightmaps_(UtilParamExists("-writeLightMaps")) {}

TBSP::~TBSP() { Release(); }

void TBSP::Release() {
  liveReaders().erase(lightmapFolder());
  if (TModelMaterialManager* materials = ModelMaterialManagerGet())
    for (const bspFaceMaterialRef& ref : faceMaterials_)
      if (ref.material > 0) materials->Delete(ref.material);
  if (TModelTextureManager* textures = ModelTextureManagerGet())
    for (int32_t& handle : lightmapTextures_)
      if (handle > 0) textures->CloseTexture(handle);
  faceMaterials_.clear();
  lightmapTextures_.clear();
}

void TBSP::Clear() {
  Release();
  fileName_.clear();
  entities_.clear();
  textures_.clear();
  for (std::vector<uint8_t>& lump : rawLumps_) lump.clear();
  models_.clear();
  vertices_.clear();
  meshVerts_.clear();
  faces_.clear();
  lightmaps_.clear();
  lightVolumeCount_ = 0;
  visVectors_ = visBytesPerVector_ = 0;
  visData_.clear();
  std::fill(std::begin(lumpRecords_), std::end(lumpRecords_), 0);
  texturePaths_.clear();
  beziers_.clear();
  facePieces_.clear();
  shaders_.clear();
  gridW_ = gridD_ = gridH_ = 0;
}

std::string TBSP::lightmapFolder() const { return fileName_ + "#" + std::to_string(serial_); }

void TBSP::GridSize(int32_t& w, int32_t& d, int32_t& h) const {
  w = gridW_;
  d = gridD_;
  h = gridH_;
}

int32_t TBSP::LumpRecords(int32_t lump) const { return lump >= 0 && lump < kLumpCount ? lumpRecords_[lump] : 0; }

bool TBSP::Open(const std::string& fileName) {
  Clear();
  DataFileMemoryLoad(fileName);
  if (!DataFileExists(fileName)) {
    DataFileMemoryFree(fileName);
    LogError("TBSP.Open - Unable to open BSP file " + UtilQuoted(fileName) + ".");
    return false;
  }
  fileName_ = fileName;
  readShaders();
  bool ok = readLumps(fileName);
  if (ok) {
    resolveTextures();
    buildLightmaps();
    checkLightVolumes();
    tessellate();
    buildMaterials();
  }
  DataFileMemoryFree(fileName);
  if (!ok) Clear();
  return ok;
}

bool TBSP::readLumps(const std::string& fileName) {
  imageReader in(fileName);
  if (!in.opened()) {
    LogError("TBSP.Open - Unable to open BSP file " + UtilQuoted(fileName) + ".");
    return false;
  }
  uint8_t header[144];
  if (!in.read(header, sizeof header)) {
    LogError("TBSP.Open - Unable to read BSP header in file " + UtilQuoted(fileName) + ".");
    return false;
  }
  std::vector<uint8_t> bytes;
  for (int32_t lump = 0; lump < kLumpCount; ++lump) {
    const int32_t offset = static_cast<int32_t>(imageFormat::le32(header + 8 + 8 * lump));
    const int32_t length = static_cast<int32_t>(imageFormat::le32(header + 12 + 8 * lump));
    bytes.clear();
    if (offset != 0) {
      if (length < 0 || !in.seek(offset)) return false;
      if (lump == kVisData) {
        if (length > 0) {
          if (!in.i32(visVectors_) || !in.i32(visBytesPerVector_)) return false;
          const int64_t size = int64_t(visVectors_) * visBytesPerVector_;
          if (visVectors_ < 0 || visBytesPerVector_ < 0 || size > in.remaining()) return false;
          visData_.resize(size_t(size));
          if (size > 0 && !in.read(visData_.data(), size)) return false;
        }
      } else {
        const int64_t size = int64_t(length / kRecordBytes[lump]) * kRecordBytes[lump];
        if (size > in.remaining()) return false;
        bytes.resize(size_t(size));
        if (size > 0 && !in.read(bytes.data(), size)) return false;
      }
    }
    lumpRecords_[lump] = static_cast<int32_t>(bytes.size() / size_t(kRecordBytes[lump]));
    const size_t records = bytes.size() / size_t(kRecordBytes[lump]);
    switch (lump) {
      case kEntities: entities_ = bytes; break;
      case kTextures: copyRecords(bytes, textures_); break;
      case kModels:
        copyRecords(bytes, models_);
        for (bspModelBox& box : models_) {
          yUp(box.min);
          yUp(box.max);
        }
        break;
      case kVertices: copyRecords(bytes, vertices_); break;
      case kMeshVerts: copyRecords(bytes, meshVerts_); break;
      case kFaces:
        copyRecords(bytes, faces_);
        for (bspFace& face : faces_) yUp(face.normal);
        break;
      case kLightmaps: lightmaps_ = bytes; break;
      case kLightVolumes: lightVolumeCount_ = static_cast<int32_t>(records); break;
      case kVisData: break;
      default:
        for (size_t r = 0; r < records; ++r) {
          uint8_t* p = &bytes[r * size_t(kRecordBytes[lump])];
          if (lump == kPlanes) yUpFloat(p);
          if (lump == kNodes) yUpInt(p + 12), yUpInt(p + 24);
          if (lump == kLeafs) yUpInt(p + 8), yUpInt(p + 20);
        }
        rawLumps_[lump] = bytes;
    }
  }
  // Positions and normals into the Y-up frame; colours that all stay below
  // 64 are stretched to the full range.
  int32_t brightest = 0;
  for (bspVertex& v : vertices_) {
    yUp(v.position);
    yUp(v.normal);
    brightest = std::max({brightest, int32_t(v.color[0]), int32_t(v.color[1]), int32_t(v.color[2])});
  }
  const int32_t divisor = brightest < 64 ? 63 : 255;
  for (bspVertex& v : vertices_)
    for (int i = 0; i < 3; ++i) v.color[i] = static_cast<uint8_t>(std::min(v.color[i] * 255 / divisor, 255));
  return true;
}

void TBSP::readShaders() {
  std::string folder = UtilFolderOf(fileName_);
  std::string disk = DataFileIsAbsolutePath(folder) ? folder : UtilAppFolder() + folder;
  std::string scripts = PlatformResolvePath(slashes(disk) + "scripts");
  std::replace(scripts.begin(), scripts.end(), '\\', '/');
  if (!PlatformDirectoryExists(scripts)) return;
  std::vector<std::string> names = PlatformFindFiles(scripts, "*.shader", false);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    rawFileId file = DataFileRawOpen(scripts + "/" + name);
    if (!file) continue;
    std::string text(size_t(std::max(DataFileRawGetSize(file), 0)), '\0');
    const bool read = DataFileRawRead(file, text.data(), static_cast<int32_t>(text.size())) != 0;
    DataFileRawClose(file);
    if (!read) continue;
    int32_t depth = 0;
    bool started = false;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      at = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      line = UtilUpperCase(line);
      size_t comment = line.find("//");
      if (comment != std::string::npos) line.resize(comment);
      line = UtilTrim(line);
      if (line.empty()) continue;
      if (line.find('{') != std::string::npos) {
        ++depth;
      } else if (line.find('}') != std::string::npos) {
        depth = std::max(depth - 1, 0);
      } else if (depth == 0) {
        shaders_.push_back({slashes(line), ""});
        started = true;
      } else {
        size_t key = line.find("QER_EDITORIMAGE");
        if (key != std::string::npos && started) {
          std::string image = UtilTrim(line.substr(key + 15));
          if (!image.empty()) shaders_.back().editorImage = slashes(image);
        }
      }
    }
  }
}

void TBSP::resolveTextures() {
  texturePaths_.assign(textures_.size(), "");
  if (!ModelTextureManagerGet()) return;
  const std::string folder = UtilPathAddSlash(UtilFolderOf(fileName_));
  for (size_t t = 0; t < textures_.size(); ++t) {
    std::string name = slashes(UtilTrim(UtilCharsToString(textures_[t].name, 64)));
    const std::string upper = UtilUpperCase(name);
    const std::string base = folder + name;
    std::string path;
    if (DataFileExists(base + ".jpg")) path = base + ".jpg";
    else if (DataFileExists(base + ".tga")) path = base + ".tga";
    else
      for (const bspShaderTexture& shader : shaders_)
        if (shader.name == upper && !shader.editorImage.empty() && DataFileExists(folder + shader.editorImage)) {
          path = folder + shader.editorImage;
          break;
        }
    if (path.empty() && upper != "TEXTURES\\COMMON\\CAULK")
      LogError("TBSP.OpenBuildTextures - Unable to find texture " + UtilQuoted(upper) + ".");
    texturePaths_[t] = path;
  }
}

void TBSP::LightmapImage(int32_t index, imageData*& image) const {
  if (index < 0 || index >= LightmapCount()) return;
  if (!image) ImageAdd(image);
  if (!ImageAllocate(image, 128, 128)) return;
  image->loaded = 1;
  image->error = 0;
  image->sourceBits = 24;
  image->name = kLightmapName + std::to_string(index);
  image->folder = lightmapFolder();
  const uint8_t* source = &lightmaps_[size_t(index) * kLightmapBytes];
  auto scale = [](uint8_t value) { return uint32_t(std::min(value * 255 / 63, 255)); };
  for (size_t p = 0; p < 128 * 128; ++p) {
    const uint8_t* rgb = source + 3 * p;
    image->pixels[p] = 0xFF000000u | scale(rgb[0]) << 16 | scale(rgb[1]) << 8 | scale(rgb[2]);
  }
}

void TBSP::LightmapRebuild(int32_t handle, imageData*& image) {
  TModelTextureManager* textures = ModelTextureManagerGet();
  if (!textures) return;
  const std::string name = textures->GetName(handle);
  const size_t split = name.find_last_of('\\');
  const std::string leaf = split == std::string::npos ? name : name.substr(split + 1);
  if (leaf.size() <= kLightmapName.size() || !UtilSameText(leaf.substr(0, kLightmapName.size()), kLightmapName))
    return;
  int32_t index;
  if (!UtilStringToInt32(leaf.substr(kLightmapName.size()), index)) return;
  // Only a reader that still lives rebuilds its light maps.
  auto found = liveReaders().find(split == std::string::npos ? "" : name.substr(0, split));
  if (found == liveReaders().end()) return;
  found->second->LightmapImage(index, image);
}

void TBSP::buildLightmaps() {
  TModelTextureManager* textures = ModelTextureManagerGet();
  const int32_t count = LightmapCount();
  lightmapTextures_.assign(size_t(count), 0);
  if (textures && count > 0) liveReaders()[lightmapFolder()] = this;
  for (int32_t n = 0; n < count; ++n) {
    imageData* image = nullptr;
    LightmapImage(n, image);
    if (textures) lightmapTextures_[size_t(n)] = textures->BuildTexture(image, true, textures->RebuildCallback(&TBSP::LightmapRebuild), false, false);
    if (writeLightmaps_) ImageSave(UtilUserDataFolder() + "lightmap" + std::to_string(n) + ".tga", image);
    ImageFree(image);
  }
}

void TBSP::checkLightVolumes() {
  gridW_ = gridD_ = gridH_ = 0;
  if (models_.empty()) return;
  const bspModelBox& box = models_[0];
  const int64_t w = int64_t(MathFloor(box.max[0] / 64.0)) - MathCeil(box.min[0] / 64.0) + 1;
  const int64_t d = int64_t(MathFloor(-box.max[2] / 64.0)) - MathCeil(-box.min[2] / 64.0) + 1;
  const int64_t h0 = int64_t(MathFloor(box.max[1] / 128.0)) - MathCeil(box.min[1] / 128.0) + 1;
  int64_t h = h0;
  // The largest height whose grid the records fill, as counting down one
  // by one would find it (a hostile box would make that loop endless).
  const int64_t area = product(w, d);
  if (h > 0 && area > 0 && lightVolumeCount_ < product(area, h)) h = std::max<int64_t>(lightVolumeCount_ / area, 0);
  if (h != h0) {
    // The message is two lines; the log escapes line ends within one.
    LogError("TBSP.OpenBuildLightVolumes - Calculated light volumes w:" + std::to_string(w) + " x d:" +
             std::to_string(d) + " x h:" + std::to_string(h0) + " = " + std::to_string(product(area, h0)) +
             " greater than actual light volumes w:" + std::to_string(w) + " x d:" + std::to_string(d) + " x h:" +
             std::to_string(h) + " = " + std::to_string(lightVolumeCount_) +
             " light volumes.  Using actual light volumes.");
    LogWrite("    Mins/Maxs      X=" + floatText(box.min[0]) + "/" + floatText(box.max[0]) + "     Y=" +
             floatText(box.min[1]) + "/" + floatText(box.max[1]) + "     Z=" + floatText(box.min[2]) + "/" +
             floatText(box.max[2]));
  }
  gridW_ = static_cast<int32_t>(w);
  gridD_ = static_cast<int32_t>(d);
  gridH_ = static_cast<int32_t>(h);
}

int32_t TBSP::FaceMeshVertexCount(int32_t f) const {
  if (f < 0 || f >= static_cast<int32_t>(faces_.size())) return 0;
  const bspFace& face = faces_[size_t(f)];
  if (face.type != kBSPPolygon && face.type != kBSPMesh) return 0;
  const int64_t count = face.meshVertexCount - face.meshVertexCount % 3;
  if (count <= 0 || face.firstMeshVertex < 0 || int64_t(face.firstMeshVertex) + count > int64_t(meshVerts_.size()))
    return 0;
  for (int64_t k = 0; k < count; ++k) {
    const int64_t source = int64_t(face.firstVertex) + meshVerts_[size_t(face.firstMeshVertex + k)];
    if (source < 0 || source >= int64_t(vertices_.size())) return 0;
  }
  return static_cast<int32_t>(count);
}

int32_t TBSP::FacePatchPieces(int32_t f) const {
  if (f < 0 || f >= static_cast<int32_t>(facePieces_.size())) return 0;
  return facePieces_[size_t(f)];
}

void TBSP::tessellate() {
  facePieces_.assign(faces_.size(), 0);
  int64_t total = 0;
  for (size_t f = 0; f < faces_.size(); ++f) {
    const bspFace& face = faces_[f];
    if (face.type != kBSPPatch) continue;
    const int64_t width = face.patchSize[0], height = face.patchSize[1];
    const int64_t across = (width - 1) / 2, down = (height - 1) / 2;
    // Negative sizes would multiply into a positive count of pieces.
    if (across <= 0 || down <= 0) continue;
    if (face.firstVertex < 0 || face.firstVertex + width * height > int64_t(vertices_.size())) continue;
    if (total + across * down > kBSPMaxPatchPieces) continue;
    total += across * down;
    facePieces_[f] = static_cast<int32_t>(across * down);
    for (int64_t y = 0; y < down; ++y)
      for (int64_t x = 0; x < across; ++x) {
        bspBezier& piece = beziers_.emplace_back();
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j)
            piece.controls[3 * i + j] = vertices_[size_t(face.firstVertex + (2 * y + i) * width + 2 * x + j)];
        piece.texture = face.texture;
        piece.lightmap = face.lightmap;
        tessellatePiece(piece);
      }
  }
}

void TBSP::buildMaterials() {
  faceMaterials_.assign(faces_.size(), {});
  TModelMaterialManager* materials = ModelMaterialManagerGet();
  TModelTextureManager* textures = ModelTextureManagerGet();
  if (!materials || !textures) return;
  for (size_t f = 0; f < faces_.size(); ++f) {
    const bspFace& face = faces_[f];
    bspFaceMaterialRef& ref = faceMaterials_[f];
    if (face.texture < 0 || face.texture >= static_cast<int32_t>(texturePaths_.size())) continue;
    const std::string& path = texturePaths_[size_t(face.texture)];
    if (path.empty()) continue;
    ref.hasTexture = 1;
    modelTextureRef lightmap{-1, -1};
    if (face.lightmap >= 0 && face.lightmap < static_cast<int32_t>(lightmapTextures_.size()) &&
        lightmapTextures_[size_t(face.lightmap)] > 0) {
      lightmap = {lightmapTextures_[size_t(face.lightmap)], 0};
      ref.hasLightmap = 1;
    }
    TModelTextureReferenceList initial;
    if (ref.hasLightmap) initial.push_back(lightmap);
    ref.material = materials->OpenFile(path, initial);
    if (ref.material > 0) continue;
    int32_t handle = textures->OpenTexture(path, true, true, false);
    // A texture that does not open leaves the face without a material.
    if (handle < 1) continue;
    ref.material = materials->BuildDefault(!ref.hasLightmap, false, true, {handle, 0}, lightmap);
    textures->CloseTexture(handle);
  }
}
