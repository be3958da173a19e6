// UntGameLayers: what the game world reads of the room it stands in and of
// the shell above it.
//
// The shell hands the world, once it has opened them, the game's display,
// the interface font and a reader of the speech-speed setting, so that world
// units never include the shell. The room's globals live here too, so that
// every world unit reads them: the zoom percent, the depth, light, depth-layer
// and sound maps, the walk map with its path tree, the scale lines, the
// depth-layer mesh, the room script's id, the pending room and the costume
// flag. Room loading itself (UntGameRoom) sits above the agents, which read
// these globals.
#pragma once

#include <cstdint>
#include <string>

#include "fwkMat.h"
#include "fwkModel.h"
#include "fwkPath.h"
#include "fwkScript.h"

// --- what the shell hands the world ------------------------------------------------

void WorldDisplaySet(int32_t display);
int32_t WorldDisplay();  // 1 until the shell says otherwise
void WorldInterfaceFontSet(int32_t font);
int32_t WorldInterfaceFont();  // 0 while none is open
// The "Speech Bubble Speed" setting in percent; 100 while the shell gave no reader.
using worldSettingReader = int32_t (*)();
void WorldSpeechSpeedSourceSet(worldSettingReader reader);
int32_t WorldSpeechSpeed();
// The "Show Speech Bubbles" setting; true while the shell gave no reader.
using worldFlagReader = bool (*)();
void WorldShowBubblesSourceSet(worldFlagReader reader);
bool WorldShowBubbles();

// --- room globals ------------------------------------------------------------------

// The zoom percent that places bubbles and dialog options on the screen:
// 100 (none) at start and after every room load. Values of 0 or less are
// ignored, since the placement divides by it.
int32_t RoomZoomPercent();
void RoomZoomPercentSet(int32_t percent);
// The room's map images (each may be empty): the depth and the tint of an
// agent standing on a pixel ("Depth Agent.mat", "Light Agent.mat") and the
// depth of the foreground layers ("Depth Layers.mat").
matData& RoomDepthMap();
matData& RoomLightMap();
matData& RoomDepthLayersMap();
// The walk map and the path tree of the room.
TPathData& RoomPathData();
// The colour of the map's entry at the pixel; false outside the map or for a
// pixel that names no entry.
bool RoomMapColorAt(const matData& map, int32_t x, int32_t y, uint32_t& color);

// The scale lines (y1, percent1, y2, percent2) of "AppRoomSetScale".
struct roomScaleLines {
  int32_t y1 = 1, percent1 = 100, y2 = 1, percent2 = 100;
};
const roomScaleLines& RoomScaleLines();
void RoomScaleLinesSet(const roomScaleLines& lines);

// Back to the state of a fresh game: zoom 100, scale lines (1, 100, 1, 100),
// the maps emptied and a new path tree.
void WorldLayersReset();

// --- depth meshes ------------------------------------------------------------------

// A depth-only mesh of a map image, named after its file: each run of equal
// pixels in a row becomes a quad at z = -(low byte of its entry's colour),
// reaching two units into its right and lower neighbours so that no gap
// shows between runs. No model for an invalid map; runs of pixels that name
// no entry of the map make no quad.
modelHandle MatModelBuild(const matData& map, const std::string& name);

// --- the room's own globals --------------------------------------------------------

// The room script: its id, -1 once it was unloaded, 0 when a load failed or
// before the first room.
scriptID RoomScript();
void RoomScriptSet(scriptID script);
// The room "AppRoomLoad" asked for, loaded at the start of the next pass of
// the in-game state; empty when none.
const std::string& RoomPending();
void RoomPendingSet(const std::string& room);
// The sound map ("Sound.mat"): loaded and kept; nothing reads it.
matData& RoomSoundMap();
// The depth-only mesh of the depth-layer map (0 for none).
modelHandle& RoomDepthMesh();
// Set at game start and when a game starts; the next room load then runs the
// costume script, which clears it.
bool RoomCostumeFlag();
void RoomCostumeFlagSet(bool on);
