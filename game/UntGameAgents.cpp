/*
 * Runs the game's characters from one file-wide record: adds and removes them, places and scales
 * their bodies, times their spoken lines and draws them with their bubbles and inventories.
 * Callers hold an index or a name; both end in AgentGet, whose nullptr for a bad index turns an
 * unknown agent into a no-op or a default result. AgentSay starts a line, AgentUpdate finds that
 * it has run out and AgentLineEnd closes it, with the line's end time as the shared sign that the
 * agent is talking. Removing an agent shifts the later indices, so an index is good only until the
 * next removal.
 */
#include "UntGameAgents.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "UntGameLayers.h"
#include "fwkLog.h"
#include "fwkMath.h"
#include "fwkModel.h"
#include "fwkState.h"
#include "fwkUtilities.h"

namespace {

struct agentWorld {
  // Held by pointer so that an agent stays at the same address when the list grows; only the
  // indices shift.
  std::vector<std::unique_ptr<agent>> list;
  agentRoomScriptFunc roomScript = nullptr;
  agentWalkStepProcedure walkStep = nullptr;
  int32_t cameraOffsetX = 0, cameraOffsetY = 0;  // what new agents take
};

agentWorld agents;

// Moves the body so that it stands at (x, y), held within the limits.
void bodyPlace(agent& a, int64_t x, int64_t y) {
  // The body takes relative moves only, so the target is turned into a difference from where it
  // stands. The 64-bit arguments let callers add two 32-bit numbers without overflow before the
  // clamp.
  const spriteXY at = a.body->GetPosition();
  x = std::clamp<int64_t>(x, -agentCoordinateLimit, agentCoordinateLimit);
  y = std::clamp<int64_t>(y, -agentCoordinateLimit, agentCoordinateLimit);
  a.body->Move(static_cast<int32_t>(x - at.x), static_cast<int32_t>(y - at.y));
}

// AgentInventoryAdd writes 1 and AgentInventoryDelete writes 0, so the variable tells that the
// item is held, not by whom. AgentInventoryGiveAll can therefore leave it alone.
void locationSet(const std::string& item, int32_t value) {
  StateVariableSetInteger(worldClockState, item + " location", value);
}

bool voicePlaying(const agent& a) { return a.line.voice > 0 && AudioGetStatus(a.line.voice) == audioStatusPlaying; }

// Setting the handle to 0 makes a second call harmless; AgentSay, AgentLineEnd and AgentRemove all
// come through here.
void voiceClose(agent& a) {
  if (a.line.voice > 0) AudioClose(a.line.voice);
  a.line.voice = 0;
}

}  // namespace

int32_t AgentRound(double value) {
  // NaN passes the clamp and rounds to 0.
  return MathRound(std::clamp<double>(value, -agentOffsetLimit, agentOffsetLimit));
}

// --- the list ----------------------------------------------------------------------

int32_t AgentFind(const std::string& name) {
  const std::string key = UtilUpperCase(name);
  for (size_t i = 0; i < agents.list.size(); ++i)
    if (agents.list[i]->name == key) return static_cast<int32_t>(i);
  // AgentGet answers nullptr for -1, so AgentByName can chain the two without a check of its own.
  return -1;
}

agent* AgentGet(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(agents.list.size())) return nullptr;
  return agents.list[static_cast<size_t>(index)].get();
}

agent* AgentByName(const std::string& name) { return AgentGet(AgentFind(name)); }

int32_t AgentCount() { return static_cast<int32_t>(agents.list.size()); }

// Names are compared in upper case, so adding "Bob" after "BOB" gives -1 and changes nothing.
int32_t AgentAdd(const std::string& name) {
  if (AgentFind(name) >= 0) return -1;
  auto a = std::make_unique<agent>();
  a->name = UtilUpperCase(name);
  a->body = std::make_unique<TSpriteBody>(WorldDisplay());
  // The body's own movement goes through the wrapping move; the owner number is used as a list
  // index and the wrapped result is dropped.
  a->body->SetMover([](int32_t owner, int32_t dx, int32_t dy) { AgentMoveByWrapped(owner, dx, dy); });
  a->bubbleScreenX = agents.cameraOffsetX;
  a->bubbleScreenY = agents.cameraOffsetY;
  agents.list.push_back(std::move(a));
  return static_cast<int32_t>(agents.list.size()) - 1;
}

