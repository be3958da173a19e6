// Process, folders, time, files and libraries over POSIX and the XDG base
// directories. See platform.h for what each piece stands in for.
#include "platform.h"

#include "platformDriver.h"
#include "platformInternal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#ifndef PALLWICK_COMPANY_NAME
#define PALLWICK_COMPANY_NAME ""
#endif
#ifndef PALLWICK_PRODUCT_NAME
#define PALLWICK_PRODUCT_NAME "Pallwick"
#endif

namespace {

std::vector<std::string> params;
int lastError = 0;
// Written by the signal handler, read by the loop.
volatile std::sig_atomic_t terminationSignal = 0;
bool terminationCaught = false;

constexpr int terminationSignals[] = {SIGINT, SIGTERM};

void onTerminationSignal(int signal) {
  if (terminationSignal == 0) {
    terminationSignal = signal;
    return;
  }
  // The orderly end is already on its way and the user insists.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

int rememberError() {
  lastError = errno;
  return -1;
}

std::string toSlashes(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    char d = c == '\\' ? '/' : c;
    // Folders joined from "dir/" and "\sub" give doubled separators; one is enough.
    if (d == '/' && !out.empty() && out.back() == '/' && out.size() > 1) continue;
    out += d;
  }
  return out;
}

bool pathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// --- case-blind lookup ---------------------------------------------------------
//
// A name is found when any case spelling of its path exists. Each folder on
// the way is read once into an index of its names by their upper-cased
// spelling, kept while the folder's change time says its entries are the
// same, so a lookup that misses costs a stat per folder, not a listing.
// Where several spellings match, the exact one is tried first, then the
// others in byte order, each followed down to the end of the path: folders
// that differ only in case ("Bin" and "BIN") do not hide each other's files,
// and the result never depends on the order of a directory listing.

bool sameFolded(const char* a, const std::string& b) {
  return ::strcasecmp(a, b.c_str()) == 0;
}

std::string folded(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

struct folderIndex {
  dev_t device = 0;
  ino_t inode = 0;
  timespec changed{};
  // A folder changed within the last moments may change again inside the
  // same tick of the file system's clock: its index is not trusted then.
  bool racy = true;
  std::map<std::string, std::vector<std::string>> names;  // upper-cased -> spellings, sorted
};

constexpr size_t folderIndexLimit = 4096;
std::map<std::string, folderIndex> folderIndexes;

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Whether a folder changed so recently that a further change could still
// fall into the same tick of its file system's clock, leaving its change time
// as it is: 20 ms covers the kernel's coarse clock; FAT volumes keep times in
// steps of two seconds.
bool changedRecently(const std::string& path, const timespec& changed) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  int64_t age = (static_cast<int64_t>(now.tv_sec) - changed.tv_sec) * 1000000000 + (now.tv_nsec - changed.tv_nsec);
  int64_t tick = 20000000;
  struct statfs volume;
  if (::statfs(path.c_str(), &volume) == 0 &&
      (volume.f_type == 0x4d44 /* FAT */ || volume.f_type == 0x2011bab0 /* exFAT */))
    tick = 2000000000;
  return age < 2 * tick;
}

// The spellings in folder that match want case-blind, sorted; null when the
// folder cannot be read or holds none.
const std::vector<std::string>* folderSpellings(const std::string& folder, const std::string& want) {
  const std::string path = folder.empty() ? "." : folder;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  auto found = folderIndexes.find(path);
  bool fresh = found != folderIndexes.end() && !found->second.racy && found->second.device == st.st_dev &&
               found->second.inode == st.st_ino && sameTime(found->second.changed, st.st_mtim);
  if (!fresh) {
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return nullptr;
    if (found == folderIndexes.end() && folderIndexes.size() >= folderIndexLimit) folderIndexes.clear();
    folderIndex& index = folderIndexes[path];
    index = folderIndex{};
    index.device = st.st_dev;
    index.inode = st.st_ino;
    index.changed = st.st_mtim;
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      index.names[folded(name)].push_back(name);
    }
    ::closedir(dir);
    for (auto& [key, spellings] : index.names) std::sort(spellings.begin(), spellings.end());
    index.racy = changedRecently(path, st.st_mtim);
    found = folderIndexes.find(path);
  }
  auto match = found->second.names.find(folded(want));
  return match == found->second.names.end() ? nullptr : &match->second;
}

