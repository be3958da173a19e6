// Dialog options: the grid round the speaker's head, the equal sizes, the
// tails, the hit test against what is drawn near the screen's edges, the
// routines, and the voice-over tracker driven by a pointer and a clock the
// test moves, on OpenAL Soft's loopback device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "UntGameBubbles.h"
#include "bubbleFixtures.h"
#include "UntGameDialog.h"
#include "UntGameLayers.h"
#include "agentWorld.h"
#include "audioFixtures.h"
#include "fwkAudio.h"
#include "fwkFont.h"
#include "fwkModel.h"
#include "fwkScript.h"
#include "modelFixtures.h"
#include "routineCall.h"

namespace {

uint32_t white(int32_t, int32_t) { return 0xFFFFFFFFu; }

// With pieces of 7 and a maximum width of 40:
//   "aaaa"      one line of 40:  6 columns, W 56, 3 rows, H 21
//   "aaaa aaaa" two lines of 40: 6 columns, W 56, 5 rows, H 35
//   "c"         one line of 4:   1 column,  W 21, 3 rows, H 21
const char* const kOne = "aaaa";
const char* const kTwo = "aaaa aaaa";
const char* const kShort = "c";

class Dialog : public testing::Test {
 protected:
  void SetUp() override {
    font = InterfaceFontWrite(world.folder, LayoutFontWidths());  // lines of 16
    ASSERT_GT(font, 0);
    WorldLayersReset();
    BubblePiecesWrite(world.folder, "Option", 16, white);
    ASSERT_TRUE(BubbleOpen(0, "Bin\\Bubbles\\Option"));
    ScriptInit();
    DialogRoutinesRegister();
  }
  void TearDown() override {
    DialogVOTrackerSet(nullptr);
    DialogOptionsClear();
    DialogCutsceneQuerySet(nullptr);
    BubbleTypesClear();
    ScriptFinal();
    WorldInterfaceFontSet(0);
  }
  // The options of the table above with ids 1, 2, 3, centred in two columns.
  void threeOptions() {
    DialogOptionBegin("Witness", 0);
    DialogOptionAdd(1, kOne, "Bin\\Voice\\One.wav");
    DialogOptionAdd(2, kTwo, "Bin\\Voice\\Two.wav");
    DialogOptionAdd(3, kShort, "");
    setMaxWidth(40);
  }
  static void setMaxWidth(int32_t width) { RoutineCall("AppDialogOptionSetMaxWidth", {scriptValue::Integer(width)}, 0); }
  static int32_t texture(bubblePiece piece) { return BubbleTypeGet(0)->textures[piece]; }
  static const dialogBubble& option(size_t i) { return DialogOptions().bubbles[i]; }
  // A copy of an option's model handle, for the model queries.
  static modelHandle modelOf(size_t i) { return DialogOptions().bubbles[i].model; }
  bool logHas(const std::string& line) const { return world.log().find("Error: " + line + "\r\n") != std::string::npos; }

