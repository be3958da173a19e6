// Start-up, the launcher window and the frame loop. See UntMain.h.
#include "UntMain.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "UntGame.h"
#include "UntRender.h"
#include "fwkAudio.h"
#include "fwkDataFile.h"
#include "fwkFont.h"
#include "fwkGraphics.h"
#include "fwkImage.h"
#include "fwkImageGIF.h"
#include "fwkImageJPG.h"
#include "fwkIni.h"
#include "fwkInput.h"
#include "fwkLog.h"
#include "fwkMat.h"
#include "fwkMath.h"
#include "fwkScript.h"
#include "fwkState.h"
#include "fwkUtilities.h"
#include "platform.h"
#include "platformInput.h"
#include "platformVideo.h"

const char* const MainIconFile = "Bin\\Common\\Images\\Pallwick.ico";

namespace {

const char* const programTitle = "Orlecant 43";
const char* const launcherCaption = "Pallwick";
constexpr int launcherWidth = 360;
constexpr int launcherHeight = 405;
constexpr uint32_t startDelayMs = 1000;
constexpr uint32_t keepAwakeMs = 10000;
// The longest rest of a minimised pass.
constexpr uint32_t minimisedWaitMs = 50;

struct Launcher {
  std::string title = programTitle;  // the application's title
  int window = 0;
  bool closed = false;
  bool firstActivation = true;
  bool timerArmed = false;
  uint32_t timerStart = 0;
  std::string gameFolder;
  bool running = false;
  bool done = false;
  uint32_t lastKeepAwake = 0;
  bool paused = false;
  bool stateWasAlreadyPaused = false;
  stateId pausedState = 0;
  bool closeRequested = false;
  bool constrainMouse = true;
  bool keepCursor = false;
  bool appWasActive = false;
  bool appWasMinimized = false;
  int eventHandler = 0;
  bool terminationLogged = false;
  std::vector<PlatformIconImage> icon;
  bool probed = false;  // the display module's probe has had its moment
};

Launcher launcher;
mainLoopServices services;

// --- hooks of other modules -----------------------------------------------------

void keyboardHookInstall() { InputKeyboardHookOn(); }
void keyboardHookRemove() { InputKeyboardHookOff(); }

// --- modules ------------------------------------------------------------------

void modulesInit() {
  DataFileInit();
  LogInit();
  UtilInit();
  IniInit();
  MathInit();
  StateInit();
  // The window system first: input listens to its events, and the display
  // module's start-up probe opens a window and a context.
  if (!PlatformVideoInit())
    LogError("MainRun - Unable to start the window system: " + PlatformVideoErrorText());
  InputInit();
  // Opening the sound device is slow too: it waits for the timer as well,
  // unless the modules' version lines are asked for, which would then come
  // between the audio module's lines.
  if (!UtilParamExists("-ver")) AudioDeviceDefer();
  AudioInit();
  ImageInit();
  ImageGIFInit();
  ImageJPGInit();
  MatInit();
  ModelInit();
  FontInit();
  GraphicsSetDimensionsHandler(MainDisplayGetDimensions);
  // The display module's probe loads the OpenGL driver, the longest step of
  // the start; it runs while the launcher waits for its timer.
  GraphicsProbeDefer();
  GraphicsInit();
  ScriptInit();
}

void modulesFinal() {
  ScriptFinal();
  GraphicsFinal();
  FontFinal();
  MatFinal();
  ImageJPGFinal();
  ImageGIFFinal();
  ImageFinal();
  AudioFinal();
  InputFinal();
  PlatformVideoFinal();
  StateFinal();
  MathFinal();
  IniFinal();
  UtilFinal();
  LogFinal();
  DataFileFinal();
}

// --- picture --------------------------------------------------------------------

uint32_t mix(uint32_t a, uint32_t b, double t) {
  if (t < 0) t = 0;
  if (t > 1) t = 1;
  auto channel = [&](int shift) {
    double x = static_cast<double>((a >> shift) & 0xff);
    double y = static_cast<double>((b >> shift) & 0xff);
    return static_cast<uint32_t>(x + (y - x) * t + 0.5) << shift;
  };
  return 0xff000000u | channel(16) | channel(8) | channel(0);
}

// --- the display list -------------------------------------------------------------

void closeLauncher() {
  if (launcher.window) PlatformWindowDestroy(launcher.window);
  launcher.window = 0;
  launcher.closed = true;
}

void formActivate() {
  if (!launcher.firstActivation) return;
  launcher.firstActivation = false;
  launcher.timerArmed = true;
  launcher.timerStart = PlatformTickCount();
  PlatformStartupMark("timer-armed");
}

// Activation without an event: a window given the focus before the loop saw
// its event, or assumed active in unattended runs.
void checkActivations() {
  if (launcher.firstActivation && launcher.window && PlatformWindowHasFocus(launcher.window)) formActivate();
  for (const renderDisplay& e : RenderDisplays())
    if (!RenderFormActivated(e.form) && PlatformWindowHasFocus(e.form)) RenderFormActivate(e.form);
}

void onEvent(const PlatformWindowEvent& e, void*) {
  switch (e.kind) {
    case PlatformWindowEventKind::Quit:
      MainFormClose();
      break;
    case PlatformWindowEventKind::Close:
      if (e.window == launcher.window) {
        MainFormClose();
      } else if (RenderDisplayIsForm(e.window) && RenderFormCloseQuery(e.window)) {
        RenderDisplayFormClosed(e.window);
      }
      break;
    case PlatformWindowEventKind::FocusGained:
      if (e.window == launcher.window) formActivate();
      else if (RenderDisplayIsForm(e.window)) RenderFormActivate(e.window);
      break;
    case PlatformWindowEventKind::Minimized:
      launcher.appWasMinimized = true;
      break;
    case PlatformWindowEventKind::Restored:
      // The application's restore: only a return from being minimised.
      if (launcher.appWasMinimized) {
        launcher.appWasMinimized = false;
        MainAppRestore();
      }
      break;
    case PlatformWindowEventKind::DisplayChanged:
      MainOnDisplayChange();
      break;
    default:
      break;
  }
}

void realProcessMessages() {
  PlatformEventsPump();
  checkActivations();
  bool active = PlatformAppActive();
  if (launcher.appWasActive && !active) MainAppDeactivate();
  launcher.appWasActive = active;
}

bool callGameFrame() { return services.gameFrame ? services.gameFrame() : GameFrame(); }
bool callQuitRequest() { return services.gameQuitRequest ? services.gameQuitRequest() : GameQuitRequest(); }
void callProcessMessages() {
  if (services.processMessages) services.processMessages();
  else realProcessMessages();
}

void outOfMemory() {
  LogError("MainRun - Out of memory.  The game ends.");
  StateChange(2);
}

// SIGINT or SIGTERM came: the game ends as after a confirmed quit.
bool terminationRequested() {
  int signal = PlatformTerminationSignal();
  if (signal == 0) return false;
  if (!launcher.terminationLogged) {
    launcher.terminationLogged = true;
    LogWrite("MainRun - " + PlatformTerminationSignalName(signal) + " received: the game ends as after a confirmed quit.");
  }
  return true;
}

// --- message boxes ------------------------------------------------------------------

// A box that cannot be shown (no helper program, no usable font) is no
// answer: its text and the answer taken, the one that lets the player go on,
// go to the log and to standard error, so that a player who started the game
// from a terminal always sees why it goes on or stops.
void reportUnshownBox(const std::string& title, const std::string& text, const char* answer) {
  std::vector<std::string> lines = {"MainGameStart - The message box \"" + title + "\" could not be shown (" +
                                    PlatformVideoErrorText() + "):"};
  for (const std::string& line : UtilStringSplit(text, '\n').strings) {
    std::string bare = line;
    std::erase(bare, '\r');
    if (!bare.empty()) lines.push_back("  " + bare);
  }
  lines.push_back(std::string("MainGameStart - Answer taken: ") + answer);
  for (const std::string& line : lines) {
    LogWrite(line);
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

void boxInfo(const std::string& title, const std::string& text) {
  if (!PlatformMessageBoxInfo(title, text)) reportUnshownBox(title, text, "OK");
}

// True for Yes; a box that cannot be shown answers Yes.
bool boxYesNo(const std::string& title, const std::string& text) {
  PlatformBoxAnswer answer = PlatformMessageBoxYesNo(title, text);
  if (answer == PlatformBoxAnswer::NotShown) {
    reportUnshownBox(title, text, "Yes");
    return true;
  }
  return answer == PlatformBoxAnswer::Yes;
}

// --- launcher -----------------------------------------------------------------------

void mainFormCreate() {
  launcher.firstActivation = true;
  launcher.title = launcherCaption;
  RenderDisplaysClear();
  launcher.running = launcher.paused = launcher.stateWasAlreadyPaused = launcher.closeRequested = false;
  launcher.gameFolder = UtilAppFolder();
  launcher.lastKeepAwake = 0;
  if (!PlatformChangeFolder(launcher.gameFolder))
    LogError("Unable to set game directory \"" + launcher.gameFolder + "\" as current directory.");
  launcher.constrainMouse = !UtilParamExists("-noconstrain");
  launcher.keepCursor = UtilParamExists("-winmouse");
}

void mainGameStart() {
  const std::string& title = launcher.title;
  AudioDeviceOpen();  // when the wait had no moment for it
  // 1. The OpenGL libraries.
  if (!PlatformLibraryAvailable("opengl32.dll") || !PlatformLibraryAvailable("glu32.dll")) {
    boxInfo(title, "OpenGL is not currently installed on your system.  " + title +
                       " requires OpenGL to display graphics.");
    closeLauncher();
    return;
  }
  // 2. Acceleration.
  if (!GraphicsAdapterIsAccelerated(launcher.window)) {
    std::string text = "Your system does not have hardware acceleration for OpenGL.  " + title +
                       " can be run but at reduced performance levels.\r\n\r\n"
                       "You may be able to correct this by updating your video drivers from your vendor's "
                       "website.\r\n\r\nWould you like to run " +
                       title + " anyway?";
    if (!boxYesNo(title, text)) {
      closeLauncher();
      return;
    }
  }
  // 3. The display.
  std::string error = GameInitDisplay();
  PlatformStartupMark("display");
  if (!error.empty()) {
    boxInfo(title, error);
    closeLauncher();
    return;
  }
  // 4. Every render window activated.
  for (;;) {
    MainFormProcessMessages();
    bool pending = false;
    for (const renderDisplay& e : RenderDisplays())
      if (!RenderFormActivated(e.form)) pending = true;
    if (!pending || launcher.closed || terminationRequested()) break;
    PlatformSleep(1);
  }
  PlatformStartupMark("activated");
  if (launcher.closed || terminationRequested()) {
    GameCleanup();
    closeLauncher();
    return;
  }
  // 5. The game. Memory that runs out (a damaged file asking for more than
  // there is) ends the game as a fatal error, with its line, so the settings
  // are still written and the player is told; each loop pass does the same.
  bool started = false, exhausted = false;
  try {
    started = GameInit();
  } catch (const std::bad_alloc&) {
    outOfMemory();
    started = exhausted = true;
  }
  PlatformStartupMark("game-init");
  if (!started) {
    closeLauncher();
    return;
  }
  // 6. Running.
  launcher.running = true;
  keyboardHookInstall();
  MainFormProcessMessages();
  // The game's pointer starts where the system pointer is.
  if (!RenderDisplays().empty()) PlatformInputPointerReport(RenderDisplays().front().form);
  launcher.done = exhausted;
  MainMouseConstrain(true);
  // 7. The frame loop.
  if (!launcher.done) {
    launcher.done = MainLoopPass();
    PlatformStartupMark("first-frame");
  }
  while (!launcher.done) launcher.done = MainLoopPass();
  // 8. Cleanup and the fatal-error box.
  GameCleanup();
  if (StateGetCurrent() == 2)
    boxInfo(title, "A fatal error has occurred.  Please consult the file " + LogFileNameGet() + " for details.");
  // 9. Done.
  keyboardHookRemove();
  launcher.running = false;
  closeLauncher();
}

void iconLoad() {
  imageData* list = nullptr;
  ImageOpen(MainIconFile, list);
  launcher.icon = MainIconImages(list);
  ImageFree(list);
}

void launcherRun() {
  iconLoad();
  int width = 0, height = 0;
  std::vector<uint32_t> picture = MainLauncherPicture(width, height);
  launcher.window = PlatformWindowCreate(launcher.title, PlatformWindowCentred, PlatformWindowCentred, width,
                                         height, PlatformWindowBorderless | PlatformWindowHidden);
  if (!launcher.window) {
    LogError("MainRun - Unable to create the launcher window: " + PlatformVideoErrorText());
    std::fprintf(stderr, "Pallwick: unable to create a window: %s\n", PlatformVideoErrorText().c_str());
    return;
  }
  PlatformWindowSetPicture(launcher.window, picture, width, height);
  if (!launcher.icon.empty()) PlatformWindowSetIcon(launcher.window, launcher.icon);
  PlatformWindowSetDraggable(launcher.window, true);
  PlatformWindowShow(launcher.window);
  PlatformStartupMark("launcher");
  // The application's run loop until the launcher closes; the one-shot start
  // is a tick check here.
  while (!launcher.closed) {
    MainFormProcessMessages();
    if (terminationRequested()) break;
    if (launcher.timerArmed && PlatformTickCount() - launcher.timerStart >= startDelayMs) {
      launcher.timerArmed = false;
      PlatformStartupMark("timer");
      mainGameStart();
      continue;
    }
    // The first wait of the timer: the rest of the audio module's start and
    // the display module's start-up probe, in the modules' order.
    if (launcher.timerArmed && !launcher.probed) {
      launcher.probed = true;
      AudioDeviceOpen();
      GraphicsProbe();
      PlatformStartupMark("probe");
      continue;
    }
    PlatformSleep(10);
  }
}

}  // namespace

// --- program ------------------------------------------------------------------------

int MainRun() {
  PlatformStartupMark("main");
  PlatformTerminationCatch();
  modulesInit();
  PlatformStartupMark("modules");
  launcher = Launcher{};
  MainEventsAttach();
  mainFormCreate();
  int result = 0;
  if (PlatformVideoActive()) {
    launcherRun();
  } else {
    std::fprintf(stderr, "Pallwick: unable to start the window system: %s\n", PlatformVideoErrorText().c_str());
    result = 1;
  }
  // Displays left open (a start that ended early) go with their windows.
  while (!RenderDisplays().empty()) MainThreadDisplayClose(RenderDisplays().front().id);
  closeLauncher();
  MainEventsDetach();
  modulesFinal();
  return result;
}

std::vector<uint32_t> MainLauncherPicture(int& width, int& height) {
  width = launcherWidth;
  height = launcherHeight;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  // Dusk over rolling hills: a sky fading from night blue to amber, a pale
  // moon, a few stars, two hill lines and a lit window.
  const uint32_t skyTop = 0xff0b1030, skyLow = 0xffd98a3a, hillFar = 0xff2a2340, hillNear = 0xff120e1c;
  const double moonX = 250, moonY = 95, moonR = 34;
  // What depends on the column or the row alone is worked out once: the
  // two hill lines per column, the sky per row.
  std::vector<double> farLine(static_cast<size_t>(width)), nearLine(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) {
    farLine[static_cast<size_t>(x)] = 265 + 22 * std::sin(x * 0.021) + 9 * std::sin(x * 0.063 + 1.3);
    nearLine[static_cast<size_t>(x)] = 315 + 30 * std::sin(x * 0.015 + 2.0) + 6 * std::sin(x * 0.09);
  }
  // The moon and its glow lie within this distance (squared, with room to
  // spare); the exact test is made on the distance itself.
  const double glowReach = (moonR + 14) * (moonR + 14) * 1.001;
  for (int y = 0; y < height; ++y) {
    double t = static_cast<double>(y) / 260.0;
    const uint32_t sky = mix(skyTop, skyLow, t * t);
    for (int x = 0; x < width; ++x) {
      uint32_t c = sky;
      uint32_t hash = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
      hash ^= hash >> 13;
      hash *= 0x5bd1e995u;
      hash ^= hash >> 15;
      if (y < 200 && (hash & 0x3ff) == 7) c = mix(c, 0xffffffff, 0.8);
      double dx = x - moonX, dy = y - moonY;
      if (dx * dx + dy * dy < glowReach) {
        double d = std::sqrt(dx * dx + dy * dy);
        if (d < moonR) c = mix(0xfff4ecd0, 0xffd8cfb0, d / moonR);
        else if (d < moonR + 14) c = mix(c, 0xfff4ecd0, 0.25 * (1 - (d - moonR) / 14));
      }
      double far = farLine[static_cast<size_t>(x)];
      double near = nearLine[static_cast<size_t>(x)];
      if (y > near) c = hillNear;
      else if (y > far) c = mix(hillFar, skyLow, 0.15 * std::exp(-(y - far) / 12));
      // A cottage on the near hill with one warm window.
      if (x >= 88 && x < 128 && y >= 292 && y < 330) c = 0xff0a0812;
      if (y >= 272 && y < 292 && std::abs(x - 108) <= (y - 272) + 2) c = 0xff0a0812;
      if (x >= 100 && x < 112 && y >= 302 && y < 314) c = 0xffffc45a;
      pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = c;
    }
  }
  return pixels;
}

std::vector<PlatformIconImage> MainIconImages(const imageData* list) {
  std::vector<PlatformIconImage> images;
  for (const imageData* r = list; r; r = r->next) {
    if (!r->loaded || r->error || r->width <= 0 || r->height <= 0) continue;
    if (r->pixels.size() != static_cast<size_t>(r->width) * static_cast<size_t>(r->height)) continue;
    PlatformIconImage image;
    image.width = r->width;
    image.height = r->height;
    image.pixels.reserve(r->pixels.size());
    for (uint32_t p : r->pixels) image.pixels.push_back((p >> 24) == 0 ? 0u : p);
    images.push_back(std::move(image));
  }
  return images;
}

// --- the display list -------------------------------------------------------------------

void MainAppAskToClose() {
  if (PlatformAppMinimized()) PlatformAppRestore();
  launcher.closeRequested = true;
}

void MainLauncherHide() {
  if (launcher.window) PlatformWindowHide(launcher.window);
}

// --- the loop ----------------------------------------------------------------------------

void MainAppPause() {
  if (!launcher.running || launcher.paused) return;
  launcher.pausedState = StateGetCurrent();
  launcher.stateWasAlreadyPaused = StateIsPaused();
  AudioSuspend();
  StatePause();
  keyboardHookRemove();
  MainDisplayShowMouse(true);
  MainMouseConstrain(false);
  launcher.paused = true;
}

void MainAppResume() {
  if (!launcher.running || !launcher.paused) return;
  if (!launcher.stateWasAlreadyPaused) {
    AudioResumeSuspended();
    // The state that was paused, whichever is current now.
    StateResumeState(launcher.pausedState);
  }
  keyboardHookInstall();
  MainDisplayShowMouse(false);
  MainMouseConstrain(true);
  launcher.paused = false;
}

void MainKeepAwake() {
  uint32_t now = PlatformTickCount();
  if (now - launcher.lastKeepAwake > keepAwakeMs) {
    PlatformKeepAwake();
    launcher.lastKeepAwake = now;
  }
}

void MainDisplayShowMouse(bool show) {
  if (RenderDisplays().empty()) return;
  PlatformCursorShow(show || launcher.keepCursor);
}

void MainMouseConstrain(bool on) {
  PlatformRect rect;
  if (on && GraphicsFullscreenGet() && launcher.constrainMouse && !RenderDisplays().empty() &&
      PlatformWindowGetRect(RenderDisplays().front().form, rect)) {
    PlatformCursorClip(RenderDisplays().front().form);
    return;
  }
  PlatformCursorClip(0);
}

void MainAppDeactivate() {
  if (launcher.running && GraphicsFullscreenGet()) GameMinimize();
}

void MainAppRestore() {
  if (launcher.running && GraphicsFullscreenGet()) GraphicsDisplayChangedSet();
}

void MainOnDisplayChange() {
  if (launcher.running) GraphicsDisplayChangedSet();
}

bool MainFormClose() {
  if (launcher.running) {
    // Refused, however often it comes: the loop ends the game in order.
    MainAppAskToClose();
    return false;
  }
  closeLauncher();
  return true;
}

bool MainLoopPass() {
  if (terminationRequested()) return true;
  bool done = false;
  if (PlatformAppMinimized()) {
    MainAppPause();
    // Nothing to draw: rest until the window system has news.
    PlatformEventsWait(minimisedWaitMs);
  } else {
    if (PlatformAppActive()) {
      MainAppResume();
      MainKeepAwake();
    } else {
      MainAppPause();
    }
    try {
      if (launcher.closeRequested) {
        launcher.closeRequested = false;
        done = callQuitRequest();
      } else {
        done = !callGameFrame();
      }
    } catch (const std::bad_alloc&) {
      outOfMemory();
      done = true;
    }
  }
  callProcessMessages();
  return done;
}

void MainEventsAttach() {
  if (!launcher.eventHandler) launcher.eventHandler = PlatformWindowEventHandlerAdd(onEvent, nullptr);
  renderLauncherHooks hooks;
  hooks.caption = [] { return launcher.title; };
  hooks.hide = MainLauncherHide;
  hooks.askToClose = MainAppAskToClose;
  hooks.mouseConstrain = [] { MainMouseConstrain(true); };
  hooks.processMessages = callProcessMessages;
  hooks.icon = []() -> const std::vector<PlatformIconImage>& { return launcher.icon; };
  hooks.closeRequested = MainCloseRequested;
  RenderLauncherHooksSet(hooks);
}

void MainEventsDetach() {
  PlatformWindowEventHandlerRemove(launcher.eventHandler);
  launcher.eventHandler = 0;
}

void MainTestSetServices(const mainLoopServices& replacement) { services = replacement; }

void MainTestSetRunning(bool running) {
  launcher.running = running;
  launcher.paused = false;
  launcher.stateWasAlreadyPaused = false;
  launcher.closeRequested = false;
  launcher.pausedState = 0;
  launcher.lastKeepAwake = 0;
  launcher.terminationLogged = false;
}

bool MainIsPaused() { return launcher.paused; }
bool MainCloseRequested() { return launcher.closeRequested; }
int32_t MainPausedState() { return launcher.pausedState; }
