/*
 * Runs a turn-based battle between a player's and a computer's stacks of units on an isometric
 * tile grid. Open loads the map, marks the passable cells in a TBFS grid, creates a stack for each
 * map entity, sorts the turns and lets the computer play until a player's stack is up. Render
 * marks the reach of the current stack, PointTest stores the target under a point, and Click uses
 * both to move, attack and pass the turn. Both must therefore be up to date when Click runs.
 * Scripts work on one shared board.
 */
#include "UntDressing.h"

#include <algorithm>
#include <cmath>

#include "UntGameLayers.h"
#include "UntSprite.h"
#include "fwkFont.h"
#include "fwkIni.h"
#include "fwkMath.h"
#include "fwkUtilities.h"

namespace {

constexpr const char* fontFile = "Bin\\Common\\Fonts\\Hotspot.fot";
constexpr const char* unitTable = "Bin\\Rooms\\Dressings\\Maps\\Units.dat";
constexpr const char* tileClearFile = "Bin\\Rooms\\Dressings\\Sprites\\Tile Clear.tga";
constexpr const char* tileShadowFile = "Bin\\Rooms\\Dressings\\Sprites\\Tile Shadow.tga";
constexpr const char* tileHitFile = "Bin\\Rooms\\Dressings\\Sprites\\Tile.mat";
constexpr const char* eventName = "DRESSINGEVENT";
constexpr int32_t eventPlayerWiped = 200;
constexpr int32_t eventComputerWiped = 201;
constexpr uint32_t playerColour = 0xFF80BFFFu;    // red 128, green 191, blue 255
constexpr uint32_t computerColour = 0xFF4F881Cu;  // red 79, green 136, blue 28

// A whole number read from the map, 0 when the text is none.
int32_t wholeNumber(const std::string& text) {
  int32_t value = 0;
  return UtilStringToInt32(text, value) ? value : 0;
}

// Neighbours in the order the board looks at them: left, up, right, down.
constexpr int32_t neighbourSteps[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

std::unique_ptr<TDressingBattleground> board;
// Called anew for each event, so the event goes to the script it names at that moment.
scriptID (*boardRoomScript)() = nullptr;

void sendToRoom(int32_t code, const std::string& name) {
  scriptID room = boardRoomScript ? boardRoomScript() : 0;
  // With no source, or an id of 0 or less, the event is dropped.
  if (room > 0) ScriptEventSend(room, code, name);
}

}  // namespace

// --- stacks ----------------------------------------------------------------------------

TDressingStack::~TDressingStack() {
  ModelDelete(image);
  ModelDelete(outline);
}

void TDressingStack::InitFromEntity(const TMap& map, int32_t entity, const TDressingUnit& type, int32_t display) {
  unit = type;
  unitCount = wholeNumber(map.EntityValueGet(entity, "unitCount"));
  // Side 1 is the player, side 2 the computer. Every text but exactly "PC", an empty one included,
  // gives side 2.
  side = map.EntityValueGet(entity, "side") == "PC" ? 1 : 2;
  map.EntityPositionGet(entity, tileX, tileY);
  // Each picture stands on its bottom centre.
  auto picture = [display](const std::string& file) -> modelHandle {
    // 0 stands for no picture; the stack is set up all the same.
    if (file.empty()) return 0;
    modelHandle model = ModelOpen(display, file);
    if (model == 0) return 0;
    // Half the width to the left and the full height up: a 60 x 90 picture is shifted by -30, -90.
    ModelShift(model, -static_cast<float>(MathRound(ModelGetSizeWidth(model)) / 2),
               -static_cast<float>(MathRound(ModelGetSizeHeight(model))), 0);
    return model;
  };
  image = picture(unit.image);
  outline = picture(unit.imageOutline);
  MoveTo(tileX, tileY);
}

int32_t TDressingStack::LivingCount() const {
  // Such a stack counts as dead, and the division below never sees a zero.
  if (unit.hp <= 0) return 0;
  const int64_t left = static_cast<int64_t>(unit.hp) * unitCount - damageTaken;
  if (left <= 0) return 0;
  // Damage is one total for the stack, and the count rounds up so that a wounded unit still
  // counts. Ten units of 8 hp with 25 damage have 55 hp left, and (55 + 7) / 8 gives 7.
  return static_cast<int32_t>(std::min<int64_t>((left + unit.hp - 1) / unit.hp, INT32_MAX));
}

int32_t TDressingStack::DamageRoll() const {
  const int64_t spread = static_cast<int64_t>(unit.damageMax) - unit.damageMin;
  // With a spread of 1 or less, damageMin is used and no random number is drawn.
  const int64_t r = spread > 1 ? WorldRandom().Below(static_cast<int32_t>(std::min<int64_t>(spread, INT32_MAX))) : 0;
  // One roll serves the whole stack: damageMin 3, r 2 and 7 living units give 35. The product is
  // taken in 64 bits before it is narrowed.
  const int64_t roll = (unit.damageMin + r) * LivingCount();
  return MathSaturate(roll);
}

int32_t TDressingStack::SideOfPoint(int32_t x, int32_t y) const {
  double px = 0, py = 0, pz = 0;
  ModelGetPosition(const_cast<modelHandle&>(image), px, py, pz);
  const int32_t mx = MathRound(px), my = MathRound(py);
  const int32_t hw = MathRound(ModelGetSizeWidth(const_cast<modelHandle&>(image))) / 2;
  const int32_t ht = MathRound(ModelGetSizeHeight(const_cast<modelHandle&>(image)));
  // The model's position is the bottom centre, so the picture reaches hw to either side and ht
  // upwards. The comparisons are strict: a point on the border is outside, which is 5.
  if (!(mx - hw < x && x < mx + hw && my - ht < y && y < my)) return 5;
  // Quarters are 1 upper right, 2 upper left, 3 lower right, 4 lower left. For a 60 x 90 picture
  // at 400, 300 the point 410, 230 lies above 255 and right of 400, so it is 1. PointTest turns
  // these numbers into neighbouring tiles.
  const bool upper = y < my - ht / 2, right = x >= mx;
  if (upper) return right ? 1 : 2;
  return right ? 3 : 4;
}

// Neither passability nor other stacks are checked here; the callers choose the tile. Tile and
// pixel position change together, because turns use the one and SideOfPoint the other.
void TDressingStack::MoveTo(int32_t x, int32_t y) {
  tileX = x;
  tileY = y;
  int32_t px = 0, py = 0;
  board_.StackPosition(x, y, px, py);
  ModelSetPosition(image, static_cast<float>(px), static_cast<float>(py), -5);
  ModelSetPosition(outline, static_cast<float>(px), static_cast<float>(py), -5);
}

void TDressingStack::Render(bool selected) {
  ModelRender(image);
  if (selected) ModelRender(outline);
  const int32_t font = board_.Font();
  int32_t px = 0, py = 0;
  board_.StackPosition(tileX, tileY, px, py);
  const std::string count = std::to_string(LivingCount());
  // The stacks share the board's one font, so the colour is set again before each count.
  FontSetColor(font, side == 1 ? playerColour : computerColour);
  FontDrawText(font, px - FontTextWidth(font, count) / 2, py, count);
}

// --- the board -------------------------------------------------------------------------

TDressingBattleground::TDressingBattleground(int32_t display, eventSink events)
    : display_(display), events_(events) {
  font_ = FontOpen(display, fontFile);
  tileClear_ = ModelOpen(display, tileClearFile);
  tileShadow_ = ModelOpen(display, tileShadowFile);
  tileHits_ = MatOpen(tileHitFile);
  // Tiles are spaced by half the picture size less 2 pixels, so neighbours overlap slightly: a 66
  // x 34 picture gives halves of 32 and 16.
  tileHalfWidth_ = (MathRound(ModelGetSizeWidth(tileClear_)) - 2) / 2;
  tileHalfHeight_ = (MathRound(ModelGetSizeHeight(tileClear_)) - 2) / 2;
  TIniData table(unitTable);
  // Each section is one unit type, and Open matches its name with the entity types of the map.
  for (int32_t s = 0; s < table.SectionCount(); ++s) {
    TDressingUnit unit;
    unit.name = table.SectionName(s);
    unit.attack = table.ReadIntegerAt(s, "Attack", 0);
    unit.defense = table.ReadIntegerAt(s, "Defense", 0);
    unit.damageMin = table.ReadIntegerAt(s, "Damage Min", 0);
    unit.damageMax = table.ReadIntegerAt(s, "Damage Max", 0);
    unit.hp = table.ReadIntegerAt(s, "HP", 0);
    unit.speed = table.ReadIntegerAt(s, "Speed", 0);
    unit.terrain = table.ReadStringAt(s, "Terrain", "land");
    unit.image = table.ReadStringAt(s, "Image", "");
    unit.imageOutline = table.ReadStringAt(s, "Image Outline", "");
    units_.push_back(unit);
  }
}

TDressingBattleground::~TDressingBattleground() {
  Free();
  ModelDelete(tileClear_);
  ModelDelete(tileShadow_);
  if (font_ > 0) FontClose(font_);
}

void TDressingBattleground::Free() {
  // The turn order holds plain pointers to the stacks, so it is emptied before they are destroyed.
  // current_ keeps its value, but CurrentStack gives null for an empty order.
  turnOrder_.clear();
  stacks_.clear();
  map_.reset();
  grid_.reset();
  targetX_ = targetY_ = targetStack_ = -1;
}

bool TDressingBattleground::Passable(int32_t x, int32_t y) const {
  // Only terrain counts: stacks are not entered in the grid, so an occupied tile is passable too.
  return grid_ && x >= 0 && y >= 0 && x < grid_->Width() && y < grid_->Height() && grid_->CellGet(x, y) == 1;
}

void TDressingBattleground::TilePosition(int32_t column, int32_t row, int32_t& x, int32_t& y) const {
  // One column more goes half a tile right and down, one row more half a tile left and down. With
  // halves of 32 and 16, column 5, row 3 lies at 409 + 64 = 473, 128 - 80 = 48.
  x = 409 + tileHalfWidth_ * (column - row);
  y = tileHalfHeight_ * (column + row) - 80;
}

void TDressingBattleground::StackPosition(int32_t column, int32_t row, int32_t& x, int32_t& y) const {
  // Half a tile right of and below the corner that TilePosition gives, about the middle of the
  // tile. In the example there, 473, 48 becomes 505, 64.
  x = 409 + tileHalfWidth_ * (column - row + 1);
  y = tileHalfHeight_ * (column + row + 1) - 80;
}

TDressingStack* TDressingBattleground::Stack(int32_t index) const {
  // -1 gives null, so Click can pass targetStack_ without a test of its own.
  if (index < 0 || index >= StackCount()) return nullptr;
  return stacks_[static_cast<size_t>(index)].get();
}

bool TDressingBattleground::Open(const std::string& fileName) {
  // The former battle is gone even when the new map fails to open.
  Free();
  map_ = std::make_unique<TMap>(display_);
  bool opened = map_->OpenFile(fileName, true);
  if (opened) {
    const int32_t columns = map_->LayerColumnCount(0), rows = map_->LayerRowCount(0);
    // TBFS takes 16-bit sides. Cells of a larger map beyond them are ignored by CellSet.
    grid_ = std::make_unique<TBFS>(static_cast<uint16_t>(std::clamp(columns, 0, 65535)),
                                   static_cast<uint16_t>(std::clamp(rows, 0, 65535)));
    // Mind the argument order: the map takes row before column, the grid column before row.
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < columns; ++c) grid_->CellSet(c, r, map_->TileHasProperty(0, r, c, "impassable") ? 0 : 1);
    for (int32_t e = 0; e < map_->EntityCount(); ++e) {
      TDressingUnit type;
      const std::string name = map_->EntityTypeGet(e);
      // The first unit with the entity's type name is taken. Without a match the entity still
      // becomes a stack, with a default TDressingUnit.
      for (const TDressingUnit& unit : units_)
        if (UtilSameText(unit.name, name)) {
          type = unit;
          break;
        }
      // Allocated singly, so its address stays valid for the turn order while stacks_ grows.
      auto stack = std::make_unique<TDressingStack>(*this);
      stack->InitFromEntity(*map_, e, type, display_);
      stacks_.push_back(std::move(stack));
    }
  }
  // Both calls also run after a failed open: without stacks the order is empty and ComputerTurns
  // returns at once.
  TurnOrderBuild();
  ComputerTurns();
  return opened;
}

