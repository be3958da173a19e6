// fwkAudioStream: the WAV and Ogg Vorbis streams of fwkAudio, the buffer
// fill, the rewind and the duration queries.
//
// A sound never holds its whole file: it reads through the data-file layer
// and decodes at most 40960 bytes per fill. Looping is done here: a fill that
// reaches the end of the samples rewinds and goes on, so the loop has no gap
// inside a buffer. A rewind that yields nothing ends the fill, so an empty
// looping file cannot spin.
//
// WAV is read directly: the RIFF header is skipped, "fmt " and "data" are
// found by walking the chunks (odd sizes carry a pad byte), and only 16-bit
// mono PCM is played; a data size that is not a whole number of frames is
// rounded down. The WAV state is kept in the sound record.
//
// Ogg Vorbis goes through the decoder library with four callbacks over the
// data-file layer. The decoder's data source is the sound's heap-held
// oggStreamData; the callbacks find the sound by the id at its start, so a
// stale source is caught. A rewind closes the decoder (which closes the file
// through the close callback) and opens both again. When the decoder refuses
// a file it does not call the close callback, so the file is closed here.
//
// Durations read the files themselves and need neither library: WAV from the
// data size and byte rate, Ogg from the granule position of the last page
// found by a backward search in 8192-byte windows.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "fwkAudioInternal.h"
#include "fwkDataFile.h"
#include "fwkLog.h"
#include "fwkUtilities.h"
#include "platform.h"

