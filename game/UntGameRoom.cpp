/*
 * Swaps the one room script of the game world and fills the maps and meshes that the room draws
 * and walks on. A script's request for a room is just noted as pending; RoomPendingLoad later
 * takes it and calls RoomLoad, which clears what belonged to the old room, unloads its script and
 * starts the new one. The new script then calls back through the registered layer routines, which
 * build file paths with RoomLayerPath and replace the shared layers. The room script id, pending
 * name and layers are reached through accessor functions, so other modules see the same state.
 */
#include "UntGameRoom.h"

#include "UntAction.h"
#include "UntDressing.h"
#include "UntGameAgents.h"
#include "UntGameLayers.h"
#include "UntGameWalk.h"
#include "fwkGraphics.h"
#include "fwkLog.h"
#include "fwkMat.h"
#include "fwkModel.h"
#include "fwkScript.h"
#include "fwkState.h"

namespace {

// The in-game state, whose variables are the saved game.
constexpr stateId roomGameState = 3;
constexpr stateId roomErrorState = 2;

// Kept here until RoomSetWalkPath hands it to the path data, so a pump set after a path tree has
// loaded takes effect with the next one.
pathPumpProcedure pathPump = nullptr;

void mapLoad(matData& map, const std::string& name, const char* piece) {
  // Cleared before the name is looked at, so an empty name leaves an empty map instead of the last
  // room's.
  MatDataClear(map);
  if (!name.empty()) map = MatOpen(RoomLayerPath(name, piece));
}

// --- routines -----------------------------------------------------------------------

int32_t appRoomLoad(scriptID s, threadID t) {
  RoomPendingSet(ScriptParameterGetString(s, t, 1));
  return 1;
}

int32_t appRoomPointToWalkPoint(scriptID s, threadID t) {
  int32_t x = ScriptParameterGetInteger(s, t, 1), y = ScriptParameterGetInteger(s, t, 2);
  const TPathData& path = RoomPathData();
  // A point outside the map is answered with -1, -1, which the calling script can tell from a real
  // walk point.
  if (path.InBounds(x, y)) {
    path.NearestWalkable(x, y);
  } else {
    x = -1;
    y = -1;
  }
  ScriptParameterSetInteger(s, t, 3, x);
  ScriptParameterSetInteger(s, t, 4, y);
  return 1;
}

// Wraps a function that takes one text as a script routine. The function is a template argument
// because the registry takes plain function pointers, which cannot carry it along.
template <void (*Layer)(const std::string&)>
int32_t layerRoutine(scriptID s, threadID t) {
  Layer(ScriptParameterGetString(s, t, 1));
  return 1;
}

int32_t appRoomSetScale(scriptID s, threadID t) {
  RoomScaleLinesSet({ScriptParameterGetInteger(s, t, 1), ScriptParameterGetInteger(s, t, 2),
                     ScriptParameterGetInteger(s, t, 3), ScriptParameterGetInteger(s, t, 4)});
  // Agents already in the room are rescaled at once, so the new lines have to be set first.
  AgentsRoomScaleApply();
  return 1;
}

int32_t appRoomSetZoomPct(scriptID s, threadID t) {
  RoomZoomPercentSet(ScriptParameterGetInteger(s, t, 1));
  return 1;
}

// Drawn before the agents: fills the depth buffer where foreground layers
// stand, so that agents behind them fail the depth test.
void renderDepthBuffer(uint8_t, const std::string&) {
  modelHandle& mesh = RoomDepthMesh();
  if (!mesh) return;
  GraphicsDepthWriteBegin();
  ModelRender(mesh);
  GraphicsDepthWriteEnd();
}

}  // namespace

bool RoomNameIsBare(const std::string& room) {
  // An empty name passes this test, so callers that need a real name check for that themselves.
  return room.find_first_of("\\/:") == std::string::npos && room.find("..") == std::string::npos;
}

std::string RoomLayerPath(const std::string& text, const std::string& piece) {
  if (text.find('\\') != std::string::npos) return text;
  return "Bin\\Rooms\\" + text + piece;
}

void CostumeStart() {
  scriptID costume = ScriptLoad("Bin\\CostumeStart.vmc");
  if (costume) ScriptUnload(costume);
  RoomCostumeFlagSet(false);
}

