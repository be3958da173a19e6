// Windows, OpenGL contexts, monitors, boxes, cursor and the event pump over
// SDL2. See platformVideo.h for what each piece stands in for.
#include "platformVideo.h"

#include "platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>
#include <sched.h>
#include <unistd.h>

#include "platformDriver.h"
#include "platformEvents.h"
#include "platformInternal.h"

namespace {

// Links an SDL window to what the program asked of it. SDL's flags alone cannot supply this,
// because an iconified window also loses its shown flag on X.
struct WindowRecord {
  SDL_Window* window = nullptr;
  // Fixed at creation. It separates windows drawn by a GL context from those drawn through SDL's
  // window surface, and picture code refuses the former.
  bool openGL = false;
  bool application = false;  // the hidden application window
  bool visible = false;      // shown by the program (iconified or not)
  // Pixels in 0xAARRGGBB form, row by row without padding, kept so that the window can be redrawn
  // after an expose. Empty means there is nothing to draw; otherwise the count equals pictureWidth
  // * pictureHeight, which PlatformWindowSetPicture checks.
  std::vector<uint32_t> picture;
  int pictureWidth = 0, pictureHeight = 0;
};

struct ContextRecord {
  SDL_GLContext context = nullptr;
};

// What is compared to notice a monitor change: position and size on the desktop, plus the desktop
// mode. Both start zeroed, so a failed SDL query leaves zeros rather than random values that would
// look like a change.
struct MonitorSnapshot {
  SDL_Rect bounds{};
  SDL_DisplayMode desktop{};
};

// Everything that lives from PlatformVideoInit to PlatformVideoFinal. Final assigns a fresh value
// over it, so a new member needs a default that means "not started".
struct VideoState {
  bool active = false;
  // A map keeps its elements in place when others are added or removed, so a pointer from
  // findWindow holds until that window itself is erased.
  std::map<int, WindowRecord> windows;  // by SDL window id
  std::map<int, ContextRecord> contexts;
  // Starts at 1 because 0 means "no context" to callers. Ids only count up, so a deleted context's
  // id is not handed out again before PlatformVideoFinal.
  int nextContext = 1;
  int applicationWindow = 0;
  // The window that holds the mouse, or 0 when the mouse is free.
  int clippedWindow = 0;
  PlatformPixelFormat pixelFormat;
  uint32_t displayChangedType = 0;
  // The monitor layout last reported or accepted; PlatformEventsPump compares the present layout
  // with it.
  std::vector<MonitorSnapshot> baseline;
  int handlerId = 0;
};

// No lock guards this state, and SDL's video and event calls belong to the thread that initialised
// video, so use these functions from that thread.
VideoState video;

// The gate for window ids coming from callers and events: an unknown or already destroyed id gives
// null, which the callers turn into a no-op or a failure result.
WindowRecord* findWindow(int window) {
  auto it = video.windows.find(window);
  return it == video.windows.end() ? nullptr : &it->second;
}

SDL_Window* sdlWindow(int window) {
  WindowRecord* r = findWindow(window);
  return r ? r->window : nullptr;
}

// An unset variable and one set to nothing both come back as an empty string, so callers cannot
// tell them apart.
std::string envValue(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

bool assumeActive() { return envValue("PALLWICK_ASSUME_ACTIVE") == "1"; }

// Copies the stored picture to the window's top left corner without scaling; whatever exceeds the
// window is clipped. It does nothing for OpenGL windows, since SDL does not allow a window surface
// and a GL context on the same window.
void drawPicture(WindowRecord& r) {
  if (r.openGL || r.picture.empty()) return;
  // Whatever SDL uses to present a window surface must not take over the
  // program's current GL context.
  SDL_Window* glWindow = SDL_GL_GetCurrentWindow();
  SDL_GLContext glContext = SDL_GL_GetCurrentContext();
  // Runs on each way out below, early returns included, and switches back only if the current
  // context really changed. When no context was current beforehand, it leaves things alone.
  struct Restore {
    SDL_Window* w;
    SDL_GLContext c;
    ~Restore() {
      if (c && SDL_GL_GetCurrentContext() != c) SDL_GL_MakeCurrent(w, c);
    }
  } restore{glWindow, glContext};
  // Fetched anew for each drawing because SDL invalidates the surface when the window is resized;
  // it belongs to the window and must not be freed here.
  SDL_Surface* target = SDL_GetWindowSurface(r.window);
  if (!target) return;
  // The surface borrows the picture's memory instead of copying it, so the vector must stay
  // unchanged until the surface is freed. The pitch is in bytes: a picture 10 pixels wide has rows
  // of 40.
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
      r.picture.data(), r.pictureWidth, r.pictureHeight, 32, r.pictureWidth * 4,
      SDL_PIXELFORMAT_ARGB8888);
  if (!source) return;
  SDL_BlitSurface(source, nullptr, target, nullptr);
  SDL_FreeSurface(source);
  SDL_UpdateWindowSurface(r.window);
}

// The module's own listener: redraws pictures when their window is exposed.
void onEvent(const SDL_Event& event, void*) {
  if (event.type != SDL_WINDOWEVENT) return;
  // A size change counts too, because the new window surface starts without the picture.
  if (event.window.event != SDL_WINDOWEVENT_EXPOSED && event.window.event != SDL_WINDOWEVENT_SHOWN &&
      event.window.event != SDL_WINDOWEVENT_SIZE_CHANGED)
    return;
  if (WindowRecord* r = findWindow(static_cast<int>(event.window.windowID))) drawPicture(*r);
}

// Reads the layout afresh in SDL's display order. A negative count from a failed query simply
// gives an empty list.
std::vector<MonitorSnapshot> snapshot() {
  std::vector<MonitorSnapshot> list;
  int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    MonitorSnapshot s;
    SDL_GetDisplayBounds(i, &s.bounds);
    SDL_GetDesktopDisplayMode(i, &s.desktop);
    list.push_back(s);
  }
  return list;
}