void TDressingBattleground::TurnOrderBuild() {
  turnOrder_.clear();
  // Dead stacks are listed as well; TurnNext passes over them.
  for (const auto& stack : stacks_) turnOrder_.push_back(stack.get());
  // The fastest go first and equal speeds keep the order of the map: speeds 4, 7, 4 become 7 and
  // then the two 4s as they stood.
  std::stable_sort(turnOrder_.begin(), turnOrder_.end(),
                   [](const TDressingStack* a, const TDressingStack* b) { return a->unit.speed > b->unit.speed; });
  current_ = 0;
}

TDressingStack* TDressingBattleground::CurrentStack() const {
  if (current_ < 0 || current_ >= static_cast<int32_t>(turnOrder_.size())) return nullptr;
  return turnOrder_[static_cast<size_t>(current_)];
}

void TDressingBattleground::TurnNext() {
  // Moves current_ on to the next living stack and tells whether this round has one.
  auto passDead = [this] {
    while (current_ < static_cast<int32_t>(turnOrder_.size()) && turnOrder_[static_cast<size_t>(current_)]->LivingCount() == 0)
      ++current_;
    return current_ < static_cast<int32_t>(turnOrder_.size());
  };
  ++current_;
  if (current_ >= static_cast<int32_t>(turnOrder_.size())) TurnOrderBuild();
  if (passDead()) return;
  // Nobody left in this round is alive, so a new one is searched from its start. If that fails
  // too, all stacks are dead and -1 makes CurrentStack return null.
  TurnOrderBuild();
  if (!passDead()) current_ = -1;
}

