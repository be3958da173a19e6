// UntGameRoom: loading rooms and their layers.
//
// A room is a folder "Bin\Rooms\<room>\" holding its compiled script
// ("Scripts\<room>.vmc") and its background layers. The room script is the
// one script of the game world: it builds the room's screen and, when it
// loads, names the layers it uses through the layer routines below. Every
// layer routine takes one text: a bare room name gives the layer's file in
// that room's folder, a text with a backslash is the whole path, an empty
// text empties the layer. Layers are not reset by a room load; each room
// script loads or empties them itself.
//
// RoomLoad keeps a fixed order: awaited actions cleared, every agent stops
// walking and loses its explicit colour, the game sounds closed, the old
// script unloaded (its id becomes -1), the zoom back to 100 and the battle
// board freed, the costume script run when a game has just started, the
// room's name stored in "Script Room File" of the in-game state, then the new
// script loaded and sent event 1; a script that cannot be loaded is fatal
// (state 2). Agents, inventories, fog layers and state variables survive.
//
// "AppRoomLoad" only names the pending room; the in-game state loads it at
// the start of its next pass, so the script that asked is never unloaded
// under its own feet. A room name that comes from a saved game is taken only
// as a bare name (RoomNameIsBare), so a save cannot make the game run a script
// of its choosing.
#pragma once

#include <cstdint>
#include <string>

#include "fwkPath.h"

// 1 when the room's script loaded (it then received event 1), else 0.
int32_t RoomLoad(const std::string& room);
// A name with no "\", "/", ":" or "..": a room of "Bin\Rooms".
bool RoomNameIsBare(const std::string& room);
// The path of a layer (or the script) for a layer routine's text: the whole
// text when it holds a backslash, else "Bin\Rooms\" + room + piece.
std::string RoomLayerPath(const std::string& text, const std::string& piece);
// Loads the pending room, when there is one, after clearing the request.
void RoomPendingLoad();
// Unloads the room script (the shell's cleanup); its id becomes -1.
void RoomUnload();
// Runs "Bin\CostumeStart.vmc" (loaded and unloaded at once) and clears the
// costume flag.
void CostumeStart();

// The layer routines: an empty name empties the layer.
void RoomSetDepthBuffer(const std::string& name);
void RoomSetDepthMat(const std::string& name);
void RoomSetLightMat(const std::string& name);
void RoomSetSoundMat(const std::string& name);
void RoomSetFloorMat(const std::string& name);
void RoomSetWalkPath(const std::string& name);
// The pump a version-1 path tree calls while its table is computed (the
// shell's message pump).
void RoomPathPumpSet(pathPumpProcedure pump);
// The depth-layer mesh and the sound map go (the game state is cleared, the
// shell cleans up); the other maps belong to WorldLayersReset.
void RoomLayersFree();

// "AppRoomLoad", "AppRoomPointToWalkPoint", the six layer routines,
// "AppRoomSetScale", "AppRoomSetZoomPct" and the render procedure
// "AppRenderDepthBuffer".
void RoomRoutinesRegister();
