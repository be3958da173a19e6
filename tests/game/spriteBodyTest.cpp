// Sprite animations and bodies on a fake in-game clock with a seeded random
// source, drawn into a real window on the private X server: stepping every
// 100 ms, footsteps, held frames, standing, walking, blinks and idle fidgets,
// the head and eyes laid on their points, the lip-sync table, the hit test,
// and the ways out of an action animation.
#include <gtest/gtest.h>

#include "UntAction.h"
#include "UntSprite.h"
#include "displaySupport.h"
#include "fwkState.h"
#include "modelFixtures.h"
#include "spriteSheetWriter.h"

namespace {

uint32_t bodyPixel(int32_t, int32_t) { return 0xFF3050A0u; }
uint32_t headPixel(int32_t, int32_t) { return 0xFFE0B090u; }
uint32_t eyePixel(int32_t, int32_t) { return 0xFF101010u; }

struct Move {
  int32_t owner, dx, dy;
  bool operator==(const Move&) const = default;
};

class Sprites : public GLWindowTest {
 protected:
  Sprites() : GLWindowTest(320, 240) {}
  void SetUp() override {
    GLWindowTest::SetUp();
    if (!Ready()) return;
    StateSetUpdate(worldClockState, [] {});
    at(1000);
    WorldRandomSeed(11);
    ActionsClear();
    WritePicture(*folder_, "Bin/Agents/T/Body.tga", 32, 64, bodyPixel);
    WritePicture(*folder_, "Bin/Agents/T/Head.tga", 24, 24, headPixel);
    WritePicture(*folder_, "Bin/Agents/T/Eyes.tga", 8, 4, eyePixel);
  }
  void TearDown() override {
    ActionsClear();
    GLWindowTest::TearDown();
  }
  void at(uint32_t ms) {
    now = ms;
    StateSetTime(worldClockState, ms);
  }
  std::string sheet(const std::string& name, const SheetSpec& spec) {
    folder_->write("game/Bin/Agents/T/" + name, SheetBuild(spec));
    return "Bin\\Agents\\T\\" + name;
  }
  // Three body frames whose footsteps are (8, 3) and (11, 0) at scale 1.
  SheetSpec walkSpec() {
    SheetSpec spec;
    spec.frames = {SheetFramePoints("Body.tga", {{"sprite", 10, 50}, {"next", 14, 50}}),
                   SheetFramePoints("Body.tga", {{"sprite", 10, 50}, {"prev", 6, 47}, {"next", 16, 50}}),
                   SheetFramePoints("Body.tga", {{"sprite", 12, 50}, {"prev", 7, 50}})};
    return spec;
  }
  spriteMover recorder() {
    return [this](int32_t owner, int32_t dx, int32_t dy) { moves.push_back({owner, dx, dy}); };
  }
  std::string log() const { return FileText(folder_->dataFolder() + "results.log"); }