void AgentRemove(int32_t index) {
  agent* a = AgentGet(index);
  if (!a) return;
  // Whatever waits on the agent is released: its line completes, its walk
  // actions go.
  ActionComplete(a->line.sayAction);
  // Needs the agent's name, so it must run before the erase below frees the record.
  ActionsDropWalks(a->name);
  a->body.reset();
  voiceClose(*a);
  // From the last item down, so that each erase leaves the indices still to come unchanged. Going
  // through AgentInventoryDelete also sets each item's location variable to 0.
  for (int32_t i = static_cast<int32_t>(a->inventory.size()) - 1; i >= 0; --i) AgentInventoryDelete(*a, i);
  ModelDelete(a->highlight);
  BubbleFree(a->line.bubble);
  agents.list.erase(agents.list.begin() + index);
}

void AgentsClear() {
  // Last first, so no remaining agent changes its index during the loop.
  for (int32_t i = AgentCount() - 1; i >= 0; --i) AgentRemove(i);
}

void AgentsRoomScriptSourceSet(agentRoomScriptFunc source) { agents.roomScript = source; }

// --- body, place, depth and scale --------------------------------------------------

bool AgentAnimate(scriptID script, threadID thread, const std::string& name, bool persist,
                  const std::string& file) {
  int32_t index = AgentFind(name);
  agent* a = AgentGet(index);
  if (!a) return false;
  if (!a->body->Animate(file, persist, script, thread, a->name)) return false;
  AgentUpdate(index);
  return true;
}

void AgentAudioFilterLowPass(const std::string& name, int32_t gainPercent, int32_t gainHFPercent) {
  agent* a = AgentByName(name);
  if (!a) return;
  // The gains are kept on the agent as fractions (50 percent becomes 0.5), because AgentSay
  // applies them to each voice it opens later; a voice already open gets them at once below.
  a->voiceFilterOn = true;
  a->filterGain = gainPercent / 100.0;
  a->filterGainHF = gainHFPercent / 100.0;
  if (a->line.voice > 0) AudioLowPassSet(a->line.voice, a->filterGain, a->filterGainHF);
}

void AgentAudioFilterNone(const std::string& name) {
  agent* a = AgentByName(name);
  if (!a) return;
  a->voiceFilterOn = false;
  a->filterGain = a->filterGainHF = 1.0;
  if (a->line.voice > 0) AudioLowPassClear(a->line.voice);
}

double AgentScaleFromRoom(int32_t index) {
  agent* a = AgentGet(index);
  if (!a) return 1.0;
  const roomScaleLines& s = RoomScaleLines();
  // Equal lines would divide by zero in the formula below.
  if (s.y1 == s.y2) return s.percent2 / 100.0;
  const double y = a->body->GetPosition().y;
  // A straight line through (y2, percent2) and (y1, percent1). With y1 = 200 at 50 percent and y2
  // = 600 at 100 percent, y = 400 gives 1.0 + (-200) x (-0.5) / (-400) = 0.75. Nothing stops at
  // the lines: y = 800 gives 1.25.
  return s.percent2 / 100.0 + (y - s.y2) * ((double(s.percent1) - s.percent2) / 100.0) / (double(s.y1) - s.y2);
}

uint8_t AgentGetDepth(const agent& a) {
  // The cast wraps: a depth of 20 gives 12, a depth of 3 gives -5, which becomes 251.
  if (a.depthExplicit) return static_cast<uint8_t>(a.depth - 8);
  const spriteXY at = a.body->GetPosition();
  uint32_t color = 0;
  if (RoomMapColorAt(RoomDepthMap(), at.x, at.y, color)) return static_cast<uint8_t>((color & 0xFFu) - 8u);
  return 255;
}

float AgentDepthZ(const agent& a) {
  const uint8_t depth = AgentGetDepth(a);
  return depth == 255 ? -5.0f : -static_cast<float>(depth);
}

uint32_t AgentTint(const agent& a) {
  if (a.colorExplicit) return a.color;
  const spriteXY at = a.body->GetPosition();
  uint32_t color = 0;
  if (RoomMapColorAt(RoomLightMap(), at.x, at.y, color)) return color;
  return 0xFFFFFFu;
}

void AgentMoveBy(int32_t index, int32_t dx, int32_t dy) {
  agent* a = AgentGet(index);
  if (!a) return;
  const spriteXY at = a->body->GetPosition();
  bodyPlace(*a, int64_t(at.x) + dx, int64_t(at.y) + dy);
}

