// The battle board on generated maps and unit tables: living units, damage,
// the turn order, the point test, the player's click, the computer's turns,
// the events of a side wiped out, and the routines.
#include <gtest/gtest.h>

#include <cmath>

#include "UntDressing.h"
#include "UntGameLayers.h"
#include "UntSprite.h"
#include "modelFixtures.h"
#include "testSupport.h"
#include "vmcWriter.h"

namespace {

uint32_t opaque(int32_t, int32_t) { return 0xFF808080u; }

// A source that always answers the same number (within the range asked).
class FixedRandom : public TWorldRandom {
 public:
  explicit FixedRandom(int32_t value) : value_(value) {}
  int32_t Below(int32_t count) override { return count <= 1 ? 0 : std::min(value_, count - 1); }

 private:
  int32_t value_;
};

std::vector<std::pair<int32_t, std::string>> events;
void recordEvent(int32_t code, const std::string& name) { events.push_back({code, name}); }

// The tile hit map: a diamond of "TILE" in a 66 x 34 rectangle, so that the
// tiles of the board meet without overlapping.
std::string DiamondHitMap() {
  std::vector<std::pair<uint16_t, uint8_t>> runs;
  for (int32_t y = 0; y < 34; ++y) {
    const double rest = 1.0 - std::abs(y + 0.5 - 17.0) / 17.0;
    const int32_t half = static_cast<int32_t>(33.0 * rest);
    if (33 - half > 0) runs.push_back({static_cast<uint16_t>(33 - half), 1});
    if (half > 0) runs.push_back({static_cast<uint16_t>(2 * half), 0});
    if (33 - half > 0) runs.push_back({static_cast<uint16_t>(33 - half), 1});
  }
  return MatBuild(66, 34, {{0, "TILE"}, {0, "EDGE"}}, runs);
}

// One entity line block of a map.
struct Entity {
  const char* type;
  int32_t column, row;  // 0-based
  int32_t units;
  const char* side;
};

class Dressings : public testing::Test {
 protected:
  void SetUp() override {
    events.clear();
    WorldRandomSet(std::make_unique<FixedRandom>(1));
    // Tiles of 66 x 34 pixels: the board steps 32 across and 16 down.
    WritePicture(world.folder, "Bin/Rooms/Dressings/Sprites/Tile Clear.tga", 66, 34, opaque);
    WritePicture(world.folder, "Bin/Rooms/Dressings/Sprites/Tile Shadow.tga", 66, 34, opaque);
    world.folder.write("game/Bin/Rooms/Dressings/Sprites/Tile.mat", DiamondHitMap());
    WritePicture(world.folder, "Bin/Rooms/Dressings/Sprites/Knight.tga", 20, 30, opaque);
    world.folder.write("game/Bin/Rooms/Dressings/Maps/Units.dat",
                       "[Knight]\r\nAttack=6\r\nDefense=4\r\nDamage Min=2\r\nDamage Max=4\r\nHP=10\r\nSpeed=5\r\n"
                       "Image=Bin\\Rooms\\Dressings\\Sprites\\Knight.tga\r\n"
                       "[Squire]\r\nAttack=4\r\nDefense=6\r\nDamage Min=2\r\nDamage Max=4\r\nHP=10\r\nSpeed=7\r\n"
                       "Image=Bin\\Rooms\\Dressings\\Sprites\\Knight.tga\r\n"
                       "[Mannequin]\r\nAttack=1\r\nDefense=1\r\nDamage Min=1\r\nDamage Max=2\r\nHP=5\r\nSpeed=2\r\n"
                       "Image=Bin\\Rooms\\Dressings\\Sprites\\Knight.tga\r\n");
  }
  void TearDown() override {
    DressingFree();
    WorldRandomSet(nullptr);
  }

