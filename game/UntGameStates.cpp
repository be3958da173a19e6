/*
 * Gives the application states their enter, update and exit callbacks and draws them.
 * GameStatesRegister hands the callbacks to the state module, so it has to run before a state is
 * entered; after that, entering a page state makes sure its scripts are loaded, and its updates
 * run them, route input and draw through GameRenderState. One table drives the plain page states,
 * while the game, loading, pause, quit confirmation and quick load have functions of their own.
 * They share one record that holds the loaded page ids and the states found beneath the pause and
 * the quit confirmation.
 */
#include "UntGameStates.h"

#include <array>

#include "UntAction.h"
#include "UntGameServices.h"
#include "UntGameAgents.h"
#include "UntGameCapture.h"
#include "UntGameCutscene.h"
#include "UntGameDialog.h"
#include "UntGameInput.h"
#include "UntGameAchievements.h"
#include "UntGameConfig.h"
#include "UntGameLayers.h"
#include "UntGameMusic.h"
#include "UntGameSaves.h"
#include "UntRender.h"
#include "UntGameRoom.h"
#include "fwkAudio.h"
#include "fwkGraphics.h"
#include "fwkInput.h"
#include "fwkLog.h"
#include "fwkModel.h"
#include "fwkState.h"
#include "platform.h"