void TDressingBattleground::Attack(TDressingStack& attacker, TDressingStack& defender) {
  // Taken before the damage, so that striking an already dead stack cannot report its side as
  // wiped out again.
  const bool wasAlive = defender.LivingCount() > 0;
  const int64_t roll = attacker.DamageRoll();
  const int64_t a = attacker.unit.attack, d = defender.unit.defense;
  int64_t damage = roll;
  // Each point of attack above the defense adds 5 percent, each point below takes off 2. With a
  // roll of 40, attack 10 against defense 6 gives 48, against defense 15 it gives 36.
  if (a > d) damage = roll * (100 + 5 * (a - d)) / 100;
  else if (a < d) damage = roll * (100 - 2 * (d - a)) / 100;
  // A defense more than 50 above the attack makes the factor negative; the clamp keeps such a blow
  // from healing.
  damage = std::clamp<int64_t>(damage, 0, INT32_MAX);
  // The sum is formed in 64 bits and stops at INT32_MAX, so the total cannot wrap round.
  defender.damageTaken = static_cast<int32_t>(std::min<int64_t>(defender.damageTaken + damage, INT32_MAX));
  if (!wasAlive || defender.LivingCount() > 0) return;
  for (const auto& stack : stacks_)
    if (stack->side == defender.side && stack->LivingCount() > 0) return;
  if (events_) events_(defender.side == 1 ? eventPlayerWiped : eventComputerWiped, eventName);
}