  uint32_t now = 0;
  std::vector<Move> moves;
};

TEST_F(Sprites, AnimationsStepEvery100msAndMoveTheirOwner) {
  if (!Ready()) return;
  struct Case {
    std::string version, repeatLine;
    float scale;
    int32_t shown;  // steps with a frame before the one that finishes
    std::vector<Move> moves;
  } cases[] = {
      {"1.0", "", 1.0f, 3, {{4, 8, 3}, {4, 11, 0}}},
      {"1.0", "", 1.5f, 3, {{4, 12, 4}, {4, 16, 0}}},  // 4.5 and 16.5 round to even
      {"1.1", "repeat=2", 1.0f, 6, {{4, 8, 3}, {4, 11, 0}, {4, 8, 3}, {4, 11, 0}}},
  };
  for (const Case& c : cases) {
    SheetSpec spec = walkSpec();
    spec.version = c.version;
    spec.repeatLine = c.repeatLine;
    TSpriteAnimation animation(true, display_);
    ASSERT_TRUE(animation.Open(sheet("Walk.txt", spec)));
    animation.SetScale(c.scale);
    moves.clear();
    at(1000);
    int32_t steps = 0;
    bool finished = false;
    for (uint32_t t = 1000; !finished && steps < 20; t += 50) {
      at(t);
      bool wasOnFrame = animation.CurrentFrame() != nullptr;
      finished = animation.Advance(4, recorder());
      if (t % 100 == 50) {
        EXPECT_FALSE(finished);  // at most one step per 100 ms
      }
      if (t % 100 == 0 && !finished) ++steps;
      if (finished) {
        EXPECT_TRUE(wasOnFrame);
      }
    }
    EXPECT_TRUE(finished) << c.version;
    EXPECT_EQ(steps, c.shown) << c.repeatLine;
    EXPECT_EQ(moves, c.moves) << c.scale << " " << c.repeatLine;
    EXPECT_FALSE(animation.HasFrames());  // not kept loaded: freed at the end
  }
}

TEST_F(Sprites, FrameRepeatsHoldsAndReopening) {
  if (!Ready()) return;
  SheetSpec spec = walkSpec();
  spec.frames[1].properties.push_back({"repeat", "3"});
  TSpriteAnimation animation(true, display_);
  ASSERT_TRUE(animation.Open(sheet("Repeat.txt", spec)));
  std::vector<int32_t> shown;
  for (uint32_t t = 1000; t <= 1500; t += 100) {
    at(t);
    animation.Advance(0, {});
    shown.push_back(animation.CurrentIndex());
  }
  EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 1, 1, 2, -1}));
  EXPECT_FALSE(animation.Frame(0) && animation.Frame(0)->Loaded());

  // Reopening the sheet while it has frames changes nothing.
  TSpriteAnimation again(true, display_);
  ASSERT_TRUE(again.Open("Bin\\Agents\\T\\Repeat.txt"));
  again.SetKeepLoaded(true);
  at(2000);
  again.Advance(0, {});
  at(2100);
  again.Advance(0, {});
  EXPECT_TRUE(again.Open("Bin\\Agents\\T\\Repeat.txt"));
  EXPECT_EQ(again.CurrentIndex(), 1);
  EXPECT_TRUE(again.Frame(0)->Loaded());  // kept loaded
  EXPECT_EQ(again.Frame(0)->Width(), 32);
  EXPECT_EQ(again.Frame(0)->Height(), 64);

  // A held frame completes the wait when it is first shown and stays.
  SheetSpec held = walkSpec();
  held.frames[1].properties.push_back({"repeat", "-1"});
  TSpriteAnimation hold(true, display_);
  ASSERT_TRUE(hold.Open(sheet("Hold.txt", held)));
  ActionAdd(1, 2, "T", hold.Action(), "", actionKindAnimation);
  at(3000);
  hold.Advance(0, {});
  EXPECT_FALSE(ActionsDone(1, 2));
  at(3100);
  hold.Advance(0, {});
  EXPECT_TRUE(ActionsDone(1, 2));
  for (uint32_t t = 3200; t < 4000; t += 100) {
    at(t);
    EXPECT_FALSE(hold.Advance(0, {}));
  }
  EXPECT_EQ(hold.CurrentIndex(), 1);

  // A step at 0 ms is stored as 1, so the animation still counts as stepped.
  TSpriteAnimation zero(true, display_);
  ASSERT_TRUE(zero.Open("Bin\\Agents\\T\\Hold.txt"));
  at(0);
  zero.Advance(0, {});
  EXPECT_EQ(zero.LastStep(), 1u);
  EXPECT_FALSE(zero.Advance(0, {}));
  EXPECT_EQ(zero.CurrentIndex(), 0);
}

// A body with stand frames in every direction, walks in the even ones, and
// a head, eyes and blinks facing down-right (5).
class Bodies : public Sprites {
 protected:
  void SetUp() override {
    Sprites::SetUp();
    if (!Ready()) return;
    stand = sheet("Stand.txt", {"1.0", "", "", {SheetFramePoints("Body.tga", {{"sprite", 16, 60}, {"HEAD", 16, 10}})}});
    walk = sheet("Walk.txt", walkSpec());
    SheetSpec head;
    for (int i = 0; i < 11; ++i)
      head.frames.push_back(SheetFramePoints("Head.tga", {{"HEAD", 12, 20 + i}, {"EYES", 12, 12}}));
    headSheet = sheet("Head.txt", head);
    eyes = sheet("Eyes.txt", {"1.0", "", "", {SheetFramePoints("Eyes.tga", {{"EYES", 4, 2}})}});
    SheetSpec blink;
    for (int i = 0; i < 3; ++i) blink.frames.push_back(SheetFramePoints("Eyes.tga", {{"EYES", 4, 2 + i}}));
    blinkSheet = sheet("Blink.txt", blink);
  }
  void build(TSpriteBody& body, bool withBlink = true) {
    body.SetMover([&body](int32_t, int32_t dx, int32_t dy) { body.Move(dx, dy); });
    for (int32_t d = 1; d <= 8; ++d) ASSERT_TRUE(body.AnimationStandOpen(d, stand));
    for (int32_t d = 2; d <= 8; d += 2) ASSERT_TRUE(body.AnimationWalkOpen(d, walk));
    ASSERT_TRUE(body.AnimationHeadOpen(5, headSheet));
    ASSERT_TRUE(body.AnimationEyesOpenOpen(5, 0, eyes));
    if (withBlink) {
      ASSERT_TRUE(body.AnimationEyesBlinkOpen(5, 0, blinkSheet));
    }
    ASSERT_TRUE(body.SetDirection(5));
  }
  std::string stand, walk, headSheet, eyes, blinkSheet;
};