namespace {

// The interface pages, each loaded on first use and kept.
enum page : int32_t {
  pageCredits,
  pageJournal,
  pageHints,
  pageInvestigations,
  pageJournalOptions,
  pageJournalSpecial,
  pageSuspects,
  pageCollectibles,
  pageInitial,
  pageBackground,
  pageMainMenu,
  pageMainOptions,
  pageMainSpecial,
  pagePause,
  pageQuit,
  pageCount
};

struct PageInfo {
  const char* file;
};

// Indexed by the page enum, so the rows must keep its order. A row left out at the end would still
// compile and leave a null file name for ScriptLoad.
constexpr PageInfo pageFiles[pageCount] = {
    {"Bin\\Interface\\Credits\\Scripts\\credits.vmc"},
    {"Bin\\Interface\\Journal\\Scripts\\journal.vmc"},
    {"Bin\\Interface\\Journal\\Scripts\\Hints.vmc"},
    {"Bin\\Interface\\Journal\\Scripts\\Investigations.vmc"},
    {"Bin\\Interface\\Journal\\Scripts\\options.vmc"},
    {"Bin\\Interface\\Journal\\Scripts\\special.vmc"},
    {"Bin\\Interface\\Journal\\Scripts\\Suspects.vmc"},
    {"Bin\\Interface\\Journal\\Scripts\\Collectibles.vmc"},
    {"Bin\\Interface\\Main\\Scripts\\initial.vmc"},
    {"Bin\\Interface\\Main\\Scripts\\background.vmc"},
    {"Bin\\Interface\\Main\\Scripts\\mainmenu.vmc"},
    {"Bin\\Interface\\Main\\Scripts\\options.vmc"},
    {"Bin\\Interface\\Main\\Scripts\\special.vmc"},
    {"Bin\\Interface\\Pause\\Scripts\\pause.vmc"},
    {"Bin\\Interface\\Quit\\Scripts\\quit.vmc"},
};

// How each page state is made: its own page, the page beneath it (journal
// or menu background, or none), whether it is a menu page (controls reset
// on enter), and the lines logged when its pages cannot be loaded.
struct PageState {
  int32_t state;
  int32_t own;
  int32_t under;  // -1 for none
  // False together with a page beneath, as for the main options, means that page is updated and
  // drawn but not loaded on enter: it is expected to be there from an earlier state.
  bool loadsUnder;
  bool menu;
  const char* ownError;
  const char* underError;
};

// A state needs a row here before pageEnterOf or pageProcessOf is registered for it, because
// pageEnter and pageProcess dereference the lookup without a check.
constexpr PageState pageStates[] = {
    {stateCredits, pageCredits, -1, false, false, "AppStateCreditsEnter - Unable to load credits script.", nullptr},
    {stateJournal, pageJournal, -1, false, false, "AppStateJournalEnter - Unable to load journal script.", nullptr},
    {stateJournalHints, pageHints, pageJournal, true, false,
     "AppStateJournalHintsEnter - Unable to load journal hints script.",
     "AppStateJournalEnter - Unable to load journal script."},
    {stateJournalInvestigations, pageInvestigations, pageJournal, true, false,
     "AppStateJournalInvestigationsEnter - Unable to load journal investigations script.",
     "AppStateJournalEnter - Unable to load journal script."},
    {stateJournalOptions, pageJournalOptions, pageJournal, true, false,
     "AppStateJournalOptionsEnter - Unable to load journal options script.",
     "AppStateJournalEnter - Unable to load journal script."},
    {stateJournalSpecial, pageJournalSpecial, pageJournal, true, false,
     "AppStateJournalSpecialEnter - Unable to load journal special script.",
     "AppStateJournalEnter - Unable to load journal script."},
    {stateJournalSuspects, pageSuspects, pageJournal, true, false,
     "AppStateJournalSuspectsEnter - Unable to load journal Suspects script.",
     "AppStateJournalEnter - Unable to load journal script."},
    {stateJournalCollectibles, pageCollectibles, pageJournal, true, false,
     "AppStateJournalCollectiblesEnter - Unable to load journal collectibles script.",
     "AppStateJournalEnter - Unable to load journal script."},
    {stateMainInitial, pageInitial, -1, false, true, "AppStateMainInitialEnter - Unable to load main initial script.",
     nullptr},
    {stateMainMenu, pageMainMenu, pageBackground, true, true,
     "AppStateMainMenuEnter - Unable to load main menu script.",
     "AppStateMainMenuEnter - Unable to load background script."},
    {stateMainOptions, pageMainOptions, pageBackground, false, true,
     "AppStateMainOptionsEnter - Unable to load main options script.", nullptr},
    {stateMainSpecial, pageMainSpecial, pageBackground, true, true,
     "AppStateMainSpecialEnter - Unable to load main special script.",
     "AppStateMainSpecialEnter - Unable to load background script for special features."},
};

struct StatesData {
  // An id of 0 marks a page that is not loaded; pageLoad, pageUnload and pageScript all rely on
  // this.
  std::array<scriptID, pageCount> pages{};
  int32_t beforePause = 0;
  int32_t beforeQuit = 0;
};

StatesData states;

// Gives null for the seven states without a row: error, game, loading, paused, quit, quit
// confirmation and quick load.
const PageState* pageStateOf(int32_t state) {
  for (const PageState& p : pageStates)
    if (p.state == state) return &p;
  return nullptr;
}

// A negative index gives 0, so the -1 of a state with nothing beneath it can be passed straight
// in.
scriptID pageScript(int32_t which) { return which < 0 ? 0 : states.pages[which]; }

// Loads a page unless it is loaded; false (after the line and the move to
// state 2) when it cannot be.
bool pageLoad(int32_t which, const char* error) {
  // Makes repeated enters cheap: the script is kept and not started afresh. After a failed load
  // the slot stays 0, so the next enter tries the file again.
  if (states.pages[which]) return true;
  states.pages[which] = ScriptLoad(pageFiles[which].file);
  if (states.pages[which]) return true;
  LogError(error);
  StateChange(stateError);
  return false;
}

void pageUnload(int32_t which) {
  ScriptUnload(states.pages[which]);
  // Without the reset, pageLoad would take the stale id for a loaded page and never load the
  // script again.
  states.pages[which] = 0;
}

// Taking the events and ignoring the result empties the queues, so a key or click meant for the
// previous state does not act on the new one.
void menuControlsReset() {
  int32_t menu = InputSetGetMenu();
  InputSetActivate(menu);
  InputActionEventsTake(menu);
  InputEventsTake(menu);
}

void soundWaitsRelease() { ActionSoundsPump(); }

void audioStep() {
  MusicUpdate();
  MusicResume();
  AudioUpdate();
}

// --- rendering ----------------------------------------------------------------------

void frameBegin() { GraphicsRenderBegin(GamePrimaryDisplay()); }

// Achievements are drawn last, on top of the finished scene, and just for frames that are shown; a
// capture made with present false therefore does not contain them.
void frameEnd(bool present) {
  if (!present) return;
  AchievementsUpdateAndRender();
  GraphicsRenderEnd(GamePrimaryDisplay());
}

void renderPages(bool present, std::initializer_list<int32_t> pages) {
  frameBegin();
  for (int32_t p : pages) ScriptRender(pageScript(p));
  frameEnd(present);
}

void renderGameScene() {
  BackgroundFramesRender();
  ScriptRender(GameRoomScript());
}

// With present false no frame is begun here, because renderQuitConfirm has already begun one and
// still has to draw its own page over the result.
void renderPaused(bool present) {
  if (present) frameBegin();
  // Beneath the pause the game and the two special pages are drawn; for other states the pause
  // page stands alone.
  switch (states.beforePause) {
    case stateGame:
      renderGameScene();
      break;
    case stateJournalSpecial:
      ScriptRender(pageScript(pageJournal));
      ScriptRender(pageScript(pageJournalSpecial));
      break;
    case stateMainSpecial:
      ScriptRender(pageScript(pageBackground));
      ScriptRender(pageScript(pageMainSpecial));
      break;
    default:
      break;
  }
  ScriptRender(pageScript(pagePause));
  frameEnd(present);
}

void renderQuitConfirm(bool present) {
  frameBegin();
  // The pause is a case of its own because it has no row in pageStates and has a scene beneath it.
  // With game, pause and quit confirmation stacked, the drawing order is room, pause page, quit
  // page.
  int32_t below = states.beforeQuit;
  if (below == stateGame) {
    renderGameScene();
  } else if (below == statePaused) {
    renderPaused(false);
  } else if (const PageState* p = pageStateOf(below)) {
    if (p->under >= 0) ScriptRender(pageScript(p->under));
    ScriptRender(pageScript(p->own));
  }
  ScriptRender(pageScript(pageQuit));
  frameEnd(present);
}

// --- callbacks ----------------------------------------------------------------------

void pageEnter(int32_t state, int32_t previous) {
  const PageState& p = *pageStateOf(state);
  // The page beneath is loaded first, and either failure returns before an event is sent, so no
  // script is told of an enter that did not complete.
  if (p.loadsUnder && !pageLoad(p.under, p.underError)) return;
  if (!pageLoad(p.own, p.ownError)) return;
  if (p.menu) {
    menuControlsReset();
    // Coming back from the credits drops the current music; other ways into these two pages leave
    // it alone.
    if ((state == stateMainMenu || state == stateMainSpecial) && previous == stateCredits) MusicClear();
  }
  // Done before the enter event, so the page's script already finds the save list at its first
  // entry when it handles that event.
  if (state == stateJournalOptions) SaveFirstDisplayedSet(0);
  ScriptEventSend(pageScript(p.own), 1, "AppScriptEnter");
  // The menu background is told of the enter as well, after the page above it. The journal beneath
  // its sub-pages gets no such event.
  if (state == stateMainMenu || state == stateMainOptions || state == stateMainSpecial)
    ScriptEventSend(pageScript(p.under), 1, "AppScriptEnter");
}

void pageProcess(int32_t state) {
  const PageState& p = *pageStateOf(state);
  scriptID own = pageScript(p.own);
  // The journal options reverse the usual order: keys are routed before the scripts update and the
  // input is flushed afterwards, where other pages update first and then take menu input.
  if (state == stateJournalOptions) {
    GameInputKeysOnly(own);
    ScriptUpdate(own);
    ScriptUpdate(pageScript(pageJournal));
    GameInputFlush();
  } else {
    ScriptUpdate(own);
    if (p.under >= 0) ScriptUpdate(pageScript(p.under));
    GameInputMenu(own);
  }
  audioStep();
  // The two special pages also need the sound pump that the in-game pass runs; the remaining page
  // states do without it.
  if (state == stateJournalSpecial || state == stateMainSpecial) soundWaitsRelease();
  GameRenderState(true, state);
}

void gameEnter(int32_t) {
  // The game, too, starts with the menu control set active and its queues emptied.
  menuControlsReset();
  AgentsStepTimeReset();
  ScriptEventSend(GameRoomScript(), 1, "AppScriptEnter");
}

// The in-game pass: a room asked for in the last pass is loaded before any
// agent moves; the room script runs after the agents and sounds have moved
// on, and its input and picture come last.
void gameProcess() {
  if (CutsceneSkipRequested()) CutsceneSkip();
  RoomPendingLoad();
  AgentsUpdateAll();
  AgentsUpdateOrder();
  DialogVOTrackerUpdate();
  MusicResume();
  AudioUpdate();
  soundWaitsRelease();
  MusicUpdate();
  // Fetched after RoomPendingLoad, so the update and the event go to the room just loaded and not
  // to the one it replaced.
  scriptID room = GameRoomScript();
  ScriptUpdate(room);
  ScriptEventSend(room, 3, "AppScriptProcess");
  // Asked for again instead of reusing the local, so the input follows whatever room script is
  // current after the two calls above have run script code.
  GameInput(GameRoomScript());
  GameRenderState(true, stateGame);
}

void loadingProcess() {
  // The menu pages and the credits are given up here and load again on their next enter. The
  // journal, pause and quit pages stay loaded, since the game can still open them.
  for (int32_t p : {pageBackground, pageMainMenu, pageInitial, pageMainOptions, pageMainSpecial}) pageUnload(p);
  ConfigTestSoundsClose();
  pageUnload(pageCredits);
  CutsceneReset();
  std::string room = StateVariableGetString(stateGame, "Script Room File");
  // The name may come from a saved game: only a room of "Bin\Rooms" is taken.
  if (!RoomNameIsBare(room)) {
    LogError("AppStateLoadingProcess - Refused room \"" + room + "\": not a bare room name.");
    StateChange(stateError);
    return;
  }
  // The game is entered just when the load succeeds; a false result requests no state from here.
  if (RoomLoad(room)) StateChange(stateGame);
}

void pausedEnter(int32_t previous) {
  // Coming back from the quit confirmation must not overwrite the remembered state. Game (3) to
  // pause stores 3; pause to quit confirmation and back arrives with previous 17 and keeps 3.
  // Storing 17 would leave the pause page with no scene beneath it.
  if (previous != stateQuit && previous != stateQuitConfirm) states.beforePause = previous;
  // Needed on each enter, also when returning from the quit confirmation, because the exit
  // callback of the pause has resumed the sounds.
  AudioPauseAll();
  if (!pageLoad(pagePause, "AppStatePausedEnter - Unable to load pause script.")) return;
  ScriptEventSend(pageScript(pagePause), 1, "AppScriptEnter");
}

void pausedProcess() {
  ScriptUpdate(pageScript(pagePause));
  GameInput(pageScript(pagePause));
  GameRenderState(true, statePaused);
}

bool fromGame(int32_t state) {
  // The range covers states 3 to 10, which includes loading and the journal pages; the
  // collectibles page is number 19 and has to be named separately.
  return (state >= stateGame && state <= stateJournalSuspects) || state == stateJournalCollectibles;
}

void quitConfirmEnter(int32_t previous) {
  states.beforeQuit = previous;
  if (!pageLoad(pageQuit, "AppStateQuitConfirmEnter - Unable to load quit confirmation script.")) return;
  // Looks through the pause to what lies under it: a pause over the game (3) gives "FROM GAME", a
  // pause over the special features of the menu (14) gives "FROM MENU".
  int32_t below = previous == statePaused ? states.beforePause : previous;
  ScriptEventSend(pageScript(pageQuit), 1, fromGame(below) ? "FROM GAME" : "FROM MENU");
}

void quitConfirmProcess() {
  ScriptUpdate(pageScript(pageQuit));
  GameInputMenu(pageScript(pageQuit));
  GameRenderState(true, stateQuitConfirm);
  audioStep();
}

// The autosave is loaded when there is one; a refused or failed load goes
// back to the main menu, but a failed reset has already asked for state 2,
// which no later request may hide.
void quickLoadProcess() {
  const saveData* autosave = SaveListGet(0);
  // Starting as Refused sends a missing autosave, or one without a file name, down the same path
  // to the main menu as a refused load.
  saveLoadResult result = saveLoadResult::Refused;
  if (autosave && !autosave->fileName.empty()) result = FileLoadGame(autosave->fileName);
  if (result == saveLoadResult::Loaded) StateChange(stateLoading);
  else if (result != saveLoadResult::Fatal) StateChange(stateMainMenu);
}

// What a cut-scene skip needs of the shell: the game's scene captured, its
// upright picture, the skip frame, the music and audio, the message pump.
void cutsceneHooksInstall() {
  cutsceneHooks hooks;
  hooks.capture = [](imageData*& image) { ScreenCapture(image, stateGame); };
  hooks.picture = [](imageData*& image) { return CapturePictureModel(image, "cutsceneSkipFrames"); };
  hooks.render = [](modelHandle& picture, scriptID page) { AppRenderCutsceneSkip(picture, page); };
  hooks.audio = audioStep;
  // Handles waiting window messages, then reports false once the launcher has been asked to close
  // or a termination signal has arrived.
  hooks.pump = [] {
    MainFormProcessMessages();
    return !RenderLauncherCloseRequested() && PlatformTerminationSignal() == 0;
  };
  hooks.ticks = PlatformTickCount;
  CutsceneHooksSet(hooks);
}

// The state module passes an enter callback just the previous state. Making the state a template
// parameter gives each page state a plain function that still knows its own number.
template <int32_t State>
void pageEnterOf(stateId previous) {
  pageEnter(State, previous);
}

template <int32_t State>
void pageProcessOf() {
  pageProcess(State);
}

}  // namespace

