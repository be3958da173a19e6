// fwkAudio: sounds, emitters, volumes, the pump and the library loader.
// The design is described in fwkAudio.h; the streams are fwkAudioStream.cpp
// and the exact texts fwkAudioText.cpp.
//
// The sound library keeps an error flag that stays set until it is read, so
// every checked call clears it first (alGetError) and reads it after.
//
// Lists: the sound list is in ascending id order (ids only grow, new sounds
// are appended), so AudioFind probes index id-1 and bisects below it. Each
// emitter names the index of its sound and each sound the index of its
// emitter; closing a sound or an emitter lowers the indices above it on the
// other side.
#include "fwkAudio.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "fwkAudioInternal.h"
#include "fwkDataFile.h"
#include "fwkIni.h"
#include "fwkLog.h"
#include "fwkUtilities.h"
#include "platform.h"

#include <AL/alext.h>

namespace audioInternal {

namespace {

// The one instance that State() hands to the other audio sources: entry points, sounds, emitters
// and the on flag. AudioInit and AudioFinal replace it as a whole, so references into it do not
// outlive either call.
audioState state;

// How often a paused source is played again before resuming gives up.
constexpr int resumeTries = 4;

// Factors from 0 to 1 that are multiplied into a sound's own volume. They stay 0 until deviceStart
// sets them.
struct audioVolumes {
  float app = 0, master = 0, music = 0, sound = 0, voice = 0;
};

struct audioModule {
  audioVolumes volumes;
  soundId nextId = 1;
  // Sounds paused by the last AudioSuspend, kept as ids because indices shift when a sound is
  // closed.
  std::vector<soundId> suspended;
  bool filterOn = false;
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  void* openAL = nullptr;
  void* vorbisFile = nullptr;
  // Set when a loopback device is asked for; AudioTestRender refuses to work without it.
  LPALCRENDERSAMPLESSOFT render = nullptr;
};
audioModule module;

// Test seams.
int32_t testLoopbackRate = 0;

// The settings keys, in the order of the volumes they hold.
struct volumeKey {
  const char* key;
  float audioVolumes::*volume;
};
constexpr const char* settingsSection = "Audio";
// Loading and saving both walk this table, so a volume added here is handled by both. The member
// pointers let one loop reach all the fields.
constexpr volumeKey volumeKeys[] = {
    {"App Volume", &audioVolumes::app},     {"Master Volume", &audioVolumes::master},
    {"Music Volume", &audioVolumes::music}, {"Sound Volume", &audioVolumes::sound},
    {"Voice Volume", &audioVolumes::voice},
};

// Library names replaced for a whole-game run without a library:
// PALLWICK_AUDIO_LIBRARIES="openal32.dll=none;libvorbisfile.dll=none" makes
// the search look for a library of that name instead (read at start-up).
constexpr const char* libraryNamesVariable = "PALLWICK_AUDIO_LIBRARIES";
std::map<std::string, std::string> environmentLibraryNames;

// Entries without an equals sign, or with nothing on one side after trimming, are skipped. Names
// are stored upper-cased to match the lookup in libraryName, and a later entry for the same name
// replaces an earlier one.
void readLibraryNames() {
  environmentLibraryNames.clear();
  for (const std::string& entry : UtilStringSplit(PlatformEnvGet(libraryNamesVariable), ';').strings) {
    size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    std::string name = UtilTrim(entry.substr(0, equals)), replacement = UtilTrim(entry.substr(equals + 1));
    if (!name.empty() && !replacement.empty()) environmentLibraryNames[UtilUpperCase(name)] = replacement;
  }
}

std::string libraryName(const std::string& name) {
  auto found = environmentLibraryNames.find(UtilUpperCase(name));
  return found == environmentLibraryNames.end() ? name : found->second;
}

// Clears the library's error flag before a checked call.
void clearError() { state.al.alGetError(); }
// Reading the flag also resets it, so callers keep the value in a variable when they need it more
// than once.
ALenum lastError() { return state.al.alGetError(); }

void logAl(audioMsg msg, ALenum error) { LogError(AudioText(msg, {AudioErrorText(error)})); }

// Runs a library call and logs the message with the error text on failure.
template <typename Call>
bool checked(audioMsg msg, Call call) {
  clearError();
  call();
  ALenum error = lastError();
  if (error == AL_NO_ERROR) return true;
  logAl(msg, error);
  return false;
}

float clampVolume(double volume) {
  if (!(volume >= 0.0)) return 0.0f;  // also NaN
  return volume > 1.0 ? 1.0f : static_cast<float>(volume);
}

// Everything that is neither music nor voice, positional sounds included, follows the sound
// volume.
float categoryVolume(uint8_t category) {
  switch (category) {
    case soundCategoryMusic: return module.volumes.music;
    case soundCategoryVoice: return module.volumes.voice;
    default: return module.volumes.sound;
  }
}

// A sound at 0.5 with app 1.0, master 0.8 and a category volume of 0.5 plays at 0.5 * 1.0 * 0.8 *
// 0.5 = 0.2. All factors lie in 0..1, so no setting can raise a sound above its own volume.
float soundGain(const soundData& sound) {
  return static_cast<float>(sound.volume) * module.volumes.app * module.volumes.master *
         categoryVolume(sound.category);
}

ALuint emitterSource(const soundData& sound) {
  return sound.emitter >= 0 ? state.emitters[sound.emitter].source : 0;
}

// The source state, or false (logged) when it cannot be read.
bool sourceState(ALuint source, audioMsg msg, ALint& value) {
  // Preset so that the caller holds a defined value even when the read fails.
  value = AL_INITIAL;
  return checked(msg, [&] { state.al.alGetSourcei(source, AL_SOURCE_STATE, &value); });
}

// The rating used when a new sound looks for an emitter to take over.
int32_t AudioGetRating(const soundData& sound) {
  int32_t rating = sound.rating;
  if (rating > 0 && sound.emitter >= 0) {
    ALint value;
    if (sourceState(emitterSource(sound), audioMsg::RatingState, value) && value != AL_PLAYING)
      rating += 1000;
  }
  return rating;
}

// Gives the sound at the index an emitter: a new source, or one taken over.
bool takeEmitter(int32_t index) {
  // A fresh source is tried first, and its failure is the normal sign that the library has no more
  // to give. That is why the error is not logged here and the search for a sound to replace
  // begins.
  ALuint source = 0;
  clearError();
  state.al.alGenSources(1, &source);
  if (lastError() == AL_NO_ERROR) {
    state.emitters.push_back({index, source, 0});
    state.sounds[index].emitter = static_cast<int32_t>(state.emitters.size()) - 1;
    return true;
  }
  if (state.emitters.empty()) {
    LogError(AudioText(audioMsg::PlayNoEmitter));
    return false;
  }
  // Scan in id order; a sound rated above the new one replaces the choice
  // as the scan goes, one of equal rating only when it started earlier.
  int32_t rating = state.sounds[index].rating;
  int32_t chosen = -1;
  // A tick of 0 stands for no choice yet, so the first sound of equal rating is accepted whatever
  // its start time. With two equals started at ticks 100 and 80, the first is chosen and then
  // gives way to the second.
  uint32_t referenceTick = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(state.sounds.size()); ++i) {
    const soundData& other = state.sounds[i];
    if (i == index || other.emitter < 0) continue;
    int32_t otherRating = AudioGetRating(other);
    uint32_t tick = state.emitters[other.emitter].startTick;
    if (otherRating > rating) {
      chosen = i;
      referenceTick = tick;
    } else if (otherRating == rating && (referenceTick == 0 || tick < referenceTick)) {
      chosen = i;
      referenceTick = tick;
    }
  }
  // All other holders are rated below the new sound, so it does not get to play; AudioPlay returns
  // without a message.
  if (chosen < 0) return false;
  int32_t emitter = state.sounds[chosen].emitter;
  // The stop must come before the link is cut, because AudioStop finds the source through the
  // sound's emitter. It also detaches the old buffers and leaves the lists unshifted, so chosen
  // and index still hold. The replaced sound stays open without an emitter and looks for one at
  // its next AudioPlay.
  AudioStop(state.sounds[chosen].id);
  state.sounds[chosen].emitter = -1;
  state.emitters[emitter].sound = index;
  state.sounds[index].emitter = emitter;
  return true;
}

// A sound without an emitter needs nothing here: AudioPlay works out the gain again when it
// starts.
void applyGain(const soundData& sound, audioMsg msg) {
  if (sound.emitter < 0) return;
  float gain = soundGain(sound);
  ALuint source = emitterSource(sound);
  checked(msg, [&] { state.al.alSourcef(source, AL_GAIN, gain); });
}

// Walks the emitters rather than the sounds, since a gain can be set just where there is a source.
// This relies on emitter.sound being kept right by AudioClose and takeEmitter.
void volumeUpdate() {
  for (const emitterData& emitter : state.emitters)
    applyGain(state.sounds[emitter.sound], audioMsg::VolumeUpdateGain);
}

// Takes effect at once on sounds that hold an emitter. The settings file is not touched until
// AudioSettingsSave.
void setModuleVolume(float audioVolumes::*volume, double value, const char* name) {
  if (!state.on) return;
  LogTraceBegin(name);
  module.volumes.*volume = clampVolume(value);
  volumeUpdate();
  LogTraceEnd(name);
}

double getModuleVolume(float audioVolumes::*volume) { return state.on ? module.volumes.*volume : 0.0; }

// Plays a paused source until it reports playing, a few times at most.
void resumeSource(ALuint source, audioMsg stateMsg, audioMsg playMsg, audioMsg afterMsg, audioMsg giveUpMsg) {
  ALint value;
  // Only a paused source is played: a play call would restart a playing source from its beginning
  // and set a stopped one going again.
  if (!sourceState(source, stateMsg, value) || value != AL_PAUSED) return;
  for (int attempt = 0; attempt < resumeTries; ++attempt) {
    checked(playMsg, [&] { state.al.alSourcePlay(source); });
    // A source whose state cannot be read ends the attempts; sourceState has logged the reason, so
    // the give-up message below is left out.
    if (!sourceState(source, afterMsg, value)) return;
    if (value == AL_PLAYING) return;
  }
  LogError(AudioText(giveUpMsg, {std::to_string(source)}));
}

// The source keeps its queue and position while paused, which is what lets AudioResume carry on
// from the same place.
void AudioPause(soundId id) {
  int32_t index = AudioFind(id);
  if (index < 0 || state.sounds[index].emitter < 0) return;
  LogTraceBegin("AudioPause");
  ALuint source = emitterSource(state.sounds[index]);
  checked(audioMsg::PausePause, [&] { state.al.alSourcePause(source); });
  LogTraceEnd("AudioPause");
}

void AudioResume(soundId id) {
  int32_t index = AudioFind(id);
  if (index < 0 || state.sounds[index].emitter < 0) return;
  LogTraceBegin("AudioResume");
  resumeSource(emitterSource(state.sounds[index]), audioMsg::ResumeState, audioMsg::ResumePlay,
               audioMsg::ResumeStateAfter, audioMsg::ResumeGiveUp);
  LogTraceEnd("AudioResume");
}

// --- start-up --------------------------------------------------------------

template <typename T>
bool loadSymbol(void* library, const char* name, T& target, const char* libraryText, audioMsg msg) {
  target = reinterpret_cast<T>(PlatformLibrarySymbol(library, name));
  if (target) return true;
  LogError(AudioText(msg, {name, libraryText}));
  return false;
}

// On failure the library handle and any entry points already found stay set; deviceStart drops
// them through releaseLibraries.
bool loadOpenAL(audioOpenALApi& al) {
  module.openAL = PlatformLibraryLoad(libraryName("openal32.dll"));
  if (!module.openAL) {
    LogError(AudioText(audioMsg::InitNoLibrary, {"OpenAL32.dll"}));
    return false;
  }
  void* lib = module.openAL;
  const char* text = "OpenAL32.dll";
  audioMsg msg = audioMsg::InitLoad;
  // Each entry point only while all before it were found: the first missing
  // one is logged.
  bool loaded = true;
// Expands to one lookup per field in the entry point list, with the field's own name as the symbol
// name. A field added to the list is thereby loaded as well.
#define AUDIO_LOAD(field) loaded = loaded && loadSymbol(lib, #field, al.field, text, msg);
  AUDIO_OPENAL_ENTRY_POINTS(AUDIO_LOAD)
#undef AUDIO_LOAD
  return loaded;
}

// Opens the device and makes a context current; false (logged) when any
// step fails, with nothing left open.
bool openDevice() {
  audioOpenALApi& al = state.al;
  std::vector<ALCint> attributes;
  // With a test rate set, the device renders into memory on request instead of playing. If either
  // extension function is absent the device stays null and start-up fails as it would without
  // sound hardware.
  if (testLoopbackRate > 0) {
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        al.alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    module.render =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(al.alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    module.device = (open && module.render) ? open(nullptr) : nullptr;
    // Key and value pairs closed by a 0, which alcCreateContext needs to find the end. They ask
    // for mono 16-bit samples, so a rendered frame is one int16_t.
    attributes = {ALC_FREQUENCY,   testLoopbackRate, ALC_FORMAT_CHANNELS_SOFT, ALC_MONO_SOFT,
                  ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, 0};
  } else {
    module.device = al.alcOpenDevice(nullptr);
  }
  if (!module.device) {
    LogError(AudioText(audioMsg::InitNoDevice));
    return false;
  }
  module.context = al.alcCreateContext(module.device, attributes.empty() ? nullptr : attributes.data());
  if (!module.context) {
    LogError(AudioText(audioMsg::InitNoContext));
    al.alcCloseDevice(module.device);
    module.device = nullptr;
    return false;
  }
  // From here on a failure has to undo two steps, context first and then device, because the
  // context belongs to the device.
  if (!al.alcMakeContextCurrent(module.context)) {
    LogError(AudioText(audioMsg::InitNoCurrent));
    al.alcDestroyContext(module.context);
    al.alcCloseDevice(module.device);
    module.context = nullptr;
    module.device = nullptr;
    return false;
  }
  return true;
}

// Filters are an optional extension, so a missing one is not logged and does not stop start-up.
// filterOn is set when all five functions are found, which lets the filter code test that one flag
// instead of the pointers. It runs after openDevice because it queries the open device.
void loadFilters() {
  audioOpenALApi& al = state.al;
  module.filterOn = false;
  if (!al.alcIsExtensionPresent(module.device, "ALC_EXT_EFX")) return;
  al.alGenFilters = reinterpret_cast<LPALGENFILTERS>(al.alGetProcAddress("alGenFilters"));
  al.alDeleteFilters = reinterpret_cast<LPALDELETEFILTERS>(al.alGetProcAddress("alDeleteFilters"));
  al.alIsFilter = reinterpret_cast<LPALISFILTER>(al.alGetProcAddress("alIsFilter"));
  al.alFilteri = reinterpret_cast<LPALFILTERI>(al.alGetProcAddress("alFilteri"));
  al.alFilterf = reinterpret_cast<LPALFILTERF>(al.alGetProcAddress("alFilterf"));
  module.filterOn = al.alGenFilters && al.alDeleteFilters && al.alIsFilter && al.alFilteri && al.alFilterf;
}

// All three libraries must be found, and the loop goes on after a miss so that the log names each
// absent one. A failure here turns off Ogg Vorbis alone; the rest of the audio stays on.
void oggInit() {
  state.oggOn = true;
  for (const char* name : {"libogg.dll", "libvorbis.dll", "libvorbisfile.dll"}) {
    if (!DataFileFindSystem(libraryName(name))) {
      LogError(AudioText(audioMsg::InitNoOgg, {name}));
      state.oggOn = false;
    }
  }
  if (!state.oggOn) return;
  // Just this one is loaded by hand, since it depends on the other two and the system brings them
  // in with it.
  module.vorbisFile = PlatformLibraryLoad(libraryName("libvorbisfile.dll"));
  const char* text = "libvorbisfile.dll";
  audioMsg msg = audioMsg::InitOggLoad;
  void* lib = module.vorbisFile;
  bool loaded = lib != nullptr;
#define AUDIO_LOAD(field, name) loaded = loaded && loadSymbol(lib, name, state.ov.field, text, msg);
  AUDIO_VORBIS_ENTRY_POINTS(AUDIO_LOAD)
#undef AUDIO_LOAD
  if (!lib) LogError(AudioText(msg, {"ov_open_callbacks", text}));
  if (!loaded) {
    state.oggOn = false;
    // Symbols found before the failure would point into a library that is about to be freed, so
    // the whole table is reset.
    state.ov = audioVorbisApi{};
    PlatformLibraryFree(module.vorbisFile);
    module.vorbisFile = nullptr;
  }
}

// Must follow the last library call, because the entry points lead into the code being unloaded.
// Clearing both tables and handles leaves the module ready for another start.
void releaseLibraries() {
  PlatformLibraryFree(module.vorbisFile);
  PlatformLibraryFree(module.openAL);
  module.vorbisFile = nullptr;
  module.openAL = nullptr;
  state.al = audioOpenALApi{};
  state.ov = audioVorbisApi{};
}

}  // namespace

audioState& State() { return state; }

int32_t AudioFind(soundId id) {
  int32_t count = static_cast<int32_t>(state.sounds.size());
  if (id < 1 || count == 0) return -1;
  // Ids start at 1 and closed sounds only move later ones down, so an id can sit no higher than
  // index id-1. With ids 1, 2, 4, 5 a search for 4 probes index 3, finds 5, then bisects 0..2 and
  // returns 2. While nothing has been closed the first probe hits.
  int32_t probe = std::min(id - 1, count - 1);
  if (state.sounds[probe].id == id) return probe;
  int32_t low = 0, high = probe - 1;
  while (low <= high) {
    int32_t middle = low + (high - low) / 2;
    soundId found = state.sounds[middle].id;
    if (found == id) return middle;
    if (found < id) low = middle + 1;
    else high = middle - 1;
  }
  return -1;
}

// Returns the index, not the id, and that index holds until a sound is closed. Adding to the list
// may move its elements, so references to other sounds must be fetched again afterwards. A failure
// to create buffers is logged and the sound is added all the same.
int32_t AudioNew() {
  soundData sound;
  sound.id = module.nextId++;
  ALuint* buffers = sound.buffers;
  checked(audioMsg::NewBuffers, [&] { state.al.alGenBuffers(bufferCount, buffers); });
  state.sounds.push_back(std::move(sound));
  return static_cast<int32_t>(state.sounds.size()) - 1;
}

}  // namespace audioInternal

