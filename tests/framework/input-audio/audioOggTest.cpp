// Ogg Vorbis sounds: the system's decoder behind the module's data-file
// callbacks, on the recording fake of the sound library; a scripted decoder
// for the failure paths.
#include <gtest/gtest.h>

#include "audioFakeTest.h"
#include "audioFixtures.h"
#include "fwkAudio.h"
#include "fwkDataFile.h"

namespace {

// 33075 samples at this rate last 33075 / 22050 = 1.5 s, which gives the 1500 ms expected of the
// first file.
constexpr int rate = 22050;

class AudioOgg : public AudioSession {
 protected:
  void SetUp() override {
    start();
    // The check follows start() because the decoder is looked for when audio starts; a skip raised
    // in SetUp also keeps the test body from running.
    if (!AudioTestOggOn()) GTEST_SKIP() << "the Ogg Vorbis decoder is not installed";
  }

  // A mono (or stereo) Ogg of 1.5 s written as a content file.
  std::string writeOgg(const std::string& name, int channels = 1, size_t frames = 33075) {
    // A frame holds one sample per channel, so 2000 stereo frames need 4000 interleaved values.
    std::vector<int16_t> samples = SquareSamples(frames * static_cast<size_t>(channels), 50, 8000);
    std::string bytes = OggEncode(samples, channels, rate);
    content(name, bytes);
    return bytes;
  }

  // Plays and pumps until the source stops; the samples it played.
  std::vector<int16_t> playToEnd(int32_t id, int rounds = 100) {
    AudioPlay(id);
    // Status 2 is playing. Each round finishes one buffer and then pumps, so the pump has a played
    // buffer to refill; the limit on rounds ends the loop for a sound that never stops.
    for (int i = 0; i < rounds && AudioGetStatus(id) == 2; ++i) {
      FakeAlPlay(AudioTestEmitterSource(id), 1);
      AudioUpdate();
    }
    fakeSource* s = sourceOf(id);
    return s ? s->played : std::vector<int16_t>{};
  }
};

TEST_F(AudioOgg, MonoFilePlaysToItsEnd) {
  std::string bytes = writeOgg("Music\\tune.ogg");
  ASSERT_FALSE(bytes.empty()) << "no encoder";
  int32_t id = AudioOpen("Music\\tune.ogg", soundCategoryMusic, false, 2);
  ASSERT_EQ(id, 1) << log();
  std::vector<int16_t> played = playToEnd(id);
  // Vorbis is lossy, so the number of samples is compared with the source and not their values.
  EXPECT_EQ(played.size(), 33075u);
  EXPECT_EQ(AudioGetStatus(id), 3);
  EXPECT_EQ(AudioFileGetMS("Music\\tune.ogg"), 1500);
  EXPECT_TRUE(errors().empty()) << log();
}

TEST_F(AudioOgg, LoopRewindsWithoutAGap) {
  writeOgg("loop.ogg", 1, 5000);
  int32_t id = AudioOpen("loop.ogg", soundCategorySound, true, 4);
  ASSERT_GT(id, 0);
  AudioPlay(id);
  for (int i = 0; i < 8; ++i) {
    FakeAlPlay(AudioTestEmitterSource(id), 1);
    AudioUpdate();
  }
  const std::vector<int16_t>& played = sourceOf(id)->played;
  // More than three passes must have been played, otherwise the comparison below would cross too
  // few loop seams, or none at all, and still succeed. It sets each pass against the one before,
  // as lossy samples can't be compared with the source.
  ASSERT_GT(played.size(), 3u * 5000u);
  // Every pass decodes the same samples, back to back.
  for (size_t i = 5000; i < played.size(); ++i) ASSERT_EQ(played[i], played[i - 5000]) << i;
  EXPECT_EQ(AudioGetStatus(id), 2);
  EXPECT_TRUE(errors().empty()) << log();
}

TEST_F(AudioOgg, StereoIsRefused) {
  // Without an encoder the file would be empty and refused for another reason than its two
  // channels.
  ASSERT_FALSE(writeOgg("wide.ogg", 2, 2000).empty());
  EXPECT_EQ(AudioOpen("wide.ogg", soundCategorySound, false, 3), -1);
  std::vector<std::string> lines = errors();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "AudioOggOpen - Ogg Vorbis file \"wide.ogg\" does not contain 16-bit mono sound data.");
  EXPECT_EQ(lines[1], "AudioOpen - Audio file \"wide.ogg\" could not be opened.");
}

