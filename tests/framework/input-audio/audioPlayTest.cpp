// Sounds, streams, emitters, volumes and the filter, on the recording fake
// of the sound library.
#include <gtest/gtest.h>

#include "audioFakeTest.h"
#include "audioFixtures.h"
#include "fwkAudio.h"
#include "fwkIni.h"
#include "platform.h"

namespace {

std::vector<int16_t> concat(std::vector<int16_t> a, const std::vector<int16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class AudioSounds : public AudioSession {
 protected:
  void SetUp() override { start(); }

  // Writes a 16-bit mono WAV of the samples and opens it.
  int32_t openWav(const std::string& name, const std::vector<int16_t>& samples, bool loop = false,
                  uint8_t category = soundCategorySound, int32_t rating = 3) {
    // The other fields keep the defaults of wavSpec, which the tests rely on for 16-bit mono PCM
    // at 22050 Hz.
    wavSpec spec;
    spec.data = SampleBytes(samples);
    content(name, WavBuild(spec));
    return AudioOpen(name, category, loop, rating);
  }

  std::vector<int16_t> queued(int32_t id, size_t position) {
    fakeSource* s = sourceOf(id);
    // Position 0 is the front of the queue, the buffer that plays next. A sound without a source
    // or a position past the end gives an empty vector, which then fails the caller's comparison
    // instead of reading out of range.
    if (!s || position >= s->queue.size()) return {};
    return FakeAl().buffers[s->queue[position]].samples;
  }

  // Plays a buffer at a time and pumps, until the source stops or the
  // number of rounds is used up.
  void run(int32_t id, int rounds) {
    for (int i = 0; i < rounds; ++i) {
      // Looked up anew each round, as the sound can lose its source. A buffer is played before the
      // pump runs, so that AudioUpdate finds a processed buffer to refill.
      fakeSource* s = sourceOf(id);
      if (!s || s->state != AL_PLAYING) return;
      FakeAlPlay(AudioTestEmitterSource(id), 1);
      AudioUpdate();
    }
  }
};

TEST_F(AudioSounds, StartsOnTheFakeWithDefaults) {
  EXPECT_TRUE(AudioTestFilterAvailable());
  EXPECT_TRUE(FakeAl().contextCurrent);
  EXPECT_DOUBLE_EQ(AudioVolumeGetApp(), 1.0);
  EXPECT_DOUBLE_EQ(AudioVolumeGetMusic(), 1.0);
  // Ids count up from 1, and a sound that was never played already reports 3, the same status as
  // one that has stopped.
  EXPECT_EQ(openWav("a.wav", RampSamples(100)), 1);
  EXPECT_EQ(openWav("b.wav", RampSamples(100)), 2);
  EXPECT_EQ(AudioGetStatus(1), 3);
  EXPECT_TRUE(errors().empty()) << log();
  stop();
  EXPECT_FALSE(FakeAl().deviceOpen);
  EXPECT_TRUE(FakeAl().buffers.empty());
}

TEST_F(AudioSounds, RefusesAllButSixteenBitMonoPcm) {
  struct row {
    const char* name;
    uint16_t tag, channels, bits;
  };
  // Each row departs from 16-bit mono PCM in one property: the channels, the bits, or the format
  // tag.
  const row rows[] = {
      {"stereo.wav", 1, 2, 16},
      {"eight.wav", 1, 1, 8},
      {"adpcm.wav", 2, 1, 16},
  };
  for (const row& r : rows) {
    wavSpec spec;
    spec.tag = r.tag;
    spec.channels = r.channels;
    spec.bits = r.bits;
    spec.data = SampleBytes(RampSamples(64));
    content(r.name, WavBuild(spec));
    EXPECT_EQ(AudioOpen(r.name, soundCategorySound, false, 3), -1) << r.name;
    std::vector<std::string> lines = errors();
    ASSERT_GE(lines.size(), 2u);
    // The log keeps the lines of earlier rows, so the pair belonging to this row is taken from the
    // end.
    EXPECT_EQ(lines[lines.size() - 2],
              std::string("AudioWavOpen - Wave file \"") + r.name + "\" does not contain 16-bit mono sound data.");
    EXPECT_EQ(lines.back(), std::string("AudioOpen - Audio file \"") + r.name + "\" could not be opened.");
  }
  EXPECT_TRUE(FakeAl().buffers.empty());  // the half-made sounds were closed
}

// The extensible form of the format chunk plays when it names integer PCM.
TEST_F(AudioSounds, ExtensibleFormatNamingPcmPlays) {
  wavSpec spec;
  spec.subFormat = kWavSubFormatPcm;
  spec.data = SampleBytes(RampSamples(300));
  content("extensible.wav", WavBuild(spec));
  int32_t id = AudioOpen("extensible.wav", soundCategorySound, false, 3);
  ASSERT_GT(id, 0) << log();
  AudioPlay(id);
  EXPECT_EQ(queued(id, 0), RampSamples(300));
  // 300 samples at 22050 Hz last 13.6 ms; the fraction is dropped.
  EXPECT_EQ(AudioFileGetMS("extensible.wav"), 13);
  EXPECT_TRUE(errors().empty()) << log();
  // The same samples and header, now naming floating point: the sub-format alone decides, and the
  // refusal reads like that of any other unsupported format.
  spec.subFormat = kWavSubFormatFloat;
  content("float.wav", WavBuild(spec));
  EXPECT_EQ(AudioOpen("float.wav", soundCategorySound, false, 3), -1);
  EXPECT_EQ(errors().at(0), "AudioWavOpen - Wave file \"float.wav\" does not contain 16-bit mono sound data.");
}

TEST_F(AudioSounds, OpenFailures) {
  EXPECT_EQ(AudioOpen("Sounds\\none.wav", soundCategorySound, false, 3), -1);
  EXPECT_EQ(errors().at(0), "AudioWavOpen - Unable to open file \"Sounds\\none.wav\".");
  EXPECT_EQ(errors().at(1), "AudioOpen - Audio file \"Sounds\\none.wav\" could not be opened.");
  // No such file was written, yet the complaint is about the extension: it is judged before any
  // file is opened.
  EXPECT_EQ(AudioOpen("Sounds\\tune.mid", soundCategoryMusic, false, 2), -1);
  EXPECT_EQ(errors().back(), "AudioOpen - Unrecognized file extension \".mid\".  Sound not loaded.");
  // Four bytes are a valid beginning but less than a whole file header, so the open gets past
  // finding the file and fails at the read.
  content("head.wav", "RIFF");
  EXPECT_EQ(AudioOpen("head.wav", soundCategorySound, false, 3), -1);
  EXPECT_EQ(errors().at(errors().size() - 2), "AudioWavOpen - Unable to read file header of wav file \"head.wav\".");
}

TEST_F(AudioSounds, ChunksBeforeFormatAndDataAreWalked) {
  wavSpec spec;
  spec.before = WavChunk("LIST", std::string(9, 'l'));  // odd: skipped with its pad byte
  // Three bytes is odd as well. A walk that missed either pad byte would read the next chunk
  // header one byte off and not find the format or the data.
  spec.between = WavChunk("JUNK", "abc");
  spec.data = SampleBytes(RampSamples(300));
  content("walk.wav", WavBuild(spec));
  int32_t id = AudioOpen("walk.wav", soundCategorySound, false, 3);
  ASSERT_EQ(id, 1) << log();
  AudioPlay(id);
  EXPECT_EQ(queued(id, 0), RampSamples(300));
  EXPECT_EQ(AudioGetStatus(id), 2);
  EXPECT_TRUE(errors().empty()) << log();
}

TEST_F(AudioSounds, LoopingFillWrapsInsideOneBuffer) {
  // 30000 data bytes: the first 40960-byte buffer holds them all and then
  // the first 10960 bytes again.
  std::vector<int16_t> samples = RampSamples(15000);
  int32_t id = openWav("loop.wav", samples, true);
  AudioPlay(id);
  std::vector<int16_t> first = queued(id, 0);
  ASSERT_EQ(first.size(), 20480u);
  EXPECT_EQ(first, concat(samples, RampSamples(5480)));
  // Four buffers is the full queue of a stream. A looping sound fills all of them however short
  // its data is, here 81920 samples from 15000.
  EXPECT_EQ(sourceOf(id)->queue.size(), 4u);
  EXPECT_EQ(sourceOf(id)->looping, AL_FALSE);  // the stream loops, not the source
}

TEST_F(AudioSounds, LoopIsGaplessAcrossBuffersAndRefills) {
  std::vector<int16_t> samples = RampSamples(15000);
  int32_t id = openWav("loop.wav", samples, true);
  AudioPlay(id);
  run(id, 12);
  const std::vector<int16_t>& played = sourceOf(id)->played;
  // 12 rounds play 245760 samples, a little over 16 passes of the 15000. The first four buffers
  // come from AudioPlay and the rest from the pump, so both ways of filling have to keep the same
  // read position.
  ASSERT_EQ(played.size(), 12u * 20480u);
  for (size_t i = 0; i < played.size(); ++i)
    ASSERT_EQ(played[i], static_cast<int16_t>(i % 15000)) << i;
  EXPECT_EQ(AudioGetStatus(id), 2);
}

TEST_F(AudioSounds, NonLoopingSoundEndsAndIsNotRefilled) {
  std::vector<int16_t> samples = RampSamples(50000);  // 100000 bytes: 40960 + 40960 + 18080
  int32_t id = openWav("end.wav", samples);
  AudioPlay(id);
  // The data runs out in the third buffer, so the fourth is not queued.
  EXPECT_EQ(sourceOf(id)->queue.size(), 3u);
  run(id, 10);
  EXPECT_EQ(sourceOf(id)->played, samples);
  EXPECT_EQ(AudioGetStatus(id), 3);
  // The count is taken after the sound has ended; a further pump must not decode or upload
  // anything for it.
  int dataCalls = FakeAlCallCount("alBufferData");
  AudioUpdate();
  EXPECT_EQ(FakeAlCallCount("alBufferData"), dataCalls);
  // Played again, it rewinds and plays whole.
  sourceOf(id)->played.clear();
  AudioPlay(id);
  run(id, 10);
  EXPECT_EQ(sourceOf(id)->played, samples);
  EXPECT_TRUE(errors().empty()) << log();
}

TEST_F(AudioSounds, ShortSoundIsQueuedOnce) {
  std::vector<int16_t> samples = RampSamples(1000);
  int32_t id = openWav("short.wav", samples);
  AudioPlay(id);
  // 2000 bytes fit in one buffer. No empty or repeated buffer may follow, as it would be heard or
  // would delay the end.
  EXPECT_EQ(sourceOf(id)->queue.size(), 1u);
  run(id, 5);
  EXPECT_EQ(sourceOf(id)->played, samples);
}

TEST_F(AudioSounds, PausedSoundRestartsFromItsFirstSample) {
  std::vector<int16_t> samples = RampSamples(100000);
  int32_t id = openWav("long.wav", samples);
  AudioPlay(id);
  run(id, 2);
  // Two buffers have been played by now, so a sound that merely continued would have a later
  // sample of the ramp at the front of its queue.
  AudioPauseAll();
  ASSERT_EQ(AudioGetStatus(id), 1);
  AudioPlay(id);
  EXPECT_EQ(AudioGetStatus(id), 2);
  EXPECT_EQ(queued(id, 0)[0], 0);
  // Exactly four: the buffers left over from before the pause have to be taken off the queue
  // before the new ones go on.
  EXPECT_EQ(sourceOf(id)->queue.size(), 4u);
  EXPECT_TRUE(errors().empty()) << log();
}

TEST_F(AudioSounds, PlayingSoundIsLeftAlone) {
  int32_t id = openWav("a.wav", RampSamples(100000));
  AudioPlay(id);
  run(id, 1);
  // Counted before the second AudioPlay, so that any restart or refill it caused would show as a
  // difference.
  int plays = FakeAlCallCount("alSourcePlay");
  int data = FakeAlCallCount("alBufferData");
  AudioPlay(id);
  EXPECT_EQ(FakeAlCallCount("alSourcePlay"), plays);
  EXPECT_EQ(FakeAlCallCount("alBufferData"), data);
}

TEST_F(AudioSounds, OddAndTruncatedDataPlayWhatTheyHold) {
  wavSpec odd;
  odd.data = SampleBytes(RampSamples(500)) + "x";  // 1001 bytes: the last half frame is dropped
  content("odd.wav", WavBuild(odd));
  int32_t a = AudioOpen("odd.wav", soundCategorySound, false, 3);
  AudioPlay(a);
  run(a, 3);
  EXPECT_EQ(sourceOf(a)->played, RampSamples(500));

  wavSpec cut;
  cut.data = SampleBytes(RampSamples(500));
  cut.dataSize = 40000;  // the file holds far less than its chunk says
  content("cut.wav", WavBuild(cut));
  // The file ends after 1000 of the 40000 bytes announced. Without a loop that is the end of the
  // sound; with one the samples may repeat, hence at least 500 and not exactly 500.
  for (bool loop : {false, true}) {
    int32_t b = AudioOpen("cut.wav", soundCategorySound, loop, 3);
    AudioPlay(b);
    run(b, 3);
    ASSERT_NE(sourceOf(b), nullptr);
    EXPECT_GE(sourceOf(b)->played.size(), 500u);
    EXPECT_EQ(sourceOf(b)->played[0], 0);
  }
  EXPECT_TRUE(errors().empty()) << log();
}

TEST_F(AudioSounds, EmptyLoopingDataEndsItsFill) {
  wavSpec spec;
  content("empty.wav", WavBuild(spec));
  wavSpec lying;
  // This chunk claims 1000 bytes and the file holds none, so the size alone does not reveal that
  // there is nothing to play. A looping fill that rewound until its buffer was full would never
  // finish on either file.
  lying.dataSize = 1000;
  lying.truncate = true;
  content("lying.wav", WavBuild(lying));
  for (const char* name : {"empty.wav", "lying.wav"}) {
    int32_t id = AudioOpen(name, soundCategorySound, true, 3);
    ASSERT_GT(id, 0);
    AudioPlay(id);
    AudioUpdate();
    ASSERT_NE(sourceOf(id), nullptr);
    EXPECT_TRUE(sourceOf(id)->queue.empty()) << name;
    EXPECT_EQ(AudioGetStatus(id), 3);
  }
  EXPECT_EQ(errors().at(0), "AudioWavBufferData - Wave file \"empty.wav\" contains no data.");
}

TEST_F(AudioSounds, GainIsSoundTimesAppTimesMasterTimesCategory) {
  int32_t music = openWav("m.wav", RampSamples(100), false, soundCategoryMusic);
  int32_t voice = openWav("v.wav", RampSamples(100), false, soundCategoryVoice);
  int32_t placed = openWav("p.wav", RampSamples(100), false, soundCategoryPositional);
  for (int32_t id : {music, voice, placed}) AudioPlay(id);
  // The volumes are changed while the sounds are playing and AudioPlay is not called again, so
  // each setter has to pass the new gain on to the sources itself.
  AudioVolumeSetApp(0.5);
  AudioVolumeSetMusic(0.5);
  AudioVolumeSetVoice(0.25);
  AudioVolumeSetSound(2.0);  // clamped to 1
  AudioVolumeSet(music, 0.5);
  // Music is 0.5 (sound) x 0.5 (app) x 1 (master) x 0.5 (music) = 0.125; voice is 1 x 0.5 x 1 x
  // 0.25 = 0.125. The positional sound keeps just the app's 0.5.
  EXPECT_FLOAT_EQ(sourceOf(music)->gain, 0.125f);
  EXPECT_FLOAT_EQ(sourceOf(voice)->gain, 0.125f);
  EXPECT_FLOAT_EQ(sourceOf(placed)->gain, 0.5f);
  // A relative source is placed with respect to the listener, so music does not fade as the
  // listener moves; the positional sound stays in world coordinates.
  EXPECT_EQ(sourceOf(music)->relative, AL_TRUE);
  EXPECT_EQ(sourceOf(placed)->relative, AL_FALSE);
  EXPECT_DOUBLE_EQ(AudioVolumeGetSound(), 1.0);
  AudioVolumeSet(voice, -1.0);
  EXPECT_DOUBLE_EQ(AudioVolumeGet(voice), 0.0);
  EXPECT_FLOAT_EQ(sourceOf(voice)->gain, 0.0f);
  // An unknown id reads as silent.
  EXPECT_DOUBLE_EQ(AudioVolumeGet(99), 0.0);
}

TEST_F(AudioSounds, SettingsAreReadAndWrittenAsPercentages) {
  folder->write("user/Pallwick/settings.ini",
                "[Audio]\r\nApp Volume=150\r\nMaster Volume=-20\r\nMusic Volume=loud\r\nSound Volume=50\r\n");
  AudioSettingsLoad();
  // 150 is clamped to 100 percent and -20 to 0. Text that is not a number and a missing key, as
  // for the voice, both give full volume.
  EXPECT_DOUBLE_EQ(AudioVolumeGetApp(), 1.0);
  EXPECT_DOUBLE_EQ(AudioVolumeGetMusic(), 1.0);
  EXPECT_DOUBLE_EQ(AudioVolumeGetSound(), 0.5);
  EXPECT_DOUBLE_EQ(AudioVolumeGetVoice(), 1.0);
  int32_t id = openWav("a.wav", RampSamples(100));
  AudioPlay(id);
  EXPECT_FLOAT_EQ(sourceOf(id)->gain, 0.0f);  // master 0
  AudioVolumeSetVoice(0.26);
  AudioSettingsSave();
  // What is saved are the values in use, not the text that was read: the 150 and the -20 of the
  // file come back as 100 and 0.
  EXPECT_EQ(IniReadString("Audio", "Sound Volume", ""), "50");
  EXPECT_EQ(IniReadString("Audio", "Master Volume", ""), "0");
  EXPECT_EQ(IniReadString("Audio", "Voice Volume", ""), "26");
  EXPECT_EQ(IniReadString("Audio", "App Volume", ""), "100");
}

TEST_F(AudioSounds, TraceShowsFormatAndRoutines) {
  // The option takes effect at start, so the session SetUp began is ended first.
  stop();
  start({"-trace"});
  int32_t id = openWav("a.wav", RampSamples(100));
  AudioPlay(id);
  std::string text = log();
  for (const char* line : {"AudioWavOpen - Wave Channels: Mono\r\n", "AudioWavOpen - Wave Frequency: 22050Hz\r\n",
                           "AudioPlayBegin\r\n", "AudioPlayEnd\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  EXPECT_TRUE(errors().empty()) << text;
}

// --- emitters --------------------------------------------------------------

class AudioEmitters : public AudioSounds {
 protected:
  void SetUp() override {
    start();
    // Set after start() and still in time, because sources are requested when a sound is played.
    // Two are few enough for a third sound to have to take one.
    FakeAl().maxSources = 2;
    // The lambda reads the member at each call, so a test moves the clock by assigning tick.
    PlatformTestSetTickSource([this] { return tick; });
  }
  uint32_t tick = 1000;
};

TEST_F(AudioEmitters, FinishedHighRatedGoesFirstButTheScanKeepsTheLast) {
  int32_t a = openWav("a.wav", RampSamples(100), false, soundCategorySound, 3);
  int32_t b = openWav("b.wav", RampSamples(100000), false, soundCategorySound, 2);
  AudioPlay(a);
  AudioPlay(b);
  FakeAlPlay(AudioTestEmitterSource(a), -1);  // A has finished: it counts as 1003
  ASSERT_EQ(AudioGetStatus(a), 3);
  uint32_t sourceB = AudioTestEmitterSource(b);
  int32_t c = openWav("c.wav", RampSamples(100), false, soundCategorySound, 1);
  AudioPlay(c);
  // A lower number is the more important rating, so C with 1 may displace either sound. It gets
  // the source of B, which is still playing, and not that of A, which has finished.
  EXPECT_EQ(AudioTestEmitterSource(c), sourceB);
  EXPECT_EQ(AudioTestEmitterIndex(b), -1);
  EXPECT_EQ(AudioGetStatus(b), 3);
  EXPECT_EQ(AudioGetStatus(c), 2);
  // The source changed hands: B has no emitter any more, and no third one was made.
  EXPECT_EQ(AudioTestEmitterCount(), 2);
}

TEST_F(AudioEmitters, PlayingLowerRatedSoundsAreNeverTaken) {
  int32_t a = openWav("a.wav", RampSamples(100000), false, soundCategorySound, 1);
  int32_t b = openWav("b.wav", RampSamples(100000), false, soundCategorySound, 2);
  AudioPlay(a);
  AudioPlay(b);
  int32_t c = openWav("c.wav", RampSamples(100), false, soundCategorySound, 3);
  AudioPlay(c);
  // Rating 3 is less important than both playing sounds, so C stays without an emitter and they
  // play on.
  EXPECT_EQ(AudioTestEmitterIndex(c), -1);
  EXPECT_EQ(AudioGetStatus(a), 2);
  EXPECT_EQ(AudioGetStatus(b), 2);
  EXPECT_TRUE(errors().empty()) << log();  // not playing is not logged
}

TEST_F(AudioEmitters, OfEqualRatingTheEarlierStartLoses) {
  int32_t a = openWav("a.wav", RampSamples(100000), false, soundCategorySound, 2);
  int32_t b = openWav("b.wav", RampSamples(100000), false, soundCategorySound, 2);
  // B starts first although A was opened first, so the outcome can't come from the order of
  // opening.
  tick = 5000;
  AudioPlay(b);
  tick = 6000;
  AudioPlay(a);
  uint32_t sourceB = AudioTestEmitterSource(b);
  tick = 7000;
  int32_t c = openWav("c.wav", RampSamples(100), false, soundCategorySound, 2);
  AudioPlay(c);
  // B started at 5000 and A at 6000, so B gives way. An equal rating is enough to displace a
  // playing sound.
  EXPECT_EQ(AudioTestEmitterSource(c), sourceB);
  EXPECT_EQ(AudioGetStatus(a), 2);
}

TEST_F(AudioEmitters, NoSourceAtAllIsLogged) {
  // With no source to be had there is also no emitter to take over. Unlike losing out to
  // better-rated sounds, this is an error and is logged.
  FakeAl().maxSources = 0;
  int32_t a = openWav("a.wav", RampSamples(100));
  AudioPlay(a);
  EXPECT_EQ(errors(), std::vector<std::string>{"AudioPlay - Unable to find emitter for sound."});
}

TEST_F(AudioEmitters, ClosingCompactsBothIndices) {
  FakeAl().maxSources = 8;
  int32_t ids[3];
  for (int i = 0; i < 3; ++i) {
    ids[i] = openWav("s" + std::to_string(i) + ".wav", RampSamples(200000));
    AudioPlay(ids[i]);
    EXPECT_EQ(AudioTestEmitterIndex(ids[i]), i);
  }
  uint32_t last = AudioTestEmitterSource(ids[2]);
  // AudioClose takes the id by reference and sets it to -1. The emitters behind the closed one
  // move down by one place, while ids and source names stay as they were.
  AudioClose(ids[0]);
  EXPECT_EQ(ids[0], -1);
  EXPECT_EQ(AudioTestEmitterIndex(ids[1]), 0);
  EXPECT_EQ(AudioTestEmitterIndex(ids[2]), 1);
  EXPECT_EQ(AudioTestEmitterSource(ids[2]), last);
  EXPECT_EQ(AudioTestEmitterCount(), 2);
  // The pump still refills the right sound from the right emitter.
  sourceOf(ids[2])->played.clear();
  // Four of the six buffers were queued before the close, so at least two must have been refilled
  // through the moved index. A pump using the old one would feed another sound or miss this one.
  run(ids[2], 6);
  EXPECT_EQ(sourceOf(ids[2])->played, RampSamples(6 * 20480));
  EXPECT_EQ(AudioGetRatingValue(ids[1]), 3);
  AudioCloseAll();
  EXPECT_EQ(AudioTestEmitterCount(), 0);
  EXPECT_TRUE(FakeAl().sources.empty());
  EXPECT_TRUE(FakeAl().buffers.empty());
  EXPECT_TRUE(errors().empty()) << log();
}

TEST_F(AudioEmitters, IdsAreFoundAfterCloses) {
  std::vector<int32_t> ids;
  for (int i = 0; i < 7; ++i) ids.push_back(openWav("r" + std::to_string(i) + ".wav", RampSamples(10), false, 2, i));
  // This drops ids 2, 4 and 5, a single gap and a double one. The entries in ids become -1, so the
  // checks below form the ids as i + 1.
  for (int drop : {1, 3, 4}) AudioClose(ids[drop]);
  const int32_t expected[] = {0, -1, 2, -1, -1, 5, 6};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(AudioGetRatingValue(i + 1), expected[i]) << i;
  EXPECT_EQ(AudioGetRatingValue(0), -1);
  EXPECT_EQ(AudioGetRatingValue(8), -1);
  // Closing an id that was never given out does no harm and still resets the caller's variable.
  int32_t gone = 42;
  AudioClose(gone);
  EXPECT_EQ(gone, -1);
}

// --- pausing ---------------------------------------------------------------

TEST_F(AudioSounds, SuspendRemembersOnlyWhatWasPlaying) {
  int32_t a = openWav("a.wav", RampSamples(100000));
  int32_t b = openWav("b.wav", RampSamples(100000));
  int32_t c = openWav("c.wav", RampSamples(100000));
  for (int32_t id : {a, b, c}) AudioPlay(id);
  // Set directly on the fake, since AudioPauseAll would pause all three sounds.
  FakeAl().sources[AudioTestEmitterSource(b)].state = AL_PAUSED;  // paused by the game before
  AudioSuspend();
  EXPECT_EQ(AudioGetStatus(a), 1);
  EXPECT_EQ(AudioGetStatus(c), 1);
  // C is closed while it is remembered as suspended; the resume has to pass over it without an
  // error.
  AudioClose(c);
  // Restarts A, which the suspend had paused, and leaves B, which was paused already.
  // AudioResumeAll further down makes no such distinction.
  AudioResumeSuspended();
  EXPECT_EQ(AudioGetStatus(a), 2);
  EXPECT_EQ(AudioGetStatus(b), 1);
  AudioResumeAll();
  EXPECT_EQ(AudioGetStatus(b), 2);
  EXPECT_TRUE(errors().empty()) << log();
}

TEST_F(AudioSounds, ResumeGivesUpAfterAFewTries) {
  int32_t a = openWav("a.wav", RampSamples(100000));
  AudioPlay(a);
  AudioPauseAll();
  FakeAl().resumeRefused = true;
  // The play that started the sound is in the count already, so the difference below holds the
  // resume's attempts alone: four, then one log line, and the sound stays paused.
  int plays = FakeAlCallCount("alSourcePlay");
  AudioResumeAll();
  EXPECT_EQ(FakeAlCallCount("alSourcePlay") - plays, 4);
  EXPECT_EQ(errors().size(), 1u);
  EXPECT_EQ(AudioGetStatus(a), 1);
}

// --- the pump --------------------------------------------------------------

TEST_F(AudioSounds, StarvedSourceIsRestartedWhileItHasData) {
  int32_t id = openWav("a.wav", RampSamples(500000));
  AudioPlay(id);
  FakeAlPlay(AudioTestEmitterSource(id), -1);  // a long stall: every buffer played
  ASSERT_EQ(AudioGetStatus(id), 3);
  // A source stops by itself when its queue runs dry. The pump has to tell this from the real end
  // by the data still left, refill the queue and start the source again.
  AudioUpdate();
  EXPECT_EQ(AudioGetStatus(id), 2);
  EXPECT_EQ(sourceOf(id)->queue.size(), 4u);
  run(id, 4);
  // Four buffers from before the stall and four after it, with no sample lost or repeated at the
  // restart.
  EXPECT_EQ(sourceOf(id)->played, RampSamples(8 * 20480));
}

TEST_F(AudioSounds, LibraryFailuresAreLoggedWithTheirTexts) {
  int32_t id = openWav("a.wav", RampSamples(100000));
  // Each entry makes the next call of that function fail with the given error. Two are set to show
  // that a failed queueing does not end AudioPlay, which goes on to set the volume.
  FakeAl().failNext["alSourceQueueBuffers"] = AL_INVALID_OPERATION;
  FakeAl().failNext["alSourcef"] = AL_INVALID_VALUE;
  AudioPlay(id);
  // Read after AudioPlay, since the sound has no source before it.
  std::string source = std::to_string(AudioTestEmitterSource(id));
  // The whole list is compared, so the order counts too. 40964 and 40963 are the decimal values of
  // AL_INVALID_OPERATION and AL_INVALID_VALUE.
  std::vector<std::string> expected = {
      "AudioPlay - File: a.wav",
      "AudioPlay - Error queueing buffers.  The requested operation is not valid.  Error = 40964",
      "AudioPlay - Emitter: " + source,
      "AudioPlay - Buffer Count: 4",
      "AudioPlay - Failed to set emitter volume.  RC Error = An invalid value was passed to an OpenAL function.  "
      "Error = 40963",
  };
  EXPECT_EQ(errors(), expected);
  FakeAl().failNext["alGetSourcei"] = AL_INVALID_OPERATION;
  AudioUpdate();
  EXPECT_EQ(errors().back(), "AudioUpdate - Could not determine number of buffers processed.  RC = 40964");
}

// --- the filter ------------------------------------------------------------

TEST_F(AudioSounds, LowPassIsClampedAttachedAndCleared) {
  int32_t id = openWav("a.wav", RampSamples(100000));
  EXPECT_TRUE(AudioLowPassSet(id, 1.5, 0.1));  // before play: attached at play
  ASSERT_EQ(FakeAl().filters.size(), 1u);
  // Refers to the entry inside the fake's map, so it must not be used once AudioLowPassClear has
  // deleted the filter.
  const fakeFilter& filter = FakeAl().filters.begin()->second;
  EXPECT_EQ(filter.type, AL_FILTER_LOWPASS);
  EXPECT_FLOAT_EQ(filter.gain, 1.0f);
  EXPECT_FLOAT_EQ(filter.gainHF, 0.1f);
  AudioPlay(id);
  ALuint name = FakeAl().filters.begin()->first;
  EXPECT_EQ(sourceOf(id)->filter, static_cast<ALint>(name));
  // On a sound that has a filter already, the second call changes that one; the high-frequency
  // gain is clamped from -3 to 0.
  EXPECT_TRUE(AudioLowPassSet(id, 0.5, -3.0));
  EXPECT_FLOAT_EQ(FakeAl().filters.begin()->second.gainHF, 0.0f);
  AudioLowPassClear(id);
  // Filter 0 is the library's null filter. The source has to let go of the filter as well as the
  // filter being deleted.
  EXPECT_EQ(sourceOf(id)->filter, 0);
  EXPECT_TRUE(FakeAl().filters.empty());
  EXPECT_FALSE(AudioLowPassSet(77, 1.0, 1.0));
}

TEST_F(AudioSounds, LowPassReportsFailure) {
  int32_t id = openWav("a.wav", RampSamples(100));
  FakeAl().failNext["alFilterf"] = AL_INVALID_VALUE;
  EXPECT_FALSE(AudioLowPassSet(id, 0.5, 0.5));
  EXPECT_EQ(errors().back(),
            "AudioLowPassSet - Failed to set filter gains.  RC Error = An invalid value was passed to an OpenAL "
            "function.  Error = 40963");
  FakeAl().failNext["alFilteri"] = AL_INVALID_ENUM;
  // A new sound without a filter, so that one has to be created and given its type, the step set
  // to fail here.
  int32_t other = openWav("b.wav", RampSamples(100));
  EXPECT_FALSE(AudioLowPassSet(other, 0.5, 0.5));
}

// The sound is never played, so its filter was never attached to a source and can't be released
// along with one; the close has to delete it by itself.
TEST_F(AudioSounds, ClosingASoundWithoutEmitterFreesItsFilter) {
  int32_t id = openWav("a.wav", RampSamples(100));
  ASSERT_TRUE(AudioLowPassSet(id, 0.5, 0.5));
  AudioClose(id);
  EXPECT_TRUE(FakeAl().filters.empty());
}

// --- start-up on a library without device --------------------------------

TEST(AudioStartUp, NoDeviceOrContextTurnsAudioOff) {
  struct row {
    bool device, context;
    const char* error;
  };
  const row rows[] = {
      {false, true, "AudioInit - Could not open the default audio device.  Audio playback is not possible."},
      {true, false, "AudioInit - Could not create an audio context.  Audio playback is not possible."},
  };
  for (const row& r : rows) {
    TestFolder folder;
    CoreStart();
    FakeAlReset();
    // Set after FakeAlReset, which would undo them, and before AudioInit, which opens the device
    // and creates the context.
    FakeAl().deviceOpens = r.device;
    FakeAl().contextCreates = r.context;
    UseFakeOpenAL(FakeAlApi());
    AudioInit();
    // With audio off the routines return neutral values: no id, stopped, volume 0.
    EXPECT_EQ(AudioOpen("a.wav", soundCategorySound, false, 1), -1);
    EXPECT_EQ(AudioGetStatus(1), 3);
    EXPECT_DOUBLE_EQ(AudioVolumeGetApp(), 0.0);
    // In the second row the device did open before the context failed, so it has to be closed
    // again.
    EXPECT_FALSE(FakeAl().deviceOpen);
    AudioFinal();
    UseFakeOpenAL(nullptr);
    CoreStop();
    std::string text = FileText(folder.dataFolder() + "results.log");
    EXPECT_NE(text.find(std::string("Error: ") + r.error + "\r\n"), std::string::npos) << text;
    // Searches for another error behind the first. There must be none, so the calls made with
    // audio off log nothing, not even for the sound that could not be opened.
    EXPECT_EQ(text.find("Error: ", text.find("Error: ") + 1), std::string::npos) << text;
  }
}

// Left for later, the start stops after its version line: nothing is
// searched, loaded or opened and every routine is silent until
// AudioDeviceOpen, which finishes it once (a missing library is reported
// then); only the next start waits.
TEST(AudioStartUp, ADeferredDeviceOpensWhenAsked) {
  TestFolder folder;
  CoreStart();
  FakeAlReset();
  UseFakeOpenAL(FakeAlApi());
  wavSpec spec;
  spec.data = SampleBytes(RampSamples(100));
  folder.write("game/a.wav", WavBuild(spec));

  AudioDeviceDefer();
  AudioInit();
  EXPECT_TRUE(AudioDevicePending());
  EXPECT_EQ(FakeAlCallCount("alcOpenDevice"), 0);
  // The file exists and is valid, as the same call shows further down, so the refusal comes from
  // the pending device.
  EXPECT_EQ(AudioOpen("a.wav", soundCategorySound, false, 1), -1);
  EXPECT_DOUBLE_EQ(AudioVolumeGetApp(), 0.0);
  AudioDeviceOpen();
  EXPECT_FALSE(AudioDevicePending());
  EXPECT_EQ(FakeAlCallCount("alcOpenDevice"), 1);
  EXPECT_DOUBLE_EQ(AudioVolumeGetApp(), 1.0);
  const int32_t id = AudioOpen("a.wav", soundCategorySound, false, 1);
  EXPECT_GT(id, 0);
  AudioPlay(id);
  EXPECT_EQ(AudioGetStatus(id), 2);
  AudioDeviceOpen();  // once only
  EXPECT_EQ(FakeAlCallCount("alcOpenDevice"), 1);
  AudioFinal();

  // Ending while the device is still to be opened opens nothing; the start
  // after opens at once again.
  AudioDeviceDefer();
  AudioInit();
  AudioFinal();
  EXPECT_FALSE(AudioDevicePending());
  // The fake is not reset between the starts, so its counts run on: still 1 here, and 2 after the
  // next start.
  EXPECT_EQ(FakeAlCallCount("alcOpenDevice"), 1);
  AudioInit();
  EXPECT_FALSE(AudioDevicePending());
  EXPECT_EQ(FakeAlCallCount("alcOpenDevice"), 2);
  AudioFinal();
  // The fake is taken away so that the start goes through the search for a library, which the
  // changed name then makes fail.
  UseFakeOpenAL(nullptr);

  // A missing library is found missing when the device is to be opened.
  PlatformTestSetLibraryName("openal32.dll", "libpallwick-missing.so.0");
  const std::string missing = "Error: AudioInit - Could not find openal32.dll.  Audio playback is not possible.\r\n";
  AudioDeviceDefer();
  AudioInit();
  EXPECT_TRUE(AudioDevicePending());
  // The log is read before and after AudioDeviceOpen, to show which of the two steps reports the
  // missing library.
  EXPECT_EQ(FileText(folder.dataFolder() + "results.log").find(missing), std::string::npos);
  AudioDeviceOpen();
  EXPECT_FALSE(AudioDevicePending());
  EXPECT_EQ(AudioOpen("a.wav", soundCategorySound, false, 1), -1);
  EXPECT_NE(FileText(folder.dataFolder() + "results.log").find(missing), std::string::npos);
  AudioFinal();
  PlatformTestResetLibraryNames();
  CoreStop();
}

TEST(AudioStartUp, WithoutFilterExtension) {
  TestFolder folder;
  CoreStart();
  FakeAlReset();
  FakeAl().efx = false;
  UseFakeOpenAL(FakeAlApi());
  AudioInit();
  EXPECT_FALSE(AudioTestFilterAvailable());
  wavSpec spec;
  spec.data = SampleBytes(RampSamples(100));
  folder.write("game/a.wav", WavBuild(spec));
  int32_t id = AudioOpen("a.wav", soundCategorySound, false, 1);
  // Refused without a call to alGenFilters, as the count below shows. The lack of filters must not
  // keep the sound itself from playing.
  EXPECT_FALSE(AudioLowPassSet(id, 0.5, 0.5));
  AudioPlay(id);
  EXPECT_EQ(AudioGetStatus(id), 2);
  EXPECT_EQ(FakeAlCallCount("alGenFilters"), 0);
  AudioFinal();
  UseFakeOpenAL(nullptr);
  CoreStop();
}

}  // namespace