using namespace audioInternal;

// --- start-up and shut-down ------------------------------------------------

namespace {

// The next AudioInit leaves the device for AudioDeviceOpen.
bool deviceDeferNext = false;
// True between a deferred AudioInit and the AudioDeviceOpen that completes it.
bool devicePending = false;

// Start-up from the library search on: libraries, device, context,
// filters, Ogg Vorbis libraries, settings.
void deviceStart() {
  // Cleared first, so that a start that fails is not tried again by another AudioDeviceOpen.
  devicePending = false;
  state.on = true;
  readLibraryNames();
  // Both libraries must be found before either is loaded, and the loop logs every one that is
  // missing.
  for (const char* name : {"openal32.dll", "wrap_oal.dll"}) {
    if (!DataFileFindSystem(libraryName(name))) {
      LogError(AudioText(audioMsg::InitNoLibrary, {name}));
      state.on = false;
    }
  }
  if (!state.on) return;
  if (!loadOpenAL(state.al)) {
    state.on = false;
    releaseLibraries();
    return;
  }
  state.writePCM = UtilParamExists("-writePCM");
  if (!openDevice()) {
    state.on = false;
    releaseLibraries();
    return;
  }
  loadFilters();
  oggInit();
  module.nextId = 1;
  // The settings loaded next go on top of full volume. By then the device is open and state.on is
  // true, so the load can also push gains to sources.
  module.volumes = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  AudioSettingsLoad();
}

}  // namespace

