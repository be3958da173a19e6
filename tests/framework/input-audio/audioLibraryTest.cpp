// The module on the real sound library: missing libraries, a machine without
// sound device, and sounds mixed on the library's loopback device, which
// renders only when asked, so every case is deterministic.
//
// The library reads its configuration once, when it is loaded; every case here
// points it at the same file (no playback driver, two sources), so the cases
// agree even when they share one process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "audioFakeTest.h"
#include "audioFixtures.h"
#include "fwkAudio.h"
#include "fwkIni.h"
#include "platform.h"

namespace {

// The device and the WAV files share this rate, so one sample makes one mixed frame and 22050
// frames are a second.
constexpr int32_t mixRate = 22050;

// Has to run before AudioInit loads the library, as the settings are not read again later.
void configureLibrary(const TestFolder& folder) {
  folder.write("alsoft.conf", "[general]\ndrivers=pallwick-none\nsources=2\n");
  ::setenv("ALSOFT_CONF", (folder.root() + "/alsoft.conf").c_str(), 1);
}

TEST(AudioLibrary, WithoutTheLibraryEverythingIsSilent) {
  TestFolder folder;
  CoreStart();
  // Both names the module tries have to lead nowhere, or the second would be found when the first
  // fails.
  PlatformTestSetLibraryName("openal32.dll", "libpallwick-missing.so.0");
  PlatformTestSetLibraryName("wrap_oal.dll", "libpallwick-missing.so.0");
  AudioInit();
  // Taken right after the start, so that the comparison further down shows that none of the calls
  // in between logged anything.
  std::string startUp = FileText(folder.dataFolder() + "results.log");
  wavSpec spec;
  spec.data = SampleBytes(RampSamples(22050));
  folder.write("game/a.wav", WavBuild(spec));
  int32_t id = AudioOpen("a.wav", soundCategorySound, false, 1);
  EXPECT_EQ(id, -1);
  // No sound has the id 1. Calls on it do nothing, and the status reads 3, the value a finished
  // sound also gives.
  AudioPlay(1);
  AudioUpdate();
  EXPECT_EQ(AudioGetStatus(1), 3);
  EXPECT_EQ(AudioGetRatingValue(1), -1);
  EXPECT_FALSE(AudioLowPassSet(1, 0.5, 0.5));
  EXPECT_DOUBLE_EQ(AudioVolumeGetApp(), 0.0);
  EXPECT_DOUBLE_EQ(AudioVolumeGetMusic(), 0.0);
  EXPECT_DOUBLE_EQ(AudioVolumeGetSound(), 0.0);
  EXPECT_DOUBLE_EQ(AudioVolumeGetVoice(), 0.0);
  int32_t kept = 5;
  AudioClose(kept);
  // The caller's variable is left as it was when there is nothing to close.
  EXPECT_EQ(kept, 5);
  // Durations and the settings still work.
  EXPECT_EQ(AudioFileGetMS("a.wav"), 1000);
  AudioSettingsLoad();
  AudioSettingsSave();
  // The saved setting is the full 100, although the volume functions report 0 without a library.
  EXPECT_EQ(IniReadString("Audio", "Music Volume", ""), "100");
  EXPECT_EQ(FileText(folder.dataFolder() + "results.log"), startUp);
  AudioFinal();
  PlatformTestResetLibraryNames();
  CoreStop();
  // The two lines must stand next to each other in this order, which also checks which name is
  // tried first.
  EXPECT_NE(startUp.find("Error: AudioInit - Could not find openal32.dll.  Audio playback is not possible.\r\n"
                         "Error: AudioInit - Could not find wrap_oal.dll.  Audio playback is not possible.\r\n"),
            std::string::npos)
      << startUp;
}

// The variable holds pairs of name and replacement split by semicolons, and spaces around the
// equals sign are allowed. It is removed right after AudioInit, so it has to be read by then.
TEST(AudioLibrary, LibraryNamesCanBeReplacedFromTheEnvironment) {
  TestFolder folder;
  CoreStart();
  ::setenv("PALLWICK_AUDIO_LIBRARIES", "libvorbisfile.dll=none;openal32.dll = libpallwick-missing.so.0", 1);
  AudioInit();
  ::unsetenv("PALLWICK_AUDIO_LIBRARIES");
  EXPECT_EQ(AudioOpen("a.wav", soundCategorySound, false, 1), -1);
  AudioFinal();
  CoreStop();
  std::string text = FileText(folder.dataFolder() + "results.log");
  std::string line = "Error: AudioInit - Could not find openal32.dll.  Audio playback is not possible.\r\n";
  // The line must be the last in the log, so neither the refused open nor the shutdown adds
  // another. Unlike in the test above, wrap_oal.dll is not mentioned at all.
  EXPECT_TRUE(text.ends_with(line)) << text;
  EXPECT_EQ(text.find("wrap_oal.dll"), std::string::npos) << text;
}

TEST(AudioLibrary, NoSoundDeviceMeansOneLineAndSilence) {
  TestFolder folder;
  configureLibrary(folder);
  CoreStart();
  AudioInit();
  EXPECT_EQ(AudioOpen("a.wav", soundCategorySound, false, 1), -1);
  EXPECT_EQ(AudioGetStatus(1), 3);
  AudioUpdate();
  AudioFinal();
  CoreStop();
  std::string text = FileText(folder.dataFolder() + "results.log");
  // Without an installed library the start fails earlier, with another line, and there is no
  // device to test.
  if (text.find("Could not find openal32.dll") != std::string::npos) GTEST_SKIP() << "no sound library installed";
  size_t first = text.find("Error: ");
  ASSERT_NE(first, std::string::npos) << text;
  // Compares everything from the first error to the end of the log, so a second line of any kind
  // fails the test.
  EXPECT_EQ(text.substr(first),
            "Error: AudioInit - Could not open the default audio device.  Audio playback is not possible.\r\n");
}

// --- the loopback device ---------------------------------------------------

class AudioLoopback : public AudioSession {
 protected:
  // Goes through the steps of start() by hand, because the configuration and the loopback rate
  // must be set before AudioInit and the fake must stay out.
  void SetUp() override {
    folder = std::make_unique<TestFolder>();
    configureLibrary(*folder);
    AudioTestSetLoopback(mixRate);
    CoreStart();
    AudioInit();
    // Set before the skip, since TearDown still runs for a skipped test and has to shut the module
    // down.
    running = true;
    if (!errors().empty()) GTEST_SKIP() << "no loopback device: " << log();
  }