// Compares by position in the list, so the same monitors in a different order count as a change.
// Fields are compared singly because SDL_DisplayMode also carries a driver pointer that says
// nothing about the layout.
bool sameSnapshot(const std::vector<MonitorSnapshot>& a, const std::vector<MonitorSnapshot>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const MonitorSnapshot& x = a[i];
    const MonitorSnapshot& y = b[i];
    if (x.bounds.x != y.bounds.x || x.bounds.y != y.bounds.y || x.bounds.w != y.bounds.w ||
        x.bounds.h != y.bounds.h)
      return false;
    if (x.desktop.w != y.desktop.w || x.desktop.h != y.desktop.h ||
        x.desktop.format != y.desktop.format || x.desktop.refresh_rate != y.desktop.refresh_rate)
      return false;
  }
  return true;
}

// The GL driver that the first context loaded stays loaded until the process
// ends: closing the X connection would unload it, and load it again for the
// next context; leak reports of a library already unloaded cannot be
// attributed either.
void pinGLDriver() {
  static bool pinned = false;
  if (pinned) return;
  pinned = true;
  // Walks the libraries loaded in the process and reopens those whose path looks like a Mesa
  // driver or its LLVM. RTLD_NOLOAD prevents loading anything new, and RTLD_NODELETE marks the
  // loaded copy so that later closes leave it mapped; the returned handle is therefore not needed.
  dl_iterate_phdr(
      [](struct dl_phdr_info* info, size_t, void*) {
        const char* name = info->dlpi_name;
        if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium") ||
                     std::strstr(name, "libLLVM")))
          dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        // Zero tells dl_iterate_phdr to go on, as several libraries may match.
        return 0;
      },
      nullptr);
}

// Makes the whole client area act like a title bar; the window system then handles the drag.
SDL_HitTestResult dragAnywhere(SDL_Window*, const SDL_Point*, void*) { return SDL_HITTEST_DRAGGABLE; }

// Must run before SDL_CreateWindow, since on X the visual is chosen with the window and cannot be
// altered afterwards. A later change of video.pixelFormat therefore affects only windows made
// after it.
void applyPixelFormat() {
  const PlatformPixelFormat& f = video.pixelFormat;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, f.redBits);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, f.greenBits);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, f.blueBits);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, f.alphaBits);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, f.depthBits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, f.stencilBits);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, f.doubleBuffer ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

void toMode(const SDL_DisplayMode& m, PlatformVideoMode& mode) {
  mode.width = m.w;
  mode.height = m.h;
  // Counts storage bytes, not colour bits: a format with 24 colour bits kept in 4 bytes gives 32,
  // and RGB565 in 2 bytes gives 16.
  mode.bitsPerPixel = static_cast<int>(SDL_BYTESPERPIXEL(m.format)) * 8;
  mode.refresh = m.refresh_rate;
  mode.format = m.format;
}

