// A stand-in for the sound library that records what the audio module asks of
// it, so the module's logic runs without a sound device. It behaves like the
// real library where the module depends on it: a stopped source keeps its
// queue until its buffer is set to 0, a queued buffer refuses new data, an odd
// byte count of 16-bit mono is refused, gains outside 0..1 are refused, and
// source generation fails with "out of memory" past a limit. Time does not
// pass by itself: FakeAlPlay marks queued buffers as played.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "fwkAudioApi.h"

struct fakeSource {
  ALint state = AL_INITIAL;
  std::deque<ALuint> queue;
  size_t processed = 0;  // buffers at the front of the queue already played
  float gain = 1.0f;
  float pitch = 1.0f;
  ALint relative = AL_FALSE;
  ALint looping = AL_FALSE;
  ALint filter = 0;
  int playCalls = 0;
  std::vector<int16_t> played;  // samples of every buffer played, in order
};

struct fakeBuffer {
  std::vector<int16_t> samples;
  ALsizei rate = 0;
};

struct fakeFilter {
  ALint type = 0;
  float gain = 1.0f;
  float gainHF = 1.0f;
};

struct fakeAl {
  // set-up
  bool deviceOpens = true;
  bool contextCreates = true;
  bool efx = true;
  size_t maxSources = 64;
  // A paused source asked to play stays paused (a library that will not resume).
  bool resumeRefused = false;
  // The next call of the named entry point sets this error (and does nothing).
  std::map<std::string, ALenum> failNext;

  // what happened
  std::vector<std::string> calls;
  std::map<ALuint, fakeSource> sources;
  std::map<ALuint, fakeBuffer> buffers;
  std::map<ALuint, fakeFilter> filters;
  bool deviceOpen = false;
  bool contextCurrent = false;
  ALenum error = AL_NO_ERROR;
  ALuint nextName = 1;
  size_t sourcesMade = 0;
};

// Clears the fake and returns it.
fakeAl& FakeAlReset();
fakeAl& FakeAl();
// The fake's entry-point table.
const audioOpenALApi* FakeAlApi();
// Stands a table in for the sound library through the platform driver, as a
// library whose entry points are the table's (nullptr takes it out again).
void UseFakeOpenAL(const audioOpenALApi* api);
// The same for the Ogg Vorbis libraries and a decoder table.
void UseFakeVorbis(const audioVorbisApi* api);
// Plays up to count queued buffers of the source (all with -1); a source
// whose whole queue has played stops, as the library's does.
void FakeAlPlay(ALuint source, int count = 1);
int FakeAlCallCount(const std::string& name);

// --- the session the tests run the module in ------------------------------

#include <gtest/gtest.h>

#include <memory>

#include "testSupport.h"

// A test folder with the core started and the audio module running on the
// fake library (or on whatever the test chose before start()).
class AudioSession : public ::testing::Test {
 protected:
  void SetUp() override {}
  void TearDown() override { stop(); }

  // Starts on the fake unless useFake is false.
  void start(std::vector<std::string> params = {}, bool useFake = true);
  void stop();

  // A content file under the game folder, by its program name ("Sounds\a.wav").
  void content(const std::string& name, const std::string& bytes);
  // The log so far, and its error lines only (without "Error: ").
  std::string log() const;
  std::vector<std::string> errors() const;
  // The fake source of a sound (nullptr when it has none).
  fakeSource* sourceOf(int32_t id);

  std::unique_ptr<TestFolder> folder;
  bool running = false;
};