  ModelWorld world;
  int32_t font = 0;
  // At (600, 400), facing right, the bubble anchor 200 above the feet: the
  // head anchor (with the default head offset 60, 40) is (660, 240).
  dialogSpeaker speaker{600, 400, 1.0, false, 0, -200, 0, 0};
};

TEST_F(Dialog, OptionsAreLaidOutRoundTheHeadAnchor) {
  threeOptions();
  DialogOptionsLayout(speaker);
  // Two columns of 56 with 60 between, centred on 660; four bubbles counted
  // (the minimum) make two rows of 35 with 40 between, centred on 240.
  const int32_t firstX = 660 - (56 * 2 + 60) / 2, firstY = 240 - (35 * 2 + 40) / 2;
  struct Expected {
    int32_t x, y;
    int32_t lineX, lineY;  // of the first line: centred in its own bubble, then moved to the middle of W x H
    int32_t tailX, tailY, tail;
  } expected[] = {
      // above the anchor and left of it: the tail at the bottom near the right edge
      {firstX, firstY, (42 - 40) / 2 + 7, (21 - 16) / 2 + 7, 56 - 7 - 32, 35 - 7, texture(bubbleTailPointRight)},
      // right of the anchor: near the left edge, the "Left" tail
      {firstX + 56 + 60, firstY, (42 - 40) / 2 + 7, (35 - 32) / 2, 32, 35 - 7, texture(bubbleTailPointLeft)},
      // below the anchor: at the top
      {firstX, firstY + 35 + 40, (7 - 4) / 2 + 7 + (56 - 21) / 2, (21 - 16) / 2 + 7, 56 - 7 - 32, -7,
       texture(bubbleTailPointRightTop)},
  };
  for (size_t i = 0; i < 3; ++i) {
    const dialogBubble& b = option(i);
    EXPECT_EQ(b.x, expected[i].x) << i;
    EXPECT_EQ(b.y, expected[i].y) << i;
    EXPECT_EQ(b.width, 56) << i;  // all as wide as the widest
    EXPECT_EQ(b.height, 35) << i;  // and as tall as the tallest
    EXPECT_EQ(b.columns, 6) << i;
    EXPECT_EQ(b.rows, 5) << i;
    EXPECT_EQ(b.lines[0].x, expected[i].lineX) << i;
    EXPECT_EQ(b.lines[0].y, expected[i].lineY) << i;
    EXPECT_EQ(b.tailX, expected[i].tailX) << i;
    EXPECT_EQ(b.tailY, expected[i].tailY) << i;
    EXPECT_EQ(b.tailTexture, expected[i].tail) << i;
    // Nine quads with the middle rows, and the tail: 20 triangles.
    modelHandle model = modelOf(i);
    EXPECT_EQ(ModelGetPolygonCount(model), 20) << i;
  }
  vector3 corner;
  modelHandle last = modelOf(2);
  ModelGetVertex(last, ModelGetVertexCount(last) - 1, corner);
  EXPECT_EQ(corner.x, 56 - 7 - 32 + 7);  // the tail: a piece wide, two high
  EXPECT_EQ(corner.y, -7 + 14);
}

TEST_F(Dialog, GridStartsByAlignmentAndCountsTheMinimumBubbles) {
  struct Case {
    const char* what;
    int32_t count, columns, minimum, alignX, alignY;
    int32_t firstX, firstY;
  } cases[] = {
      // Five options in two columns: three rows, and all five are counted.
      {"five centred", 5, 2, 4, 0, 0, 660 - (56 * 2 + 60) / 2, 240 - (35 * 3 + 40 * 2) / 2},
      {"two, at least four counted", 2, 2, 4, 0, 0, 660 - 86, 240 - (35 * 2 + 40) / 2},
      {"two, at least one counted", 2, 2, 1, 0, 0, 660 - 86, 240 - 35 / 2},
      {"one column", 3, 1, 4, 0, 0, 660 - 56 / 2, 240 - (35 * 4 + 40 * 3) / 2},
      {"right and below", 3, 2, 4, 1, 1, 660 + 60, 240 + 40},
      {"left and above", 3, 2, 4, 2, 2, 660 - 60 - 56, 240 - 40 - 35},
  };
  for (const Case& c : cases) {
    DialogOptionBegin("Witness", 0);
    for (int32_t i = 0; i < c.count; ++i) DialogOptionAdd(i + 1, i == 0 ? kTwo : kOne, "");
    setMaxWidth(40);
    RoutineCall("AppDialogOptionSetColumns", {scriptValue::Integer(c.columns)}, 0);
    RoutineCall("AppDialogOptionSetMinBubbles", {scriptValue::Integer(c.minimum)}, 0);
    RoutineCall("AppDialogOptionSetAlignment", {scriptValue::Integer(c.alignX), scriptValue::Integer(c.alignY)}, 0);
    DialogOptionsLayout(speaker);
    EXPECT_EQ(option(0).x, c.firstX) << c.what;
    EXPECT_EQ(option(0).y, c.firstY) << c.what;
    // Rows fill left to right; the next row starts at the first x again.
    const size_t last = static_cast<size_t>(c.count - 1);
    const int32_t column = static_cast<int32_t>(last) % c.columns, row = static_cast<int32_t>(last) / c.columns;
    EXPECT_EQ(option(last).x, c.firstX + column * (56 + 60)) << c.what;
    EXPECT_EQ(option(last).y, c.firstY + row * (35 + 40)) << c.what;
  }
  // Alignment 2 with two columns: the second column starts at the anchor.
  EXPECT_EQ(option(1).x, 660);
}

TEST_F(Dialog, TheAnchorFollowsFacingAndScale) {
  struct Case {
    bool left;
    double scale;
    int32_t anchorX, anchorY;
  } cases[] = {
      {false, 1.0, 660, 240},
      {true, 1.0, 600 - 60, 240},
      // 1.5 x (10 + 60) = 105 and 1.5 x (-200 + 40) = -240
      {false, 1.5, 600 + 105, 400 - 240},
      {true, 1.5, 600 - 105, 400 - 240},
      // 0.5 x 65 = 32.5 rounds to the even 32
      {false, 0.5, 600 + 32, 400 - 80},
  };
  for (const Case& c : cases) {
    dialogSpeaker s = speaker;
    s.facesLeft = c.left;
    s.scale = c.scale;
    s.anchorX = c.scale == 1.0 ? 0 : (c.scale == 1.5 ? 10 : 5);
    DialogOptionBegin("Witness", 0);
    DialogOptionAdd(1, kOne, "");
    RoutineCall("AppDialogOptionSetAlignment", {scriptValue::Integer(1), scriptValue::Integer(1)}, 0);
    RoutineCall("AppDialogOptionSetBubbleOffset", {scriptValue::Integer(0), scriptValue::Integer(0)}, 0);
    DialogOptionsLayout(s);
    EXPECT_EQ(option(0).x, c.anchorX) << c.left << " " << c.scale;
    EXPECT_EQ(option(0).y, c.anchorY) << c.left << " " << c.scale;
    // The automatic inset is round(scale x 32): 16, 32 or 48.
    EXPECT_EQ(option(0).tailX, static_cast<int32_t>(std::nearbyint(c.scale * 32))) << c.scale;
  }
}

TEST_F(Dialog, TailSettingsOverrideTheAutomaticChoice) {
  threeOptions();
  RoutineCall("AppDialogOptionSetTail",
              {scriptValue::Integer(2), scriptValue::Integer(2), scriptValue::Integer(5), scriptValue::Integer(1)}, 0);
  DialogOptionsLayout(speaker);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(option(i).tailY, -7) << i;
    EXPECT_EQ(option(i).tailX, 56 - 7 - 5) << i;
    EXPECT_EQ(option(i).tailTexture, texture(bubbleTailPointLeftTop)) << i;
  }
  // Without tails: the nine quads only.
  threeOptions();
  RoutineCall("AppDialogOptionSetTailVisible", {scriptValue::Boolean(false)}, 0);
  DialogOptionsLayout(speaker);
  modelHandle plain = modelOf(0);
  EXPECT_EQ(ModelGetPolygonCount(plain), 18);
  EXPECT_FALSE(option(0).tailVisible);
}

