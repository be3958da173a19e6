// fwkAudioApi: the entry-point tables through which fwkAudio reaches the sound
// library and the Ogg Vorbis decoder.
//
// Both libraries are loaded at run time; nothing links them. The headers are
// included for their types and constants only (prototypes are switched off),
// and every call goes through one of the two tables below. fwkAudio fills them
// at start-up from the libraries the platform loads, entry point by entry
// point in the order of the lists below; tests stand in libraries of their
// own through the platform driver (platformDriver.h), built from the same
// lists, to drive the module without a sound device or a decoder.
#pragma once

#ifndef AL_NO_PROTOTYPES
#define AL_NO_PROTOTYPES
#endif
#ifndef ALC_NO_PROTOTYPES
#define ALC_NO_PROTOTYPES
#endif
#ifndef OV_EXCLUDE_STATIC_CALLBACKS
#define OV_EXCLUDE_STATIC_CALLBACKS
#endif

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>
#include <vorbis/vorbisfile.h>

// Every entry point the module uses. The device and context calls, the core
// calls and alGetProcAddress must all be present; the five filter calls are
// looked up through alGetProcAddress when the device has the filter
// extension, and may stay null.
struct audioOpenALApi {
  // device and context
  LPALCOPENDEVICE alcOpenDevice = nullptr;
  LPALCCREATECONTEXT alcCreateContext = nullptr;
  LPALCMAKECONTEXTCURRENT alcMakeContextCurrent = nullptr;
  LPALCDESTROYCONTEXT alcDestroyContext = nullptr;
  LPALCCLOSEDEVICE alcCloseDevice = nullptr;
  LPALCISEXTENSIONPRESENT alcIsExtensionPresent = nullptr;
  LPALCGETPROCADDRESS alcGetProcAddress = nullptr;
  // core
  LPALGETERROR alGetError = nullptr;
  LPALGETPROCADDRESS alGetProcAddress = nullptr;
  LPALGENSOURCES alGenSources = nullptr;
  LPALDELETESOURCES alDeleteSources = nullptr;
  LPALSOURCEPLAY alSourcePlay = nullptr;
  LPALSOURCESTOP alSourceStop = nullptr;
  LPALSOURCEPAUSE alSourcePause = nullptr;
  LPALSOURCEI alSourcei = nullptr;
  LPALSOURCEF alSourcef = nullptr;
  LPALSOURCE3F alSource3f = nullptr;
  LPALGETSOURCEI alGetSourcei = nullptr;
  LPALSOURCEQUEUEBUFFERS alSourceQueueBuffers = nullptr;
  LPALSOURCEUNQUEUEBUFFERS alSourceUnqueueBuffers = nullptr;
  LPALGENBUFFERS alGenBuffers = nullptr;
  LPALDELETEBUFFERS alDeleteBuffers = nullptr;
  LPALBUFFERDATA alBufferData = nullptr;
  // filter extension
  LPALGENFILTERS alGenFilters = nullptr;
  LPALDELETEFILTERS alDeleteFilters = nullptr;
  LPALISFILTER alIsFilter = nullptr;
  LPALFILTERI alFilteri = nullptr;
  LPALFILTERF alFilterf = nullptr;
};

// The four decoder calls the module uses.
struct audioVorbisApi {
  decltype(&ov_open_callbacks) openCallbacks = nullptr;
  decltype(&ov_info) info = nullptr;
  decltype(&ov_read) read = nullptr;
  decltype(&ov_clear) clear = nullptr;
};

// The entry points loaded by name from the sound library ("openal32.dll"),
// in loading order: X(field of audioOpenALApi, which is also the name).
#define AUDIO_OPENAL_ENTRY_POINTS(X)                                                                   \
  X(alcOpenDevice) X(alcCreateContext) X(alcMakeContextCurrent) X(alcDestroyContext) X(alcCloseDevice) \
  X(alcIsExtensionPresent) X(alcGetProcAddress) X(alGetError) X(alGetProcAddress) X(alGenSources)      \
  X(alDeleteSources) X(alSourcePlay) X(alSourceStop) X(alSourcePause) X(alSourcei) X(alSourcef)        \
  X(alSource3f) X(alGetSourcei) X(alSourceQueueBuffers) X(alSourceUnqueueBuffers) X(alGenBuffers)      \
  X(alDeleteBuffers) X(alBufferData)

// The decoder's, from "libvorbisfile.dll", in loading order:
// X(field of audioVorbisApi, entry point name).
#define AUDIO_VORBIS_ENTRY_POINTS(X) \
  X(openCallbacks, "ov_open_callbacks") X(info, "ov_info") X(read, "ov_read") X(clear, "ov_clear")
