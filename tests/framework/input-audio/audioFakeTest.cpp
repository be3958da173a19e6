// The recording stand-in for the sound library (audioFakeTest.h).
#include "audioFakeTest.h"

#include <algorithm>
#include <cstring>

namespace {

// The library's entry points are plain functions without a context argument, so they all share
// this one state.
fakeAl fake;
// Only the addresses are used, as non-null handles for the device and the context; nothing is read
// through them.
char deviceToken, contextToken;

// As in OpenAL, the first error stays until getError reads it, and later ones are dropped
// meanwhile.
void setError(ALenum error) {
  if (fake.error == AL_NO_ERROR) fake.error = error;
}

// Records the call; false when it was told to fail.
bool enter(const char* name) {
  // The call is recorded before the failure is looked up, so a call told to fail still counts.
  fake.calls.emplace_back(name);
  auto found = fake.failNext.find(name);
  if (found == fake.failNext.end()) return true;
  setError(found->second);
  // A planned failure is used up by one call; the next call of the same name works again.
  fake.failNext.erase(found);
  return false;
}

// Gives the source of that name, or sets AL_INVALID_NAME and returns nullptr, so callers just
// return. Names start at 1, so 0 is never found.
fakeSource* source(ALuint name) {
  auto found = fake.sources.find(name);
  if (found != fake.sources.end()) return &found->second;
  setError(AL_INVALID_NAME);
  return nullptr;
}

// Buffers already played still count as queued, because they stay in the queue until they are
// unqueued or the queue is cleared.
bool bufferQueued(ALuint buffer) {
  for (auto& [name, s] : fake.sources)
    if (std::find(s.queue.begin(), s.queue.end(), buffer) != s.queue.end()) return true;
  return false;
}

// The device and context calls are recorded directly and do not go through enter(), so failNext
// has no effect on them; the flags deviceOpens and contextCreates make them fail instead.
ALCdevice* AL_APIENTRY openDevice(const ALCchar*) {
  fake.calls.emplace_back("alcOpenDevice");
  fake.deviceOpen = fake.deviceOpens;
  return fake.deviceOpens ? reinterpret_cast<ALCdevice*>(&deviceToken) : nullptr;
}
ALCcontext* AL_APIENTRY createContext(ALCdevice*, const ALCint*) {
  fake.calls.emplace_back("alcCreateContext");
  return fake.contextCreates ? reinterpret_cast<ALCcontext*>(&contextToken) : nullptr;
}
ALCboolean AL_APIENTRY makeCurrent(ALCcontext* context) {
  fake.calls.emplace_back("alcMakeContextCurrent");
  // Making a null context current is how the module lets go of its context, and the flag then goes
  // false.
  fake.contextCurrent = context != nullptr;
  return ALC_TRUE;
}
void AL_APIENTRY destroyContext(ALCcontext*) { fake.calls.emplace_back("alcDestroyContext"); }
ALCboolean AL_APIENTRY closeDevice(ALCdevice*) {
  fake.calls.emplace_back("alcCloseDevice");
  fake.deviceOpen = false;
  return ALC_TRUE;
}
ALCboolean AL_APIENTRY isExtensionPresent(ALCdevice*, const ALCchar* name) {
  return fake.efx && std::strcmp(name, "ALC_EXT_EFX") == 0;
}
// Finds nothing: the filter functions are handed out by procAddress, the lookup without a device.
void* AL_APIENTRY alcProcAddress(ALCdevice*, const ALCchar*) { return nullptr; }

// Reading the error clears it. This call is not recorded, so error checks do not show up in the
// list of calls.
ALenum AL_APIENTRY getError() {
  ALenum error = fake.error;
  fake.error = AL_NO_ERROR;
  return error;
}

void AL_APIENTRY genSources(ALsizei n, ALuint* names) {
  if (!enter("alGenSources")) return;
  // All or nothing: when the limit would be passed, no source is made and the names are left as
  // they were.
  if (fake.sources.size() + static_cast<size_t>(n) > fake.maxSources) {
    setError(AL_OUT_OF_MEMORY);
    return;
  }
  for (ALsizei i = 0; i < n; ++i) {
    // Sources, buffers and filters draw from one counter, so a buffer's name passed as a source is
    // never mistaken for one.
    names[i] = fake.nextName++;
    fake.sources[names[i]] = fakeSource{};
    // Counts sources ever made and is not lowered by deletion, unlike the size of the map.
    ++fake.sourcesMade;
  }
}
void AL_APIENTRY deleteSources(ALsizei n, const ALuint* names) {
  if (!enter("alDeleteSources")) return;
  for (ALsizei i = 0; i < n; ++i)
    if (source(names[i])) fake.sources.erase(names[i]);
}
// A paused source goes on with its processed count kept. From any other state, playing included,
// the queue starts again at its first buffer, and an empty queue stops at once.
void AL_APIENTRY sourcePlay(ALuint name) {
  if (!enter("alSourcePlay")) return;
  fakeSource* s = source(name);
  if (!s) return;
  ++s->playCalls;
  if (s->state == AL_PAUSED) {
    if (!fake.resumeRefused) s->state = AL_PLAYING;
    return;
  }
  s->processed = 0;
  s->state = s->queue.empty() ? AL_STOPPED : AL_PLAYING;
}
void AL_APIENTRY sourceStop(ALuint name) {
  if (!enter("alSourceStop")) return;
  if (fakeSource* s = source(name)) {
    s->state = AL_STOPPED;
    // Stopping marks the whole queue as processed, so all of it can be unqueued afterwards.
    s->processed = s->queue.size();
  }
}
void AL_APIENTRY sourcePause(ALuint name) {
  if (!enter("alSourcePause")) return;
  if (fakeSource* s = source(name); s && s->state == AL_PLAYING) s->state = AL_PAUSED;
}
void AL_APIENTRY sourcei(ALuint name, ALenum param, ALint value) {
  if (!enter("alSourcei")) return;
  fakeSource* s = source(name);
  if (!s) return;
  switch (param) {
    // The queue can be cleared only when the source is neither playing nor paused, so a stop has
    // to come first. Clearing it also frees its buffers for new data or deletion.
    case AL_BUFFER:
      if (s->state == AL_PLAYING || s->state == AL_PAUSED) {
        setError(AL_INVALID_OPERATION);
      } else if (value == 0) {
        s->queue.clear();
        s->processed = 0;
      }
      break;
    case AL_SOURCE_RELATIVE: s->relative = value; break;
    case AL_LOOPING: s->looping = value; break;
    // 0 takes the filter off; any other value must name an existing filter, or the source keeps
    // the one it has.
    case AL_DIRECT_FILTER:
      if (value != 0 && !fake.filters.count(static_cast<ALuint>(value))) setError(AL_INVALID_VALUE);
      else s->filter = value;
      break;
    default: setError(AL_INVALID_ENUM);
  }
}
void AL_APIENTRY sourcef(ALuint name, ALenum param, ALfloat value) {
  if (!enter("alSourcef")) return;
  fakeSource* s = source(name);
  if (!s) return;
  if (value < 0) setError(AL_INVALID_VALUE);
  else if (param == AL_GAIN) s->gain = value;
  else if (param == AL_PITCH) s->pitch = value;
  else setError(AL_INVALID_ENUM);
}
// The values are dropped; the lookup is there for the error an unknown source sets.
void AL_APIENTRY source3f(ALuint name, ALenum, ALfloat, ALfloat, ALfloat) {
  if (!enter("alSource3f")) return;
  source(name);
}
// On an error the caller's value is left untouched.
void AL_APIENTRY getSourcei(ALuint name, ALenum param, ALint* value) {
  if (!enter("alGetSourcei")) return;
  fakeSource* s = source(name);
  if (!s) return;
  if (param == AL_SOURCE_STATE) *value = s->state;
  else if (param == AL_BUFFERS_PROCESSED) *value = static_cast<ALint>(s->processed);
  else if (param == AL_BUFFERS_QUEUED) *value = static_cast<ALint>(s->queue.size());
  else setError(AL_INVALID_ENUM);
}
void AL_APIENTRY queueBuffers(ALuint name, ALsizei n, const ALuint* names) {
  if (!enter("alSourceQueueBuffers")) return;
  fakeSource* s = source(name);
  if (!s) return;
  // All names are checked before the first is queued, so one unknown name leaves the queue
  // unchanged.
  for (ALsizei i = 0; i < n; ++i) {
    if (!fake.buffers.count(names[i])) {
      setError(AL_INVALID_NAME);
      return;
    }
  }
  for (ALsizei i = 0; i < n; ++i) s->queue.push_back(names[i]);
}
void AL_APIENTRY unqueueBuffers(ALuint name, ALsizei n, ALuint* names) {
  if (!enter("alSourceUnqueueBuffers")) return;
  fakeSource* s = source(name);
  if (!s) return;
  // Only played buffers may leave the queue. The processed count never exceeds the queue's size,
  // so this check also keeps front() from running on an empty queue. With 2 processed, asking for
  // 3 removes none.
  if (static_cast<size_t>(n) > s->processed) {
    setError(AL_INVALID_VALUE);
    return;
  }
  for (ALsizei i = 0; i < n; ++i) {
    names[i] = s->queue.front();
    s->queue.pop_front();
    --s->processed;
  }
}
void AL_APIENTRY genBuffers(ALsizei n, ALuint* names) {
  if (!enter("alGenBuffers")) return;
  for (ALsizei i = 0; i < n; ++i) {
    names[i] = fake.nextName++;
    fake.buffers[names[i]] = fakeBuffer{};
  }
}
void AL_APIENTRY deleteBuffers(ALsizei n, const ALuint* names) {
  if (!enter("alDeleteBuffers")) return;
  // Checked in a first pass, so a single buffer still queued keeps the whole list from being
  // deleted.
  for (ALsizei i = 0; i < n; ++i) {
    if (bufferQueued(names[i])) {
      setError(AL_INVALID_OPERATION);
      return;
    }
  }
  for (ALsizei i = 0; i < n; ++i) fake.buffers.erase(names[i]);
}
void AL_APIENTRY bufferData(ALuint name, ALenum format, const ALvoid* data, ALsizei size, ALsizei rate) {
  if (!enter("alBufferData")) return;
  auto found = fake.buffers.find(name);
  if (found == fake.buffers.end()) {
    setError(AL_INVALID_NAME);
    return;
  }
  // A queued buffer refuses new data even after it has played; it has to be unqueued first.
  if (bufferQueued(name)) {
    setError(AL_INVALID_OPERATION);
    return;
  }
  if (format != AL_FORMAT_MONO16 || size % 2 != 0 || rate <= 0) {
    setError(AL_INVALID_VALUE);
    return;
  }
  // Two bytes make one 16-bit sample, and the size is known to be even here. The samples are
  // copied, so the caller may reuse its memory.
  found->second.samples.resize(static_cast<size_t>(size) / 2);
  std::memcpy(found->second.samples.data(), data, static_cast<size_t>(size));
  found->second.rate = rate;
}

void AL_APIENTRY genFilters(ALsizei n, ALuint* names) {
  if (!enter("alGenFilters")) return;
  for (ALsizei i = 0; i < n; ++i) {
    names[i] = fake.nextName++;
    fake.filters[names[i]] = fakeFilter{};
  }
}
// Unknown names are ignored, and a source that uses a deleted filter keeps its number.
void AL_APIENTRY deleteFilters(ALsizei n, const ALuint* names) {
  if (!enter("alDeleteFilters")) return;
  for (ALsizei i = 0; i < n; ++i) fake.filters.erase(names[i]);
}
ALboolean AL_APIENTRY isFilter(ALuint name) {
  if (!enter("alIsFilter")) return AL_FALSE;
  return fake.filters.count(name) ? AL_TRUE : AL_FALSE;
}
void AL_APIENTRY filteri(ALuint name, ALenum param, ALint value) {
  if (!enter("alFilteri")) return;
  auto found = fake.filters.find(name);
  if (found == fake.filters.end()) setError(AL_INVALID_NAME);
  else if (param == AL_FILTER_TYPE) found->second.type = value;
  else setError(AL_INVALID_ENUM);
}
void AL_APIENTRY filterf(ALuint name, ALenum param, ALfloat value) {
  if (!enter("alFilterf")) return;
  auto found = fake.filters.find(name);
  if (found == fake.filters.end()) {
    setError(AL_INVALID_NAME);
  } else if (value < 0.0f || value > 1.0f) {
    setError(AL_INVALID_VALUE);
  } else if (param == AL_LOWPASS_GAIN) {
    found->second.gain = value;
  } else if (param == AL_LOWPASS_GAINHF) {
    found->second.gainHF = value;
  } else {
    setError(AL_INVALID_ENUM);
  }
}

// Hands out the filter functions by name, and none of them when the extension is switched off.
// They are not in the table below, so this lookup is the way to reach them.
void* AL_APIENTRY procAddress(const ALchar* name) {
  if (!fake.efx) return nullptr;
  struct entry {
    const char* name;
    void* address;
  };
  const entry entries[] = {
      {"alGenFilters", reinterpret_cast<void*>(&genFilters)},
      {"alDeleteFilters", reinterpret_cast<void*>(&deleteFilters)},
      {"alIsFilter", reinterpret_cast<void*>(&isFilter)},
      {"alFilteri", reinterpret_cast<void*>(&filteri)},
      {"alFilterf", reinterpret_cast<void*>(&filterf)},
  };
  for (const entry& e : entries)
    if (std::strcmp(e.name, name) == 0) return e.address;
  return nullptr;
}

// Filled once with function pointers. The functions read the shared state when called, so a reset
// needs no new table.
const audioOpenALApi api = [] {
  audioOpenALApi table;
  table.alcOpenDevice = openDevice;
  table.alcCreateContext = createContext;
  table.alcMakeContextCurrent = makeCurrent;
  table.alcDestroyContext = destroyContext;
  table.alcCloseDevice = closeDevice;
  table.alcIsExtensionPresent = isExtensionPresent;
  table.alcGetProcAddress = alcProcAddress;
  table.alGetError = getError;
  table.alGetProcAddress = procAddress;
  table.alGenSources = genSources;
  table.alDeleteSources = deleteSources;
  table.alSourcePlay = sourcePlay;
  table.alSourceStop = sourceStop;
  table.alSourcePause = sourcePause;
  table.alSourcei = sourcei;
  table.alSourcef = sourcef;
  table.alSource3f = source3f;
  table.alGetSourcei = getSourcei;
  table.alSourceQueueBuffers = queueBuffers;
  table.alSourceUnqueueBuffers = unqueueBuffers;
  table.alGenBuffers = genBuffers;
  table.alDeleteBuffers = deleteBuffers;
  table.alBufferData = bufferData;
  return table;
}();

}  // namespace

