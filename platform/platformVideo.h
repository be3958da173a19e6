// platformVideo: windows, OpenGL contexts, monitors and video modes, message
// boxes, the cursor, keeping the machine awake and the one event pump, over
// SDL2.
//
// Windows are named by SDL's window id (an int > 0; 0 is "none"); rendering
// contexts by ids of this module's own (> 0). A window has no device context
// of its own here: PlatformWindowGetDC hands out a token (the window id) and
// releasing it always succeeds, so the display module keeps its descriptor
// bookkeeping without a system object behind it.
//
// The OpenGL pixel format is fixed when an X window is created, so the
// attributes chosen with PlatformGLSetPixelFormat are applied before every
// OpenGL window is made, not when its context is created.
//
// Monitors are SDL's display list (index 0 is the primary). A mode reports its
// bits per pixel as bytes per pixel x 8, so a 4-byte pixel format is 32 bits
// (X reports depth 24 for it). SDL changes video modes per window: a monitor's
// resolution change puts every shown OpenGL window on that monitor into the
// mode, full screen; restoring the desktop takes every window out of full
// screen again.
//
// The event pump (PlatformEventsPump) takes every SDL event and passes it to
// the platform's own modules (platformEvents.h), then decodes what it means
// to the program's windows (a close, a focus change, a minimise or restore, a
// change of the monitors) and hands that to the window-event listeners, so
// no system event leaves the platform. SDL sends no event when a monitor's
// mode changes, so the pump also compares each monitor's desktop mode and
// bounds with the last seen and, on a difference, reports DisplayChanged. The
// program's own mode switches are taken out by PlatformDisplayBaselineRefresh,
// called when its switch is done.
//
// Unattended runs (tests under Xvfb, where a modal box would wait forever and
// no window manager hands out focus) are served by two environment settings:
//   PALLWICK_MESSAGEBOX_ANSWER  "yes", "no" or "ok": every message box is
//                               answered so at once (Yes/No boxes take "yes"
//                               or "no", any other value means "yes"); the box
//                               is written to standard error and, when
//                               PALLWICK_MESSAGEBOX_LOG names a file, appended
//                               to it as one line: kind|title|text (line ends
//                               of the text as "\n").
//   PALLWICK_ASSUME_ACTIVE      "1": a shown, not minimised window counts as
//                               having the input focus.
// Shown windows are also given the input focus at once, so that without a
// window manager the game still becomes active.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PlatformRect {
  int x = 0, y = 0, w = 0, h = 0;
};

struct PlatformVideoMode {
  int width = 0, height = 0;
  int bitsPerPixel = 0;  // bytes per pixel x 8
  int refresh = 0;
  uint32_t format = 0;  // SDL's pixel format
};

// --- start-up --------------------------------------------------------------

// SDL's video subsystem; true when it is up. Idempotent.
bool PlatformVideoInit();
// Destroys every window and context left and shuts SDL's video down.
void PlatformVideoFinal();
bool PlatformVideoActive();
// The last SDL error (cleared by every call of this module that can fail),
// or the system's error text when SDL has none.
std::string PlatformVideoErrorText();

// --- windows ---------------------------------------------------------------

enum PlatformWindowFlags : uint32_t {
  PlatformWindowOpenGL = 1,      // drawn through an OpenGL context
  PlatformWindowBorderless = 2,  // no frame (else a dialog-style frame)
  PlatformWindowHidden = 4,      // created hidden
};

// A window with the given client size; x, y may be PlatformWindowCentred.
constexpr int PlatformWindowCentred = -0x7fff0000;
int PlatformWindowCreate(const std::string& title, int x, int y, int width, int height,
                         uint32_t flags);
void PlatformWindowDestroy(int window);
bool PlatformWindowExists(int window);
// The hidden OpenGL window that stands for the application's own window
// (made on first use; the display module's start-up probe draws on it).
int PlatformApplicationWindow();

void PlatformWindowSetTitle(int window, const std::string& title);
// Shows the window, raises it and gives it the input focus.
void PlatformWindowShow(int window);
void PlatformWindowHide(int window);
bool PlatformWindowShown(int window);
void PlatformWindowMinimize(int window);
void PlatformWindowRestore(int window);
bool PlatformWindowMinimized(int window);
// True when the window has the input focus (or is assumed to, see above).
bool PlatformWindowHasFocus(int window);
void PlatformWindowSetBordered(int window, bool bordered);
void PlatformWindowSetPosition(int window, int x, int y);
void PlatformWindowSetClientSize(int window, int width, int height);
// Position of the client area and its size; false for an unknown window.
bool PlatformWindowGetRect(int window, PlatformRect& rect);
// Size of the OpenGL drawable (the client size in pixels).
bool PlatformWindowGetDrawableSize(int window, int& width, int& height);
// Index of the monitor that holds the window's centre, -1 when unknown.
int PlatformWindowMonitor(int window);
// Shows a picture (0xAARRGGBB pixels, top row first) in a window that has no
// OpenGL context; it is redrawn whenever the window is exposed.
bool PlatformWindowSetPicture(int window, const std::vector<uint32_t>& pixels, int width,
                              int height);
// Lets the user move a borderless window by dragging anywhere inside it.
void PlatformWindowSetDraggable(int window, bool on);

