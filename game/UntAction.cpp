/*
 * Keeps two shared lists: groups of awaited actions keyed by script and thread, and rows of open
 * sounds. A waiting sound links them, because its row carries the actionRef that soundRowFinish
 * completes once the sound has stopped. Script routines start, query and stop sounds, and
 * ActionSoundsPump has to run regularly, or ended sounds stay open and their threads keep waiting.
 * Dropping or clearing on one list leaves the other alone, so cutting off a thread completely
 * takes one call for its actions and one for its sounds.
 */
#include "UntAction.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "fwkLog.h"
#include "fwkMath.h"

namespace {

struct actionData {
  int32_t id = 0;
  std::string name;
  int32_t kind = 0;
  std::string listener;
};

// Script and thread together are the key: ActionAdd makes a group only when ActionsFindThread
// finds none, so a pair has at most one.
struct stackData {
  scriptID script = 0;
  threadID thread = 0;
  std::vector<actionData> actions;
};

struct sfxData {
  soundId sound = -1;
  actionRef ref;  // id -1 when nothing waits
};

std::vector<stackData> groups;
// The id the next action will get. It starts above 0 because an actionRef with id 0 names no
// action.
int32_t counter = 1;
std::vector<sfxData> sounds;
actionRoomScriptFunc roomScriptSource = nullptr;

constexpr int32_t kNothingWaits = -1;
const char* const kSoundName = "SFX";
// Ratings of game sounds: a sound that ends, and a loop.
constexpr int32_t kRatingOnce = 3;
// Also the mark by which ActionSoundsDropThread recognises a loop, so the two ratings must stay
// different.
constexpr int32_t kRatingLoop = 4;

void soundRowAdd(soundId sound, int32_t id, scriptID script, threadID thread) {
  // Script and thread are stored even when nothing waits, since ActionSoundsDropThread picks rows
  // by them.
  sounds.push_back({sound, {id, script, thread}});
}

// Completes the row's action (a row with id -1 completes nothing) and closes
// its sound.
void soundRowFinish(sfxData& row) {
  // ActionComplete looks the id up again, so an action already dropped with its thread is passed
  // over and the sound is still closed.
  if (row.ref.id != kNothingWaits) ActionComplete(row.ref);
  AudioClose(row.sound);
}

// --- routines ----------------------------------------------------------------------

int32_t appActionsDone(scriptID s, threadID t) {
  // The answer covers the calling thread alone; actions of other threads of the same script do not
  // hold it up.
  ScriptParameterSetBoolean(s, t, 1, ActionsDone(s, t));
  return 1;
}

int32_t appSoundPlay(scriptID s, threadID t) {
  std::string file = ScriptParameterGetString(s, t, 1);
  bool loop = ScriptParameterGetBoolean(s, t, 2);
  soundId sound = AudioOpen(file, soundCategorySound, loop, loop ? kRatingLoop : kRatingOnce);
  // Without a handle above 0 there is neither a row nor an action, so the thread never waits for a
  // sound that did not open. The result still goes back in parameter 3.
  if (sound > 0) {
    AudioPlay(sound);
    if (loop) {
      soundRowAdd(sound, kNothingWaits, s, t);
    } else {
      actionRef ref;
      // The action comes before the row, because the row needs the id that ActionAdd writes into
      // ref.
      ActionAdd(s, t, kSoundName, ref, "", actionKindSound);
      soundRowAdd(sound, ref.id, s, t);
    }
  }
  ScriptParameterSetInteger(s, t, 3, sound);
  return 1;
}

int32_t appSoundPlayNoWait(scriptID s, threadID t) {
  ScriptParameterSetInteger(s, t, 2, SoundPlayNoWait(ScriptParameterGetString(s, t, 1), s, t));
  return 1;
}

int32_t appSoundPlayNoWaitLoop(scriptID s, threadID t) {
  soundId sound = AudioOpen(ScriptParameterGetString(s, t, 1), soundCategorySound, true, kRatingLoop);
  if (sound > 0) {
    AudioPlay(sound);
    soundRowAdd(sound, kNothingWaits, s, t);
  }
  ScriptParameterSetInteger(s, t, 2, sound);
  return 1;
}

int32_t appSoundStop(scriptID s, threadID t) {
  soundId sound = ScriptParameterGetInteger(s, t, 1);
  // Rows are taken out before they complete: completing raises no script code
  // for sounds, but the list is never walked while it changes.
  std::vector<sfxData> stopped;
  // Rows to keep move to the front in play order, the others behind split. With sounds 5, 7, 5, 9
  // and a request for 5, the list keeps 7, 9 and both rows of 5 are finished.
  auto split = std::stable_partition(sounds.begin(), sounds.end(),
                                     [sound](const sfxData& row) { return row.sound != sound; });
  stopped.assign(split, sounds.end());
  sounds.erase(split, sounds.end());
  for (sfxData& row : stopped) soundRowFinish(row);
  // Parameter 1 is input and output: it becomes 0 even when no row matched.
  ScriptParameterSetInteger(s, t, 1, 0);
  return 1;
}

int32_t appSoundSetVolume(scriptID s, threadID t) {
  soundId sound = ScriptParameterGetInteger(s, t, 1);
  // Only a sound that still has a row is changed. The volume arrives in percent, so 75 is passed
  // on as 0.75.
  for (const sfxData& row : sounds)
    if (row.sound == sound) {
      AudioVolumeSet(sound, ScriptParameterGetInteger(s, t, 2) / 100.0);
      break;
    }
  return 1;
}

int32_t appSoundGetVolume(scriptID s, threadID t) {
  // In double arithmetic 0.29 * 100 comes to just under 29, which plain truncation would turn into
  // 28.
  ScriptParameterSetInteger(s, t, 2, MathRound(AudioVolumeGet(ScriptParameterGetInteger(s, t, 1)) * 100));
  return 1;
}

int32_t appSoundGetStatus(scriptID s, threadID t) {
  ScriptParameterSetInteger(s, t, 2, AudioGetStatus(ScriptParameterGetInteger(s, t, 1)));
  return 1;
}

int32_t appSoundFilterLowPass(scriptID s, threadID t) {
  // Parameters 2 and 3 are whole hundredths, so 50 becomes 0.5. The handle goes to the audio layer
  // without a look at the sound list.
  AudioLowPassSet(ScriptParameterGetInteger(s, t, 1), ScriptParameterGetInteger(s, t, 2) / 100.0,
                  ScriptParameterGetInteger(s, t, 3) / 100.0);
  return 1;
}

int32_t appSoundFilterNone(scriptID s, threadID t) {
  AudioLowPassClear(ScriptParameterGetInteger(s, t, 1));
  return 1;
}

}  // namespace