  // A board of 6 columns by 8 rows, all passable but the cells in `rocks`.
  void writeMap(const std::vector<Entity>& entities, const std::vector<std::pair<int32_t, int32_t>>& rocks = {}) {
    std::string text = "[tiles]\r\n1=,GRASS\r\n2=,impassable\r\n[map 1]\r\nname=Terrain\r\n";
    for (int32_t r = 0; r < 8; ++r) {
      text += "row " + std::to_string(r + 1) + "=";
      for (int32_t c = 0; c < 6; ++c) {
        bool rock = std::find(rocks.begin(), rocks.end(), std::make_pair(c, r)) != rocks.end();
        text += std::string(c ? "," : "") + (rock ? "2" : "1");
      }
      text += "\r\n";
    }
    for (size_t i = 0; i < entities.size(); ++i) {
      const Entity& e = entities[i];
      text += "[entity " + std::to_string(i + 1) + "]\r\ntype=" + e.type + "\r\nposition=" +
              std::to_string(e.column + 1) + "," + std::to_string(e.row + 1) + "\r\nunitCount=" +
              std::to_string(e.units) + "\r\nside=" + e.side + "\r\n";
    }
    world.folder.write("game/Bin/Rooms/Dressings/Maps/Board.map", text);
  }

  std::unique_ptr<TDressingBattleground> open(const std::vector<Entity>& entities,
                                              const std::vector<std::pair<int32_t, int32_t>>& rocks = {}) {
    writeMap(entities, rocks);
    auto board = std::make_unique<TDressingBattleground>(1, recordEvent);
    EXPECT_TRUE(board->Open("Bin\\Rooms\\Dressings\\Maps\\Board.map"));
    return board;
  }