// The folders one resolution may step into: a path of many components
// with case variants at each would otherwise be tried in every combination.
constexpr int32_t resolveStepLimit = 1 << 14;

// Follows components[i..] below prefix (which ends with "/" or is empty),
// trying every case spelling of each, within the steps left. The last
// component must exist unless lastMayBeNew. Fills out and answers true on the
// first path found.
bool followSpellings(const std::string& prefix, const std::vector<std::string>& components, size_t i,
                     bool lastMayBeNew, std::string& out, int32_t& steps) {
  if (--steps < 0) return false;
  while (i < components.size() && components[i].empty()) ++i;
  if (i == components.size()) {
    out = prefix;
    return true;
  }
  const std::string& component = components[i];
  bool last = i + 1 == components.size();
  auto next = [&](const std::string& spelling) {
    std::string below = prefix + spelling;
    if (last) {
      out = below;
      return true;
    }
    return followSpellings(below + "/", components, i + 1, lastMayBeNew, out, steps);
  };
  if (component == "." || component == "..") return next(component);
  if (const std::vector<std::string>* found = folderSpellings(prefix, component)) {
    // A copy: following a spelling indexes the folders below, which may
    // re-index this folder or empty the cache the pointer points into.
    const std::vector<std::string> spellings = *found;
    // The exact spelling first, then the others in their sorted order.
    if (std::binary_search(spellings.begin(), spellings.end(), component) && next(component)) return true;
    for (const std::string& spelling : spellings)
      if (spelling != component && next(spelling)) return true;
  }
  if (last && lastMayBeNew) {
    out = prefix + component;
    return true;
  }
  return false;
}

// Resolves each component of path case-blind. When lastMayBeNew is set, a
// missing last component is kept as given (a file about to be created), in
// the first folder found for it, after every spelling was tried for a file
// that exists.
std::string resolveComponents(const std::string& path, bool lastMayBeNew) {
  std::vector<std::string> components;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  const std::string root = path.starts_with('/') ? "/" : "";
  std::string out;
  int32_t steps = resolveStepLimit;
  if (followSpellings(root, components, 0, false, out, steps)) return out;
  steps = resolveStepLimit;
  if (lastMayBeNew && followSpellings(root, components, 0, true, out, steps)) return out;
  return path;  // nothing matches: the caller sees the missing path
}

std::string homeFolder() {
  std::string home = PlatformEnvGet("HOME");
  if (home.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir ? pw->pw_dir : "";
  }
  return home;
}

std::string withSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

bool makeFolders(const std::string& path) {
  std::string partial;
  for (size_t i = 0; i < path.size(); ++i) {
    partial += path[i];
    if ((path[i] == '/' || i + 1 == path.size()) && partial != "/") {
      if (!pathExists(partial) && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
        return false;
    }
  }
  return PlatformDirectoryExists(path);
}

// XDG_DESKTOP_DIR and friends from user-dirs.dirs ("$HOME/Desktop" form).
std::string userDir(const std::string& key) {
  std::string config = PlatformEnvGet("XDG_CONFIG_HOME");
  if (config.empty()) config = homeFolder() + "/.config";
  FILE* f = std::fopen((config + "/user-dirs.dirs").c_str(), "r");
  if (!f) return "";
  std::string value;
  char line[4096];
  while (std::fgets(line, sizeof line, f)) {
    std::string text = line;
    if (!text.starts_with(key + "=")) continue;
    value = text.substr(key.size() + 1);
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.starts_with("$HOME")) value = homeFolder() + value.substr(5);
  }
  std::fclose(f);
  return value;
}

