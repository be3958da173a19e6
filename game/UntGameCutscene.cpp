/*
 * Keeps one shared record of the running cut-scene and fast-forwards it when CutsceneSkip is
 * called. Script routines set the active flag, the registered (script, thread) pairs and the skip
 * request in that record. CutsceneSkip then mutes the audio and repeats skipTurn, which finishes
 * what the pairs have started and lets the room script take its next step. The loop ends normally
 * when that script, or a room load, reaches CutsceneEnd and the active flag falls. Display, audio
 * and message work goes through the installed hooks, so those have to be set before a skip can
 * show anything.
 */
#include "UntGameCutscene.h"

#include <vector>

#include "UntAction.h"
#include "UntGameAgents.h"
#include "UntGameDialog.h"
#include "UntGameLayers.h"
#include "UntGameRoom.h"
#include "UntGameWalk.h"
#include "fwkAudio.h"
#include "fwkLog.h"
#include "fwkState.h"
#include "platform.h"

const char* const cutsceneSkipPageFile = "Bin\\Interface\\Game\\Scripts\\CutsceneSkip.vmc";

namespace {

constexpr stateId gameState = 3;
constexpr stateId fatalState = 2;

struct CutsceneData {
  bool active = false;
  bool skipRequested = false;
  bool skipping = false;
  std::vector<cutscenePair> pairs;
  scriptID skipPage = 0;
  cutsceneHooks hooks;
};

CutsceneData cutscene;

// Skip timing uses the system tick count or the hook's clock, not the in-game clock that
// finishPair reads through WorldNow.
uint32_t ticksNow() { return cutscene.hooks.ticks ? cutscene.hooks.ticks() : PlatformTickCount(); }

// Without a pump hook the answer is true, so the skip goes on.
bool pumpMessages() { return cutscene.hooks.pump ? cutscene.hooks.pump() : true; }

// What a skip holds from its start to its end.
struct SkipRun {
  imageData* capture = nullptr;
  modelHandle picture = 0;
  // Set before the picture hook is called, so the overlay is made at most once per skip even if
  // the hook yields no model.
  bool pictureMade = false;
  double soundVolume = 1.0;
  double voiceVolume = 1.0;
};

bool pairOwns(const actionRef& ref, const cutscenePair& pair) {
  return ref.script == pair.script && ref.thread == pair.thread;
}

// Finishes what a registered thread started in the world: its awaited
// actions go, its animations jump to their end, every walk (whoever started
// it) ends at its last point, its lines end and its one-shot sounds are cut.
// Completing a walk may run script code that changes the agent list, so
// agents are taken by index and checked each time.
void finishPair(const cutscenePair& pair) {
  // The thread's awaited actions are dropped before animations and walks are finished.
  ActionsDropThread(pair.script, pair.thread);
  for (int32_t i = 0; i < AgentCount(); ++i) {
    agent* a = AgentGet(i);
    if (!a) break;
    // Only animations started by this pair are skipped, but any walking agent is brought to its
    // last point. An agent takes one branch per call; a walk left over is caught on the next turn
    // of the loop.
    if (a->body->HasFrame() && a->body->AnimateFinishForThread(pair.script, pair.thread)) a->body->AnimateSkip(i);
    else if (a->IsWalking()) AgentWalkFinish(i, "CutsceneSkip");
  }
  // This is a second pass because scales depend on where the walks ended. Agents with an explicit
  // scale keep it, and only lines spoken for this pair are ended.
  const uint32_t now = WorldNow();
  for (int32_t i = 0; i < AgentCount(); ++i) {
    agent* a = AgentGet(i);
    if (!a) break;
    a->body->SetStepTime(now);
    if (!a->scaleExplicit) a->body->SetScale(static_cast<float>(AgentScaleFromRoom(i)));
    if (a->IsTalking() && pairOwns(a->line.sayAction, pair)) AgentLineEnd(i);
  }
  AgentsUpdateOrder();
  ActionSoundsDropThread(pair.script, pair.thread);
}

// One turn of the loop; false when the skip must end early.
bool skipTurn(SkipRun& run, uint32_t deadline) {
  // The list may change under the room script's update; a copy is walked.
  const std::vector<cutscenePair> pairs = cutscene.pairs;
  for (const cutscenePair& pair : pairs) finishPair(pair);

  // Read after the pairs are finished, since completing a walk can run script code.
  scriptID room = RoomScript();
  ScriptUpdate(room);
  ScriptEventSend(room, 3, "AppScriptProcess");
  // A load ends the cut-scene, so the while loop in CutsceneSkip stops after this turn, though the
  // audio and message steps below still run.
  if (!RoomPending().empty()) {
    RoomPendingLoad();
    // The threads that played the cut-scene went with their room.
    CutsceneEnd();
  }
  if (cutscene.hooks.audio) cutscene.hooks.audio();
  if (!pumpMessages()) return false;

  // The signed difference keeps the test right when the 32-bit count wraps: with a deadline of 100
  // and a count of 4294967290 it gives -106, still early. Until the deadline has passed, turns run
  // without drawing.
  if (static_cast<int32_t>(ticksNow() - deadline) <= 0) return true;
  // The page is loaded only when a skip lasts long enough to need it, and is kept for later skips.
  // A failed load raises the fatal state and ends the loop.
  if (!cutscene.skipPage) {
    cutscene.skipPage = ScriptLoad(cutsceneSkipPageFile);
    if (!cutscene.skipPage) {
      LogError("CutsceneSkip - Unable to load cutscene skip script.");
      StateChange(fatalState);
      return false;
    }
  }
  if (!run.pictureMade && run.capture) {
    run.pictureMade = true;
    if (cutscene.hooks.picture) run.picture = cutscene.hooks.picture(run.capture);
  }
  ScriptUpdate(cutscene.skipPage);
  if (cutscene.hooks.render) cutscene.hooks.render(run.picture, cutscene.skipPage);
  return true;
}

// --- routines ------------------------------------------------------------------------

int32_t appBegin(scriptID, threadID) {
  CutsceneBegin();
  return 1;
}

int32_t appEnd(scriptID, threadID) {
  CutsceneEnd();
  return 1;
}

int32_t appRegisterThread(scriptID s, threadID t) {
  CutsceneRegisterThread(s, t);
  return 1;
}

int32_t appSkip(scriptID, threadID) {
  CutsceneRequestSkip();
  return 1;
}

int32_t appSkipping(scriptID s, threadID t) {
  // The answer goes back through the script's parameter 1; the return value is 1 either way.
  ScriptParameterSetBoolean(s, t, 1, CutsceneSkippingThread(s, t));
  return 1;
}

}  // namespace

