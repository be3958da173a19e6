// fwkScriptSystem: the 53 built-in routines of CALLSYS and the program's one
// pseudo-random generator.
//
// One table lists every built-in by number with its name and routine;
// ScriptSystemRoutinesInstall puts them into the dispatch table. Each routine
// reads argument n at frame base - n and writes its results into the slots
// above the arguments (argument count + 1, + 2, ...); none pops, none logs,
// and every one returns 1: missing sets, fonts, objects or states give the
// neutral answers of the routines they ask.
//
// Real results become integers one way only (RoundToInt): rounded to the
// nearest, halves to even, with NaN giving 0 and values beyond 32 bits held
// at the nearest limit, so no conversion is ever undefined. Degrees and
// radians convert by the framework's factor 0.01745329.
//
// The generator is a 64-bit splitmix sequence: seeded from the time of day
// in ms when the game starts and again by SysSqrt and SysLowerCase before
// their work, or with a fixed seed by tests.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "fwkAudio.h"
#include "fwkFont.h"
#include "fwkGraphics.h"
#include "fwkInput.h"
#include "fwkMath.h"
#include "fwkScriptInternal.h"
#include "fwkState.h"
#include "fwkUtilities.h"
#include "platform.h"

namespace {

// --- the generator -------------------------------------------------------------

uint64_t randomState = 0;

uint32_t RandomNext32() {
  randomState += 0x9E3779B97F4A7C15ull;
  uint64_t z = randomState;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<uint32_t>(z >> 32);
}

// Milliseconds since local midnight.
uint32_t TimeOfDayMs() {
  const PlatformLocalTime now = PlatformLocalTimeNow();
  return static_cast<uint32_t>(((now.hour * 60 + now.minute) * 60 + now.second) * 1000 + now.millisecond);
}

// --- conversions -----------------------------------------------------------------

std::string LowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The file-name part of a path, split on both kinds of slash.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// --- argument access -------------------------------------------------------------

struct call {
  scriptID script;
  threadID thread;
  int32_t Int(int32_t n) const { return ScriptParameterGetInteger(script, thread, n); }
  bool Bool(int32_t n) const { return ScriptParameterGetBoolean(script, thread, n); }
  std::string Str(int32_t n) const { return ScriptParameterGetString(script, thread, n); }
  void Int(int32_t n, int32_t value) const { ScriptParameterSetInteger(script, thread, n, value); }
  void Bool(int32_t n, bool value) const { ScriptParameterSetBoolean(script, thread, n, value); }
  void Str(int32_t n, const std::string& value) const { ScriptParameterSetString(script, thread, n, value); }
};

int32_t Volume(double fraction) { return MathRound(fraction * 100.0); }
double VolumeFraction(int32_t percent) { return static_cast<double>(percent) / 100.0; }

// --- the routines, by number -------------------------------------------------------

void SysRandom(const call& c) { c.Int(2, ScriptRandom(c.Int(1))); }
void SysStateTime(const call& c) { c.Int(1, static_cast<int32_t>(StateGetTime(StateGetCurrent()))); }
void SysMusicVolumeGet(const call& c) { c.Int(1, Volume(AudioVolumeGetMusic())); }
void SysMusicVolumeSet(const call& c) { AudioVolumeSetMusic(VolumeFraction(c.Int(1))); }
void SysFullscreenGet(const call& c) { c.Bool(1, GraphicsFullscreenGet()); }
void SysModeText(const call& c) { c.Str(3, GraphicsMonitorModeText(c.Int(1), c.Int(2))); }
void SysDisplayModeIndex(const call& c) { c.Int(2, GraphicsDisplayGetModeIndex(c.Int(1))); }
void SysSoundVolumeGet(const call& c) { c.Int(1, Volume(AudioVolumeGetSound())); }
void SysSoundVolumeSet(const call& c) { AudioVolumeSetSound(VolumeFraction(c.Int(1))); }
void SysActionBind(const call& c) {
  InputActionBind(c.Int(1), c.Int(2), static_cast<uint8_t>(static_cast<uint32_t>(c.Int(3)) & 0xFFu));
}
void SysActionClearBindings(const call& c) { InputActionClearBindings(c.Int(1)); }
void SysActionBindingGet(const call& c) { c.Int(3, InputActionGetBinding(c.Int(1), c.Int(2))); }
void SysSetActionId(const call& c) { c.Int(3, InputSetGetActionId(c.Int(1), c.Int(2))); }
void SysActionName(const call& c) { c.Str(2, InputActionGetName(c.Int(1))); }
void SysAxisCode(const call& c) { c.Int(2, InputAxisCode(c.Int(1))); }
void SysActionForCode(const call& c) { c.Int(3, InputActionForCode(c.Int(1), c.Int(2))); }
void SysInputCodeName(const call& c) { c.Str(2, InputCodeName(c.Int(1))); }
void SysSetFind(const call& c) { c.Int(2, InputSetFind(c.Str(1))); }
void SysSetActionCount(const call& c) { c.Int(2, InputSetActionCount(c.Int(1))); }
void SysInputEventsClear(const call&) { InputEventsTake(InputSetGetActive()); }
void SysInputReleased(const call& c) {
  int32_t code = 0;
  for (const inputEvent& e : InputEventsTake(InputSetGetActive()))
    if (e.value == 0 && !InputCodeIsAnalog(e.code)) {
      code = e.code;
      break;
    }
  c.Int(1, code);
}
void SysAppVolumeGet(const call& c) { c.Int(1, Volume(AudioVolumeGetApp())); }
void SysAppVolumeSet(const call& c) { AudioVolumeSetApp(VolumeFraction(c.Int(1))); }
void SysLength(const call& c) { c.Int(2, static_cast<int32_t>(c.Str(1).size())); }

// The first loaded script whose file name (without folders) is the base name
// with ".vmc" gets the event, unless it is the caller or its main thread runs.
void SysScriptEventSend(const call& c) {
  const std::string wanted = UtilUpperCase(c.Str(1) + ".vmc");
  const int32_t code = c.Int(2);
  const std::string name = c.Str(3);
  for (int32_t position = 0; position < ScriptCount(); ++position) {
    const scriptID id = ScriptIdGet(position);
    if (UtilUpperCase(BaseName(ScriptFileNameGet(id))) != wanted) continue;
    if (id != c.script && !ScriptIsRunning(id)) ScriptEventSend(id, code, name);
    return;
  }
}

// 1-based start (below 1 counts as 1); empty beyond the text or for a count
// below 1.
void SysCopy(const call& c) {
  const std::string text = c.Str(1);
  const int64_t start = std::max<int64_t>(c.Int(2), 1);
  const int64_t count = c.Int(3);
  const int64_t length = static_cast<int64_t>(text.size());
  std::string result;
  if (count >= 1 && start <= length)
    result = text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(std::min(count, length - start + 1)));
  c.Str(4, result);
}

