// Speech bubbles: the types' pieces, the balanced layout against a generated
// font, the nine-quad model, the placement on the screen and the durations.
#include <gtest/gtest.h>

#include "UntGameBubbles.h"
#include "bubbleFixtures.h"
#include "UntGameLayers.h"
#include "fwkFont.h"
#include "fwkLog.h"
#include "fwkModel.h"
#include "modelFixtures.h"

namespace {

uint32_t white(int32_t, int32_t) { return 0xFFFFFFFFu; }

class Bubbles : public testing::Test {
 protected:
  void SetUp() override {
    font = InterfaceFontWrite(world.folder, LayoutFontWidths());
    ASSERT_GT(font, 0);
    WorldLayersReset();
    // 16 x 16 pieces make 7 x 7 frame pieces; 32 x 32 ones 15 x 15.
    BubblePiecesWrite(world.folder, "Speech", 16, white);
    BubblePiecesWrite(world.folder, "Big", 32, white);
    ASSERT_TRUE(BubbleOpen(0, "Bin\\Bubbles\\Speech"));
  }
  void TearDown() override {
    BubbleTypesClear();
    WorldInterfaceFontSet(0);
    WorldSpeechSpeedSourceSet(nullptr);
  }
  bool logHas(const std::string& line) const { return world.log().find("Error: " + line + "\r\n") != std::string::npos; }
  static std::vector<std::string> texts(const dialogBubble& b) {
    std::vector<std::string> out;
    for (const bubbleLine& line : b.lines) out.push_back(line.text);
    return out;
  }

  ModelWorld world;
  int32_t font = 0;
};

TEST_F(Bubbles, TypesTakeTheirPieceSizeFromTheTopLeftPiece) {
  const bubbleType* type = BubbleTypeGet(0);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->pieceWidth, 7);
  EXPECT_EQ(type->pieceHeight, 7);
  for (int32_t texture : type->textures) EXPECT_GT(texture, 0);
  // Type 3 makes types 1 and 2 as well; pieces that are missing leave their
  // handles empty and the size falls back to 1 with a line each.
  EXPECT_TRUE(BubbleOpen(3, "Bin\\Bubbles\\Missing"));
  EXPECT_EQ(BubbleTypeCount(), 4);
  EXPECT_EQ(BubbleTypeGet(3)->pieceWidth, 1);
  EXPECT_EQ(BubbleTypeGet(3)->textures[bubbleTopLeft], 0);
  EXPECT_TRUE(logHas("BubbleOpen - Invalid bubble width for \"Bin\\Bubbles\\Missing\"."));
  EXPECT_TRUE(logHas("BubbleOpen - Invalid bubble height for \"Bin\\Bubbles\\Missing\"."));
  // Types a byte cannot hold are refused.
  EXPECT_FALSE(BubbleOpen(256, "Bin\\Bubbles\\Speech"));
  EXPECT_FALSE(BubbleOpen(-1, "Bin\\Bubbles\\Speech"));
  EXPECT_EQ(BubbleTypeCount(), 4);
  BubbleTypeDelete(1);
  EXPECT_EQ(BubbleTypeCount(), 3);
  EXPECT_EQ(BubbleTypeGet(2)->pieceWidth, 1);  // the old type 3 moved down
}

TEST_F(Bubbles, LayoutTable) {
  const std::string a4 = "aaaa";  // 40 wide
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += (i ? " " : "") + a4;
  struct Case {
    const char* what;
    std::string text;
    int32_t maximum;
    std::vector<std::string> lines;
    int32_t width, height;
  } cases[] = {
      // 880 wide with the blank: 3 lines aimed at 293; the seventh word
      // overshoots by 11, less than the 33 it would fall short: it stays.
      {"balanced", twenty, 400,
       {twenty.substr(0, 34), twenty.substr(35, 34), twenty.substr(70)}, (44 + 2) * 7, 7 * 7},
      // "c" then "aaaa" aimed at 26: the overshoot equals the shortfall, so
      // the word starts the next line.
      {"overshoot equal to shortfall", "c " + a4, 30, {"c", a4}, (6 + 2) * 7, 5 * 7},
      {"one word", a4, 400, {a4}, (6 + 2) * 7, 3 * 7},
      {"maximum 0 is 400", twenty, 0, {twenty.substr(0, 34), twenty.substr(35, 34), twenty.substr(70)}, 322, 49},
      {"negative maximum is 400", twenty, -5, {twenty.substr(0, 34), twenty.substr(35, 34), twenty.substr(70)}, 322, 49},
      {"a trailing blank keeps the last line", a4 + " " + a4 + " ", 60, {a4, a4}, (6 + 2) * 7, 5 * 7},
      {"empty text", "", 400, {}, 2 * 7, 0},
      {"a word wider than the maximum", "aaaaaaaaaaaaaaa", 40, {"aaaaaaaaaaaaaaa"}, (22 + 2) * 7, 3 * 7},
  };
  for (const Case& c : cases) {
    dialogBubble bubble;
    ASSERT_TRUE(BubbleBuildCalc(c.text, 0, true, c.maximum, bubble)) << c.what;
    EXPECT_EQ(texts(bubble), c.lines) << c.what;
    EXPECT_EQ(bubble.width, c.width) << c.what;
    EXPECT_EQ(bubble.height, c.height) << c.what;
    EXPECT_EQ(bubble.tailY, c.height - 7) << c.what;
    EXPECT_TRUE(bubble.tailVisible);
  }
}

