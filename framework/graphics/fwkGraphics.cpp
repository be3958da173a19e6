// Displays, monitors, GL switches, frames and matrix stacks. See fwkGraphics.h.
#include "fwkGraphics.h"

#include <GL/gl.h>

#include "fwkInput.h"
#include "fwkLog.h"
#include "fwkUtilities.h"
#include "platformVideo.h"

namespace {

// One entry of the display list. The entry does not own its window. The device context and
// rendering context belong to it from GraphicsDisplayCreateRC until GraphicsDisplayFreeRC gives
// them back, and 0 in either field means there is nothing to release.
struct graphicsDisplay {
  displayId id = 0;
  int window = 0;
  intptr_t dc = 0;
  int rc = 0;
  int32_t monitor = 0;
  std::string name;
  // Stays all zero until GraphicsDisplayResize stores a mode, so the mode look-ups find nothing
  // for a new display and its width and height read as 1.
  displayMode mode;
};

// The two lists are filled in sequence: GraphicsMonitorEnumModes builds the full one, then
// GraphicsMonitorUniqueModes derives the short one from it. Refilling the first leaves the second
// stale until it is derived again.
struct graphicsMonitor {
  std::vector<displayMode> all;
  std::vector<displayMode> unique;
};

// All the state that GraphicsFinal drops by assigning a fresh value. Anything that must outlive a
// shutdown has to live outside it, as the hook list does.
struct GraphicsData {
  std::vector<graphicsDisplay> displays;
  std::vector<graphicsMonitor> monitors;
  displayId nextId = 1;
  bool fullscreen = false;
  bool changeIgnore = false;
  bool displayChanged = false;
  bool flush = false;
  bool finish = false;
  bool vsyncActive = false;
  std::string renderer, vendor;
  bool probePending = false;  // the start-up probe is still to run
  // The probe's rendering context, kept for the first display that asks for
  // one, with the pixel format it was made for (0: none kept).
  int spareRC = 0;
  PlatformPixelFormat spareFormat;
  bool keepNextRC = false;  // the next context released becomes the spare
  graphicsDimensionsFunc dimensions = nullptr;
  // Matrix stacks.
  matrixMode mode = 0;
  std::vector<matrix4x4> modelview, projection;
};

GraphicsData g;

// Either half of a pair may be null; the callers test each before calling it.
struct displayHooks {
  graphicsDisplayHook opened = nullptr;
  graphicsDisplayHook closing = nullptr;
};

// Registered by the modules above, so not part of the data that Init and
// Final reset.
std::vector<displayHooks> hooks;

// --- the platform's monitors -------------------------------------------------

// A mode of a monitor as the platform lists it, numbered.
bool platformMode(int32_t monitor, int32_t number, displayMode& mode) {
  // The output mode is written only on success, so a caller's value survives a refused number. The
  // false result is also what ends the enumeration loop.
  PlatformVideoMode m;
  if (!PlatformMonitorMode(monitor, number, m)) return false;
  mode = {m.width, m.height, m.bitsPerPixel, number};
  return true;
}


// --- texts -------------------------------------------------------------------

struct ErrorText {
  uint32_t code;
  const char* text;
};

// Searched from the top by code; GraphicsErrorText builds its own sentence for a code that is not
// listed.
const ErrorText glErrorTexts[] = {
    {1280, "Invalid enumerated value passed to OpenGL function.  Error = GL_INVALID_ENUM"},
    {1281, "Invalid value passed to OpenGL function.  Error = GL_INVLAID_VALUE"},
    {1282, "Invalid operation for current OpenGL state.  Error = GL_INVLAID_OPERATION"},
    {1283, "Attemped internal stack overflow operation.  Error = GL_STACK_OVERFLOW"},
    {1284, "Attemped internal stack underflow operation.  Error = GL_STACK_UNDERFLOW"},
    {1285, "Insufficient memory for OpenGL operation.  Error = GL_OUT_OF_MEMORY"},
};

struct ResultText {
  int32_t result;
  const char* text;
};

// Mode-change results that log; the monitor number and "." follow.
const ResultText setResolutionTexts[] = {
    {1, "GraphicsMonitorSetResolution - Restart needed to set resolution on monitor "},
    {-5, "GraphicsMonitorSetResolution - Bad parameter encountered setting resolution on monitor "},
    {-4, "GraphicsMonitorSetResolution - Bad flags encountered setting resolution on monitor "},
    {-2, "GraphicsMonitorSetResolution - Invalid resolution specified for monitor "},
    {-1, "GraphicsMonitorSetResolution - Resolution change failed on monitor "},
};

// These texts are complete sentences, because restoring concerns all monitors at once and no
// monitor number is appended.
const ResultText restoreDesktopTexts[] = {
    {1, "GraphicsMonitorsRestoreDesktop - Restart needed to set resolution."},
    {-4, "GraphicsMonitorsRestoreDesktop - Bad flags encountered setting resolution."},
    {-2, "GraphicsMonitorsRestoreDesktop - Invalid resolution specified."},
    {-1, "GraphicsMonitorsRestoreDesktop - Resolution change failed."},
};

std::string systemError() { return PlatformVideoErrorText(); }

// --- lookups -----------------------------------------------------------------

int32_t displayIndex(displayId id) {
  // Ids are not positions: once display 1 of displays 1, 2 and 3 is closed, id 3 sits at index 1.
  // Hence the search on every call.
  for (size_t i = 0; i < g.displays.size(); ++i)
    if (g.displays[i].id == id) return static_cast<int32_t>(i);
  return -1;
}

// The pointer goes into the vector, so it holds only until a display is added or closed. Fetch it
// again after any call that can do either.
graphicsDisplay* findDisplay(displayId id) {
  int32_t i = displayIndex(id);
  return i < 0 ? nullptr : &g.displays[static_cast<size_t>(i)];
}

graphicsMonitor* findMonitor(int32_t monitor) {
  // The sign is tested before the cast, since a negative number cast to size_t would turn into a
  // huge index.
  if (monitor < 0 || static_cast<size_t>(monitor) >= g.monitors.size()) return nullptr;
  return &g.monitors[static_cast<size_t>(monitor)];
}

// The mode number is left out on purpose of the comparison: two modes that differ only in refresh
// rate have different numbers but count as the same here, which is what collapses them in the
// unique list.
bool sameMode(const displayMode& a, const displayMode& b) {
  return a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel;
}

// Matches on part of the name after upper-casing, so a longer string such as "llvmpipe (LLVM, 256
// bits)" is still recognised.
bool isSoftwareRenderer(const std::string& renderer) {
  std::string r = UtilUpperCase(renderer);
  for (const char* name : {"LLVMPIPE", "SOFTPIPE", "SWRAST", "SOFTWARE RASTERIZER"})
    if (r.find(name) != std::string::npos) return true;
  return false;
}

std::string glString(GLenum which) {
  // glGetString gives null when it fails, and a std::string must not be built from null, so that
  // case becomes an empty text.
  const GLubyte* s = glGetString(which);
  return s ? reinterpret_cast<const char*>(s) : "";
}

// --- per-display modules -------------------------------------------------------

// Modules that keep per-display data are told here: the registered hooks in
// their order, then input's display window.
void displayAddHooks(displayId id, int window) {
  for (const displayHooks& pair : hooks)
    if (pair.opened) pair.opened(id);
  InputDisplayAdd(id, window);
}

// The reverse.
void displayCloseHooks(displayId id) {
  InputDisplayRemove(id);
  for (auto pair = hooks.rbegin(); pair != hooks.rend(); ++pair)
    if (pair->closing) pair->closing(id);
}

// --- matrix stacks -------------------------------------------------------------

std::vector<matrix4x4>* selectedStack() {
  // A mode other than 0 or 1 selects no stack. The matrix functions that go through here then
  // return without touching OpenGL.
  if (g.mode == 0) return &g.modelview;
  if (g.mode == 1) return &g.projection;
  return nullptr;
}

matrix4x4 identity() {
  matrix4x4 m;
  MatrixIdentity(m);
  return m;
}

// The stacks start empty after GraphicsInit and get their bottom identity matrix here on first
// use, so that back() is valid for the callers.
void ensureStacks() {
  if (g.modelview.empty()) g.modelview.push_back(identity());
  if (g.projection.empty()) g.projection.push_back(identity());
}

}  // namespace

