/*
 * Swaps single entries of the platform driver for fakes that tests control. Each setter edits a
 * copy of the driver in use and installs it again, so fakes of different kinds can be combined.
 * Folders, versions, libraries and windows are kept in maps that the installed functions read when
 * called, falling back to the real driver for anything not listed. Other fakes carry their values
 * inside the installed function.
 */
#include "platformFakes.h"

#include <cerrno>
#include <map>
#include <memory>

#include "fwkUtilities.h"

namespace {

std::map<PlatformFolder, std::string> folders;
std::map<std::string, std::string> versions;
std::map<std::string, std::string> libraries;  // by upper-cased name
std::map<int, PlatformRect> windows;
PlatformCursorWarp lastWarp;

// Replaces entries of the driver in use.
template <typename Change>
void change(Change edit) {
  PlatformDriver driver = PlatformDriverGet();
  edit(driver);
  PlatformDriverSet(driver);
}

// Fallbacks must go through this driver and not the one in use, or a fake would end up calling
// itself.
const PlatformDriver& real() { return PlatformDriverReal(); }

}  // namespace

void PlatformTestSetParams(const std::vector<std::string>& params) {
  change([&](PlatformDriver& d) {
    // The list is copied into the function and returned by reference from there. The spelled-out
    // return type matters: without it, the caller would get a copy instead of a reference.
    d.params = [params]() -> const std::vector<std::string>& { return params; };
  });
}

void PlatformTestSetTerminationSignal(int signal) {
  change([&](PlatformDriver& d) {
    // Only negative values restore the real entry; 0 is installed as a fake answer.
    if (signal < 0) d.terminationSignal = real().terminationSignal;
    else d.terminationSignal = [signal] { return signal; };
  });
}

void PlatformTestSetExePath(const std::string& path) {
  change([&](PlatformDriver& d) {
    if (path.empty()) d.exePath = real().exePath;
    else d.exePath = [path] { return path; };
  });
}

void PlatformTestSetFolder(PlatformFolder which, const std::string& path) {
  folders[which] = path;
  change([](PlatformDriver& d) {
    d.folder = [](PlatformFolder w) {
      auto found = folders.find(w);
      // An empty path is still a found entry, so it is returned as "" and does not fall back to
      // the real folder.
      return found != folders.end() ? found->second : real().folder(w);
    };
  });
}

void PlatformTestResetFolders() {
  folders.clear();
  change([](PlatformDriver& d) { d.folder = real().folder; });
}

void PlatformTestSetVersionValue(const std::string& key, const std::string& value) {
  versions[key] = value;
  change([](PlatformDriver& d) {
    d.versionValue = [](const std::string& k) {
      auto found = versions.find(k);
      return found != versions.end() ? found->second : real().versionValue(k);
    };
  });
}

namespace {

// The stand-in libraries by upper-cased name; a handle is the address of the
// entry-point list.
std::map<std::string, std::map<std::string, void*>> standIns;

// The address returned serves as the library handle. Map nodes do not move when other names are
// added or removed, so a handle stays good until its own name is erased.
std::map<std::string, void*>* standIn(const std::string& name) {
  auto found = standIns.find(UtilUpperCase(name));
  return found != standIns.end() ? &found->second : nullptr;
}

bool isStandIn(void* library) {
  for (auto& [name, entries] : standIns)
    if (library == &entries) return true;
  return false;
}

std::string renamed(const std::string& name) {
  auto found = libraries.find(UtilUpperCase(name));
  return found != libraries.end() ? found->second : name;
}

void installLibraries() {
  change([](PlatformDriver& d) {
    if (libraries.empty() && standIns.empty()) {
      d.libraryAvailable = real().libraryAvailable;
      d.libraryLoad = real().libraryLoad;
      d.librarySymbol = real().librarySymbol;
      d.libraryFree = real().libraryFree;
      return;
    }
    d.libraryAvailable = [](const std::string& n) { return standIn(n) || real().libraryAvailable(renamed(n)); };
    d.libraryLoad = [](const std::string& n) -> void* {
      if (auto* entries = standIn(n)) return entries;
      return real().libraryLoad(renamed(n));
    };
    d.librarySymbol = [](void* library, const char* symbol) -> void* {
      // This test has to come before the cast: a handle from the real driver does not point to a
      // map.
      if (!isStandIn(library)) return real().librarySymbol(library, symbol);
      auto* entries = static_cast<std::map<std::string, void*>*>(library);
      auto found = entries->find(symbol);
      return found != entries->end() ? found->second : nullptr;
    };
    d.libraryFree = [](void* library) {
      if (!isStandIn(library)) real().libraryFree(library);
    };
  });
}

}  // namespace

void PlatformTestSetLibraryName(const std::string& name, const std::string& replacement) {
  std::string key = UtilUpperCase(name);
  if (replacement.empty()) libraries.erase(key);
  else libraries[key] = replacement;
  installLibraries();
}

