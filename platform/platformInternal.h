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

// The frame gate's view of the X connection that SDL runs on
// (platformReplayX11.cpp). Attach finds the connection through a window
// (false when there is no X window); Sync makes a round trip, after which
// every event the server made before it is in the client's queue; Queued
// counts the events waiting in that queue by kind without taking them.
struct PlatformX11Queued {
  int buttonDown = 0, buttonUp = 0, keyDown = 0, keyUp = 0, motion = 0, focus = 0, other = 0;
};
bool PlatformX11GateAttach(SDL_Window* window);
void PlatformX11GateSync();
PlatformX11Queued PlatformX11GateQueued();

// The harness's frame gate and the fixed-time sound device
// (platformReplay.cpp). The pump calls GatePass once per pass, after the
// fixed clock's step, with any SDL window of the program (nullptr before
// there is one); it returns when the frame may go on.
void PlatformFrameGatePass(SDL_Window* anyWindow);
// Under fixed time, the sound library's device calls are replaced so that
// the device is a loopback device mixed at each pump by the fixed clock's
// step (PlatformFixedAudioStep): a sound then ends at the same frame on
// every run. Any other symbol, or a library without loopback devices, is
// given as found.
void* PlatformFixedAudioSymbol(void* library, const char* symbol, void* found);
void PlatformFixedAudioStep();
// The frame figures of PALLWICK_FRAME_TIMES (platformReplay.cpp): a line at
// each pump, the swaps timed in between.
void PlatformFrameFiguresPump();
void PlatformFrameFiguresSwapBegin();
void PlatformFrameFiguresSwapEnd();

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
