// The demo's back rooms as the content holds them: the battle in the
// dressing room, where the three clicks a player makes on the lower left of
// each mannequin win before the computer moves and a player who only walks
// loses; and the alley's fog layer, covered everywhere until a walk
// uncovers a band of it. Skips when the demo content has not been built.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "UntDressing.h"
#include "UntGameFog.h"
#include "UntSprite.h"
#include "displaySupport.h"

namespace {

namespace fs = std::filesystem;

std::vector<int32_t> events;
void recordEvent(int32_t code, const std::string&) { events.push_back(code); }

class DemoBattle : public GLWindowTest {
 protected:
  DemoBattle() : GLWindowTest(1280, 720) {}
  void SetUp() override {
    const char* build = std::getenv("PALLWICK_BUILD_DIR");
    content = build ? fs::path(build) / "game-root" / "Bin" : fs::path();
    if (content.empty() || !fs::exists(content / "Rooms" / "Dressings" / "Maps" / "Battle.map"))
      GTEST_SKIP() << "no demo content";
    GLWindowTest::SetUp();
    if (!Ready()) return;
    fs::create_symlink(content, fs::path(folder_->game()) / "Bin");
    events.clear();
    WorldRandomSeed(5);
    board = std::make_unique<TDressingBattleground>(display_, recordEvent);
    ASSERT_TRUE(board->Open("Bin\\Rooms\\Dressings\\Maps\\Battle.map"));
  }
  void TearDown() override {
    board.reset();
    GLWindowTest::TearDown();
  }

  // A click where the player would make it: the point test of the frame,
  // then the click.
  void clickAt(int32_t x, int32_t y) {
    board->Render();
    board->PointTest(x, y);
    board->Click();
  }

  fs::path content;
  std::unique_ptr<TDressingBattleground> board;
};

TEST_F(DemoBattle, ThreeAttacksWinBeforeTheComputerMoves) {
  if (!Ready()) return;
  ASSERT_EQ(board->StackCount(), 6);
  // The player's tailors are the faster side: the first of them has the turn.
  ASSERT_NE(board->CurrentStack(), nullptr);
  EXPECT_EQ(board->CurrentStack()->side, 1);
  // Each mannequin stands in a row; its lower left quarter names the tile
  // below it, six steps from the tailor whose turn it is.
  const int32_t clicks[3][2] = {{620, 75}, {508, 75}, {396, 75}};
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(board->PointTest(clicks[i][0], clicks[i][1]));
    EXPECT_EQ(board->TargetStack(), 3 + i);
    clickAt(clicks[i][0], clicks[i][1]);
    EXPECT_EQ(board->Stack(3 + i)->LivingCount(), 0);
  }
  EXPECT_EQ(events, std::vector<int32_t>{201});
  for (int32_t i = 0; i < 3; ++i) EXPECT_GT(board->Stack(i)->LivingCount(), 0);
}

TEST_F(DemoBattle, APlayerWhoOnlyWalksLoses) {
  if (!Ready()) return;
  // Every click on an empty tile next to a tailor passes the turn; the
  // mannequins close in and wear the tailors down.
  for (int32_t turn = 0; turn < 400 && events.empty(); ++turn) {
    TDressingStack* current = board->CurrentStack();
    ASSERT_NE(current, nullptr);
    int32_t x = 0, y = 0;
    board->TilePosition(current->tileX, current->tileY, x, y);
    clickAt(x + 57, y + 29);  // the middle of its own tile
  }
  EXPECT_EQ(events, std::vector<int32_t>{200});
}

class DemoFog : public GLWindowTest {
 protected:
  DemoFog() : GLWindowTest(320, 240) {}
  void SetUp() override {
    const char* build = std::getenv("PALLWICK_BUILD_DIR");
    const fs::path content = build ? fs::path(build) / "game-root" / "Bin" : fs::path();
    if (content.empty() || !fs::exists(content / "Rooms" / "Alley" / "Fog" / "Mist.mat"))
      GTEST_SKIP() << "no demo content";
    GLWindowTest::SetUp();
    if (!Ready()) return;
    fs::create_symlink(content, fs::path(folder_->game()) / "Bin");
  }
  void TearDown() override {
    FogOfWarClear();
    GLWindowTest::TearDown();
  }
};

TEST_F(DemoFog, TheAlleyIsCoveredUntilAWalkUncoversABand) {
  if (!Ready()) return;
  FogOfWarAdd("Mist", "Bin\\Rooms\\Alley\\Fog");
  const int32_t index = FogOfWarFind("MIST");
  ASSERT_GE(index, 0);
  const fogOfWar* layer = FogOfWarGet(index);
  EXPECT_NE(layer->picture, 0u);
  EXPECT_EQ(layer->uncovered, 1);
  int32_t covered = 0, uncovered = 0;
  FogOfWarCoverage("Mist", covered, uncovered);
  EXPECT_EQ(covered, 1280 * 720);
  EXPECT_EQ(uncovered, 0);
  FogOfWarUncover("Mist", 200, 600, 600, 600, 50);
  FogOfWarCoverage("Mist", covered, uncovered);
  // A band 400 long and 100 wide with round ends: about 40000 + 7850 pixels.
  EXPECT_NEAR(uncovered, 47850, 1500);
  EXPECT_EQ(covered + uncovered, 1280 * 720);
}

}  // namespace