void AgentMoveTo(int32_t index, int64_t x, int64_t y) {
  if (agent* a = AgentGet(index)) bodyPlace(*a, x, y);
}

void AgentScaleSet(agent& a, double scale) {
  // NaN is the one value unequal to itself; std::clamp would let it through to the body.
  if (!(scale == scale)) scale = 1.0;
  a.body->SetScale(static_cast<float>(std::clamp(scale, -agentScaleLimit, agentScaleLimit)));
}

bool AgentMoveByWrapped(int32_t index, int32_t dx, int32_t dy) {
  agent* a = AgentGet(index);
  if (!a) return false;
  // Without a walk map (a laid-out path) nothing wraps.
  const int32_t width = RoomPathData().WalkMapWidth();
  // On a map 1000 wide, x = 990 with dx = 20 would reach 1010, so the step becomes -980 and the
  // body lands at 10; x = 5 with dx = -10 gets the step 990 and lands at 995. One width at most is
  // added or taken off, and y never wraps.
  const spriteXY at = a->body->GetPosition();
  int64_t step = dx;
  bool wrapped = false;
  if (width > 0) {
    if (at.x + step < 0) {
      step += width;
      wrapped = true;
    } else if (at.x + step >= width) {
      step -= width;
      wrapped = true;
    }
  }
  bodyPlace(*a, at.x + step, int64_t(at.y) + dy);
  return wrapped;
}

void AgentSetDialogCameraOffset(int32_t index, int32_t x, int32_t y) {
  if (agent* a = AgentGet(index)) {
    a->bubbleScreenX = x;
    a->bubbleScreenY = y;
  }
}

void AgentSetDialogOffset(int32_t index, int32_t x, int32_t y) {
  if (agent* a = AgentGet(index)) {
    a->bubbleAnchorX = x;
    a->bubbleAnchorY = y;
  }
}

bool AgentBubbleAnchorGet(int32_t index, int32_t& x, int32_t& y) {
  agent* a = AgentGet(index);
  if (!a) return false;
  // The same anchor formula as in AgentSay, but worked out from the body's present place, scale
  // and facing, while AgentSay does it once as the line starts.
  const spriteXY at = a->body->GetPosition();
  const double s = a->body->GetScale();
  const double ax = a->body->FacesLeft() ? -double(a->bubbleAnchorX) : double(a->bubbleAnchorX);
  x = at.x + AgentRound(s * ax);
  y = at.y + AgentRound(s * a->bubbleAnchorY);
  return true;
}

void AgentsDialogCameraOffsetSetAll(int32_t x, int32_t y) {
  // Kept for agents added later; the loop then overwrites the offset of every existing agent, even
  // one set singly through AgentSetDialogCameraOffset.
  agents.cameraOffsetX = x;
  agents.cameraOffsetY = y;
  for (auto& a : agents.list) {
    a->bubbleScreenX = x;
    a->bubbleScreenY = y;
  }
}

void AgentDialogCameraOffsetDefaultGet(int32_t& x, int32_t& y) {
  x = agents.cameraOffsetX;
  y = agents.cameraOffsetY;
}

// --- lines -------------------------------------------------------------------------

