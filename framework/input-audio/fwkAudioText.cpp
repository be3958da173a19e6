// fwkAudioText: the exact texts of fwkAudio, defined once, and the text of
// each sound-library error number.
#include <string>

#include "fwkAudioInternal.h"
#include "fwkUtilities.h"

namespace audioInternal {

namespace {

// Turns message ids and sound-library error numbers into readable strings. AudioText finds the
// pattern of an audioMsg in one table and hands it with the caller's arguments to UtilFormat;
// AudioErrorText finds an ALenum in a second table and appends the number itself. Both tables are
// constant and neither function keeps state, so calls can come in any order. An id or number with
// no row still gives a string: the first function formats its initial pattern, the second returns
// a general sentence.
struct audioTextEntry {
  // Key of the row. Each id should stand in one row only, because the search in AudioText runs on
  // to the end of the table and a later duplicate would replace the earlier text.
  audioMsg msg;
  // Points to a string literal, which lives as long as the program, so a row owns nothing. The {}
  // marks and the caller's arguments have to agree in number and order: PlayNoEmitter has none,
  // InitLoad has two, first what was to be loaded and then where from.
  const char* text;
};

// Row order has no effect on the lookup, which compares ids and does not index by them. Nothing
// here checks that each audioMsg has a row: an id left out still compiles. When a pattern gains or
// loses a {}, the calls that use its id must change with it. Some patterns, such as StopStop and
// SeekData, end in a bare {} with no label, so there the argument has to explain itself.
constexpr audioTextEntry audioTexts[] = {
    {audioMsg::InitNoLibrary, "AudioInit - Could not find {}.  Audio playback is not possible."},
    {audioMsg::InitLoad, "AudioInit - Could not load {} from {}.  Audio playback is not possible."},
    {audioMsg::InitNoDevice, "AudioInit - Could not open the default audio device.  Audio playback is not possible."},
    {audioMsg::InitNoContext, "AudioInit - Could not create an audio context.  Audio playback is not possible."},
    {audioMsg::InitNoCurrent, "AudioInit - Could not make the audio context current.  Audio playback is not possible."},
    {audioMsg::InitNoOgg, "AudioInit - Could not find {}.  Ogg Vorbis playback is not possible."},
    {audioMsg::InitOggLoad, "AudioInit - Could not load {} from {}."},
    {audioMsg::PlayNoEmitter, "AudioPlay - Unable to find emitter for sound."},
    {audioMsg::PlayQueueFile, "AudioPlay - File: {}"},
    {audioMsg::PlayQueueError, "AudioPlay - Error queueing buffers.  {}"},
    {audioMsg::PlayQueueEmitter, "AudioPlay - Emitter: {}"},
    {audioMsg::PlayQueueCount, "AudioPlay - Buffer Count: {}"},
    {audioMsg::PlayStop, "AudioPlay - Failed to stop emitter.  RC Error = {}"},
    {audioMsg::PlayDetach, "AudioPlay - Failed to detach buffers.  RC Error = {}"},
    {audioMsg::PlayRelative, "AudioPlay - Failed to set emitter relativity.  RC Error = {}"},
    {audioMsg::PlayVolume, "AudioPlay - Failed to set emitter volume.  RC Error = {}"},
    {audioMsg::PlayLoop, "AudioPlay - Failed to set emitter to not loop.  RC Error = {}"},
    {audioMsg::PlayPosition, "AudioPlay - Failed to set emitter position.  RC Error = {}"},
    {audioMsg::PlayVelocity, "AudioPlay - Failed to set emitter velocity.  RC Error = {}"},
    {audioMsg::PlayPitch, "AudioPlay - Failed to set emitter pitch.  RC Error = {}"},
    {audioMsg::PlayFilter, "AudioPlay - Failed to set emitter filter.  RC Error = {}"},
    {audioMsg::PlayPlay, "AudioPlay - Failed to play emitter.  RC Error = {}"},
    {audioMsg::UpdateProcessed, "AudioUpdate - Could not determine number of buffers processed.  RC = {}"},
    {audioMsg::UpdateUnqueue, "AudioUpdate - Error unqueueing buffer.  RC = {}"},
    {audioMsg::UpdateRequeue, "AudioUpdate - Error requeueing buffer.  {}"},
    {audioMsg::UpdateRestart, "AudioUpdate - Failed to restart emitter.  RC Error = {}"},
    {audioMsg::CloseSource, "AudioClose - Failed to delete emitter source.  RC Error = {}"},
    {audioMsg::CloseShared, "AudioClose - Additional sounds using same emitter."},
    {audioMsg::CloseBuffers, "AudioClose - Failed to delete buffers.  RC Error = {}"},
    {audioMsg::StatusState, "AudioGetStatus - Failed to get emitter state.  RC Error = {}"},
    {audioMsg::PauseAllState, "AudioPauseAll - Failed to determine emitter state.  RC Error = {}"},
    {audioMsg::PauseAllPause, "AudioPauseAll - Failed to pause emitter.  RC Error = {}"},
    {audioMsg::ResumeAllState, "AudioResumeAll - Failed to determine emitter status.  RC Error = {}"},
    {audioMsg::ResumeAllPlay, "AudioResumeAll - Failed to play emitter.  RC Error = {}"},
    {audioMsg::ResumeAllStateAfter, "AudioResumeAll - Failed to determine emitter status on resume.  RC Error = {}"},
    {audioMsg::ResumeAllGiveUp, "AudioResumeAll - Emitter {} did not resume."},
    {audioMsg::ResumeState, "AudioResume - Failed to determine emitter status.  RC Error = {}"},
    {audioMsg::ResumePlay, "AudioResume - Failed to play emitter.  RC Error = {}"},
    {audioMsg::ResumeStateAfter, "AudioResume - Failed to determine emitter status on resume.  RC Error = {}"},
    {audioMsg::ResumeGiveUp, "AudioResume - Emitter {} did not resume."},
    {audioMsg::PausePause, "AudioPause - Failed to pause emitter.  RC Error = {}"},
    {audioMsg::StopStop, "AudioStop - Unable to stop sound.  {}"},
    {audioMsg::StopDetach, "AudioStop - Unable to detach buffers.  {}"},
    {audioMsg::NewBuffers, "AudioNew - Failed to generate buffers.  RC Error = {}"},
    {audioMsg::VolumeSetGain, "AudioVolumeSet - Failed to set emitter volume.  RC Error = {}"},
    {audioMsg::VolumeUpdateGain, "AudioVolumeUpdate - Failed to set emitter volume.  RC Error = {}"},
    {audioMsg::RatingState, "AudioGetRating - Failed to determine emitter state.  RC Error = {}"},
    {audioMsg::LowPassGains, "AudioLowPassSet - Failed to set filter gains.  RC Error = {}"},
    {audioMsg::LowPassAttach, "AudioLowPassSet - Failed to attach filter.  RC Error = {}"},
    {audioMsg::OpenExtension, "AudioOpen - Unrecognized file extension \"{}\".  Sound not loaded."},
    {audioMsg::OpenFailed, "AudioOpen - Audio file \"{}\" could not be opened."},
    {audioMsg::WavOpenFile, "AudioWavOpen - Unable to open file \"{}\"."},
    {audioMsg::WavOpenHeader, "AudioWavOpen - Unable to read file header of wav file \"{}\"."},
    {audioMsg::WavOpenHead, "AudioWavOpen - Unable to read head of wave file \"{}\"."},
    {audioMsg::WavMono, "AudioWavOpen - Wave Channels: Mono"},
    {audioMsg::WavStereo, "AudioWavOpen - Wave Channels: Stereo"},
    {audioMsg::WavFrequency, "AudioWavOpen - Wave Frequency: {}Hz"},
    {audioMsg::WavNotMono, "AudioWavOpen - Wave file \"{}\" does not contain 16-bit mono sound data."},
    {audioMsg::WavSeekRiff, "AudioWavSeekData - Unable to skip riff header in \"{}\"."},
    {audioMsg::WavSeekNoData, "AudioWavSeekData - No \"data\" chunk in \"{}\"."},
    {audioMsg::WavSeekChunkSize, "AudioWavSeekData - Unable to read chunk size in \"{}\"."},
    {audioMsg::WavSeekChunk, "AudioWavSeekData - Unable to seek past chunk \"{}\" in \"{}\"."},
    {audioMsg::WavNoData, "AudioWavBufferData - Wave file \"{}\" contains no data."},
    {audioMsg::WavBuffer, "AudioWavBufferData - Failed to buffer Wave data.  RC Error = {}"},
    {audioMsg::OggOpenFile, "AudioOggOpen - Unable to open file \"{}\"."},
    {audioMsg::OggOpenCallbacks, "AudioOggOpen - Could not open Ogg Vorbis callbacks.  RC = {}"},
    {audioMsg::OggMono, "AudioOggOpen - Ogg Vorbis Channels: Mono"},
    {audioMsg::OggStereo, "AudioOggOpen - Ogg Vorbis Channels: Stereo"},
    {audioMsg::OggFrequency, "AudioOggOpen - Ogg Vorbis Frequency: {}Hz"},
    {audioMsg::OggNotMono, "AudioOggOpen - Ogg Vorbis file \"{}\" does not contain 16-bit mono sound data."},
    {audioMsg::OggTooMany, "AudioOggBufferData - Decoded {} bytes in Ogg Segment {} .  Too Many!"},
    {audioMsg::OggGiveUp, "AudioOggBufferData - Too many decoder errors in \"{}\".  Playback ends."},
    {audioMsg::OggSeekLoop,
     "AudioOggBufferData - Could not seek start of \"{}\" for looping.  Unrecgoznied Ogg Vorbis error 0."},
    {audioMsg::OggDecoded, "AudioOggBufferData - Decoded {} bytes."},
    {audioMsg::OggBuffer, "AudioOggBufferData - Failed to buffer Ogg data.  RC Error = {}"},
    {audioMsg::OggSeekReopen, "AudioOggSeekData - Unable to reopen file \"{}\"."},
    {audioMsg::OggSeekCallbacks, "AudioOggSeekData - Could not open Ogg Vorbis callbacks.  RC = {}"},
    {audioMsg::SeekData, "AudioSeekData - {}"},
    {audioMsg::OggReadId, "AudioOggRead - Invalid soundId = {}"},
    {audioMsg::OggSeekId, "AudioOggSeek - Invalid soundId = {}"},
    {audioMsg::OggCloseId, "AudioOggClose - Invalid soundId = {}"},
    {audioMsg::OggTellId, "AudioOggTell - Invalid soundId = {}"},
    {audioMsg::OggSeekFailed, "AudioOggSeek - Unable to seek to position in \"{}\"."},
    {audioMsg::MsExtension, "AudioFileGetMS - Unrecognized file extension \"{}\".  Duration not calculated."},
    {audioMsg::WavMsOpen, "AudioWavGetMS - Unable to open file \"{}\"."},
    {audioMsg::WavMsHeader, "AudioWavGetMS - Unable to read file header of wav file \"{}\"."},
    {audioMsg::WavMsHead, "AudioWavGetMS - Unable to read head of wave file \"{}\"."},
    {audioMsg::WavMsNoData, "AudioWavGetMS - No \"data\" chunk in \"{}\"."},
    {audioMsg::WavMsChunkSize, "AudioWavGetMS - Unable to read chunk size in \"{}\"."},
    {audioMsg::WavMsChunk, "AudioWavGetMS - Unable to seek past chunk \"{}\" in \"{}\"."},
    {audioMsg::OggMsOpen, "AudioOggGetMS - Unable to open file \"{}\"."},
    {audioMsg::OggMsHeader, "AudioOggGetMS - Unable to read file header of ogg file \"{}\"."},
    {audioMsg::OggMsInfo, "AudioOggGetMS - Unable to read vorbis info from file \"{}\"."},
    {audioMsg::OggMsSignature, "AudioOggGetMS - Invalid vorbis info signature in file \"{}\"."},
    {audioMsg::OggMsRate, "AudioOggGetMS - Invalid sample rate in file \"{}\"."},
    {audioMsg::OggMsEnd, "AudioOggGetMS - Unexpected end of file \"{}\"."},
    {audioMsg::OggMsPage, "AudioOggGetMS - Unable to read ogg page header in file \"{}\"."},
};

// Kept apart from audioTextEntry because the text here is not a pattern: it is joined to the
// number directly and does not go through UtilFormat, so a {} in it would come out as it stands.
struct audioErrorEntry {
  ALenum error;
  // Has to end with "Error = ", trailing space included, since AudioErrorText puts the digits
  // straight behind the last character.
  const char* text;
};

// AL_NO_ERROR has a row of its own, so a call made when nothing failed gives a proper sentence
// ending in 0. A number added here gets its own wording with no change to the function.
constexpr audioErrorEntry audioErrors[] = {
    {AL_NO_ERROR, "There is not currently an error.  Error = "},
    {AL_INVALID_NAME, "A bad name (ID) was passed to an OpenAL function.  Error = "},
    {AL_INVALID_ENUM, "An invalid enum value was passed to an OpenAL function.  Error = "},
    {AL_INVALID_VALUE, "An invalid value was passed to an OpenAL function.  Error = "},
    {AL_INVALID_OPERATION, "The requested operation is not valid.  Error = "},
    {AL_OUT_OF_MEMORY, "The requested operation resulted in OpenAL running out of memory.  Error = "},
};

}  // namespace

// Callers convert numbers to strings first, as args holds std::string values. The list is read
// only during the call. Example: WavFrequency with "44100" picks the pattern "AudioWavOpen - Wave
// Frequency: {}Hz", where the argument belongs between the colon and Hz.
std::string AudioText(audioMsg msg, std::initializer_list<std::string> args) {
  // Starts as a valid C string and not as null, so an id without a row still gives UtilFormat
  // something it can read.
  const char* pattern = "";
  for (const audioTextEntry& entry : audioTexts)
    if (entry.msg == msg) pattern = entry.text;
  // Patterns without a {} pass through here too, so a message such as WavMono can be asked for
  // with an empty list.
  return UtilFormat(pattern, args);
}

// Works on the number the caller already has and does not query the library, so a pending error is
// neither read nor cleared here. Example: AL_INVALID_NAME is 40961, so its text ends in "Error =
// 40961".
std::string AudioErrorText(ALenum error) {
  // The first match returns at once. std::to_string supplies the std::string that lets + join it
  // to a plain char pointer.
  for (const audioErrorEntry& entry : audioErrors)
    if (entry.error == error) return entry.text + std::to_string(error);
  // Reached only when no row matched. Here the number stands before a closing period, while the
  // table texts end with the number itself: 7, say, gives a sentence ending in "error 7."
  return "Unrecgoznied OpenAL error " + std::to_string(error) + ".";
}

}  // namespace audioInternal