// --- module --------------------------------------------------------------------

namespace {

// The next GraphicsInit leaves its probe for later.
bool probeDeferNext = false;

// A context on the application window, to read what renders, then closed;
// its id is given back.
void probeRun() {
  // Cleared first because GraphicsDisplayAdd below calls GraphicsProbe itself; with the flag still
  // set, the probe would start again inside itself.
  g.probePending = false;
  int window = PlatformApplicationWindow();
  // Without an application window there is no context to read from: both strings stay empty, and
  // GraphicsAdapterIsAccelerated then answers false.
  if (window) {
    displayId probe = GraphicsDisplayAdd(window, "application", 0);
    if (GraphicsDisplayCreateRC(probe)) {
      // Discards an error flag left from setting up the context, so that a later check does not
      // report it.
      glGetError();
      // Must be read now, while the probe's context is current; the copies in the module's data
      // serve later queries after the probe is closed.
      g.renderer = glString(GL_RENDERER);
      g.vendor = glString(GL_VENDOR);
      // Creating a context is the driver's slowest step after loading: the
      // probe's, which only read two strings, serves the first display.
      g.keepNextRC = true;
    }
    // Runs even when no context could be created, because the display was added to the list and
    // its hooks were told of it. With the keep flag set, the close parks the context instead of
    // deleting it.
    GraphicsDisplayClose(probe);
    // The release normally clears this itself. Clearing it again makes sure that a later display's
    // context is not kept in place of the probe's.
    g.keepNextRC = false;
  }
  // The probe took id 1, and rewinding the counter lets the next display have it. This works only
  // because the probe runs before another display is added, which GraphicsDisplayAdd ensures.
  g.nextId = 1;
}

}  // namespace

// Has to be called before GraphicsInit, which reads the request once and clears it; a later
// GraphicsInit probes at once unless asked again.
void GraphicsProbeDefer() { probeDeferNext = true; }

void GraphicsProbe() {
  if (g.probePending) probeRun();
}

bool GraphicsProbePending() { return g.probePending; }