// Must be called before AudioInit, which uses the request up; a later AudioInit starts at once
// unless this is called again.
void AudioDeviceDefer() { deviceDeferNext = true; }

void AudioDeviceOpen() {
  if (devicePending) deviceStart();
}

bool AudioDevicePending() { return devicePending; }

void AudioInit() {
  LogVersion("fwkAudio - Version 1.0");
  // The reset drops handles without closing them, so a repeated start has to come after
  // AudioFinal.
  state = audioState{};
  module = audioModule{};
  const bool defer = deviceDeferNext;
  deviceDeferNext = false;
  devicePending = false;
  if (defer) {
    // Silent until the rest of the start has run.
    devicePending = true;
    return;
  }
  deviceStart();
}

// Sounds are closed while the context is still current, since deleting sources and buffers needs
// it. The context is then released and destroyed, the device closed, and the libraries freed last
// because the calls before go through them. When the audio never came on, just the libraries and
// the state are cleared.
void AudioFinal() {
  devicePending = false;
  if (state.on) {
    AudioCloseAll();
    state.al.alcMakeContextCurrent(nullptr);
    state.al.alcDestroyContext(module.context);
    state.al.alcCloseDevice(module.device);
  }
  releaseLibraries();
  state = audioState{};
  module = audioModule{};
}