void PlatformTestResetLibraryNames() {
  libraries.clear();
  installLibraries();
}

void PlatformTestSetLibrary(const std::string& name, const std::map<std::string, void*>& entryPoints) {
  // Setting a name again assigns into the same map node, so handles already given out see the new
  // entry points.
  if (entryPoints.empty()) standIns.erase(UtilUpperCase(name));
  else standIns[UtilUpperCase(name)] = entryPoints;
  installLibraries();
}

void PlatformTestSetTickSource(std::function<uint32_t()> source) {
  change([&](PlatformDriver& d) { d.tickCount = source ? std::move(source) : real().tickCount; });
}

void PlatformTestFailWritesAfter(int64_t bytes) {
  change([&](PlatformDriver& d) {
    if (bytes < 0) {
      d.fileWrite = real().fileWrite;
      return;
    }
    // The budget is shared because the driver and its functions get copied; every copy must count
    // down the same number.
    auto budget = std::make_shared<int64_t>(bytes);
    d.fileWrite = [budget](int fd, const void* source, int64_t count) -> int64_t {
      // A write that does not fit fails as a whole and uses up the rest. With 10 bytes allowed, a
      // write of 6 passes and a second 6 fails, and then even 1 byte fails although 4 were left.
      if (*budget < count) {
        *budget = 0;
        errno = ENOSPC;
        return -1;
      }
      *budget -= count;
      return real().fileWrite(fd, source, count);
    };
  });
}

void PlatformTestSetMonitors(const PlatformFakeMonitors* monitors) {
  change([&](PlatformDriver& d) {
    if (!monitors) {
      d.monitorCount = real().monitorCount;
      d.monitorHasDevice = real().monitorHasDevice;
      d.monitorMode = real().monitorMode;
      d.monitorDesktopMode = real().monitorDesktopMode;
      d.monitorSetResolution = real().monitorSetResolution;
      d.monitorsRestoreDesktop = real().monitorsRestoreDesktop;
      return;
    }
    const PlatformFakeMonitors& m = *monitors;
    // The functions are copied into the driver, so the caller's struct need not outlive this call.
    d.monitorCount = m.count ? m.count : [] { return 0; };
    d.monitorHasDevice = m.device ? m.device : [](int) { return false; };
    d.monitorMode = m.mode ? m.mode : [](int, int, PlatformVideoMode&) { return false; };
    d.monitorDesktopMode = m.desktopMode ? m.desktopMode : [](int, PlatformVideoMode&) { return false; };
    d.monitorSetResolution = m.setResolution ? m.setResolution : [](int, int) { return -1; };
    d.monitorsRestoreDesktop = m.restoreDesktop ? m.restoreDesktop : [] { return -1; };
  });
}

void PlatformTestSetApplication(const PlatformFakeApplication* application) {
  change([&](PlatformDriver& d) {
    d.appMinimized = application && application->minimized ? application->minimized : real().appMinimized;
    d.appActive = application && application->active ? application->active : real().appActive;
    d.keepAwake = application && application->keepAwake ? application->keepAwake : real().keepAwake;
    // An empty wait differs from the other empty entries: it becomes a wait that returns at once,
    // while those keep the real behaviour.
    if (!application) d.eventsWait = real().eventsWait;
    else if (application->eventsWait) d.eventsWait = application->eventsWait;
    else d.eventsWait = [](uint32_t) {};
  });
}

void PlatformInputTestSetWindow(int window, const PlatformRect& rect) {
  windows[window] = rect;
  change([](PlatformDriver& d) {
    d.windowScreenRect = [](int w, PlatformRect& r) {
      auto found = windows.find(w);
      if (found == windows.end()) return real().windowScreenRect(w, r);
      r = found->second;
      return true;
    };
    d.cursorSetInWindow = [](int w, int x, int y) {
      // Warps into a fake window are recorded and never move the real pointer; other windows get
      // the real call and leave the record alone.
      if (windows.count(w)) lastWarp = {w, x, y};
      else real().cursorSetInWindow(w, x, y);
    };
  });
}

void PlatformInputTestSetJoysticks(const std::vector<PlatformJoystickInfo>& joysticks) {
  change([&](PlatformDriver& d) { d.joysticks = [joysticks] { return joysticks; }; });
}

PlatformCursorWarp PlatformInputTestLastWarp() { return lastWarp; }

void PlatformInputTestSetCursor(int x, int y) {
  change([&](PlatformDriver& d) {
    d.cursorScreenPosition = [x, y](int& cx, int& cy) {
      cx = x;
      cy = y;
      return true;
    };
  });
}

void PlatformInputTestReset() {
  windows.clear();
  lastWarp = PlatformCursorWarp{};
  change([](PlatformDriver& d) {
    d.windowScreenRect = real().windowScreenRect;
    d.cursorSetInWindow = real().cursorSetInWindow;
    d.cursorScreenPosition = real().cursorScreenPosition;
    d.joysticks = real().joysticks;
  });
}
