// Replaying a run the same way and measuring it: the harness's frame gate,
// the sound device of fixed-step time and the frame figures.
//
// The frame gate (PALLWICK_FRAME_GATE=<folder>) lets the test harness give
// real X input at frame numbers of its choosing. A frame here is one pass
// of the event pump, counted from 1. The harness writes the number of the
// frame to hold at into "<folder>/run"; when the pump reaches it, the
// program writes "<folder>/held" ("frame N" and the X events waiting by
// kind: "buttondown B buttonup U keydown D keyup K motion M focus F other
// O") and
// waits, reading "run" every millisecond, until it names a later frame.
// While it waits nothing is taken from the X queue, and "held" is written
// again whenever the count of waiting events changes, so the harness can
// send input with xdotool, see that it arrived, take screenshots of the
// frame shown, and then let the program run to the next frame it names.
// Without a "run" file the program holds at frame 1. A folder that
// disappears, or SIGINT or SIGTERM while held, ends the gate: the program
// runs freely from then on.
//
// At every pump of a gated run the X server is asked for a round trip
// first, so the pump takes every event the server made before it (the
// ones the program's own requests caused and the harness's input), never
// a part that happened to arrive. Focus changes reach SDL's queue only some
// time after SDL reads them (SDL waits out a brief flurry of them), so a
// pump that finds one waiting reads it and waits until SDL has passed it
// on. With fixed-step time (platform.h) and the seeded random sources, the
// same input at the same frames then gives the same frames.
//
// The sound device of fixed-step time: the sound library mixes on a thread
// of its own on the real clock, so a sound would end at a different frame
// on every run. Under PALLWICK_TIME_STEP the device the program opens is a
// loopback device, mixed at each pump by the step's worth of samples and
// the samples dropped: sounds play, stop and report their state on the
// fixed clock.
#include <AL/alc.h>
#include <AL/alext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platformDriver.h"
#include "platformInternal.h"

// After the platform's headers.
#include <SDL.h>