// --- sounds ----------------------------------------------------------------

soundId AudioOpen(const std::string& file, uint8_t category, bool loop, int32_t rating) {
  if (!state.on) return -1;
  std::string extension = AudioFileExtension(file);
  std::string upper = UtilUpperCase(extension);
  // Both openers report through these two: an id can be set even though ok is false, which means a
  // sound was created before the failure.
  soundId id = -1;
  bool ok = false;
  if (upper == ".OGG") {
    AudioOggOpen(file, id, ok);
  } else if (upper == ".WAV") {
    AudioWavOpen(file, id, ok);
  } else {
    LogError(AudioText(audioMsg::OpenExtension, {extension}));
    return -1;
  }
  if (!ok) {
    LogError(AudioText(audioMsg::OpenFailed, {file}));
    // Closes the half-opened sound so that its buffers and stream are not left behind.
    if (id != -1) AudioClose(id);
    return -1;
  }
  int32_t index = AudioFind(id);
  // Safe to fill in after opening, because category and rating are not used until the sound is
  // played.
  soundData& sound = state.sounds[index];
  sound.category = category;
  sound.loop = loop;
  sound.file = file;
  sound.rating = rating;
  return id;
}

void AudioPlay(soundId id) {
  if (!state.on) return;
  int32_t index = AudioFind(id);
  // A playing sound is left alone, but a paused one passes this test and starts again from the
  // beginning; AudioResume is the call that continues it.
  if (index < 0 || AudioGetStatus(id) == 2) return;
  LogTraceBegin("AudioPlay");
  if (state.sounds[index].emitter < 0 && !takeEmitter(index)) {
    LogTraceEnd("AudioPlay");
    return;
  }
  // These references are taken after takeEmitter, which can add to the emitter list and move its
  // elements.
  soundData& sound = state.sounds[index];
  emitterData& emitter = state.emitters[sound.emitter];
  ALuint source = emitter.source;
  const audioOpenALApi& al = state.al;
  // The start time decides which of several equally rated sounds gives up its emitter in
  // takeEmitter.
  emitter.startTick = PlatformTickCount();
  checked(audioMsg::PlayStop, [&] { al.alSourceStop(source); });
  // A stopped source keeps its queue: detach it so that the refill below
  // starts the sound at its first sample.
  checked(audioMsg::PlayDetach, [&] { al.alSourcei(source, AL_BUFFER, 0); });

  AudioSeekData(index);
  sound.queued = 0;
  // Counts the buffers that received data. A short sound may fill fewer than bufferCount, and the
  // rest are not queued.
  int32_t filled = 0;
  while (filled < bufferCount && !sound.endOfData && AudioBufferData(index, sound.buffers[filled])) ++filled;
  if (filled > 0) {
    // The filled buffers are queued in one call, so they are all accepted or all refused, and
    // sound.queued stays 0 in the second case. The check is written out because a failure logs
    // four lines instead of one.
    clearError();
    al.alSourceQueueBuffers(source, filled, sound.buffers);
    ALenum error = lastError();
    if (error != AL_NO_ERROR) {
      LogError(AudioText(audioMsg::PlayQueueFile, {sound.file}));
      LogError(AudioText(audioMsg::PlayQueueError, {AudioErrorText(error)}));
      LogError(AudioText(audioMsg::PlayQueueEmitter, {std::to_string(source)}));
      LogError(AudioText(audioMsg::PlayQueueCount, {std::to_string(filled)}));
    } else {
      sound.queued = filled;
    }
  }

  // A relative source at the origin set below sits on the listener, so distance and direction do
  // not change it. Positional sounds use world coordinates instead.
  ALint relative = sound.category == soundCategoryPositional ? AL_FALSE : AL_TRUE;
  float gain = soundGain(sound);
  checked(audioMsg::PlayRelative, [&] { al.alSourcei(source, AL_SOURCE_RELATIVE, relative); });
  checked(audioMsg::PlayVolume, [&] { al.alSourcef(source, AL_GAIN, gain); });
  // Kept off even for a looping sound: a looping source would repeat its queued buffers and not
  // report them as processed, and AudioUpdate depends on that report to refill them.
  checked(audioMsg::PlayLoop, [&] { al.alSourcei(source, AL_LOOPING, AL_FALSE); });
  checked(audioMsg::PlayPosition, [&] { al.alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f); });
  checked(audioMsg::PlayVelocity, [&] { al.alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f); });
  checked(audioMsg::PlayPitch, [&] { al.alSourcef(source, AL_PITCH, 1.0f); });
  if (module.filterOn) {
    // A sound without a filter has 0 here, the library's null filter, which removes whatever the
    // emitter's previous sound left attached.
    ALint filter = static_cast<ALint>(sound.filter);
    checked(audioMsg::PlayFilter, [&] { al.alSourcei(source, AL_DIRECT_FILTER, filter); });
  }
  checked(audioMsg::PlayPlay, [&] { al.alSourcePlay(source); });
  LogTraceEnd("AudioPlay");
}