struct LibraryAlias {
  const char* framework;
  const char* native;
};

constexpr LibraryAlias libraryAliases[] = {
    {"opengl32.dll", "libGL.so.1"},         {"glu32.dll", "libGLU.so.1"},
    {"openal32.dll", "libopenal.so.1"},     {"wrap_oal.dll", "libopenal.so.1"},
    {"libogg.dll", "libogg.so.0"},          {"libvorbis.dll", "libvorbis.so.0"},
    {"libvorbisfile.dll", "libvorbisfile.so.3"},
};

}  // namespace

// --- process ---------------------------------------------------------------

void PlatformInitProcess(int argc, char** argv) {
  params.clear();
  for (int i = 1; i < argc; ++i) params.emplace_back(argv[i]);
}

std::string PlatformRealExePath() {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "";
  return std::string(buffer, static_cast<size_t>(n));
}

std::string PlatformExePath() { return PlatformDriverGet().exePath(); }

const std::vector<std::string>& PlatformRealParams() { return params; }

const std::vector<std::string>& PlatformParams() { return PlatformDriverGet().params(); }

std::string PlatformEnvGet(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? value : "";
}

void PlatformTerminationCatch() {
  if (terminationCaught) return;
  terminationCaught = true;
  struct sigaction action{};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : terminationSignals) ::sigaction(signal, &action, nullptr);
}

int PlatformRealTerminationSignal() { return terminationSignal; }

int PlatformTerminationSignal() { return PlatformDriverGet().terminationSignal(); }

std::string PlatformTerminationSignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "";
  }
}

// --- folders ---------------------------------------------------------------

std::string PlatformRealFolder(PlatformFolder which) {
  std::string path;
  switch (which) {
    case PlatformFolder::LocalAppData:
      path = PlatformEnvGet("XDG_DATA_HOME");
      if (path.empty()) path = homeFolder() + "/.local/share";
      break;
    case PlatformFolder::Desktop:
      path = userDir("XDG_DESKTOP_DIR");
      if (path.empty()) path = homeFolder() + "/Desktop";
      break;
    case PlatformFolder::Pictures:
      path = userDir("XDG_PICTURES_DIR");
      if (path.empty()) path = homeFolder() + "/Pictures";
      break;
  }
  return path;
}

std::string PlatformShellFolder(PlatformFolder which, bool create) {
  std::string path = PlatformDriverGet().folder(which);
  if (path.empty()) return "";
  path = withSlash(path);
  if (create && !PlatformDirectoryExists(path)) makeFolders(path);
  return path;
}

std::string PlatformRealVersionValue(const std::string& key) {
  if (key == "CompanyName") return PALLWICK_COMPANY_NAME;
  if (key == "ProductName") return PALLWICK_PRODUCT_NAME;
  return "";
}

std::string PlatformVersionValue(const std::string& key) { return PlatformDriverGet().versionValue(key); }

std::string PlatformRegistryValue(const std::string&, const std::string&, const std::string&) {
  return "";
}

// --- time ------------------------------------------------------------------

uint32_t PlatformRealTickCount() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

namespace {

struct fixedClock {
  bool read = false;
  uint32_t step = 0;  // 0: the system clock
  uint32_t now = 0;
};

fixedClock& fixedTime() {
  static fixedClock clock;
  if (!clock.read) {
    clock.read = true;
    if (const char* text = std::getenv("PALLWICK_TIME_STEP")) {
      char* end = nullptr;
      const long step = std::strtol(text, &end, 10);
      if (end != text && *end == '\0' && step >= 1 && step <= 1000) clock.step = static_cast<uint32_t>(step);
    }
  }
  return clock;
}

}  // namespace

bool PlatformFixedTime() { return fixedTime().step != 0; }

uint32_t PlatformFixedTimeStepMs() { return fixedTime().step; }