TEST_F(Dialog, OptionsThatCannotBeLaidOutTakeNoPlace) {
  DialogOptionBegin("Witness", 9);  // no such bubble type
  DialogOptionAdd(1, kOne, "");
  DialogOptionsLayout(speaker);
  EXPECT_TRUE(option(0).lines.empty());
  EXPECT_EQ(option(0).model, 0u);
  EXPECT_TRUE(logHas("BubbleBuildCalc - Invalid bubble type \"9\".  Dialog not run."));
  EXPECT_FALSE(DialogOptionsHitTest(speaker, 0, 0));
}

// The hit area is the drawn rectangle, also where the drawing is held on
// the screen: every option answers at its drawn corners and not one pixel
// outside, and the option's unclamped place does not answer.
TEST_F(Dialog, HitTestMatchesTheDrawingNearTheScreensEdges) {
  struct Case {
    const char* what;
    int32_t x, y, zoom;
  } cases[] = {
      {"in the middle", 600, 400, 100},
      {"off the right edge", 1260, 400, 100},
      {"off the left edge", -40, 400, 100},
      {"off the top", 600, 150, 100},
      {"off the bottom", 600, 1000, 100},
      {"zoomed in the corner", 1200, 900, 150},
  };
  for (const Case& c : cases) {
    RoomZoomPercentSet(c.zoom);
    dialogSpeaker s = speaker;
    s.x = c.x;
    s.y = c.y;
    s.screenX = 3;
    s.screenY = -2;
    threeOptions();
    DialogOptionsLayout(s);
    for (int32_t i = 0; i < 3; ++i) {
      const dialogBubble& b = option(static_cast<size_t>(i));
      int32_t drawnX = 0, drawnY = 0;
      BubbleScreenPosition(b, s.screenX, s.screenY, drawnX, drawnY);
      EXPECT_GE(drawnX, 0) << c.what;
      EXPECT_LE(drawnX + b.width, 1280) << c.what;
      int32_t left = 0, top = 0, right = 0, bottom = 0;
      ASSERT_TRUE(DialogOptionScreenRect(s, i, left, top, right, bottom)) << c.what;
      EXPECT_EQ(left, drawnX) << c.what;
      EXPECT_EQ(top, drawnY) << c.what;
      EXPECT_EQ(right, drawnX + b.width) << c.what;  // W is even here
      EXPECT_EQ(bottom, drawnY + b.height) << c.what;
      // Options may overlap once pulled onto the screen: the first that
      // holds the point wins, so each is probed where no earlier one is.
      auto firstHolding = [&](int32_t px, int32_t py) {
        for (int32_t j = 0; j < 3; ++j) {
          int32_t l = 0, t = 0, r = 0, bt = 0;
          DialogOptionScreenRect(s, j, l, t, r, bt);
          if (px >= l && px <= r && py >= t && py <= bt) return j;
        }
        return -1;
      };
      for (auto [px, py] : {std::pair{left, top}, std::pair{right, bottom}, std::pair{left, bottom},
                            std::pair{right, top}}) {
        EXPECT_TRUE(DialogOptionsHitTest(s, px, py)) << c.what << " option " << i;
        EXPECT_EQ(DialogOptions().hovered, firstHolding(px, py)) << c.what;
      }
      if (firstHolding(left - 1, top) == -1) {
        EXPECT_FALSE(DialogOptionsHitTest(s, left - 1, top)) << c.what;
        EXPECT_EQ(DialogOptions().hovered, -1);
      }
      if (firstHolding(left, bottom + 1) == -1) {
        EXPECT_FALSE(DialogOptionsHitTest(s, left, bottom + 1)) << c.what;
      }
    }
  }
  // Off the right edge, the place the option would have had is not hit.
  RoomZoomPercentSet(100);
  dialogSpeaker s = speaker;
  s.x = 1260;
  threeOptions();
  DialogOptionsLayout(s);
  ASSERT_GT(option(1).x + 56, 1280);
  EXPECT_FALSE(DialogOptionsHitTest(s, option(1).x + 55, option(1).y + 1) && DialogOptions().hovered == 1);
}

