// Music tracks and their fades. See UntGameMusic.h.
#include "UntGameMusic.h"

#include <cmath>
#include <vector>

#include "fwkAudio.h"
#include "fwkMath.h"
#include "fwkScript.h"
#include "fwkState.h"

namespace {

// One track and the fade it is in. The level itself is not stored: MusicFadeLevel works it out
// from kind, volume, start and end at each clock reading, so a new fade has to set all four
// together. volume is the percentage heard when the fade began; start and end are milliseconds on
// the current state's clock.
struct musicData {
  soundId sound = -1;
  std::string name;
  int32_t start = 0;
  int32_t end = 0;
  uint8_t kind = musicFadeIn;
  int32_t volume = 0;
};

std::vector<musicData> tracks;

int32_t clockNow() {
  // State clocks are u32 milliseconds; fades keep them as i32 as they always did.
  return static_cast<int32_t>(StateGetTime(StateGetCurrent()));
}

int32_t volumePercent(soundId sound) { return MathRound(AudioVolumeGet(sound) * 100); }

// (a - b) in 32 bits without overflow.
int32_t minus(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t plus(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

void fadeOut(musicData& track, int32_t now, int32_t fade) {
  int32_t v = volumePercent(track.sound);
  track.kind = musicFadeOut;
  track.start = now;
  // The time shrinks with the level still heard, so the speed is that of a full fade: at 40
  // percent with a fade of 2000 ms, the end lies 800 ms ahead. The 64-bit product keeps a long
  // fade from overflowing.
  track.end = plus(now, static_cast<int32_t>(int64_t(v) * fade / 100));
  track.volume = v;
}

// --- routines ------------------------------------------------------------------

int32_t appMusicPlay(scriptID s, threadID t) {
  MusicPlay(ScriptParameterGetString(s, t, 1), ScriptParameterGetInteger(s, t, 2));
  return 1;
}
int32_t appMusicStop(scriptID s, threadID t) {
  MusicStop(ScriptParameterGetInteger(s, t, 1));
  return 1;
}

}  // namespace

// --- music ---------------------------------------------------------------------------

int32_t MusicFadeLevel(uint8_t kind, int32_t volume, int32_t start, int32_t end, int32_t now) {
  if (kind == musicFadeIn) {
    if (now < start) return 0;
    if (now >= end) return 100;
    // Here start <= now < end, so the divisor is above zero. From level 40 with 300 of 1200 ms
    // gone, the result is 40 + 60 * 300 / 1200 = 55.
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
    // Just the missing part takes time: from 40 percent a fade of 2000 ms ends after 1200 ms. A
    // track that was fading out turns round at the level it has, without a jump and without a
    // second entry in the list.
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
    // The kind is tested too, because a fade-in that has just begun is also at 0 and has to stay.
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
    // Since start moves, the level heard now must become the starting level. With the end at 5000,
    // the old clock at 4200 and the new one at 100, the fade ends at 900. A fade whose end had
    // passed gets end 0, which reads as finished on the new clock.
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

void GameMusicRoutinesRegister() {
  struct Entry {
    const char* name;
    scriptAppRoutine routine;
  };
  const Entry entries[] = {
      {"AppMusicPlay", appMusicPlay},
      {"AppMusicStop", appMusicStop},
  };
  for (const Entry& entry : entries) ScriptAppRoutineRegister(entry.name, entry.routine);
}
