// The real driver's entries (platformDriver.h), implemented over the system
// by platform.cpp and platformInput.cpp. Only the platform includes this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform.h"
#include "platformInput.h"
#include "platformVideo.h"

struct SDL_Window;

// Sets the _NET_WM_ICON property of an X window to the values given
// (PlatformIconProperty); false when the window is no X window.
bool PlatformX11SetIcon(SDL_Window* window, const std::vector<uint32_t>& values);

const std::vector<std::string>& PlatformRealParams();
int PlatformRealTerminationSignal();
std::string PlatformRealExePath();
std::string PlatformRealFolder(PlatformFolder which);
std::string PlatformRealVersionValue(const std::string& key);
bool PlatformRealLibraryAvailable(const std::string& name);
void* PlatformRealLibraryLoad(const std::string& name);
void* PlatformRealLibrarySymbol(void* library, const char* symbol);
void PlatformRealLibraryFree(void* library);
uint32_t PlatformRealTickCount();
int64_t PlatformRealFileWrite(int fd, const void* source, int64_t count);
bool PlatformRealWindowScreenRect(int window, PlatformRect& rect);
void PlatformRealCursorSetInWindow(int window, int x, int y);
std::vector<PlatformJoystickInfo> PlatformRealJoysticks();
bool PlatformRealAppMinimized();
bool PlatformRealAppActive();
void PlatformRealKeepAwake();
void PlatformRealEventsWait(uint32_t ms);
bool PlatformRealCursorScreenPosition(int& x, int& y);
int PlatformRealMonitorCount();
bool PlatformRealMonitorHasDevice(int monitor);
bool PlatformRealMonitorMode(int monitor, int modeNumber, PlatformVideoMode& mode);
bool PlatformRealMonitorDesktopMode(int monitor, PlatformVideoMode& mode);
int PlatformRealMonitorSetResolution(int monitor, int modeNumber);
int PlatformRealMonitorsRestoreDesktop();