void GraphicsInit() {
  // Passing false does not force flushing off: the "-flush" parameter still turns it on inside
  // GraphicsSetFlush.
  GraphicsSetFlush(false);
  g.finish = UtilParamExists("-finish");
  // The OpenGL binding's own extension look-up plugs in here.
  g.fullscreen = false;
  g.changeIgnore = false;
  g.displayChanged = false;
  g.displays.clear();
  g.nextId = 1;
  // A spare that no display took over during an earlier run is deleted before its handle is
  // forgotten.
  if (g.spareRC) PlatformGLContextDelete(g.spareRC);
  g.spareRC = 0;
  g.keepNextRC = false;
  g.vsyncActive = false;
  g.renderer.clear();
  g.vendor.clear();
  g.mode = 0;
  g.modelview.clear();
  g.projection.clear();

  // The pixel format of every OpenGL window: RGBA, 32 colour bits as 8 per
  // channel, 16 depth bits, 1 stencil bit, double-buffered.
  PlatformPixelFormat format;
  format.redBits = format.greenBits = format.blueBits = 8;
  format.alphaBits = 0;
  format.depthBits = 16;
  format.stencilBits = 1;
  format.doubleBuffer = true;
  // Comes before the probe, so that the probe's context is created under this format and can match
  // the first display's when GraphicsDisplayCreateRC compares them.
  PlatformGLSetPixelFormat(format);

  // Also needed before a display asks for its mode, since the mode look-ups read the lists built
  // here.
  GraphicsMonitorsEnumerate();
  // The keyboard hook asks whether the game runs full screen.
  InputFullscreenQuerySet(GraphicsFullscreenGet);

  // The start-up probe, now or when the program has a moment for it.
  g.probePending = true;
  // When deferred, the pending flag stays set, and the probe runs from GraphicsProbe, from a
  // renderer or vendor query, or from the first GraphicsDisplayAdd.
  if (!probeDeferNext) probeRun();
  probeDeferNext = false;
}

void GraphicsFinal() {
  // The desktop modes come back before the displays are closed. Each close then removes the front
  // entry, so the loop ends with an empty list and the hooks still see the module's data intact.
  if (g.fullscreen) GraphicsMonitorsRestoreDesktop();
  while (!g.displays.empty()) GraphicsDisplayClose(g.displays.front().id);
  if (g.spareRC) PlatformGLContextDelete(g.spareRC);
  // This also drops the dimensions handler, so it must be registered again after a shutdown. The
  // display hooks are kept outside and stay.
  g = GraphicsData{};
}

void GraphicsSetDimensionsHandler(graphicsDimensionsFunc handler) { g.dimensions = handler; }

void GraphicsDisplayHooksAdd(graphicsDisplayHook opened, graphicsDisplayHook closing) {
  // A repeated pair would run twice for each display. Both halves must match: the same opening
  // hook with a different closing hook is a new entry.
  for (const displayHooks& pair : hooks)
    if (pair.opened == opened && pair.closing == closing) return;
  hooks.push_back({opened, closing});
}

// --- displays ------------------------------------------------------------------

displayId GraphicsDisplayAdd(int window, const std::string& name, int32_t monitor) {
  // A probe still to run goes first, so that it gives its id back.
  GraphicsProbe();
  graphicsDisplay d;
  d.id = g.nextId++;
  d.window = window;
  d.monitor = monitor;
  d.name = name;
  // Listed before the hooks run, so an opening hook can already look the display up by its id. It
  // has no rendering context at that point; GraphicsDisplayCreateRC makes one later.
  g.displays.push_back(d);
  displayAddHooks(d.id, window);
  return d.id;
}

void GraphicsDisplayClose(displayId id) {
  int32_t index = displayIndex(id);
  if (index < 0) return;
  // The closing hooks run while the display is still listed and before its context is released
  // here. The index was taken beforehand, so a hook must not remove displays from the list.
  displayCloseHooks(id);
  if (!GraphicsDisplayFreeRC(index))
    LogError("GraphicsDisplayClose - Rendering context release failed on display index \"" +
             std::to_string(index) + "\".");
  // The entry goes even when the release failed; the failure is only logged.
  g.displays.erase(g.displays.begin() + index);
}

// Works in a fixed order: device context, then a rendering context (the spare or a new one), then
// making it current, then the default GL state. The state calls act on the current context, so
// they must stay last. On success the display's context is left current.
bool GraphicsDisplayCreateRC(displayId id) {
  graphicsDisplay* d = findDisplay(id);
  if (!d) {
    LogError("GraphicsDisplayCreateRC - Can't get display " + std::to_string(id) + ".");
    return false;
  }
  intptr_t dc = PlatformWindowGetDC(d->window);
  if (!dc) {
    LogError("GraphicsDisplayCreateRC - Can't create a GL device context for display " + UtilQuoted(d->name) +
             ": " + systemError());
    return false;
  }
  // The pixel format was fixed when the window was made (GraphicsInit chose it).
  d->dc = dc;
  d->rc = 0;
  // The probe's context when one is kept and the window has its pixel
  // format; it was bound to the probe's window first, so the viewport and
  // scissor box that a new context takes from its first window are set below.
  int rc = 0;
  bool takenOver = false;
  if (g.spareRC) {
    const int spare = g.spareRC;
    // The spare gets a single chance: it is taken out of the module's data first, and is then
    // either adopted or deleted. No second display can pick up the same handle.
    g.spareRC = 0;
    if (g.spareFormat == PlatformGLGetPixelFormat() && PlatformGLMakeCurrent(d->window, spare)) {
      rc = spare;
      takenOver = true;
    } else {
      PlatformGLContextDelete(spare);
    }
  }
  // Reached with zero when there was no spare, its format differed, or it could not be bound to
  // this window.
  if (!rc) rc = PlatformGLContextCreate(d->window);
  if (!rc) {
    LogError("GraphicsDisplayCreateRC - Cant't create a GL rendering context for display " +
             UtilQuoted(d->name) + ": " + systemError());
    return false;
  }
  // Stored before the next call, because GraphicsDisplayMakeCurrent reads the handle from the list
  // entry and refuses a display whose handle is 0. If activation fails, the handle stays for
  // GraphicsDisplayFreeRC to delete.
  d->rc = rc;
  if (!GraphicsDisplayMakeCurrent(id)) {
    LogError("GraphicsDisplayCreateRC - Cant't activate the GL rendering context for display " +
             UtilQuoted(d->name) + ": " + systemError());
    return false;
  }
  int drawableWidth = 0, drawableHeight = 0;
  // A new context takes both rectangles from the window it is first bound to. One that was taken
  // over still has those of the probe's window, which would crop or misplace the drawing.
  if (takenOver && PlatformWindowGetDrawableSize(d->window, drawableWidth, drawableHeight)) {
    glViewport(0, 0, drawableWidth, drawableHeight);
    glScissor(0, 0, drawableWidth, drawableHeight);
  }
  GraphicsClearColor(0, 0, 0, 1);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  // Mode 5 lies outside the culling table, so this switches face culling off.
  GraphicsSetCulling(5);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Applies the last accepted setting again, so that vertical sync carries over when contexts are
  // freed and recreated for a full-screen switch.
  GraphicsSetVSync(g.vsyncActive);
  // GraphicsReadPixels relies on this tight packing: rows follow each other without gaps, skips or
  // a separate row length.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  return true;
}

