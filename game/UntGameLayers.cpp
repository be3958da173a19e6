/*
 * Holds the state that the world's units share in two file-level structs, read and written through
 * plain functions, and turns map images into depth meshes. Values from the shell and the room's
 * maps sit in one struct; the script, pending room, sound map, depth mesh and costume flag sit in
 * the other. A reset puts back just the room's part of the first struct. Several getters return
 * references, so callers change the stored object directly.
 */
#include "UntGameLayers.h"

#include <array>
#include <memory>

namespace {

struct worldLayers {
  int32_t display = 1;
  int32_t interfaceFont = 0;
  worldSettingReader speechSpeed = nullptr;
  worldFlagReader showBubbles = nullptr;
  int32_t zoomPercent = 100;
  matData depthMap, lightMap, depthLayersMap;
  // Never null: it is made with the struct and the reset replaces it with a new one, so the getter
  // can dereference it unchecked.
  std::unique_ptr<TPathData> pathData = std::make_unique<TPathData>();
  roomScaleLines scaleLines;
};

worldLayers world;

}  // namespace

void WorldDisplaySet(int32_t display) { world.display = display; }
int32_t WorldDisplay() { return world.display; }
void WorldInterfaceFontSet(int32_t font) { world.interfaceFont = font; }
int32_t WorldInterfaceFont() { return world.interfaceFont; }
void WorldSpeechSpeedSourceSet(worldSettingReader reader) { world.speechSpeed = reader; }
// The reader is called on each request, so a changed setting counts at once.
int32_t WorldSpeechSpeed() { return world.speechSpeed ? world.speechSpeed() : 100; }

void WorldShowBubblesSourceSet(worldFlagReader reader) { world.showBubbles = reader; }
bool WorldShowBubbles() { return world.showBubbles ? world.showBubbles() : true; }

int32_t RoomZoomPercent() { return world.zoomPercent; }
void RoomZoomPercentSet(int32_t percent) {
  if (percent > 0) world.zoomPercent = percent;
}

matData& RoomDepthMap() { return world.depthMap; }
matData& RoomLightMap() { return world.lightMap; }
matData& RoomDepthLayersMap() { return world.depthLayersMap; }
TPathData& RoomPathData() { return *world.pathData; }

bool RoomMapColorAt(const matData& map, int32_t x, int32_t y, uint32_t& color) {
  // The pixel count is compared too, because a map whose size and pixels disagree would be read
  // past its end. On every false return color keeps the caller's value.
  if (x < 0 || y < 0 || x >= map.width || y >= map.height ||
      map.pixels.size() != static_cast<size_t>(map.width) * static_cast<size_t>(map.height))
    return false;
  const uint8_t entry = map.pixels[static_cast<size_t>(y) * static_cast<size_t>(map.width) + static_cast<size_t>(x)];
  if (entry >= map.entries.size()) return false;
  color = map.entries[entry].color;
  return true;
}

const roomScaleLines& RoomScaleLines() { return world.scaleLines; }
void RoomScaleLinesSet(const roomScaleLines& lines) { world.scaleLines = lines; }

// Display, font and both setting readers stay, as does everything in the room struct further down.
// A reference to the path data taken before this call is dangling after it, while references to
// the maps stay good.
void WorldLayersReset() {
  world.zoomPercent = 100;
  world.scaleLines = roomScaleLines{};
  MatDataClear(world.depthMap);
  MatDataClear(world.lightMap);
  MatDataClear(world.depthLayersMap);
  world.pathData = std::make_unique<TPathData>();
}

modelHandle MatModelBuild(const matData& map, const std::string& name) {
  if (map.width <= 0 || map.height <= 0 ||
      map.pixels.size() != static_cast<size_t>(map.width) * static_cast<size_t>(map.height))
    return 0;
  modelHandle model = ModelNew(world.display, 0);
  if (model == 0) return 0;
  ModelSetName(model, name);
  // Running counts over the whole mesh. A run without a valid entry advances neither, so the
  // vertex numbers have no holes.
  int32_t vertex = 0, polygon = 0;
  modelPolygon triangle = ModelPolygonInit();
  for (int32_t j = 0; j < map.height; ++j) {
    const uint8_t* row = &map.pixels[static_cast<size_t>(j) * static_cast<size_t>(map.width)];
    for (int32_t x0 = 0; x0 < map.width;) {
      // x1 is one past the run's last pixel. The row 7 7 7 4 4 gives runs from 0 to 3 and from 3
      // to 5, whose quads span x 0 to 5 and 3 to 7 with the two units of overlap.
      int32_t x1 = x0 + 1;
      while (x1 < map.width && row[x1] == row[x0]) ++x1;
      const uint8_t entry = row[x0];
      if (entry < map.entries.size()) {
        // Just the low byte counts: 0 gives z 0 and 255 gives z -255, so a higher byte lies
        // further back.
        const float z = -static_cast<float>(map.entries[entry].color & 0xFFu);
        const float left = static_cast<float>(x0), right = static_cast<float>(x1 + 2);
        const float top = static_cast<float>(j), bottom = static_cast<float>(j + 2);
        const std::array<vector3, 4> corners = {{{left, top, z}, {left, bottom, z}, {right, top, z}, {right, bottom, z}}};
        for (int32_t i = 0; i < 4; ++i) ModelSetVertex(model, vertex + i, corners[static_cast<size_t>(i)]);
        // Corners 0 and 1 are the left side, 2 and 3 the right, each from top to bottom. The two
        // triangles share the diagonal from 1 to 2 and turn the same way. The second quad of a
        // mesh uses vertices 4 to 7.
        for (const auto& corners3 : {std::array<int32_t, 3>{0, 1, 2}, std::array<int32_t, 3>{2, 1, 3}}) {
          for (int32_t c = 0; c < 3; ++c) triangle.corners[c] = {vertex + corners3[c], 0, vertex + corners3[c]};
          ModelSetPolygon(model, polygon++, triangle);
        }
        vertex += 4;
      }
      x0 = x1;
    }
  }
  ModelBuffersRebuild(model);
  return model;
}

namespace {

// Kept apart from the struct above, so a reset of the world layers does not touch these values.
struct roomGlobals {
  scriptID script = 0;
  std::string pending;
  matData soundMap;
  modelHandle depthMesh = 0;
  bool costume = true;
};

roomGlobals room;

}  // namespace

scriptID RoomScript() { return room.script; }
void RoomScriptSet(scriptID script) { room.script = script; }
const std::string& RoomPending() { return room.pending; }
void RoomPendingSet(const std::string& name) { room.pending = name; }
matData& RoomSoundMap() { return room.soundMap; }
// The caller may overwrite the handle through the reference. Nothing here deletes the model it
// named, so that has to happen before a new one is stored.
modelHandle& RoomDepthMesh() { return room.depthMesh; }
bool RoomCostumeFlag() { return room.costume; }
void RoomCostumeFlagSet(bool on) { room.costume = on; }
