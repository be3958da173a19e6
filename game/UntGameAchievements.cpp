// The achievement popup and the unlock lists' routines. See UntGameAchievements.h.
#include "UntGameAchievements.h"

#include <array>
#include <vector>

#include "UntGameServices.h"
#include "fwkFont.h"
#include "fwkGraphics.h"
#include "fwkModel.h"
#include "fwkScript.h"
#include "platform.h"

namespace {

// One queued popup entry. It holds a bare model handle and has no destructor, so dropping an entry
// without ModelDelete would lose the icon; queueClear does both.
struct achievement {
  modelHandle icon = 0;
  std::string text;
};

// All state of the popup. The background and font are made at the first unlock and outlive the
// queue, until AchievementsFree.
struct Popup {
  int32_t phase = 0;  // 0 sinking or idle, 1 rising, 2 holding
  uint32_t nextTick = 0;
  // Pixels the first entry's top stands above the bottom edge, from 0 to 90 for each queued entry.
  int32_t offset = 0;
  modelHandle background = 0;
  int32_t font = 0;
  std::vector<achievement> queue;
};

Popup popup;

const char* const kAchievementFont = "Bin\\Common\\Fonts\\Achievements.fot";

// The signed difference keeps the test right when the tick counter wraps: due 0xFFFFFFF0 and now
// 0x10 differ by 32, so it has passed. An equal tick has not.
bool tickPassed(uint32_t now, uint32_t due) { return static_cast<int32_t>(now - due) > 0; }

// Builds one 238 x 90 rectangle from two triangles that share the corners 0 and 2. Its origin is a
// corner, so a position places that corner, not the middle.
void backgroundBuild() {
  popup.background = ModelNew(0, 0);
  const vector3 corners[4] = {{0, 0, -5}, {0, 90, -5}, {238, 90, -5}, {238, 0, -5}};
  for (int32_t i = 0; i < 4; ++i) ModelSetVertex(popup.background, i, corners[i]);
  modelPolygon polygon = ModelPolygonInit();
  for (const auto& triangle : {std::array<int32_t, 3>{0, 1, 2}, std::array<int32_t, 3>{0, 2, 3}}) {
    for (int32_t c = 0; c < 3; ++c) polygon.corners[c] = {triangle[c], 0, triangle[c]};
    ModelSetPolygon(popup.background, 0, polygon);
  }
  ModelSetColor(popup.background, 36, 36, 36, 255);
  ModelSetName(popup.background, "Achievement Background");
  ModelBuffersRebuild(popup.background);
}

void queueClear() {
  for (achievement& entry : popup.queue) ModelDelete(entry.icon);
  popup.queue.clear();
}

bool listed(gameList list, const std::string& name) {
  for (const std::string& entry : GameListGet(list))
    if (entry == name) return true;
  return false;
}

// --- routines ------------------------------------------------------------------

int32_t appAchievementUnlock(scriptID s, threadID t) {
  AchievementUnlock(ScriptParameterGetString(s, t, 1), ScriptParameterGetString(s, t, 2),
                    ScriptParameterGetString(s, t, 3));
  return 1;
}

template <gameList List>
int32_t appLocked(scriptID s, threadID t) {
  ScriptParameterSetBoolean(s, t, 2, !listed(List, ScriptParameterGetString(s, t, 1)));
  return 1;
}

// The check keeps a name from entering the list twice. No popup is queued here, unlike
// appAchievementUnlock.
template <gameList List>
int32_t appUnlock(scriptID s, threadID t) {
  std::string name = ScriptParameterGetString(s, t, 1);
  if (!listed(List, name)) GameListAdd(List, name);
  return 1;
}

}  // namespace

// --- achievements --------------------------------------------------------------------

