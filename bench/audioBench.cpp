// The audio module on the sound library's loopback device, which mixes only
// when asked, so the figures do not depend on a sound card or on real time.
//
// Pump: 32 looping streaming sounds (WAV, then Ogg Vorbis), mono 22050 Hz,
// started a fraction of a buffer apart so that their refills spread over the
// frames as they would in a game. Each iteration mixes one frame of 16.7 ms
// (368 samples, not timed) and times one AudioUpdate, the pump that unqueues
// the played buffers and refills them. Counters: frame_pct is the mean pump
// cost as a percentage of a 16.7 ms frame (goal for WAV: under 2); p99_us and
// p99_pct the cost that 99 frames in 100 stay under; worst_us the dearest
// frame (on a busy machine mostly the scheduler's doing); playing the sounds
// still playing at the end (32 when every stream kept up); log_errors the
// error lines the module logged.
//
// Ogg decode: the module's interface has no way to run its Ogg fill without
// playback (the fill is private to the module), so it is measured through
// playback. A 30 s mono Ogg is played from its first sample to its end:
// AudioPlay (which rewinds the decoder and fills the first four buffers) and
// every AudioUpdate (which refills each played buffer) are timed; between two
// pumps the loopback device mixes one buffer's worth of samples (20480),
// untimed, so each pump makes one fill. In the same iteration the same file
// is decoded by the decoder library driven directly: stdio callbacks,
// ov_open_callbacks, ov_read in 4096-byte steps into a 40960-byte area as the
// module asks for them, ov_clear. The two take turns going first, so drift in
// clock speed falls on both. Counters, side by side: module_MBps and
// direct_MBps (decoded bytes per second), module_ms and direct_ms per file,
// and module_vs_direct, the module's throughput as a percentage of the direct
// one (goal: 90 or more). The row's time is the module's.
//
// Every benchmark skips with an error when the sound library, its loopback
// device, the decoder or the encoder that makes the fixtures is missing.
//
//   build/bench/audioBench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#ifndef OV_EXCLUDE_STATIC_CALLBACKS
#define OV_EXCLUDE_STATIC_CALLBACKS
#endif
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audioFixtures.h"
#include "fwkAudio.h"
#include "platform.h"
#include "testSupport.h"