TDressingStack* TDressingBattleground::AdjacentPlayerStack(int32_t x, int32_t y) const {
  // Directions form the outer loop, so with several neighbours the direction decides and not the
  // order of the stacks.
  for (const auto& step : neighbourSteps)
    for (const auto& stack : stacks_)
      if (stack->side == 1 && stack->LivingCount() > 0 && stack->tileX == x + step[0] && stack->tileY == y + step[1])
        return stack.get();
  return nullptr;
}

void TDressingBattleground::ComputerTurns() {
  auto playerAlive = [this] {
    for (const auto& stack : stacks_)
      if (stack->side == 1 && stack->LivingCount() > 0) return true;
    return false;
  };
  // Each pass ends one stack's turn; a round of every stack always reaches a
  // player's stack or ends the battle, so the bound is never the way out.
  for (size_t pass = 0; pass < 4 * stacks_.size() + 8; ++pass) {
    TDressingStack* stack = CurrentStack();
    // A player's stack ends the loop and stays current until Click plays its turn.
    if (!stack || stack->side != 2) return;
    if (!AdjacentPlayerStack(stack->tileX, stack->tileY) && grid_) {
      // The goal is the first living player's stack in map order, not the nearest one.
      TDressingStack* goal = nullptr;
      for (const auto& other : stacks_)
        if (other->side == 1 && other->LivingCount() > 0) {
          goal = other.get();
          break;
        }
      if (goal && grid_->Search(stack->tileX, stack->tileY, goal->tileX, goal->tileY, 1)) {
        // The reach marking clears the search's state: the path is copied first.
        TBFSPath path = grid_->PathGet();
        grid_->RangeMark(stack->tileX, stack->tileY, 1, stack->unit.speed);
        // The goal's own tile is dropped, so the stack halts beside its victim and not on it.
        if (!path.empty() && path.back().x == goal->tileX && path.back().y == goal->tileY) path.pop_back();
        // Walks from the far end to the first tile within reach. With indexes 0 to 6 left and
        // speed 4 the stack moves to index 4; index 0 is its own tile.
        for (size_t i = path.size(); i-- > 0;)
          if (grid_->VisitedGet(path[i].x, path[i].y)) {
            stack->MoveTo(path[i].x, path[i].y);
            break;
          }
      }
    }
    // Looked up again from the tile the stack now stands on, so it can move and attack in one
    // turn.
    if (TDressingStack* victim = AdjacentPlayerStack(stack->tileX, stack->tileY)) Attack(*stack, *victim);
    // Without a living player's stack the turns would only go round among the computer's own until
    // the bound.
    if (!playerAlive()) return;
    TurnNext();
  }
}