// The sound keeps its emitter, so a later AudioPlay can start on the same source. Detaching
// empties the queue, which leaves AudioUpdate nothing to refill on this source.
void AudioStop(soundId id) {
  if (!state.on) return;
  int32_t index = AudioFind(id);
  if (index < 0 || state.sounds[index].emitter < 0) return;
  LogTraceBegin("AudioStop");
  ALuint source = emitterSource(state.sounds[index]);
  checked(audioMsg::StopStop, [&] { state.al.alSourceStop(source); });
  checked(audioMsg::StopDetach, [&] { state.al.alSourcei(source, AL_BUFFER, 0); });
  state.sounds[index].queued = 0;
  LogTraceEnd("AudioStop");
}

void AudioClose(soundId& id) {
  if (!state.on) return;
  int32_t index = AudioFind(id);
  // Cleared even when the id is unknown, so the caller does not keep a stale one. With the audio
  // off the function has already returned and the id is unchanged.
  id = -1;
  if (index < 0) return;
  int32_t emitter = state.sounds[index].emitter;
  if (emitter >= 0) {
    // Stopping and clearing the filter both reach the source through the emitter index, so they
    // come before the link is cut.
    AudioStop(state.sounds[index].id);
    AudioLowPassClear(state.sounds[index].id);
    state.sounds[index].emitter = -1;
    // Any other sound naming this emitter is cut loose too, as its index would point at a deleted
    // source or at a neighbour after the erase.
    for (soundData& other : state.sounds) {
      if (other.emitter != emitter) continue;
      LogError(AudioText(audioMsg::CloseShared));
      AudioStop(other.id);
      other.emitter = -1;
    }
    ALuint source = state.emitters[emitter].source;
    checked(audioMsg::CloseSource, [&] { state.al.alDeleteSources(1, &source); });
    // Removing an entry shifts the ones behind it down: if emitter 1 goes, a sound that named
    // emitter 2 must now name 1.
    state.emitters.erase(state.emitters.begin() + emitter);
    for (soundData& other : state.sounds)
      if (other.emitter > emitter) --other.emitter;
  } else {
    // A filter made for a sound that never held an emitter (or lost it) is
    // freed all the same.
    AudioLowPassClear(state.sounds[index].id);
  }
  AudioStreamClose(index);
  ALuint* buffers = state.sounds[index].buffers;
  // The library refuses to delete buffers still attached to a source; the stop above has detached
  // them.
  checked(audioMsg::CloseBuffers, [&] { state.al.alDeleteBuffers(bufferCount, buffers); });
  state.sounds.erase(state.sounds.begin() + index);
  // The closed sound's own emitter was erased earlier, so no remaining entry should name the
  // removed index and lowering the higher ones is enough.
  for (emitterData& other : state.emitters)
    if (other.sound > index) --other.sound;
}