fakeAl& FakeAlReset() {
  // Assigning keeps the object in place, so references from FakeAl() stay valid, while pointers to
  // single sources do not.
  fake = fakeAl{};
  return fake;
}

fakeAl& FakeAl() { return fake; }

const audioOpenALApi* FakeAlApi() { return &api; }

// Does nothing unless the source is playing. With three buffers queued and one processed, a count
// of 1 plays the second and -1 plays both that remain. The looping setting is not looked at.
void FakeAlPlay(ALuint name, int count) {
  auto found = fake.sources.find(name);
  if (found == fake.sources.end()) return;
  fakeSource& s = found->second;
  if (s.state != AL_PLAYING) return;
  for (int i = 0; (count < 0 || i < count) && s.processed < s.queue.size(); ++i) {
    const fakeBuffer& buffer = fake.buffers[s.queue[s.processed]];
    s.played.insert(s.played.end(), buffer.samples.begin(), buffer.samples.end());
    ++s.processed;
  }
  // A streaming test must queue more before the last buffer has played, or the source stops here.
  if (s.processed == s.queue.size()) s.state = AL_STOPPED;
}

int FakeAlCallCount(const std::string& name) {
  return static_cast<int>(std::count(fake.calls.begin(), fake.calls.end(), name));
}

// --- AudioSession ----------------------------------------------------------

