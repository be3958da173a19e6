/*
 * Gives scripts their general game routines and gathers the registration of the other modules'
 * routines in one call. GameRoutinesRegister first enters its own table, then installs the hooks
 * through which the save code reaches music, thumbnails and cutscenes, and then lets each module
 * add its routines. The routines here are thin: they read numbered parameters, call the framework
 * or shell, and write results back to later parameters. Those that change state go through
 * StateChange.
 */
#include "UntGameRoutines.h"

#include "UntAction.h"
#include "UntDressing.h"
#include "UntGameAgentRoutines.h"
#include "UntGameWalk.h"
#include "UntBFS.h"
#include "UntGameServices.h"
#include "UntGameBubbles.h"
#include "UntGameCapture.h"
#include "UntGameCutscene.h"
#include "UntGameDialog.h"
#include "UntGameFog.h"
#include "UntGameLayers.h"
#include "UntGameAchievements.h"
#include "UntGameConfig.h"
#include "UntGameRoom.h"
#include "UntGameMusic.h"
#include "UntGameSaves.h"
#include "UntGameStates.h"
#include "UntRender.h"
#include "fwkGraphics.h"
#include "fwkIni.h"
#include "fwkInput.h"
#include "fwkLog.h"
#include "fwkScript.h"
#include "fwkState.h"
#include "platform.h"

namespace {

// A routine that only changes to a state.
template <int32_t State>
int32_t changeTo(scriptID, threadID) {
  // The state is a template argument, so each table entry gets its own plain function and no
  // parameter is read from the script.
  StateChange(State);
  return 1;
}

int32_t appSimulateClick(scriptID s, threadID t) {
  int32_t x = ScriptParameterGetInteger(s, t, 1), y = ScriptParameterGetInteger(s, t, 2);
  displayId display = GamePrimaryDisplay();
  // The pointer is moved first so that input code asking for its position agrees with the
  // messages. Press and release are then processed one after the other within this call, before
  // the script goes on.
  InputPointerSet(display, x, y);
  InputMouseReset(x, y);
  PlatformMouseMessage message;
  message.window = GraphicsDisplayGetWindow(display);
  message.x = x;
  message.y = y;
  message.button = PlatformMouseLeft;
  message.kind = PlatformMouseKind::ButtonDown;
  InputProcessMessage(message);
  message.kind = PlatformMouseKind::ButtonUp;
  InputProcessMessage(message);
  return 1;
}

int32_t appLog(scriptID s, threadID t) {
  LogWrite(ScriptParameterGetString(s, t, 1));
  return 1;
}

int32_t appGetDisplayId(scriptID s, threadID t) {
  ScriptParameterSetInteger(s, t, 1, GamePrimaryDisplay());
  return 1;
}

int32_t appGetResolution(scriptID s, threadID t) {
  int32_t monitor = GraphicsDisplayGetMonitor(ScriptParameterGetInteger(s, t, 1));
  ScriptParameterSetString(s, t, 3, GraphicsMonitorModeText(monitor, ScriptParameterGetInteger(s, t, 2)));
  return 1;
}

int32_t appGetTime(scriptID s, threadID t) {
  PlatformLocalTime now = PlatformLocalTimeNow();
  ScriptParameterSetInteger(s, t, 1, now.hour);
  ScriptParameterSetInteger(s, t, 2, now.minute);
  return 1;
}

// A failed start returns 0 instead of 1, so the calling thread does not carry on;
// FileGameStateInit has by then asked for the error state.
int32_t appInitGameState(scriptID, threadID) { return FileGameStateInit() ? 1 : 0; }

int32_t appDebugSettingInteger(scriptID s, threadID t) {
  std::string key = ScriptParameterGetString(s, t, 1);
  int32_t value = ScriptParameterGetInteger(s, t, 2);
  std::string file = UtilAppFolder() + "debug.ini";
  if (PlatformFileExists(file)) {
    TIniData debug(file);  // read anew on every call: the file is edited while the game runs
    // The script's own value doubles as the default, so a missing file or key gives it back
    // unchanged.
    value = debug.ReadInteger("Debug", key, value);
  }
  ScriptParameterSetInteger(s, t, 3, value);
  return 1;
}

int32_t appStateGetTimeMilli(scriptID s, threadID t) {
  // The clock is unsigned and script integers are signed: beyond 2147483647 ms, about 24.8 days,
  // the script sees a negative number.
  ScriptParameterSetInteger(s, t, 2, static_cast<int32_t>(StateGetTime(ScriptParameterGetInteger(s, t, 1))));
  return 1;
}

int32_t appSetFullscreen(scriptID s, threadID t) {
  GameSetFullscreen(ScriptParameterGetBoolean(s, t, 1));
  return 1;
}

int32_t appSetResolution(scriptID s, threadID t) {
  displayId display = ScriptParameterGetInteger(s, t, 1);
  displayMode mode = GraphicsMonitorGetMode(GraphicsDisplayGetMonitor(display), ScriptParameterGetInteger(s, t, 2));
  // A width of 0 marks a mode that was not found; the display then stays as it is, and the script
  // goes on.
  if (mode.width == 0) return 1;
  MainThreadDisplayResize(display, mode.width, mode.height);
  GraphicsDisplayResize(display, mode);
  // Fullscreen is applied again so that it takes up the new mode.
  if (GraphicsFullscreenGet()) GameSetFullscreen(true);
  return 1;
}

int32_t appResume(scriptID, threadID) {
  // Outside the paused state the remembered state may be an old one, so the request is ignored.
  if (StateGetCurrent() == statePaused) StateChange(GameStateBeforePause());
  return 1;
}

int32_t appDontQuit(scriptID, threadID) {
  StateChange(GameStateBeforeQuit());
  return 1;
}

int32_t appNewGame(scriptID, threadID) {
  // The game clock is put back to 0 before the change, so the loading state does not begin with
  // the last game's time.
  StateResetTime(stateGame);
  StateSetTime(stateGame, 0);
  StateChange(stateLoading);
  return 1;
}

// What a game-state reset and a save need of the shell.
void saveHooksInstall() {
  saveGameHooks hooks;
  hooks.thumbnail = CaptureThumbnail;
  // FileGameStateClear calls this before it closes all sounds. MusicClear empties the track list
  // as well, so no track is left pointing at a closed sound.
  hooks.shellClear = [] {
    MusicClear();
    BackgroundFramesFree();
  };
  hooks.backgroundFramesFree = BackgroundFramesFree;
  hooks.cutsceneRunning = CutsceneActive;
  // The save module keeps a copy of the struct, so this local one may go. It tests each hook
  // before calling it, so a hook left unset is simply skipped.
  SaveGameHooksSet(hooks);
}

}  // namespace

