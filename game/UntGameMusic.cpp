#include "UntGameMusic.h"

#include <array>
#include <cmath>
#include <vector>

#include "UntGameServices.h"
#include "fwkAudio.h"
#include "fwkFont.h"
#include "fwkGraphics.h"
#include "fwkIni.h"
#include "fwkModel.h"
#include "fwkScript.h"
#include "fwkState.h"
#include "platform.h"

namespace {

struct musicData {
  soundId sound = -1;
  std::string name;
  int32_t start = 0;
  int32_t end = 0;
  uint8_t kind = musicFadeIn;
  int32_t volume = 0;
};

struct achievement {
  modelHandle icon = 0;
  std::string text;
};

struct Popup {
  int32_t phase = 0;  // 0 sinking or idle, 1 rising, 2 holding
  uint32_t nextTick = 0;
  int32_t offset = 0;
  modelHandle background = 0;
  int32_t font = 0;
  std::vector<achievement> queue;
};

std::vector<musicData> tracks;
Popup popup;
soundId testSounds[2] = {-1, -1};
modelHandle conceptArt = 0;

const char* const kAchievementFont = "Bin\\Common\\Fonts\\Achievements.fot";

int32_t clockNow() {
  // State clocks are u32 milliseconds; fades keep them as i32 as they always did.
  return static_cast<int32_t>(StateGetTime(StateGetCurrent()));
}

int32_t volumePercent(soundId sound) { return static_cast<int32_t>(std::nearbyint(AudioVolumeGet(sound) * 100)); }

// (a - b) in 32 bits without overflow.
int32_t minus(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t plus(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

void fadeOut(musicData& track, int32_t now, int32_t fade) {
  int32_t v = volumePercent(track.sound);
  track.kind = musicFadeOut;
  track.start = now;
  track.end = plus(now, static_cast<int32_t>(int64_t(v) * fade / 100));
  track.volume = v;
}

bool tickPassed(uint32_t now, uint32_t due) { return static_cast<int32_t>(now - due) > 0; }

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

std::string argString(scriptID s, threadID t, int32_t n) { return ScriptParameterGetString(s, t, n); }
int32_t argInt(scriptID s, threadID t, int32_t n) { return ScriptParameterGetInteger(s, t, n); }
bool argBool(scriptID s, threadID t, int32_t n) { return ScriptParameterGetBoolean(s, t, n); }

int32_t appMusicPlay(scriptID s, threadID t) {
  MusicPlay(argString(s, t, 1), argInt(s, t, 2));
  return 1;
}
int32_t appMusicStop(scriptID s, threadID t) {
  MusicStop(argInt(s, t, 1));
  return 1;
}
int32_t appAchievementUnlock(scriptID s, threadID t) {
  AchievementUnlock(argString(s, t, 1), argString(s, t, 2), argString(s, t, 3));
  return 1;
}

template <gameList List>
int32_t appLocked(scriptID s, threadID t) {
  ScriptParameterSetBoolean(s, t, 2, !listed(List, argString(s, t, 1)));
  return 1;
}

template <gameList List>
int32_t appUnlock(scriptID s, threadID t) {
  std::string name = argString(s, t, 1);
  if (!listed(List, name)) GameListAdd(List, name);
  return 1;
}

template <gameSetting Setting>
int32_t appSettingGetInt(scriptID s, threadID t) {
  ScriptParameterSetInteger(s, t, 1, GameSettingGet(Setting));
  return 1;
}
template <gameSetting Setting>
int32_t appSettingSetInt(scriptID s, threadID t) {
  GameSettingSet(Setting, argInt(s, t, 1));
  return 1;
}
template <gameSetting Setting>
int32_t appSettingGetBool(scriptID s, threadID t) {
  ScriptParameterSetBoolean(s, t, 1, GameSettingGetBool(Setting));
  return 1;
}
template <gameSetting Setting>
int32_t appSettingSetBool(scriptID s, threadID t) {
  GameSettingSet(Setting, argBool(s, t, 1) ? 1 : 0);
  return 1;
}

int32_t appConfigConfiguredSet(scriptID s, threadID t) {
  GameSettingSet(gameSetting::Configured, argBool(s, t, 1) ? 1 : 0);
  GameSettingsSave();
  IniSettingsSave();
  return 1;
}

int32_t appConfigAudioPlay(scriptID s, threadID t) {
  int32_t which = argInt(s, t, 1);
  if (which != 1 && which != 2) return 1;
  soundId& sound = testSounds[which - 1];
  // A test sound counts as closed at 0 or below (closing sets -1).
  if (sound <= 0) sound = AudioOpen(argString(s, t, 2), which == 1 ? 2 : 1, true, 0);
  AudioPlay(sound);
  return 1;
}

int32_t appConfigAudioStop(scriptID s, threadID t) {
  int32_t which = argInt(s, t, 1);
  if (which == 1 || which == 2) AudioStop(testSounds[which - 1]);
  return 1;
}

int32_t appConceptArtSet(scriptID s, threadID t) {
  ModelDelete(conceptArt);
  conceptArt = ModelOpen(GamePrimaryDisplay(), argString(s, t, 1));
  if (conceptArt) {
    int32_t height = argInt(s, t, 2);
    int32_t x = (1280 - static_cast<int32_t>(std::nearbyint(ModelGetSizeWidth(conceptArt)))) / 2;
    int32_t y = (height - static_cast<int32_t>(std::nearbyint(ModelGetSizeHeight(conceptArt)))) / 2;
    ModelTranslate(conceptArt, static_cast<float>(x), static_cast<float>(y), 0);
  }
  return 1;
}

void appRenderConceptArt(const std::string&) {
  GraphicsDepthTest(false);
  ModelRender(conceptArt);
}

}  // namespace

// --- music ---------------------------------------------------------------------------

int32_t MusicFadeLevel(uint8_t kind, int32_t volume, int32_t start, int32_t end, int32_t now) {
  if (kind == musicFadeIn) {
    if (now < start) return 0;
    if (now >= end) return 100;
    return volume + static_cast<int32_t>(int64_t(100 - volume) * (int64_t(now) - start) / (int64_t(end) - start));
  }
  if (now < start) return volume;
  if (now >= end) return 0;
  return volume - static_cast<int32_t>(int64_t(volume) * (int64_t(now) - start) / (int64_t(end) - start));
}

void MusicPlay(const std::string& file, int32_t fade) {
  int32_t now = clockNow();
  bool found = false;
  for (musicData& track : tracks) {
    if (track.name != file) {
      fadeOut(track, now, fade);
      continue;
    }
    found = true;
    int32_t v = volumePercent(track.sound);
    track.kind = musicFadeIn;
    track.start = now;
    track.end = plus(now, static_cast<int32_t>(int64_t(fade) * (100 - v) / 100));
    track.volume = v;
  }
  if (found) return;
  musicData track;
  track.sound = AudioOpen(file, 0, true, 2);
  track.name = file;
  AudioVolumeSet(track.sound, 0);
  AudioPlay(track.sound);
  track.kind = musicFadeIn;
  track.start = now;
  track.end = plus(now, fade);
  track.volume = 0;
  tracks.push_back(track);
}

void MusicStop(int32_t fade) {
  int32_t now = clockNow();
  for (musicData& track : tracks) fadeOut(track, now, fade);
}

void MusicUpdate() {
  int32_t now = clockNow();
  for (size_t i = 0; i < tracks.size();) {
    musicData& track = tracks[i];
    int32_t value = MusicFadeLevel(track.kind, track.volume, track.start, track.end, now);
    if (track.kind == musicFadeOut && value <= 0) {
      AudioClose(track.sound);
      tracks.erase(tracks.begin() + static_cast<std::ptrdiff_t>(i));
      continue;  // the next track now stands at i
    }
    AudioVolumeSet(track.sound, value / 100.0);
    ++i;
  }
}

void MusicResume() {
  if (StateIsPaused()) return;
  for (musicData& track : tracks)
    if (AudioGetStatus(track.sound) != audioStatusPlaying) AudioPlay(track.sound);
}

void MusicClear() {
  for (musicData& track : tracks) AudioClose(track.sound);
  tracks.clear();
}

bool MusicStateChange(int32_t oldState, int32_t newState) {
  int32_t oldClock = static_cast<int32_t>(StateGetTime(oldState));
  int32_t newClock = static_cast<int32_t>(StateGetTime(newState));
  for (musicData& track : tracks) {
    track.start = newClock;
    track.volume = volumePercent(track.sound);
    track.end = track.end < oldClock ? 0 : plus(newClock, minus(track.end, oldClock));
  }
  return true;
}

int32_t MusicTrackCount() { return static_cast<int32_t>(tracks.size()); }

int32_t MusicTrackLevel(const std::string& file) {
  for (const musicData& track : tracks)
    if (track.name == file) return MusicFadeLevel(track.kind, track.volume, track.start, track.end, clockNow());
  return -1;
}

// --- achievements --------------------------------------------------------------------

void AchievementUnlock(const std::string& name, const std::string& text, const std::string& icon) {
  if (listed(gameList::Achievements, name)) return;
  GameListAdd(gameList::Achievements, name);
  displayId display = GamePrimaryDisplay();
  popup.queue.push_back({ModelOpen(display, icon), text});
  popup.phase = 1;
  popup.nextTick = PlatformTickCount();
  if (!popup.background) backgroundBuild();
  if (!popup.font) popup.font = FontOpen(display, kAchievementFont);
}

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
        if (popup.offset < count * 90) {
          popup.nextTick = now + 100;
        } else {
          popup.offset = count * 90;
          popup.phase = 2;
          popup.nextTick = now + static_cast<uint32_t>(count) * 3000u;
        }
        break;
      default:
        popup.phase = 0;
        popup.nextTick = now + 100;
        break;
    }
  }
  if (popup.queue.empty()) return;
  displayId display = GamePrimaryDisplay();
  int32_t width = GraphicsDisplayGetWidth(display), height = GraphicsDisplayGetHeight(display);
  graphicsRect saved{};
  GraphicsViewportGet(saved);
  GraphicsViewportSet(0, 0, width, height);
  GraphicsSet2D(width, height);
  FontSetColor(popup.font, 0xFFA8A8A8u);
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