void GameStatesRegister() {
  StateSetChangeHandler(MusicStateChange);
  CaptureRendererSet(GameRenderState);
  GameInputTargetsSet(GameRoomScript, [] { return GameStatePage(statePaused); });
  StateSetEnter(stateCredits, pageEnterOf<stateCredits>);
  StateSetUpdate(stateCredits, pageProcessOf<stateCredits>);
  // Does nothing on purpose of staying put: the error state requests no other state and draws
  // nothing.
  StateSetUpdate(stateError, [] {});
  StateSetEnter(stateGame, gameEnter);
  StateSetUpdate(stateGame, gameProcess);
  StateSetUpdate(stateLoading, loadingProcess);
  StateSetEnter(stateJournal, pageEnterOf<stateJournal>);
  StateSetUpdate(stateJournal, pageProcessOf<stateJournal>);
  StateSetEnter(stateJournalHints, pageEnterOf<stateJournalHints>);
  StateSetUpdate(stateJournalHints, pageProcessOf<stateJournalHints>);
  StateSetEnter(stateJournalInvestigations, pageEnterOf<stateJournalInvestigations>);
  StateSetUpdate(stateJournalInvestigations, pageProcessOf<stateJournalInvestigations>);
  StateSetEnter(stateJournalOptions, pageEnterOf<stateJournalOptions>);
  StateSetUpdate(stateJournalOptions, pageProcessOf<stateJournalOptions>);
  StateSetEnter(stateJournalSpecial, pageEnterOf<stateJournalSpecial>);
  StateSetUpdate(stateJournalSpecial, pageProcessOf<stateJournalSpecial>);
  StateSetEnter(stateJournalSuspects, pageEnterOf<stateJournalSuspects>);
  StateSetUpdate(stateJournalSuspects, pageProcessOf<stateJournalSuspects>);
  StateSetEnter(stateJournalCollectibles, pageEnterOf<stateJournalCollectibles>);
  StateSetUpdate(stateJournalCollectibles, pageProcessOf<stateJournalCollectibles>);
  StateSetEnter(stateMainInitial, pageEnterOf<stateMainInitial>);
  StateSetUpdate(stateMainInitial, pageProcessOf<stateMainInitial>);
  StateSetEnter(stateMainMenu, pageEnterOf<stateMainMenu>);
  StateSetUpdate(stateMainMenu, pageProcessOf<stateMainMenu>);
  // The menu's music ends when a game is being loaded, but carries on into the options and the
  // other menu pages.
  StateSetExit(stateMainMenu, [](stateId next) {
    if (next == stateLoading) MusicClear();
  });
  StateSetEnter(stateMainOptions, pageEnterOf<stateMainOptions>);
  StateSetUpdate(stateMainOptions, pageProcessOf<stateMainOptions>);
  StateSetEnter(stateMainSpecial, pageEnterOf<stateMainSpecial>);
  StateSetUpdate(stateMainSpecial, pageProcessOf<stateMainSpecial>);
  StateSetEnter(statePaused, pausedEnter);
  StateSetUpdate(statePaused, pausedProcess);
  // Counterpart of the AudioPauseAll in pausedEnter; it runs whichever state comes next.
  StateSetExit(statePaused, [](stateId) { AudioResumeAll(); });
  StateSetUpdate(stateQuit, [] { StateChange(0); });
  StateSetEnter(stateQuitConfirm, quitConfirmEnter);
  StateSetUpdate(stateQuitConfirm, quitConfirmProcess);
  StateSetUpdate(stateQuickLoad, quickLoadProcess);
  StateSetSaveName(stateGame, "Game");
  cutsceneHooksInstall();
}

