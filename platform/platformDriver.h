// platformDriver: the system services that the platform's routines stand on
// and that tests stand in for, behind one table of functions.
//
// The real driver reaches the system (the process's command line, its
// termination signals and its executable, the XDG folders, the version strings built in, the run-time
// loader, the monotonic clock, file writes, window rectangles and cursor
// warps, the joystick list, whether the application is minimised or active,
// keeping the machine awake, the monitors' modes and mode changes).
// Every platform routine that needs one of these asks the current driver.
// A test takes the current table (PlatformDriverGet), replaces the entries
// it fakes, possibly calling the real ones (PlatformDriverReal) for what it
// does not, and installs the copy (PlatformDriverSet); PlatformDriverReset
// puts the real driver back. The fakes the tests share are built on this in
// tests/support (platformFakes.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform.h"
#include "platformInput.h"
#include "platformVideo.h"

struct PlatformDriver {
  // --- process
  // The command-line parameters after the executable name.
  std::function<const std::vector<std::string>&()> params;
  // The termination signal caught (SIGINT, SIGTERM), 0 while none came.
  std::function<int()> terminationSignal;
  // Full path of the running executable, "/" separators; "" when unknown.
  std::function<std::string()> exePath;
  // A folder as the system names it, before the platform adds the trailing
  // "/" and makes it; "" when unknown.
  std::function<std::string(PlatformFolder which)> folder;
  // "CompanyName", "ProductName" of the executable's version information.
  std::function<std::string(const std::string& key)> versionValue;
  // --- libraries
  // Whether the library a framework name stands for ("openal32.dll") can be
  // loaded, and loading it (nullptr when it cannot be).
  std::function<bool(const std::string& name)> libraryAvailable;
  std::function<void*(const std::string& name)> libraryLoad;
  // An entry point of a loaded library (nullptr when missing), and freeing it.
  std::function<void*(void* library, const char* symbol)> librarySymbol;
  std::function<void(void* library)> libraryFree;
  // --- time
  // Milliseconds, wrapping at 2^32.
  std::function<uint32_t()> tickCount;
  // --- files
  // Writes all bytes; the count written, or -1 with errno set.
  std::function<int64_t(int fd, const void* source, int64_t count)> fileWrite;
  // --- windows and input
  // A window's client rectangle in screen coordinates; false when unknown.
  std::function<bool(int window, PlatformRect& rect)> windowScreenRect;
  // Puts the cursor at a client point of the window.
  std::function<void(int window, int x, int y)> cursorSetInWindow;
  // The cursor's position on the screen; false when it cannot be read.
  std::function<bool(int& x, int& y)> cursorScreenPosition;
  // The joysticks that can be opened now, in the system's device order.
  std::function<std::vector<PlatformJoystickInfo>()> joysticks;
  // --- the application (platformVideo.h tells what each answers)
  std::function<bool()> appMinimized;
  std::function<bool()> appActive;
  std::function<void()> keepAwake;
  // Waits for the next window-system event, at most the given ms.
  std::function<void(uint32_t ms)> eventsWait;
  // --- monitors (platformVideo.h tells what each answers)
  std::function<int()> monitorCount;
  std::function<bool(int monitor)> monitorHasDevice;
  std::function<bool(int monitor, int modeNumber, PlatformVideoMode& mode)> monitorMode;
  std::function<bool(int monitor, PlatformVideoMode& mode)> monitorDesktopMode;
  std::function<int(int monitor, int modeNumber)> monitorSetResolution;
  std::function<int()> monitorsRestoreDesktop;
};

// The driver in use.
const PlatformDriver& PlatformDriverGet();
// The driver that reaches the system.
const PlatformDriver& PlatformDriverReal();
// Installs a driver; an empty entry takes the real one's.
void PlatformDriverSet(const PlatformDriver& driver);
void PlatformDriverReset();