  ModelWorld world;
};

TEST_F(Dressings, UnitsAndGeometry) {
  auto board = open({{"knight", 1, 1, 5, "PC"}});
  ASSERT_EQ(board->Units().size(), 3u);
  EXPECT_EQ(board->Units()[1].name, "Squire");
  EXPECT_EQ(board->Units()[1].speed, 7);
  EXPECT_EQ(board->Units()[0].terrain, "land");
  int32_t x = 0, y = 0;
  board->TilePosition(2, 3, x, y);
  EXPECT_EQ(x, 409 - 32);
  EXPECT_EQ(y, 16 * 5 - 80);
  board->StackPosition(2, 3, x, y);
  EXPECT_EQ(x, 409);
  EXPECT_EQ(y, 16 * 6 - 80);
  ASSERT_EQ(board->StackCount(), 1);
  EXPECT_EQ(board->Stack(0)->unit.name, "Knight");  // found without regard to case
  EXPECT_EQ(board->Stack(0)->side, 1);
}

TEST_F(Dressings, LivingUnitsAndDamage) {
  auto board = open({{"Knight", 0, 0, 5, "PC"}, {"Squire", 5, 7, 3, "pc"}});
  TDressingStack& knight = *board->Stack(0);
  TDressingStack& squire = *board->Stack(1);
  EXPECT_EQ(squire.side, 2);  // "PC" is compared exactly
  knight.damageTaken = 23;
  EXPECT_EQ(knight.LivingCount(), 3);
  knight.damageTaken = 50;
  EXPECT_EQ(knight.LivingCount(), 0);
  knight.damageTaken = 0;
  // Damage Min 2, Max 4: three living attackers roll (2 + r) x 3 with r 0 or 1.
  knight.unitCount = 3;
  WorldRandomSet(std::make_unique<FixedRandom>(0));
  EXPECT_EQ(knight.DamageRoll(), 6);
  WorldRandomSet(std::make_unique<FixedRandom>(1));
  EXPECT_EQ(knight.DamageRoll(), 9);
  // Attack 6 against Defense 6 is even; a roll of 9 deals 9.
  board->Attack(knight, squire);
  EXPECT_EQ(squire.damageTaken, 9);
  squire.damageTaken = 0;
  TDressingUnit weak = knight.unit;
  weak.attack = 4;
  knight.unit = weak;
  board->Attack(knight, squire);  // 4 against 6: 9 x 96 div 100
  EXPECT_EQ(squire.damageTaken, 8);
  // A defence far above the attack deals nothing; it never heals.
  squire.damageTaken = 5;
  squire.unit.defense = 100;
  board->Attack(knight, squire);
  EXPECT_EQ(squire.damageTaken, 5);
}

TEST_F(Dressings, AttackBonusAboveTheDefence) {
  auto board = open({{"Knight", 0, 0, 3, "PC"}, {"Mannequin", 5, 7, 10, "AI"}});
  TDressingStack& knight = *board->Stack(0);
  TDressingStack& target = *board->Stack(1);
  knight.unit.attack = 6;
  target.unit.defense = 4;
  board->Attack(knight, target);  // 9 x 110 div 100
  EXPECT_EQ(target.damageTaken, 9);
}

TEST_F(Dressings, TurnOrderIsStableByFallingSpeed) {
  // Speeds 2 (computer), 5 (player) and 7 (player), and a second computer
  // stack of speed 5 after them: 7, the player's 5, the computer's 5, 2.
  auto board = open({{"Mannequin", 0, 0, 1, "AI"}, {"Knight", 5, 7, 1, "PC"}, {"Squire", 5, 6, 1, "PC"},
                     {"Knight", 0, 1, 1, "AI"}});
  ASSERT_NE(board->CurrentStack(), nullptr);
  EXPECT_EQ(board->CurrentStack(), board->Stack(2));  // the squire, speed 7, a player's: no computer move
  board->TurnOrderBuild();
  std::vector<TDressingStack*> order;
  for (int i = 0; i < 4; ++i) {
    order.push_back(board->CurrentStack());
    board->TurnNext();
  }
  EXPECT_EQ(order, (std::vector<TDressingStack*>{board->Stack(2), board->Stack(1), board->Stack(3), board->Stack(0)}));
  EXPECT_EQ(board->CurrentStack(), board->Stack(2));  // round again
  // Dead stacks are passed over; with none alive nobody has the turn.
  board->Stack(2)->damageTaken = 1000;
  board->TurnOrderBuild();
  board->TurnNext();
  EXPECT_EQ(board->CurrentStack(), board->Stack(1));
  board->TurnOrderBuild();  // the dead squire is first in the order: passed over
  board->TurnNext();
  board->TurnNext();
  EXPECT_EQ(board->CurrentStack(), board->Stack(3));
  for (int i = 0; i < 4; ++i) board->Stack(i)->damageTaken = 1000;
  board->TurnNext();
  EXPECT_EQ(board->CurrentIndex(), -1);
}

TEST_F(Dressings, PointTestTargetsTheSideOfAStackOrATile) {
  auto board = open({{"Knight", 2, 3, 5, "PC"}, {"Knight", 3, 0, 5, "PC"}});
  int32_t x = 0, y = 0;
  board->StackPosition(2, 3, x, y);  // the image spans x +-10, y - 30 to y
  ASSERT_TRUE(board->PointTest(x + 3, y - 20));  // upper right
  int32_t tx = 0, ty = 0;
  board->GetTargetTile(tx, ty);
  EXPECT_EQ(tx, 2);
  EXPECT_EQ(ty, 2);
  EXPECT_EQ(board->TargetStack(), 0);
  ASSERT_TRUE(board->PointTest(x - 3, y - 5));  // lower left
  board->GetTargetTile(tx, ty);
  EXPECT_EQ(tx, 2);
  EXPECT_EQ(ty, 4);
  // The upper right of a stack on row 0 points off the board: no tile, and
  // a click does nothing.
  board->StackPosition(3, 0, x, y);
  ASSERT_TRUE(board->PointTest(x + 3, y - 20));
  board->GetTargetTile(tx, ty);
  EXPECT_EQ(tx, -1);
  EXPECT_EQ(ty, -1);
  board->Render();
  board->Click();
  EXPECT_EQ(board->Stack(1)->tileX, 3);
  EXPECT_EQ(board->Stack(1)->tileY, 0);
  // Away from the stacks the tiles decide: the first tile whose hit map is
  // under the point.
  board->TilePosition(5, 7, x, y);
  ASSERT_TRUE(board->PointTest(x + 40, y + 20));
  board->GetTargetTile(tx, ty);
  EXPECT_EQ(tx, 5);
  EXPECT_EQ(ty, 7);
  EXPECT_EQ(board->TargetStack(), -1);
  EXPECT_FALSE(board->PointTest(-5000, -5000));
}

TEST_F(Dressings, ClicksMoveWithinReachAndTheComputerAnswers) {
  // A player knight (speed 5) at (0, 0) and a mannequin (speed 2) at (5, 7).
  auto board = open({{"Knight", 0, 0, 5, "PC"}, {"Mannequin", 5, 7, 4, "AI"}});
  ASSERT_EQ(board->CurrentStack(), board->Stack(0));
  board->Render();  // marks the knight's reach
  int32_t x = 0, y = 0;
  board->TilePosition(5, 5, x, y);  // ten steps away: out of reach
  ASSERT_TRUE(board->PointTest(x + 33, y + 17));
  int32_t tx = 0, ty = 0;
  board->GetTargetTile(tx, ty);
  ASSERT_EQ(tx, 5);
  board->Click();
  EXPECT_EQ(board->Stack(0)->tileX, 0);
  board->TilePosition(2, 3, x, y);  // five steps: within reach
  ASSERT_TRUE(board->PointTest(x + 33, y + 17));
  board->GetTargetTile(tx, ty);
  ASSERT_EQ(tx, 2);
  ASSERT_EQ(ty, 3);
  board->Click();
  EXPECT_EQ(board->Stack(0)->tileX, 2);
  EXPECT_EQ(board->Stack(0)->tileY, 3);
  // The mannequin walked two steps towards the knight along its path, and it
  // is the knight's turn again.
  const TDressingStack& mannequin = *board->Stack(1);
  EXPECT_EQ(std::abs(mannequin.tileX - 5) + std::abs(mannequin.tileY - 7), 2);
  EXPECT_EQ(board->CurrentStack(), board->Stack(0));
}

TEST_F(Dressings, TheLastUnitOfASideRaisesItsEventOnce) {
  auto board = open({{"Knight", 2, 2, 5, "PC"}, {"Mannequin", 2, 3, 1, "AI"}, {"Mannequin", 5, 7, 1, "AI"}});
  TDressingStack& knight = *board->Stack(0);
  board->Attack(knight, *board->Stack(1));
  EXPECT_TRUE(events.empty());
  board->Attack(knight, *board->Stack(2));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], std::make_pair(201, std::string("DRESSINGEVENT")));
  board->Attack(knight, *board->Stack(2));  // already wiped out
  EXPECT_EQ(events.size(), 1u);
}