// Takes a list position, not a display id. A display that holds nothing counts as success, so a
// second call is harmless. A failed step is logged and makes the result false, but the remaining
// steps still run.
bool GraphicsDisplayFreeRC(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= g.displays.size()) {
    LogError("GraphicsDisplayFreeRC - Invalid display Index \"" + std::to_string(index) + ".");
    return false;
  }
  graphicsDisplay& d = g.displays[static_cast<size_t>(index)];
  bool ok = true;
  if (d.rc) {
    // The context is unbound first, so that it is not deleted or parked while current.
    if (!PlatformGLMakeCurrent(d.window, 0)) {
      LogError("GraphicsDisplayFreeRC - Release of display " + UtilQuoted(d.name) + " DC and RC failed: " +
               systemError());
      ok = false;
    }
    if (g.keepNextRC) {
      // One release uses the flag up, so only the probe's context is kept. Its format is
      // remembered with it, because a context can serve only a window of the same pixel format.
      g.keepNextRC = false;
      g.spareRC = d.rc;
      g.spareFormat = PlatformGLGetPixelFormat();
    } else if (!PlatformGLContextDelete(d.rc)) {
      LogError("GraphicsDisplayFreeRC - Release of display " + UtilQuoted(d.name) +
               " Rendering Context failed: " + systemError());
      ok = false;
    }
    // Zeroed even after a failed delete, so the handle is not released twice and
    // GraphicsDisplayHasContext reports false.
    d.rc = 0;
  }
  if (d.dc) {
    if (PlatformWindowReleaseDC(d.window, d.dc) != 1) {
      LogError("GraphicsDisplayFreeRC - Release of display " + UtilQuoted(d.name) +
               " Device Context failed: " + systemError());
      ok = false;
    }
    d.dc = 0;
  }
  return ok;
}

// The displays stay in the list with their ids and modes; only their contexts go, ready for
// GraphicsDisplaysRecreateRC.
void GraphicsDisplaysFreeRC() {
  for (size_t i = 0; i < g.displays.size(); ++i)
    if (!GraphicsDisplayFreeRC(static_cast<int32_t>(i)))
      LogError("GraphicsDisplaysFreeRC - Rendering context release failed on display index \"" +
               std::to_string(i) + "\".");
}

void GraphicsDisplaysRecreateRC() {
  // Ids, not positions: a hook may not change the list, but ids stay safe.
  std::vector<displayId> ids;
  for (const graphicsDisplay& d : g.displays) ids.push_back(d.id);
  for (displayId id : ids) {
    // A display whose context could not be made is skipped and the others still get theirs.
    // GraphicsDisplayCreateRC has already logged the reason.
    if (!GraphicsDisplayCreateRC(id)) continue;
    int32_t w = 1, h = 1;
    GraphicsDisplayGetDimensions(id, w, h);
    // Acts on the context that GraphicsDisplayCreateRC has just left current, which is why each
    // viewport is set inside the loop and not afterwards.
    GraphicsViewportSet(0, 0, w, h);
  }
}

bool GraphicsDisplayExists(displayId id) { return findDisplay(id) != nullptr; }

bool GraphicsDisplayMakeCurrent(displayId id) {
  graphicsDisplay* d = findDisplay(id);
  if (!d || !d->rc) return false;
  return PlatformGLMakeCurrent(d->window, d->rc);
}

// Changes only the window number. A context already held is neither released nor rebound, and the
// input module is not told.
void GraphicsDisplaySetWindow(displayId id, int window) {
  if (graphicsDisplay* d = findDisplay(id)) d->window = window;
}

int32_t GraphicsDisplayGetMonitor(displayId id) {
  graphicsDisplay* d = findDisplay(id);
  return d ? d->monitor : -1;
}

