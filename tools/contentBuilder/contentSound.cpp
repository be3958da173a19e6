/*
 * Turns tone recipes into mono float samples and packs finished samples as WAV or Ogg Vorbis
 * bytes. Each recipe sizes its buffer, sums sine partials under an envelope and ends in normalise,
 * so the levels inside a recipe matter only relative to one another and the volume argument sets
 * the final peak. The chime and the music loop build on addNote; the tone, hum and voice compute
 * each sample directly. The recipes run at kContentSoundRate, while the two packers take a rate
 * from the caller, which has to match for the pitch to stay right.
 */
#include "contentSound.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace {

constexpr float kTwoPi = 6.28318531f;

// Multiplies before dividing, so 4 ms gives 88200 / 1000 = 88 samples. Lengths of zero or less
// count as 1 ms, or 22 samples, so no recipe gets an empty buffer or divides by a length of zero.
size_t sampleCount(int milliseconds) {
  return static_cast<size_t>(std::max(milliseconds, 1)) * kContentSoundRate / 1000;
}

// Scales the samples so that the loudest one reaches the volume.
void normalise(std::vector<float>& samples, float volume) {
  float peak = 0;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  // Pure silence stays as it is; scaling it would divide by zero.
  if (peak <= 0) return;
  for (float& s : samples) s *= volume / peak;
}

// Adds a note into a circular buffer: it starts at a sample and wraps round
// the end, so loops carry their ringing notes across the seam.
void addNote(std::vector<float>& buffer, size_t start, float frequency, float seconds,
             float attack, float decay, float level, bool pluck) {
  size_t length = static_cast<size_t>(seconds * kContentSoundRate);
  for (size_t i = 0; i < length; ++i) {
    float t = static_cast<float>(i) / kContentSoundRate;
    float envelope = std::min(1.0f, t / std::max(attack, 1e-4f));
    // A plucked note falls exponentially and is simply cut off after its length, so the caller
    // picks a decay short enough or fades the end. A held note stays level and ramps down linearly
    // over its last decay seconds.
    envelope *= pluck ? std::exp(-t / decay)
                      : std::min(1.0f, std::max(0.0f, (seconds - t) / std::max(decay, 1e-4f)));
    float phase = kTwoPi * frequency * t;
    float voice = std::sin(phase) + 0.3f * std::sin(2 * phase) + 0.12f * std::sin(3 * phase);
    // The second sine, 0.3% sharp, beats slowly against the first: at 440 Hz about 1.3 times a
    // second.
    if (!pluck) voice = 0.6f * voice + 0.4f * std::sin(kTwoPi * frequency * 1.003f * t);
    buffer[(start + i) % buffer.size()] += level * envelope * voice;
  }
}

// Equal temperament around note 69 = 440 Hz; twelve steps down, note 57, gives 220 Hz.
float noteFrequency(int midi) { return 440.0f * std::pow(2.0f, (midi - 69) / 12.0f); }

// Low byte first, as RIFF needs whatever the host's byte order: 0x1234 is written as 34 12.
void put16(std::string& bytes, uint16_t v) {
  bytes += static_cast<char>(v & 0xFF);
  bytes += static_cast<char>(v >> 8);
}
void put32(std::string& bytes, uint32_t v) {
  put16(bytes, static_cast<uint16_t>(v & 0xFFFF));
  put16(bytes, static_cast<uint16_t>(v >> 16));
}

}  // namespace

std::vector<float> ContentSoundTone(float frequency, int milliseconds, float volume) {
  std::vector<float> samples(sampleCount(milliseconds), 0.0f);
  float seconds = static_cast<float>(samples.size()) / kContentSoundRate;
  for (size_t i = 0; i < samples.size(); ++i) {
    float t = static_cast<float>(i) / kContentSoundRate;
    // The decay is relative to the length, so a tone of any duration has fallen to e^-5, about
    // 0.7%, by its end.
    float envelope = std::min(1.0f, t / 0.004f) * std::exp(-5.0f * t / seconds);
    envelope *= std::min(1.0f, (seconds - t) / 0.004f);  // no click at the end
    float phase = kTwoPi * frequency * t;
    samples[i] = envelope * (std::sin(phase) + 0.25f * std::sin(2 * phase));
  }
  normalise(samples, volume);
  return samples;
}