// Writes a box for unattended runs; true when the answer comes from the
// environment.
bool boxUnattended(const char* kind, const std::string& title, const std::string& text,
                   std::string& answer) {
  // An empty answer means a real box must be shown; nothing is printed or logged in that case.
  answer = envValue("PALLWICK_MESSAGEBOX_ANSWER");
  if (answer.empty()) return false;
  // Keeps each report on one line: carriage returns are dropped and a newline becomes a backslash
  // followed by n, so "a\r\nb" is written as a\nb. The title is written as given.
  std::string flat;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') flat += "\\n";
    else flat += c;
  }
  std::fprintf(stderr, "messagebox %s: %s: %s\n", kind, title.c_str(), flat.c_str());
  // The log is optional and opened for appending, so successive boxes add up. Failing to open it
  // does not alter the answer.
  std::string logName = envValue("PALLWICK_MESSAGEBOX_LOG");
  if (!logName.empty()) {
    if (FILE* f = std::fopen(logName.c_str(), "a")) {
      std::fprintf(f, "%s|%s|%s\n", kind, title.c_str(), flat.c_str());
      std::fclose(f);
    }
  }
  return true;
}

}  // namespace

// --- start-up --------------------------------------------------------------

bool PlatformVideoInit() {
  // Repeated calls succeed without effect. There is no counting, so a single PlatformVideoFinal
  // undoes them all.
  if (video.active) return true;
  // The game alone decides when to leave full screen and minimise.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Pictures go to the window directly: a window surface presented through
  // an OpenGL renderer would make that renderer's context current behind the
  // program's back (with its own pixel-unpack settings).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // SIGINT and SIGTERM are the process's (PlatformTerminationCatch): SDL would
  // turn them into a quit event, which the program takes for a window close.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Clears any stale message so that PlatformVideoErrorText describes this attempt. The other
  // functions that can fail do the same before they start.
  SDL_ClearError();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  video.active = true;
  video.displayChangedType = SDL_RegisterEvents(1);
  // Taken at once so that the first pump does not report the existing monitors as a change.
  video.baseline = snapshot();
  video.handlerId = PlatformEventHandlerAdd(onEvent, nullptr);
  return true;
}

void PlatformVideoFinal() {
  if (!video.active) return;
  // Contexts go first, while their windows and the GL library still exist; then the windows, then
  // the event handler, and SDL's video part last.
  for (auto& [id, c] : video.contexts) SDL_GL_DeleteContext(c.context);
  video.contexts.clear();
  for (auto& [id, w] : video.windows) SDL_DestroyWindow(w.window);
  video.windows.clear();
  PlatformEventHandlerRemove(video.handlerId);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // Clears active and all ids together, so handles kept by the program from before no longer match
  // until new ones are issued.
  video = VideoState{};
}

bool PlatformVideoActive() { return video.active; }

// SDL's message wins; errno is used only when SDL has none. This is why callers clear SDL's error
// before an operation, as otherwise an old message would hide the real cause.
std::string PlatformVideoErrorText() {
  const char* e = SDL_GetError();
  if (e && *e) return e;
  return std::strerror(errno);
}

// --- windows ---------------------------------------------------------------

int PlatformWindowCreate(const std::string& title, int x, int y, int width, int height,
                         uint32_t flags) {
  // Zero stands for failure throughout, which works because SDL numbers its windows from 1.
  if (!video.active) return 0;
  uint32_t sdlFlags = 0;
  bool openGL = (flags & PlatformWindowOpenGL) != 0;
  if (openGL) {
    applyPixelFormat();
    sdlFlags |= SDL_WINDOW_OPENGL;
  }
  if (flags & PlatformWindowBorderless) sdlFlags |= SDL_WINDOW_BORDERLESS;
  sdlFlags |= (flags & PlatformWindowHidden) ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (x == PlatformWindowCentred) x = SDL_WINDOWPOS_CENTERED;
  if (y == PlatformWindowCentred) y = SDL_WINDOWPOS_CENTERED;
  SDL_ClearError();
  // SDL windows need at least one pixel each way, so a request for 0 by 200 becomes 1 by 200.
  SDL_Window* w = SDL_CreateWindow(title.c_str(), x, y, width < 1 ? 1 : width,
                                   height < 1 ? 1 : height, sdlFlags);
  if (!w) return 0;
  int id = static_cast<int>(SDL_GetWindowID(w));
  WindowRecord r;
  r.window = w;
  r.openGL = openGL;
  r.visible = (flags & PlatformWindowHidden) == 0;
  video.windows[id] = r;
  return id;
}

// Forgets the id in the shared state before the record goes, so neither the mouse clip nor the
// application window refers to a dead window. Later events that still carry the id find no record
// and are ignored by the redraw code.
void PlatformWindowDestroy(int window) {
  WindowRecord* r = findWindow(window);
  if (!r) return;
  if (video.clippedWindow == window) video.clippedWindow = 0;
  if (video.applicationWindow == window) video.applicationWindow = 0;
  SDL_DestroyWindow(r->window);
  video.windows.erase(window);
}

bool PlatformWindowExists(int window) { return findWindow(window) != nullptr; }