void GraphicsDisplayResize(displayId id, const displayMode& mode) {
  graphicsDisplay* d = findDisplay(id);
  // A width of 0 marks an empty mode, such as a failed mode look-up returns, and must not replace
  // the stored one.
  if (!d || mode.width == 0) return;
  d->mode = mode;
  // The mode is stored even when there is no context yet; only the viewport update needs one.
  if (!GraphicsDisplayMakeCurrent(id)) return;
  int32_t w = 1, h = 1;
  GraphicsDisplayGetDimensions(id, w, h);
  GraphicsViewportSet(0, 0, w, h);
}

displayMode GraphicsDisplayGetMode(displayId id, int32_t modeIndex) {
  graphicsDisplay* d = findDisplay(id);
  // An unknown display gives mode number -1, while a known display with a bad index gives an
  // all-zero mode whose number is 0. Test the width to catch both.
  if (!d) return {0, 0, 0, -1};
  return GraphicsMonitorGetMode(d->monitor, modeIndex);
}

int32_t GraphicsDisplayGetModeIndex(displayId id) {
  graphicsDisplay* d = findDisplay(id);
  if (!d) return -1;
  graphicsMonitor* m = findMonitor(d->monitor);
  if (!m) return -1;
  // The result is a position in the unique list, not the platform's mode number; the two must not
  // be mixed.
  for (size_t i = 0; i < m->unique.size(); ++i)
    if (sameMode(m->unique[i], d->mode)) return static_cast<int32_t>(i);
  return -1;
}

// This is the width of the stored mode, not the window's present size, which
// GraphicsDisplayGetDimensions gives. An unmatched mode leads through index -1 to a width of 0,
// returned as 1 so that callers can divide by it.
int32_t GraphicsDisplayGetWidth(displayId id) {
  int32_t w = GraphicsDisplayGetMode(id, GraphicsDisplayGetModeIndex(id)).width;
  return w == 0 ? 1 : w;
}

int32_t GraphicsDisplayGetHeight(displayId id) {
  int32_t h = GraphicsDisplayGetMode(id, GraphicsDisplayGetModeIndex(id)).height;
  return h == 0 ? 1 : h;
}

void GraphicsDisplayGetDimensions(displayId id, int32_t& width, int32_t& height) {
  width = 1;
  height = 1;
  // A registered handler takes precedence over the window's drawable size. It is called even for
  // an id that is not listed, and the result stays 1 by 1 if it writes nothing.
  if (g.dimensions) {
    g.dimensions(id, width, height);
  } else if (graphicsDisplay* d = findDisplay(id)) {
    int w = 1, h = 1;
    if (PlatformWindowGetDrawableSize(d->window, w, h)) {
      width = w;
      height = h;
    }
  }
  // Holds the handler to the same lower limit, so that no caller gets a zero or negative size for
  // a viewport or an aspect ratio.
  if (width < 1) width = 1;
  if (height < 1) height = 1;
}

// The window only has to yield a device context; the answer itself comes from the renderer name
// that the probe read, so it is the same for every such window. An empty name counts as not
// accelerated.
bool GraphicsAdapterIsAccelerated(int window) {
  GraphicsProbe();
  intptr_t dc = PlatformWindowGetDC(window);
  if (!dc) return false;
  // What the probe read under its context stands for the pixel formats'
  // "generic" flag: a software rasteriser is not accelerated.
  bool accelerated = !g.renderer.empty() && !isSoftwareRenderer(g.renderer);
  if (PlatformWindowReleaseDC(window, dc) != 1)
    LogError(accelerated ? "GraphicsAdapterIsAccelerated - Unable to release accelerated dc."
                         : "GraphicsAdapterIsAccelerated - Unable to release dc.");
  return accelerated;
}

int32_t GraphicsDisplayCount() { return static_cast<int32_t>(g.displays.size()); }

int GraphicsDisplayGetWindow(displayId id) {
  graphicsDisplay* d = findDisplay(id);
  return d ? d->window : 0;
}

bool GraphicsDisplayHasContext(displayId id) {
  graphicsDisplay* d = findDisplay(id);
  return d && d->rc != 0;
}

displayMode GraphicsDisplayGetStoredMode(displayId id) {
  graphicsDisplay* d = findDisplay(id);
  return d ? d->mode : displayMode{};
}

std::string GraphicsRendererName() {
  GraphicsProbe();
  return g.renderer;
}
std::string GraphicsVendorName() {
  GraphicsProbe();
  return g.vendor;
}

// --- monitors and modes ----------------------------------------------------------

void GraphicsMonitorsEnumerate() {
  g.monitors.clear();
  int32_t count = PlatformMonitorCount();
  if (count < 0) count = 0;
  // The entries must exist before the loop, because both functions called there look their monitor
  // up by index and return silently when it is out of range.
  g.monitors.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    GraphicsMonitorEnumModes(i, 640, 480, 16);
    GraphicsMonitorUniqueModes(i);
  }
}