#include <sstream>

#include "fwkAudio.h"
#include "fwkLog.h"

void UseFakeOpenAL(const audioOpenALApi* api) {
  std::map<std::string, void*> entries;
// The field's own name becomes the symbol name, so the table's fields must be spelled like the
// library's entry points.
#define FAKE_ENTRY(field) entries[#field] = reinterpret_cast<void*>(api->field);
  if (api) {
    AUDIO_OPENAL_ENTRY_POINTS(FAKE_ENTRY)
  }
#undef FAKE_ENTRY
  // The library search asks for both names.
  for (const char* name : {"openal32.dll", "wrap_oal.dll"}) PlatformTestSetLibrary(name, entries);
}

void UseFakeVorbis(const audioVorbisApi* api) {
  std::map<std::string, void*> entries;
// Here field and symbol names differ, so the list supplies both.
#define FAKE_ENTRY(field, name) entries[name] = reinterpret_cast<void*>(api->field);
  if (api) {
    AUDIO_VORBIS_ENTRY_POINTS(FAKE_ENTRY)
  }
#undef FAKE_ENTRY
  // Each of the three libraries gets the whole table, so it does not matter in which one an entry
  // is looked up.
  for (const char* name : {"libogg.dll", "libvorbis.dll", "libvorbisfile.dll"}) PlatformTestSetLibrary(name, entries);
}