TEST_F(Dialog, GetIdGivesTheHoveredOptionAndEmptiesTheSet) {
  threeOptions();
  DialogOptionsLayout(speaker);
  // Nothing hovered: 0, and the options stay.
  std::vector<scriptValue> stack = RoutineCall("AppDialogOptionGetId", {}, 1);
  EXPECT_EQ(stack[0].integer, 0);
  EXPECT_EQ(DialogOptions().bubbles.size(), 3u);
  int32_t models = ModelCount();
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_TRUE(DialogOptionScreenRect(speaker, 1, left, top, right, bottom));
  ASSERT_TRUE(DialogOptionsHitTest(speaker, left + 1, top + 1));
  EXPECT_EQ(DialogHoveredVoiceOver(), "Bin\\Voice\\Two.wav");
  stack = RoutineCall("AppDialogOptionGetId", {}, 1);
  EXPECT_EQ(stack[0].integer, 2);
  EXPECT_TRUE(DialogOptions().bubbles.empty());
  EXPECT_EQ(DialogOptions().hovered, -1);
  EXPECT_EQ(DialogHoveredVoiceOver(), "");
  EXPECT_EQ(ModelCount(), models - 3);  // the options' models went
  // A second call finds nothing hovered.
  EXPECT_EQ(RoutineCall("AppDialogOptionGetId", {}, 1)[0].integer, 0);
}