namespace {

using benchClock = std::chrono::steady_clock;

constexpr int32_t mixRate = 22050;
constexpr double frameSeconds = 0.0167;
constexpr int32_t frameSamples = 368;    // 16.7 ms at the mixing rate
constexpr int32_t bufferSamples = 20480; // one module buffer: 40960 bytes of 16-bit mono
constexpr int32_t streamCount = 32;
constexpr size_t pumpSeconds = 10;
constexpr size_t decodeSeconds = 30;

double seconds(benchClock::time_point from, benchClock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Music-like samples: a chord that changes every quarter second over a little
// noise, so the encoder spends its bits as it would on a real track.
std::vector<int16_t> musicSamples(size_t count) {
  static const double roots[] = {220.0, 246.9, 261.6, 293.7, 329.6, 293.7, 261.6, 196.0};
  std::vector<int16_t> samples(count);
  uint32_t noise = 12345;
  const double pi = std::acos(-1.0);
  for (size_t i = 0; i < count; ++i) {
    double t = double(i) / mixRate;
    double root = roots[(i / (mixRate / 4)) % 8];
    double v = 4000 * std::sin(2 * pi * root * t) + 2500 * std::sin(2 * pi * root * 1.5 * t) +
               1500 * std::sin(2 * pi * root * 2.0 * t) + 700 * std::sin(2 * pi * root * 3.01 * t);
    noise = noise * 1664525u + 1013904223u;
    v += double(int32_t(noise >> 16) - 32768) / 64.0;  // about +-512
    samples[i] = static_cast<int16_t>(std::clamp(v, -32767.0, 32767.0));
  }
  return samples;
}

// The fixtures are made once per run: encoding takes longer than a benchmark.
const std::string& pumpWav() {
  static const std::string bytes = [] {
    wavSpec spec;
    spec.rate = mixRate;
    spec.data = SampleBytes(musicSamples(pumpSeconds * mixRate));
    return WavBuild(spec);
  }();
  return bytes;
}

const std::string& pumpOgg() {
  static const std::string bytes = OggEncode(musicSamples(pumpSeconds * mixRate), 1, mixRate);
  return bytes;
}

const std::string& decodeOgg() {
  static const std::string bytes = OggEncode(musicSamples(decodeSeconds * mixRate), 1, mixRate);
  return bytes;
}

// A test folder, the core, and the audio module on the loopback device. The
// library reads its configuration when it is loaded; this one names no
// playback driver, so nothing but the loopback device can open.
struct audioSession {
  TestFolder folder;
  bool on = false;

  audioSession() {
    folder.write("alsoft.conf", "[general]\ndrivers=pallwick-none\n");
    ::setenv("ALSOFT_CONF", (folder.root() + "/alsoft.conf").c_str(), 1);
    AudioTestSetLoopback(mixRate);
    CoreStart();
    AudioInit();
    int16_t probe[16];
    on = AudioTestRender(probe, 16);
  }
  ~audioSession() {
    AudioCloseAll();
    AudioFinal();
    AudioTestSetLoopback(0);
    CoreStop();
  }
  audioSession(const audioSession&) = delete;
  audioSession& operator=(const audioSession&) = delete;

  void content(const std::string& name, const std::string& bytes) const { folder.write("game/" + name, bytes); }

  int64_t errorLines() const {
    std::string text = FileText(folder.dataFolder() + "results.log");
    int64_t count = 0;
    for (size_t at = text.find("Error: "); at != std::string::npos; at = text.find("Error: ", at + 1)) ++count;
    return count;
  }
};

// --- the pump ----------------------------------------------------------------

void Pump(benchmark::State& state, const char* extension) {
  audioSession session;
  if (!session.on) {
    state.SkipWithError("the sound library or its loopback device could not be loaded");
    return;
  }
  bool ogg = std::string(extension) == "ogg";
  if (ogg && !AudioTestOggOn()) {
    state.SkipWithError("the Ogg Vorbis decoder (libvorbisfile.so.3) could not be loaded");
    return;
  }
  const std::string& bytes = ogg ? pumpOgg() : pumpWav();
  if (bytes.empty()) {
    state.SkipWithError("the Ogg Vorbis encoder (libvorbisenc.so.2) could not be loaded");
    return;
  }
  std::vector<soundId> ids;
  for (int32_t i = 0; i < streamCount; ++i) {
    std::string name = "stream" + std::to_string(i) + "." + extension;
    session.content(name, bytes);
    soundId id = AudioOpen(name, soundCategorySound, true, 3);
    if (id <= 0) {
      state.SkipWithError(("could not open " + name).c_str());
      return;
    }
    ids.push_back(id);
  }
  // Start the sounds a 32nd of a buffer apart, so that about one of them
  // needs a refill every other frame.
  std::vector<int16_t> mix(static_cast<size_t>(bufferSamples));
  for (soundId id : ids) {
    AudioPlay(id);
    AudioTestRender(mix.data(), bufferSamples / streamCount);
    AudioUpdate();
  }

  std::vector<double> times;
  times.reserve(static_cast<size_t>(state.max_iterations));
  for (auto _ : state) {
    AudioTestRender(mix.data(), frameSamples);
    benchClock::time_point from = benchClock::now();
    AudioUpdate();
    double spent = seconds(from, benchClock::now());
    state.SetIterationTime(spent);
    times.push_back(spent);
  }

  int64_t playing = 0;
  for (soundId id : ids) playing += AudioGetStatus(id) == 2 ? 1 : 0;
  double total = 0;
  for (double spent : times) total += spent;
  std::sort(times.begin(), times.end());
  double mean = times.empty() ? 0.0 : total / double(times.size());
  double p99 = times.empty() ? 0.0 : times[times.size() * 99 / 100];
  double worst = times.empty() ? 0.0 : times.back();
  state.counters["frame_pct"] = mean / frameSeconds * 100.0;
  state.counters["p99_us"] = p99 * 1e6;
  state.counters["p99_pct"] = p99 / frameSeconds * 100.0;
  state.counters["worst_us"] = worst * 1e6;
  state.counters["playing"] = double(playing);
  state.counters["log_errors"] = double(session.errorLines());
}

void PumpWav(benchmark::State& state) { Pump(state, "wav"); }
void PumpOgg(benchmark::State& state) { Pump(state, "ogg"); }

// --- Ogg decode: the module against the decoder driven directly -------------

struct vorbisFile {
  void* library = nullptr;
  decltype(&ov_open_callbacks) openCallbacks = nullptr;
  decltype(&ov_read) read = nullptr;
  decltype(&ov_clear) clear = nullptr;
  bool ready = false;
};

template <typename T>
bool bind(void* library, const char* name, T& target) {
  target = reinterpret_cast<T>(PlatformLibrarySymbol(library, name));
  return target != nullptr;
}

const vorbisFile& directDecoder() {
  static const vorbisFile decoder = [] {
    vorbisFile v;
    v.library = PlatformLibraryLoad("libvorbisfile.so.3");
    v.ready = v.library && bind(v.library, "ov_open_callbacks", v.openCallbacks) &&
              bind(v.library, "ov_read", v.read) && bind(v.library, "ov_clear", v.clear);
    return v;
  }();
  return decoder;
}

size_t stdioRead(void* destination, size_t size, size_t count, void* source) {
  return std::fread(destination, size, count, static_cast<FILE*>(source));
}
int stdioSeek(void* source, ogg_int64_t offset, int whence) {
  return std::fseek(static_cast<FILE*>(source), static_cast<long>(offset), whence);
}
int stdioClose(void* source) { return std::fclose(static_cast<FILE*>(source)); }
long stdioTell(void* source) { return std::ftell(static_cast<FILE*>(source)); }

// Decodes the whole file as the module asks for it; the decoded byte count,
// or -1 when the decoder refused the file or failed on it.
int64_t decodeDirect(const vorbisFile& decoder, const std::string& path, std::vector<char>& area) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return -1;
  OggVorbis_File vf{};
  ov_callbacks callbacks = {stdioRead, stdioSeek, stdioClose, stdioTell};
  if (decoder.openCallbacks(file, &vf, nullptr, 0, callbacks) != 0) {
    std::fclose(file);
    return -1;
  }
  int64_t decoded = 0;
  int section = 0;
  const int areaBytes = static_cast<int>(area.size());
  for (;;) {
    int total = 0;
    long result = 1;
    while (total < areaBytes && result > 0) {
      result = decoder.read(&vf, area.data() + total, std::min(4096, areaBytes - total), 0, 2, 1, &section);
      if (result > 0) total += static_cast<int>(result);
    }
    decoded += total;
    if (result < 0) decoded = -1;
    if (result <= 0) break;
  }
  benchmark::DoNotOptimize(area.data());
  decoder.clear(&vf);  // closes the file through the callback
  return decoded;
}

// Plays the sound from its first sample until it stops; the time spent in
// the module (AudioPlay and the pumps), or -1 when it did not end.
double decodeThroughModule(soundId id, int32_t maxBlocks, std::vector<int16_t>& mix) {
  benchClock::time_point from = benchClock::now();
  AudioPlay(id);
  double spent = seconds(from, benchClock::now());
  int32_t blocks = 0;
  while (AudioGetStatus(id) == 2) {
    if (++blocks > maxBlocks) return -1;
    AudioTestRender(mix.data(), bufferSamples);
    from = benchClock::now();
    AudioUpdate();
    spent += seconds(from, benchClock::now());
  }
  return spent;
}

void OggDecode(benchmark::State& state) {
  audioSession session;
  if (!session.on) {
    state.SkipWithError("the sound library or its loopback device could not be loaded");
    return;
  }
  const vorbisFile& decoder = directDecoder();
  if (!AudioTestOggOn() || !decoder.ready) {
    state.SkipWithError("the Ogg Vorbis decoder (libvorbisfile.so.3) could not be loaded");
    return;
  }
  const std::string& bytes = decodeOgg();
  if (bytes.empty()) {
    state.SkipWithError("the Ogg Vorbis encoder (libvorbisenc.so.2) could not be loaded");
    return;
  }
  session.content("decode.ogg", bytes);
  std::string path = session.folder.game() + "decode.ogg";
  soundId id = AudioOpen("decode.ogg", soundCategoryMusic, false, 1);
  if (id <= 0) {
    state.SkipWithError("the module could not open the Ogg file");
    return;
  }
  std::vector<char> area(40960);
  std::vector<int16_t> mix(static_cast<size_t>(bufferSamples));
  int64_t fileBytes = decodeDirect(decoder, path, area);
  if (fileBytes <= 0) {
    state.SkipWithError("the decoder could not decode the Ogg file");
    return;
  }
  int32_t maxBlocks = static_cast<int32_t>(fileBytes / 2 / bufferSamples) + 16;

  double moduleTime = 0;
  double directTime = 0;
  bool directFirst = false;
  for (auto _ : state) {
    double direct = 0;
    auto runDirect = [&] {
      benchClock::time_point from = benchClock::now();
      int64_t decoded = decodeDirect(decoder, path, area);
      direct = seconds(from, benchClock::now());
      return decoded == fileBytes;
    };
    bool ok = !directFirst || runDirect();
    double played = ok ? decodeThroughModule(id, maxBlocks, mix) : -1;
    ok = played >= 0 && (directFirst || runDirect());
    if (!ok) {
      state.SkipWithError("a decode did not run to the end of the file");
      break;
    }
    directFirst = !directFirst;
    state.SetIterationTime(played);
    moduleTime += played;
    directTime += direct;
  }
  if (moduleTime <= 0 || directTime <= 0) return;
  double iterations = double(state.iterations());
  double megabytes = double(fileBytes) * iterations / 1e6;
  state.counters["module_MBps"] = megabytes / moduleTime;
  state.counters["direct_MBps"] = megabytes / directTime;
  state.counters["module_ms"] = moduleTime / iterations * 1e3;
  state.counters["direct_ms"] = directTime / iterations * 1e3;
  state.counters["module_vs_direct"] = directTime / moduleTime * 100.0;
  state.counters["log_errors"] = double(session.errorLines());
}

BENCHMARK(PumpWav)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(PumpOgg)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(OggDecode)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