std::vector<float> ContentSoundHum(float frequency, int milliseconds, float volume) {
  size_t count = sampleCount(milliseconds);
  // A whole number of cycles, so the end meets the start.
  float cycles = std::max(1.0f, std::round(frequency * count / kContentSoundRate));
  std::vector<float> samples(count);
  for (size_t i = 0; i < count; ++i) {
    // The phase follows the rounded cycle count, which shifts the pitch slightly. 120 Hz for 330
    // ms is 7276 samples and 39.6 cycles; 40 are played, about 121.2 Hz.
    float phase = kTwoPi * cycles * static_cast<float>(i) / count;
    samples[i] = std::sin(phase) + 0.2f * std::sin(2 * phase) + 0.1f * std::sin(3 * phase);
  }
  normalise(samples, volume);
  return samples;
}

std::vector<float> ContentSoundVoice(int milliseconds, float volume) {
  std::vector<float> samples(sampleCount(milliseconds));
  float seconds = static_cast<float>(samples.size()) / kContentSoundRate;
  float phase = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    float t = static_cast<float>(i) / kContentSoundRate;
    float pitch = 140.0f + 30.0f * std::sin(kTwoPi * t / seconds) + 8.0f * std::sin(kTwoPi * 5 * t);
    // The phase is accumulated because the pitch changes from sample to sample; multiplying the
    // current pitch by t would make the glide jump. Taking off a full turn leaves the harmonics
    // unchanged, since h is whole.
    phase += kTwoPi * pitch / kContentSoundRate;
    if (phase > kTwoPi) phase -= kTwoPi;
    // Harmonics weighted around two formants that move with the syllables.
    float formant = 600.0f + 400.0f * std::sin(kTwoPi * 3.0f * t);
    float voice = 0;
    for (int h = 1; h <= 24; ++h) {
      float f = pitch * h;
      float weight = std::exp(-std::pow((f - formant) / 300.0f, 2.0f)) +
                     0.5f * std::exp(-std::pow((f - 2200.0f) / 400.0f, 2.0f)) + 0.05f / h;
      voice += weight * std::sin(h * phase);
    }
    // The sine reaches zero every third of a second, giving three swells a second; the power of
    // 0.6 widens them and shortens the gaps.
    float syllables = std::pow(std::fabs(std::sin(kTwoPi * 1.5f * t)), 0.6f);
    float edges = std::min(1.0f, std::min(t, seconds - t) / 0.02f);
    samples[i] = voice * syllables * edges;
  }
  normalise(samples, volume);
  return samples;
}

std::vector<float> ContentSoundChime(float first, float second, int milliseconds, float volume) {
  std::vector<float> samples(sampleCount(milliseconds), 0.0f);
  std::vector<float> ring(samples.size() * 2, 0.0f);  // room so nothing wraps
  float seconds = static_cast<float>(samples.size()) / kContentSoundRate;
  addNote(ring, 0, first, seconds, 0.003f, seconds / 4, 1.0f, true);
  // Starts a third of the way in and lasts two thirds, so both notes end together.
  addNote(ring, samples.size() / 3, second, seconds * 2 / 3, 0.003f, seconds / 4, 1.0f, true);
  for (size_t i = 0; i < samples.size(); ++i) {
    float t = static_cast<float>(i) / kContentSoundRate;
    // The second note still has about 7% of its envelope left at the cut, so the last 10 ms fade
    // to avoid a click.
    samples[i] = ring[i] * std::min(1.0f, (seconds - t) / 0.01f);
  }
  normalise(samples, volume);
  return samples;
}