void SysTextWidth(const call& c) {
  const int32_t font = FontFind(c.Int(1), c.Str(2));
  c.Int(4, font != 0 ? FontTextWidth(font, c.Str(3)) : 0);
}
void SysStateBoolGet(const call& c) { c.Bool(3, StateVariableGetBool(c.Int(1), c.Str(2))); }
void SysStateIntegerGet(const call& c) { c.Int(3, StateVariableGetInteger(c.Int(1), c.Str(2))); }
void SysStateStringGet(const call& c) { c.Str(3, StateVariableGetString(c.Int(1), c.Str(2))); }
void SysStateBoolSet(const call& c) { StateVariableSetBool(c.Int(1), c.Str(2), c.Bool(3)); }
void SysStateIntegerSet(const call& c) { StateVariableSetInteger(c.Int(1), c.Str(2), c.Int(3)); }
void SysStateStringSet(const call& c) { StateVariableSetString(c.Int(1), c.Str(2), c.Str(3)); }
void SysChr(const call& c) { c.Str(2, std::string(1, static_cast<char>(static_cast<uint32_t>(c.Int(1)) & 0xFFu))); }
void SysMouseButtonsSwapped(const call& c) { c.Bool(1, InputMouseButtonsSwapped()); }
void SysVoiceVolumeGet(const call& c) { c.Int(1, Volume(AudioVolumeGetVoice())); }
void SysVoiceVolumeSet(const call& c) { AudioVolumeSetVoice(VolumeFraction(c.Int(1))); }
void SysJoystickCount(const call& c) { c.Int(1, InputJoystickCount()); }
void SysContains(const call& c) {
  const std::string part = c.Str(1);
  c.Bool(3, !part.empty() && c.Str(2).find(part) != std::string::npos);
}

