// Render windows. See UntRender.h.
#include "UntRender.h"

#include <map>

#include "UntMain.h"
#include "fwkGraphics.h"
#include "fwkLog.h"
#include "fwkUtilities.h"

namespace {

struct renderForm {
  int monitor = 0;
  int32_t displayId = -1;
  int clientWidth = 0, clientHeight = 0;
  bool activated = false;
};

std::map<int, renderForm> forms;  // by window id

renderForm* findForm(int form) {
  auto it = forms.find(form);
  return it == forms.end() ? nullptr : &it->second;
}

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
  if (PlatformWindowGetRect(window, r)) {
    f.clientWidth = r.w;
    f.clientHeight = r.h;
  }
  forms[window] = f;
  return window;
}

void RenderFormDestroy(int form) {
  if (!findForm(form)) return;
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
  MainLauncherHide();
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
    MainAppAskToClose();
    return false;
  }
  return true;
}

void RenderFormSetDisplayId(int form, int32_t id) {
  renderForm* f = findForm(form);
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