bool TDressingBattleground::PointTest(int32_t x, int32_t y) {
  // Reset first, so a miss leaves no old target for Click.
  targetX_ = targetY_ = targetStack_ = -1;
  if (!map_ || !grid_) return false;
  // Stacks are tried before tiles, because their pictures stand over the tiles. The first living
  // one that is hit wins.
  for (int32_t i = 0; i < StackCount(); ++i) {
    const TDressingStack& stack = *stacks_[static_cast<size_t>(i)];
    if (stack.LivingCount() == 0) continue;
    const int32_t side = stack.SideOfPoint(x, y);
    if (side == 5) continue;
    targetStack_ = i;
    int32_t tx = stack.tileX, ty = stack.tileY;
    // The quarter that was hit picks the tile to attack from, namely the neighbour drawn on that
    // side: row - 1 lies to the upper right, column - 1 to the upper left, column + 1 to the lower
    // right, row + 1 to the lower left.
    if (side == 1) --ty;
    else if (side == 2) --tx;
    else if (side == 3) ++tx;
    else ++ty;
    // Off the grid the target tile stays -1 and Click does nothing; VisitedGet alone would accept
    // such a tile as visited. An impassable tile needs no test here, since it is never marked as
    // reached.
    if (tx >= 0 && ty >= 0 && tx < grid_->Width() && ty < grid_->Height()) {
      targetX_ = tx;
      targetY_ = ty;
    }
    return true;
  }
  if (!MatDataIsValid(tileHits_)) return false;
  for (int32_t r = 0; r < grid_->Height(); ++r)
    for (int32_t c = 0; c < grid_->Width(); ++c) {
      int32_t tx = 0, ty = 0;
      TilePosition(c, r, tx, ty);
      const int64_t px = static_cast<int64_t>(x) - tx, py = static_cast<int64_t>(y) - ty;
      if (px < 0 || py < 0 || px >= tileHits_.width || py >= tileHits_.height || !Passable(c, r)) continue;
      // The rectangles of neighbouring tiles overlap, so lying inside one is not enough. The
      // mask's pixel is an index into its entries, and only the entry named "TILE" counts as a
      // hit.
      const uint8_t entry = tileHits_.pixels[static_cast<size_t>(py * tileHits_.width + px)];
      if (entry < tileHits_.entries.size() && tileHits_.entries[entry].name == "TILE") {
        targetX_ = c;
        targetY_ = r;
        return true;
      }
    }
  return false;
}