void AudioCloseAll() {
  if (!state.on) return;
  while (!state.sounds.empty()) {
    // Taking the last sound spares the shifting of the others, and the copy gives AudioClose an id
    // it can overwrite. Each pass removes one sound, so the loop ends.
    soundId id = state.sounds.back().id;
    AudioClose(id);
  }
}

// Returns 2 for playing, 1 for paused and 3 for anything else, including audio off, an unknown id,
// no emitter and a state that cannot be read.
int32_t AudioGetStatus(soundId id) {
  if (!state.on) return 3;
  int32_t index = AudioFind(id);
  if (index < 0 || state.sounds[index].emitter < 0) return 3;
  ALint value;
  if (!sourceState(emitterSource(state.sounds[index]), audioMsg::StatusState, value)) return 3;
  if (value == AL_PLAYING) return 2;
  if (value == AL_PAUSED) return 1;
  return 3;
}

// Gives the rating as it was set, without the 1000 that AudioGetRating may add.
int32_t AudioGetRatingValue(soundId id) {
  if (!state.on) return -1;
  int32_t index = AudioFind(id);
  return index < 0 ? -1 : state.sounds[index].rating;
}

// --- pausing ---------------------------------------------------------------

void AudioPauseAll() {
  if (!state.on) return;
  LogTraceBegin("AudioPauseAll");
  // What was paused is not recorded, so AudioResumeAll also wakes sources that had been paused one
  // at a time before.
  for (const emitterData& emitter : state.emitters) {
    ALint value;
    if (!sourceState(emitter.source, audioMsg::PauseAllState, value) || value != AL_PLAYING) continue;
    checked(audioMsg::PauseAllPause, [&] { state.al.alSourcePause(emitter.source); });
  }
  LogTraceEnd("AudioPauseAll");
}