void AgentSay(scriptID script, threadID thread, const std::string& name, const std::string& voiceFile,
              const std::string& text, const std::string& lipText, int32_t kind, bool tailVisible,
              int32_t maximumWidth, bool lipSync) {
  // The say action before is completed even when the new bubble then fails to build; in that case
  // the old line goes on with its bubble, voice and times, and no new action is added.
  agent* a = AgentByName(name);
  if (!a) return;
  // 2. A thread waiting on the line before is released.
  ActionComplete(a->line.sayAction);
  // 3. The layout and mesh, made aside so that a failure leaves the line before alone.
  dialogBubble bubble;
  if (!BubbleBuildCalc(text, kind, tailVisible, maximumWidth, bubble) || !BubbleBuildModel(bubble)) {
    BubbleFree(bubble);
    return;
  }
  BubbleFree(a->line.bubble);
  a->line.bubble = std::move(bubble);
  dialogBubble& b = a->line.bubble;
  // 4. The voice before goes; the lip text.
  voiceClose(*a);
  a->line.lipText = UtilUpperCase(lipText.empty() ? text : lipText);
  a->line.lipSync = lipSync;
  // 5. Times.
  a->line.start = WorldNow();
  // A first estimate from the lip text; step 8 replaces it when a voice opens and its length is
  // known.
  a->line.end = a->line.start + static_cast<uint32_t>(DialogDurationCalc(a->line.lipText));
  // 6. Placement above the anchor.
  const bubbleType* type = BubbleTypeGet(kind);
  const int32_t pw = type ? type->pieceWidth : 0, ph = type ? type->pieceHeight : 0;
  const spriteXY at = a->body->GetPosition();
  const double s = a->body->GetScale();
  const bool left = a->body->FacesLeft();
  const double ax = left ? -double(a->bubbleAnchorX) : double(a->bubbleAnchorX);
  // Centres the bubble on the anchor and lifts it by its own height plus one piece. For a body at
  // (400, 500), scale 0.5, anchor (10, -200), a 200 x 60 bubble and 20-high pieces: x = 400 + 5 -
  // 100 = 305, y = 500 - 100 - 60 - 20 = 320. Facing left, x is 295.
  b.x = at.x + AgentRound(s * ax) - b.width / 2;
  b.y = at.y + AgentRound(s * a->bubbleAnchorY) - b.height - ph;
  // 7. The tail points back at the speaker.
  int32_t tailX = 0;
  if (!left) {
    b.tailTexture = type ? type->textures[bubbleTailPointLeft] : 0;
    tailX = b.width / 2 + pw;
    // Keeps the tail clear of the right edge piece. With 20-wide pieces, a width of 200 leaves the
    // tail at 120, while a width of 80 would put it at 60 and is held at 40.
    if (tailX + pw >= b.width - pw) tailX = b.width - 2 * pw;
  } else {
    b.tailTexture = type ? type->textures[bubbleTailPointRight] : 0;
    tailX = b.width / 2 - 2 * pw;
    // The mirrored limit at the left edge: a width of 200 gives 60, a width of 80 gives 0 and is
    // held at 20.
    if (tailX < pw) tailX = pw;
  }
  b.tailX = tailX;
  if (tailVisible) BubbleQuadAdd(b.model, b.tailX, b.tailY, pw, 2 * ph, 1, 1, b.tailTexture, true);
  // 8. The voice, whose length wins over the text's.
  if (!voiceFile.empty() && AudioVolumeGetVoice() > 0) {
    soundId voice = AudioOpen(voiceFile, soundCategoryVoice, false, 1);
    if (voice > 0) {
      a->line.voice = voice;
      if (a->voiceFilterOn) AudioLowPassSet(voice, a->filterGain, a->filterGainHF);
      AudioPlay(voice);
      const int32_t ms = AudioFileGetMS(voiceFile);
      if (ms > 0) a->line.end = a->line.start + static_cast<uint32_t>(ms);
    }
  }
  // 9. The action the calling thread may wait on.
  ActionAdd(script, thread, a->name, a->line.sayAction, "", actionKindSay);
  a->body->SetTalking(a->line.lipSync);
}

void AgentLineEnd(int32_t index) {
  agent* a = AgentGet(index);
  if (!a) return;
  // The bubble is not freed here: end 0 already keeps AgentRenderDialog from drawing it, and the
  // next AgentSay or AgentRemove frees it.
  a->line.end = 0;
  ActionComplete(a->line.sayAction);
  voiceClose(*a);
  a->body->SetTalking(false);
}

void AgentsDialogAdvance() {
  const uint32_t now = WorldNow();
  for (auto& a : agents.list) {
    // Without this test a finished line would get a new end time and count as spoken again.
    if (a->line.end == 0) continue;
    a->line.end = now;
    // Stopped, not closed: AgentUpdate waits until the voice no longer plays, then AgentLineEnd
    // closes it and completes the say action.
    if (a->line.voice > 0) AudioStop(a->line.voice);
  }
}

bool AgentIsTalking(int32_t index) {
  agent* a = AgentGet(index);
  return a && a->IsTalking();
}

// --- the frame ---------------------------------------------------------------------

void AgentWalkStepSet(agentWalkStepProcedure step) { agents.walkStep = step; }

