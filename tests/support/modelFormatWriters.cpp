#include "modelFormatWriters.h"

#include <cstdlib>
#include <cstring>
#include <functional>

#include "fwkImage.h"
#include "fwkUtilities.h"
#include "testSupport.h"

namespace {

// Cuts the text to the field's size or pads it with zero bytes. A text that fills the field
// exactly gets no terminator.
std::string fixed(const std::string& text, size_t size) {
  std::string out = text.substr(0, size);
  out.resize(size, '\0');
  return out;
}

// Copies the records as they lie in memory, so T must be trivially copyable and its layout,
// padding included, must match the file's.
template <typename T>
std::string raw(const std::vector<T>& records) {
  return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(T));
}

}  // namespace

std::string Ms3dBuild(const Ms3dSpec& spec) {
  ByteWriter out;
  out.bytes(fixed(spec.id, 10)).i32(spec.version);
  out.u16(uint16_t(spec.vertices.size()));
  // The default bone of -1 goes out as the byte 255.
  for (const Ms3dVertexSpec& v : spec.vertices) out.u8(0).f32(v.x).f32(v.y).f32(v.z).u8(uint8_t(v.bone)).u8(1);
  out.u16(uint16_t(spec.triangles.size()));
  for (const Ms3dTriangleSpec& t : spec.triangles) {
    out.u16(0).u16(t.v[0]).u16(t.v[1]).u16(t.v[2]);
    for (float n : t.normals) out.f32(n);
    for (float s : t.s) out.f32(s);
    for (float v : t.t) out.f32(v);
    out.u8(1).u8(0);
  }
  out.u16(uint16_t(spec.groups.size()));
  for (const Ms3dGroupSpec& g : spec.groups) {
    out.u8(0).bytes(fixed(g.name, 32)).u16(uint16_t(g.triangles.size()));
    for (uint16_t t : g.triangles) out.u16(t);
    out.u8(g.material);
  }
  out.u16(uint16_t(spec.materials.size()));
  for (const Ms3dMaterialSpec& m : spec.materials) {
    out.bytes(fixed(m.name, 32));
    for (int i = 0; i < 4; ++i) out.f32(0.2f);
    for (float d : m.diffuse) out.f32(d);
    for (int i = 0; i < 8; ++i) out.f32(0);
    out.f32(1).f32(1).u8(0).bytes(fixed(m.texture, 128)).bytes(fixed(m.alphaMap, 128));
  }
  out.f32(24).f32(0).i32(30);
  out.u16(uint16_t(spec.joints.size()));
  for (const Ms3dJointSpec& j : spec.joints) {
    out.u8(0).bytes(fixed(j.name, 32)).bytes(fixed(j.parent, 32));
    for (float r : j.rotation) out.f32(r);
    for (float p : j.position) out.f32(p);
    out.u16(uint16_t(j.rotationKeys.size())).u16(uint16_t(j.translationKeys.size()));
    // Rotation keys come first, in the same order as the two counts just written; a reader relies
    // on those counts to tell where the translation keys begin.
    for (const auto* keys : {&j.rotationKeys, &j.translationKeys})
      for (const Ms3dKeySpec& k : *keys) out.f32(k.time).f32(k.v[0]).f32(k.v[1]).f32(k.v[2]);
  }
  return out.data() + spec.tail;
}

Ms3dSpec Ms3dTriangle() {
  Ms3dSpec spec;
  spec.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  spec.triangles.resize(1);
  spec.groups = {{"triangle", {0}, 255}};
  return spec;
}

// Four lists are written whatever is passed: absent ones become a count of 0 and any beyond the
// fourth are dropped. Each text's index is its position in its list.
std::string Ms3dCommentBlock(int32_t subVersion, const std::vector<std::vector<std::string>>& lists) {
  ByteWriter out;
  out.i32(subVersion);
  for (size_t l = 0; l < 4; ++l) {
    const std::vector<std::string> none;
    const std::vector<std::string>& list = l < lists.size() ? lists[l] : none;
    out.i32(int32_t(list.size()));
    for (size_t i = 0; i < list.size(); ++i) out.i32(int32_t(i)).str(list[i]);
  }
  return out.data();
}

std::string BspBuild(const BspSpec& spec) {
  std::string lumps[17];
  lumps[0] = spec.entities;
  for (const std::string& name : spec.textures) {
    ByteWriter t;
    t.bytes(fixed(name, 64)).i32(0).i32(0);
    lumps[1] += t.data();
  }
  lumps[7] = raw(spec.models);
  lumps[10] = raw(spec.vertices);
  lumps[11] = raw(spec.meshVerts);
  lumps[13] = raw(spec.faces);
  // Each lightmap is cut or zero-padded to the full 49152 bytes, so a test can give a short string
  // and the next one still starts at the right place.
  for (const std::string& map : spec.lightmaps) lumps[14] += fixed(map, 49152);
  lumps[15] = std::string(size_t(spec.lightVolumes) * 8, '\x01');
  lumps[16] = spec.visibility;
  ByteWriter out;
  out.bytes("IBSP").i32(46);
  // The bodies start after the 8 bytes of tag and version and 17 directory entries of 8 bytes: 8 +
  // 136 = 144.
  int32_t offset = 144;
  std::string body;
  for (int32_t lump = 0; lump < 17; ++lump) {
    int32_t at = lumps[lump].empty() ? 0 : offset;
    int32_t length = int32_t(lumps[lump].size());
    // An override changes only what the directory says. The body and the running offset keep the
    // real size, so the other lumps stay where their entries point; if a lump is listed twice, the
    // last entry wins.
    for (const BspSpec::Entry& entry : spec.overrides)
      if (entry.lump == lump) {
        at = entry.offset;
        length = entry.length;
      }
    out.i32(at).i32(length);
    body += lumps[lump];
    // With 10 bytes of entities and one 72-byte texture, lump 0 is at 144, lump 1 at 154 and the
    // next lump that isn't empty at 226.
    offset += int32_t(lumps[lump].size());
  }
  return out.data() + body;
}