TEST_F(Bodies, StandWalkAndBlinkOnASeededClock) {
  if (!Ready()) return;
  TWorldRandomMT mirror(11);  // draws what the body draws, in its order
  TSpriteBody body(display_);
  build(body);
  uint32_t blinkAt = 1000 + (3 + static_cast<uint32_t>(mirror.Below(9))) * 1000;
  uint32_t idleAt = 1000 + (7 + static_cast<uint32_t>(mirror.Below(11))) * 250;
  EXPECT_EQ(body.NextBlink(), blinkAt);
  EXPECT_EQ(body.NextIdle(), idleAt);
  EXPECT_EQ(body.GetState(), spriteStateStand);
  EXPECT_EQ(body.CurrentFrame(), body.StandAnimation(5)->Frame(0));
  EXPECT_TRUE(body.FacesRight());
  EXPECT_FALSE(body.SetDirection(9));

  body.SetWalkDirection(6);
  EXPECT_TRUE(body.IsWalking());
  std::vector<int32_t> walked;
  for (int i = 0; i < 4; ++i) {
    body.WalkStep();
    walked.push_back(body.WalkAnimation(6)->CurrentIndex());
  }
  EXPECT_EQ(walked, (std::vector<int32_t>{1, 2, 0, 1}));
  EXPECT_EQ(body.FramePrevPoint().x, 6);
  EXPECT_EQ(body.FrameNextPoint().x, 16);
  body.SetWalkDirection(5);  // no walk that way: nothing
  EXPECT_EQ(body.GetWalkDirection(), 6);

  body.SetDirectionNext(2);
  body.SetDirectionNext(100);
  body.SetDirectionNext(7);
  body.Stand(5);
  EXPECT_EQ(body.GetDirection(), 7);  // the queued direction wins
  EXPECT_EQ(body.GetDirectionNext(), spriteDirectionNone);
  EXPECT_EQ(body.GetHeadDirection(), 5);  // 7 has no head: the head stays
  EXPECT_TRUE(body.FacesRight());
  body.Stand(5);

  at(blinkAt - 1);
  body.Update(0);
  EXPECT_FALSE(body.IsBlinking());
  std::vector<int32_t> blink;
  for (uint32_t t = blinkAt; t <= blinkAt + 300; t += 100) {
    at(t);
    body.Update(0);
    blink.push_back(body.IsBlinking() ? body.EyesBlinkAnimation()->CurrentIndex() : -9);
  }
  EXPECT_EQ(blink, (std::vector<int32_t>{0, 1, 2, -9}));
  EXPECT_EQ(body.NextBlink(), blinkAt + 300 + (3 + static_cast<uint32_t>(mirror.Below(9))) * 1000);

  body.SetBlinkRate(5, 5);
  EXPECT_EQ(body.NextBlink(), blinkAt + 300 + 5000);
  body.SetBlinkRate(0, 4);  // ignored
  EXPECT_EQ(body.NextBlink(), blinkAt + 300 + 5000);
  body.BlinkNow();
  EXPECT_EQ(body.NextBlink(), blinkAt + 300);
}

