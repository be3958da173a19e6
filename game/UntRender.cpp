// Render windows. See UntRender.h.
#include "UntRender.h"

#include <map>

#include "fwkGraphics.h"
#include "fwkInput.h"
#include "fwkLog.h"
#include "fwkUtilities.h"

namespace {

// The record kept for one window. The client size is the one last asked for through
// RenderFormSetResolution, not one read back later, and displayId stays -1 until the display
// module has given the form an id.
struct renderForm {
  int monitor = 0;
  int32_t displayId = -1;
  int clientWidth = 0, clientHeight = 0;
  bool activated = false;
};

std::map<int, renderForm> forms;  // by window id
std::vector<renderDisplay> displays;
renderLauncherHooks launcher;

// Calling an empty std::function throws std::bad_function_call, so hooks go through this test.
// Before the launcher has registered its hooks, each such call simply does nothing.
void call(const std::function<void()>& hook) {
  if (hook) hook();
}

// The pointer goes into the displays vector, so it must not be kept across an add or a close,
// which may move or replace the entries.
renderDisplay* findEntry(int32_t id) {
  for (renderDisplay& e : displays)
    if (e.id == id) return &e;
  return nullptr;
}

renderForm* findForm(int form) {
  auto it = forms.find(form);
  return it == forms.end() ? nullptr : &it->second;
}

// A monitor whose bounds cannot be read counts as an empty rectangle at 0,0. A windowed form of
// 800 x 600 would then be placed at -400,-300.
PlatformRect monitorRect(int monitor) {
  PlatformRect r;
  if (!PlatformMonitorBounds(monitor, r)) r = {0, 0, 0, 0};
  return r;
}

}  // namespace

renderPlacement RenderFormPlace(const PlatformRect& monitor, bool fullscreen, int width, int height) {
  renderPlacement p;
  if (fullscreen) {
    p.bordered = false;
    p.x = monitor.x;
    p.y = monitor.y;
  } else {
    p.bordered = true;
    // For a 1920 wide monitor whose origin is x = 1920, a 1280 wide window goes to (1920 - 1280) /
    // 2 + 1920 = 2240.
    p.x = (monitor.w - width) / 2 + monitor.x;
    p.y = (monitor.h - height) / 2 + monitor.y;
  }
  return p;
}

int RenderFormMonitorChoose(int index, int monitorCount, int primary) {
  if (index >= 0 && index < monitorCount) return index;
  LogError("renderForm.SetMonitor - Invalid monitor ID \"" + std::to_string(index) +
           "\".  Defaulting to primary monitor.");
  return primary;
}

int RenderFormCreate(const std::string& caption) {
  // Centred on the screen, as the launcher is; the launcher then moves it
  // onto its monitor and gives it its size.
  int window = PlatformWindowCreate(caption, PlatformWindowCentred, PlatformWindowCentred, 1280, 720,
                                    PlatformWindowOpenGL | PlatformWindowHidden);
  if (!window) return 0;
  renderForm f;
  if (!UtilParamExists("-winmouse")) PlatformCursorShow(false);
  f.monitor = MainGetPrimaryMonitorId();
  f.displayId = -1;
  PlatformRect r;
  // The size is read back because the window system may give another one than the 1280 x 720 asked
  // for; if the query fails, the stored size stays 0 x 0.
  if (PlatformWindowGetRect(window, r)) {
    f.clientWidth = r.w;
    f.clientHeight = r.h;
  }
  forms[window] = f;
  return window;
}

void RenderFormDestroy(int form) {
  if (!findForm(form)) return;
  // The record goes before the window does, so a lookup made while the window is being destroyed
  // already finds no form. An unknown id has returned above, which makes a second destroy
  // harmless.
  forms.erase(form);
  PlatformWindowDestroy(form);
}

bool RenderFormExists(int form) { return findForm(form) != nullptr; }

void RenderFormShow(int form) {
  if (findForm(form)) PlatformWindowShow(form);
}

void RenderFormActivate(int form) {
  renderForm* f = findForm(form);
  if (!f) return;
  // The hide hook runs on every call, not just the first, so it has to bear being repeated.
  call(launcher.hide);
  f->activated = true;
}

bool RenderFormActivated(int form) {
  renderForm* f = findForm(form);
  return f && f->activated;
}

bool RenderFormCloseQuery(int form) {
  renderForm* f = findForm(form);
  if (!f) return true;
  if (GraphicsDisplayExists(f->displayId)) {
    call(launcher.askToClose);
    return false;
  }
  return true;
}

void RenderFormSetDisplayId(int form, int32_t id) {
  renderForm* f = findForm(form);
  // The id can be set once: after a value other than -1 is stored, later calls change nothing.
  if (f && f->displayId == -1) f->displayId = id;
}

int32_t RenderFormGetDisplayId(int form) {
  renderForm* f = findForm(form);
  return f ? f->displayId : -1;
}

void RenderFormSetMonitor(int form, int index) {
  renderForm* f = findForm(form);
  if (!f) return;
  index = RenderFormMonitorChoose(index, PlatformMonitorCount(), MainGetPrimaryMonitorId());
  f->monitor = index;
  // The form keeps its place relative to the first monitor's origin.
  PlatformRect target = monitorRect(index);
  // The window's offset from monitor 0 is carried over to the target. A window at 320,180 with
  // monitor 0 at 0,0 and the target at 1920,0 moves to 2240,180.
  PlatformRect first = monitorRect(0);
  PlatformRect window;
  if (!PlatformWindowGetRect(form, window)) return;
  PlatformWindowSetPosition(form, target.x + window.x - first.x, target.y + window.y - first.y);
}