namespace audioInternal {

namespace {

// Consecutive decoder errors after which an Ogg fill gives up.
constexpr int32_t maxDecoderErrors = 4;
constexpr int32_t oggWindow = 8192;

std::vector<uint8_t>& fillArea() {
  static std::vector<uint8_t> area(fillBytes);
  return area;
}

uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

struct wavFormat {
  uint16_t tag = 0, channels = 0, blockAlign = 0, bits = 0;
  uint32_t rate = 0, byteRate = 0;
};

// Skips a chunk's contents and its pad byte; false when that lies past
// what a data-file position can hold.
bool skipChunk(dataFileId file, uint32_t size) {
  int64_t target = static_cast<int64_t>(DataFileGetPosition(file)) + size + (size & 1u);
  if (target > INT32_MAX) return false;
  return DataFileSeek(file, static_cast<int32_t>(target)) == 1;
}

// Walks the chunks after the RIFF header to "fmt " and reads its fields.
bool wavReadFormat(dataFileId file, wavFormat& format) {
  if (DataFileSeek(file, 12) != 1) return false;
  for (;;) {
    uint8_t header[8];
    if (!DataFileReadExact(file, header, 8)) return false;
    uint32_t size = le32(header + 4);
    if (std::memcmp(header, "fmt ", 4) != 0) {
      if (!skipChunk(file, size)) return false;
      continue;
    }
    uint8_t fields[16];
    if (size < 16 || !DataFileReadExact(file, fields, 16)) return false;
    format.tag = le16(fields);
    format.channels = le16(fields + 2);
    format.rate = le32(fields + 4);
    format.byteRate = le32(fields + 8);
    format.blockAlign = le16(fields + 12);
    format.bits = le16(fields + 14);
    // The extensible form names its sample format by a GUID after the
    // common fields; one that names integer PCM is an ordinary PCM file.
    static const uint8_t pcmFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                          0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    uint8_t extension[24];
    if (format.tag == 0xFFFE && size >= 40 && DataFileReadExact(file, extension, 24) && le16(extension) >= 22 &&
        std::memcmp(extension + 8, pcmFormat, 16) == 0)
      format.tag = 1;
    return true;
  }
}

// Messages of the chunk walk to "data", which the seek and the duration
// query each have in their own words.
struct wavWalkTexts {
  audioMsg riff, noData, chunkSize, chunk;
};

// Positions the file at the first sample of "data"; its size, or -1 (logged).
int64_t wavFindData(dataFileId file, const std::string& name, const wavWalkTexts& texts) {
  if (DataFileSeek(file, 12) != 1) {
    LogError(AudioText(texts.riff, {name}));
    return -1;
  }
  for (;;) {
    char id[4];
    if (!DataFileReadExact(file, id, 4)) {
      LogError(AudioText(texts.noData, {name}));
      return -1;
    }
    uint32_t size = 0;
    if (!DataFileReadU32(file, size)) {
      LogError(AudioText(texts.chunkSize, {name}));
      return -1;
    }
    if (std::memcmp(id, "data", 4) == 0) {
      // Tools that stream write the largest size (or a guess) before they
      // know it: only the bytes that are there are sound.
      int64_t present = static_cast<int64_t>(DataFileGetSize(file)) - DataFileGetPosition(file);
      return std::clamp<int64_t>(present, 0, size);
    }
    if (!skipChunk(file, size)) {
      LogError(AudioText(texts.chunk, {std::string(id, 4), name}));
      return -1;
    }
  }
}

constexpr wavWalkTexts seekTexts = {audioMsg::WavSeekRiff, audioMsg::WavSeekNoData, audioMsg::WavSeekChunkSize,
                                    audioMsg::WavSeekChunk};
constexpr wavWalkTexts durationTexts = {audioMsg::WavMsHeader, audioMsg::WavMsNoData, audioMsg::WavMsChunkSize,
                                        audioMsg::WavMsChunk};

// The rewind of a WAV stream; false when no data was found.
bool AudioWavSeekData(int32_t index) {
  soundData& sound = State().sounds[index];
  sound.wavRead = 0;
  sound.wavSize = 0;
  sound.endOfData = false;
  int64_t size = wavFindData(sound.dataFile, sound.file, seekTexts);
  if (size < 0) return false;
  // Whole 16-bit frames only: an odd byte count is refused by the library.
  sound.wavSize = static_cast<uint32_t>(size) & ~1u;
  return true;
}

bool bufferData(ALuint buffer, const soundData& sound, const uint8_t* data, int32_t total, audioMsg msg,
                bool errorAsText) {
  const audioOpenALApi& al = State().al;
  al.alGetError();
  al.alBufferData(buffer, sound.format, data, total, sound.rate);
  ALenum error = al.alGetError();
  if (error == AL_NO_ERROR) return true;
  LogError(AudioText(msg, {errorAsText ? AudioErrorText(error) : std::to_string(error)}));
  return false;
}

bool AudioWavBufferData(int32_t index, ALuint buffer) {
  soundData& sound = State().sounds[index];
  uint8_t* area = fillArea().data();
  int32_t total = 0;
  bool ended = false;
  bool rewound = false;       // this fill went back to the first sample
  bool readSinceRewind = false;
  bool progress = true;
  while (progress && total < fillBytes) {
    progress = false;
    if (sound.wavSize == 0) {
      if (!AudioWavSeekData(index) || sound.wavSize == 0) {
        if (sound.loop) LogError(AudioText(audioMsg::WavNoData, {sound.file}));
        ended = true;
        break;
      }
      rewound = true;
      readSinceRewind = false;
      progress = true;
      continue;
    }
    int32_t want = static_cast<int32_t>(std::min<uint32_t>(sound.wavSize - sound.wavRead, fillBytes - total));
    int32_t got = want > 0 ? DataFileRead(sound.dataFile, area + total, want) : 0;
    if (got > 0) {
      sound.wavRead += static_cast<uint32_t>(got);
      total += got;
      readSinceRewind = true;
      progress = true;
      continue;
    }
    // The data is used up (or the file is shorter than its chunk says).
    sound.wavRead = 0;
    sound.wavSize = 0;
    if (sound.loop && !(rewound && !readSinceRewind)) {
      progress = true;
    } else {
      ended = true;
    }
  }
  if (ended) {
    sound.endOfData = true;
    if (sound.loop) AudioWavSeekData(index);
  }
  total &= ~1;
  if (total <= 0) return false;
  return bufferData(buffer, sound, area, total, audioMsg::WavBuffer, false);
}

// --- Ogg Vorbis ------------------------------------------------------------

// The sound a decoder data source belongs to, or null (logged).
soundData* oggSound(void* source, audioMsg msg) {
  auto* stream = static_cast<oggStreamData*>(source);
  int32_t index = AudioFind(stream->id);
  if (index < 0) {
    LogError(AudioText(msg, {std::to_string(stream->id)}));
    return nullptr;
  }
  return &State().sounds[index];
}

size_t AudioOggRead(void* destination, size_t size, size_t count, void* source) {
  soundData* sound = oggSound(source, audioMsg::OggReadId);
  if (!sound || size == 0 || count == 0) return 0;
  size_t items = std::min(count, static_cast<size_t>(INT32_MAX) / size);
  int32_t got = DataFileRead(sound->dataFile, destination, static_cast<int32_t>(items * size));
  return got > 0 ? static_cast<size_t>(got) / size : 0;
}

int AudioOggSeek(void* source, ogg_int64_t offset, int whence) {
  soundData* sound = oggSound(source, audioMsg::OggSeekId);
  if (!sound) return -1;
  int64_t base = 0;
  bool known = true;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = DataFileGetPosition(sound->dataFile); break;
    case SEEK_END: base = DataFileGetSize(sound->dataFile); break;
    default: known = false; break;
  }
  bool inRange = known && offset >= -static_cast<int64_t>(INT32_MAX) && offset <= INT32_MAX;
  int64_t target = inRange ? base + offset : -1;
  if (target < 0 || target > INT32_MAX || DataFileSeek(sound->dataFile, static_cast<int32_t>(target)) != 1) {
    LogError(AudioText(audioMsg::OggSeekFailed, {sound->file}));
    return -1;
  }
  return 0;
}

int AudioOggClose(void* source) {
  soundData* sound = oggSound(source, audioMsg::OggCloseId);
  if (!sound) return 0;
  if (sound->dataFile != -1) DataFileClose(sound->dataFile);
  sound->dataFile = -1;
  return 0;
}

long AudioOggTell(void* source) {
  soundData* sound = oggSound(source, audioMsg::OggTellId);
  if (!sound) return -1;
  return DataFileGetPosition(sound->dataFile);
}

constexpr ov_callbacks oggCallbacks = {AudioOggRead, AudioOggSeek, AudioOggClose, AudioOggTell};

// Opens the decoder on the sound's open data file; on failure the file is
// closed, as the decoder leaves that to its caller.
int oggOpenDecoder(soundData& sound) {
  oggStreamData& stream = *sound.ogg;
  stream.file = OggVorbis_File{};
  int result = State().ov.openCallbacks(&stream, &stream.file, nullptr, 0, oggCallbacks);
  if (result != 0) {
    if (sound.dataFile != -1) DataFileClose(sound.dataFile);
    sound.dataFile = -1;
    return result;
  }
  stream.open = true;
  return 0;
}

void oggCloseDecoder(soundData& sound) {
  if (sound.ogg && sound.ogg->open) {
    sound.ogg->open = false;
    State().ov.clear(&sound.ogg->file);  // closes the data file through the callback
  }
  if (sound.dataFile != -1) DataFileClose(sound.dataFile);
  sound.dataFile = -1;
}

std::string pcmPath(const soundData& sound) { return UtilUserDataFolder() + AudioFileBaseName(sound.file) + ".txt"; }

bool AudioOggSeekData(int32_t index) {
  soundData& sound = State().sounds[index];
  oggCloseDecoder(sound);
  sound.ogg->section = 0;
  sound.ogg->calls = 0;
  dataFileId file = DataFileOpen(sound.file);
  if (file == 0) {
    LogError(AudioText(audioMsg::OggSeekReopen, {sound.file}));
    return false;
  }
  sound.dataFile = file;
  int result = oggOpenDecoder(sound);
  if (result != 0) {
    LogError(AudioText(audioMsg::OggSeekCallbacks, {std::to_string(result)}));
    return false;
  }
  State().ov.info(&sound.ogg->file, -1);
  sound.endOfData = false;
  return true;
}

void writePCM(const soundData& sound, const uint8_t* data, int32_t count) {
  std::string path = pcmPath(sound);
  if (!PlatformFileExists(path)) return;
  int fd = PlatformFileOpenAppend(path);
  if (fd < 0) return;
  PlatformFileWrite(fd, data, count);
  PlatformFileClose(fd);
}

bool AudioOggBufferData(int32_t index, ALuint buffer) {
  audioState& st = State();
  soundData& sound = st.sounds[index];
  oggStreamData& stream = *sound.ogg;
  uint8_t* area = fillArea().data();
  int32_t total = 0;
  int32_t errors = 0;
  bool ended = false;
  bool rewound = false;
  bool readSinceRewind = false;
  long result = 1;
  while (result != 0 && total < fillBytes) {
    if (!stream.open) {
      ended = true;
      break;
    }
    int want = std::min(oggReadBytes, fillBytes - total);
    result = st.ov.read(&stream.file, reinterpret_cast<char*>(area + total), want, 0, 2, 1, &stream.section);
    if (result > 0 && result <= want) {
      ++stream.calls;
      if (st.writePCM) writePCM(sound, area + total, static_cast<int32_t>(result));
      total += static_cast<int32_t>(result);
      errors = 0;
      readSinceRewind = true;
    } else if (result != 0) {
      ++stream.calls;
      LogError(AudioText(audioMsg::OggTooMany, {std::to_string(static_cast<uint32_t>(result)),
                                                std::to_string(stream.calls)}));
      if (++errors >= maxDecoderErrors) {
        LogError(AudioText(audioMsg::OggGiveUp, {sound.file}));
        ended = true;
        break;
      }
    } else if (!sound.loop) {
      ended = true;
    } else {
      if (rewound && !readSinceRewind) {
        ended = true;  // the stream holds no samples
        break;
      }
      if (!AudioOggSeekData(index)) {
        LogError(AudioText(audioMsg::OggSeekLoop, {sound.file}));
        sound.endOfData = true;
        return false;
      }
      rewound = true;
      readSinceRewind = false;
      result = 1;
    }
  }
  if (ended) sound.endOfData = true;
  LogTrace(AudioText(audioMsg::OggDecoded, {std::to_string(total)}));
  total &= ~1;
  if (total <= 0) return false;
  return bufferData(buffer, sound, area, total, audioMsg::OggBuffer, true);
}

int32_t AudioWavGetMS(const std::string& name) {
  dataFileId file = DataFileOpen(name);
  if (file == 0) {
    LogError(AudioText(audioMsg::WavMsOpen, {name}));
    return 0;
  }
  int32_t ms = 0;
  uint8_t header[12];
  wavFormat format;
  if (!DataFileReadExact(file, header, 12)) {
    LogError(AudioText(audioMsg::WavMsHeader, {name}));
  } else if (!wavReadFormat(file, format)) {
    LogError(AudioText(audioMsg::WavMsHead, {name}));
  } else {
    int64_t size = wavFindData(file, name, durationTexts);
    if (size >= 0 && format.byteRate != 0) {
      int64_t duration = size * 1000 / format.byteRate;
      ms = static_cast<int32_t>(std::min<int64_t>(duration, INT32_MAX));
    }
  }
  DataFileClose(file);
  return ms;
}

int32_t oggDuration(dataFileId file, const std::string& name) {
  uint8_t page[28];
  uint8_t info[16];
  if (!DataFileReadExact(file, page, 28)) {
    LogError(AudioText(audioMsg::OggMsHeader, {name}));
    return 0;
  }
  if (!DataFileReadExact(file, info, 16)) {
    LogError(AudioText(audioMsg::OggMsInfo, {name}));
    return 0;
  }
  if (info[0] != 1 || std::memcmp(info + 1, "vorbis", 6) != 0) {
    LogError(AudioText(audioMsg::OggMsSignature, {name}));
    return 0;
  }
  uint32_t rate = le32(info + 12);
  if (rate == 0) {
    LogError(AudioText(audioMsg::OggMsRate, {name}));
    return 0;
  }
  int32_t size = DataFileGetSize(file);
  int32_t start = size > oggWindow ? size - oggWindow : 0;
  int32_t length = size > oggWindow ? oggWindow : size;
  std::vector<uint8_t> window(static_cast<size_t>(std::max(length, 0)));
  int64_t found = -1;
  while (found < 0) {
    if (DataFileSeek(file, start) != 1 || !DataFileReadExact(file, window.data(), length)) {
      LogError(AudioText(audioMsg::OggMsEnd, {name}));
      return 0;
    }
    for (int32_t i = length - 4; i >= 0; --i) {
      if (std::memcmp(window.data() + i, "OggS", 4) == 0) {
        found = static_cast<int64_t>(start) + i;
        break;
      }
    }
    if (found >= 0 || start - oggWindow < 0) break;
    start -= oggWindow;
  }
  if (found < 0) return 0;
  if (DataFileSeek(file, static_cast<int32_t>(found)) != 1 || !DataFileReadExact(file, page, 28)) {
    LogError(AudioText(audioMsg::OggMsPage, {name}));
    return 0;
  }
  uint64_t bits = static_cast<uint64_t>(le32(page + 6)) | (static_cast<uint64_t>(le32(page + 10)) << 32);
  __int128 granule = static_cast<int64_t>(bits);
  __int128 duration = granule * 1000 / rate;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(duration)));
}

