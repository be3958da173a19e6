// The harness's frame gate, the frame figures and the sound device of
// fixed-step time. Each reads the environment once, so every case runs in a
// fresh process of its own; the gate's cases pump without a window (no X).
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <unistd.h>

#include <csignal>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform.h"
#include "platformVideo.h"

namespace {

namespace fs = std::filesystem;

class PlatformReplayTest : public testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // One name for the test and the process its case runs in.
    folder_ = fs::temp_directory_path() /
              ("pallwick-gate-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

std::string firstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

void writeRun(const fs::path& folder, int frame) {
  std::ofstream(folder / "run.part") << frame << "\n";
  fs::rename(folder / "run.part", folder / "run");
}

// Waits (at most 10 s) until "held" names the frame.
bool waitHeld(const fs::path& folder, int frame) {
  const std::string wanted = "frame " + std::to_string(frame) + " ";
  for (int i = 0; i < 10000; ++i) {
    if (firstLine(folder / "held").rfind(wanted, 0) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace

// The harness's side in a thread: the program holds at the frames "run"
// names and nowhere else, and goes on when it names a later one; once the
// folder is gone it runs freely.
TEST_F(PlatformReplayTest, TheGateHoldsAtTheFramesTheHarnessNames) {
  EXPECT_EXIT(
      {
        ::setenv("PALLWICK_FRAME_GATE", folder_.c_str(), 1);
        writeRun(folder_, 3);
        std::vector<int> heldAt;
        std::thread harness([&] {
          for (int frame : {3, 5}) {
            if (!waitHeld(folder_, frame)) return;
            heldAt.push_back(frame);
            // Still held a while later: the frame does not advance alone.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            if (firstLine(folder_ / "held").rfind("frame " + std::to_string(frame) + " ", 0) != 0) return;
            if (frame == 3) writeRun(folder_, 5);
          }
          fs::remove_all(folder_);
        });
        int pumps = 0;
        for (; pumps < 12; ++pumps) PlatformEventsPump();
        harness.join();
        std::exit(heldAt.size() == 2 && pumps == 12 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(PlatformReplayTest, WithoutARunFileTheGateHoldsAtTheFirstFrame) {
  EXPECT_EXIT(
      {
        ::setenv("PALLWICK_FRAME_GATE", folder_.c_str(), 1);
        bool sawFirst = false;
        std::thread harness([&] {
          sawFirst = waitHeld(folder_, 1) &&
                     firstLine(folder_ / "held") ==
                         "frame 1 buttondown 0 buttonup 0 keydown 0 keyup 0 motion 0 focus 0 other 0";
          writeRun(folder_, 100);
        });
        for (int i = 0; i < 4; ++i) PlatformEventsPump();
        harness.join();
        std::exit(sawFirst ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// A held program that is asked to end goes on, so that it can end in order.
TEST_F(PlatformReplayTest, ATerminationSignalEndsTheHold) {
  EXPECT_EXIT(
      {
        PlatformTerminationCatch();
        ::setenv("PALLWICK_FRAME_GATE", folder_.c_str(), 1);
        std::thread harness([&] {
          if (waitHeld(folder_, 1)) ::kill(::getpid(), SIGTERM);
        });
        for (int i = 0; i < 3; ++i) PlatformEventsPump();
        harness.join();
        std::exit(PlatformTerminationSignal() == SIGTERM ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// One line a pump: the frame number, and the watched file's size then.
TEST_F(PlatformReplayTest, FrameFiguresWriteALinePerPump) {
  const fs::path figures = folder_ / "frames.txt";
  const fs::path watched = folder_ / "watched.txt";
  EXPECT_EXIT(
      {
        ::setenv("PALLWICK_FRAME_TIMES", figures.c_str(), 1);
        ::setenv("PALLWICK_FRAME_TIMES_WATCH", watched.c_str(), 1);
        PlatformEventsPump();
        std::ofstream(watched) << "12345";
        PlatformEventsPump();
        PlatformEventsPump();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  std::ifstream in(figures);
  std::vector<std::vector<long long>> lines;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::vector<long long> values;
    for (long long v; fields >> v;) values.push_back(v);
    lines.push_back(values);
  }
  ASSERT_EQ(lines.size(), 3u);
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(lines[i].size(), 8u);
    EXPECT_EQ(lines[i][0], static_cast<long long>(i + 1));
    EXPECT_GE(lines[i][2], 0);  // CPU time
    EXPECT_EQ(lines[i][3], 0);  // no swaps without a window
    EXPECT_EQ(lines[i][6], i == 0 ? -1 : 5);
  }
  EXPECT_LE(lines[0][1], lines[2][1]);
}

// Under fixed-step time the sound library's device is mixed by the fixed
// clock: a sound of 100 ms plays through five pumps of 20 ms and has
// stopped at the sixth, however long the pumps take.
TEST_F(PlatformReplayTest, UnderFixedTimeASoundEndsAfterItsLengthOfSteps) {
  if (!PlatformLibraryAvailable("openal32.dll")) GTEST_SKIP() << "no sound library";
  EXPECT_EXIT(
      {
        ::setenv("PALLWICK_TIME_STEP", "20", 1);
        void* lib = PlatformLibraryLoad("openal32.dll");
        auto sym = [&](const char* name) { return PlatformLibrarySymbol(lib, name); };
        auto open = reinterpret_cast<LPALCOPENDEVICE>(sym("alcOpenDevice"));
        auto create = reinterpret_cast<LPALCCREATECONTEXT>(sym("alcCreateContext"));
        auto current = reinterpret_cast<LPALCMAKECONTEXTCURRENT>(sym("alcMakeContextCurrent"));
        auto destroy = reinterpret_cast<LPALCDESTROYCONTEXT>(sym("alcDestroyContext"));
        auto close = reinterpret_cast<LPALCCLOSEDEVICE>(sym("alcCloseDevice"));
        auto genBuffers = reinterpret_cast<LPALGENBUFFERS>(sym("alGenBuffers"));
        auto bufferData = reinterpret_cast<LPALBUFFERDATA>(sym("alBufferData"));
        auto genSources = reinterpret_cast<LPALGENSOURCES>(sym("alGenSources"));
        auto sourcei = reinterpret_cast<LPALSOURCEI>(sym("alSourcei"));
        auto play = reinterpret_cast<LPALSOURCEPLAY>(sym("alSourcePlay"));
        auto getSourcei = reinterpret_cast<LPALGETSOURCEI>(sym("alGetSourcei"));
        auto deleteSources = reinterpret_cast<LPALDELETESOURCES>(sym("alDeleteSources"));
        auto deleteBuffers = reinterpret_cast<LPALDELETEBUFFERS>(sym("alDeleteBuffers"));
        ALCdevice* device = open(nullptr);
        ALCcontext* context = device ? create(device, nullptr) : nullptr;
        if (!context || !current(context)) std::exit(2);
        std::vector<int16_t> tone(4410);  // 100 ms at 44100 Hz
        for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>((i % 100) * 300 - 15000);
        ALuint buffer = 0;
        ALuint source = 0;
        genBuffers(1, &buffer);
        bufferData(buffer, AL_FORMAT_MONO16, tone.data(), static_cast<ALsizei>(tone.size() * 2), 44100);
        genSources(1, &source);
        sourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        play(source);
        std::vector<ALint> states;
        for (int i = 0; i < 6; ++i) {
          // Real time passes that the fixed clock does not count.
          std::this_thread::sleep_for(std::chrono::milliseconds(30));
          PlatformEventsPump();
          ALint state = 0;
          getSourcei(source, AL_SOURCE_STATE, &state);
          states.push_back(state);
        }
        deleteSources(1, &source);
        deleteBuffers(1, &buffer);
        current(nullptr);
        destroy(context);
        close(device);
        bool ok = states.size() == 6 && states[5] == AL_STOPPED;
        for (int i = 0; i < 4; ++i) ok = ok && states[i] == AL_PLAYING;
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
