// contentSound: sounds for the demo content, synthesised and written here.
//
// Samples are mono floats from -1 to 1. Two file forms:
//   - WAV, 16-bit mono PCM: "RIFF" header, the "fmt " chunk right after it
//     (the game's reader takes the 24 bytes there as the format) and one
//     "data" chunk;
//   - Ogg Vorbis, encoded with libvorbisenc at a variable bit rate. The
//     encoder is used here only, at build time; the game decodes through
//     the libraries it loads at run time.
//
// The synthesis recipes render into a circular buffer where a loop is wanted,
// so a note that rings past the end continues at the start and the loop has
// no seam.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kContentSoundRate = 22050;

// A short tone: a sine with a soft second harmonic, quick attack and an
// exponential decay over the length.
std::vector<float> ContentSoundTone(float frequency, int milliseconds, float volume);
// A steady tone that loops without a click: a whole number of cycles.
std::vector<float> ContentSoundHum(float frequency, int milliseconds, float volume);
// A spoken-sounding warble: a voiced buzz with a slow pitch glide and
// syllable-like swells, for the voice volume test.
std::vector<float> ContentSoundVoice(int milliseconds, float volume);
// Two notes one after the other (a rising chime).
std::vector<float> ContentSoundChime(float first, float second, int milliseconds, float volume);
// The menu music: a chord progression of soft pads with a plucked arpeggio,
// seamless as a loop.
std::vector<float> ContentSoundMusicLoop(int seconds, float volume, int transpose = 0, int notesPerChord = 8);

std::string ContentWavBytes(const std::vector<float>& samples, int rate);
// False with a message when the encoder refuses the stream.
bool ContentOggBytes(const std::vector<float>& samples, int rate, float quality,
                     std::string& bytes, std::string& error);