int32_t AudioOggGetMS(const std::string& name) {
  dataFileId file = DataFileOpen(name);
  if (file == 0) {
    LogError(AudioText(audioMsg::OggMsOpen, {name}));
    return 0;
  }
  int32_t ms = oggDuration(file, name);
  DataFileClose(file);
  return ms;
}

}  // namespace

// --- opening ---------------------------------------------------------------

void AudioWavOpen(const std::string& file, soundId& id, bool& ok) {
  ok = false;
  int32_t index = AudioNew();
  soundData& sound = State().sounds[index];
  id = sound.id;
  sound.file = file;
  sound.wav = true;
  dataFileId handle = DataFileOpen(file);
  if (handle == 0) {
    LogError(AudioText(audioMsg::WavOpenFile, {file}));
    return;
  }
  sound.dataFile = handle;
  uint8_t header[12];
  if (!DataFileReadExact(handle, header, 12)) {
    LogError(AudioText(audioMsg::WavOpenHeader, {file}));
    return;
  }
  wavFormat format;
  if (!wavReadFormat(handle, format)) {
    LogError(AudioText(audioMsg::WavOpenHead, {file}));
    return;
  }
  LogTrace(AudioText(format.channels == 1 ? audioMsg::WavMono : audioMsg::WavStereo));
  LogTrace(AudioText(audioMsg::WavFrequency, {std::to_string(format.rate)}));
  if (format.channels != 1 || format.tag != 1 || format.bits != 16) {
    LogError(AudioText(audioMsg::WavNotMono, {file}));
    return;
  }
  sound.format = AL_FORMAT_MONO16;
  sound.rate = static_cast<int32_t>(std::min<uint32_t>(format.rate, INT32_MAX));
  sound.endOfData = false;
  ok = true;
}