void AchievementsFree() {
  queueClear();
  ModelDelete(popup.background);
  FontClose(popup.font);
  popup = Popup{};
}

int32_t AchievementsQueued() { return static_cast<int32_t>(popup.queue.size()); }
int32_t AchievementsOffset() { return popup.offset; }

void ConfigTestSoundsClose() {
  for (soundId& sound : testSounds) AudioClose(sound);
}

void ConceptArtFree() { ModelDelete(conceptArt); }

void GameMusicRoutinesRegister() {
  struct Entry {
    const char* name;
    scriptAppRoutine routine;
  };
  using S = gameSetting;
  const Entry entries[] = {
      {"AppAchievementLocked", appLocked<gameList::Achievements>},
      {"AppAchievementUnlock", appAchievementUnlock},
      {"AppCollectibleLocked", appLocked<gameList::Collectibles>},
      {"AppCollectibleUnlock", appUnlock<gameList::Collectibles>},
      {"AppConceptArtSet", appConceptArtSet},
      {"AppConfigAudioPlay", appConfigAudioPlay},
      {"AppConfigAudioStop", appConfigAudioStop},
      {"AppConfigConfiguredGet", appSettingGetBool<S::Configured>},
      {"AppConfigConfiguredSet", appConfigConfiguredSet},
      {"AppConfigControlHandGet", appSettingGetInt<S::Hand>},
      {"AppConfigControlHandSet", appSettingSetInt<S::Hand>},
      {"AppConfigControlModeGet", appSettingGetInt<S::ControlMode>},
      {"AppConfigControlModeSet", appSettingSetInt<S::ControlMode>},
      {"AppConfigShowFlyoversGet", appSettingGetBool<S::ShowFlyovers>},
      {"AppConfigShowFlyoversSet", appSettingSetBool<S::ShowFlyovers>},
      {"AppConfigShowHotspotsGet", appSettingGetBool<S::ShowHotspots>},
      {"AppConfigShowHotspotsSet", appSettingSetBool<S::ShowHotspots>},
      {"AppConfigShowPointerGet", appSettingGetBool<S::ShowPointer>},
      {"AppConfigShowPointerSet", appSettingSetBool<S::ShowPointer>},
      {"AppConfigShowTipsGet", appSettingGetBool<S::ShowTips>},
      {"AppConfigShowTipsSet", appSettingSetBool<S::ShowTips>},
      {"AppConfigSpeechBubbleLengthGet", appSettingGetInt<S::SpeechBubbleSpeed>},
      {"AppConfigSpeechBubbleLengthSet", appSettingSetInt<S::SpeechBubbleSpeed>},
      {"AppConfigSpeechBubblesGet", appSettingGetBool<S::ShowSpeechBubbles>},
      {"AppConfigSpeechBubblesSet", appSettingSetBool<S::ShowSpeechBubbles>},
      {"AppMusicPlay", appMusicPlay},
      {"AppMusicStop", appMusicStop},
      {"AppSpecialFeatureLocked", appLocked<gameList::SpecialFeatures>},
      {"AppSpecialFeatureUnlock", appUnlock<gameList::SpecialFeatures>},
  };
  for (const Entry& entry : entries) ScriptAppRoutineRegister(entry.name, entry.routine);
  ScriptAppObjRenderRegister("AppRenderConceptArt", appRenderConceptArt);
}