std::vector<float> ContentSoundMusicLoop(int seconds, float volume, int transpose, int notesPerChord) {
  std::vector<float> buffer(static_cast<size_t>(std::max(seconds, 1)) * kContentSoundRate, 0.0f);
  // C, A minor, F, G: the roots and the chord tones as MIDI notes.
  struct chord {
    int root;
    int tones[3];
  };
  // The chord tones are inverted to stay between notes 57 and 67, so the pads move little from
  // chord to chord.
  constexpr chord progression[] = {{48, {60, 64, 67}}, {45, {57, 60, 64}},
                                   {41, {57, 60, 65}}, {43, {59, 62, 67}}};
  const size_t chordLength = buffer.size() / 4;
  const float chordSeconds = static_cast<float>(chordLength) / kContentSoundRate;
  constexpr int arpeggio[] = {0, 1, 2, 1};
  for (size_t c = 0; c < 4; ++c) {
    const chord& k = progression[c];
    size_t start = c * chordLength;
    // Pads outlast their chord by half a second to blend into the next; the last one wraps into
    // the first.
    for (int tone : k.tones)
      addNote(buffer, start, noteFrequency(tone + transpose), chordSeconds + 0.5f, 0.4f, 0.6f, 0.18f, false);
    addNote(buffer, start, noteFrequency(k.root + transpose), chordSeconds, 0.01f, 0.7f, 0.45f, true);
    const size_t notes = static_cast<size_t>(std::clamp(notesPerChord, 1, 32));
    for (size_t n = 0; n < notes; ++n) {
      // An octave above the pads: the first chord runs 72, 76, 79, 76.
      int tone = k.tones[arpeggio[n % 4]] + 12 + transpose;
      addNote(buffer, start + n * chordLength / notes, noteFrequency(tone), 1.2f, 0.005f, 0.25f,
              n % 4 == 0 ? 0.32f : 0.22f, true);
    }
  }
  normalise(buffer, volume);
  return buffer;
}

std::string ContentWavBytes(const std::vector<float>& samples, int rate) {
  const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
  std::string bytes = "RIFF";
  // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
  // for the data header make 36.
  put32(bytes, 36 + dataSize);
  bytes += "WAVE";
  bytes += "fmt ";
  put32(bytes, 16);
  put16(bytes, 1);  // PCM
  put16(bytes, 1);  // mono
  put32(bytes, static_cast<uint32_t>(rate));
  put32(bytes, static_cast<uint32_t>(rate) * 2);
  put16(bytes, 2);
  put16(bytes, 16);
  bytes += "data";
  put32(bytes, dataSize);
  for (float s : samples) {
    // Clamping comes first, since a volume above 1 would otherwise overflow 16 bits.
    long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
    put16(bytes, static_cast<uint16_t>(static_cast<int16_t>(v)));
  }
  return bytes;
}

bool ContentOggBytes(const std::vector<float>& samples, int rate, float quality,
                     std::string& bytes, std::string& error) {
  bytes.clear();
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, 1, rate, quality) != 0) {
    vorbis_info_clear(&info);
    error = "the Vorbis encoder refused the stream settings";
    return false;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "TITLE", "Pallwick menu loop");
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 0x50414C57);  // a fixed serial keeps builds identical

  // Without flush only pages that have filled up come out; with it, a partly filled page is forced
  // out too.
  auto drainPages = [&](bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
      bytes.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
      bytes.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
    }
  };

  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  drainPages(true);  // the audio starts on a page of its own

  constexpr size_t kChunk = 4096;
  size_t done = 0;
  bool finished = false;
  // Feeds blocks of up to 4096 samples, then a zero-length write: 10000 samples go in as 4096,
  // 4096, 1808 and 0.
  while (true) {
    size_t count = std::min(kChunk, samples.size() - done);
    if (count > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
      std::copy(samples.begin() + static_cast<std::ptrdiff_t>(done),
                samples.begin() + static_cast<std::ptrdiff_t>(done + count), buffer[0]);
      vorbis_analysis_wrote(&dsp, static_cast<int>(count));
      done += count;
    } else {
      vorbis_analysis_wrote(&dsp, 0);  // end of stream: the rest drains below
      finished = true;
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      // No packet is taken here because the bitrate calls below hand them out.
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        drainPages(false);
      }
    }
    // Tested only after draining, so the blocks released by the end mark still reach the stream.
    if (finished) break;
  }
  drainPages(true);
  ogg_stream_clear(&stream);
  // The block and the analysis state go before the info they were set up from.
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return true;
}