TEST_F(Bodies, IdleFidgetsComeWhenStandingAndNotTalking) {
  if (!Ready()) return;
  TWorldRandomMT mirror(11);
  TSpriteBody body(display_);
  build(body, false);
  mirror.Below(9);
  uint32_t idleAt = 1000 + (7 + static_cast<uint32_t>(mirror.Below(11))) * 250;
  SheetSpec fidget = walkSpec();
  ASSERT_TRUE(body.AnimationIdleOpen(5, 0, sheet("IdleA.txt", fidget)));
  ASSERT_TRUE(body.AnimationIdleOpen(5, 1, sheet("IdleB.txt", fidget)));
  EXPECT_FALSE(body.AnimationIdleOpen(5, 1000, "Bin\\Agents\\T\\IdleA.txt"));
  EXPECT_NE(log().find("Error: TSpriteBody.AnimationIdleOpen - Index out of range: 1000.\r\n"), std::string::npos);
  EXPECT_FALSE(body.AnimationEyesOpenOpen(5, 40, eyes));
  EXPECT_NE(log().find("Error: TSpriteBody.AnimationEyesOpenOpen - Index out of range: 40.\r\n"), std::string::npos);
  EXPECT_FALSE(body.AnimationIdleOpen(5, -1, "Bin\\Agents\\T\\IdleA.txt"));

  body.SetTalking(true);
  at(idleAt + 5000);
  body.Update(0);
  EXPECT_EQ(body.GetState(), spriteStateStand);  // talking: no fidget
  body.SetTalking(false);
  spriteXY before = body.GetPosition();
  body.Update(0);
  EXPECT_EQ(body.GetState(), spriteStateIdle);
  EXPECT_EQ(body.IdleIndex(), mirror.Below(2));
  EXPECT_EQ(body.CurrentFrame()->Anchor().x, 10);
  for (uint32_t t = 1; t <= 3; ++t) {
    at(idleAt + 5000 + t * 100);
    body.Update(0);
  }
  EXPECT_EQ(body.GetState(), spriteStateStand);
  EXPECT_EQ(body.GetPosition().x, before.x + 19);  // the fidget's footsteps moved it
  EXPECT_EQ(body.NextIdle(), idleAt + 5300 + (7 + static_cast<uint32_t>(mirror.Below(11))) * 250);
  body.AnimationIdlesClear();
  at(body.NextIdle());
  body.Update(0);
  EXPECT_EQ(body.GetState(), spriteStateStand);
}

TEST_F(Bodies, HeadAndEyesLandOnTheirPoints) {
  if (!Ready()) return;
  TSpriteBody body(display_);
  build(body);
  body.Move(100, 200);
  // The head keeps the closed mouth; the talk head holds the other ten.
  EXPECT_EQ(body.HeadAnimation()->FrameCount(), 1);
  ASSERT_EQ(body.TalkAnimation()->FrameCount(), 10);
  struct Place {
    float scale;
    float headX, headY, eyesX, eyesY;
  } places[] = {
      // offset = HEAD - anchor = (0, -50); head at body + (offset - h) * scale,
      // eyes at body + (e + offset - h - e') * scale.
      {1.0f, 88, 130, 96, 140},
      {2.0f, 76, 60, 92, 80},
  };
  for (const Place& p : places) {
    body.SetScale(p.scale);
    GraphicsRenderBegin(display_);
    body.Render(0, 0, -7, 255, 255, 255, 255);
    GraphicsRenderEnd(display_);
    double x, y, z;
    body.CurrentFrame()->GetPosition(x, y, z);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 200);
    EXPECT_EQ(z, -7);
    body.HeadAnimation()->CurrentFrame()->GetPosition(x, y, z);
    EXPECT_FLOAT_EQ(float(x), p.headX) << p.scale;
    EXPECT_FLOAT_EQ(float(y), p.headY) << p.scale;
    EXPECT_EQ(z, -7);
    body.EyesOpenAnimation()->CurrentFrame()->GetPosition(x, y, z);
    EXPECT_FLOAT_EQ(float(x), p.eyesX) << p.scale;
    EXPECT_FLOAT_EQ(float(y), p.eyesY) << p.scale;
  }
  body.SetScale(1.0f);

  // Talking draws the talk head's frame, chosen by the letter.
  struct Lip {
    char letter;
    int32_t frame;
  } lips[] = {{'a', 0}, {'I', 0}, {'o', 1}, {'E', 2}, {'u', 3}, {'z', 4}, {'l', 5},
              {'W', 6}, {'m', 7}, {'v', 8}, {' ', 9}, {'?', 4}};
  body.SetTalking(true);
  for (const Lip& lip : lips) {
    body.LipSync(lip.letter);
    EXPECT_EQ(body.TalkAnimation()->CurrentIndex(), lip.frame) << lip.letter;
  }
  body.LipSync(' ');
  body.Render(0, 0, -7, 255, 255, 255, 255);
  double x, y, z;
  body.TalkAnimation()->CurrentFrame()->GetPosition(x, y, z);
  EXPECT_FLOAT_EQ(float(y), 200 - 50 - 30);  // sheet frame 10 has HEAD (12, 30)

  // Body 32 x 64 from (84, 140); the head reaches up to 200 - 50 - 20 = 130.
  // The rectangle grows to hold the head, corners included.
  struct Hit {
    int32_t x, y;
    bool hits = true;
  } hits[] = {{84, 140}, {116, 204}, {83, 150, false}, {117, 150, false}, {100, 205, false},
              {88, 130}, {111, 130}, {100, 129, false}, {84, 130}};
  for (const Hit& h : hits) EXPECT_EQ(body.HitTest(h.x, h.y), h.hits) << h.x << "," << h.y;

  // A move reaches every animation of the body once.
  ASSERT_TRUE(body.AnimationSpecialHeadOpen(headSheet));
  ASSERT_TRUE(body.Animate(walk, true, 1, 1, "T"));
  body.Update(0);
  body.Move(10, 0);
  EXPECT_EQ(body.StandAnimation(1)->Position().x, 110);
  EXPECT_EQ(body.ActionAnimation()->Position().x, 110);
  EXPECT_EQ(body.HeadAnimation()->Position().x, 110);  // the special head in state 2
  EXPECT_EQ(body.TalkAnimation()->Position().x, 110);
  body.ActionAnimation()->CurrentFrame()->GetPosition(x, y, z);
  EXPECT_EQ(x, 110);
}