void AgentUpdate(int32_t index) {
  agent* a = AgentGet(index);
  if (!a) return;
  TSpriteBody& body = *a->body;
  body.Update(index);
  // The walk step comes before the scale, so that the scale is taken at the y the agent has just
  // reached. An action animation holds walking back.
  if (body.GetState() != spriteStateAction && agents.walkStep) agents.walkStep(index);
  if (!a->scaleExplicit) AgentScaleSet(*a, AgentScaleFromRoom(index));
  const uint32_t now = WorldNow();
  dialog& line = a->line;
  // Both conditions must hold: a voice that outlasts the end time keeps the line open, and a voice
  // that finishes early leaves it open until the time has passed.
  if (line.end != 0 && line.end < now && !voicePlaying(*a)) AgentLineEnd(index);
  // Also catches a line that ended just above, since line refers to the agent's own record; the
  // mouth goes back to frame 0.
  if (line.end == 0 || !line.lipSync) {
    body.SetTalkFrame(0);
    return;
  }
  if (line.end >= now || voicePlaying(*a)) {
    const int64_t length = static_cast<int64_t>(line.lipText.size());
    // Held at the end time, so a voice that runs over does not push the position past the text.
    const uint32_t t = std::min(now, line.end);
    const uint32_t span = line.end - line.start;
    const uint32_t gone = t - line.start;
    // Spreads the characters evenly over the line's time, counting from 1. With 11 characters and
    // 500 of 1000 ms gone, p = 1 + 10 x 500 / 1000 = 6, the sixth character. At the full time p
    // equals the length and the test below skips it, as it does for an empty text. A span of 0
    // would divide by zero and gives 1 instead.
    const int64_t p = span == 0 ? 1 : 1 + (length - 1) * static_cast<int64_t>(gone) / static_cast<int64_t>(span);
    if (p >= 1 && p < length) body.LipSync(line.lipText[static_cast<size_t>(p - 1)]);
  }
}

void AgentsUpdateAll() {
  for (int32_t i = 0; i < AgentCount(); ++i) AgentUpdate(i);
}

void AgentsUpdateOrder() {
  const scriptID room = agents.roomScript ? agents.roomScript() : 0;
  for (auto& a : agents.list) {
    if (!a->body->HasFrame()) continue;
    const spriteXY at = a->body->GetPosition();
    uint32_t color = 0;
    // An agent off the depth map keeps its last key and sends nothing, even with an explicit
    // depth.
    if (!RoomMapColorAt(RoomDepthMap(), at.x, at.y, color)) continue;
    // The raw depth value, without the 8 that AgentGetDepth takes off.
    const int64_t c = a->depthExplicit ? a->depth : (color & 0xFFu);
    // One depth step outweighs 10000 units of y: y = 300 at depth 250 gives 300 + 50000 + 1 =
    // 50301, at depth 251 only 40301.
    const int64_t key = at.y + (255 - c) * 10000 + 1;
    const int32_t key32 = MathSaturate(key);
    if (key32 == a->orderKey) continue;
    // Stored even without a room script, so a script set later hears only of changes from then on.
    a->orderKey = key32;
    if (room) ScriptEventSend(room, agentOrderEvent, a->name);
  }
}

void AgentsStepTimeReset() {
  const uint32_t now = WorldNow();
  for (auto& a : agents.list) a->body->SetStepTime(now);
}

void AgentsColorReset() {
  for (auto& a : agents.list) {
    a->color = 0xFFFFFFu;
    a->colorExplicit = false;
  }
}

void AgentsRoomScaleApply() {
  for (int32_t i = 0; i < AgentCount(); ++i) {
    agent& a = *agents.list[static_cast<size_t>(i)];
    a.scaleExplicit = false;
    AgentScaleSet(a, AgentScaleFromRoom(i));
    // Forgetting the key makes the next AgentsUpdateOrder report the agent again, even if it has
    // not moved.
    a.orderKey = 0;
  }
}

void AgentRender(int32_t index) {
  agent* a = AgentGet(index);
  if (!a) return;
  const spriteXY at = a->body->GetPosition();
  const uint32_t tint = AgentTint(*a);
  a->body->Render(static_cast<float>(at.x), static_cast<float>(at.y), AgentDepthZ(*a),
                  static_cast<uint8_t>(tint & 0xFFu), static_cast<uint8_t>((tint >> 8) & 0xFFu),
                  static_cast<uint8_t>((tint >> 16) & 0xFFu), a->alpha);
}