actionRef ActionEmpty() { return {}; }

void ActionAdd(scriptID script, threadID thread, const std::string& name, actionRef& ref,
               const std::string& listener, int32_t kind) {
  int32_t index = ActionsFindThread(script, thread);
  if (index < 0) {
    // The empty group gets its action just below. It must not stay empty, since ActionsDone takes
    // the mere presence of a group as waiting.
    groups.push_back({script, thread, {}});
    index = static_cast<int32_t>(groups.size()) - 1;
  }
  groups[static_cast<size_t>(index)].actions.push_back({counter, name, kind, listener});
  // The stored action and ref must carry the same id, so counter advances only after both are
  // written.
  ref = {counter, script, thread};
  ++counter;
}

void ActionComplete(actionRef& ref) {
  if (ref.id == 0) return;
  // The search goes by id alone through the groups; ref.script and ref.thread are not consulted,
  // as ids are unique.
  for (auto group = groups.begin(); group != groups.end(); ++group) {
    auto action = std::find_if(group->actions.begin(), group->actions.end(),
                               [&](const actionData& a) { return a.id == ref.id; });
    if (action == group->actions.end()) continue;
    // The listener is copied out first, because erasing the action destroys its string.
    std::string listener = action->kind == actionKindWalk ? action->listener : std::string();
    group->actions.erase(action);
    // This erase invalidates the loop's iterator, so the function must return without another
    // pass.
    if (group->actions.empty()) groups.erase(group);
    // Cleared before the event, so script code run by it cannot complete the same reference twice.
    ref.id = 0;
    // The event runs script code, which may register or complete actions: it
    // comes last, when the lists are consistent again.
    if (!listener.empty() && roomScriptSource) ScriptEventSend(roomScriptSource(), actionWalkEvent, listener);
    return;
  }
}

bool ActionsDone(scriptID script, threadID thread) { return ActionsFindThread(script, thread) < 0; }