void AchievementUnlock(const std::string& name, const std::string& text, const std::string& icon) {
  if (listed(gameList::Achievements, name)) return;
  GameListAdd(gameList::Achievements, name);
  displayId display = GamePrimaryDisplay();
  popup.queue.push_back({ModelOpen(display, icon), text});
  // Rising restarts from the present offset, even out of a hold or a sink: with one entry held at
  // 90, a second raises the goal to 180 and the popup climbs on from 90.
  popup.phase = 1;
  popup.nextTick = PlatformTickCount();
  if (!popup.background) backgroundBuild();
  if (!popup.font) popup.font = FontOpen(display, kAchievementFont);
}

// Makes at most one step a call, and the next is timed from now, so a late frame delays the
// movement instead of jumping.
void AchievementsUpdateAndRender() {
  if (popup.queue.empty()) return;
  uint32_t now = PlatformTickCount();
  int32_t count = static_cast<int32_t>(popup.queue.size());
  if (tickPassed(now, popup.nextTick)) {
    switch (popup.phase) {
      case 0:
        popup.offset -= 10;
        if (popup.offset > 0) popup.nextTick = now + 100;
        else queueClear();
        break;
      case 1:
        popup.offset += 10;
        // Two entries rise to 180 in 18 steps and then hold 6000 ms.
        if (popup.offset < count * 90) {
          popup.nextTick = now + 100;
        } else {
          popup.offset = count * 90;
          popup.phase = 2;
          popup.nextTick = now + static_cast<uint32_t>(count) * 3000u;
        }
        break;
      // The hold is over: nothing moves yet, and the first sinking step comes 100 ms later.
      default:
        popup.phase = 0;
        popup.nextTick = now + 100;
        break;
    }
  }
  // The last sinking step may just have emptied the queue.
  if (popup.queue.empty()) return;
  displayId display = GamePrimaryDisplay();
  int32_t width = GraphicsDisplayGetWidth(display), height = GraphicsDisplayGetHeight(display);
  graphicsRect saved{};
  GraphicsViewportGet(saved);
  GraphicsViewportSet(0, 0, width, height);
  GraphicsSet2D(width, height);
  FontSetColor(popup.font, 0xFFA8A8A8u);
  // Entries are stacked downwards from here: on a 720 high display with offset 90, the first is at
  // 630 and a second at 720, still below the edge.
  int32_t y = height - popup.offset;
  for (achievement& entry : popup.queue) {
    ModelSetPosition(popup.background, float(width - 238), float(y), -5);
    ModelRender(popup.background);
    ModelSetPosition(entry.icon, float(width - 225), float(y + 13), -5);
    ModelRender(entry.icon);
    FontDrawText(popup.font, width - 151, y + 26, "Achievement Unlocked!");
    FontDrawText(popup.font, width - 151, y + 54, entry.text);
    y += 90;
  }
  GraphicsViewportSetRect(saved);
}

// The handles must be released before the reset, which zeroes them and so lets the next unlock
// build everything anew.
void AchievementsFree() {
  queueClear();
  ModelDelete(popup.background);
  FontClose(popup.font);
  popup = Popup{};
}

int32_t AchievementsQueued() { return static_cast<int32_t>(popup.queue.size()); }
int32_t AchievementsOffset() { return popup.offset; }

void GameAchievementsRoutinesRegister() {
  struct Entry {
    const char* name;
    scriptAppRoutine routine;
  };
  const Entry entries[] = {
      {"AppAchievementLocked", appLocked<gameList::Achievements>},
      {"AppAchievementUnlock", appAchievementUnlock},
      {"AppCollectibleLocked", appLocked<gameList::Collectibles>},
      {"AppCollectibleUnlock", appUnlock<gameList::Collectibles>},
      {"AppSpecialFeatureLocked", appLocked<gameList::SpecialFeatures>},
      {"AppSpecialFeatureUnlock", appUnlock<gameList::SpecialFeatures>},
  };
  for (const Entry& entry : entries) ScriptAppRoutineRegister(entry.name, entry.routine);
}