void TDressingBattleground::GetTargetTile(int32_t& x, int32_t& y) const {
  x = targetX_;
  y = targetY_;
}

void TDressingBattleground::Click() {
  TDressingStack* stack = CurrentStack();
  // The visited flags are those of the grid's last run, normally the marking Render makes for the
  // current stack. The computer's turns overwrite them, so Render has to run before the next
  // click.
  if (targetX_ < 0 || targetY_ < 0 || !grid_ || !stack || !grid_->VisitedGet(targetX_, targetY_)) return;
  stack->MoveTo(targetX_, targetY_);
  // The move comes first because PointTest has chosen a tile beside the target. A stack of the
  // same side is not attacked, but the move still uses up the turn.
  if (TDressingStack* target = Stack(targetStack_); target && target->side != stack->side) Attack(*stack, *target);
  TurnNext();
  // Must follow TurnNext: while a player's stack is current, ComputerTurns returns at once.
  ComputerTurns();
}

void TDressingBattleground::Render() {
  if (!map_) return;
  TDressingStack* current = CurrentStack();
  // More than drawing: this marking also decides which tiles Click accepts.
  if (grid_ && current) grid_->RangeMark(current->tileX, current->tileY, 1, current->unit.speed);
  if (grid_)
    for (int32_t r = 0; r < grid_->Height(); ++r)
      for (int32_t c = 0; c < grid_->Width(); ++c) {
        if (!Passable(c, r)) continue;
        // Two models serve the whole board, each moved and drawn again for tile after tile. The
        // shadow marks what the current stack can reach.
        modelHandle& tile = grid_->VisitedGet(c, r) && current ? tileShadow_ : tileClear_;
        int32_t x = 0, y = 0;
        TilePosition(c, r, x, y);
        ModelSetPosition(tile, static_cast<float>(x), static_cast<float>(y), -5);
        ModelRender(tile);
      }
  for (const auto& stack : stacks_) stack->Render(stack.get() == current);
}

// --- the shared board and its routines -------------------------------------------------

TDressingBattleground* DressingBoard() { return board.get(); }

void DressingFree() { board.reset(); }

namespace {

int32_t appDressingsOpen(scriptID s, threadID t) {
  // The board outlives a single battle: a later call keeps its unit table and tile pictures, and
  // Open replaces only the battle.
  if (!board) board = std::make_unique<TDressingBattleground>(WorldDisplay(), sendToRoom);
  board->Open(ScriptParameterGetString(s, t, 1));
  return 1;
}

int32_t appDressingsClose(scriptID, threadID) {
  DressingFree();
  return 1;
}

int32_t appDressingsClicked(scriptID, threadID) {
  if (board) board->Click();
  return 1;
}

int32_t appDressingsMouseOver(scriptID s, threadID t) {
  // Tile indexes count from 0; without a board or a target both parameters become -1.
  int32_t x = -1, y = -1;
  if (board) board->GetTargetTile(x, y);
  ScriptParameterSetInteger(s, t, 1, x);
  ScriptParameterSetInteger(s, t, 2, y);
  return 1;
}

// Besides answering the hit test, this stores the target that AppDressingsClicked and
// AppDressingsMouseOver then use.
bool inObjectDressings(const std::string&, int32_t x, int32_t y) { return board && board->PointTest(x, y); }

void renderDressings(const std::string&) {
  if (board) board->Render();
}

}  // namespace

void DressingRoutinesRegister(scriptID (*roomScript)()) {
  boardRoomScript = roomScript;
  ScriptAppRoutineRegister("AppDressingsOpen", appDressingsOpen);
  ScriptAppRoutineRegister("AppDressingsClose", appDressingsClose);
  ScriptAppRoutineRegister("AppDressingsClicked", appDressingsClicked);
  ScriptAppRoutineRegister("AppDressingsMouseOver", appDressingsMouseOver);
  ScriptAppObjInObjectRegister("AppInObjectDressings", inObjectDressings);
  ScriptAppObjRenderRegister("AppRenderDressings", renderDressings);
}