TEST_F(Dialog, SettingRoutines) {
  DialogOptionBegin("Witness", 0);
  RoutineCall("AppDialogOptionSetColumns", {scriptValue::Integer(-3)}, 0);
  EXPECT_EQ(DialogOptions().columns, 1);
  RoutineCall("AppDialogOptionSetHeadOffset", {scriptValue::Integer(7), scriptValue::Integer(-9)}, 0);
  EXPECT_EQ(DialogOptions().headOffsetX, 7);
  EXPECT_EQ(DialogOptions().headOffsetY, -9);
  // A new set starts from the defaults.
  RoutineCall("AppDialogOptionBegin", {scriptValue::String("Detective"), scriptValue::Integer(0)}, 0);
  EXPECT_EQ(DialogOptions().speaker, "Detective");
  EXPECT_EQ(DialogOptions().columns, 2);
  EXPECT_EQ(DialogOptions().spacingX, 60);
  EXPECT_EQ(DialogOptions().minimumBubbles, 4);
  RoutineCall("AppDialogOptionAdd", {scriptValue::Integer(4), scriptValue::String("c"), scriptValue::String("v.wav")}, 0);
  ASSERT_EQ(DialogOptions().bubbles.size(), 1u);
  EXPECT_EQ(DialogOptions().bubbles[0].optionId, 4);
  EXPECT_EQ(DialogOptions().bubbles[0].voiceOverFile, "v.wav");
  std::vector<scriptValue> stack = RoutineCall("AppDialogDuration", {scriptValue::String("hello")}, 1);
  EXPECT_EQ(stack[0].integer, 1100);
  // Without a tracker the file names are empty.
  stack = RoutineCall("AppDialogVOFileNames", {}, 3);
  ASSERT_EQ(stack.size(), 3u);
  for (const scriptValue& v : stack) EXPECT_EQ(v.text, "");
}

// --- voice-over ----------------------------------------------------------------------

class DialogVoice : public Dialog {
 protected:
  void SetUp() override {
    world.folder.write("alsoft.conf", "[general]\ndrivers=pallwick-none\n");
    ::setenv("ALSOFT_CONF", (world.folder.root() + "/alsoft.conf").c_str(), 1);
    AudioTestSetLoopback(22050);
    Dialog::SetUp();
    AudioInit();
    if (world.log().find("Error:") != std::string::npos) GTEST_SKIP() << "no loopback device";
    wavSpec spec;
    spec.data = SampleBytes(std::vector<int16_t>(44100, 3000));  // two seconds
    for (const char* name : {"One", "Two"}) world.folder.write(std::string("game/Bin/Voice/") + name + ".wav", WavBuild(spec));
    auto made = std::make_unique<TDialogVOTracker>(
        [this](int32_t& x, int32_t& y) {
          x = pointerX;
          y = pointerY;
        },
        [this] { return now; });
    DialogVOTrackerSet(std::move(made));
    threeOptions();
    DialogOptionsLayout(speaker);
  }
  void TearDown() override {
    Dialog::TearDown();
    AudioFinal();
    AudioTestSetLoopback(0);
  }
  // Moves the pointer onto an option (or off all, -1) and hovers it as the
  // in-object test does.
  void pointAt(int32_t index) {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    if (index >= 0) {
      DialogOptionScreenRect(speaker, index, left, top, right, bottom);
      pointerX = left + 5 + step;
      pointerY = top + 5;
    } else {
      pointerX = 5 + step;
      pointerY = 5;
    }
    ++step;
    DialogOptionsHitTest(speaker, pointerX, pointerY);
  }
  void at(uint32_t ms) {
    now = ms;
    DialogVOTrackerUpdate();
  }
  std::vector<std::string> names() {
    std::string candidate, pending, current;
    DialogVOTracker()->GetFileNames(candidate, pending, current);
    return {candidate, pending, current};
  }
  soundId sound() { return DialogVOTracker()->Sound(); }

  int32_t pointerX = 0, pointerY = 0, step = 0;
  uint32_t now = 1000;
};

using Names = std::vector<std::string>;
const std::string one = "Bin\\Voice\\One.wav", two = "Bin\\Voice\\Two.wav";