void GraphicsMonitorEnumModes(int32_t monitor, uint16_t minWidth, uint16_t minHeight, uint16_t minBits) {
  graphicsMonitor* m = findMonitor(monitor);
  if (!m) return;
  m->all.clear();
  // The old list is cleared before this test, so a monitor without a device ends up with no modes
  // rather than with stale ones.
  if (!PlatformMonitorHasDevice(monitor)) return;
  displayMode mode;
  for (int32_t number = 0; platformMode(monitor, number, mode); ++number) {
    uint32_t w = static_cast<uint32_t>(mode.width);
    uint32_t h = static_cast<uint32_t>(mode.height);
    uint32_t b = static_cast<uint32_t>(mode.bitsPerPixel);
    // The platform's number still advances past a mode that is too small, so the kept numbers can
    // have gaps. They are what GraphicsMonitorSetResolution expects.
    if (mode.width < minWidth || mode.height < minHeight || mode.bitsPerPixel < minBits) continue;
    mode.modeNumber = number;
    // Three scans, each from where the last stopped: width, then height, then
    // bits. Not a lexicographic sort; mode indices depend on this order.
    size_t place = 0;
    while (place < m->all.size() && static_cast<uint32_t>(m->all[place].width) < w) ++place;
    while (place < m->all.size() && static_cast<uint32_t>(m->all[place].height) < h) ++place;
    while (place < m->all.size() && static_cast<uint32_t>(m->all[place].bitsPerPixel) < b) ++place;
    // With 640x480x16 and 800x600x16 listed, 640x480x32 stops at 0 for width and height, but the
    // bits scan passes both 16-bit entries and puts it last. An equal mode goes in front of its
    // twin: numbers 0 and 1 of the same size are stored as 1, 0.
    m->all.insert(m->all.begin() + static_cast<std::ptrdiff_t>(place), mode);
  }
}

void GraphicsMonitorUniqueModes(int32_t monitor) {
  graphicsMonitor* m = findMonitor(monitor);
  if (!m) return;
  m->unique.clear();
  // Only neighbours are compared, so this depends on the insertion having put equal modes side by
  // side. The first of a run is kept: from numbers 1, 0 of one size, number 1 remains.
  for (const displayMode& mode : m->all)
    if (m->unique.empty() || !sameMode(m->unique.back(), mode)) m->unique.push_back(mode);
}

int32_t GraphicsMonitorCount() { return static_cast<int32_t>(g.monitors.size()); }

std::vector<displayMode> GraphicsMonitorModes(int32_t monitor, bool unique) {
  graphicsMonitor* m = findMonitor(monitor);
  if (!m) return {};
  return unique ? m->unique : m->all;
}

// Needs an exact match on all three values; there is no nearest mode. The returned index counts
// entries of the unique list.
int32_t GraphicsMonitorFindModeIndex(int32_t monitor, int32_t width, int32_t height, int32_t bits) {
  graphicsMonitor* m = findMonitor(monitor);
  if (!m) return -1;
  for (size_t i = 0; i < m->unique.size(); ++i) {
    const displayMode& d = m->unique[i];
    if (d.width == width && d.height == height && d.bitsPerPixel == bits) return static_cast<int32_t>(i);
  }
  return -1;
}

displayMode GraphicsMonitorFindMode(int32_t monitor, int32_t width, int32_t height, int32_t bits) {
  int32_t i = GraphicsMonitorFindModeIndex(monitor, width, height, bits);
  // An index of 0 or more proves that the monitor was found, so its lists can be reached here
  // without another range check.
  return i < 0 ? displayMode{} : g.monitors[static_cast<size_t>(monitor)].unique[static_cast<size_t>(i)];
}

displayMode GraphicsMonitorGetMode(int32_t monitor, int32_t index) {
  graphicsMonitor* m = findMonitor(monitor);
  if (!m || index < 0 || static_cast<size_t>(index) >= m->unique.size()) return {};
  return m->unique[static_cast<size_t>(index)];
}

std::string GraphicsMonitorModeText(int32_t monitor, int32_t index) {
  displayMode m = GraphicsMonitorGetMode(monitor, index);
  // An empty mode, which is also what a bad monitor or index gives, yields an empty text. A real
  // one reads like "1024x768 32-bit color".
  if (m.width == 0 || m.height == 0 || m.bitsPerPixel == 0) return "";
  return std::to_string(m.width) + "x" + std::to_string(m.height) + " " + std::to_string(m.bitsPerPixel) +
         "-bit color";
}

// Takes the platform's mode number, not an index into the unique list. The device and the mode are
// checked first, so that each failure gets its own message before a change is attempted.
bool GraphicsMonitorSetResolution(int32_t monitor, int32_t modeNumber) {
  std::string which = std::to_string(monitor);
  if (!PlatformMonitorHasDevice(monitor)) {
    LogError("GraphicsMonitorSetResolution - Unable to enumerate device name for monitor " + which + ".");
    return false;
  }
  displayMode mode;
  if (!platformMode(monitor, modeNumber, mode)) {
    LogError("GraphicsMonitorSetResolution - Unable to enumerate display settings for monitor " + which + ".");
    return false;
  }
  int32_t result = PlatformMonitorSetResolution(monitor, modeNumber);
  // Zero is the only success. The value 1, a needed restart, is logged and also returns false; a
  // result missing from the table returns false without a message.
  if (result == 0) return true;
  for (const ResultText& t : setResolutionTexts)
    if (t.result == result) LogError(t.text + which + ".");
  return false;
}

bool GraphicsMonitorsRestoreDesktop() {
  int32_t result = PlatformMonitorsRestoreDesktop();
  if (result == 0) return true;
  for (const ResultText& t : restoreDesktopTexts)
    if (t.result == result) LogError(t.text);
  return false;
}

// --- full screen and display changes -------------------------------------------