TEST_F(AudioOgg, NotOggClosesItsFile) {
  content("junk.ogg", std::string(5000, 'j'));
  content("probe.bin", "probe");
  // Handles are given out in sequence, so keeping the probe open tells which handle the failing
  // open will get: before + 1.
  dataFileId before = DataFileOpen("probe.bin");
  EXPECT_EQ(AudioOpen("junk.ogg", soundCategorySound, false, 3), -1);
  // The sound's file had the next handle; it is closed again.
  EXPECT_EQ(DataFileGetSize(before + 1), 0);
  DataFileClose(before);
  ASSERT_EQ(errors().size(), 2u);
  // rfind from position 0 tests for a prefix. The decoder's own code is left open, apart from its
  // minus sign.
  EXPECT_EQ(errors()[0].rfind("AudioOggOpen - Could not open Ogg Vorbis callbacks.  RC = -", 0), 0u) << log();
  EXPECT_EQ(AudioOpen("gone.ogg", soundCategorySound, false, 3), -1);
  EXPECT_EQ(errors()[2], "AudioOggOpen - Unable to open file \"gone.ogg\".");
}

TEST_F(AudioOgg, WritePcmDumpsTheDecodedBytes) {
  // SetUp has already started audio without the option, and options are passed at start, so the
  // session is started a second time.
  stop();
  start({"-writePCM"});
  writeOgg("Voice\\line.ogg", 1, 3000);
  int32_t id = AudioOpen("Voice\\line.ogg", soundCategoryVoice, false, 1);
  ASSERT_GT(id, 0);
  EXPECT_TRUE(folder->exists("user/Pallwick/line.ogg.txt"));
  std::vector<int16_t> played = playToEnd(id);
  EXPECT_EQ(folder->read("user/Pallwick/line.ogg.txt"), SampleBytes(played));
}

TEST(AudioOggLibrary, WithoutTheDecoderOnlyWavPlays) {
  TestFolder folder;
  CoreStart();
  FakeAlReset();
  UseFakeOpenAL(FakeAlApi());
  // The name has to be replaced before AudioInit, which looks for the library; that is why this
  // test does its own set-up instead of using the fixture.
  PlatformTestSetLibraryName("libvorbisfile.dll", "libpallwick-missing.so.0");
  AudioInit();
  EXPECT_FALSE(AudioTestOggOn());
  wavSpec spec;
  spec.data = SampleBytes(RampSamples(100));
  folder.write("game/a.wav", WavBuild(spec));
  folder.write("game/a.ogg", OggDurationFile(rate, 100, 10));
  int32_t wav = AudioOpen("a.wav", soundCategorySound, false, 1);
  AudioPlay(wav);
  EXPECT_EQ(AudioGetStatus(wav), 2);
  EXPECT_EQ(AudioOpen("a.ogg", soundCategorySound, false, 1), -1);
  AudioFinal();
  UseFakeOpenAL(nullptr);
  PlatformTestResetLibraryNames();
  CoreStop();
  std::string text = FileText(folder.dataFolder() + "results.log");
  // Both lines are searched as one string, so they must follow each other directly: the Ogg file
  // is refused without a line from AudioOggOpen in between.
  EXPECT_NE(text.find("Error: AudioInit - Could not find libvorbisfile.dll.  Ogg Vorbis playback is not possible.\r\n"
                      "Error: AudioOpen - Audio file \"a.ogg\" could not be opened.\r\n"),
            std::string::npos)
      << text;
}

// --- a scripted decoder ----------------------------------------------------

struct scriptedDecoder {
  long readResult = 0;  // what every ov_read gives
  int reads = 0;
  int opens = 0;
  vorbis_info info{};
};
// Global because the scripted functions are plain function pointers and have no test object to
// reach; SetUp resets it for each test.
scriptedDecoder decoder;

