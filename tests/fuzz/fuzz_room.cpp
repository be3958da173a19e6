// libFuzzer target for a room's layer maps as the room routines take them:
// the input is a ".mat" file, handed over as a memory file under each layer's
// name in a room folder, and loaded by the layer routines (the depth-layer
// map becomes its depth-only mesh over a recording GL table); the loaded maps
// are then asked what the game asks of them: entry colours at the corners,
// the nearest floor pixel and lines of sight over the walk map.
#include <cstdint>
#include <string>

#include "UntGameLayers.h"
#include "UntGameRoom.h"
#include "fwkDataFile.h"
#include "fwkModel.h"
#include "glRecorder.h"
#include "testSupport.h"

namespace {

const char* const layers[] = {"Depth Layers.mat", "Depth Agent.mat", "Light Agent.mat", "Sound.mat", "Walk Area.mat"};

std::string layerName(const char* layer) { return std::string("Bin\\Rooms\\F\\Background\\") + layer; }

void corners(const matData& map) {
  uint32_t color = 0;
  for (int32_t x : {-1, 0, map.width / 2, map.width - 1, map.width})
    for (int32_t y : {-1, 0, map.height / 2, map.height - 1, map.height}) RoomMapColorAt(map, x, y, color);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The core runs on a throw-away folder, so the log of refused maps stays
  // out of the user's data folder.
  static TestFolder temporary({"-userdatainapp"});
  CoreStart();
  MatInit();
  static GLRecorder gl;
  ModelManagersCreate();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const char* layer : layers) DataFileMemoryAdd(layerName(layer), utilArrayByte(data, data + size));
  RoomSetDepthBuffer("F");
  RoomSetDepthMat("F");
  RoomSetLightMat("F");
  RoomSetSoundMat("F");
  RoomSetFloorMat("F");
  corners(RoomDepthLayersMap());
  corners(RoomDepthMap());
  corners(RoomLightMap());
  const TPathData& path = RoomPathData();
  const int32_t w = path.WalkMapWidth(), h = path.WalkMapHeight();
  if (w > 0 && h > 0) {
    int32_t x = w / 2, y = h / 2;
    path.NearestWalkable(x, y);
    path.LineOfSight(0, 0, w - 1, h - 1);
    path.LineOfSightWrapped(w - 1, 0, 0, h - 1);
  }
  RoomSetDepthBuffer("");
  RoomLayersFree();
  WorldLayersReset();
  for (const char* layer : layers) DataFileMemoryFree(layerName(layer));
  // The recorder's lists would grow with every input.
  if (GLRecorder::active) {
    GLRecorder::active->calls.clear();
    GLRecorder::active->draws.clear();
    GLRecorder::active->uploads.clear();
  }
  return 0;
}