// Creates the hidden window on first use and returns the same one afterwards. If creation fails it
// returns 0 and remembers nothing, so the next call tries again.
int PlatformApplicationWindow() {
  if (video.applicationWindow && findWindow(video.applicationWindow)) return video.applicationWindow;
  int id = PlatformWindowCreate("Pallwick", 0, 0, 64, 64,
                                PlatformWindowOpenGL | PlatformWindowHidden | PlatformWindowBorderless);
  if (id) {
    // Marks the window so that PlatformRealMonitorSetResolution leaves it out, although it is an
    // OpenGL window.
    video.windows[id].application = true;
    video.applicationWindow = id;
  }
  return id;
}

void PlatformWindowSetTitle(int window, const std::string& title) {
  if (SDL_Window* w = sdlWindow(window)) SDL_SetWindowTitle(w, title.c_str());
}

void PlatformWindowShow(int window) {
  SDL_Window* w = sdlWindow(window);
  if (!w) return;
  // Records the program's wish, which the minimise and restore functions rely on, whatever state
  // the window system gives the window later.
  if (WindowRecord* r = findWindow(window)) r->visible = true;
  SDL_ShowWindow(w);
  SDL_RaiseWindow(w);
  // Without a window manager nobody else hands out the focus.
  SDL_SetWindowInputFocus(w);
  // Drawn at once rather than waiting for the next pump to deliver an expose event.
  if (WindowRecord* r = findWindow(window)) drawPicture(*r);
}

void PlatformWindowHide(int window) {
  WindowRecord* r = findWindow(window);
  if (!r) return;
  // From here on the application-wide minimise, restore and minimised checks pass over this
  // window.
  r->visible = false;
  SDL_HideWindow(r->window);
}

// Reports SDL's present state, not the visible record, so an iconified window can be "not shown"
// here while its record still says visible.
bool PlatformWindowShown(int window) {
  SDL_Window* w = sdlWindow(window);
  return w && (SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) != 0;
}

void PlatformWindowMinimize(int window) {
  if (SDL_Window* w = sdlWindow(window)) SDL_MinimizeWindow(w);
}

void PlatformWindowRestore(int window) {
  if (SDL_Window* w = sdlWindow(window)) SDL_RestoreWindow(w);
}

bool PlatformWindowMinimized(int window) {
  SDL_Window* w = sdlWindow(window);
  return w && (SDL_GetWindowFlags(w) & SDL_WINDOW_MINIMIZED) != 0;
}

bool PlatformWindowHasFocus(int window) {
  SDL_Window* w = sdlWindow(window);
  if (!w) return false;
  uint32_t f = SDL_GetWindowFlags(w);
  if (f & SDL_WINDOW_INPUT_FOCUS) return true;
  // For runs where nothing grants focus: with the setting on, any shown window that is not
  // minimised counts as focused, so several can be focused at once.
  return assumeActive() && (f & SDL_WINDOW_SHOWN) && !(f & SDL_WINDOW_MINIMIZED);
}

void PlatformWindowSetBordered(int window, bool bordered) {
  if (SDL_Window* w = sdlWindow(window)) SDL_SetWindowBordered(w, bordered ? SDL_TRUE : SDL_FALSE);
}

void PlatformWindowSetPosition(int window, int x, int y) {
  if (SDL_Window* w = sdlWindow(window)) SDL_SetWindowPosition(w, x, y);
}

void PlatformWindowSetClientSize(int window, int width, int height) {
  if (SDL_Window* w = sdlWindow(window)) SDL_SetWindowSize(w, width < 1 ? 1 : width, height < 1 ? 1 : height);
}

bool PlatformWindowGetRect(int window, PlatformRect& rect) {
  SDL_Window* w = sdlWindow(window);
  if (!w) return false;
  // Position and size are those of the client area, without the frame or title bar.
  SDL_GetWindowPosition(w, &rect.x, &rect.y);
  SDL_GetWindowSize(w, &rect.w, &rect.h);
  return true;
}

// For OpenGL windows this gives the size in pixels of the framebuffer, which on scaled displays
// may differ from the window size.
bool PlatformWindowGetDrawableSize(int window, int& width, int& height) {
  WindowRecord* r = findWindow(window);
  if (!r) return false;
  if (r->openGL) SDL_GL_GetDrawableSize(r->window, &width, &height);
  else SDL_GetWindowSize(r->window, &width, &height);
  return true;
}

int PlatformWindowMonitor(int window) {
  SDL_Window* w = sdlWindow(window);
  return w ? SDL_GetWindowDisplayIndex(w) : -1;
}