// Piece size 7, two lines of a 14-pixel font (16 with the gap): five rows
// (35 pixels for 32 of text), the lines at y 1 and 17, each centred in the
// inner width of six pieces.
TEST_F(Bubbles, LinesAreCentredBothWays) {
  dialogBubble bubble;
  ASSERT_TRUE(BubbleBuildCalc("aaaa c", 0, false, 30, bubble));
  ASSERT_EQ(texts(bubble), (std::vector<std::string>{"aaaa", "c"}));
  EXPECT_EQ(bubble.rows, 5);
  EXPECT_EQ(bubble.columns, 6);
  EXPECT_EQ(bubble.height, 35);
  EXPECT_EQ(bubble.lines[0].y, 1);
  EXPECT_EQ(bubble.lines[1].y, 17);
  EXPECT_EQ(bubble.lines[0].x, (42 - 40) / 2 + 7);
  EXPECT_EQ(bubble.lines[1].x, (42 - 4) / 2 + 7);
}

TEST_F(Bubbles, LayoutFailuresSayWhy) {
  dialogBubble bubble;
  EXPECT_FALSE(BubbleBuildCalc("x", 7, true, 400, bubble));
  EXPECT_TRUE(logHas("BubbleBuildCalc - Invalid bubble type \"7\".  Dialog not run."));
  WorldInterfaceFontSet(0);
  EXPECT_FALSE(BubbleBuildCalc("x", 0, true, 400, bubble));
  EXPECT_TRUE(logHas("BubbleBuildCalc - No interface font is open.  Dialog not run."));
}

TEST_F(Bubbles, ModelsHaveNineTiledQuads) {
  dialogBubble bubble;
  ASSERT_TRUE(BubbleBuildCalc("aaaa c", 0, false, 30, bubble));  // 6 columns, 5 rows
  ASSERT_TRUE(BubbleBuildModel(bubble));
  EXPECT_EQ(ModelGetVertexCount(bubble.model), 36);
  EXPECT_EQ(ModelGetPolygonCount(bubble.model), 18);
  vector3 v;
  ModelGetVertex(bubble.model, 8, v);  // the top-right corner piece starts after the six columns
  EXPECT_EQ(v.x, 7 * 7);
  EXPECT_EQ(v.y, 0);
  EXPECT_EQ(v.z, -5);
  ModelGetVertex(bubble.model, 4 * 4 + 3, v);  // the centre's far corner
  EXPECT_EQ(v.x, 7 + 6 * 7);
  EXPECT_EQ(v.y, 7 + 3 * 7);
  vector2 uv;
  ModelGetUV(bubble.model, 4 * 4 + 3, uv);
  EXPECT_FLOAT_EQ(uv.x, 6 - 1.0f / 64);
  EXPECT_FLOAT_EQ(uv.y, 3 - 1.0f / 64);
  // Two rows leave nothing between the edges: six quads.
  ASSERT_TRUE(BubbleOpen(1, "Bin\\Bubbles\\Big"));
  dialogBubble flat;
  ASSERT_TRUE(BubbleBuildCalc("c", 1, false, 400, flat));
  ASSERT_EQ(flat.rows, 2);
  ASSERT_TRUE(BubbleBuildModel(flat));
  EXPECT_EQ(ModelGetPolygonCount(flat.model), 12);
  BubbleFree(bubble);
  BubbleFree(flat);
  EXPECT_EQ(bubble.model, 0u);
}

TEST_F(Bubbles, PlacementScalesTheAnchorAndStaysOnTheScreen) {
  struct Case {
    int32_t x, y, width, height, zoom;
    int32_t screenX, screenY;
  } cases[] = {
      {100, 200, 80, 40, 100, 100, 200},
      {1250, 200, 100, 40, 100, 1180, 200},  // pulled back: the right edge at 1280
      {-30, -10, 100, 40, 100, 0, 0},
      {100, 700, 80, 40, 100, 100, 680},
      {400, 300, 80, 40, 200, 180, 130},     // the anchor (440, 340) halved
      {0, 0, 1400, 40, 100, -120, 0},        // wider than the screen: 0, then 1280 - W
  };
  for (const Case& c : cases) {
    RoomZoomPercentSet(c.zoom);
    dialogBubble bubble;
    bubble.x = c.x;
    bubble.y = c.y;
    bubble.width = c.width;
    bubble.height = c.height;
    int32_t x = 0, y = 0;
    BubbleScreenPosition(bubble, 0, 0, x, y);
    EXPECT_EQ(x, c.screenX) << c.x << "," << c.y << " zoom " << c.zoom;
    EXPECT_EQ(y, c.screenY) << c.x << "," << c.y << " zoom " << c.zoom;
  }
  RoomZoomPercentSet(0);  // ignored: placement divides by it
  RoomZoomPercentSet(-50);
  EXPECT_EQ(RoomZoomPercent(), 100);
}

TEST_F(Bubbles, DurationFollowsTheSpeechSpeed) {
  EXPECT_EQ(DialogDurationCalc("hello"), 1100);
  WorldSpeechSpeedSourceSet([] { return 50; });
  EXPECT_EQ(DialogDurationCalc("hello"), 850);
  EXPECT_EQ(DialogDurationCalc(""), 600);
}

}  // namespace