bspVertex BspVertex(float x, float y, float z, uint8_t grey) {
  bspVertex v{};
  v.position[0] = x;
  v.position[1] = y;
  v.position[2] = z;
  v.surfaceUV[0] = x / 64;
  v.surfaceUV[1] = y / 64;
  v.normal[2] = 1;
  v.color[0] = v.color[1] = v.color[2] = grey;
  v.color[3] = 255;
  return v;
}

// The vertex count stays 0 here; the polygon is described by its range of mesh vertices.
bspFace BspPolygon(int32_t texture, int32_t firstVertex, int32_t firstMeshVertex, int32_t meshVertexCount,
                   int32_t lightmap) {
  bspFace face{};
  face.texture = texture;
  face.type = kBSPPolygon;
  face.firstVertex = firstVertex;
  face.firstMeshVertex = firstMeshVertex;
  face.meshVertexCount = meshVertexCount;
  face.lightmap = lightmap;
  face.normal[2] = 1;
  return face;
}

bspFace BspPatch(int32_t texture, int32_t firstVertex, int32_t width, int32_t height) {
  bspFace face{};
  face.texture = texture;
  face.type = kBSPPatch;
  face.firstVertex = firstVertex;
  face.vertexCount = width * height;
  face.lightmap = -1;
  face.patchSize[0] = width;
  face.patchSize[1] = height;
  return face;
}

std::string FacBuild(const FacSpec& spec) {
  ByteWriter out;
  // The counts are written as given, not taken from the vectors, so a test has to set them to
  // match its data.
  out.i32(spec.nv).i32(spec.ni);
  for (int32_t index : spec.indices) out.i32(index);
  auto f64 = [&](double value) {
    char bytes[8];
    std::memcpy(bytes, &value, 8);
    out.bytes(std::string(bytes, 8));
  };
  for (double value : spec.base) f64(value);
  for (const FacFrameSpec& frame : spec.frames) {
    // The 64-bit time is split into two halves, low half first: 0x100000002 is written as 2, then
    // 1. A frame whose type is neither 1 nor 2 ends after its type.
    out.u32(uint32_t(uint64_t(frame.time))).u32(uint32_t(uint64_t(frame.time) >> 32)).i32(frame.type);
    if (frame.type == 1) {
      for (float q : frame.orientation) out.f32(q);
      for (double value : frame.vertices) f64(value);
    } else if (frame.type == 2) {
      out.i32(frame.features);
    }
  }
  return out.data();
}

const char* const kLevelArchive = "/usr/share/games/openarena/baseoa/pak1-maps.pk3";

bool UnpackLevel(const TestFolder& folder, const std::string& name, const std::string& levelFolder) {
  const std::string target = folder.game() + levelFolder;
  // Writing an empty file creates the target folder before unzip runs.
  folder.write("game/" + levelFolder + "/.keep", "");
  const std::string command =
      "unzip -o -j -qq '" + std::string(kLevelArchive) + "' 'maps/" + name + ".bsp' -d '" + target + "' 2>/dev/null";
  // The exit status alone is not relied on; the unpacked level must also be there. The -j option
  // drops the "maps/" part, which is why the file is looked for directly in the level folder.
  return std::system(command.c_str()) == 0 && folder.exists("game/" + levelFolder + "/" + name + ".bsp");
}

int32_t WriteLevelStandIns(const TestFolder& folder, const std::string& levelFile, const std::string& levelFolder) {
  // The texture lump, straight from the file's directory.
  const std::string bytes = folder.read("game/" + levelFolder + "/" + levelFile);
  if (bytes.size() < 144) return 0;
  int32_t offset, length;
  // Lump 1's directory entry starts at 8 + 1 * 8 = 16, with the offset first and the length after
  // it.
  std::memcpy(&offset, &bytes[16], 4);
  std::memcpy(&length, &bytes[20], 4);
  // Checked before any name is read, with the sum taken in size_t so that two large values cannot
  // overflow an int32_t.
  if (offset < 0 || length < 0 || size_t(offset) + size_t(length) > bytes.size()) return 0;
  int32_t written = 0;
  std::string firstName;
  imageData* picture = nullptr;
  ImageAdd(picture);
  ImageAllocate(picture, 4, 4);
  picture->loaded = 1;
  picture->sourceBits = 24;
  // Only whole 72-byte records are read; a shorter remainder at the end is ignored.
  for (int32_t at = 0; at + 72 <= length; at += 72) {
    std::string name = UtilTrim(UtilCharsToString(&bytes[size_t(offset + at)], 64));
    if (name.empty()) continue;
    // The colour comes from the name's hash with full alpha, so a texture keeps one colour within
    // a run while different names mostly differ.
    for (uint32_t& p : picture->pixels) p = 0xFF000000u | uint32_t(std::hash<std::string>()(name) & 0xFFFFFF);
    folder.write("game/" + levelFolder + "/" + name + ".tga", "");
    ImageSave(folder.game() + levelFolder + "/" + name + ".tga", picture);
    if (firstName.empty()) firstName = name;
    ++written;
  }
  ImageFree(picture);
  folder.write("game/" + levelFolder + "/scripts/standin.shader",
               "standin/shader\r\n{\r\n\tqer_editorimage " + firstName + ".tga\r\n}\r\n");
  return written;
}