// Drawn into the window: the body, then (head on top) the head on the
// body's "HEAD" point and the eyes on the head's "EYES" point.
TEST_F(Bodies, TheLayersLandOnScreenWhereTheirPointsSay) {
  if (!Ready()) return;
  TSpriteBody body(display_);
  build(body);
  body.Move(100, 200);
  body.SetHeadOnTop(true);
  GraphicsRenderBegin(display_);
  GraphicsViewportSet(0, 0, width_, height_);
  GraphicsSet2D(width_, height_);
  body.Render(0, 0, -7, 255, 255, 255, 255);
  // Body 84..115 x 140..203, head 88..111 x 130..153, eyes 96..103 x 140..143.
  EXPECT_EQ(Pixel(86, 190), bodyPixel(0, 0));
  EXPECT_EQ(Pixel(114, 200), bodyPixel(0, 0));
  EXPECT_EQ(Pixel(90, 131), headPixel(0, 0));
  EXPECT_EQ(Pixel(110, 152), headPixel(0, 0));
  EXPECT_EQ(Pixel(96, 140), eyePixel(0, 0));
  EXPECT_EQ(Pixel(103, 143), eyePixel(0, 0));
  EXPECT_EQ(Pixel(95, 141), headPixel(0, 0));
  EXPECT_NE(Pixel(100, 128), headPixel(0, 0));
  GraphicsRenderEnd(display_);
}

