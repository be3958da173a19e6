// UntRender: the render windows, one per rendering display of the game, and
// the display list {display id, form} that the launcher and the shell share.
//
// A render form is an OpenGL window that the launcher creates and registers
// with the display module. It sits on one monitor (an invalid index falls back
// to the primary, and the fallback is what is stored), switches between a
// centred dialog-style window of a given client size and a borderless window
// covering its monitor, hides the system cursor unless "-winmouse" is given,
// turns a user's close into a quit request while its display lives, and hides
// the launcher when it is first activated.
//
// Forms are named by their window's id. Placement is a pure function of the
// monitor rectangles, so it is tested without a window.
//
// The display list keeps the launcher's names (Main...), since the display
// module and the shell call them as the launcher's routines. It sits below
// both: the launcher registers what the list needs of it (the forms'
// caption and icon, hiding the launcher, a quit request and whether one was
// made, the mouse clip after a full-screen switch and the message pump) when
// it attaches its event listener, so nothing here calls up into the launcher.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platformVideo.h"

// Where a form goes: the window's client position and whether it has a frame.
struct renderPlacement {
  int x = 0, y = 0;
  bool bordered = true;
};

// Windowed: centred on the monitor, (monitor size - size) / 2 truncated toward
// zero, plus the monitor's origin. Full screen: the monitor's origin.
renderPlacement RenderFormPlace(const PlatformRect& monitor, bool fullscreen, int width, int height);
// The monitor a form may use: the index when valid, else the primary, with the
// error line of an invalid index.
int RenderFormMonitorChoose(int index, int monitorCount, int primary);

// A new, hidden form; 0 when no window could be made.
int RenderFormCreate(const std::string& caption);
void RenderFormDestroy(int form);
bool RenderFormExists(int form);
void RenderFormShow(int form);
// First activation: hides the launcher; activated := true.
void RenderFormActivate(int form);
bool RenderFormActivated(int form);
// True when the form may close; while its display lives the close is
// refused and a quit is requested instead.
bool RenderFormCloseQuery(int form);
void RenderFormSetDisplayId(int form, int32_t id);
int32_t RenderFormGetDisplayId(int form);
void RenderFormSetMonitor(int form, int index);
int RenderFormGetMonitor(int form);
void RenderFormSetResolution(int form, bool fullscreen, int width, int height);
void RenderFormSetFullscreen(int form);
void RenderFormSetWindowed(int form);
// The stored client size.
void RenderFormGetClientSize(int form, int& width, int& height);

// --- the display list ---------------------------------------------------------------

// What the display list asks of the launcher; an empty function does nothing
// (an empty caption names the forms "", an empty icon leaves the window
// system's own).
struct renderLauncherHooks {
  std::function<std::string()> caption;
  // The game's window icon, set on every form as it is made.
  std::function<const std::vector<PlatformIconImage>&()> icon;
  std::function<void()> hide;
  std::function<void()> askToClose;
  std::function<void()> mouseConstrain;
  std::function<void()> processMessages;
  std::function<bool()> closeRequested;
};
void RenderLauncherHooksSet(const renderLauncherHooks& hooks);
// Whether the launcher has been asked to close; false without the hook.
bool RenderLauncherCloseRequested();

struct renderDisplay {
  int32_t id = -1;
  int form = 0;
};
// The game's displays in the order they were added.
const std::vector<renderDisplay>& RenderDisplays();
void RenderDisplaysClear();
bool RenderDisplayIsForm(int window);
// Forgets the display of a form that was closed and destroys the form.
void RenderDisplayFormClosed(int form);

void MainDisplayGetDimensions(int32_t displayId, int32_t& width, int32_t& height);
int32_t MainThreadDisplayAdd(int32_t monitor, const std::string& name, bool createContext);
void MainThreadDisplayClose(int32_t displayId);
void MainThreadDisplayResize(int32_t displayId, int32_t width, int32_t height);
void MainThreadDisplaySetFullscreen(bool on);
void MainThreadMinimize();
// The launcher's message pump.
void MainFormProcessMessages();
int MainGetPrimaryMonitorId();
// The form (window id) of a display, 0 when none.
int MainDisplayForm(int32_t displayId);
