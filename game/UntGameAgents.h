// UntGameAgents: the characters of the game world.
//
// An agent is a named record in one global list, kept in creation order and
// searched by upper-cased name (the first exact match wins). It owns a sprite
// body, the path it walks, the line it is speaking (voice, lip text, times,
// bubble, the say action a script thread may wait for), its tint, depth,
// scale, bubble offsets and an inventory of items with their images. Agents
// outlive rooms; only the game-state clear removes them.
//
// Every frame of the in-game state the states call AgentsUpdateAll (each
// agent's AgentUpdate in list order: body, walk step, room scale, end of the
// line, mouth) and then AgentsUpdateOrder, which gives every agent standing
// inside the room's depth map the order key y + (255 - c) x 10000 + 1 and
// tells the room script (event 6, the agent's name) when the key changed.
// The walk step itself lives in UntGameWalk, above this unit: it installs it
// here through AgentWalkStepSet, so that walking is tested with agents and
// agents without walking.
//
// The depth of an agent is a byte that wraps: the explicit depth or the depth
// map's value under the feet, less 8; 255 (drawn at z -5) without either.
// Tints come from the explicit colour, else the light map under the feet,
// else white. A line ends when its end time has passed and its voice is no
// longer playing; every way a line ends completes its say action, so no
// thread waits for ever. Indexed uses of an inventory selection are checked
// against the item count.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UntAction.h"
#include "UntGameBubbles.h"
#include "UntSprite.h"
#include "fwkAudio.h"
#include "fwkPath.h"

// The line an agent is speaking.
struct dialog {
  soundId voice = 0;  // 0: none
  bool lipSync = true;
  std::string lipText;  // upper case
  uint32_t start = 0;
  uint32_t end = 0;  // 0: not talking
  dialogBubble bubble;
  actionRef sayAction;
};

struct inventoryItem {
  std::string name;  // upper case
  std::string imageFile;
  modelHandle model = 0;
};

// The listener event sent to the room script when an agent's order key changes.
constexpr int32_t agentOrderEvent = 6;
// Where the inventory row is drawn: item i at (51 + 110 i, 640).
constexpr int32_t agentInventoryLeft = 51;
constexpr int32_t agentInventoryStep = 110;
constexpr int32_t agentInventoryTop = 640;

struct agent {
  std::string name;  // upper case
  uint32_t color = 0xFFFFFFu;  // red in the low byte
  bool colorExplicit = false;
  uint8_t alpha = 255;
  uint8_t depth = 0;
  bool depthExplicit = false;
  int32_t orderKey = 0;
  bool scaleExplicit = false;
  std::unique_ptr<TSpriteBody> body;
  pathPoints walkPath;
  int32_t nextPoint = 0;  // walking while below the path length
  actionRef walkAction;
  bool voiceFilterOn = false;
  double filterGain = 1.0;
  double filterGainHF = 1.0;
  dialog line;
  int32_t bubbleScreenX = 0, bubbleScreenY = 0;  // added when the bubble is drawn
  int32_t bubbleAnchorX = 0, bubbleAnchorY = 0;  // unscaled, from the body position
  std::vector<inventoryItem> inventory;
  modelHandle highlight = 0;
  int32_t selected = -1;
  int32_t inventoryFirst = 0;

  bool IsWalking() const { return nextPoint < static_cast<int32_t>(walkPath.size()); }
  bool IsTalking() const { return line.end != 0; }
};

// Agent positions are held within +-agentCoordinateLimit and rounded offsets
// within +-agentOffsetLimit, so that sums and differences of them never
// overflow whatever a script or a sheet asks for; scales handed to bodies
// are held within +-agentScaleLimit.
constexpr int32_t agentCoordinateLimit = 1 << 28;
constexpr int32_t agentOffsetLimit = 1 << 30;
constexpr double agentScaleLimit = 100.0;
// Rounds to nearest, ties to even, held within +-agentOffsetLimit.
int32_t AgentRound(double value);

// --- the list ----------------------------------------------------------------------

// The index of the upper-cased name, -1 for none.
int32_t AgentFind(const std::string& name);
// The agent at the index, nullptr outside the list.
agent* AgentGet(int32_t index);
// The agent of that name, nullptr for none.
agent* AgentByName(const std::string& name);
int32_t AgentCount();
// -1 when the name exists; otherwise the index of a new agent with a body on
// the game display.
int32_t AgentAdd(const std::string& name);
// Frees the agent and everything it holds; later agents move down.
void AgentRemove(int32_t index);
// Every agent removed, last first (the game state is cleared).
void AgentsClear();

