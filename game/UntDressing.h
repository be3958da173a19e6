// UntDressing: the battle board, a turn-based game of stacks of units on an
// isometric tile map, played inside a room.
//
// The board reads its unit types from "Bin\Rooms\Dressings\Maps\Units.dat"
// once when it is made, and its terrain and starting stacks from a tile map
// each time it is opened: layer 1 is the terrain (a tile with the property
// "impassable" blocks, every other cell is passable) and each entity is a
// stack of units ("side" "PC" is the player's). A grid of the terrain gives
// reach and paths; other stacks never block. The stacks play in the order of
// their Speed, fastest first, equal speeds in the order of the map; the
// player moves by clicking a tile within reach of the current stack, or a
// side of an enemy stack to attack it, and the computer then plays its
// stacks until a player stack has the turn. When one side has no living
// units left the room script hears event 200 (the player's side) or 201 (the
// computer's) named "DRESSINGEVENT"; the board itself never ends a battle.
//
// Damage never heals: a defence far above the attack gives no damage, not a
// negative one. The one board the routines share exists from the first
// "AppDressingsOpen" to "AppDressingsClose", the next room load or the end of
// the game.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UntBFS.h"
#include "fwkMap.h"
#include "fwkMat.h"
#include "fwkModel.h"
#include "fwkScript.h"

struct TDressingUnit {
  std::string name;
  int32_t attack = 0, defense = 0, damageMin = 0, damageMax = 0, hp = 0, speed = 0;
  std::string terrain = "land";
  std::string image, imageOutline;
};

class TDressingBattleground;

class TDressingStack {
 public:
  explicit TDressingStack(TDressingBattleground& board) : board_(board) {}
  ~TDressingStack();
  TDressingStack(const TDressingStack&) = delete;
  TDressingStack& operator=(const TDressingStack&) = delete;

  void InitFromEntity(const TMap& map, int32_t entity, const TDressingUnit& type, int32_t display);
  int32_t LivingCount() const;
  int32_t DamageRoll() const;
  // Which quarter of the stack's image the point lies in: 1 upper right,
  // 2 upper left, 3 lower right, 4 lower left, 5 outside.
  int32_t SideOfPoint(int32_t x, int32_t y) const;
  void MoveTo(int32_t x, int32_t y);
  void Render(bool selected);

  int32_t unitCount = 0;
  TDressingUnit unit;
  int32_t damageTaken = 0;
  int32_t side = 2;  // 1 the player, 2 the computer
  int32_t tileX = -1, tileY = -1;
  modelHandle image = 0, outline = 0;

 private:
  TDressingBattleground& board_;
};

class TDressingBattleground {
 public:
  // Sends the listener event of a side wiped out to the room script.
  using eventSink = void (*)(int32_t code, const std::string& name);

  TDressingBattleground(int32_t display, eventSink events);
  ~TDressingBattleground();
  TDressingBattleground(const TDressingBattleground&) = delete;
  TDressingBattleground& operator=(const TDressingBattleground&) = delete;

  bool Open(const std::string& fileName);
  bool PointTest(int32_t x, int32_t y);
  void Click();
  void GetTargetTile(int32_t& x, int32_t& y) const;
  void Attack(TDressingStack& attacker, TDressingStack& defender);
  void TurnOrderBuild();
  void TurnNext();
  TDressingStack* CurrentStack() const;
  void ComputerTurns();
  // A living player stack on a tile next to (x, y), left, up, right, down.
  TDressingStack* AdjacentPlayerStack(int32_t x, int32_t y) const;
  void Render();

  // Where a tile and a stack on it are drawn.
  void TilePosition(int32_t column, int32_t row, int32_t& x, int32_t& y) const;
  void StackPosition(int32_t column, int32_t row, int32_t& x, int32_t& y) const;

  int32_t StackCount() const { return static_cast<int32_t>(stacks_.size()); }
  TDressingStack* Stack(int32_t index) const;
  int32_t CurrentIndex() const { return current_; }
  int32_t TargetStack() const { return targetStack_; }
  const std::vector<TDressingUnit>& Units() const { return units_; }
  const TBFS* Grid() const { return grid_.get(); }
  int32_t Font() const { return font_; }

 private:
  void Free();
  bool Passable(int32_t x, int32_t y) const;

  int32_t display_;
  eventSink events_;
  int32_t font_ = 0;
  std::vector<TDressingStack*> turnOrder_;
  int32_t current_ = 0;
  std::unique_ptr<TMap> map_;
  std::unique_ptr<TBFS> grid_;
  int32_t targetX_ = -1, targetY_ = -1, targetStack_ = -1;
  std::vector<std::unique_ptr<TDressingStack>> stacks_;
  modelHandle tileClear_ = 0, tileShadow_ = 0;
  matData tileHits_;
  std::vector<TDressingUnit> units_;
  int32_t tileHalfWidth_ = 0, tileHalfHeight_ = 0;
};

// The board the routines share (nullptr when none) and its end.
TDressingBattleground* DressingBoard();
void DressingFree();

// "AppDressingsOpen", "AppDressingsClose", "AppDressingsClicked",
// "AppDressingsMouseOver" and the hooks "AppInObjectDressings" and
// "AppRenderDressings". The board's events go to the script that
// roomScript names at the time.
void DressingRoutinesRegister(scriptID (*roomScript)());