void SysObjectAt(const call& c) {
  std::string name;
  TScriptObject* root = ScriptRootGet(c.script);
  if (TScriptObject* found = root ? root->ObjectAtAny(c.Int(1), c.Int(2)) : nullptr) found->EventNameGet(name);
  c.Str(3, name);
}

// The first map object of that name, searched from each object in file order
// through its descendants; objects of other classes with the name are passed.
void SysMatRegionAt(const call& c) {
  const std::string wanted = UtilUpperCase(c.Str(1));
  const int32_t x = c.Int(2), y = c.Int(3);
  std::string region;
  const int32_t count = ScriptObjectCount(c.script);
  for (int32_t i = 0; i < count; ++i) {
    TScriptObject* object = ScriptObjectGet(c.script, i);
    TScriptObject* found = object ? object->FindByName(wanted) : nullptr;
    if (found && found->ObjectType() == scriptObjectMat) {
      region = UtilUpperCase(static_cast<TScriptObjectMat*>(found)->RegionNameAt(x, y));
      break;
    }
  }
  c.Str(4, region);
}

// The square root of a negative value is 0.
void SysSqrt(const call& c) {
  ScriptRandomize();
  const int32_t value = c.Int(1);
  c.Int(2, value < 0 ? 0 : MathRound(std::sqrt(static_cast<double>(value))));
}
void SysLowerCase(const call& c) {
  ScriptRandomize();
  c.Str(2, LowerCase(c.Str(1)));
}
void SysStateVariableExists(const call& c) { c.Bool(3, StateVariableExists(c.Int(1), c.Str(2))); }
void SysPos(const call& c) {
  const std::string part = c.Str(1);
  const size_t at = part.empty() ? std::string::npos : c.Str(2).find(part);
  c.Int(3, at == std::string::npos ? 0 : static_cast<int32_t>(at) + 1);
}
void SysStateCurrent(const call& c) { c.Int(1, StateGetCurrent()); }
void SysStateVariableDelete(const call& c) { StateVariableDelete(c.Int(1), c.Str(2)); }
void SysFrameGet(const call& c) {
  TScriptObject* object = ScriptObjectFind(ScriptIndexGet(c.script), c.Str(1));
  c.Int(2, object ? object->FrameGet() : 0);
}
void SysFrameSet(const call& c) {
  if (TScriptObject* object = ScriptObjectFind(ScriptIndexGet(c.script), c.Str(1))) object->FrameSet(c.Int(2));
}
// 0 whenever x is 0.
void SysArcTan2(const call& c) {
  const int32_t y = c.Int(1), x = c.Int(2);
  c.Int(3, x == 0 ? 0 : MathRound(MathRadToDeg(std::atan2(static_cast<double>(y), static_cast<double>(x)))));
}
void SysCos(const call& c) { c.Int(2, MathRound(std::cos(MathDegToRad(c.Int(1))) * 100.0)); }
void SysSin(const call& c) { c.Int(2, MathRound(std::sin(MathDegToRad(c.Int(1))) * 100.0)); }
// Near 90 and 270 degrees the result is held at the 32-bit limits.
void SysTan(const call& c) { c.Int(2, MathRound(std::tan(MathDegToRad(c.Int(1))) * 100.0)); }

struct builtin {
  const char* name;
  void (*routine)(const call& c);
};