int scriptedOpen(void*, OggVorbis_File*, const char*, long, ov_callbacks) {
  // Success whatever the file holds, which is why a content of "x" is enough for these tests.
  ++decoder.opens;
  return 0;
}
vorbis_info* scriptedInfo(OggVorbis_File*, int) { return &decoder.info; }
long scriptedRead(OggVorbis_File*, char* area, int length, int, int, int, int*) {
  ++decoder.reads;
  // A positive result is cut to the space offered and delivered as silence. Zero, the end of the
  // stream, and negative error codes go back unchanged and leave the area untouched.
  if (decoder.readResult > 0) {
    long n = std::min<long>(decoder.readResult, length);
    std::fill(area, area + n, 0);
    return n;
  }
  return decoder.readResult;
}
int scriptedClear(OggVorbis_File*) { return 0; }

class AudioOggScripted : public AudioSession {
 protected:
  void SetUp() override {
    decoder = scriptedDecoder{};
    decoder.info.channels = 1;
    decoder.info.rate = rate;
    // Static, so that the table outlives SetUp for as long as its address may be held.
    static const audioVorbisApi api = {scriptedOpen, scriptedInfo, scriptedRead, scriptedClear};
    UseFakeVorbis(&api);
    start();
  }
};

TEST_F(AudioOggScripted, PersistentDecoderErrorsEndTheFill) {
  decoder.readResult = OV_EINVAL;
  content("bad.ogg", "x");
  int32_t id = AudioOpen("bad.ogg", soundCategoryMusic, true, 2);
  ASSERT_GT(id, 0);
  AudioPlay(id);
  EXPECT_EQ(decoder.reads, 4);
  std::vector<std::string> lines = errors();
  ASSERT_EQ(lines.size(), 5u) << log();
  // OV_EINVAL is -131; logged as an unsigned 32-bit number it becomes 4294967296 - 131 =
  // 4294967165. Four failed reads give four such lines, and the fifth line ends the playback.
  EXPECT_EQ(lines[0], "AudioOggBufferData - Decoded 4294967165 bytes in Ogg Segment 1 .  Too Many!");
  EXPECT_EQ(lines[4], "AudioOggBufferData - Too many decoder errors in \"bad.ogg\".  Playback ends.");
  EXPECT_TRUE(sourceOf(id)->queue.empty());
  AudioUpdate();
  // The pump must not try the decoder again once the fill has been given up.
  EXPECT_EQ(decoder.reads, 4);
}

TEST_F(AudioOggScripted, LoopingFileWithoutSamplesDoesNotSpin) {
  decoder.readResult = 0;
  content("empty.ogg", "x");
  int32_t id = AudioOpen("empty.ogg", soundCategoryMusic, true, 2);
  ASSERT_GT(id, 0);
  AudioPlay(id);
  // Zero means end of stream at once, and a looping sound answers that by rewinding. Without a
  // bound on fruitless rewinds, AudioPlay would never return.
  EXPECT_LE(decoder.reads, 3);
  EXPECT_TRUE(sourceOf(id)->queue.empty());
  EXPECT_EQ(AudioGetStatus(id), 3);
}

TEST_F(AudioOggScripted, RewindThatCannotReopenEndsTheSound) {
  decoder.readResult = 4096;
  content("Music\\gone.ogg", "x");
  int32_t id = AudioOpen("Music\\gone.ogg", soundCategoryMusic, true, 2);
  ASSERT_GT(id, 0);
  folder->write("game/Music/gone.ogg", "");
  // The sound is already open here, so removing the file affects just the later attempt to open it
  // by name.
  std::remove((folder->game() + "Music/gone.ogg").c_str());
  AudioPlay(id);  // the rewind at play fails to reopen the file
  EXPECT_EQ(errors().at(0), "AudioOggSeekData - Unable to reopen file \"Music\\gone.ogg\".");
  EXPECT_EQ(errors().at(1), "AudioSeekData - 1");
  EXPECT_TRUE(sourceOf(id)->queue.empty());
}

}  // namespace
