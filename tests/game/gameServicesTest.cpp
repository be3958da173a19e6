// The game's pure services as tables: key texts, capture image operations,
// screenshot numbering, music fades and the achievement popup's timeline.
#include <gtest/gtest.h>

#include "UntGameCapture.h"
#include "UntGameInput.h"
#include "UntGameAchievements.h"
#include "UntGameMusic.h"
#include "audioFixtures.h"
#include "fwkAudio.h"
#include "fwkImage.h"
#include "fwkState.h"
#include "modelFixtures.h"
#include "platform.h"

#include <cstdlib>

namespace {

TEST(GameKeys, KeyTextWithAndWithoutShift) {
  struct Case {
    const char* key;
    bool shift;
    const char* text;
  } cases[] = {
      {"2", true, "@"},     {"2", false, "2"},     {"A", false, "a"},         {"A", true, "A"},
      {"Space", false, " "}, {"Space", true, " "}, {"Backspace", false, "BACKSPACE"},
      {"Left Arrow", false, ""}, {"F1", true, ""}, {"'", true, "\""},        {"\\", true, "|"},
      {"`", true, "~"},     {"=", true, "+"},      {";", false, ";"},         {"0", true, ")"},
  };
  for (const Case& c : cases) EXPECT_EQ(GameInputKeyText(c.key, c.shift), c.text) << c.key << " " << c.shift;
}

imageData* numbered(int32_t width, int32_t height) {
  imageData* image = MakeImage(width, height, 0);
  for (size_t i = 0; i < image->pixels.size(); ++i) image->pixels[i] = static_cast<uint32_t>(i);
  return image;
}

TEST(GameCapture, CropsAndCentreCrops) {
  struct Case {
    int32_t width, height;
    int32_t newWidth, newHeight;
    uint32_t firstPixel;  // the old index now at (0, 0)
  } cases[] = {
      {1280, 720, 1280, 720, 0},
      {1280, 720, 1278, 718, 1280 + 1},
      {1280, 720, 1279, 719, 0},
  };
  for (const Case& c : cases) {
    imageData* image = numbered(c.width, c.height);
    CaptureCropCentre(image, c.newWidth, c.newHeight);
    EXPECT_EQ(image->width, c.newWidth);
    EXPECT_EQ(image->height, c.newHeight);
    EXPECT_EQ(image->pixels[0], c.firstPixel) << c.newWidth;
    ImageFree(image);
  }
  imageData* padded = numbered(4, 4);
  CaptureCrop(padded, -1, -1, 0, 0);  // negative margins pad with zero pixels
  EXPECT_EQ(padded->width, 6);
  EXPECT_EQ(padded->pixels[0], 0u);
  EXPECT_EQ(padded->pixels[1], 0u);
  EXPECT_EQ(padded->pixels[2], 1u);
  CaptureCrop(padded, 3, 3, 0, 0);  // nothing would remain: unchanged
  EXPECT_EQ(padded->width, 6);
  ImageFree(padded);
}

TEST(GameCapture, FlipSwapResizeAndTint) {
  imageData* image = numbered(3, 3);
  CaptureFlipRows(image);
  EXPECT_EQ(image->pixels[0], 6u);
  EXPECT_EQ(image->pixels[8], 2u);
  image->pixels[4] = 0x04030201u;
  CaptureSwapRedBlue(image);
  EXPECT_EQ(image->pixels[4], 0x04010203u);
  ImageFree(image);

  imageData* big = MakeImage(1280, 720, 0xFF102030u);
  big->pixels[0] = 0xFFFFFFFFu;
  CaptureResize(big, 192, 120);
  EXPECT_EQ(big->width, 192);
  EXPECT_EQ(big->height, 120);
  // Half boxes of 3: the first box covers columns and rows 0 to 3, 16 pixels.
  uint32_t red = (0xFF + 15 * 0x10) / 16, green = (0xFF + 15 * 0x20) / 16, blue = (0xFF + 15 * 0x30) / 16;
  EXPECT_EQ(big->pixels[0], (red << 16) | (green << 8) | blue);
  EXPECT_EQ(big->pixels[1], 0x00102030u);  // alpha is 0
  ImageFree(big);

  EXPECT_EQ(BackgroundFramesTint(0xFFFFFFFFu), (63u << 16) | (65u << 8) | 84u);
  EXPECT_EQ(BackgroundFramesTint(0xFF000000u), 0u);
}

TEST(GameCapture, ScreenshotFolderPrefersThePicturesFolder) {
  TestFolder folder;
  CoreStart();
  EXPECT_EQ(ScreenshotFolder(), folder.root() + "/pictures/Pallwick\\");
  PlatformTestSetFolder(PlatformFolder::Pictures, "");
  EXPECT_EQ(ScreenshotFolder(), folder.game() + "Screenshots\\");
  CoreStop();
}

TEST(GameMusic, FadeLevels) {
  struct Case {
    uint8_t kind;
    int32_t volume, start, end, now, level;
  } cases[] = {
      {musicFadeIn, 0, 1000, 3000, 999, 0},     {musicFadeIn, 0, 1000, 3000, 1000, 0},
      {musicFadeIn, 0, 1000, 3000, 2000, 50},   {musicFadeIn, 40, 0, 1000, 500, 70},
      {musicFadeIn, 0, 1000, 3000, 3000, 100},  {musicFadeIn, 100, 500, 500, 500, 100},
      {musicFadeOut, 60, 0, 600, 300, 30},      {musicFadeOut, 60, 0, 600, 600, 0},
      {musicFadeOut, 60, 100, 700, 50, 60},     {musicFadeOut, 80, 200, 200, 200, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MusicFadeLevel(c.kind, c.volume, c.start, c.end, c.now), c.level)
        << int(c.kind) << " " << c.volume << " at " << c.now;
}

}  // namespace

namespace {

// Music on OpenAL Soft's loopback device, on a fake clock: the fades follow
// the clock of the current state, and a state change re-bases them.
class GameMusicPlaying : public testing::Test {
 protected:
  void SetUp() override {
    folder.write("alsoft.conf", "[general]\ndrivers=pallwick-none\n");
    ::setenv("ALSOFT_CONF", (folder.root() + "/alsoft.conf").c_str(), 1);
    AudioTestSetLoopback(22050);
    PlatformTestSetTickSource([this] { return now; });
    CoreStart();
    AudioInit();
    if (FileText(folder.dataFolder() + "results.log").find("Error:") != std::string::npos)
      GTEST_SKIP() << "no loopback device";
    wavSpec spec;
    spec.data = SampleBytes(std::vector<int16_t>(22050, 4000));
    folder.write("game/a.wav", WavBuild(spec));
    folder.write("game/b.wav", WavBuild(spec));
    StateSetUpdate(1, [] {});
    StateSetUpdate(2, [] {});
    StateSetChangeHandler(MusicStateChange);
    StateChange(1);
  }
  void TearDown() override {
    MusicClear();
    AudioFinal();
    CoreStop();
  }
  void at(uint32_t ms) {
    now = ms;
    MusicUpdate();
  }
  TestFolder folder;
  uint32_t now = 1000;
};

TEST_F(GameMusicPlaying, CrossFadesMoveAtFullVolumePerFadeTime) {
  MusicPlay("a.wav", 1000);  // state 1's clock is 0
  at(1500);
  EXPECT_EQ(MusicTrackLevel("a.wav"), 50);
  at(2000);
  EXPECT_EQ(MusicTrackLevel("a.wav"), 100);
  MusicPlay("a.wav", 2000);  // already at full volume: stays there
  at(2001);
  EXPECT_EQ(MusicTrackLevel("a.wav"), 100);
  MusicPlay("b.wav", 1000);  // a fades out as b fades in
  at(2501);
  EXPECT_EQ(MusicTrackLevel("a.wav"), 50);
  EXPECT_EQ(MusicTrackLevel("b.wav"), 50);
  at(3001);
  EXPECT_EQ(MusicTrackCount(), 1);  // a reached 0 and was removed in the pass
  EXPECT_EQ(MusicTrackLevel("b.wav"), 100);
}

TEST_F(GameMusicPlaying, AStateChangeMovesARunningFadeOntoTheNewClock) {
  MusicPlay("a.wav", 2000);
  at(2000);  // halfway
  EXPECT_EQ(MusicTrackLevel("a.wav"), 50);
  StateChange(2);  // state 2's clock starts at 0 here
  at(2500);
  EXPECT_EQ(MusicTrackLevel("a.wav"), 75);
  at(3000);  // finishes 1000 ms later on the new clock
  EXPECT_EQ(MusicTrackLevel("a.wav"), 100);
}

// The popup rises 10 px every 100 ms of real time, holds 3 s per entry and
// sinks again.
TEST(GameAchievements, PopupTimeline) {
  ModelWorld world;
  uint32_t now = 5000;
  PlatformTestSetTickSource([&] { return now; });
  AchievementUnlock("first", "The first", "Bin\\icon.tga");
  AchievementUnlock("first", "The first", "Bin\\icon.tga");  // already unlocked: nothing
  EXPECT_EQ(AchievementsQueued(), 1);
  // Frames every millisecond: a step is due once the tick is past its time,
  // so the stack moves every 101 ms.
  struct Step {
    uint32_t at;
    int32_t offset;
    int32_t queued;
  } steps[] = {{5001, 10, 1}, {5101, 10, 1}, {5102, 20, 1}, {5808, 80, 1}, {5809, 90, 1},
               {8809, 90, 1}, {8810, 90, 1}, {8911, 80, 1}, {9718, 10, 1}, {9719, 0, 0}};
  for (const Step& step : steps) {
    while (now < step.at) {
      ++now;
      AchievementsUpdateAndRender();
    }
    EXPECT_EQ(AchievementsOffset(), step.offset) << step.at;
    EXPECT_EQ(AchievementsQueued(), step.queued) << step.at;
  }
  AchievementsFree();
  PlatformTestSetTickSource({});
}

}  // namespace
