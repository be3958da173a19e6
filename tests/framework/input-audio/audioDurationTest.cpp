// Durations of WAV and Ogg files, and the module's exact texts.
#include <gtest/gtest.h>

#include "audioFakeTest.h"
#include "audioFixtures.h"
#include "fwkAudio.h"
#include "fwkAudioInternal.h"
#include "fwkDataFile.h"

namespace {

using namespace audioInternal;

// Texts are compared letter for letter, odd spelling included. Codes are printed in decimal
// (0xA001 is 40961), and a code outside the known range falls through to the last form, where a
// negative one keeps its sign.
TEST(AudioText, ErrorTexts) {
  struct row {
    ALenum error;
    const char* text;
  };
  const row rows[] = {
      {0, "There is not currently an error.  Error = 0"},
      {0xA001, "A bad name (ID) was passed to an OpenAL function.  Error = 40961"},
      {0xA002, "An invalid enum value was passed to an OpenAL function.  Error = 40962"},
      {0xA003, "An invalid value was passed to an OpenAL function.  Error = 40963"},
      {0xA004, "The requested operation is not valid.  Error = 40964"},
      {0xA005, "The requested operation resulted in OpenAL running out of memory.  Error = 40965"},
      {0xA006, "Unrecgoznied OpenAL error 40966."},
      {-3, "Unrecgoznied OpenAL error -3."},
  };
  for (const row& r : rows) EXPECT_EQ(AudioErrorText(r.error), r.text) << r.error;
}

// Arguments are passed as text and put in order into the message. The byte count -3 is turned into
// its unsigned 32-bit value first, 4294967293. The row for looping passes just the file name, and
// the error 0 at its end belongs to the expected text.
TEST(AudioText, MessagesTakeTheirArguments) {
  struct row {
    std::string text;
    const char* expected;
  };
  const row rows[] = {
      {AudioText(audioMsg::InitNoLibrary, {"wrap_oal.dll"}),
       "AudioInit - Could not find wrap_oal.dll.  Audio playback is not possible."},
      {AudioText(audioMsg::InitNoOgg, {"libogg.dll"}),
       "AudioInit - Could not find libogg.dll.  Ogg Vorbis playback is not possible."},
      {AudioText(audioMsg::OggTooMany, {std::to_string(static_cast<uint32_t>(-3)), "7"}),
       "AudioOggBufferData - Decoded 4294967293 bytes in Ogg Segment 7 .  Too Many!"},
      {AudioText(audioMsg::OggSeekLoop, {"Bin\\a.ogg"}),
       "AudioOggBufferData - Could not seek start of \"Bin\\a.ogg\" for looping.  Unrecgoznied Ogg Vorbis error 0."},
      {AudioText(audioMsg::WavSeekChunk, {"LIST", "a.wav"}),
       "AudioWavSeekData - Unable to seek past chunk \"LIST\" in \"a.wav\"."},
      {AudioText(audioMsg::UpdateProcessed, {"40964"}),
       "AudioUpdate - Could not determine number of buffers processed.  RC = 40964"},
      {AudioText(audioMsg::OpenExtension, {".mp3"}), "AudioOpen - Unrecognized file extension \".mp3\".  Sound not loaded."},
  };
  for (const row& r : rows) EXPECT_EQ(r.text, r.expected);
}

// Both kinds of slash separate folders. A dot counts as the start of an extension only after the
// last slash, so "Bin\v1.0\theme" has none. The extension keeps its dot and its letter case.
TEST(AudioText, FileNames) {
  EXPECT_EQ(AudioFileExtension("Bin\\Music\\Theme.Ogg"), ".Ogg");
  EXPECT_EQ(AudioFileExtension("Bin\\v1.0\\theme"), "");
  EXPECT_EQ(AudioFileExtension("a/b.c/d.wav"), ".wav");
  EXPECT_EQ(AudioFileBaseName("Bin\\Music\\theme.ogg"), "theme.ogg");
  EXPECT_EQ(AudioFileBaseName("Bin/Voice\\x.ogg"), "x.ogg");
  EXPECT_EQ(AudioFileBaseName("x.ogg"), "x.ogg");
}

// Every test of this fixture starts with the core and the audio module running on the fake
// library; the base class stops them again.
class AudioDuration : public AudioSession {
 protected:
  void SetUp() override { start(); }
};

// The duration is the sound's bytes over the byte rate, cut to whole milliseconds: 4000000 bytes
// at 22050 bytes a second are 181405.9 ms, which gives 181405. On the way there 4000000 x 1000 is
// more than a signed 32-bit number holds. A rate of zero gives 0 instead of a division.
TEST_F(AudioDuration, WavFromDataSizeAndByteRate) {
  struct row {
    const char* name;
    uint32_t rate;
    size_t bytes;       // of sound in the file
    int64_t dataSize;   // as the "data" header says (-1: the bytes)
    std::string before;
    int32_t ms;
  };
  const row rows[] = {
      {"two.wav", 44100 / 2, 88200, -1, "", 2000},  // 16-bit mono: byte rate = 2 x rate
      {"long.wav", 11025, 4000000, -1, "", 181405},
      {"list.wav", 22050, 44100, -1, WavChunk("LIST", "odd"), 1000},
      {"zero.wav", 0, 1000, -1, "", 0},
      // A size larger than the file (streaming tools write the largest one):
      // only the sound that is there counts.
      {"streamed.wav", 22050, 44100, 0xFFFFFFFF, "", 1000},
      {"cut.wav", 22050, 22050, 4000000, "", 500},
      {"empty.wav", 22050, 0, 88200, "", 0},
  };
  for (const row& r : rows) {
    wavSpec spec;
    spec.rate = r.rate;
    spec.data = std::string(r.bytes, '\0');
    spec.dataSize = r.dataSize;
    spec.before = r.before;
    // Written with a forward slash and opened with a backslash: both must lead to the same file.
    content(std::string("Sounds/") + r.name, WavBuild(spec));
    EXPECT_EQ(AudioFileGetMS(std::string("Sounds\\") + r.name), r.ms) << r.name;
  }
  // A zero duration or a size beyond the file is a normal result here, not an error to log.
  EXPECT_TRUE(errors().empty()) << log();
}

TEST_F(AudioDuration, WavFailuresLogAndGiveZero) {
  wavSpec noData;
  noData.dataChunk = false;
  content("a.wav", WavBuild(noData));
  content("short.wav", "RIFF");
  // The length of 16 keeps the zero bytes. The 12 bytes up to "WAVE" are complete, but a chunk
  // head takes 8 bytes and only the 4 of "junk" are left.
  content("headless.wav", std::string("RIFF\x10\0\0\0WAVEjunk", 16));
  struct row {
    const char* name;
    const char* error;
  };
  const row rows[] = {
      {"a.wav", "AudioWavGetMS - No \"data\" chunk in \"a.wav\"."},
      {"short.wav", "AudioWavGetMS - Unable to read file header of wav file \"short.wav\"."},
      {"headless.wav", "AudioWavGetMS - Unable to read head of wave file \"headless.wav\"."},
      {"missing.wav", "AudioWavGetMS - Unable to open file \"missing.wav\"."},
  };
  for (const row& r : rows) {
    EXPECT_EQ(AudioFileGetMS(r.name), 0) << r.name;
    ASSERT_FALSE(errors().empty());
    // The log grows over the rows, so each row looks at the newest error only.
    EXPECT_EQ(errors().back(), r.error);
  }
}

// The duration is the last page's granule position over the sample rate: 33075 / 22050 is 1500 ms
// and 441000 / 44100 is 10000 ms. A granule of -1 gives 0 and logs nothing.
TEST_F(AudioDuration, OggFromTheLastPage) {
  struct row {
    const char* name;
    uint32_t rate;
    int64_t granule;
    size_t padding;
    int32_t ms;
  };
  const row rows[] = {
      {"small.ogg", 22050, 33075, 100, 1500},       // under one window: searched whole
      {"window.ogg", 44100, 441000, 20000, 10000},  // the last page inside the last window
      {"negative.ogg", 22050, -1, 10, 0},
  };
  for (const row& r : rows) {
    content(r.name, OggDurationFile(r.rate, r.granule, r.padding));
    EXPECT_EQ(AudioFileGetMS(r.name), r.ms) << r.name;
  }
  EXPECT_TRUE(errors().empty()) << log();
}

TEST_F(AudioDuration, OggSearchKeepsItsWindows) {
  // The last page lies in the partial window at the start of the file, which
  // is not searched: no page found, 0.
  std::string file = OggDurationFile(22050, 22050, 10) + std::string(2 * 8192 + 100, 'q');
  // The 16484 bytes added hold two whole windows of 8192 and 100 bytes more, so the page lies in
  // the remainder at the start. A file shorter than one window is searched whole, which is why
  // "small.ogg" above gets its duration.
  content("early.ogg", file);
  EXPECT_EQ(AudioFileGetMS("early.ogg"), 0);
  // A page a whole window back from the end is found.
  std::string two = OggDurationFile(22050, 44100, 20000) + std::string(8192, 'q');
  content("back.ogg", two);
  // The last window holds nothing but filler, so the search has to step back one window; 44100 /
  // 22050 is 2 seconds.
  EXPECT_EQ(AudioFileGetMS("back.ogg"), 2000);
}

TEST_F(AudioDuration, OggFailuresLogAndGiveZero) {
  content("sig.ogg", OggDurationFile(22050, 100, 10, false));
  content("rate.ogg", OggDurationFile(0, 100, 10));
  content("tiny.ogg", "OggS");
  // Thirty bytes are enough for the file header to be read but not for the vorbis info after it;
  // the four bytes of "tiny.ogg" already fail at the header.
  content("noinfo.ogg", OggDurationFile(22050, 100, 0).substr(0, 30));
  struct row {
    const char* name;
    const char* error;
  };
  // Neither "gone.ogg" nor "x.mp3" is written. The first fails on opening, the second on its
  // extension, with a message of the general function instead of the Ogg one.
  const row rows[] = {
      {"sig.ogg", "AudioOggGetMS - Invalid vorbis info signature in file \"sig.ogg\"."},
      {"rate.ogg", "AudioOggGetMS - Invalid sample rate in file \"rate.ogg\"."},
      {"tiny.ogg", "AudioOggGetMS - Unable to read file header of ogg file \"tiny.ogg\"."},
      {"noinfo.ogg", "AudioOggGetMS - Unable to read vorbis info from file \"noinfo.ogg\"."},
      {"gone.ogg", "AudioOggGetMS - Unable to open file \"gone.ogg\"."},
      {"x.mp3", "AudioFileGetMS - Unrecognized file extension \".mp3\".  Duration not calculated."},
  };
  for (const row& r : rows) {
    EXPECT_EQ(AudioFileGetMS(r.name), 0) << r.name;
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back(), r.error);
  }
}

// The duration is read through the data file layer, so a file registered in memory works like one
// on disk: 22050 samples give 1000 ms. The test takes its entry out again.
TEST_F(AudioDuration, ReadsFromMemoryFiles) {
  wavSpec spec;
  spec.data = SampleBytes(RampSamples(22050));
  std::string bytes = WavBuild(spec);
  ASSERT_TRUE(DataFileMemoryAdd("Mem\\a.wav", utilArrayByte(bytes.begin(), bytes.end())));
  EXPECT_EQ(AudioFileGetMS("Mem\\a.wav"), 1000);
  DataFileMemoryFree("Mem\\a.wav");
}

}  // namespace
