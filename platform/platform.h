// The platform layer: the few operating-system services the framework needs,
// in one place, so that nothing above this folder includes a system header.
//
// The framework was designed around a desktop system whose file names use "\"
// and ignore letter case. Names inside the program keep "\"; this layer turns
// them into "/" at the system call and finds files whatever the case of each
// path component (the exact path first, then a case-blind match per folder).
// A file created for writing reuses an existing file whose name differs only
// in case, so a save never appears twice.
//
// Pieces:
//   - the process: the executable's path, its command-line parameters and the
//     termination signals (SIGINT, SIGTERM), which only set a flag that the
//     program's loop reads, so that a signal ends the game the orderly way;
//   - folders: per-user data, desktop and pictures from the XDG base
//     directories, and the version strings that name the data folder;
//   - time: a wrapping 32-bit millisecond tick from a monotonic clock, sleeps,
//     the local date and time, and the date and time texts of the log;
//   - files: whole-file operations, case-blind resolution and globbing, and
//     plain file handles for the buffered layers of the data-file module;
//   - libraries: the run-time library check, which maps the library names the
//     framework asks for to the Linux libraries and tries to load them;
//   - stand-ins that find nothing: the registry;
//   - replaying and measuring runs, for the test harness only: the sound
//     device of fixed-step time, the frame gate and the frame figures
//     (platformReplay.cpp).
//
// The system services below that tests stand in for (the parameters, the
// executable path, the folders, the version strings, the tick source, file
// writes) are reached through the platform driver (platformDriver.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// --- process ---------------------------------------------------------------

// Remembers argv; main() calls it first.
void PlatformInitProcess(int argc, char** argv);
// Full path of the running executable, with "/" separators.
std::string PlatformExePath();
// The command-line parameters after the executable name.
const std::vector<std::string>& PlatformParams();
std::string PlatformEnvGet(const std::string& name);

// Catches SIGINT and SIGTERM from now on (idempotent): the first one is
// remembered for the program to act on; a second while the first is pending
// or being acted on ends the process at once, as the signal would have.
void PlatformTerminationCatch();
// The signal caught (SIGINT or SIGTERM), 0 while none came.
int PlatformTerminationSignal();
// "SIGINT" or "SIGTERM" for those signals, "" for any other number.
std::string PlatformTerminationSignalName(int signal);

// --- folders ---------------------------------------------------------------

enum class PlatformFolder { LocalAppData, Desktop, Pictures };

// The folder with a trailing "/", or "" when it is unknown. With create set the
// folder is made when missing (the local application data folder).
std::string PlatformShellFolder(PlatformFolder which, bool create);
// "CompanyName" or "ProductName" of the executable's version information.
std::string PlatformVersionValue(const std::string& key);
// Registry values do not exist here: always "".
std::string PlatformRegistryValue(const std::string& root, const std::string& keyPath,
                                  const std::string& valueName);

// --- time ------------------------------------------------------------------

// Milliseconds from a monotonic clock, wrapping at 2^32.
uint32_t PlatformTickCount();
// Fixed-step time, for test runs that must replay the same way: with
// PALLWICK_TIME_STEP=<ms> (1 to 1000) in the environment the tick count
// starts at 0 and advances by that step at each pump of the window events
// (once per pass of the frame loop), and the local time stands at
// 2026-01-01 12:00:00 plus the ticks. Read once, at the first question.
// The sound device is then mixed by the same clock (platformReplay.cpp).
// The harness's frame gate, PALLWICK_FRAME_GATE=<folder>, which holds the
// program at frame numbers the harness names, is described there.
bool PlatformFixedTime();
// The step in ms, 0 without fixed time.
uint32_t PlatformFixedTimeStepMs();
// Advances the fixed clock by one step (nothing without fixed time).
void PlatformFixedTimeStep();
void PlatformSleep(uint32_t ms);
// The local date and time now, to the millisecond.
struct PlatformLocalTime {
  int year = 0, month = 0, day = 0;  // month 1 to 12, day 1 to 31
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};
PlatformLocalTime PlatformLocalTimeNow();
// The current local date and time, as the log's start line shows them.
std::string PlatformDateText();
std::string PlatformTimeText();
// Start-up marks, for measuring: with PALLWICK_STARTUP_MARKS=<file> in the
// environment each mark appends one line "<name> <realtime ns> <resident KB>"
// to that file (the wall clock, so that a script can compare it with the
// moment it started the program); without it a mark does nothing.
void PlatformStartupMark(const char* name);
// Text of the last system error (errno), without a trailing line end.
std::string PlatformLastErrorText();
int PlatformLastErrorCode();

// --- files -----------------------------------------------------------------

// Turns a program name ("Bin\Rooms\x.bmp") into the path of an existing file
// or folder, matching each component case-blind when the exact path is
// missing. Returns the converted name unchanged when nothing matches.
std::string PlatformResolvePath(const std::string& name);
// The path to create a file at: an existing file whose name differs only in
// case is reused, and the folders are matched case-blind.
std::string PlatformResolveForCreate(const std::string& name);

bool PlatformFileExists(const std::string& name);       // a regular file
bool PlatformDirectoryExists(const std::string& name);
bool PlatformCreateDirectory(const std::string& name);  // one level
bool PlatformDeleteFile(const std::string& name);
// One line on standard error, for failures the log may not be able to hold
// (the per-user folder or the log itself cannot be written).
void PlatformErrorLine(const std::string& text);
// Replaces target by source in one step.
bool PlatformRenameFile(const std::string& source, const std::string& target);

// Names (no folder) of the entries of a folder that match a pattern with "*"
// and "?", compared case-blind; directories only or files only.
std::vector<std::string> PlatformFindFiles(const std::string& folder, const std::string& pattern,
                                           bool directories);

// Plain file handles: -1 on failure.
int PlatformFileOpenRead(const std::string& name);
int PlatformFileCreate(const std::string& name);   // created or emptied, read and write
int PlatformFileOpenAppend(const std::string& name);  // created when missing
// Bytes read, 0 at the end, -1 on error.
int64_t PlatformFileRead(int fd, void* destination, int64_t count);
// Bytes written, -1 on error.
int64_t PlatformFileWrite(int fd, const void* source, int64_t count);
// Absolute seek; the new position or -1.
int64_t PlatformFileSeek(int fd, int64_t position);
int64_t PlatformFilePosition(int fd);
int64_t PlatformFileSize(int fd);
void PlatformFileClose(int fd);

// --- libraries -------------------------------------------------------------

// The Linux library that stands for a library the framework names
// ("openal32.dll" -> "libopenal.so.1"); the name itself when none is known.
std::string PlatformLibraryName(const std::string& name);
// True when the library the name stands for can be loaded.
bool PlatformLibraryAvailable(const std::string& name);
// Loads the library a name stands for; nullptr when it cannot be loaded.
void* PlatformLibraryLoad(const std::string& name);
// An entry point of a loaded library; nullptr when it is missing.
void* PlatformLibrarySymbol(void* library, const char* symbol);
void PlatformLibraryFree(void* library);
