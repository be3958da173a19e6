/*
 * Lets scripts control agents by name and hooks agents, inventories and dialog bubbles into the
 * drawing and clicking of room objects. Each row of agentRoutines is registered as its own
 * dispatch instance, which passes its row to runEntry. That looks up the agent named by argument 1
 * and either runs the row's function or, for an unknown name, writes the row's default results.
 * The small functions can therefore use the agent unchecked, except in rows marked anyName.
 * Nothing is stored here: changes go to the agent, its body or the Agent functions.
 */
#include "UntGameAgentRoutines.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "UntGameLayers.h"
#include "UntGameWalk.h"
#include "fwkGraphics.h"
#include "fwkScript.h"
#include "fwkState.h"

namespace {

// One call of a routine: its arguments by position, its result slots and the
// agent its first argument names (nullptr for none).
struct agentCall {
  scriptID s;
  threadID t;
  int32_t index;
  // Null reaches only the functions of rows with anyName; the others dereference it without a
  // test.
  agent* a;

  // Arguments and results share one numbering from 1, where 1 is the agent's name, so a routine's
  // own values start at 2.
  int32_t Int(int32_t n) const { return ScriptParameterGetInteger(s, t, n); }
  bool Bool(int32_t n) const { return ScriptParameterGetBoolean(s, t, n); }
  std::string Text(int32_t n) const { return ScriptParameterGetString(s, t, n); }
  std::string Name() const { return Text(1); }
  void SetInt(int32_t n, int32_t v) const { ScriptParameterSetInteger(s, t, n, v); }
  void SetBool(int32_t n, bool v) const { ScriptParameterSetBoolean(s, t, n, v); }
  void SetText(int32_t n, const std::string& v) const { ScriptParameterSetString(s, t, n, v); }
  // Needs an agent, so a function in an anyName row must not call it.
  TSpriteBody& Body() const { return *a->body; }
};

// A result slot and what it holds when the agent is missing.
enum slotKind : int8_t { slotNone, slotInt, slotBool, slotText };
// A default left as {} has the kind slotNone and is skipped by runEntry. For slotBool any value
// but 0 means true; slotText ignores the value and writes an empty text.
struct slotDefault {
  int8_t slot = 0;
  slotKind kind = slotNone;
  int32_t value = 0;
};

// A row has room for two results, enough for the x and y of a position. A routine with more would
// need a longer defaults array.
struct agentRoutineEntry {
  const char* name;
  void (*run)(const agentCall& c);
  bool anyName;  // runs for a name that matches no agent too
  slotDefault defaults[2];
};

// Facing codes 0 to 3 of the scripts and the body facings they stand for.
constexpr int32_t facingOfCode[4] = {3, 1, 5, 7};
// The inverse of facingOfCode: code 1 is facing 1 and comes back as 1. Facing 5, and every facing
// without a code of its own, gives 2.
int32_t codeOfFacing(int32_t facing) {
  switch (facing) {
    case 1: return 1;
    case 3: return 0;
    case 7: return 3;
    default: return 2;
  }
}
// "AppAgentSetAnimation" kinds 4 to 7: walk directions.
constexpr int32_t walkOfKind[4] = {4, 2, 6, 8};

// Its row has anyName because the agent usually does not exist yet, so the name is read from the
// argument and not from the agent.
void add(const agentCall& c) { AgentAdd(c.Name()); }
void animate(const agentCall& c) { AgentAnimate(c.s, c.t, c.a->name, false, c.Text(2)); }
void animatePersist(const agentCall& c) { AgentAnimate(c.s, c.t, c.a->name, true, c.Text(2)); }
void animateBlink(const agentCall& c) { c.Body().BlinkNow(); }
void animateLock(const agentCall& c) { c.Body().SetAnimateLock(c.Bool(2)); }
void eyesBlinkOpen(const agentCall& c) { c.Body().AnimationEyesBlinkOpen(c.Int(2), c.Int(3), c.Text(4)); }
void eyesOpenOpen(const agentCall& c) { c.Body().AnimationEyesOpenOpen(c.Int(2), c.Int(3), c.Text(4)); }
void idleOpen(const agentCall& c) { c.Body().AnimationIdleOpen(c.Int(2), c.Int(3), c.Text(4)); }
void idlesClear(const agentCall& c) { c.Body().AnimationIdlesClear(); }
void specialHeadOpen(const agentCall& c) { c.Body().AnimationSpecialHeadOpen(c.Text(2)); }

// The kind selects both the set and the direction: 0 to 3 stand, 4 to 7 walk, 8 to 11 head. Kind 5
// opens the walk for direction 2, kind 9 the head for facing 1. Other kinds do nothing, which also
// keeps the table indexes within 0 to 3.
void setAnimation(const agentCall& c) {
  const int32_t kind = c.Int(2);
  const std::string file = c.Text(3);
  if (kind >= 0 && kind < 4) c.Body().AnimationStandOpen(facingOfCode[kind], file);
  else if (kind >= 4 && kind < 8) c.Body().AnimationWalkOpen(walkOfKind[kind - 4], file);
  else if (kind >= 8 && kind < 12) c.Body().AnimationHeadOpen(facingOfCode[kind - 8], file);
}

void setBlinkRate(const agentCall& c) { c.Body().SetBlinkRate(c.Int(2), c.Int(3)); }
void setHeadOnTop(const agentCall& c) { c.Body().SetHeadOnTop(c.Bool(2)); }
void filterLowPass(const agentCall& c) { AgentAudioFilterLowPass(c.a->name, c.Int(2), c.Int(3)); }
void filterNone(const agentCall& c) { AgentAudioFilterNone(c.a->name); }
// The fraction of the depth is cut off before the 8 is added. Only the script sees the 8;
// inObjectAgents compares the plain depth.
void getDepth(const agentCall& c) { c.SetInt(2, static_cast<int32_t>(AgentGetDepth(*c.a)) + 8); }

// A walking agent reports the last point of its path, a standing one its own position. Taking
// back() requires that a walking agent's path is not empty.
void getDestination(const agentCall& c) {
  spriteXY at = c.Body().GetPosition();
  if (c.a->IsWalking()) at = {c.a->walkPath.back().x, c.a->walkPath.back().y};
  c.SetInt(2, at.x);
  c.SetInt(3, at.y);
}

// While the body walks the answer is 2 whatever its facing, the same value an unknown agent gives.
void getDirection(const agentCall& c) {
  c.SetInt(2, c.Body().IsWalking() ? 2 : codeOfFacing(c.Body().GetDirection()));
}

void getOrder(const agentCall& c) { c.SetInt(2, c.a->orderKey); }

void getPosition(const agentCall& c) {
  const spriteXY at = c.Body().GetPosition();
  c.SetInt(2, at.x);
  c.SetInt(3, at.y);
}

// Rounded because a float scale can fall just short of its percentage: 0.29 times 100 comes out
// slightly under 29, and a plain cast would give 28.
void getScale(const agentCall& c) { c.SetInt(2, AgentRound(static_cast<double>(c.Body().GetScale()) * 100.0)); }
void isAnimating(const agentCall& c) { c.SetBool(2, c.Body().GetState() == spriteStateAction); }
void isTalking(const agentCall& c) { c.SetBool(2, c.a->IsTalking()); }
void isWalking(const agentCall& c) { c.SetBool(2, c.a->IsWalking()); }

void say(const agentCall& c) {
  AgentSay(c.s, c.t, c.a->name, c.Text(2), c.Text(3), c.Text(4), c.Int(5), c.Bool(6), c.Int(7), c.Bool(8));
}

// Only the low byte counts: 256 becomes 0 and -1 becomes 255.
void setAlpha(const agentCall& c) { c.a->alpha = static_cast<uint8_t>(c.Int(2) & 0xFF); }

// Color 0 withdraws the explicit color and stores 0xFFFFFF, so a script cannot set 0 itself as a
// color.
void setColor(const agentCall& c) {
  const int32_t color = c.Int(2);
  c.a->colorExplicit = color != 0;
  c.a->color = color != 0 ? static_cast<uint32_t>(color) : 0xFFFFFFu;
}

// Depth 0 withdraws the explicit depth. The flag looks at the whole number but only the low byte
// is stored, so 256 counts as explicit with a depth of 0.
void setDepth(const agentCall& c) {
  const int32_t depth = c.Int(2);
  c.a->depthExplicit = depth != 0;
  c.a->depth = static_cast<uint8_t>(depth & 0xFF);
}

void setDialogCameraOffset(const agentCall& c) { AgentSetDialogCameraOffset(c.index, c.Int(2), c.Int(3)); }
void setDialogOffset(const agentCall& c) { AgentSetDialogOffset(c.index, c.Int(2), c.Int(3)); }

// Ignored while the body walks. The range test must come before the table lookup, since the code
// is the script's own number.
void setDirection(const agentCall& c) {
  const int32_t code = c.Int(2);
  if (c.Body().IsWalking() || code < 0 || code > 3) return;
  c.Body().AnimateStop();
  c.Body().SetDirection(facingOfCode[code]);
}

void setPosition(const agentCall& c) {
  AgentMoveTo(c.index, c.Int(2), c.Int(3));
}

// Percent 0 hands the scale back to the room. Otherwise 150 becomes 1.5; the divisor must stay a
// floating-point number, as whole-number division would give 1.
void setScale(const agentCall& c) {
  const int32_t percent = c.Int(2);
  c.a->scaleExplicit = percent != 0;
  AgentScaleSet(*c.a, percent != 0 ? percent / 100.0 : AgentScaleFromRoom(c.index));
}

void inventoryAdd(const agentCall& c) { AgentInventoryAdd(c.a->name, c.Text(2), c.Text(3)); }
void inventoryCount(const agentCall& c) { c.SetInt(2, static_cast<int32_t>(c.a->inventory.size())); }

// Items leave one by one through AgentInventoryRemove instead of a clear of the list, so each goes
// the same way as a single removal. The loop relies on every call shortening the list. The 0
// reported is the count left.
void inventoryEmpty(const agentCall& c) {
  while (!c.a->inventory.empty()) AgentInventoryRemove(c.a->name, c.a->inventory.front().name);
  c.SetInt(2, 0);
}

void inventoryFirst(const agentCall& c) { c.SetInt(2, c.a->inventoryFirst); }
// Runs for unknown names too, so it passes on the argument texts and leaves the agent pointer
// alone.
void inventoryGiveAll(const agentCall& c) { AgentInventoryGiveAll(c.Text(1), c.Text(2)); }
// The answer goes to slot 3 because slot 2 holds the item's name.
void inventoryHasItem(const agentCall& c) { c.SetBool(3, AgentInventoryFind(*c.a, c.Text(2)) >= 0); }

// Items count from 0: with three items, 0 to 2 give a name, and a negative index or 3 gives an
// empty text.
void inventoryName(const agentCall& c) {
  const int32_t i = c.Int(2);
  const bool inside = i >= 0 && i < static_cast<int32_t>(c.a->inventory.size());
  c.SetText(3, inside ? c.a->inventory[static_cast<size_t>(i)].name : std::string());
}

void inventoryRemove(const agentCall& c) { AgentInventoryRemove(c.a->name, c.Text(2)); }
void inventorySelect(const agentCall& c) { AgentInventorySelect(c.a->name, c.Int(2)); }
void inventorySelectedIndex(const agentCall& c) { c.SetInt(2, c.a->selected); }

// The range test turns a selection of -1, or one past the end of the list, into an empty text.
void inventorySelectedName(const agentCall& c) {
  const int32_t i = c.a->selected;
  const bool inside = i >= 0 && i < static_cast<int32_t>(c.a->inventory.size());
  c.SetText(2, inside ? c.a->inventory[static_cast<size_t>(i)].name : std::string());
}

void inventorySetHighlight(const agentCall& c) { AgentInventorySetHighlight(c.a->name, c.Text(2)); }

// Every agent routine but the walking ones: the name, what it does, and the
// result slots written for a name that matches no agent.
constexpr agentRoutineEntry agentRoutines[] = {
    {"AppAgentAdd", add, true, {}},
    {"AppAgentAnimate", animate, false, {}},
    {"AppAgentAnimatePersist", animatePersist, false, {}},
    {"AppAgentAnimateBlink", animateBlink, false, {}},
    {"AppAgentAnimateLock", animateLock, false, {}},
    {"AppAgentAnimationEyesBlinkOpen", eyesBlinkOpen, false, {}},
    {"AppAgentAnimationEyesOpenOpen", eyesOpenOpen, false, {}},
    {"AppAgentAnimationIdleOpen", idleOpen, false, {}},
    {"AppAgentAnimationIdlesClear", idlesClear, false, {}},
    {"AppAgentAnimationSpecialHeadOpen", specialHeadOpen, false, {}},
    {"AppAgentSetAnimation", setAnimation, false, {}},
    {"AppAgentSetBlinkRate", setBlinkRate, false, {}},
    {"AppAgentSetHeadOnTop", setHeadOnTop, false, {}},
    {"AppAgentAudioFilterLowPass", filterLowPass, false, {}},
    {"AppAgentAudioFilterNone", filterNone, false, {}},
    {"AppAgentGetDepth", getDepth, false, {{2, slotInt, 0}}},
    {"AppAgentGetDestination", getDestination, false, {{2, slotInt, 0}, {3, slotInt, 0}}},
    {"AppAgentGetDirection", getDirection, false, {{2, slotInt, 2}}},
    {"AppAgentGetOrder", getOrder, false, {{2, slotInt, 0}}},
    {"AppAgentGetPosition", getPosition, false, {{2, slotInt, 0}, {3, slotInt, 0}}},
    {"AppAgentGetScale", getScale, false, {{2, slotInt, 100}}},
    {"AppAgentIsAnimating", isAnimating, false, {{2, slotBool, 0}}},
    {"AppAgentIsTalking", isTalking, false, {{2, slotBool, 0}}},
    {"AppAgentIsWalking", isWalking, false, {{2, slotBool, 0}}},
    {"AppAgentSay", say, false, {}},
    {"AppAgentSetAlpha", setAlpha, false, {}},
    {"AppAgentSetColor", setColor, false, {}},
    {"AppAgentSetDepth", setDepth, false, {}},
    {"AppAgentSetDialogCameraOffset", setDialogCameraOffset, false, {}},
    {"AppAgentSetDialogOffset", setDialogOffset, false, {}},
    {"AppAgentSetDirection", setDirection, false, {}},
    {"AppAgentSetPosition", setPosition, false, {}},
    {"AppAgentSetScale", setScale, false, {}},
    {"AppAgentInventoryAdd", inventoryAdd, false, {}},
    {"AppAgentInventoryCount", inventoryCount, false, {{2, slotInt, 0}}},
    {"AppAgentInventoryEmpty", inventoryEmpty, false, {{2, slotInt, 0}}},
    {"AppAgentInventoryFirst", inventoryFirst, false, {{2, slotInt, 0}}},
    {"AppAgentInventoryGiveAll", inventoryGiveAll, true, {}},
    {"AppAgentInventoryHasItem", inventoryHasItem, false, {{3, slotBool, 0}}},
    {"AppAgentInventoryName", inventoryName, false, {{3, slotText, 0}}},
    {"AppAgentInventoryRemove", inventoryRemove, false, {}},
    {"AppAgentInventorySelect", inventorySelect, false, {}},
    {"AppAgentInventorySelectedIndex", inventorySelectedIndex, false, {{2, slotInt, -1}}},
    {"AppAgentInventorySelectedName", inventorySelectedName, false, {{2, slotText, 0}}},
    {"AppAgentInventorySetHighlight", inventorySetHighlight, false, {}},
};

// Returns 1 whether or not the agent exists, so a script can tell an unknown name only by the
// defaults: "AppAgentGetScale" then yields 100 and "AppAgentGetDirection" 2. Routines without
// results simply do nothing.
int32_t runEntry(const agentRoutineEntry& entry, scriptID s, threadID t) {
  const int32_t index = AgentFind(ScriptParameterGetString(s, t, 1));
  const agentCall call{s, t, index, AgentGet(index)};
  if (call.a || entry.anyName) {
    entry.run(call);
    return 1;
  }
  for (const slotDefault& d : entry.defaults) {
    switch (d.kind) {
      case slotInt: call.SetInt(d.slot, d.value); break;
      case slotBool: call.SetBool(d.slot, d.value != 0); break;
      case slotText: call.SetText(d.slot, ""); break;
      case slotNone: break;
    }
  }
  return 1;
}

// The registry takes plain routines: one instance per table row.
template <size_t I>
int32_t dispatch(scriptID s, threadID t) {
  // The row number has to be a template argument, since a routine is handed only the script and
  // thread and could not otherwise know its row.
  return runEntry(agentRoutines[I], s, t);
}

// The fold expression makes one registration per index, in table order. A new row in agentRoutines
// is registered without any change here.
template <size_t... I>
void registerAll(std::index_sequence<I...>) {
  (ScriptAppRoutineRegister(agentRoutines[I].name, dispatch<I>), ...);
}

// Agent objects are named "AGENT" and the agent's name; inventory objects
// carry the agent's name after their first twelve characters.
constexpr size_t agentObjectPrefix = 5;
// The size test in renderInventory uses 13, this length plus one; the two must change together.
constexpr size_t inventoryObjectPrefix = 12;

// An object "AGENTguard" draws the agent "guard"; a name of five characters or fewer looks up the
// empty name. The depth test is on only around this drawing and is left off afterwards.
void renderAgents(const std::string& objectName) {
  const std::string name = objectName.size() > agentObjectPrefix ? objectName.substr(agentObjectPrefix) : "";
  const int32_t index = AgentFind(name);
  if (!AgentGet(index)) return;
  GraphicsDepthTest(true);
  AgentRender(index);
  GraphicsDepthTest(false);
}

// The body's own hit test decides first. Without a color from the depth layers map at the point,
// the hit stands. Otherwise the color's low byte is the layer's depth: an agent at 100 can be
// clicked where the map holds 120, but not where it holds 100 or less.
bool inObjectAgents(const std::string& objectName, int32_t x, int32_t y) {
  const std::string name = objectName.size() > agentObjectPrefix ? objectName.substr(agentObjectPrefix) : "";
  const agent* a = AgentByName(name);
  if (!a || !a->body->HitTest(x, y)) return false;
  uint32_t color = 0;
  if (!RoomMapColorAt(RoomDepthLayersMap(), x, y, color)) return true;
  // Parts of the agent behind a foreground layer cannot be clicked.
  return AgentGetDepth(*a) < (color & 0xFFu);
}

// An object name of up to 12 characters has no agent name after its prefix and shows the inventory
// of the "player character" state variable, read at each drawing so a change of character shows at
// once. From 13 characters on, the rest names the agent.
void renderInventory(const std::string& objectName) {
  GraphicsDepthTest(false);
  const std::string name = objectName.size() < 13 ? StateVariableGetString(worldClockState, "player character")
                                                  : objectName.substr(inventoryObjectPrefix);
  AgentInventoryRender(AgentFind(name));
}

// Both arguments are ignored: a single call draws the dialogs of the agents together, not those of
// one object.
void renderDialog(uint8_t, const std::string&) { AgentsRenderDialogs(); }

}  // namespace

// Hands over the source of the room script before the routines that scripts can call are
// registered. The index sequence takes its length from the table, so the two cannot drift apart.
void AgentRoutinesRegister(agentRoomScriptFunc roomScript) {
  AgentsRoomScriptSourceSet(roomScript);
  registerAll(std::make_index_sequence<std::size(agentRoutines)>{});
  ScriptAppObjRenderRegister("AppRenderAgents", renderAgents);
  ScriptAppObjInObjectRegister("AppInObjectAgents", inObjectAgents);
  ScriptAppObjRenderRegister("AppRenderInventory", renderInventory);
  // The spoken lines' bubbles, drawn by the room's render procedure.
  ScriptAppRenderRoutineRegister("AppRenderDialog", renderDialog);
}
