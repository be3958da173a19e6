// The demo's two characters, as the content builder drew them into the
// build's game folder, loaded into sprite bodies: every direction stands,
// walks with footsteps along its facing, shows a head with the lip-sync
// frames and (facing the viewer) eyes and a blink, and both idle fidgets
// play to their end. Skips when the demo content has not been built.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "UntSprite.h"
#include "displaySupport.h"
#include "fwkState.h"

namespace {

namespace fs = std::filesystem;

class DemoCharacters : public GLWindowTest {
 protected:
  DemoCharacters() : GLWindowTest(320, 240) {}
  void SetUp() override {
    const char* build = std::getenv("PALLWICK_BUILD_DIR");
    content = build ? fs::path(build) / "game-root" / "Bin" : fs::path();
    if (content.empty() || !fs::exists(content / "Agents" / "Witness")) GTEST_SKIP() << "no demo content";
    GLWindowTest::SetUp();
    if (!Ready()) return;
    fs::create_symlink(content, fs::path(folder_->game()) / "Bin");
    StateSetUpdate(worldClockState, [] {});
    StateSetTime(worldClockState, 1000);
    WorldRandomSeed(3);
  }
  fs::path content;
};

TEST_F(DemoCharacters, EveryDirectionStandsWalksTalksAndFidgets) {
  if (!Ready()) return;
  for (const char* name : {"Detective", "Witness"}) {
    SCOPED_TRACE(name);
    std::string folder = std::string("Bin\\Agents\\") + name + "\\";
    TSpriteBody body(display_);
    body.SetMover([&body](int32_t, int32_t dx, int32_t dy) { body.Move(dx, dy); });
    for (int32_t d = 1; d <= 8; ++d) {
      std::string n = std::to_string(d);
      ASSERT_TRUE(body.AnimationStandOpen(d, folder + "Stand\\Stand" + n + ".txt")) << d;
      ASSERT_TRUE(body.AnimationWalkOpen(d, folder + "Walk\\Walk" + n + ".txt")) << d;
      ASSERT_TRUE(body.AnimationHeadOpen(d, folder + "Head\\Head" + n + ".txt")) << d;
      ASSERT_TRUE(body.AnimationIdleOpen(d, 0, folder + "Idle\\Idle" + n + "A.txt")) << d;
      ASSERT_TRUE(body.AnimationIdleOpen(d, 1, folder + "Idle\\Idle" + n + "B.txt")) << d;
      bool face = d >= 4;
      EXPECT_EQ(body.AnimationEyesOpenOpen(d, 0, folder + "Eyes\\Eyes" + n + ".txt"), face) << d;
      EXPECT_EQ(body.AnimationEyesBlinkOpen(d, 0, folder + "Eyes\\Blink" + n + ".txt"), face) << d;
    }
    for (int32_t d = 1; d <= 8; ++d) {
      SCOPED_TRACE(d);
      ASSERT_TRUE(body.SetDirection(d));
      EXPECT_EQ(body.GetHeadDirection(), d);
      TSpriteFrame* stand = body.CurrentFrame();
      ASSERT_NE(stand, nullptr);
      EXPECT_GE(stand->PointFind("HEAD"), 0);
      EXPECT_EQ(stand->Width(), 64);
      ASSERT_EQ(body.TalkAnimation()->FrameCount(), 10);
      TSpriteFrame* head = body.HeadAnimation()->CurrentFrame();
      EXPECT_GE(head->PointFind("HEAD"), 0);
      EXPECT_EQ(head->PointFind("EYES") >= 0, d >= 4);

      // A walk cycle steps along the facing: left-facing ones to the left,
      // those facing the viewer downwards.
      spriteXY before = body.GetPosition();
      TSpriteAnimation* walk = body.WalkAnimation(d);
      walk->SetFrame(0);
      int32_t dx = 0, dy = 0;
      for (int32_t k = 1; k < walk->FrameCount(); ++k) {
        spriteXY step = walk->StepBetween(k);
        dx += step.x;
        dy += step.y;
      }
      const int facingX[] = {0, -1, 0, 1, 1, 1, 0, -1, -1}, facingY[] = {0, -1, -1, -1, 0, 1, 1, 1, 0};
      EXPECT_EQ(dx > 0, facingX[d] > 0);
      EXPECT_EQ(dx < 0, facingX[d] < 0);
      EXPECT_EQ(dy > 0, facingY[d] > 0);
      EXPECT_EQ(dy < 0, facingY[d] < 0);
      EXPECT_EQ(body.GetPosition().x, before.x);
    }

    // Both fidgets of a direction play to their end and move nothing.
    ASSERT_TRUE(body.SetDirection(5));
    spriteXY before = body.GetPosition();
    uint32_t now = 1000;
    int32_t idles = 0;
    for (int i = 0; i < 2000 && idles < 4; ++i) {
      now += 16;
      StateSetTime(worldClockState, now);
      int32_t state = body.GetState();
      body.Update(0);
      if (state == spriteStateIdle && body.GetState() == spriteStateStand) ++idles;
      body.Render(0, 0, -5, 255, 255, 255, 255);
    }
    EXPECT_EQ(idles, 4);
    EXPECT_EQ(body.GetPosition().x, before.x);
    EXPECT_EQ(body.GetPosition().y, before.y);
  }
}

}  // namespace
