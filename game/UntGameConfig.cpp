// The options pages' routines, their test sounds and the concept art. See UntGameConfig.h.
#include "UntGameConfig.h"

#include <cmath>

#include "UntGameServices.h"
#include "fwkAudio.h"
#include "fwkGraphics.h"
#include "fwkIni.h"
#include "fwkMath.h"
#include "fwkModel.h"
#include "fwkScript.h"

namespace {

// Indexed by the script's sound number less 1, and kept between calls so that playing again
// doesn't reopen the file.
soundId testSounds[2] = {-1, -1};
modelHandle conceptArt = 0;

// --- routines ------------------------------------------------------------------

template <gameSetting Setting>
int32_t appSettingGetInt(scriptID s, threadID t) {
  // The setting is a template argument because a registered routine receives just the script and
  // thread. Each use in the table below is thus a function of its own, and the value goes back to
  // the script through parameter 1.
  ScriptParameterSetInteger(s, t, 1, GameSettingGet(Setting));
  return 1;
}
template <gameSetting Setting>
int32_t appSettingSetInt(scriptID s, threadID t) {
  GameSettingSet(Setting, ScriptParameterGetInteger(s, t, 1));
  return 1;
}
template <gameSetting Setting>
int32_t appSettingGetBool(scriptID s, threadID t) {
  ScriptParameterSetBoolean(s, t, 1, GameSettingGetBool(Setting));
  return 1;
}
template <gameSetting Setting>
int32_t appSettingSetBool(scriptID s, threadID t) {
  GameSettingSet(Setting, ScriptParameterGetBoolean(s, t, 1) ? 1 : 0);
  return 1;
}

// Unlike the plain setters, this one also saves; the value has to be set first so that it is part
// of what is saved.
int32_t appConfigConfiguredSet(scriptID s, threadID t) {
  GameSettingSet(gameSetting::Configured, ScriptParameterGetBoolean(s, t, 1) ? 1 : 0);
  GameSettingsSave();
  IniSettingsSave();
  return 1;
}

int32_t appConfigAudioPlay(scriptID s, threadID t) {
  int32_t which = ScriptParameterGetInteger(s, t, 1);
  if (which != 1 && which != 2) return 1;
  // A reference, so that the opened id lands in the table. While a slot is open the file name in
  // parameter 2 is ignored, until ConfigTestSoundsClose empties it.
  soundId& sound = testSounds[which - 1];
  // A test sound counts as closed at 0 or below (closing sets -1).
  if (sound <= 0) sound = AudioOpen(ScriptParameterGetString(s, t, 2), which == 1 ? 2 : 1, true, 0);
  AudioPlay(sound);
  return 1;
}

int32_t appConfigAudioStop(scriptID s, threadID t) {
  int32_t which = ScriptParameterGetInteger(s, t, 1);
  // The sound is stopped but stays open for the next play; other numbers are ignored.
  if (which == 1 || which == 2) AudioStop(testSounds[which - 1]);
  return 1;
}

int32_t appConceptArtSet(scriptID s, threadID t) {
  ModelDelete(conceptArt);
  conceptArt = ModelOpen(GamePrimaryDisplay(), ScriptParameterGetString(s, t, 1));
  if (conceptArt) {
    int32_t height = ScriptParameterGetInteger(s, t, 2);
    // Centres the art across 1280 and within the height from parameter 2: art of 1000 x 600 in a
    // height of 720 moves to 140, 60. Larger art gets negative offsets and overhangs both sides
    // equally.
    int32_t x = (1280 - MathRound(ModelGetSizeWidth(conceptArt))) / 2;
    int32_t y = (height - MathRound(ModelGetSizeHeight(conceptArt))) / 2;
    ModelTranslate(conceptArt, static_cast<float>(x), static_cast<float>(y), 0);
  }
  return 1;
}

void appRenderConceptArt(const std::string&) {
  // Without the depth test the art covers what was drawn before it, whatever its depth.
  GraphicsDepthTest(false);
  ModelRender(conceptArt);
}

}  // namespace

// Closing resets the ids, so the next AppConfigAudioPlay opens the file it is given.
void ConfigTestSoundsClose() {
  for (soundId& sound : testSounds) AudioClose(sound);
}

void ConceptArtFree() { ModelDelete(conceptArt); }

void GameConfigRoutinesRegister() {
  struct Entry {
    const char* name;
    scriptAppRoutine routine;
  };
  using S = gameSetting;
  // The names are what scripts call. The Get and Set of one setting must use the same kind, Int or
  // Bool, since the Bool setter reduces its value to 0 or 1.
  const Entry entries[] = {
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
  };
  for (const Entry& entry : entries) ScriptAppRoutineRegister(entry.name, entry.routine);
  // Registered apart from the table because a render routine takes a string instead of a script
  // and thread.
  ScriptAppObjRenderRegister("AppRenderConceptArt", appRenderConceptArt);
}
