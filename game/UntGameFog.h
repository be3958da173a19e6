// UntGameFog: fog-of-war layers, uncovered along the paths the player takes.
//
// A layer is a picture of the fog (its ".tga", drawn at z -120) and a map
// image of the same size (its ".mat") whose entries say how far in front of
// the picture each pixel's depth-only quad lies: the uncovered entry (the
// last whose colour has a low byte of 0) lies at z 0 and hides the picture.
// Layers are kept by upper-cased name in the order they were added, survive
// room changes and are saved with the game.
//
// Uncovering draws a round-ended band (two edges and two caps) into a mask
// of the map's size, fills the mask from the band's first point through four
// neighbours, turns every marked pixel into the uncovered entry and rebuilds
// the layer's mesh. The mask is the map's own, so no entry value is set
// aside as a working mark; coordinates and radii from scripts are held to
// what the map arithmetic can carry, and every walk of a line or arc has a
// bound on its steps.
#pragma once

#include <cstdint>
#include <string>

#include "fwkMat.h"
#include "fwkModel.h"

struct fogOfWar {
  std::string name;    // upper case
  std::string folder;  // with a trailing backslash
  modelHandle picture = 0;
  modelHandle mesh = 0;
  matData map;
  uint8_t uncovered = 0;  // the uncovered entry
};

// The index of the layer of that name, -1 when none.
int32_t FogOfWarFind(const std::string& name);
int32_t FogOfWarCount();
const fogOfWar* FogOfWarGet(int32_t index);
// Loads a layer (again, when one of that name exists) from folder + name.
void FogOfWarAdd(const std::string& name, const std::string& folder);
void FogOfWarDelete(int32_t index);
void FogOfWarClear();
// Replaces a layer's map (a saved game's) and rebuilds its mesh.
void FogOfWarMapSet(int32_t index, const matData& map);
// Before a save writes the map. The band is marked outside the map, so the
// map never holds a working value and there is nothing to settle.
void FogOfWarPrepareSave(int32_t index);
// Pixels of the uncovered entry and all others; (0, 0) for a missing layer.
void FogOfWarCoverage(const std::string& name, int32_t& covered, int32_t& uncovered);
void FogOfWarUncover(const std::string& name, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t radius);

// The band alone, on a map in memory: what FogOfWarUncover does to the
// layer's map (tests use it without a display).
void FogOfWarUncoverMap(matData& map, uint8_t uncovered, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        int32_t radius);

// "AppFogOfWarAdd", "AppFogOfWarCoverage", "AppFogOfWarUncover" and the
// hooks "AppRenderFogOfWar" and "AppInObjectFogOfWar".
void FogRoutinesRegister();