// The pixel count must match exactly: 4 by 3 needs 12 values. The pixels are copied, so the caller
// may drop its own; true means the picture was accepted and stored, not that it has reached the
// screen.
bool PlatformWindowSetPicture(int window, const std::vector<uint32_t>& pixels, int width, int height) {
  WindowRecord* r = findWindow(window);
  if (!r || r->openGL || width <= 0 || height <= 0) return false;
  if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) return false;
  r->picture = pixels;
  r->pictureWidth = width;
  r->pictureHeight = height;
  drawPicture(*r);
  return true;
}

void PlatformWindowSetDraggable(int window, bool on) {
  if (SDL_Window* w = sdlWindow(window)) SDL_SetWindowHitTest(w, on ? dragAnywhere : nullptr, nullptr);
}

// Lays the images out one after another as width, height, pixels, which is the _NET_WM_ICON
// layout. A 2 by 1 image becomes 2, 1, p0, p1. Images with a bad size or pixel count are skipped,
// because one wrong length would shift all that follow.
std::vector<uint32_t> PlatformIconProperty(const std::vector<PlatformIconImage>& images) {
  std::vector<uint32_t> values;
  for (const PlatformIconImage& image : images) {
    if (image.width <= 0 || image.height <= 0) continue;
    if (image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) continue;
    values.push_back(static_cast<uint32_t>(image.width));
    values.push_back(static_cast<uint32_t>(image.height));
    values.insert(values.end(), image.pixels.begin(), image.pixels.end());
  }
  return values;
}

bool PlatformWindowSetIcon(int window, const std::vector<PlatformIconImage>& images) {
  SDL_Window* w = sdlWindow(window);
  if (!w) return false;
  std::vector<uint32_t> values = PlatformIconProperty(images);
  if (values.empty()) return false;
  // The X route is tried first because it passes every usable size; SDL's own call below takes
  // just one image.
  if (PlatformX11SetIcon(w, values)) return true;
  // The fallback picks the largest area: 32 by 32 (1024) beats 16 by 16 (256), and on a tie the
  // earlier image stays. It applies the same validity test as PlatformIconProperty.
  const PlatformIconImage* largest = nullptr;
  for (const PlatformIconImage& image : images)
    if (image.width > 0 && image.height > 0 &&
        image.pixels.size() == static_cast<size_t>(image.width) * static_cast<size_t>(image.height) &&
        (!largest || image.width * image.height > largest->width * largest->height))
      largest = &image;
  if (!largest) return false;
  // SDL wants a writable pointer, so it gets a copy, which has to outlive the surface built on it.
  std::vector<uint32_t> pixels = largest->pixels;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), largest->width, largest->height, 32,
                                                            largest->width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return false;
  SDL_SetWindowIcon(w, surface);
  SDL_FreeSurface(surface);
  return true;
}

// Skips windows the program has hidden or never shown, so the hidden application window does not
// turn into an icon.
void PlatformAppMinimize() {
  for (auto& [id, r] : video.windows)
    if (r.visible && !(SDL_GetWindowFlags(r.window) & SDL_WINDOW_MINIMIZED)) SDL_MinimizeWindow(r.window);
}

void PlatformAppRestore() {
  for (auto& [id, r] : video.windows)
    if (r.visible && (SDL_GetWindowFlags(r.window) & SDL_WINDOW_MINIMIZED)) SDL_RestoreWindow(r.window);
}

// Goes through the driver; PlatformRealAppMinimized is the answer taken from SDL's windows. Other
// pairs below divide the work the same way, so code wanting SDL's own state calls the Real
// version.
bool PlatformAppMinimized() { return PlatformDriverGet().appMinimized(); }

// An iconified window is unmapped on X, so SDL reports it hidden as well as
// minimised: the program's own record of what it shows decides which windows
// count, the minimised flag whether each is iconic.
bool PlatformRealAppMinimized() {
  // With no visible window the program counts as not minimised. With two visible windows, one
  // iconic and one open, the open one decides and the result is false.
  bool anyVisible = false;
  for (auto& [id, r] : video.windows) {
    if (!r.visible) continue;
    anyVisible = true;
    if (!(SDL_GetWindowFlags(r.window) & SDL_WINDOW_MINIMIZED)) return false;
  }
  return anyVisible;
}

bool PlatformAppActive() { return PlatformDriverGet().appActive(); }

bool PlatformRealAppActive() {
  for (auto& [id, r] : video.windows)
    if (PlatformWindowHasFocus(id)) return true;
  return false;
}

// --- OpenGL ----------------------------------------------------------------

void PlatformGLSetPixelFormat(const PlatformPixelFormat& format) { video.pixelFormat = format; }

PlatformPixelFormat PlatformGLGetPixelFormat() { return video.pixelFormat; }

// The handle is simply the window's id, so nothing is acquired and PlatformWindowReleaseDC has
// nothing to give back.
intptr_t PlatformWindowGetDC(int window) { return findWindow(window) ? window : 0; }

