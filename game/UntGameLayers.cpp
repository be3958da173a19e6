#include "UntGameLayers.h"

namespace {

struct worldLayers {
  int32_t display = 1;
  int32_t interfaceFont = 0;
  worldSettingReader speechSpeed = nullptr;
  int32_t zoomPercent = 100;
};

worldLayers world;

}  // namespace

void WorldDisplaySet(int32_t display) { world.display = display; }
int32_t WorldDisplay() { return world.display; }
void WorldInterfaceFontSet(int32_t font) { world.interfaceFont = font; }
int32_t WorldInterfaceFont() { return world.interfaceFont; }
void WorldSpeechSpeedSourceSet(worldSettingReader reader) { world.speechSpeed = reader; }
int32_t WorldSpeechSpeed() { return world.speechSpeed ? world.speechSpeed() : 100; }

int32_t RoomZoomPercent() { return world.zoomPercent; }
void RoomZoomPercentSet(int32_t percent) {
  if (percent > 0) world.zoomPercent = percent;
}

void WorldLayersReset() { world.zoomPercent = 100; }