// One picture of a window's icon: 0xAARRGGBB pixels with straight alpha
// (0 transparent, 255 opaque), top row first.
struct PlatformIconImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};
// Gives the window its icon in every size listed, for the taskbar and the
// window switcher to choose from. On X the sizes go into the window's
// _NET_WM_ICON property in the order given; elsewhere the largest is handed
// to SDL. Images whose pixel count does not match their size are left out;
// false when nothing could be set.
bool PlatformWindowSetIcon(int window, const std::vector<PlatformIconImage>& images);
// The _NET_WM_ICON property's values for the images: per image its width,
// its height and its pixels, as one list of 32-bit cardinals.
std::vector<uint32_t> PlatformIconProperty(const std::vector<PlatformIconImage>& images);

// The application (every window of the program) minimised, restored, active.
// A window counts as one the program shows from PlatformWindowShow (or its
// creation without PlatformWindowHidden) until PlatformWindowHide: a window
// the window manager iconified is still one of them, though X unmaps it.
void PlatformAppMinimize();
void PlatformAppRestore();
// True when the program shows a window and every window it shows is
// minimised; hidden windows (the launcher once the game runs, the hidden
// application window) do not count.
bool PlatformAppMinimized();
// True when any window of the program has the input focus.
bool PlatformAppActive();

// --- OpenGL ----------------------------------------------------------------

struct PlatformPixelFormat {
  int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 0;
  int depthBits = 16, stencilBits = 1;
  bool doubleBuffer = true;
  bool operator==(const PlatformPixelFormat&) const = default;
};
// The pixel format every later OpenGL window is created with.
void PlatformGLSetPixelFormat(const PlatformPixelFormat& format);
PlatformPixelFormat PlatformGLGetPixelFormat();

// A device-context token for the window (0 for an unknown window), and its
// release, which answers 1 as the system's release does on success.
intptr_t PlatformWindowGetDC(int window);
int PlatformWindowReleaseDC(int window, intptr_t dc);
// A compatibility-profile context on the window, made current; 0 on failure.
int PlatformGLContextCreate(int window);
// Makes the context current on the window; context 0 releases the current one.
bool PlatformGLMakeCurrent(int window, int context);
bool PlatformGLContextDelete(int context);
// The system pointer of a context, for log lines; 0 for an unknown id.
uintptr_t PlatformGLContextPointer(int context);
// How many contexts are alive.
int PlatformGLContextCount();
void PlatformGLSwap(int window);
// 0 on success, -1 when swap control is missing.
int PlatformGLSetSwapInterval(int interval);

// --- monitors and modes ----------------------------------------------------

int PlatformMonitorCount();
// Whether the monitor has a display device the system can name (every listed
// monitor here).
bool PlatformMonitorHasDevice(int monitor);
int PlatformMonitorPrimary();  // always 0: SDL lists the primary first
bool PlatformMonitorBounds(int monitor, PlatformRect& rect);
int PlatformMonitorModeCount(int monitor);
bool PlatformMonitorMode(int monitor, int modeNumber, PlatformVideoMode& mode);
bool PlatformMonitorDesktopMode(int monitor, PlatformVideoMode& mode);
// Puts the shown OpenGL windows on the monitor into the mode, full screen.
// 0 on success, -1 when SDL refused, -2 for a mode the monitor lacks.
int PlatformMonitorSetResolution(int monitor, int modeNumber);
// Takes every full-screen window back to the desktop; 0 or -1.
int PlatformMonitorsRestoreDesktop();
// The event type dispatched when the monitors' settings changed.
uint32_t PlatformDisplayChangedEventType();
// Makes the current monitor settings the ones later changes are seen against.
void PlatformDisplayBaselineRefresh();

// --- cursor, keep-awake, boxes ----------------------------------------------

void PlatformCursorShow(bool show);
// Keeps the mouse inside the window; window 0 releases the clip.
bool PlatformCursorClip(int window);
// Keeps the screen saver and power saving off while the program runs.
void PlatformKeepAwake();

// A box the window system cannot show (no X server, no helper program, no
// usable font) is reported as such, never as an answer; PlatformVideoErrorText
// then says why.
enum class PlatformBoxAnswer { Ok, Yes, No, NotShown };
// False when the box could not be shown.
bool PlatformMessageBoxInfo(const std::string& title, const std::string& text);
PlatformBoxAnswer PlatformMessageBoxYesNo(const std::string& title, const std::string& text);

// --- events ----------------------------------------------------------------

// What a window-system event means to the program's windows.
enum class PlatformWindowEventKind {
  None,
  Close,        // the user asked a window to close
  Quit,         // the system asked the program to end
  FocusGained,
  FocusLost,
  Minimized,
  Restored,
  DisplayChanged,  // a monitor's settings changed (or one came or went)
};
struct PlatformWindowEvent {
  PlatformWindowEventKind kind = PlatformWindowEventKind::None;
  int window = 0;
};
// Listeners for the window events above, decoded by the pump: each event
// that means one of them goes, in order, to every listener, after the
// platform's own modules have seen it. A listener added while events are
// being handed out sees the next event on. Ids start at 1.
using PlatformWindowEventHandler = void (*)(const PlatformWindowEvent& event, void* context);
int PlatformWindowEventHandlerAdd(PlatformWindowEventHandler handler, void* context);
void PlatformWindowEventHandlerRemove(int id);

// Changes the process's current folder; false when it cannot.
bool PlatformChangeFolder(const std::string& folder);

// Takes every pending SDL event and dispatches it; also reports monitor
// changes (above).
void PlatformEventsPump();
// Waits until a window-system event is pending or at most ms milliseconds
// have passed, without taking the event (the next pump does). The program
// rests here while it has nothing to draw. Through the platform driver.
void PlatformEventsWait(uint32_t ms);
// Gives up the rest of the time slice.
void PlatformYield();
