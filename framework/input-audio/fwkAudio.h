// fwkAudio: music, voice and sound effects.
//
// Every sound is streamed from its WAV or Ogg Vorbis file (read through the
// data-file layer, so sounds may come from archives, patches and memory
// files) into four sound-library buffers of at most 40960 bytes, refilled by
// the per-frame pump AudioUpdate as they finish. Looping is done by the
// stream, not by the library, so a loop is seamless inside a buffer.
//
// Sounds and emitters are separate lists. A sound (soundId from 1, never
// reused) takes an emitter (one library source) when it first plays and keeps
// it until it is closed or its emitter is taken over: when the library gives
// no more sources, the emitter of a sound of a higher rating (+1000 when it is
// not playing), or of the same rating that started earlier, is taken.
// Sources are never deleted while their sound lives.
//
// Gain of an emitter = sound volume x application x master x the category's
// volume (music, voice, or sound for categories 2 and 3). The five module
// volumes are stored as percentages in the "Audio" section of the settings.
//
// Start-up order: library search, library load, default device, context,
// filter extension, Ogg Vorbis libraries, settings. A missing library, a
// missing entry point, or a device or context that cannot be had turns audio
// off with its error line: every routine then does nothing and gives its
// neutral result, except the settings and AudioFileGetMS, so the game runs
// silent. Without the Ogg Vorbis libraries only WAV files play.
// The program may have the start stop after its version line and finish it
// later (AudioDeviceDefer, AudioDeviceOpen).
#pragma once

#include <cstdint>
#include <string>

using soundId = int32_t;

enum soundCategory : uint8_t {
  soundCategoryMusic = 0,
  soundCategoryVoice = 1,
  soundCategorySound = 2,
  soundCategoryPositional = 3,
};

void AudioInit();
void AudioFinal();
// The next AudioInit stops after its version line: the library search, the
// library load, the device and what follows wait for AudioDeviceOpen (audio
// stays off until then, and their error lines come then), so that a program
// can open the device while it waits anyway.
void AudioDeviceDefer();
// Finishes a start-up left for later; otherwise nothing.
void AudioDeviceOpen();
// True while the device is still to be opened.
bool AudioDevicePending();

// Sounds.
soundId AudioOpen(const std::string& file, uint8_t category, bool loop, int32_t rating);
void AudioPlay(soundId id);
void AudioStop(soundId id);
void AudioClose(soundId& id);
void AudioCloseAll();
// What AudioGetStatus answers.
enum audioStatus : int32_t { audioStatusPaused = 1, audioStatusPlaying = 2, audioStatusOther = 3 };
int32_t AudioGetStatus(soundId id);
int32_t AudioGetRatingValue(soundId id);

// Pausing: all emitters, or the sounds playing at the time of AudioSuspend.
void AudioPauseAll();
void AudioResumeAll();
void AudioSuspend();
void AudioResumeSuspended();

// The streaming pump, once per frame and between objects of long loads.
void AudioUpdate();

// Volumes, 0 to 1.
double AudioVolumeGet(soundId id);
void AudioVolumeSet(soundId id, double volume);
double AudioVolumeGetApp();
double AudioVolumeGetMusic();
double AudioVolumeGetSound();
double AudioVolumeGetVoice();
void AudioVolumeSetApp(double volume);
void AudioVolumeSetMusic(double volume);
void AudioVolumeSetSound(double volume);
void AudioVolumeSetVoice(double volume);
void AudioSettingsLoad();
void AudioSettingsSave();

// Low-pass filter on a sound's emitter (gains 0 to 1).
bool AudioLowPassSet(soundId id, double gain, double gainHF);
void AudioLowPassClear(soundId id);

// Duration of a ".WAV" or ".OGG" file in ms, without a sound library.
int32_t AudioFileGetMS(const std::string& file);

// --- test seams ------------------------------------------------------------

// The libraries themselves are stood in through the platform driver
// (fwkAudioApi.h says how).

// Opens the library's loopback device (16-bit mono at the rate) instead of
// the default device; 0 turns it off. AudioTestRender then mixes frames.
void AudioTestSetLoopback(int32_t rate);
bool AudioTestRender(int16_t* samples, int32_t frames);
// The emitter list as seen from a sound: index and source, -1/0 for none.
int32_t AudioTestEmitterIndex(soundId id);
uint32_t AudioTestEmitterSource(soundId id);
int32_t AudioTestEmitterCount();
bool AudioTestFilterAvailable();
bool AudioTestOggOn();