void PlatformFixedTimeStep() {
  fixedClock& clock = fixedTime();
  clock.now += clock.step;
}

uint32_t PlatformTickCount() {
  const fixedClock& clock = fixedTime();
  return clock.step ? clock.now : PlatformDriverGet().tickCount();
}

void PlatformSleep(uint32_t ms) {
  timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

void PlatformStartupMark(const char* name) {
  static const char* const file = std::getenv("PALLWICK_STARTUP_MARKS");
  if (!file || !*file) return;
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  long residentKb = 0;
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status))
      if (std::strncmp(line, "VmRSS:", 6) == 0) residentKb = std::strtol(line + 6, nullptr, 10);
    std::fclose(status);
  }
  if (FILE* out = std::fopen(file, "a")) {
    std::fprintf(out, "%s %lld%09ld %ld\n", name, static_cast<long long>(now.tv_sec), now.tv_nsec, residentKb);
    std::fclose(out);
  }
}

PlatformLocalTime PlatformLocalTimeNow() {
  if (PlatformFixedTime()) {
    const uint32_t ms = fixedTime().now;
    PlatformLocalTime t;
    t.year = 2026;
    t.month = 1;
    t.day = 1 + static_cast<int>(ms / 86400000u) % 28;
    t.hour = (12 + static_cast<int>(ms / 3600000u)) % 24;
    t.minute = static_cast<int>(ms / 60000u % 60u);
    t.second = static_cast<int>(ms / 1000u % 60u);
    t.millisecond = static_cast<int>(ms % 1000u);
    return t;
  }
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  PlatformLocalTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  t.millisecond = static_cast<int>(now.tv_nsec / 1000000L);
  return t;
}

namespace {
std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }
}  // namespace

std::string PlatformDateText() {
  PlatformLocalTime t = PlatformLocalTimeNow();
  return twoDigits(t.day) + "/" + twoDigits(t.month) + "/" + std::to_string(t.year);
}

std::string PlatformTimeText() {
  PlatformLocalTime t = PlatformLocalTimeNow();
  return twoDigits(t.hour) + ":" + twoDigits(t.minute) + ":" + twoDigits(t.second);
}