int32_t ActionsFindThread(scriptID script, threadID thread) {
  for (size_t i = 0; i < groups.size(); ++i)
    if (groups[i].script == script && groups[i].thread == thread) return static_cast<int32_t>(i);
  return -1;
}

void ActionsClear() { groups.clear(); }

void ActionsDropThread(scriptID script, threadID thread) {
  int32_t index = ActionsFindThread(script, thread);
  // Later groups move down one place, so an index from ActionsFindThread must not be kept across
  // this call.
  if (index >= 0) groups.erase(groups.begin() + index);
}

void ActionsDropWalks(const std::string& agentName) {
  // The name comparison is case-sensitive. Emptied groups are removed in a second pass, so this
  // loop does not erase from the vector it walks.
  for (stackData& group : groups)
    std::erase_if(group.actions,
                  [&](const actionData& a) { return a.kind == actionKindWalk && a.name == agentName; });
  std::erase_if(groups, [](const stackData& group) { return group.actions.empty(); });
}

int32_t ActionsGroupCount() { return static_cast<int32_t>(groups.size()); }

int32_t ActionsCount(scriptID script, threadID thread) {
  int32_t index = ActionsFindThread(script, thread);
  return index < 0 ? 0 : static_cast<int32_t>(groups[static_cast<size_t>(index)].actions.size());
}

int32_t ActionsNextId() { return counter; }

soundId SoundPlayNoWait(const std::string& file, scriptID script, threadID thread) {
  // An empty name returns without a log entry, unlike a failed open.
  if (file.empty()) return -1;
  soundId sound = AudioOpen(file, soundCategorySound, false, kRatingOnce);
  if (sound <= 0) {
    LogError("SoundPlayNoWait - Unable to play sound \"" + file + "\".");
    return sound;
  }
  AudioPlay(sound);
  soundRowAdd(sound, kNothingWaits, script, thread);
  return sound;
}

void ActionSoundsPump() {
  std::vector<sfxData> ended;
  // audioStatusOther is the status that counts as ended; rows with another status stay in play
  // order.
  auto split = std::stable_partition(sounds.begin(), sounds.end(), [](const sfxData& row) {
    return AudioGetStatus(row.sound) != audioStatusOther;
  });
  if (split == sounds.end()) return;
  ended.assign(split, sounds.end());
  sounds.erase(split, sounds.end());
  // The ended rows have left the list before the first completion, so nothing that runs from here
  // can find them there.
  for (sfxData& row : ended) soundRowFinish(row);
}

void ActionSoundsDropThread(scriptID script, threadID thread) {
  std::vector<sfxData> cut;
  auto split = std::stable_partition(sounds.begin(), sounds.end(), [&](const sfxData& row) {
    // The row does not record whether its sound loops, so the rating is read back from the audio
    // layer.
    return row.ref.script != script || row.ref.thread != thread || AudioGetRatingValue(row.sound) == kRatingLoop;
  });
  cut.assign(split, sounds.end());
  sounds.erase(split, sounds.end());
  // Closed directly instead of through soundRowFinish, so an action registered for such a sound
  // stays until ActionsDropThread or ActionsClear removes it.
  for (sfxData& row : cut) AudioClose(row.sound);
}

void ActionSoundsClear() {
  for (sfxData& row : sounds) AudioClose(row.sound);
  sounds.clear();
}

int32_t ActionSoundsCount() { return static_cast<int32_t>(sounds.size()); }

void ActionRoutinesRegister(actionRoomScriptFunc roomScript) {
  // Null is accepted: ActionComplete tests the pointer and then raises no event.
  roomScriptSource = roomScript;
  struct Entry {
    const char* name;
    scriptAppRoutine routine;
  };
  const Entry entries[] = {
      {"AppActionsDone", appActionsDone},
      {"AppSoundFilterLowPass", appSoundFilterLowPass},
      {"AppSoundFilterNone", appSoundFilterNone},
      {"AppSoundGetStatus", appSoundGetStatus},
      {"AppSoundGetVolume", appSoundGetVolume},
      {"AppSoundPlay", appSoundPlay},
      {"AppSoundPlayNoWait", appSoundPlayNoWait},
      {"AppSoundPlayNoWaitLoop", appSoundPlayNoWaitLoop},
      {"AppSoundSetVolume", appSoundSetVolume},
      {"AppSoundStop", appSoundStop},
  };
  for (const Entry& entry : entries) ScriptAppRoutineRegister(entry.name, entry.routine);
}