  // Writes the samples as a WAV at the device's rate and opens it; playing is left to the test.
  int32_t openWav(const std::string& name, const std::vector<int16_t>& samples, bool loop = false,
                  uint8_t category = soundCategorySound, int32_t rating = 3) {
    wavSpec spec;
    spec.rate = mixRate;
    spec.data = SampleBytes(samples);
    content(name, WavBuild(spec));
    return AudioOpen(name, category, loop, rating);
  }

  // Mixes frames in blocks, pumping the streams after each block.
  std::vector<int16_t> render(size_t frames, size_t block = 1024) {
    std::vector<int16_t> out(frames);
    for (size_t done = 0; done < frames; done += block) {
      // The last block may be shorter: 30000 frames are 29 blocks of 1024 and one of 304.
      size_t n = std::min(block, frames - done);
      AudioTestRender(out.data() + done, static_cast<int32_t>(n));
      AudioUpdate();
    }
    return out;
  }

  // The level from a given sample on, which lets a test leave out the stretch where a start or a
  // gain change is still settling. A steady 8000 gives 8000; nothing left to measure gives 0.
  static double rms(const std::vector<int16_t>& samples, size_t from = 0) {
    double sum = 0;
    for (size_t i = from; i < samples.size(); ++i) sum += double(samples[i]) * samples[i];
    return samples.size() > from ? std::sqrt(sum / double(samples.size() - from)) : 0.0;
  }
};

std::vector<int16_t> constant(size_t count, int16_t value) { return std::vector<int16_t>(count, value); }

// A second of silence, then two seconds of a steady level.
std::vector<int16_t> silenceThenLevel() {
  std::vector<int16_t> samples(static_cast<size_t>(mixRate), 0);
  std::vector<int16_t> level = constant(2 * static_cast<size_t>(mixRate), 8000);
  samples.insert(samples.end(), level.begin(), level.end());
  return samples;
}

TEST_F(AudioLoopback, WavPlaysToItsEnd) {
  // Half a second: after 8192 frames, 2833 samples are still to come.
  int32_t id = openWav("a.wav", constant(11025, 8000));
  AudioPlay(id);
  std::vector<int16_t> first = render(8192);
  EXPECT_EQ(AudioGetStatus(id), 2);
  EXPECT_GT(rms(first, 1000), 1000.0);
  // The sound ends 2833 frames into this block, so everything from frame 4096 on must be silent.
  std::vector<int16_t> rest = render(8192);
  EXPECT_EQ(AudioGetStatus(id), 3);
  EXPECT_LT(rms(rest, 4096), 1.0);  // silent after the last sample
  EXPECT_TRUE(errors().empty()) << log();
}

TEST_F(AudioLoopback, OggPlaysToItsEnd) {
  if (!AudioTestOggOn()) GTEST_SKIP() << "no Ogg Vorbis decoder";
  std::string ogg = OggEncode(SquareSamples(33075, 50, 8000), 1, mixRate);
  ASSERT_FALSE(ogg.empty());
  content("a.ogg", ogg);
  int32_t id = AudioOpen("a.ogg", soundCategoryMusic, false, 2);
  ASSERT_GT(id, 0) << log();
  AudioPlay(id);
  // 3075 of the 33075 samples are left here, and the next 8192 frames run past them.
  render(30000);
  EXPECT_EQ(AudioGetStatus(id), 2);
  render(8192);
  EXPECT_EQ(AudioGetStatus(id), 3);
  EXPECT_TRUE(errors().empty()) << log();
}

TEST_F(AudioLoopback, GainChainShowsInTheMix) {
  int32_t id = openWav("m.wav", constant(200000, 8000), false, soundCategoryMusic);
  AudioPlay(id);
  double full = rms(render(4096), 2048);
  ASSERT_GT(full, 1000.0);
  AudioVolumeSetApp(0.5);
  AudioVolumeSetMusic(0.5);
  AudioVolumeSet(id, 0.5);
  double eighth = rms(render(4096), 2048);
  // The three gains multiply: 0.5 x 0.5 x 0.5 = 0.125. The ratio to the full level is used, so the
  // device's own scaling cancels out.
  EXPECT_NEAR(eighth / full, 0.125, 0.01);
  AudioVolumeSetSound(0.0);  // not this sound's category
  EXPECT_NEAR(rms(render(4096), 2048) / full, 0.125, 0.01);
}

TEST_F(AudioLoopback, LoopIsGaplessAcrossBuffers) {
  int32_t id = openWav("loop.wav", constant(3000, 8000), true);
  AudioPlay(id);
  std::vector<int16_t> mix = render(4 * mixRate);  // more than four buffers' worth
  // 88200 frames run through the 3000 samples more than 29 times. A gap at any seam would mix in
  // zeros and pull the lowest sample under half the level.
  int16_t low = *std::min_element(mix.begin() + 512, mix.end());
  EXPECT_GT(low, 4000);
  EXPECT_EQ(AudioGetStatus(id), 2);
}

TEST_F(AudioLoopback, PausedSoundRestartsFromItsFirstSample) {
  // A restart is silent again at first.
  std::vector<int16_t> samples = silenceThenLevel();
  int32_t id = openWav("late.wav", samples);
  AudioPlay(id);
  // Goes 4096 frames past the silent second, so the level is heard before the pause.
  std::vector<int16_t> mix = render(mixRate + 4096);
  ASSERT_GT(rms(mix, mixRate + 1024), 1000.0);
  AudioPauseAll();
  ASSERT_EQ(AudioGetStatus(id), 1);
  AudioPlay(id);
  EXPECT_EQ(AudioGetStatus(id), 2);
  // Half a second lies wholly within the opening silence. Had the sound gone on where it was
  // paused, the steady level would be heard here.
  std::vector<int16_t> again = render(mixRate / 2);
  EXPECT_LT(rms(again, 256), 1.0);
  EXPECT_TRUE(errors().empty()) << log();
}

TEST_F(AudioLoopback, LowPassLowersAHighSquareWave) {
  int32_t id = openWav("square.wav", SquareSamples(200000, 4, 8000));
  AudioPlay(id);
  double open = rms(render(4096), 1024);
  ASSERT_GT(open, 1000.0);
  ASSERT_TRUE(AudioTestFilterAvailable());
  // The first value keeps the overall gain; the second lets a tenth of the high frequencies
  // through, where this fast square wave has much of its strength.
  ASSERT_TRUE(AudioLowPassSet(id, 1.0, 0.1));
  double filtered = rms(render(4096), 1024);
  EXPECT_LT(filtered, open * 0.5);
  AudioLowPassClear(id);
  EXPECT_GT(rms(render(4096), 1024), open * 0.9);
}

// The configuration allows two sources. The clock is set by hand so that the order of starts is
// certain: a at 1000, b at 2000, c at 3000. All three are rated 2, so c takes the source of the
// one that started first.
TEST_F(AudioLoopback, TwoSourcesAreSharedByRating) {
  uint32_t tick = 1000;
  PlatformTestSetTickSource([&tick] { return tick; });
  int32_t a = openWav("a.wav", constant(200000, 4000), false, soundCategorySound, 2);
  int32_t b = openWav("b.wav", constant(200000, 4000), false, soundCategorySound, 2);
  AudioPlay(a);
  render(1024);
  tick = 2000;
  AudioPlay(b);
  render(1024);
  tick = 3000;
  int32_t c = openWav("c.wav", constant(200000, 4000), false, soundCategorySound, 2);
  AudioPlay(c);
  EXPECT_EQ(AudioTestEmitterCount(), 2);
  EXPECT_EQ(AudioGetStatus(a), 3);  // the earlier start lost its emitter
  EXPECT_EQ(AudioGetStatus(b), 2);
  EXPECT_EQ(AudioGetStatus(c), 2);
  // A larger number ranks lower here: rated 3, this sound cannot displace the two rated 2, and
  // being turned away logs no error.
  int32_t d = openWav("d.wav", constant(100, 4000), false, soundCategorySound, 3);
  AudioPlay(d);  // rated above every playing sound: nothing to take
  EXPECT_EQ(AudioGetStatus(d), 3);
  EXPECT_TRUE(errors().empty()) << log();
}

}  // namespace