void AudioResumeAll() {
  if (!state.on) return;
  LogTraceBegin("AudioResumeAll");
  for (const emitterData& emitter : state.emitters)
    resumeSource(emitter.source, audioMsg::ResumeAllState, audioMsg::ResumeAllPlay,
                 audioMsg::ResumeAllStateAfter, audioMsg::ResumeAllGiveUp);
  LogTraceEnd("AudioResumeAll");
}

void AudioSuspend() {
  if (!state.on) return;
  LogTraceBegin("AudioSuspend");
  module.suspended.clear();
  // Playing ids are gathered before any is paused. Sounds that were already paused do not enter
  // the list and so stay paused after AudioResumeSuspended.
  std::vector<soundId> playing;
  for (const soundData& sound : state.sounds)
    if (AudioGetStatus(sound.id) == 2) playing.push_back(sound.id);
  for (soundId id : playing) {
    AudioPause(id);
    module.suspended.push_back(id);
  }
  LogTraceEnd("AudioSuspend");
}

void AudioResumeSuspended() {
  if (!state.on) return;
  LogTraceBegin("AudioResumeSuspended");
  // A sound closed in the meantime is no longer found, and one that is not paused is left alone,
  // so stale entries do no harm.
  for (soundId id : module.suspended) AudioResume(id);
  LogTraceEnd("AudioResumeSuspended");
}

// --- the pump --------------------------------------------------------------

void AudioUpdate() {
  // Has to run often enough that the queued buffers do not run out between calls, since this is
  // where used ones get new data.
  if (!state.on) return;
  LogTraceBegin("AudioUpdate");
  const audioOpenALApi& al = state.al;
  for (const emitterData& emitter : state.emitters) {
    ALuint source = emitter.source;
    ALint processed = 0;
    clearError();
    al.alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    ALenum error = lastError();
    if (error != AL_NO_ERROR) {
      LogError(AudioText(audioMsg::UpdateProcessed, {std::to_string(error)}));
      // A failed query skips this source for the current pass; the others are still served.
      continue;
    }
    int32_t index = emitter.sound;
    bool requeued = false;
    for (ALint i = 0; i < processed; ++i) {
      ALuint buffer = 0;
      clearError();
      // Buffers come off one at a time, oldest first, and go back to the end of the queue, so the
      // order of playback is kept.
      al.alSourceUnqueueBuffers(source, 1, &buffer);
      error = lastError();
      if (error != AL_NO_ERROR) {
        LogError(AudioText(audioMsg::UpdateUnqueue, {std::to_string(error)}));
        break;
      }
      soundData& sound = state.sounds[index];
      if (sound.queued > 0) --sound.queued;
      // Once the data has ended the buffer stays off the queue. The remaining ones play out and
      // the source then stops on its own.
      if (sound.endOfData || !AudioBufferData(index, buffer)) continue;
      clearError();
      al.alSourceQueueBuffers(source, 1, &buffer);
      error = lastError();
      if (error != AL_NO_ERROR) {
        LogError(AudioText(audioMsg::UpdateRequeue, {AudioErrorText(error)}));
      } else {
        ++state.sounds[index].queued;
        requeued = true;
      }
    }
    // A source that ran dry during a long stall stops by itself; start it
    // again when its sound still has data to play.
    if (requeued) {
      // Only a source that was just given data gets here, so a sound that was stopped or has
      // reached its end is not set going again.
      ALint value = AL_INITIAL;
      clearError();
      al.alGetSourcei(source, AL_SOURCE_STATE, &value);
      if (lastError() == AL_NO_ERROR && value == AL_STOPPED)
        checked(audioMsg::UpdateRestart, [&] { al.alSourcePlay(source); });
    }
  }
  LogTraceEnd("AudioUpdate");
}

// --- volumes ---------------------------------------------------------------

double AudioVolumeGet(soundId id) {
  if (!state.on) return 0.0;
  int32_t index = AudioFind(id);
  return index < 0 ? 0.0 : state.sounds[index].volume;
}

// The clamped value is stored even without an emitter, and AudioPlay uses it at the next start.
void AudioVolumeSet(soundId id, double volume) {
  if (!state.on) return;
  int32_t index = AudioFind(id);
  if (index < 0) return;
  LogTraceBegin("AudioVolumeSet");
  state.sounds[index].volume = clampVolume(volume);
  applyGain(state.sounds[index], audioMsg::VolumeSetGain);
  LogTraceEnd("AudioVolumeSet");
}

// The master volume has no accessors beside these; it is set by the start-up default and the
// settings.
double AudioVolumeGetApp() { return getModuleVolume(&audioVolumes::app); }
double AudioVolumeGetMusic() { return getModuleVolume(&audioVolumes::music); }
double AudioVolumeGetSound() { return getModuleVolume(&audioVolumes::sound); }
double AudioVolumeGetVoice() { return getModuleVolume(&audioVolumes::voice); }
void AudioVolumeSetApp(double volume) { setModuleVolume(&audioVolumes::app, volume, "AudioVolumeSetApp"); }
void AudioVolumeSetMusic(double volume) { setModuleVolume(&audioVolumes::music, volume, "AudioVolumeSetMusic"); }
void AudioVolumeSetSound(double volume) { setModuleVolume(&audioVolumes::sound, volume, "AudioVolumeSetSound"); }
void AudioVolumeSetVoice(double volume) { setModuleVolume(&audioVolumes::voice, volume, "AudioVolumeSetVoice"); }

