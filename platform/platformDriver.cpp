// The driver table and the real driver, assembled from the entries that
// platform.cpp and platformInput.cpp implement over the system.
#include "platformDriver.h"

#include "platformInternal.h"

namespace {

// Every entry of the table has to be assigned here: one left out stays an empty std::function, the
// fill in PlatformDriverSet would copy that emptiness, and calling it throws
// std::bad_function_call.
PlatformDriver realDriver() {
  PlatformDriver d;
  d.params = PlatformRealParams;
  d.terminationSignal = PlatformRealTerminationSignal;
  d.exePath = PlatformRealExePath;
  d.folder = PlatformRealFolder;
  d.versionValue = PlatformRealVersionValue;
  d.libraryAvailable = PlatformRealLibraryAvailable;
  d.libraryLoad = PlatformRealLibraryLoad;
  d.librarySymbol = PlatformRealLibrarySymbol;
  d.libraryFree = PlatformRealLibraryFree;
  d.tickCount = PlatformRealTickCount;
  d.fileWrite = PlatformRealFileWrite;
  d.windowScreenRect = PlatformRealWindowScreenRect;
  d.cursorSetInWindow = PlatformRealCursorSetInWindow;
  d.cursorScreenPosition = PlatformRealCursorScreenPosition;
  d.joysticks = PlatformRealJoysticks;
  d.appMinimized = PlatformRealAppMinimized;
  d.appActive = PlatformRealAppActive;
  d.keepAwake = PlatformRealKeepAwake;
  d.eventsWait = PlatformRealEventsWait;
  d.monitorCount = PlatformRealMonitorCount;
  d.monitorHasDevice = PlatformRealMonitorHasDevice;
  d.monitorMode = PlatformRealMonitorMode;
  d.monitorDesktopMode = PlatformRealMonitorDesktopMode;
  d.monitorSetResolution = PlatformRealMonitorSetResolution;
  d.monitorsRestoreDesktop = PlatformRealMonitorsRestoreDesktop;
  return d;
}

// The table in use, built from the real entries on the first call, so it is ready even for code
// that runs during static initialisation.
PlatformDriver& current() {
  static PlatformDriver driver = realDriver();
  return driver;
}

// Both arguments must have the same std::function type, so pairing entries of different signatures
// does not compile; entries with equal signatures, such as appMinimized and appActive, could be
// swapped unnoticed.
template <typename Entry>
void fill(Entry& entry, const Entry& real) {
  if (!entry) entry = real;
}

}  // namespace

// The reference is to the live table, so it shows later installs too; copy it to keep the present
// entries.
const PlatformDriver& PlatformDriverGet() { return current(); }

// A table separate from the one in use, so a fake can call the real entry through it without
// reaching itself again.
const PlatformDriver& PlatformDriverReal() {
  static const PlatformDriver real = realDriver();
  return real;
}

// Gaps are filled from the real driver, not from the one installed before: after a table faking
// fileWrite, installing one with only tickCount set makes fileWrite real again.
void PlatformDriverSet(const PlatformDriver& driver) {
  PlatformDriver d = driver;
  const PlatformDriver& real = PlatformDriverReal();
  fill(d.params, real.params);
  fill(d.terminationSignal, real.terminationSignal);
  fill(d.exePath, real.exePath);
  fill(d.folder, real.folder);
  fill(d.versionValue, real.versionValue);
  fill(d.libraryAvailable, real.libraryAvailable);
  fill(d.libraryLoad, real.libraryLoad);
  fill(d.librarySymbol, real.librarySymbol);
  fill(d.libraryFree, real.libraryFree);
  fill(d.tickCount, real.tickCount);
  fill(d.fileWrite, real.fileWrite);
  fill(d.windowScreenRect, real.windowScreenRect);
  fill(d.cursorSetInWindow, real.cursorSetInWindow);
  fill(d.cursorScreenPosition, real.cursorScreenPosition);
  fill(d.joysticks, real.joysticks);
  fill(d.appMinimized, real.appMinimized);
  fill(d.appActive, real.appActive);
  fill(d.keepAwake, real.keepAwake);
  fill(d.eventsWait, real.eventsWait);
  fill(d.monitorCount, real.monitorCount);
  fill(d.monitorHasDevice, real.monitorHasDevice);
  fill(d.monitorMode, real.monitorMode);
  fill(d.monitorDesktopMode, real.monitorDesktopMode);
  fill(d.monitorSetResolution, real.monitorSetResolution);
  fill(d.monitorsRestoreDesktop, real.monitorsRestoreDesktop);
  // Assigned only once complete, so the table in use never holds a half-filled mix.
  current() = d;
}

void PlatformDriverReset() { current() = PlatformDriverReal(); }