int PlatformWindowReleaseDC(int, intptr_t) { return 1; }

// Failures found before SDL is asked set SDL's error themselves, so PlatformVideoErrorText works
// the same for either kind. On success SDL has also made the new context current.
int PlatformGLContextCreate(int window) {
  WindowRecord* r = findWindow(window);
  SDL_ClearError();
  if (!r) {
    SDL_SetError("Invalid window");
    return 0;
  }
  if (!r->openGL) {
    SDL_SetError("The window has no OpenGL pixel format");
    return 0;
  }
  SDL_GLContext c = SDL_GL_CreateContext(r->window);
  if (!c) return 0;
  // Done after the context exists, because the driver is only sure to be loaded by then.
  pinGLDriver();
  int id = video.nextContext++;
  video.contexts[id].context = c;
  return id;
}

bool PlatformGLMakeCurrent(int window, int context) {
  SDL_ClearError();
  SDL_Window* w = sdlWindow(window);
  // Context 0 releases the current context, and does so even for an unknown window, since SDL
  // accepts a null window along with a null context.
  if (context == 0) {
    return SDL_GL_MakeCurrent(w, nullptr) == 0;
  }
  auto it = video.contexts.find(context);
  if (!w || it == video.contexts.end()) {
    SDL_SetError("Invalid window or context");
    return false;
  }
  return SDL_GL_MakeCurrent(w, it->second.context) == 0;
}

bool PlatformGLContextDelete(int context) {
  SDL_ClearError();
  auto it = video.contexts.find(context);
  if (it == video.contexts.end()) {
    SDL_SetError("Invalid context");
    return false;
  }
  // Unbinds the context first so that it is not deleted while current on this thread.
  if (SDL_GL_GetCurrentContext() == it->second.context) SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
  SDL_GL_DeleteContext(it->second.context);
  video.contexts.erase(it);
  return true;
}

uintptr_t PlatformGLContextPointer(int context) {
  auto it = video.contexts.find(context);
  return it == video.contexts.end() ? 0 : reinterpret_cast<uintptr_t>(it->second.context);
}

int PlatformGLContextCount() { return static_cast<int>(video.contexts.size()); }

void PlatformGLSwap(int window) {
  // The figures are taken around the swap alone, so an unknown window neither swaps nor adds a
  // measurement.
  if (SDL_Window* w = sdlWindow(window)) {
    PlatformFrameFiguresSwapBegin();
    SDL_GL_SwapWindow(w);
    PlatformFrameFiguresSwapEnd();
  }
}

int PlatformGLSetSwapInterval(int interval) {
  SDL_ClearError();
  return SDL_GL_SetSwapInterval(interval) == 0 ? 0 : -1;
}

// --- monitors and modes ----------------------------------------------------

namespace {
// Returns 0 while video is off or after an SDL error. The range checks below then reject any
// monitor number, so they need no separate test for video being active.
int monitorCount() {
  if (!video.active) return 0;
  int n = SDL_GetNumVideoDisplays();
  return n < 0 ? 0 : n;
}
}  // namespace

int PlatformRealMonitorCount() { return monitorCount(); }
int PlatformMonitorCount() { return PlatformDriverGet().monitorCount(); }

bool PlatformRealMonitorHasDevice(int monitor) { return monitor >= 0 && monitor < monitorCount(); }
bool PlatformMonitorHasDevice(int monitor) { return PlatformDriverGet().monitorHasDevice(monitor); }

int PlatformMonitorPrimary() { return 0; }

// The rectangle is written only on success; a caller's earlier values survive a failure.
bool PlatformMonitorBounds(int monitor, PlatformRect& rect) {
  if (monitor < 0 || monitor >= monitorCount()) return false;
  SDL_Rect r;
  if (SDL_GetDisplayBounds(monitor, &r) != 0) return false;
  rect = {r.x, r.y, r.w, r.h};
  return true;
}

int PlatformMonitorModeCount(int monitor) {
  if (monitor < 0 || monitor >= monitorCount()) return 0;
  int n = SDL_GetNumDisplayModes(monitor);
  return n < 0 ? 0 : n;
}

bool PlatformMonitorMode(int monitor, int modeNumber, PlatformVideoMode& mode) {
  return PlatformDriverGet().monitorMode(monitor, modeNumber, mode);
}

bool PlatformRealMonitorMode(int monitor, int modeNumber, PlatformVideoMode& mode) {
  if (monitor < 0 || monitor >= monitorCount() || modeNumber < 0) return false;
  SDL_DisplayMode m;
  // The upper limit of modeNumber is left to SDL, which fails for a number beyond the list.
  if (SDL_GetDisplayMode(monitor, modeNumber, &m) != 0) return false;
  toMode(m, mode);
  return true;
}

