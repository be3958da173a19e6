// The game shell. See UntGame.h.
#include "UntGame.h"

#include "UntGameBubbles.h"
#include "UntGameCapture.h"
#include "UntGameCutscene.h"
#include "UntGameDialog.h"
#include "UntGameAgents.h"
#include "UntGameFog.h"
#include "UntGameLayers.h"
#include "UntGameAchievements.h"
#include "UntGameConfig.h"
#include "UntGameRoom.h"
#include "UntGameMusic.h"
#include "UntGameRoutines.h"
#include "UntGameSaves.h"
#include "UntGameStates.h"
#include "UntRender.h"
#include "UntSprite.h"
#include "fwkAudio.h"
#include "fwkFont.h"
#include "fwkIni.h"
#include "fwkInput.h"
#include "fwkLog.h"
#include "fwkModel.h"
#include "fwkModelTexture.h"
#include "fwkScript.h"
#include "fwkState.h"
#include "fwkUtilities.h"
#include "platform.h"
#include "platformVideo.h"

namespace {

const char* const applicationTitle = "Pallwick";

struct GameShell {
  int32_t primaryMonitor = 0;
  uint32_t sleepMs = 0;
  bool vsyncWanted = false;
  int32_t interfaceFont = 0;
};

GameShell shell;

bool platformDesktopMode(int32_t monitor, displayMode& mode) {
  PlatformVideoMode m;
  if (!PlatformMonitorDesktopMode(monitor, m)) return false;
  mode = {m.width, m.height, m.bitsPerPixel, -1};
  return true;
}

// --- hooks of the game's other modules ---------------------------------------

// GameInit step 1: the game's lists and objects are reset here as their
// modules arrive (room maps and path tree, fog layers, agents, bubble types,
// music tracks, sound waits, thumbnails, awaited actions, voice-over tracker,
// cut-scene flags, test sounds, background frames, achievement popup, costume
// start, page script ids).
void gameListsReset() {
  GameStatesUnloadAll();
  RoomLayersFree();
  WorldLayersReset();
  RoomPathPumpSet(MainFormProcessMessages);
  AgentsClear();
  RoomCostumeFlagSet(true);
  DialogOptionsClear();
  DialogVOTrackerSet(std::make_unique<TDialogVOTracker>());
  CutsceneEnd();
  CutsceneReset();
  MusicClear();
  AchievementsFree();
  BackgroundFramesFree();
  ConceptArtFree();
  ScriptRandomize();
  // A run on fixed-step time replays the same way: the world's chances too.
  if (PlatformFixedTime()) WorldRandomSeed(1);
}

// GameInit step 2: the texture manager's largest texel side.
void textureDimensionSet() {
  if (TModelTextureManager* textures = ModelTextureManagerGet()) textures->SetMaxDimension(512);
  else LogError("GameInit - Could not set max texture dimensions.  Texture manager not intialized.");
}

// GameInit step 6: the script API of the game registers its routines here.
void gameRoutinesRegister() { GameRoutinesRegister(); }

// GameInit step 8: the interface font, for the primary display.
// The game world draws its bubbles with it on this display.
void interfaceFontOpen() {
  shell.interfaceFont = FontOpen(GamePrimaryDisplay(), "Bin\\Common\\Fonts\\Interface Medium.fot");
  WorldDisplaySet(GamePrimaryDisplay());
  WorldInterfaceFontSet(shell.interfaceFont);
  WorldSpeechSpeedSourceSet([] { return GameSettingGet(gameSetting::SpeechBubbleSpeed); });
  WorldShowBubblesSourceSet([] { return GameSettingGet(gameSetting::ShowSpeechBubbles) != 0; });
}

// GameInit step 9: the save list, with the thumbnails of the save files.
void saveListBuild() { FileBuildSaveList(); }

// GameCleanup steps 2 to 4: game state, grid search, battle board, save
// thumbnails, page scripts, path tree, achievement popup, voice-over tracker.
void gameObjectsFree() {
  FileGameStateClear();
  FileSaveImagesRelease();
  GameStatesUnloadAll();
  DialogVOTrackerSet(nullptr);
  ConfigTestSoundsClose();
  MusicClear();
  AchievementsFree();
  BackgroundFramesFree();
  ConceptArtFree();
}

}  // namespace

// --- display -------------------------------------------------------------------

bool GameDesktopMode(int32_t monitor, displayMode& mode) {
  displayMode m;
  bool ok = platformDesktopMode(monitor, m);
  if (!ok || m.width == 0 || m.height == 0) {
    mode = {1280, 720, 32, -1};
    return false;
  }
  if (m.bitsPerPixel == 0) m.bitsPerPixel = 32;
  mode = m;
  return true;
}

displayMode GameFindDisplayMode(int32_t monitor, const displayMode& wanted, const displayMode& desktop) {
  struct Attempt {
    int32_t width, height, bits;
    const char* searching;
    const char* found;
  };
  const Attempt attempts[] = {
      {wanted.width, wanted.height, wanted.bitsPerPixel, " ini resolution.", "GameInitDisplay - Found INI resolution."},
      {desktop.width, desktop.height, desktop.bitsPerPixel, " desktop resolution.",
       "GameInitDisplay - Found desktop resolution."},
      {1280, 720, 32, " design resolution.", "GameInitDisplay - Found designed resolution."},
      {800, 600, 32, nullptr, "GameInitDisplay - Found basic fallback resolution."},
  };
  for (const Attempt& a : attempts) {
    if (a.searching)
      LogTrace("GameInitDisplay - Searching for " + std::to_string(a.width) + "x" + std::to_string(a.height) +
               a.searching);
    else
      LogTrace("GameInitDisplay - Searching for 800x600 basic fallback resolution.");
    displayMode m = GraphicsMonitorFindMode(monitor, a.width, a.height, a.bits);
    if (m.width != 0) {
      LogTrace(a.found);
      return m;
    }
  }
  return {};
}