TEST_F(DialogVoice, TheHoveredVoiceStartsAfterRestAndTheNextFadesItOut) {
  pointAt(0);
  at(1000);
  EXPECT_EQ(names(), (Names{one, "", ""}));
  at(1700);  // 700 ms of rest are not yet more than 700
  EXPECT_EQ(names(), (Names{one, "", ""}));
  EXPECT_LE(sound(), 0);
  at(1701);
  EXPECT_EQ(names(), (Names{one, "", one}));
  soundId first = sound();
  ASSERT_GT(first, 0);
  EXPECT_EQ(AudioGetStatus(first), audioStatusPlaying);

  pointAt(1);
  at(2000);
  EXPECT_EQ(names(), (Names{two, "", one}));
  at(2701);  // rested: the first fades out over 70 ms before the second starts
  EXPECT_EQ(names(), (Names{two, two, one}));
  EXPECT_EQ(sound(), first);
  EXPECT_DOUBLE_EQ(AudioVolumeGet(first), 1.0);
  at(2736);
  EXPECT_DOUBLE_EQ(AudioVolumeGet(first), 0.5);
  at(2771);
  EXPECT_EQ(names(), (Names{two, "", two}));
  EXPECT_NE(sound(), first);
  EXPECT_EQ(AudioGetStatus(first), audioStatusOther);  // closed
  EXPECT_EQ(AudioGetStatus(sound()), audioStatusPlaying);

  // Resting longer on the same option plays nothing again.
  soundId second = sound();
  at(5000);
  EXPECT_EQ(sound(), second);
  EXPECT_EQ(names(), (Names{two, "", two}));
}

TEST_F(DialogVoice, MovingOffAnOptionLeavesNothingToPlay) {
  pointAt(0);
  at(1000);
  pointAt(-1);
  at(1500);
  EXPECT_EQ(names(), (Names{"", "", ""}));
  at(3000);
  EXPECT_LE(sound(), 0);
}

TEST_F(DialogVoice, InterruptFadesTheVoiceAndDropsThePending) {
  pointAt(0);
  at(1000);
  at(1701);
  soundId first = sound();
  ASSERT_GT(first, 0);
  RoutineCall("AppDialogInterruptVO", {}, 0);
  EXPECT_EQ(DialogVOTracker()->FadeEnd(), 1771u);
  // A second interrupt while fading keeps the running fade.
  now = 1720;
  RoutineCall("AppDialogInterruptVO", {}, 0);
  EXPECT_EQ(DialogVOTracker()->FadeEnd(), 1771u);
  at(1771);
  EXPECT_EQ(AudioGetStatus(first), audioStatusOther);
  // The pointer still rests on the same option, whose voice is current.
  EXPECT_EQ(names(), (Names{one, "", one}));
}

TEST_F(DialogVoice, QueueTakesTheFileOnlyWhenThePointerMoved) {
  pointerX = 40;
  pointerY = 50;
  RoutineCall("AppDialogQueueVO", {scriptValue::String(one)}, 0);
  RoutineCall("AppDialogQueueVO", {scriptValue::String(two)}, 0);  // not moved: ignored
  std::vector<scriptValue> stack = RoutineCall("AppDialogVOFileNames", {}, 3);
  std::reverse(stack.begin(), stack.end());
  EXPECT_EQ(stack[0].text, one);  // candidate
  // Queued at rest: it plays 700 ms after the queue.
  at(1701);
  EXPECT_EQ(names(), (Names{one, "", one}));
  EXPECT_GT(sound(), 0);
}

TEST_F(DialogVoice, DuringACutsceneNothingIsQueued) {
  static bool active = false;
  DialogCutsceneQuerySet([] { return active; });
  active = true;
  pointAt(0);
  at(1000);
  at(2000);
  EXPECT_EQ(names(), (Names{"", "", ""}));
  EXPECT_LE(sound(), 0);
  active = false;
}

TEST_F(DialogVoice, AVoiceThatCannotBeOpenedIsLogged) {
  DialogOptionBegin("Witness", 0);
  DialogOptionAdd(1, kOne, "Bin\\Voice\\Missing.wav");
  DialogOptionsLayout(speaker);
  pointAt(0);
  at(1000);
  at(1701);
  EXPECT_TRUE(logHas("TDialogVOTracker.Update - Unable to open \"Bin\\Voice\\Missing.wav\"."));
  EXPECT_EQ(names(), (Names{"Bin\\Voice\\Missing.wav", "", "Bin\\Voice\\Missing.wav"}));
}