int32_t RoomLoad(const std::string& room) {
  ActionsClear();
  AgentsWalkStopAll();
  AgentsColorReset();
  ActionSoundsClear();
  // Both -1 (no script) and 0 (the last load failed) mean there is nothing to unload.
  if (RoomScript() > 0) {
    if (ScriptIsRunning(RoomScript())) LogError("RoomLoad - Room script is processing when being replaced.");
    ScriptUnload(RoomScript());
    RoomScriptSet(-1);
  }
  RoomZoomPercentSet(100);
  DressingFree();
  // FileGameStateInit sets this flag. For a loaded save the costume script has already run while
  // the agents were restored, which cleared the flag, so it does not run twice.
  if (RoomCostumeFlag()) CostumeStart();
  StateVariableSetString(roomGameState, "Script Room File", room);

  const std::string path = RoomLayerPath(room, "\\Scripts\\" + room + ".vmc");
  scriptID script = ScriptLoad(path);
  // Set before the event is sent, so code that runs in answer to it finds the new script's id.
  RoomScriptSet(script);
  if (!script) {
    LogError("RoomLoad - Unable to load script \"" + path + "\".");
    StateChange(roomErrorState);
    return 0;
  }
  ScriptEventSend(script, 1, "AppScriptEnter");
  return 1;
}

void RoomPendingLoad() {
  if (RoomPending().empty()) return;
  // Cleared first: the new room's own code may ask for another room.
  const std::string room = RoomPending();
  RoomPendingSet("");
  RoomLoad(room);
}

void RoomUnload() {
  if (RoomScript() > 0) {
    ScriptUnload(RoomScript());
    RoomScriptSet(-1);
  }
}

void RoomSetDepthBuffer(const std::string& name) {
  // The old mesh goes even when the name is empty, and the handle is zeroed so that
  // renderDepthBuffer skips drawing instead of using a deleted model.
  ModelDelete(RoomDepthMesh());
  RoomDepthMesh() = 0;
  GraphicsClearDepth();
  matData& map = RoomDepthLayersMap();
  MatDataClear(map);
  if (name.empty()) return;
  const std::string path = RoomLayerPath(name, "\\Background\\Depth Layers.mat");
  map = MatOpen(path);
  RoomDepthMesh() = MatModelBuild(map, path);
}

void RoomSetDepthMat(const std::string& name) { mapLoad(RoomDepthMap(), name, "\\Background\\Depth Agent.mat"); }
void RoomSetLightMat(const std::string& name) { mapLoad(RoomLightMap(), name, "\\Background\\Light Agent.mat"); }
void RoomSetSoundMat(const std::string& name) { mapLoad(RoomSoundMap(), name, "\\Background\\Sound.mat"); }

void RoomSetFloorMat(const std::string& name) {
  RoomPathData().WalkMapLoad(name.empty() ? std::string() : RoomLayerPath(name, "\\Background\\Walk Area.mat"));
}

void RoomSetWalkPath(const std::string& name) {
  TPathData& path = RoomPathData();
  // The pump must be in place before PathsLoad, which may spend a while computing its table and
  // calls the pump meanwhile.
  path.PumpSet(pathPump);
  path.PathsLoad(name.empty() ? std::string() : RoomLayerPath(name, "\\Background\\Path Tree.pth"));
}

void RoomPathPumpSet(pathPumpProcedure pump) { pathPump = pump; }

void RoomLayersFree() {
  ModelDelete(RoomDepthMesh());
  RoomDepthMesh() = 0;
  MatDataClear(RoomSoundMap());
}

void RoomRoutinesRegister() {
  struct Entry {
    const char* name;
    scriptAppRoutine routine;
  };
  const Entry entries[] = {
      {"AppRoomLoad", appRoomLoad},
      {"AppRoomPointToWalkPoint", appRoomPointToWalkPoint},
      {"AppRoomSetDepthBuffer", layerRoutine<RoomSetDepthBuffer>},
      {"AppRoomSetDepthMat", layerRoutine<RoomSetDepthMat>},
      {"AppRoomSetFloorMat", layerRoutine<RoomSetFloorMat>},
      {"AppRoomSetLightMat", layerRoutine<RoomSetLightMat>},
      {"AppRoomSetSoundMat", layerRoutine<RoomSetSoundMat>},
      {"AppRoomSetWalkPath", layerRoutine<RoomSetWalkPath>},
      {"AppRoomSetScale", appRoomSetScale},
      {"AppRoomSetZoomPct", appRoomSetZoomPct},
  };
  for (const Entry& entry : entries) ScriptAppRoutineRegister(entry.name, entry.routine);
  ScriptAppRenderRoutineRegister("AppRenderDepthBuffer", renderDepthBuffer);
}