// The reset comes after the core starts and before AudioInit, so settings made on the fake before
// start() are lost. With useFake false, the library chosen beforehand stays in place.
void AudioSession::start(std::vector<std::string> params, bool useFake) {
  folder = std::make_unique<TestFolder>(params);
  CoreStart();
  FakeAlReset();
  if (useFake) UseFakeOpenAL(FakeAlApi());
  AudioInit();
  running = true;
}

// May run twice, once from the test and again from TearDown: the running flag keeps the module
// from being shut down a second time. The module stops before the core it was started on, and the
// folder goes last; log() and content() need it and cannot be used afterwards.
void AudioSession::stop() {
  if (running) {
    AudioFinal();
    CoreStop();
    running = false;
  }
  UseFakeOpenAL(nullptr);
  UseFakeVorbis(nullptr);
  PlatformTestResetLibraryNames();
  AudioTestSetLoopback(0);
  folder.reset();
}

void AudioSession::content(const std::string& name, const std::string& bytes) { folder->write("game/" + name, bytes); }

std::string AudioSession::log() const { return FileText(folder->dataFolder() + "results.log"); }

// Collects the text between "Error: " (7 characters) and the line break. The search goes on from
// the line's end, so a second "Error: " within one line adds no entry.
std::vector<std::string> AudioSession::errors() const {
  std::vector<std::string> lines;
  std::string text = log();
  size_t at = 0;
  while ((at = text.find("Error: ", at)) != std::string::npos) {
    size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at + 7, end - at - 7));
    at = end;
  }
  return lines;
}

// A source name of 0 stands for a sound without one. The pointer holds until the source is deleted
// or the fake is reset.
fakeSource* AudioSession::sourceOf(int32_t id) {
  uint32_t name = AudioTestEmitterSource(id);
  auto found = fake.sources.find(name);
  return name == 0 || found == fake.sources.end() ? nullptr : &found->second;
}
