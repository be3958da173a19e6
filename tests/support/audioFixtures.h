// Sound files for the audio tests, made in memory: WAV files with chosen
// format fields and chunk layouts, synthetic Ogg pages for the duration
// search, and real Ogg Vorbis files encoded by the system's encoder library
// (loaded at run time, as the program loads its decoder).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One RIFF chunk: id, size, contents and the pad byte of an odd size.
std::string WavChunk(const std::string& id, const std::string& contents);

struct wavSpec {
  uint16_t tag = 1;  // PCM
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  std::string data;            // the bytes of the "data" chunk
  std::string before;          // whole chunks placed before "fmt "
  std::string between;         // whole chunks between "fmt " and "data"
  bool dataChunk = true;       // false leaves "data" out
  int64_t dataSize = -1;       // the size written for "data" (-1: its length)
  bool truncate = false;       // cut the file right after the "data" header
  std::string subFormat;       // 16 bytes: written as the extensible form (tag 0xFFFE) naming it
};
// The sub-format GUIDs of integer PCM and of floating-point samples.
extern const std::string kWavSubFormatPcm;
extern const std::string kWavSubFormatFloat;
std::string WavBuild(const wavSpec& spec);

// Little-endian bytes of 16-bit samples.
std::string SampleBytes(const std::vector<int16_t>& samples);
// Samples 0, 1, 2, ... (wrapping at 32768), so any sample names its position.
std::vector<int16_t> RampSamples(size_t count, int16_t start = 0);
// A square wave of the given period in samples and amplitude.
std::vector<int16_t> SquareSamples(size_t count, size_t period, int16_t amplitude);

// An Ogg file as the duration search sees it: a first page header, the
// identification header with the rate, padding, and a last page with the
// granule position. signature false spoils "\x01vorbis".
std::string OggDurationFile(uint32_t rate, int64_t granule, size_t padding, bool signature = true);

// A real Ogg Vorbis file of the samples (interleaved when channels is 2),
// or "" when the encoder library is not available.
std::string OggEncode(const std::vector<int16_t>& samples, int channels, int rate);