void AudioOggOpen(const std::string& file, soundId& id, bool& ok) {
  ok = false;
  id = -1;
  audioState& st = State();
  if (!st.oggOn) return;
  dataFileId handle = DataFileOpen(file);
  if (handle == 0) {
    LogError(AudioText(audioMsg::OggOpenFile, {file}));
    return;
  }
  int32_t index = AudioNew();
  soundData& sound = st.sounds[index];
  id = sound.id;
  sound.file = file;
  sound.dataFile = handle;
  sound.ogg = std::make_unique<oggStreamData>();
  sound.ogg->id = sound.id;
  int result = oggOpenDecoder(sound);
  if (result != 0) {
    LogError(AudioText(audioMsg::OggOpenCallbacks, {std::to_string(result)}));
    return;
  }
  vorbis_info* info = st.ov.info(&sound.ogg->file, -1);
  int channels = info ? info->channels : 0;
  LogTrace(AudioText(channels == 1 ? audioMsg::OggMono : audioMsg::OggStereo));
  LogTrace(AudioText(audioMsg::OggFrequency, {std::to_string(info ? info->rate : 0)}));
  if (channels != 1 || info->rate <= 0 || info->rate > INT32_MAX) {
    LogError(AudioText(audioMsg::OggNotMono, {file}));
    return;
  }
  sound.format = AL_FORMAT_MONO16;
  sound.rate = static_cast<int32_t>(info->rate);
  sound.endOfData = false;
  ok = true;
  if (st.writePCM) {
    int fd = PlatformFileCreate(pcmPath(sound));
    if (fd >= 0) PlatformFileClose(fd);
  }
}