std::string PlatformLastErrorText() {
  std::string text = std::strerror(lastError);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

int PlatformLastErrorCode() { return lastError; }

// --- files -----------------------------------------------------------------

std::string PlatformResolvePath(const std::string& name) {
  std::string path = toSlashes(name);
  if (path.empty() || pathExists(path)) return path;
  return resolveComponents(path, false);
}

std::string PlatformResolveForCreate(const std::string& name) {
  std::string path = toSlashes(name);
  if (path.empty() || pathExists(path)) return path;
  return resolveComponents(path, true);
}

bool PlatformFileExists(const std::string& name) {
  struct stat st;
  return ::stat(PlatformResolvePath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PlatformDirectoryExists(const std::string& name) {
  struct stat st;
  return ::stat(PlatformResolvePath(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PlatformCreateDirectory(const std::string& name) {
  if (::mkdir(PlatformResolveForCreate(name).c_str(), 0755) == 0) return true;
  rememberError();
  return false;
}

void PlatformErrorLine(const std::string& text) {
  std::string line = text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

bool PlatformDeleteFile(const std::string& name) {
  if (::unlink(PlatformResolvePath(name).c_str()) == 0) return true;
  rememberError();
  return false;
}

bool PlatformRenameFile(const std::string& source, const std::string& target) {
  if (::rename(PlatformResolvePath(source).c_str(), PlatformResolveForCreate(target).c_str()) == 0)
    return true;
  rememberError();
  return false;
}

std::vector<std::string> PlatformFindFiles(const std::string& folder, const std::string& pattern,
                                           bool directories) {
  std::vector<std::string> names;
  std::string path = PlatformResolvePath(folder);
  DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
  if (!dir) return names;
  std::string base = withSlash(path);
  while (dirent* entry = ::readdir(dir)) {
    std::string entryName = entry->d_name;
    if (entryName == "." || entryName == "..") continue;
    if (::fnmatch(pattern.c_str(), entryName.c_str(), FNM_CASEFOLD) != 0) continue;
    struct stat st;
    if (::stat((base + entryName).c_str(), &st) != 0) continue;
    if (directories ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) names.push_back(entryName);
  }
  ::closedir(dir);
  return names;
}

int PlatformFileOpenRead(const std::string& name) {
  int fd = ::open(PlatformResolvePath(name).c_str(), O_RDONLY | O_CLOEXEC);
  return fd < 0 ? rememberError() : fd;
}

int PlatformFileCreate(const std::string& name) {
  int fd = ::open(PlatformResolveForCreate(name).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return fd < 0 ? rememberError() : fd;
}

int PlatformFileOpenAppend(const std::string& name) {
  int fd = ::open(PlatformResolveForCreate(name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  return fd < 0 ? rememberError() : fd;
}

int64_t PlatformFileRead(int fd, void* destination, int64_t count) {
  if (count <= 0) return 0;
  ssize_t n;
  do {
    n = ::read(fd, destination, static_cast<size_t>(count));
  } while (n < 0 && errno == EINTR);
  return n < 0 ? rememberError() : n;
}

int64_t PlatformRealFileWrite(int fd, const void* source, int64_t count) {
  int64_t done = 0;
  const char* bytes = static_cast<const char*>(source);
  while (done < count) {
    ssize_t n = ::write(fd, bytes + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    done += n;
  }
  return done;
}

int64_t PlatformFileWrite(int fd, const void* source, int64_t count) {
  if (count <= 0) return 0;
  int64_t done = PlatformDriverGet().fileWrite(fd, source, count);
  return done < 0 ? rememberError() : done;
}

int64_t PlatformFileSeek(int fd, int64_t position) {
  if (position < 0) return -1;
  off_t at = ::lseek(fd, static_cast<off_t>(position), SEEK_SET);
  return at < 0 ? rememberError() : at;
}

int64_t PlatformFilePosition(int fd) {
  off_t at = ::lseek(fd, 0, SEEK_CUR);
  return at < 0 ? rememberError() : at;
}

int64_t PlatformFileSize(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return rememberError();
  return st.st_size;
}

void PlatformFileClose(int fd) {
  if (fd >= 0) ::close(fd);
}

// --- libraries -------------------------------------------------------------

std::string PlatformLibraryName(const std::string& name) {
  std::string bare = toSlashes(name);
  size_t slash = bare.rfind('/');
  if (slash != std::string::npos) bare = bare.substr(slash + 1);
  for (const LibraryAlias& alias : libraryAliases)
    if (sameFolded(alias.framework, bare)) return alias.native;
  return name;
}

bool PlatformRealLibraryAvailable(const std::string& name) {
  void* handle = ::dlopen(PlatformLibraryName(name).c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!handle) return false;
  ::dlclose(handle);
  return true;
}

bool PlatformLibraryAvailable(const std::string& name) { return PlatformDriverGet().libraryAvailable(name); }

void* PlatformRealLibraryLoad(const std::string& name) {
  return ::dlopen(PlatformLibraryName(name).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* PlatformLibraryLoad(const std::string& name) { return PlatformDriverGet().libraryLoad(name); }

void* PlatformRealLibrarySymbol(void* library, const char* symbol) { return ::dlsym(library, symbol); }

void* PlatformLibrarySymbol(void* library, const char* symbol) {
  if (!library) return nullptr;
  void* found = PlatformDriverGet().librarySymbol(library, symbol);
  return PlatformFixedTime() ? PlatformFixedAudioSymbol(library, symbol, found) : found;
}

void PlatformRealLibraryFree(void* library) { ::dlclose(library); }

void PlatformLibraryFree(void* library) {
  if (library) PlatformDriverGet().libraryFree(library);
}