void GraphicsSetFullscreen(bool on) {
  if (on) {
    // Each display's monitor is switched to the mode that GraphicsDisplayResize stored, so the
    // modes must be set before full screen is turned on.
    for (const graphicsDisplay& d : g.displays) GraphicsMonitorSetResolution(d.monitor, d.mode.modeNumber);
  } else if (g.fullscreen) {
    GraphicsMonitorsRestoreDesktop();
  }
  // Records what was asked for, whatever the mode changes returned. GraphicsFinal uses it to
  // decide whether the desktop has to be restored.
  g.fullscreen = on;
}

bool GraphicsFullscreenGet() { return g.fullscreen; }

void GraphicsDisplayChangeIgnore(bool ignore) {
  // The program's own changes are done: they are not news to it.
  if (!ignore) PlatformDisplayBaselineRefresh();
  g.changeIgnore = ignore;
}

void GraphicsDisplayChangedSet() {
  // While notices are ignored a change is dropped, not postponed. One that was recorded earlier
  // stays until it is taken.
  if (!g.changeIgnore) g.displayChanged = true;
}

// Reading clears the flag, so several changes between two calls are reported once, and only one
// caller gets to see them.
bool GraphicsDisplayChangedTake() {
  bool changed = g.displayChanged;
  g.displayChanged = false;
  return changed;
}

// --- GL switches and errors ------------------------------------------------------

void GraphicsSetCulling(int32_t mode) {
  // The command-line switch overrides every request by choosing the value that turns culling off.
  if (UtilParamExists("-nocull")) mode = 5;
  struct Culling {
    GLenum front, cull;
  };
  static const Culling modes[] = {{GL_CCW, GL_BACK}, {GL_CW, GL_BACK}, {GL_CCW, GL_FRONT}, {GL_CW, GL_FRONT}};
  // Modes 1 to 4 pick a table row and any other value disables culling. Mode 2, for example, reads
  // row 1: clockwise faces are the front and back faces are dropped.
  if (mode < 1 || mode > 4) {
    glDisable(GL_CULL_FACE);
    return;
  }
  glEnable(GL_CULL_FACE);
  glFrontFace(modes[mode - 1].front);
  glCullFace(modes[mode - 1].cull);
}

void GraphicsSetVSync(bool on) {
  bool effective = on && !UtilParamExists("-novsync");
  // The platform returns 0 on success. After a refusal the flag keeps its former value, so
  // GraphicsVSyncActive reports the last setting that was accepted.
  if (PlatformGLSetSwapInterval(effective ? 1 : 0) == 0) g.vsyncActive = effective;
}

bool GraphicsVSyncActive() { return g.vsyncActive; }

void GraphicsSetFlush(bool on) { g.flush = on || UtilParamExists("-flush"); }

std::string GraphicsErrorText(uint32_t code) {
  for (const ErrorText& e : glErrorTexts)
    if (e.code == code) return e.text;
  return "Unrecgoznied OpenGL error " + std::to_string(code) + ".";
}

void GraphicsLogError(uint32_t code, const std::string& context) {
  // Zero is GL_NO_ERROR, so GraphicsCheckError can pass each code on without testing it.
  if (code == 0) return;
  LogError(context + "  " + GraphicsErrorText(code));
}

uint32_t GraphicsCheckError(const std::string& context) {
  // Reading a flag also resets it in OpenGL, so the code is returned for callers that need to act
  // on it; asking again would not give the same error.
  uint32_t code = glGetError();
  GraphicsLogError(code, context);
  return code;
}

// --- frame and surface -----------------------------------------------------------

void GraphicsRenderBegin(displayId id) {
  graphicsDisplay* d = findDisplay(id);
  if (!d) return;
  if (!GraphicsDisplayMakeCurrent(id)) {
    LogError("GraphicsRenderBegin - Unable to make RC current on display " + UtilQuoted(d->name) + ": " +
             systemError());
    LogWrite("  Handle = " + std::to_string(d->window));
    LogWrite("  DC = " + std::to_string(d->dc));
    LogWrite("  RC = " + std::to_string(PlatformGLContextPointer(d->rc)));
    return;
  }
  // glClear obeys the depth mask, and the depth passes leave depth writes
  // off: turn them on for the clear so that last frame's depth really goes.
  GLboolean mask = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // The mask found before the clear is put back, so a pass that had switched depth writes off
  // still finds them off.
  glDepthMask(mask);
}

void GraphicsRenderEnd(displayId id) {
  graphicsDisplay* d = findDisplay(id);
  if (!d) return;
  // Both waits come before the swap, so that the frame's commands are submitted, or with "-finish"
  // completed, by the time it is shown.
  if (g.flush) glFlush();
  if (g.finish) glFinish();
  // The platform's swap reports no failure, so the swap message
  // ("GraphicsRenderEnd - Unable to SwapBuffers on display ...") never shows.
  PlatformGLSwap(d->window);
}

// Sets up one unit per pixel with the origin at the top left: bottom is the height and top is 0,
// so y grows downwards. The projection is replaced first, and the modelview stack is left selected
// for the drawing code. Depth testing stays off afterwards until GraphicsDepthTest or a depth pass
// turns it on.
void GraphicsSet2D(int32_t width, int32_t height) {
  GraphicsMatrixModeSet(1);
  GraphicsMatrixIdentity();
  GraphicsMatrixOrtho(0, width, height, 0, -500, 500);
  GraphicsMatrixModeSet(0);
  GraphicsMatrixIdentity();
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
}

void GraphicsViewportGet(graphicsRect& rect) {
  GLint v[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, v);
  rect = {v[0], v[1], v[2], v[3]};
}