// The computer stack next to a player stack attacks it; walking needs a path
// round a wall of rocks.
TEST_F(Dressings, ComputerStacksWalkRoundRocksAndAttack) {
  std::vector<std::pair<int32_t, int32_t>> wall = {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}};
  auto board = open({{"Squire", 0, 0, 2, "AI"}, {"Mannequin", 0, 7, 3, "PC"}}, wall);
  // The squire (speed 7) plays first: round the wall at column 5 it gets
  // within reach of its goal's neighbour only partly, and moves seven steps.
  const TDressingStack& squire = *board->Stack(0);
  EXPECT_EQ(squire.tileX + squire.tileY, 7);
  EXPECT_EQ(board->CurrentStack(), board->Stack(1));
  // Next to the player stack, it attacks.
  auto close = open({{"Squire", 0, 6, 2, "AI"}, {"Mannequin", 0, 7, 3, "PC"}});
  EXPECT_EQ(close->Stack(0)->tileY, 6);  // it stays
  EXPECT_GT(close->Stack(1)->damageTaken, 0);
}

TEST_F(Dressings, TheRoutinesShareOneBoard) {
  writeMap({{"Knight", 1, 1, 5, "PC"}});
  ScriptInit();
  DressingRoutinesRegister([]() -> scriptID { return 0; });
  VmcWriter w;
  w.code.Push(VmcInt(7));
  w.code.Push(VmcInt(7));
  w.code.CallApp(w.RoutineIndex("AppDressingsMouseOver"));  // no board: -1, -1
  w.code.Push(VmcStr("Bin\\Rooms\\Dressings\\Maps\\Board.map"));
  w.code.CallApp(w.RoutineIndex("AppDressingsOpen"));
  w.code.Ret();
  std::string bytes, error;
  ASSERT_TRUE(w.Build(bytes, error)) << error;
  world.folder.write("game/board.vmc", bytes);
  scriptID script = ScriptLoad("board.vmc");
  ASSERT_NE(script, 0);
  std::vector<scriptValue> stack = ScriptThreadStackGet(script, -1);
  ASSERT_GE(stack.size(), 2u);
  EXPECT_EQ(stack[0].integer, -1);
  EXPECT_EQ(stack[1].integer, -1);
  ASSERT_NE(DressingBoard(), nullptr);
  EXPECT_EQ(DressingBoard()->StackCount(), 1);
  ScriptUnload(script);
  DressingFree();
  EXPECT_EQ(DressingBoard(), nullptr);
  ScriptFinal();
}

}  // namespace