void GameRenderState(bool present, int32_t state) {
  // Zero or a negative number stands for the current state.
  if (state <= 0) state = StateGetCurrent();
  switch (state) {
    case stateGame:
      frameBegin();
      renderGameScene();
      frameEnd(present);
      break;
    case statePaused:
      renderPaused(present);
      break;
    case stateQuitConfirm:
      renderQuitConfirm(present);
      break;
    case stateMainMenu:
      GraphicsSet2D(1280, 720);
      renderPages(present, {pageBackground, pageMainMenu});
      break;
    default:
      // States without pages, such as loading or error, find no row and draw nothing; not even a
      // frame is begun for them.
      if (const PageState* p = pageStateOf(state)) {
        if (p->under >= 0) renderPages(present, {p->under, p->own});
        else renderPages(present, {p->own});
      }
      break;
  }
}

void AppRenderCutsceneSkip(modelHandle& picture, scriptID skipPage) {
  frameBegin();
  if (picture) {
    displayId display = GamePrimaryDisplay();
    int32_t width = GraphicsDisplayGetWidth(display), height = GraphicsDisplayGetHeight(display);
    graphicsRect saved{};
    GraphicsViewportGet(saved);
    // Copies are needed because GraphicsSet2D below replaces the matrices. The picture is drawn in
    // display pixels, and the skip page then gets back the viewport and matrices that were in
    // force before.
    const matrix4x4 projection = GraphicsMatrixTop(1), modelview = GraphicsMatrixTop(0);
    GraphicsViewportSet(0, 0, width, height);
    GraphicsSet2D(width, height);
    ModelRender(picture);
    GraphicsViewportSetRect(saved);
    GraphicsMatrixModeSet(1);
    GraphicsMatrixLoad(projection);
    // Restoring the modelview last also leaves its matrix mode selected for the skip page.
    GraphicsMatrixModeSet(0);
    GraphicsMatrixLoad(modelview);
  }
  ScriptRender(skipPage);
  frameEnd(true);
}

int32_t GameStateBeforePause() { return states.beforePause; }
int32_t GameStateBeforeQuit() { return states.beforeQuit; }

scriptID GameStatePage(int32_t state) {
  // The pause and the quit confirmation have pages but no table row. The game has neither, so it
  // gives 0 here; its script comes from GameRoomScript.
  if (state == statePaused) return pageScript(pagePause);
  if (state == stateQuitConfirm) return pageScript(pageQuit);
  const PageState* p = pageStateOf(state);
  return p ? pageScript(p->own) : 0;
}

// Turns a negative id into 0, so callers have a single value to test for no room.
scriptID GameRoomScript() { return RoomScript() > 0 ? RoomScript() : 0; }

void GameStatesUnloadAll() {
  // Slots that were never loaded are passed on as 0. Clearing them all means a later enter would
  // load its page again.
  for (int32_t p = 0; p < pageCount; ++p) pageUnload(p);
  CutsceneSkipPageUnload();
  RoomUnload();
}