TEST_F(Bodies, ActionAnimationsCompleteTheirWait) {
  if (!Ready()) return;
  TSpriteBody body(display_);
  build(body);
  EXPECT_TRUE(body.Animate(walk, false, 1, 7, "T"));
  EXPECT_EQ(body.GetState(), spriteStateAction);
  EXPECT_EQ(body.GetStepTime(), 0u);  // 1000 - 1000
  EXPECT_FALSE(ActionsDone(1, 7));
  EXPECT_TRUE(body.AnimateFinishForThread(1, 7));
  EXPECT_EQ(body.HeadAnimation(), nullptr);  // no special head: none drawn
  for (uint32_t t = 1000; t <= 1300; t += 100) {
    at(t);
    body.Update(0);
  }
  EXPECT_EQ(body.GetState(), spriteStateStand);
  EXPECT_TRUE(ActionsDone(1, 7));
  EXPECT_EQ(body.GetPosition().x, 19);

  // Locked: refused. A sheet that loops for ever awaits nothing.
  body.SetAnimateLock(true);
  EXPECT_FALSE(body.Animate(walk, false, 1, 7, "T"));
  body.SetAnimateLock(false);
  SheetSpec loop = walkSpec();
  loop.version = "1.1";
  loop.repeatLine = "repeat=-1";
  ASSERT_TRUE(body.Animate(sheet("Loop.txt", loop), false, 1, 7, "T"));
  EXPECT_TRUE(ActionsDone(1, 7));
  EXPECT_FALSE(body.AnimateFinishForThread(1, 7));
  // Stopping an animation releases its waiter.
  ASSERT_TRUE(body.Animate(walk, false, 1, 8, "T"));
  EXPECT_FALSE(ActionsDone(1, 8));
  body.AnimateStop();
  EXPECT_TRUE(ActionsDone(1, 8));
  EXPECT_EQ(body.GetState(), spriteStateStand);
  // Turning or walking away, or the body's end, releases the waiter too.
  ASSERT_TRUE(body.Animate(walk, false, 1, 10, "T"));
  body.SetDirection(3);
  EXPECT_TRUE(ActionsDone(1, 10));
  ASSERT_TRUE(body.Animate(walk, false, 1, 11, "T"));
  body.SetWalkDirection(4);
  EXPECT_TRUE(ActionsDone(1, 11));
  {
    TSpriteBody gone(display_);
    build(gone);
    ASSERT_TRUE(gone.Animate(walk, false, 1, 12, "T"));
  }
  EXPECT_TRUE(ActionsDone(1, 12));
  EXPECT_FALSE(body.Animate("Bin\\Agents\\T\\None.txt", false, 1, 9, "T"));
  EXPECT_EQ(body.ActionAnimation(), nullptr);
  EXPECT_TRUE(ActionsDone(1, 9));
}

TEST_F(Bodies, TheSameSheetAgainReleasesTheFirstWaiterAndAFinishedOneRestarts) {
  if (!Ready()) return;
  TSpriteBody body(display_);
  build(body);
  ASSERT_TRUE(body.Animate(walk, true, 1, 1, "T"));
  at(1000);
  body.Update(0);
  at(1100);
  body.Update(0);
  ASSERT_TRUE(body.Animate(walk, true, 1, 2, "T"));  // still playing: it goes on
  EXPECT_TRUE(ActionsDone(1, 1));
  EXPECT_FALSE(ActionsDone(1, 2));
  EXPECT_EQ(body.ActionAnimation()->CurrentIndex(), 1);
  for (uint32_t t = 1200; t <= 1300; t += 100) {
    at(t);
    body.Update(0);
  }
  EXPECT_TRUE(ActionsDone(1, 2));
  EXPECT_EQ(body.GetState(), spriteStateStand);
  EXPECT_EQ(body.GetPosition().x, 19);

  // Kept loaded and finished: played again it starts from its first frame.
  ASSERT_TRUE(body.Animate(walk, true, 1, 3, "T"));
  EXPECT_EQ(body.ActionAnimation()->CurrentIndex(), -1);
  std::vector<int32_t> shown;
  for (uint32_t t = 1400; t <= 1700; t += 100) {
    at(t);
    body.Update(0);
    shown.push_back(body.GetState() == spriteStateAction ? body.ActionAnimation()->CurrentIndex() : -9);
  }
  EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 2, -9}));
  EXPECT_TRUE(ActionsDone(1, 3));
  EXPECT_EQ(body.GetPosition().x, 38);
}

TEST_F(Bodies, SkippingPlaysTheRestOfTheFootstepsOnce) {
  if (!Ready()) return;
  for (bool persist : {false, true}) {
    TSpriteBody body(display_);
    build(body);
    ASSERT_TRUE(body.Animate(walk, persist, 1, 4, "T"));
    at(2000);
    body.Update(0);  // frame 0 shown, no footstep yet
    body.AnimateSkip(0);
    EXPECT_EQ(body.GetPosition().x, 19) << persist;
    EXPECT_TRUE(body.ActionAnimation()->IsPastEnd());
    body.AnimateSkip(0);  // past its end: nothing more to play
    EXPECT_EQ(body.GetPosition().x, 19) << persist;
    for (uint32_t t = 2100; t <= 2500; t += 100) {
      at(t);
      body.Update(0);
    }
    EXPECT_EQ(body.GetState(), spriteStateStand);
    EXPECT_TRUE(ActionsDone(1, 4));
    EXPECT_EQ(body.GetPosition().x, 19) << persist;
    EXPECT_EQ(body.GetPosition().y, 3) << persist;
    at(1000);
  }
}

}  // namespace