TEST_F(DialogVoice, AFinishedVoiceIsClosedAndClearEmptiesTheTracker) {
  pointAt(0);
  at(1000);
  at(1701);
  soundId first = sound();
  std::vector<int16_t> block(1024);
  for (int i = 0; i < 60; ++i) {
    AudioTestRender(block.data(), 1024);
    AudioUpdate();
  }
  at(4000);
  EXPECT_LE(sound(), 0);
  EXPECT_EQ(AudioGetStatus(first), audioStatusOther);
  DialogVOTracker()->Clear();
  EXPECT_EQ(names(), (Names{"", "", ""}));
}

}  // namespace

// --- the routines that reach the agents ------------------------------------------

namespace {

class DialogAgents : public agentWorld::World {
 protected:
  void SetUp() override {
    World::SetUp();
    DialogRoutinesRegister();
    font = InterfaceFontWrite(world.folder, std::vector<uint8_t>(95, 6));
    BubblePiecesWrite(world.folder, "Option", 16, white);
    ASSERT_TRUE(BubbleOpen(0, "Bin\\Bubbles\\Option"));
  }
  void TearDown() override {
    DialogOptionsClear();
    BubbleTypesClear();
    WorldInterfaceFontSet(0);
    World::TearDown();
  }
  int32_t font = 0;
};

TEST_F(DialogAgents, OffsetsAdvanceAndTheSpeakerOfTheOptions) {
  walker("Ed", 300, 400);
  // The default offset and every agent's.
  call("AppDialogSetOffset", {I(12), I(-7)}, 0);
  EXPECT_EQ(AgentGet(0)->bubbleScreenX, 12);
  EXPECT_EQ(AgentGet(0)->bubbleScreenY, -7);
  walker("Bo", 500, 400);
  EXPECT_EQ(AgentGet(1)->bubbleScreenX, 12);
  // "AppDialogAdvance" ends a line at the next update.
  AgentSay(agentWorld::room(), 3, "Ed", "", "A long line to say", "", 0, true, 0, true);
  ASSERT_TRUE(AgentGet(0)->IsTalking());
  at(1200);
  call("AppDialogAdvance", {}, 0);
  EXPECT_EQ(AgentGet(0)->line.end, 1200u);
  at(1201);
  AgentsUpdateAll();
  EXPECT_FALSE(AgentGet(0)->IsTalking());
  EXPECT_TRUE(ActionsDone(agentWorld::room(), 3));
  // The options hang round the named agent; an unknown speaker lays out nothing.
  call("AppDialogOptionBegin", {S("nobody"), I(0)}, 0);
  call("AppDialogOptionAdd", {I(1), S("yes"), S("")}, 0);
  call("AppDialogOptionEnd", {}, 0);
  EXPECT_TRUE(DialogOptions().bubbles[0].lines.empty());
  call("AppDialogOptionBegin", {S("ed"), I(0)}, 0);
  call("AppDialogOptionAdd", {I(1), S("yes"), S("")}, 0);
  call("AppDialogOptionEnd", {}, 0);
  dialogSpeaker ed;
  ASSERT_TRUE(DialogSpeakerGet("ED", ed));
  EXPECT_EQ(ed.x, 300);
  EXPECT_EQ(ed.screenX, 12);
  ASSERT_FALSE(DialogOptions().bubbles[0].lines.empty());
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_TRUE(DialogOptionScreenRect(ed, 0, left, top, right, bottom));
  const int32_t in = ScriptAppObjRoutineInObjectFind("AppInDialogOptions");
  ASSERT_GE(in, 0);
  EXPECT_TRUE(ScriptAppObjRoutineInObjectGet(in)("OPTIONS", left + 1, top + 1));
  EXPECT_EQ(DialogOptions().hovered, 0);
  EXPECT_EQ(slotsText(call("AppDialogOptionGetId", {}, 1)), "1");
}

}  // namespace
