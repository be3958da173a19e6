// The fakes the tests share, each replacing entries of the platform driver
// (platformDriver.h) and nothing else: the command line, the executable path,
// the folders, the version strings, library names, the tick source, a write
// fault, fake monitors, fake
// windows with recorded cursor warps, and a joystick list. Each keeps the
// real entry for what it does not fake; PlatformDriverReset (TestFolder's
// end does it) undoes them all.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platformDriver.h"

void PlatformTestSetParams(const std::vector<std::string>& params);
// The termination signal the program sees as caught (0: none); -1 takes the
// real one again.
void PlatformTestSetTerminationSignal(int signal);
// "" takes the real path again.
void PlatformTestSetExePath(const std::string& path);
// Overrides one folder; "" makes it unknown. PlatformTestResetFolders undoes.
void PlatformTestSetFolder(PlatformFolder which, const std::string& path);
void PlatformTestResetFolders();
void PlatformTestSetVersionValue(const std::string& key, const std::string& value);
// The library searched and loaded for a framework name ("openal32.dll",
// "libvorbisfile.dll", ...), compared case-blind; an empty replacement
// removes it. PlatformTestResetLibraryNames removes them all.
void PlatformTestSetLibraryName(const std::string& name, const std::string& replacement);
void PlatformTestResetLibraryNames();
// A library stood in for a framework name, compared case-blind: it is found,
// it loads, and its entry points are the ones given by name (every other
// is missing). An empty list takes the name out again. Stand-ins come
// before renames.
void PlatformTestSetLibrary(const std::string& name, const std::map<std::string, void*>& entryPoints);
// Replaces the tick source; an empty function restores the clock.
void PlatformTestSetTickSource(std::function<uint32_t()> source);
// Makes the next PlatformFileWrite calls fail (ENOSPC) after the given number
// of bytes have been written in total (-1 turns the fault off).
void PlatformTestFailWritesAfter(int64_t bytes);

// Fake monitors: count, device, modes, the desktop mode and the answers of
// mode changes (as
// platformVideo.h gives them). An entry left empty answers "none" (0, false,
// -1), not the system; nullptr puts the system's monitors back.
struct PlatformFakeMonitors {
  std::function<int()> count;
  std::function<bool(int monitor)> device;
  std::function<bool(int monitor, int modeNumber, PlatformVideoMode& mode)> mode;
  std::function<bool(int monitor, PlatformVideoMode& mode)> desktopMode;
  std::function<int(int monitor, int modeNumber)> setResolution;
  std::function<int()> restoreDesktop;
};
void PlatformTestSetMonitors(const PlatformFakeMonitors* monitors);

// A fake application: whether it is minimised and active, the keep-awake
// nudge and the wait for the next window event (an empty one returns at
// once); nullptr puts the system's back.
struct PlatformFakeApplication {
  std::function<bool()> minimized;
  std::function<bool()> active;
  std::function<void()> keepAwake;
  std::function<void(uint32_t ms)> eventsWait;
};
void PlatformTestSetApplication(const PlatformFakeApplication* application);

// A fake window: its client rectangle in screen coordinates. Size and
// position queries answer from it and cursor warps into it are recorded.
void PlatformInputTestSetWindow(int window, const PlatformRect& rect);
// Replaces the joystick list; PlatformInputTestReset restores the system's.
void PlatformInputTestSetJoysticks(const std::vector<PlatformJoystickInfo>& joysticks);
// The last warp into a fake window (window 0 when none since the reset).
struct PlatformCursorWarp {
  int window = 0;
  int x = 0, y = 0;
};
PlatformCursorWarp PlatformInputTestLastWarp();
// Puts the system pointer at a screen position (as far as the platform's
// reading of it goes).
void PlatformInputTestSetCursor(int x, int y);
// Takes out the fake windows, the recorded warp, the fake cursor and the
// fake joysticks.
void PlatformInputTestReset();