int RenderFormGetMonitor(int form) {
  renderForm* f = findForm(form);
  return f ? f->monitor : -1;
}

void RenderFormSetResolution(int form, bool fullscreen, int width, int height) {
  renderForm* f = findForm(form);
  if (!f) return;
  renderPlacement p = RenderFormPlace(monitorRect(f->monitor), fullscreen, width, height);
  // The frame is changed first, then the size, then the position, so the placement worked out
  // above is applied last, to a window that already has its final style and size.
  PlatformWindowSetBordered(form, p.bordered);
  PlatformWindowSetClientSize(form, width, height);
  PlatformWindowSetPosition(form, p.x, p.y);
  f->clientWidth = width;
  f->clientHeight = height;
}

void RenderFormSetFullscreen(int form) {
  renderForm* f = findForm(form);
  if (!f) return;
  PlatformRect m = monitorRect(f->monitor);
  RenderFormSetResolution(form, true, m.w, m.h);
}

void RenderFormSetWindowed(int form) {
  renderForm* f = findForm(form);
  if (!f) return;
  RenderFormSetResolution(form, false, f->clientWidth, f->clientHeight);
}

void RenderFormGetClientSize(int form, int& width, int& height) {
  renderForm* f = findForm(form);
  width = f ? f->clientWidth : 0;
  height = f ? f->clientHeight : 0;
}

// --- the display list ---------------------------------------------------------------

void RenderLauncherHooksSet(const renderLauncherHooks& hooks) { launcher = hooks; }

bool RenderLauncherCloseRequested() { return launcher.closeRequested && launcher.closeRequested(); }

const std::vector<renderDisplay>& RenderDisplays() { return displays; }

void RenderDisplaysClear() { displays.clear(); }

bool RenderDisplayIsForm(int window) {
  for (const renderDisplay& e : displays)
    if (e.form == window) return true;
  return false;
}

void RenderDisplayFormClosed(int form) {
  std::erase_if(displays, [&](const renderDisplay& d) { return d.form == form; });
  RenderFormDestroy(form);
}

void MainDisplayGetDimensions(int32_t displayId, int32_t& width, int32_t& height) {
  // Both start at 1 and are held at 1 or more, so a caller can divide by them for an unknown
  // display, a failed query or a window without area: 0 x 720 is reported as 1 x 720.
  width = 1;
  height = 1;
  renderDisplay* e = findEntry(displayId);
  if (!e) return;
  int w = 0, h = 0;
  if (PlatformWindowGetDrawableSize(e->form, w, h)) {
    width = w < 1 ? 1 : w;
    height = h < 1 ? 1 : h;
  }
}

int32_t MainThreadDisplayAdd(int32_t monitor, const std::string& name, bool createContext) {
  int form = RenderFormCreate(launcher.caption ? launcher.caption() : std::string());
  if (!form) {
    LogError("MainThreadDisplayAdd - Unable to create the render window: " + PlatformVideoErrorText());
    return -1;
  }
  // The entry is listed before its display id is known, so RenderDisplayIsForm already recognises
  // the window while it is shown and registered. The id is filled in through back() below, which
  // relies on this entry still being the last one.
  displays.push_back({-1, form});
  if (launcher.icon) {
    const std::vector<PlatformIconImage>& icon = launcher.icon();
    if (!icon.empty()) PlatformWindowSetIcon(form, icon);
  }
  RenderFormShow(form);
  RenderFormSetMonitor(form, monitor);
  if (GraphicsFullscreenGet()) RenderFormSetFullscreen(form);
  // The form's monitor: an invalid index has already fallen back to the primary.
  int32_t id = GraphicsDisplayAdd(form, name, RenderFormGetMonitor(form));
  displays.back().id = id;
  RenderFormSetDisplayId(form, id);
  if (id != -1 && createContext && !GraphicsDisplayCreateRC(id)) {
    // A display without a context is no display.
    MainThreadDisplayClose(id);
    return -1;
  }
  return id;
}

void MainThreadDisplayClose(int32_t displayId) {
  // The display module lets go of the display while its window still exists; the form is destroyed
  // afterwards. The remaining entries are gathered in a second list, so displays is not altered
  // while the loop walks it.
  GraphicsDisplayClose(displayId);
  std::vector<renderDisplay> keep;
  for (const renderDisplay& e : displays) {
    if (e.id == displayId) RenderFormDestroy(e.form);
    else keep.push_back(e);
  }
  displays = keep;
}

void MainThreadDisplayResize(int32_t displayId, int32_t width, int32_t height) {
  for (const renderDisplay& e : displays)
    if (e.id == displayId) RenderFormSetResolution(e.form, false, width, height);
}

void MainThreadDisplaySetFullscreen(bool on) {
  for (const renderDisplay& e : displays) {
    if (on) RenderFormSetFullscreen(e.form);
    else RenderFormSetWindowed(e.form);
    // The window keeps its id through a restyle; it is registered again all
    // the same.
    GraphicsDisplaySetWindow(e.id, e.form);
    InputDisplaySetWindow(e.id, e.form);
  }
  // This comes after the loop, when the windows have their new sizes and the launcher can clip the
  // mouse to them.
  call(launcher.mouseConstrain);
}

void MainThreadMinimize() { PlatformAppMinimize(); }

void MainFormProcessMessages() { call(launcher.processMessages); }

int MainGetPrimaryMonitorId() { return PlatformMonitorPrimary(); }

// 0 can stand for no window because RenderFormCreate treats an id of 0 as failure.
int MainDisplayForm(int32_t displayId) {
  renderDisplay* e = findEntry(displayId);
  return e ? e->form : 0;
}