void GraphicsViewportSet(int32_t x, int32_t y, int32_t width, int32_t height) { glViewport(x, y, width, height); }

void GraphicsViewportSetRect(const graphicsRect& rect) {
  GraphicsViewportSet(rect.x, rect.y, rect.width, rect.height);
}

void GraphicsClearColor(float r, float gr, float b, float a) { glClearColor(r, gr, b, a); }

void GraphicsFinish() { glFinish(); }

bool GraphicsReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, std::vector<uint8_t>& buffer) {
  if (width < 0 || height < 0) return false;
  // Four bytes a pixel make each row a multiple of the pack alignment of 4, so no padding is
  // added: 3 by 2 pixels need exactly 24 bytes. The widening to size_t comes before the product.
  buffer.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  // A zero width or height succeeds with an empty buffer and never calls OpenGL.
  if (buffer.empty()) return true;
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
  return true;
}

// --- depth -------------------------------------------------------------------------

void GraphicsDepthTest(bool on) {
  if (on) glEnable(GL_DEPTH_TEST);
  else glDisable(GL_DEPTH_TEST);
}

// Depth writes must be on for the clear to have an effect. They are left off afterwards, whatever
// they were before.
void GraphicsClearDepth() {
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDepthMask(GL_FALSE);
}

// Starts a pass that fills the depth buffer alone. The test must be enabled because OpenGL writes
// no depth without it, and GL_ALWAYS then lets every fragment through. Pair it with
// GraphicsDepthWriteEnd, or colour output stays masked.
void GraphicsDepthWriteBegin() {
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
}

// Restores colour output and the comparison that GraphicsDisplayCreateRC chose. Depth testing
// stays on but writes go off, so later drawing is tested against the stored depth without changing
// it.
void GraphicsDepthWriteEnd() {
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
}

// --- matrices ------------------------------------------------------------------------

void GraphicsMatrixModeSet(matrixMode mode) { g.mode = mode; }

void GraphicsMatrixLoad(const matrix4x4& m) {
  std::vector<matrix4x4>* stack = selectedStack();
  if (!stack) return;
  // The pointer refers to the vector itself, not to an element, so it stays valid when this adds
  // the first matrix.
  ensureStacks();
  stack->back() = m;
  GraphicsMatrixUpload();
}

void GraphicsMatrixIdentity() { GraphicsMatrixLoad(identity()); }

void GraphicsMatrixMultiply(const matrix4x4& m) {
  std::vector<matrix4x4>* stack = selectedStack();
  if (!stack) return;
  ensureStacks();
  // The new matrix is the right-hand operand, and the order matters: swapping the two would change
  // the result of every rotate, translate and ortho call built on this.
  stack->back() = MatrixMultiply(stack->back(), m);
  GraphicsMatrixUpload();
}

void GraphicsMatrixOrtho(double left, double right, double bottom, double top, double nearZ, double farZ) {
  matrix4x4 m;
  MatrixOrtho(m, left, right, bottom, top, nearZ, farZ);
  GraphicsMatrixMultiply(m);
}

void GraphicsMatrixRotate(float angle, float x, float y, float z) {
  // The math module's axis-angle matrix already turns by minus the angle.
  matrix4x4 m;
  MatrixRotationAxisAngle(m, x, y, z, angle);
  GraphicsMatrixMultiply(m);
}

void GraphicsMatrixTranslate(const vector3& v) {
  // Starts from identity because only the translation part is filled in next; the rest must leave
  // the coordinates unchanged.
  matrix4x4 m = identity();
  MatrixSetTranslationVector(m, v);
  GraphicsMatrixMultiply(m);
}

// Duplicates the top, so the matrix in effect does not change and nothing is uploaded. A stack
// that has not been used yet has no top to copy and stays empty.
void GraphicsMatrixPush() {
  std::vector<matrix4x4>* stack = selectedStack();
  if (!stack || stack->empty()) return;
  stack->push_back(stack->back());
}

void GraphicsMatrixPop() {
  std::vector<matrix4x4>* stack = selectedStack();
  if (!stack) return;
  // The bottom matrix is never removed, so an extra pop keeps it in place and simply loads it
  // again.
  if (stack->size() > 1) stack->pop_back();
  GraphicsMatrixUpload();
}

// The one place where matrices reach OpenGL. It also leaves OpenGL's matrix mode on the selected
// stack. Code that calls glLoadMatrixf on its own would be overwritten by the next change made
// here.
void GraphicsMatrixUpload() {
  std::vector<matrix4x4>* stack = selectedStack();
  if (!stack) return;
  ensureStacks();
  glMatrixMode(g.mode == 0 ? GL_MODELVIEW : GL_PROJECTION);
  glLoadMatrixf(stack->back().m);
}

// Any mode other than 0 reads the projection stack here, unlike the changing functions, which
// ignore modes above 1. It does not create a missing bottom matrix.
matrix4x4 GraphicsMatrixTop(matrixMode mode) {
  const std::vector<matrix4x4>& s = mode == 0 ? g.modelview : g.projection;
  return s.empty() ? identity() : s.back();
}

// Gives 0 until a stack is first used and at least 1 after that, since popping stops at the last
// matrix.
int32_t GraphicsMatrixDepth(matrixMode mode) {
  return static_cast<int32_t>(mode == 0 ? g.modelview.size() : g.projection.size());
}