namespace {

// --- the frame gate ------------------------------------------------------------

struct frameGate {
  bool read = false;
  bool on = false;
  std::string folder;
  uint64_t frame = 0;
  uint64_t holdAt = 1;
};

frameGate gate;

void gateRead() {
  if (gate.read) return;
  gate.read = true;
  const char* folder = std::getenv("PALLWICK_FRAME_GATE");
  if (!folder || !*folder) return;
  gate.on = true;
  gate.folder = folder;
  if (gate.folder.back() != '/') gate.folder += '/';
}

bool folderThere() {
  struct stat info;
  return ::stat(gate.folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The frame number in "run"; 0 when there is none to read.
uint64_t runTarget() {
  FILE* file = std::fopen((gate.folder + "run").c_str(), "r");
  if (!file) return 0;
  unsigned long long value = 0;
  int read = std::fscanf(file, "%llu", &value);
  std::fclose(file);
  return read == 1 ? value : 0;
}

// "held", written whole under another name and renamed, so that the
// harness never reads half of it.
void writeHeld(const PlatformX11Queued& q) {
  char text[256];
  std::snprintf(text, sizeof text, "frame %llu buttondown %d buttonup %d keydown %d keyup %d motion %d focus %d other %d\n",
                static_cast<unsigned long long>(gate.frame), q.buttonDown, q.buttonUp, q.keyDown, q.keyUp,
                q.motion, q.focus, q.other);
  const std::string part = gate.folder + "held.part";
  FILE* file = std::fopen(part.c_str(), "w");
  if (!file) return;
  std::fputs(text, file);
  std::fclose(file);
  std::rename(part.c_str(), (gate.folder + "held").c_str());
}

bool sameCounts(const PlatformX11Queued& a, const PlatformX11Queued& b) {
  return a.buttonDown == b.buttonDown && a.buttonUp == b.buttonUp && a.keyDown == b.keyDown &&
         a.keyUp == b.keyUp && a.motion == b.motion && a.focus == b.focus && a.other == b.other;
}

void hold() {
  PlatformX11GateSync();
  PlatformX11Queued shown = PlatformX11GateQueued();
  writeHeld(shown);
  for (;;) {
    const uint64_t target = runTarget();
    if (target > gate.frame) {
      gate.holdAt = target;
      return;
    }
    // A folder that went away, or a termination signal, lets the program
    // run on (to its orderly end).
    if (!folderThere() || PlatformTerminationSignal() != 0) {
      gate.on = false;
      return;
    }
    PlatformX11Queued now = PlatformX11GateQueued();
    if (!sameCounts(now, shown)) {
      shown = now;
      writeHeld(shown);
    }
    PlatformSleep(1);
  }
}

// SDL passes a focus change on only after it has stood for a while (200 ms
// of its own clock); this waits out more than that.
constexpr uint32_t focusSettleMs = 250;

}  // namespace

void PlatformFrameGatePass(SDL_Window* anyWindow) {
  gateRead();
  if (!gate.on) return;
  ++gate.frame;
  if (gate.frame == 1) {
    const uint64_t target = runTarget();
    if (target >= 1) gate.holdAt = target;
  }
  PlatformX11GateAttach(anyWindow);
  if (gate.frame >= gate.holdAt) hold();
  if (!gate.on) return;
  PlatformX11GateSync();
  if (PlatformX11GateQueued().focus > 0) {
    SDL_PumpEvents();
    PlatformSleep(focusSettleMs);
  }
}

// --- the sound device of fixed-step time ------------------------------------------

namespace {

struct fixedAudio {
  LPALCOPENDEVICE open = nullptr;
  LPALCCREATECONTEXT createContext = nullptr;
  LPALCCLOSEDEVICE close = nullptr;
  LPALCGETPROCADDRESS procAddress = nullptr;
  LPALCRENDERSAMPLESSOFT render = nullptr;
  ALCdevice* loopback = nullptr;
  bool formatSet = false;  // a context fixed the loopback's sample format
  uint32_t remainder = 0;  // sample frames times 1000 not mixed yet
  std::vector<int16_t> samples;
};

fixedAudio audio;

constexpr ALCint fixedRate = 44100;

ALCdevice* ALC_APIENTRY fixedOpenDevice(const ALCchar* name) {
  LPALCLOOPBACKOPENDEVICESOFT openLoopback = nullptr;
  if (audio.procAddress) {
    openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        audio.procAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    audio.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(audio.procAddress(nullptr, "alcRenderSamplesSOFT"));
  }
  if (!openLoopback || !audio.render || audio.loopback) return audio.open ? audio.open(name) : nullptr;
  audio.loopback = openLoopback(nullptr);
  audio.formatSet = false;
  audio.remainder = 0;
  return audio.loopback;
}

// A loopback device needs its sample format among the attributes.
ALCcontext* ALC_APIENTRY fixedCreateContext(ALCdevice* device, const ALCint* attributes) {
  if (!audio.createContext) return nullptr;
  if (!device || device != audio.loopback) return audio.createContext(device, attributes);
  std::vector<ALCint> list;
  for (const ALCint* a = attributes; a && a[0] != 0; a += 2)
    if (a[0] != ALC_FREQUENCY && a[0] != ALC_FORMAT_CHANNELS_SOFT && a[0] != ALC_FORMAT_TYPE_SOFT)
      list.insert(list.end(), {a[0], a[1]});
  list.insert(list.end(), {ALC_FREQUENCY, fixedRate, ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                           ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, 0});
  ALCcontext* context = audio.createContext(device, list.data());
  if (context) audio.formatSet = true;
  return context;
}

ALCboolean ALC_APIENTRY fixedCloseDevice(ALCdevice* device) {
  if (device && device == audio.loopback) audio.loopback = nullptr;
  return audio.close ? audio.close(device) : ALC_FALSE;
}

}  // namespace

void* PlatformFixedAudioSymbol(void* library, const char* symbol, void* found) {
  if (!found || !symbol) return found;
  if (std::strcmp(symbol, "alcOpenDevice") == 0) {
    audio.open = reinterpret_cast<LPALCOPENDEVICE>(found);
    audio.procAddress =
        reinterpret_cast<LPALCGETPROCADDRESS>(PlatformDriverGet().librarySymbol(library, "alcGetProcAddress"));
    return reinterpret_cast<void*>(&fixedOpenDevice);
  }
  if (std::strcmp(symbol, "alcCreateContext") == 0) {
    audio.createContext = reinterpret_cast<LPALCCREATECONTEXT>(found);
    return reinterpret_cast<void*>(&fixedCreateContext);
  }
  if (std::strcmp(symbol, "alcCloseDevice") == 0) {
    audio.close = reinterpret_cast<LPALCCLOSEDEVICE>(found);
    return reinterpret_cast<void*>(&fixedCloseDevice);
  }
  return found;
}

void PlatformFixedAudioStep() {
  if (!audio.loopback || !audio.formatSet || !audio.render) return;
  audio.remainder += PlatformFixedTimeStepMs() * static_cast<uint32_t>(fixedRate);
  const uint32_t frames = audio.remainder / 1000u;
  audio.remainder %= 1000u;
  if (frames == 0) return;
  audio.samples.resize(static_cast<size_t>(frames) * 2u);
  audio.render(audio.loopback, audio.samples.data(), static_cast<ALCsizei>(frames));
}

// --- frame figures ------------------------------------------------------------
//
// PALLWICK_FRAME_TIMES=<file>: one line per pass of the event pump, for the
// harness's figures of a room:
//   <frame> <pump us> <cpu us> <swaps> <swap cpu us> <swap us> <watched bytes>
//   <swap end us>
// the frame number (as the gate counts), the real time of the pump
// (CLOCK_REALTIME, microseconds), the CPU time this thread spent since the
// last pump, how many buffer swaps there were since and the CPU and real
// time spent inside them (where the software rasteriser draws the frame),
// and the size of the file PALLWICK_FRAME_TIMES_WATCH names at the pump (-1
// when it names none or the file is missing), which places a line of a log
// in the frames, and the real time the last of those swaps ended (0 when
// there was none). The CPU time of a frame outside its swaps is the
// program's own work with the GL calls it makes.

namespace {

int64_t clockMicroseconds(clockid_t clock) {
  timespec now;
  ::clock_gettime(clock, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

struct frameFigures {
  bool read = false;
  FILE* file = nullptr;
  std::string watched;
  uint64_t frame = 0;
  int64_t cpuAtPump = 0;
  int swaps = 0;
  int64_t swapCpu = 0, swapReal = 0;
  int64_t swapCpuStart = 0, swapRealStart = 0;
  int64_t swapEnd = 0;
  ~frameFigures() {
    if (file) std::fclose(file);
  }
};

frameFigures figures;

bool figuresOn() {
  if (!figures.read) {
    figures.read = true;
    const char* name = std::getenv("PALLWICK_FRAME_TIMES");
    if (name && *name) figures.file = std::fopen(name, "w");
    const char* watched = std::getenv("PALLWICK_FRAME_TIMES_WATCH");
    if (watched) figures.watched = watched;
    figures.cpuAtPump = clockMicroseconds(CLOCK_THREAD_CPUTIME_ID);
  }
  return figures.file != nullptr;
}

}  // namespace

void PlatformFrameFiguresPump() {
  if (!figuresOn()) return;
  const int64_t cpu = clockMicroseconds(CLOCK_THREAD_CPUTIME_ID);
  long long size = -1;
  struct stat info;
  if (!figures.watched.empty() && ::stat(figures.watched.c_str(), &info) == 0) size = info.st_size;
  ++figures.frame;
  std::fprintf(figures.file, "%llu %lld %lld %d %lld %lld %lld %lld\n",
               static_cast<unsigned long long>(figures.frame),
               static_cast<long long>(clockMicroseconds(CLOCK_REALTIME)),
               static_cast<long long>(cpu - figures.cpuAtPump), figures.swaps,
               static_cast<long long>(figures.swapCpu), static_cast<long long>(figures.swapReal), size,
               static_cast<long long>(figures.swapEnd));
  if (figures.frame % 64 == 0) std::fflush(figures.file);
  figures.swaps = 0;
  figures.swapCpu = figures.swapReal = figures.swapEnd = 0;
  // What this line cost is not the next frame's.
  figures.cpuAtPump = clockMicroseconds(CLOCK_THREAD_CPUTIME_ID);
}

void PlatformFrameFiguresSwapBegin() {
  if (!figuresOn()) return;
  figures.swapCpuStart = clockMicroseconds(CLOCK_THREAD_CPUTIME_ID);
  figures.swapRealStart = clockMicroseconds(CLOCK_MONOTONIC);
}

void PlatformFrameFiguresSwapEnd() {
  if (!figures.file) return;
  ++figures.swaps;
  figures.swapCpu += clockMicroseconds(CLOCK_THREAD_CPUTIME_ID) - figures.swapCpuStart;
  figures.swapReal += clockMicroseconds(CLOCK_MONOTONIC) - figures.swapRealStart;
  figures.swapEnd = clockMicroseconds(CLOCK_REALTIME);
}