void CutsceneHooksSet(const cutsceneHooks& hooks) { cutscene.hooks = hooks; }

bool CutsceneActive() { return cutscene.active; }
bool CutsceneSkipRequested() { return cutscene.skipRequested; }
bool CutsceneSkipping() { return cutscene.skipping; }

void CutsceneBegin() { cutscene.active = true; }

void CutsceneEnd() {
  // Clearing this flag is what stops a running skip. The skip request is left as it is.
  cutscene.active = false;
  cutscene.skipping = false;
  cutscene.pairs.clear();
}

void CutsceneRegisterThread(scriptID script, threadID thread) { cutscene.pairs.push_back({script, thread}); }

void CutsceneRequestSkip() { cutscene.skipRequested = true; }

// Outside a skip the answer is false even for a registered pair.
bool CutsceneSkippingThread(scriptID script, threadID thread) {
  if (!cutscene.skipping) return false;
  for (const cutscenePair& pair : cutscene.pairs)
    if (pair.script == script && pair.thread == thread) return true;
  return false;
}

int32_t CutscenePairCount() { return static_cast<int32_t>(cutscene.pairs.size()); }

void CutsceneReset() {
  cutscene.skipRequested = false;
  cutscene.pairs.clear();
}

void CutsceneSkip() {
  if (cutscene.skipping) return;  // a skip runs one at a time
  // Returning here leaves the request standing, so it can still serve a later cut-scene. The
  // request flag itself is not tested in this function.
  if (StateGetCurrent() != gameState || !cutscene.active) return;

  SkipRun run;
  // The capture is taken before the first turn changes the scene.
  if (cutscene.hooks.capture) cutscene.hooks.capture(run.capture);
  cutscene.skipping = true;
  const uint32_t deadline = ticksNow() + cutsceneOverlayDelayMs;
  // The volumes must be read before they are muted, or the restore at the end would bring back
  // silence.
  run.soundVolume = AudioVolumeGetSound();
  run.voiceVolume = AudioVolumeGetVoice();
  AudioVolumeSetSound(0);
  AudioVolumeSetVoice(0);

  while (cutscene.active) {
    if (StateGetPending() == fatalState || StateGetCurrent() == fatalState) break;
    if (RoomScript() <= 0) break;
    if (!skipTurn(run, deadline)) break;
  }

  // Every exit from the loop passes through this cleanup, which is why skipTurn reports failure by
  // its return value and leaves the volumes, capture and picture to be dealt with here.
  cutscene.pairs.clear();
  cutscene.skipRequested = false;
  cutscene.skipping = false;
  AudioVolumeSetSound(run.soundVolume);
  AudioVolumeSetVoice(run.voiceVolume);
  ImageFree(run.capture);
  ModelDelete(run.picture);
}

scriptID CutsceneSkipPage() { return cutscene.skipPage; }

void CutsceneSkipPageUnload() {
  ScriptUnload(cutscene.skipPage);
  // The zero makes the next long skip load the page again.
  cutscene.skipPage = 0;
}

void CutsceneRoutinesRegister() {
  struct Entry {
    const char* name;
    scriptAppRoutine routine;
  };
  const Entry entries[] = {
      {"AppCutsceneBegin", appBegin},
      {"AppCutsceneEnd", appEnd},
      {"AppCutsceneRegisterThread", appRegisterThread},
      {"AppCutsceneSkip", appSkip},
      {"AppCutsceneSkipping", appSkipping},
  };
  for (const Entry& entry : entries) ScriptAppRoutineRegister(entry.name, entry.routine);
  // Hands the dialog unit a way to ask whether a cut-scene is active; its voice-over tracker then
  // starts nothing new while one runs.
  DialogCutsceneQuerySet(CutsceneActive);
}