bool PlatformMonitorDesktopMode(int monitor, PlatformVideoMode& mode) {
  return PlatformDriverGet().monitorDesktopMode(monitor, mode);
}

bool PlatformRealMonitorDesktopMode(int monitor, PlatformVideoMode& mode) {
  if (monitor < 0 || monitor >= monitorCount()) return false;
  SDL_DisplayMode m;
  if (SDL_GetDesktopDisplayMode(monitor, &m) != 0) return false;
  toMode(m, mode);
  return true;
}

int PlatformMonitorSetResolution(int monitor, int modeNumber) {
  return PlatformDriverGet().monitorSetResolution(monitor, modeNumber);
}

// Returns -2 when the monitor or mode does not exist, -1 when at least one window refused, and 0
// otherwise. A refusal does not stop the loop, so the remaining windows are still switched.
int PlatformRealMonitorSetResolution(int monitor, int modeNumber) {
  SDL_ClearError();
  if (monitor < 0 || monitor >= monitorCount()) return -2;
  SDL_DisplayMode m;
  if (SDL_GetDisplayMode(monitor, modeNumber, &m) != 0) return -2;
  m.refresh_rate = 0;  // the refresh rate is left to the system
  int result = 0;
  for (auto& [id, r] : video.windows) {
    // Only shown OpenGL windows on the chosen monitor go full screen; picture windows and the
    // application window stay as they are.
    if (!r.openGL || r.application) continue;
    if (!(SDL_GetWindowFlags(r.window) & SDL_WINDOW_SHOWN)) continue;
    if (SDL_GetWindowDisplayIndex(r.window) != monitor) continue;
    // The mode has to be set before going full screen, because SDL switches the monitor to the
    // mode stored with the window at that point.
    if (SDL_SetWindowDisplayMode(r.window, &m) != 0) result = -1;
    else if (SDL_SetWindowFullscreen(r.window, SDL_WINDOW_FULLSCREEN) != 0) result = -1;
  }
  return result;
}

int PlatformMonitorsRestoreDesktop() { return PlatformDriverGet().monitorsRestoreDesktop(); }

int PlatformRealMonitorsRestoreDesktop() {
  SDL_ClearError();
  int result = 0;
  for (auto& [id, r] : video.windows) {
    // SDL's desktop full-screen flag includes this bit, so both kinds of full screen are ended.
    // Leaving full screen lets SDL put the desktop mode back.
    if (!(SDL_GetWindowFlags(r.window) & SDL_WINDOW_FULLSCREEN)) continue;
    if (SDL_SetWindowFullscreen(r.window, 0) != 0) result = -1;
  }
  return result;
}

uint32_t PlatformDisplayChangedEventType() { return video.displayChangedType; }

// Accepts the present layout as known, so a change made up to now is not reported by the
// comparison in the next pump.
void PlatformDisplayBaselineRefresh() {
  if (video.active) video.baseline = snapshot();
}

// --- cursor, keep-awake, boxes ----------------------------------------------

void PlatformCursorShow(bool show) {
  if (video.active) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

// The old window is released first, so one window at most holds the mouse, and if the new clip
// fails the mouse ends up free. Window 0 means release only.
bool PlatformCursorClip(int window) {
  if (video.clippedWindow) {
    if (SDL_Window* old = sdlWindow(video.clippedWindow)) SDL_SetWindowMouseRect(old, nullptr);
    video.clippedWindow = 0;
  }
  if (window == 0) return true;
  SDL_Window* w = sdlWindow(window);
  if (!w) return false;
  // The rectangle is relative to the window, hence the origin 0, 0. Its size is read at the time
  // of the call and does not follow a later resize.
  SDL_Rect r{0, 0, 0, 0};
  SDL_GetWindowSize(w, &r.w, &r.h);
  if (SDL_SetWindowMouseRect(w, &r) != 0) return false;
  video.clippedWindow = window;
  return true;
}

void PlatformKeepAwake() { PlatformDriverGet().keepAwake(); }

void PlatformRealKeepAwake() {
  if (video.active && SDL_IsScreenSaverEnabled()) SDL_DisableScreenSaver();
}

bool PlatformMessageBoxInfo(const std::string& title, const std::string& text) {
  std::string answer;
  if (boxUnattended("info", title, text, answer)) return true;
  SDL_ClearError();
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), nullptr) == 0;
}