// The room script that receives event 6; 0 for none.
using agentRoomScriptFunc = scriptID (*)();
void AgentsRoomScriptSourceSet(agentRoomScriptFunc source);

// --- body, place, depth and scale --------------------------------------------------

// Plays the sheet as an action animation; when the body takes it the agent is
// updated at once so the first frame is placed this frame.
bool AgentAnimate(scriptID script, threadID thread, const std::string& name, bool persist,
                  const std::string& file);
void AgentAudioFilterLowPass(const std::string& name, int32_t gainPercent, int32_t gainHFPercent);
void AgentAudioFilterNone(const std::string& name);
// The scale the room's scale lines give at the body's y (1.0 outside the list).
double AgentScaleFromRoom(int32_t index);
// The drawing depth: a byte that wraps (explicit or mapped value less 8), 255
// when neither applies.
uint8_t AgentGetDepth(const agent& a);
// The z the agent is drawn at: -5 for depth 255, else minus the depth.
float AgentDepthZ(const agent& a);
// The colour the agent is tinted with (red in the low byte).
uint32_t AgentTint(const agent& a);
void AgentMoveBy(int32_t index, int32_t dx, int32_t dy);
// Moves the body to (x, y) by the difference (no wrapping).
void AgentMoveTo(int32_t index, int64_t x, int64_t y);
// Hands the body a scale (held within the limit).
void AgentScaleSet(agent& a, double scale);
// Moves the wrap way round the walk map's width; true when the move wrapped.
bool AgentMoveByWrapped(int32_t index, int32_t dx, int32_t dy);
void AgentSetDialogCameraOffset(int32_t index, int32_t x, int32_t y);
void AgentSetDialogOffset(int32_t index, int32_t x, int32_t y);
// Where the agent's bubble hangs: the body position plus the anchor offset
// scaled with the body (x negated when it faces left). False outside the list.
bool AgentBubbleAnchorGet(int32_t index, int32_t& x, int32_t& y);
// The default bubble screen offset that new agents take, and every existing
// agent's offset ("AppDialogSetOffset").
void AgentsDialogCameraOffsetSetAll(int32_t x, int32_t y);
void AgentDialogCameraOffsetDefaultGet(int32_t& x, int32_t& y);

// --- lines -------------------------------------------------------------------------

void AgentSay(scriptID script, threadID thread, const std::string& name, const std::string& voiceFile,
              const std::string& text, const std::string& lipText, int32_t bubbleType, bool tailVisible,
              int32_t maximumWidth, bool lipSync);
// Ends the line at once: end 0, say action completed, voice closed, talking off.
void AgentLineEnd(int32_t index);
// Every line being spoken ends at the next update: end := now, voice stopped.
void AgentsDialogAdvance();
bool AgentIsTalking(int32_t index);

// --- the frame ---------------------------------------------------------------------

// The walk step the walking unit installs (nothing until it does).
using agentWalkStepProcedure = void (*)(int32_t index);
void AgentWalkStepSet(agentWalkStepProcedure step);
void AgentUpdate(int32_t index);
// AgentUpdate for every agent in list order.
void AgentsUpdateAll();
// The draw-order keys and event 6 (after the updates, and while skipping).
void AgentsUpdateOrder();
// Every body's step time := the in-game clock (the in-game state is entered).
void AgentsStepTimeReset();
// Every agent white and not explicit (a room is loaded; walks stop in UntGameWalk).
void AgentsColorReset();
// Scale lines changed: every agent follows the room scale, order keys 0.
void AgentsRoomScaleApply();
void AgentRender(int32_t index);
// The bubble of the current line, unless a heard voice replaces it.
void AgentRenderDialog(int32_t index);
// AgentRenderDialog for every agent in list order ("AppRenderDialog").
void AgentsRenderDialogs();

// --- inventory ---------------------------------------------------------------------

int32_t AgentInventoryFind(const agent& a, const std::string& item);
void AgentInventoryAdd(const std::string& name, const std::string& item, const std::string& imageFile);
void AgentInventoryDelete(agent& a, int32_t index);
void AgentInventoryRemove(const std::string& name, const std::string& item);
// Moves every item of one agent to the end of another's; the source's
// selection becomes none.
void AgentInventoryGiveAll(const std::string& from, const std::string& to);
void AgentInventorySelect(const std::string& name, int32_t index);
void AgentInventorySetHighlight(const std::string& name, const std::string& imageFile);
void AgentInventoryRender(int32_t index);