std::string GameInitDisplay() {
  GameSettingsLoad();

  shell.primaryMonitor = MainGetPrimaryMonitorId();
  displayMode desktop;
  if (!GameDesktopMode(shell.primaryMonitor, desktop))
    LogTrace("GameInitDisplay - Unable to enumerate primary display registry resolution.");

  displayMode wanted{IniReadInteger("Video", "Width", desktop.width),
                     IniReadInteger("Video", "Height", desktop.height),
                     IniReadInteger("Video", "BPP", desktop.bitsPerPixel), -1};
  displayMode mode = GameFindDisplayMode(shell.primaryMonitor, wanted, desktop);
  if (mode.width == 0) {
    LogError("GameInitDisplay - Unable to find suitable display mode.");
    return std::string(applicationTitle) +
           " was unable to find a suitable display mode to run.  You may need to update your graphics drivers.";
  }

  GamePrimaryDisplaySet(MainThreadDisplayAdd(shell.primaryMonitor, "Primary", true));
  if (GamePrimaryDisplay() == -1) {
    LogError("GameInitDisplay - Unable to add \"Primary\" display.");
    return std::string(applicationTitle) +
           " was unable to create a primary rendering display.  You may need to update your graphics drivers.";
  }

  MainThreadDisplayResize(GamePrimaryDisplay(), mode.width, mode.height);
  GraphicsDisplayResize(GamePrimaryDisplay(), mode);

  if ((!UtilParamExists("-window") && IniReadBool("Video", "Fullscreen", true)) || GraphicsFullscreenGet())
    GameSetFullscreen(true);
  return "";
}

uint32_t GameSleepMs() { return shell.sleepMs; }
void GameTestSetPacing(uint32_t sleepMs, bool vsyncWanted) {
  shell.sleepMs = sleepMs;
  shell.vsyncWanted = vsyncWanted;
}
bool GameVSyncWanted() { return shell.vsyncWanted; }

// --- start-up --------------------------------------------------------------------

void GameControlsRegister() {
  struct Control {
    const char* action;
    inputCode code;
  };
  // Enter (34) and Space (104) no longer click; Pause, F9 and F12.
  const inputCode unbound[] = {34, 104};
  const Control added[] = {{"Pause", 93}, {"Quick Load", 46}, {"Screenshot", 49}};
  int32_t menu = InputSetGetMenu();
  int32_t select = InputActionFind(menu, "Select Item");
  for (inputCode code : unbound)
    if (select) InputActionUnbind(select, code);
  for (const Control& c : added) {
    int32_t action = InputActionAdd(menu, c.action);
    if (action) InputActionBind(action, c.code, 100);
  }
}

void GameLoadPump() {
  AudioUpdate();
  MainFormProcessMessages();
}

bool GameInit() {
  ScriptLoadPumpSet(GameLoadPump);
  gameListsReset();
  textureDimensionSet();
  GameSettingsRead();

  MainFormProcessMessages();
  int32_t sleep = UtilParamInteger("-sleep", 0);
  shell.sleepMs = sleep > 0 ? static_cast<uint32_t>(sleep) : 0;
  GraphicsSetCulling(1);
  shell.vsyncWanted = !UtilParamExists("-novsync");
  GraphicsSetVSync(shell.vsyncWanted);
  GraphicsSetFlush(true);
  MainFormProcessMessages();

  GameControlsRegister();
  gameRoutinesRegister();
  GameStatesRegister();

  StateVariableSetBool(stateGame, "menu main fade in", true);

  interfaceFontOpen();
  MainFormProcessMessages();

  saveListBuild();
  MainFormProcessMessages();

  StateChange(GameSettingGetBool(gameSetting::Configured) ? stateMainMenu : stateMainInitial);
  return true;
}

// --- frame -------------------------------------------------------------------------

bool GameFrame() {
  stateId current = StateGetCurrent();
  if (current == stateQuit || current == stateError) return false;
  if (GraphicsDisplayChangedTake()) GameSetFullscreen(GraphicsFullscreenGet());

  uint32_t t0 = PlatformTickCount();
  StateUpdate();

  if (shell.sleepMs > 0) PlatformSleep(shell.sleepMs);
  else PlatformYield();

  // Without swap control the frame still lasts 10 ms: sleep out the rest
  // (unsigned difference, since t0 + 10 may wrap).
  if (shell.vsyncWanted && !GraphicsVSyncActive()) {
    uint32_t elapsed = PlatformTickCount() - t0;
    if (elapsed < 10) PlatformSleep(10 - elapsed);
  }
  return true;
}

bool GameQuitRequest() {
  stateId current = StateGetCurrent();
  if (current == stateQuit || current == stateError) return true;
  if (current != stateQuitConfirm) StateChange(stateQuitConfirm);
  return false;
}

void GameCleanup() {
  LogTraceBegin("GameCleanup - ");
  gameObjectsFree();
  GameSettingsSave();
  IniSettingsSave();
  IniSettingsFree();
  if (GraphicsFullscreenGet()) GraphicsMonitorsRestoreDesktop();
  MainThreadDisplayClose(GamePrimaryDisplay());
  GamePrimaryDisplaySet(-1);
  ScriptLoadPumpSet(nullptr);
  LogTraceEnd("GameCleanup - ");
}