void AgentRenderDialog(int32_t index) {
  agent* a = AgentGet(index);
  if (!a || a->line.end == 0) return;
  // Subtitles give way only to a voice that can be heard.
  if (!WorldShowBubbles() && AudioVolumeGetVoice() > 0 && a->line.voice > 0) return;
  BubbleRender(a->line.bubble, a->bubbleScreenX, a->bubbleScreenY, a->line.bubble.model);
}

void AgentsRenderDialogs() {
  for (int32_t i = 0; i < AgentCount(); ++i) AgentRenderDialog(i);
}

// --- inventory ---------------------------------------------------------------------

int32_t AgentInventoryFind(const agent& a, const std::string& item) {
  const std::string key = UtilUpperCase(item);
  for (size_t i = 0; i < a.inventory.size(); ++i)
    if (a.inventory[i].name == key) return static_cast<int32_t>(i);
  return -1;
}

void AgentInventoryAdd(const std::string& name, const std::string& item, const std::string& imageFile) {
  agent* a = AgentByName(name);
  if (!a) return;
  const int32_t index = AgentInventoryFind(*a, item);
  inventoryItem* entry = nullptr;
  if (index >= 0) {
    entry = &a->inventory[static_cast<size_t>(index)];
    // A known item keeps its place in the row; its old image is freed before the handle is
    // overwritten.
    ModelDelete(entry->model);
  } else {
    a->inventory.push_back(inventoryItem{UtilUpperCase(item), "", 0});
    // Taken after the push, which may move the whole vector.
    entry = &a->inventory.back();
  }
  entry->imageFile = imageFile;
  entry->model = ModelOpen(WorldDisplay(), imageFile);
  locationSet(item, 1);
}

void AgentInventoryDelete(agent& a, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(a.inventory.size())) return;
  inventoryItem& item = a.inventory[static_cast<size_t>(index)];
  // Must precede the erase, because item refers into the vector.
  locationSet(item.name, 0);
  ModelDelete(item.model);
  a.inventory.erase(a.inventory.begin() + index);
  // The selection follows its item: with 3 selected, deleting 1 makes it 2, and deleting 3 itself
  // leaves none. An index outside the row, such as the -1 of a failed AgentInventoryFind, has
  // already returned above.
  if (a.selected == index) a.selected = -1;
  else if (index < a.selected) --a.selected;
}

void AgentInventoryRemove(const std::string& name, const std::string& item) {
  agent* a = AgentByName(name);
  if (a) AgentInventoryDelete(*a, AgentInventoryFind(*a, item));
}

void AgentInventoryGiveAll(const std::string& from, const std::string& to) {
  agent* source = AgentByName(from);
  agent* target = AgentByName(to);
  // Giving to oneself must stop here, since the loop would push into the very vector it walks.
  if (!source || !target || source == target) return;
  for (inventoryItem& item : source->inventory) target->inventory.push_back(std::move(item));
  // The image handles now belong to the target, so they are not deleted here. Items were added at
  // the target's end, which leaves its own selection right.
  source->inventory.clear();
  // The emptied source selects nothing, so no stale index outlives its items.
  source->selected = -1;
}

void AgentInventorySelect(const std::string& name, int32_t index) {
  agent* a = AgentByName(name);
  if (!a) return;
  // An index outside the row clears the selection rather than keeping the old one.
  a->selected = index < 0 || index >= static_cast<int32_t>(a->inventory.size()) ? -1 : index;
}

void AgentInventorySetHighlight(const std::string& name, const std::string& imageFile) {
  agent* a = AgentByName(name);
  if (!a) return;
  ModelDelete(a->highlight);
  a->highlight = ModelOpen(WorldDisplay(), imageFile);
}

void AgentInventoryRender(int32_t index) {
  agent* a = AgentGet(index);
  if (!a) return;
  for (size_t i = 0; i < a->inventory.size(); ++i) {
    // Item 2 stands at x = 51 + 2 x 110 = 271.
    const float x = static_cast<float>(agentInventoryLeft + agentInventoryStep * static_cast<int64_t>(i));
    const float y = static_cast<float>(agentInventoryTop);
    // The highlight is rendered before the item at the same place and z, and also when the
    // selected item has no image.
    if (static_cast<int32_t>(i) == a->selected && a->highlight) {
      ModelSetPosition(a->highlight, x, y, -5);
      ModelRender(a->highlight);
    }
    inventoryItem& item = a->inventory[i];
    if (!item.model) continue;
    ModelSetPosition(item.model, x, y, -5);
    ModelRender(item.model);
  }
}