// Indexed by number.
const builtin builtins[scriptSystemRoutineLast + 1] = {
    {"SysRandom", SysRandom},                          // 0
    {"SysStateTime", SysStateTime},                    // 1
    {"SysMusicVolumeGet", SysMusicVolumeGet},          // 2
    {"SysMusicVolumeSet", SysMusicVolumeSet},          // 3
    {"SysFullscreenGet", SysFullscreenGet},            // 4
    {"SysModeText", SysModeText},                      // 5
    {"SysDisplayModeIndex", SysDisplayModeIndex},      // 6
    {"SysSoundVolumeGet", SysSoundVolumeGet},          // 7
    {"SysSoundVolumeSet", SysSoundVolumeSet},          // 8
    {"SysActionBind", SysActionBind},                  // 9
    {"SysActionClearBindings", SysActionClearBindings},  // 10
    {"SysActionBindingGet", SysActionBindingGet},      // 11
    {"SysSetActionId", SysSetActionId},                // 12
    {"SysActionName", SysActionName},                  // 13
    {"SysAxisCode", SysAxisCode},                      // 14
    {"SysActionForCode", SysActionForCode},            // 15
    {"SysInputCodeName", SysInputCodeName},            // 16
    {"SysSetFind", SysSetFind},                        // 17
    {"SysSetActionCount", SysSetActionCount},          // 18
    {"SysInputEventsClear", SysInputEventsClear},      // 19
    {"SysInputReleased", SysInputReleased},            // 20
    {"SysAppVolumeGet", SysAppVolumeGet},              // 21
    {"SysAppVolumeSet", SysAppVolumeSet},              // 22
    {"SysLength", SysLength},                          // 23
    {"SysScriptEventSend", SysScriptEventSend},        // 24
    {"SysCopy", SysCopy},                              // 25
    {"SysTextWidth", SysTextWidth},                    // 26
    {"SysStateBoolGet", SysStateBoolGet},              // 27
    {"SysStateIntegerGet", SysStateIntegerGet},        // 28
    {"SysStateStringGet", SysStateStringGet},          // 29
    {"SysStateBoolSet", SysStateBoolSet},              // 30
    {"SysStateIntegerSet", SysStateIntegerSet},        // 31
    {"SysStateStringSet", SysStateStringSet},          // 32
    {"SysChr", SysChr},                                // 33
    {"SysMouseButtonsSwapped", SysMouseButtonsSwapped},  // 34
    {"SysVoiceVolumeGet", SysVoiceVolumeGet},          // 35
    {"SysVoiceVolumeSet", SysVoiceVolumeSet},          // 36
    {"SysJoystickCount", SysJoystickCount},            // 37
    {"SysContains", SysContains},                      // 38
    {"SysObjectAt", SysObjectAt},                      // 39
    {"SysMatRegionAt", SysMatRegionAt},                // 40
    {"SysSqrt", SysSqrt},                              // 41
    {"SysLowerCase", SysLowerCase},                    // 42
    {"SysStateVariableExists", SysStateVariableExists},  // 43
    {"SysPos", SysPos},                                // 44
    {"SysStateCurrent", SysStateCurrent},              // 45
    {"SysStateVariableDelete", SysStateVariableDelete},  // 46
    {"SysFrameGet", SysFrameGet},                      // 47
    {"SysFrameSet", SysFrameSet},                      // 48
    {"SysArcTan2", SysArcTan2},                        // 49
    {"SysCos", SysCos},                                // 50
    {"SysSin", SysSin},                                // 51
    {"SysTan", SysTan},                                // 52
};

// The dispatch table holds plain functions, one per number.
template <int32_t N>
int32_t Run(scriptID script, threadID thread) {
  builtins[N].routine(call{script, thread});
  return 1;
}

template <int32_t... N>
void InstallAll(std::integer_sequence<int32_t, N...>) {
  (ScriptSystemRoutineSet(N, &Run<N>), ...);
}

}  // namespace

void ScriptSystemRoutinesInstall() { InstallAll(std::make_integer_sequence<int32_t, scriptSystemRoutineLast + 1>()); }

std::string ScriptSystemRoutineName(int32_t number) {
  return number >= 0 && number <= scriptSystemRoutineLast ? builtins[number].name : "";
}

void ScriptRandomSeed(uint32_t seed) { randomState = seed; }
void ScriptRandomize() { ScriptRandomSeed(TimeOfDayMs()); }

int32_t ScriptRandom(int32_t n) {
  if (n <= 0) return 0;
  return static_cast<int32_t>((static_cast<uint64_t>(RandomNext32()) * static_cast<uint32_t>(n)) >> 32);
}