void AudioSettingsLoad() {
  for (const volumeKey& entry : volumeKeys) {
    int32_t percent = 100;
    // A missing key reads as 100, and text that is not a number is reset to 100 because the failed
    // conversion may have changed the variable. After clamping, 150 gives 1.0 and 35 gives 0.35.
    if (!UtilStringToInt32(UtilTrim(IniReadString(settingsSection, entry.key, "100")), percent)) percent = 100;
    module.volumes.*entry.volume = static_cast<float>(UtilClamp(percent, 0, 100)) / 100.0f;
  }
  if (state.on) volumeUpdate();
}

void AudioSettingsSave() {
  LogTraceBegin("AudioSettingsSave");
  for (const volumeKey& entry : volumeKeys) {
    // Rounding matters because 0.35 stored as a float is slightly less than 0.35: times 100 it is
    // about 34.9999994, which truncation would save as 34.
    double percent = std::nearbyint(static_cast<double>(module.volumes.*entry.volume) * 100.0);
    IniWriteString(settingsSection, entry.key, std::to_string(static_cast<int32_t>(percent)));
  }
  LogTraceEnd("AudioSettingsSave");
}

// --- low-pass filter -------------------------------------------------------

bool AudioLowPassSet(soundId id, double gain, double gainHF) {
  if (!state.on || !module.filterOn) return false;
  int32_t index = AudioFind(id);
  if (index < 0) return false;
  const audioOpenALApi& al = state.al;
  soundData& sound = state.sounds[index];
  // The filter is created at the first call and reused by later ones, which then change just its
  // gains.
  if (sound.filter == 0) {
    ALuint filter = 0;
    clearError();
    al.alGenFilters(1, &filter);
    if (lastError() != AL_NO_ERROR) return false;
    if (!al.alIsFilter(filter)) {
      al.alDeleteFilters(1, &filter);
      return false;
    }
    clearError();
    al.alFilteri(filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
    if (lastError() != AL_NO_ERROR) {
      al.alDeleteFilters(1, &filter);
      return false;
    }
    // Stored once its type is set, so the failure paths above can delete the filter without the
    // sound still naming it.
    sound.filter = filter;
  }
  // Scripts pass percentages over 100; the library refuses gains outside 0..1.
  float low = clampVolume(gain), high = clampVolume(gainHF);
  ALuint filter = sound.filter;
  if (!checked(audioMsg::LowPassGains, [&] {
        al.alFilterf(filter, AL_LOWPASS_GAIN, low);
        al.alFilterf(filter, AL_LOWPASS_GAINHF, high);
      }))
    return false;
  // The source takes a copy of the filter's settings when it is attached, so new gains need
  // another attach to be heard. A sound without an emitter gets its filter when AudioPlay starts
  // it.
  if (sound.emitter >= 0) {
    ALuint source = emitterSource(sound);
    if (!checked(audioMsg::LowPassAttach,
                 [&] { al.alSourcei(source, AL_DIRECT_FILTER, static_cast<ALint>(filter)); }))
      return false;
  }
  return true;
}

void AudioLowPassClear(soundId id) {
  if (!state.on || !module.filterOn) return;
  int32_t index = AudioFind(id);
  if (index < 0) return;
  soundData& sound = state.sounds[index];
  if (sound.filter == 0) return;
  // Detached from the source before it is deleted. AudioClose therefore calls this while the sound
  // still has its emitter.
  if (sound.emitter >= 0) state.al.alSourcei(emitterSource(sound), AL_DIRECT_FILTER, AL_FILTER_NULL);
  state.al.alDeleteFilters(1, &sound.filter);
  // Back to 0, so the next AudioLowPassSet creates a new filter and the next AudioPlay attaches
  // none.
  sound.filter = 0;
}

// --- test seams ------------------------------------------------------------

void AudioTestSetLoopback(int32_t rate) { testLoopbackRate = rate; }

bool AudioTestRender(int16_t* samples, int32_t frames) {
  // Works with the loopback device alone, so the rate must be set before the device is opened. The
  // buffer must have room for one sample per frame.
  if (!state.on || !module.render || frames <= 0) return false;
  module.render(module.device, samples, frames);
  return true;
}

// The index shifts when an emitter before it is removed, so it is worth comparing just while no
// sound is closed.
int32_t AudioTestEmitterIndex(soundId id) {
  int32_t index = AudioFind(id);
  return index < 0 ? -1 : state.sounds[index].emitter;
}

uint32_t AudioTestEmitterSource(soundId id) {
  int32_t index = AudioFind(id);
  return index < 0 ? 0 : emitterSource(state.sounds[index]);
}

int32_t AudioTestEmitterCount() { return static_cast<int32_t>(state.emitters.size()); }
bool AudioTestFilterAvailable() { return module.filterOn; }
bool AudioTestOggOn() { return state.oggOn; }
