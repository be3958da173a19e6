// Sound file writers for the audio tests (audioFixtures.h).
#include "audioFixtures.h"

#include <algorithm>
#include <cstring>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include "platform.h"
#include "testSupport.h"

// The size field leaves out the padding byte that keeps chunks at even offsets: three bytes of
// contents give a size of 3 but a chunk of 4 + 4 + 3 + 1 = 12 bytes. The id has to be four
// characters long; this is not checked.
std::string WavChunk(const std::string& id, const std::string& contents) {
  ByteWriter w;
  w.bytes(id).u32(static_cast<uint32_t>(contents.size())).bytes(contents);
  if (contents.size() % 2) w.u8(0);
  return w.data();
}

// The length is passed because the bytes include zeros, where a plain C string would end.
const std::string kWavSubFormatPcm("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
const std::string kWavSubFormatFloat("\x03\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);

// Builds the file from the inside out, since each size must be known before its contents are
// added. The texts "before" and "between" go in as they stand, so they should be whole chunks,
// such as WavChunk makes.
std::string WavBuild(const wavSpec& spec) {
  ByteWriter format;
  // Bytes per frame: 2 channels of 16 bits give 4, and at 44100 Hz a byte rate of 176400.
  uint16_t block = static_cast<uint16_t>(spec.channels * spec.bits / 8);
  // A sub-format turns the header into the extensible kind, and the tag in the spec is then
  // ignored.
  uint16_t tag = spec.subFormat.empty() ? spec.tag : 0xFFFE;
  format.u16(tag).u16(spec.channels).u32(spec.rate).u32(spec.rate * block).u16(block).u16(spec.bits);
  // The 22 counts what follows it: 2 + 4 + 16 bytes. The format chunk grows from 16 to 40 bytes.
  if (!spec.subFormat.empty()) format.u16(22).u16(spec.bits).u32(4).bytes(spec.subFormat);
  std::string body = "WAVE" + spec.before + WavChunk("fmt ", format.data()) + spec.between;
  if (spec.dataChunk) {
    // A negative dataSize means the true size. Any other value is written unchecked, so a test can
    // announce more or less data than follows.
    uint32_t size = spec.dataSize < 0 ? static_cast<uint32_t>(spec.data.size()) : static_cast<uint32_t>(spec.dataSize);
    ByteWriter data;
    data.bytes("data").u32(size);
    body += data.data();
    // A truncated file ends right after the data chunk's header, which still announces its size.
    if (!spec.truncate) {
      body += spec.data;
      if (spec.data.size() % 2) body += '\0';
    }
  }
  ByteWriter riff;
  // This size is taken from the body as built, so it fits the file even where the data chunk's
  // size does not. It counts "WAVE" but not the 8 bytes before it.
  riff.bytes("RIFF").u32(static_cast<uint32_t>(body.size())).bytes(body);
  return riff.data();
}

// Writes the low byte first whatever the machine's own byte order: -2 is 0xFFFE and becomes FE FF.
std::string SampleBytes(const std::vector<int16_t>& samples) {
  std::string bytes(samples.size() * 2, '\0');
  for (size_t i = 0; i < samples.size(); ++i) {
    uint16_t v = static_cast<uint16_t>(samples[i]);
    bytes[2 * i] = static_cast<char>(v & 0xff);
    bytes[2 * i + 1] = static_cast<char>(v >> 8);
  }
  return bytes;
}

// The mask keeps values from 0 to 32767 and wraps them: a start of 32766 gives 32766, 32767, 0, 1.
std::vector<int16_t> RampSamples(size_t count, int16_t start) {
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>((static_cast<size_t>(start) + i) & 0x7fff);
  return samples;
}

// The period must be at least 1. An odd one makes the low part longer: 5 gives two high samples,
// then three low ones.
std::vector<int16_t> SquareSamples(size_t count, size_t period, int16_t amplitude) {
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) samples[i] = (i % period) < period / 2 ? amplitude : static_cast<int16_t>(-amplitude);
  return samples;
}

namespace {

// Makes a page header with a single lacing value, so the page's body is at most 255 bytes. The
// checksum stays 0, which suits only readers that do not verify it.
std::string oggPageHeader(uint8_t type, int64_t granule, uint32_t sequence, uint8_t lacing) {
  ByteWriter w;
  w.bytes("OggS").u8(0).u8(type);
  uint64_t g = static_cast<uint64_t>(granule);
  w.u32(static_cast<uint32_t>(g)).u32(static_cast<uint32_t>(g >> 32));
  w.u32(0x1234).u32(sequence).u32(0).u8(1).u8(lacing);
  return w.data();  // 28 bytes
}

}  // namespace

// Holds just what a duration needs: the sample rate in the first page and the end position in the
// last. A granule of 88200 at 44100 Hz means two seconds. It cannot be decoded, as the first page
// announces 30 bytes and only 16 of them are written. The padding moves the last page away from
// the start, and the false signature has the same length as the real one, so no offset shifts.
std::string OggDurationFile(uint32_t rate, int64_t granule, size_t padding, bool signature) {
  std::string file = oggPageHeader(2, 0, 0, 30);
  ByteWriter id;
  id.u8(1).bytes(signature ? "vorbis" : "vorbiz").u32(0).u8(1).u32(rate);
  file += id.data();  // 16 bytes
  file += std::string(padding, 'p');
  file += oggPageHeader(4, granule, 1, 4);
  file += "tail";
  return file;
}

// --- the encoder, loaded at run time ------------------------------------

namespace {

// The function types come from the library headers, but the addresses are looked up at run time,
// so the tests need not link the encoder. No pointer may be called unless "ready" is true.
struct vorbisEncoder {
  void* ogg = nullptr;
  void* vorbis = nullptr;
  void* enc = nullptr;
  decltype(&vorbis_info_init) infoInit = nullptr;
  decltype(&vorbis_info_clear) infoClear = nullptr;
  decltype(&vorbis_comment_init) commentInit = nullptr;
  decltype(&vorbis_comment_clear) commentClear = nullptr;
  decltype(&vorbis_analysis_init) analysisInit = nullptr;
  decltype(&vorbis_block_init) blockInit = nullptr;
  decltype(&vorbis_block_clear) blockClear = nullptr;
  decltype(&vorbis_dsp_clear) dspClear = nullptr;
  decltype(&vorbis_analysis_headerout) headerOut = nullptr;
  decltype(&vorbis_analysis_buffer) buffer = nullptr;
  decltype(&vorbis_analysis_wrote) wrote = nullptr;
  decltype(&vorbis_analysis_blockout) blockOut = nullptr;
  decltype(&vorbis_analysis) analysis = nullptr;
  decltype(&vorbis_bitrate_addblock) addBlock = nullptr;
  decltype(&vorbis_bitrate_flushpacket) flushPacket = nullptr;
  decltype(&vorbis_encode_init_vbr) initVbr = nullptr;
  decltype(&ogg_stream_init) streamInit = nullptr;
  decltype(&ogg_stream_clear) streamClear = nullptr;
  decltype(&ogg_stream_packetin) packetIn = nullptr;
  decltype(&ogg_stream_pageout) pageOut = nullptr;
  decltype(&ogg_stream_flush) flush = nullptr;
  decltype(&ogg_page_eos) pageEos = nullptr;
  bool ready = false;
};

// The type is deduced from the field, so nothing checks that the name belongs to it. Both have to
// be changed together.
template <typename T>
bool bind(void* library, const char* name, T& target) {
  target = reinterpret_cast<T>(PlatformLibrarySymbol(library, name));
  return target != nullptr;
}

// Loading happens once, at the first call, and a failure is remembered as well. The libraries stay
// loaded until the process ends.
vorbisEncoder& encoder() {
  static vorbisEncoder e = [] {
    vorbisEncoder v;
    v.ogg = PlatformLibraryLoad("libogg.so.0");
    v.vorbis = PlatformLibraryLoad("libvorbis.so.0");
    v.enc = PlatformLibraryLoad("libvorbisenc.so.2");
    if (!v.ogg || !v.vorbis || !v.enc) return v;
    // The chain stops at the first missing symbol and leaves the later pointers null.
    v.ready = bind(v.vorbis, "vorbis_info_init", v.infoInit) && bind(v.vorbis, "vorbis_info_clear", v.infoClear) &&
              bind(v.vorbis, "vorbis_comment_init", v.commentInit) &&
              bind(v.vorbis, "vorbis_comment_clear", v.commentClear) &&
              bind(v.vorbis, "vorbis_analysis_init", v.analysisInit) &&
              bind(v.vorbis, "vorbis_block_init", v.blockInit) && bind(v.vorbis, "vorbis_block_clear", v.blockClear) &&
              bind(v.vorbis, "vorbis_dsp_clear", v.dspClear) &&
              bind(v.vorbis, "vorbis_analysis_headerout", v.headerOut) &&
              bind(v.vorbis, "vorbis_analysis_buffer", v.buffer) && bind(v.vorbis, "vorbis_analysis_wrote", v.wrote) &&
              bind(v.vorbis, "vorbis_analysis_blockout", v.blockOut) && bind(v.vorbis, "vorbis_analysis", v.analysis) &&
              bind(v.vorbis, "vorbis_bitrate_addblock", v.addBlock) &&
              bind(v.vorbis, "vorbis_bitrate_flushpacket", v.flushPacket) &&
              bind(v.enc, "vorbis_encode_init_vbr", v.initVbr) && bind(v.ogg, "ogg_stream_init", v.streamInit) &&
              bind(v.ogg, "ogg_stream_clear", v.streamClear) && bind(v.ogg, "ogg_stream_packetin", v.packetIn) &&
              bind(v.ogg, "ogg_stream_pageout", v.pageOut) && bind(v.ogg, "ogg_stream_flush", v.flush) &&
              bind(v.ogg, "ogg_page_eos", v.pageEos);
    return v;
  }();
  return e;
}

// The page points into memory owned by the stream, so its bytes are copied before the next call on
// that stream.
void appendPage(std::string& out, const ogg_page& page) {
  out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
  out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

}  // namespace

// Takes interleaved samples and returns a whole Ogg Vorbis file, or an empty text when the encoder
// is unavailable or refuses the format.
std::string OggEncode(const std::vector<int16_t>& samples, int channels, int rate) {
  vorbisEncoder& e = encoder();
  if (!e.ready || channels < 1) return "";
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  ogg_page page;
  ogg_packet packet;
  e.infoInit(&info);
  if (e.initVbr(&info, channels, rate, 0.4f) != 0) {
    e.infoClear(&info);
    return "";
  }
  e.commentInit(&comment);
  // The order matters: the analysis state is built on the info, and the block on the analysis
  // state.
  e.analysisInit(&dsp, &info);
  e.blockInit(&dsp, &block);
  e.streamInit(&stream, 1);
  std::string out;
  ogg_packet header, headerComment, headerCode;
  e.headerOut(&dsp, &comment, &header, &headerComment, &headerCode);
  // The three headers must come first and in this order. The flush after them closes their page,
  // because audio has to begin on a new one.
  e.packetIn(&stream, &header);
  e.packetIn(&stream, &headerComment);
  e.packetIn(&stream, &headerCode);
  while (e.flush(&stream, &page) != 0) appendPage(out, page);

  // Samples that do not fill a last frame are dropped: 2205 samples in 2 channels make 1102
  // frames.
  size_t frames = samples.size() / static_cast<size_t>(channels);
  size_t done = 0;
  bool eos = false;
  while (!eos) {
    // 2500 frames go in as 1024, 1024 and 452, and then a step of 0 starts the ending.
    size_t step = std::min<size_t>(1024, frames - done);
    if (step == 0) {
      // Writing zero frames tells the encoder that the input is over. Without it the last blocks
      // would be held back and no packet would carry the end mark.
      e.wrote(&dsp, 0);
    } else {
      float** area = e.buffer(&dsp, static_cast<int>(step));
      // The encoder wants one array per channel with values from -1 to just below 1, so the
      // samples are separated and divided by 32768.
      for (size_t i = 0; i < step; ++i)
        for (int c = 0; c < channels; ++c)
          area[c][i] = samples[(done + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)] / 32768.0f;
      e.wrote(&dsp, static_cast<int>(step));
      done += step;
    }
    // One write can yield no block or several, so all that are ready are taken before more input
    // goes in.
    while (e.blockOut(&dsp, &block) == 1) {
      e.analysis(&block, nullptr);
      e.addBlock(&block);
      while (e.flushPacket(&dsp, &packet)) {
        e.packetIn(&stream, &packet);
        // A page normally comes out only once enough data has gathered, so a packet often yields
        // none.
        while (e.pageOut(&stream, &page) != 0) {
          appendPage(out, page);
          if (e.pageEos(&page)) eos = true;
        }
      }
    }
    // Empties what is left in the stream after the end of input. Setting eos here ends the outer
    // loop even if no page carried the end mark.
    if (step == 0 && !eos) {
      while (e.flush(&stream, &page) != 0) {
        appendPage(out, page);
        if (e.pageEos(&page)) eos = true;
      }
      eos = true;
    }
  }
  e.streamClear(&stream);
  // Cleared in reverse order of building, since the block refers to the analysis state and that to
  // the info.
  e.blockClear(&block);
  e.dspClear(&dsp);
  e.commentClear(&comment);
  e.infoClear(&info);
  return out;
}