PlatformBoxAnswer PlatformMessageBoxYesNo(const std::string& title, const std::string& text) {
  std::string answer;
  // Only the exact answer "no" gives No; any other non-empty value, "No" included, gives Yes.
  if (boxUnattended("question", title, text, answer))
    return answer == "no" ? PlatformBoxAnswer::No : PlatformBoxAnswer::Yes;
  SDL_ClearError();
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
  };
  SDL_MessageBoxData data{};
  data.flags = SDL_MESSAGEBOX_INFORMATION;
  data.title = title.c_str();
  data.message = text.c_str();
  data.numbuttons = 2;
  data.buttons = buttons;
  int pressed = 0;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return PlatformBoxAnswer::NotShown;
  // Button ids decide, not their order. Closing the box without a button makes SDL report -1,
  // which counts as No; NotShown is kept for a box that could not be displayed.
  return pressed == 1 ? PlatformBoxAnswer::Yes : PlatformBoxAnswer::No;
}

// --- events ----------------------------------------------------------------

namespace {

// Kept outside VideoState, so listeners stay registered when video is shut down and started again.
PlatformListenerList<PlatformWindowEventHandler> windowListeners;

PlatformWindowEvent windowEventDecode(const SDL_Event& event) {
  PlatformWindowEvent e;
  if (event.type == SDL_QUIT) {
    e.kind = PlatformWindowEventKind::Quit;
  } else if (event.type == SDL_DISPLAYEVENT || (video.displayChangedType != 0 && event.type == video.displayChangedType)) {
    // Covers both SDL's own display events and the pump's synthetic one. The test for a non-zero
    // type matters before start-up, when no type has been registered.
    e.kind = PlatformWindowEventKind::DisplayChanged;
  } else if (event.type == SDL_WINDOWEVENT) {
    e.window = static_cast<int>(event.window.windowID);
    switch (event.window.event) {
      case SDL_WINDOWEVENT_CLOSE: e.kind = PlatformWindowEventKind::Close; break;
      case SDL_WINDOWEVENT_FOCUS_GAINED: e.kind = PlatformWindowEventKind::FocusGained; break;
      case SDL_WINDOWEVENT_FOCUS_LOST: e.kind = PlatformWindowEventKind::FocusLost; break;
      case SDL_WINDOWEVENT_MINIMIZED: e.kind = PlatformWindowEventKind::Minimized; break;
      case SDL_WINDOWEVENT_RESTORED: e.kind = PlatformWindowEventKind::Restored; break;
      default: break;
    }
  }
  return e;
}

// The platform's modules first, then the window-event listeners.
void dispatch(const SDL_Event& event) {
  PlatformEventDispatch(event);
  PlatformWindowEvent e = windowEventDecode(event);
  if (e.kind != PlatformWindowEventKind::None) windowListeners.handOut(e);
}

}  // namespace

int PlatformWindowEventHandlerAdd(PlatformWindowEventHandler handler, void* context) {
  return windowListeners.add(handler, context);
}

void PlatformWindowEventHandlerRemove(int id) { windowListeners.remove(id); }

// The frame steps and the gate run even while video is off; only SDL's queue and the monitor check
// depend on it. The gate comes before polling, so what it lets in is delivered in the same pump.
void PlatformEventsPump() {
  PlatformFrameFiguresPump();
  PlatformFixedTimeStep();
  PlatformFixedAudioStep();
  // The window with the lowest id is handed to the gate, or null when there is none.
  SDL_Window* any = video.windows.empty() ? nullptr : video.windows.begin()->second.window;
  PlatformFrameGatePass(video.active ? any : nullptr);
  if (!video.active) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) dispatch(event);
  std::vector<MonitorSnapshot> now = snapshot();
  if (!sameSnapshot(now, video.baseline)) {
    // Updated before the dispatch, so a listener that pumps events itself does not get the same
    // change reported again.
    video.baseline = now;
    SDL_Event changed{};
    changed.type = video.displayChangedType;
    // Handed out directly instead of through SDL's queue, so listeners hear of it in this pump,
    // after the events already waiting.
    dispatch(changed);
  }
}

void PlatformEventsWait(uint32_t ms) { PlatformDriverGet().eventsWait(ms); }

void PlatformRealEventsWait(uint32_t ms) {
  // Without video there is no event source to wait on, so the full time is slept; otherwise the
  // wait ends early when an event arrives, and the next pump fetches it.
  if (!video.active) {
    PlatformSleep(ms);
    return;
  }
  // SDL waits on the X connection itself; the event stays queued.
  SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
}

void PlatformYield() { sched_yield(); }

// Accepts backslash paths: "data\maps" becomes "data/maps". An empty name is refused. The working
// folder belongs to the whole process, so relative paths opened afterwards resolve from the new
// one.
bool PlatformChangeFolder(const std::string& folder) {
  std::string path;
  for (char c : folder) path += c == '\\' ? '/' : c;
  return !path.empty() && ::chdir(path.c_str()) == 0;
}