void GameRoutinesRegister() {
  struct Entry {
    const char* name;
    scriptAppRoutine routine;
  };
  const Entry entries[] = {
      {"AppCredits", changeTo<stateCredits>},
      {"AppDebugSettingInteger", appDebugSettingInteger},
      {"AppDontQuit", appDontQuit},
      {"AppGame", changeTo<stateGame>},
      {"AppGetDisplayId", appGetDisplayId},
      {"AppGetResolution", appGetResolution},
      {"AppGetTime", appGetTime},
      {"AppInitGameState", appInitGameState},
      {"AppJournal", changeTo<stateJournal>},
      {"AppJournalCollectibles", changeTo<stateJournalCollectibles>},
      {"AppJournalHints", changeTo<stateJournalHints>},
      {"AppJournalInvestigations", changeTo<stateJournalInvestigations>},
      {"AppJournalOptions", changeTo<stateJournalOptions>},
      {"AppJournalSpecialFeatures", changeTo<stateJournalSpecial>},
      {"AppJournalSuspects", changeTo<stateJournalSuspects>},
      {"AppLog", appLog},
      {"AppMainInitial", changeTo<stateMainInitial>},
      {"AppMainMenu", changeTo<stateMainMenu>},
      {"AppMainOptions", changeTo<stateMainOptions>},
      {"AppMainSpecialFeatures", changeTo<stateMainSpecial>},
      {"AppNewGame", appNewGame},
      {"AppPause", changeTo<statePaused>},
      {"AppQuitConfirm", changeTo<stateQuitConfirm>},
      {"AppQuitGame", changeTo<stateQuit>},
      {"AppResume", appResume},
      {"AppSetFullscreen", appSetFullscreen},
      {"AppSetResolution", appSetResolution},
      {"AppSimulateClick", appSimulateClick},
      {"AppStateGetTimeMilli", appStateGetTimeMilli},
  };
  for (const Entry& entry : entries) ScriptAppRoutineRegister(entry.name, entry.routine);
  saveHooksInstall();
  SaveRoutinesRegister();
  GameCaptureRoutinesRegister();
  GameMusicRoutinesRegister();
  GameAchievementsRoutinesRegister();
  GameConfigRoutinesRegister();
  ActionRoutinesRegister(GameRoomScript);
  BubbleRoutinesRegister();
  DialogRoutinesRegister();
  CutsceneRoutinesRegister();
  AgentRoutinesRegister(GameRoomScript);
  WalkRoutinesRegister();
  RoomRoutinesRegister();
  FogRoutinesRegister();
  BFSRoutinesRegister();
  DressingRoutinesRegister(GameRoomScript);
}