// --- fills and rewinds -----------------------------------------------------

bool AudioBufferData(int32_t index, ALuint buffer) {
  soundData& sound = State().sounds[index];
  if (sound.endOfData) return false;
  if (sound.ogg) return AudioOggBufferData(index, buffer);
  if (sound.wav) return AudioWavBufferData(index, buffer);
  return false;
}

void AudioSeekData(int32_t index) {
  soundData& sound = State().sounds[index];
  if (sound.ogg && !AudioOggSeekData(index)) LogError(AudioText(audioMsg::SeekData, {std::to_string(sound.id)}));
  if (sound.wav) AudioWavSeekData(index);
}

void AudioStreamClose(int32_t index) {
  soundData& sound = State().sounds[index];
  oggCloseDecoder(sound);
  sound.ogg.reset();
  sound.wav = false;
}

std::string AudioFileBaseName(const std::string& file) {
  size_t slash = file.find_last_of("\\/");
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

std::string AudioFileExtension(const std::string& file) {
  std::string base = AudioFileBaseName(file);
  size_t dot = base.rfind('.');
  return dot == std::string::npos ? std::string() : base.substr(dot);
}

}  // namespace audioInternal

using namespace audioInternal;

int32_t AudioFileGetMS(const std::string& file) {
  std::string extension = AudioFileExtension(file);
  std::string upper = UtilUpperCase(extension);
  if (upper == ".OGG") return AudioOggGetMS(file);
  if (upper == ".WAV") return AudioWavGetMS(file);
  LogError(AudioText(audioMsg::MsExtension, {extension}));
  return 0;
}
