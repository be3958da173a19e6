// fwkAudioInternal: what the two halves of fwkAudio share, the sound and
// emitter lists (fwkAudio.cpp) and the streams (fwkAudioStream.cpp). Nothing
// outside the module includes this header.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "fwkAudio.h"
#include "fwkAudioApi.h"

namespace audioInternal {

constexpr int32_t bufferCount = 4;
constexpr int32_t fillBytes = 40960;   // most bytes one buffer fill delivers
constexpr int32_t oggReadBytes = 4096; // one decoder step

// The decoder state of one Ogg sound. Its address is the decoder's data
// source, so it lives on the heap and never moves; the callbacks find the
// sound again by the id in its first field.
struct oggStreamData {
  soundId id = -1;
  OggVorbis_File file{};
  int section = 0;
  int32_t calls = 0;     // ov_read calls with a non-zero result
  bool open = false;     // the decoder holds the file (ov_clear closes it)
};

struct soundData {
  soundId id = -1;
  uint8_t category = 4;
  std::string file;
  int32_t dataFile = -1;
  int32_t rating = 0;
  bool loop = false;
  bool endOfData = true;
  int32_t queued = 0;
  ALuint buffers[bufferCount] = {0, 0, 0, 0};
  ALenum format = AL_FORMAT_MONO16;
  int32_t rate = 0;
  double volume = 1.0;
  ALuint filter = 0;
  int32_t emitter = -1;
  std::unique_ptr<oggStreamData> ogg;
  // The WAV stream, kept in the sound so nothing needs re-indexing on close.
  bool wav = false;
  uint32_t wavRead = 0;  // bytes of the data chunk already read
  uint32_t wavSize = 0;  // size of the data chunk; 0 = not positioned
};

struct emitterData {
  int32_t sound = -1;  // index into the sound list
  ALuint source = 0;
  uint32_t startTick = 0;
};

// Every exact text the module logs. Texts with "{}" take their arguments in
// order (AudioText).
enum class audioMsg {
  InitNoLibrary, InitLoad, InitNoDevice, InitNoContext, InitNoCurrent, InitNoOgg, InitOggLoad,
  PlayNoEmitter, PlayQueueFile, PlayQueueError, PlayQueueEmitter, PlayQueueCount,
  PlayStop, PlayDetach, PlayRelative, PlayVolume, PlayLoop, PlayPosition, PlayVelocity, PlayPitch,
  PlayFilter, PlayPlay,
  UpdateProcessed, UpdateUnqueue, UpdateRequeue, UpdateRestart,
  CloseSource, CloseShared, CloseBuffers,
  StatusState, PauseAllState, PauseAllPause, ResumeAllState, ResumeAllPlay, ResumeAllStateAfter,
  ResumeAllGiveUp, ResumeState, ResumePlay, ResumeStateAfter, ResumeGiveUp, PausePause,
  StopStop, StopDetach, NewBuffers, VolumeSetGain, VolumeUpdateGain, RatingState,
  LowPassGains, LowPassAttach,
  OpenExtension, OpenFailed,
  WavOpenFile, WavOpenHeader, WavOpenHead, WavMono, WavStereo, WavFrequency, WavNotMono,
  WavSeekRiff, WavSeekNoData, WavSeekChunkSize, WavSeekChunk, WavNoData, WavBuffer,
  OggOpenFile, OggOpenCallbacks, OggMono, OggStereo, OggFrequency, OggNotMono,
  OggTooMany, OggGiveUp, OggSeekLoop, OggDecoded, OggBuffer,
  OggSeekReopen, OggSeekCallbacks, SeekData,
  OggReadId, OggSeekId, OggCloseId, OggTellId, OggSeekFailed,
  MsExtension, WavMsOpen, WavMsHeader, WavMsHead, WavMsNoData, WavMsChunkSize, WavMsChunk,
  OggMsOpen, OggMsHeader, OggMsInfo, OggMsSignature, OggMsRate, OggMsEnd, OggMsPage,
};

std::string AudioText(audioMsg msg, std::initializer_list<std::string> args = {});
// The text that follows "RC Error = " for a library error number.
std::string AudioErrorText(ALenum error);

// Module state shared by the two halves.
struct audioState {
  bool on = false;
  bool oggOn = false;
  bool writePCM = false;
  audioOpenALApi al;
  audioVorbisApi ov;
  std::vector<soundData> sounds;
  std::vector<emitterData> emitters;
};
audioState& State();

int32_t AudioFind(soundId id);
// Creates a sound record with its buffers; its index in the sound list.
int32_t AudioNew();

// Streams (fwkAudioStream.cpp).
void AudioWavOpen(const std::string& file, soundId& id, bool& ok);
void AudioOggOpen(const std::string& file, soundId& id, bool& ok);
bool AudioBufferData(int32_t index, ALuint buffer);
void AudioSeekData(int32_t index);
void AudioStreamClose(int32_t index);
// The extension with its dot as written ("" when none), and the name
// without its folder; both split folders on "\" and "/".
std::string AudioFileExtension(const std::string& file);
std::string AudioFileBaseName(const std::string& file);

}  // namespace audioInternal
