// UntGameSaves: save games, the save list and its thumbnails.
//
// A save game is a state file (fwkState) in the per-user data folder:
// "savegame<N>.sav" for the player's saves, "autosave.sav" for the automatic
// one. Its "STA" chunk holds the variables of the game state; its "APP"
// chunk, written and read here, holds (little-endian, strings as an int32
// byte count and the bytes):
//   int32 version (3)
//   header: description, float64 date (days since 1899-12-30, time as the
//           fraction), int32 play time in ms, int32 script value, int32
//           difficulty, script text (version 2 on)
//   thumbnail: int32 width, int32 height, rows top down of blue, green, red, 0
//   agents: int32 count; each name, int32 facing code, int32 x, int32 y,
//           int32 item count, each item name and image file
//   fog layers (version 3): int32 count; each name, path, a ".mat" map
//
// Loading never trusts the file. The whole file is read first (the chunk
// walk, the version, every length and count, the thumbnail against the
// bytes left, each embedded map, the state variables and the saved room
// name) into a saveContent; only a file that passes is allowed to reset the
// running game (FileGameStateInit) and is then read by the state file with
// the "APP" reader. A refused file leaves the game as it was and logs one
// line naming the file and the reason. Saves are written by StateSave, which
// writes a temporary file and renames it only when every write succeeded, so
// a failed save never costs the previous one; the list changes only after a
// save succeeded.
//
// The save list is built once at start-up from the "*.sav" files of the
// folder (files that do not pass the check make no entry): entry 0 is the
// autosave slot (no file name when there is none), entries 1.. the other
// saves, newest first. Each entry with a thumbnail holds a model whose
// texture is named after its file, so a loss of the rendering context
// rebuilds it by reading the file again.
//
// What this unit cannot reach from below the shell comes in as hooks that
// the shell installs: the thumbnail (drawing and capturing the game state),
// and the shell's own part of a game-state reset (music, background frames).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fwkImage.h"
#include "fwkMat.h"
#include "fwkModel.h"
#include "fwkState.h"
#include "platform.h"

constexpr int32_t saveAppVersion = 3;
constexpr int32_t saveThumbnailWidth = 192;
constexpr int32_t saveThumbnailHeight = 120;
// Page slots that "AppSaveSetPosition" keeps; higher slots are ignored.
constexpr int32_t savePositionSlots = 64;

struct saveItem {
  std::string name;
  std::string image;
};

struct saveAgent {
  std::string name;
  int32_t facingCode = 7;
  int32_t x = 0;
  int32_t y = 0;
  std::vector<saveItem> items;
};

struct saveFogLayer {
  std::string name;
  std::string path;
  matData map;
};

struct saveHeader {
  std::string description;
  double date = 0;
  int32_t playMs = 0;
  int32_t scriptValue = 0;
  int32_t difficulty = 0;
  std::string scriptText;
};

// Everything an "APP" chunk holds.
struct saveContent {
  int32_t version = saveAppVersion;
  saveHeader header;
  int32_t thumbnailWidth = 0;
  int32_t thumbnailHeight = 0;
  std::vector<uint32_t> thumbnail;  // 0x00RRGGBB, top row first
  std::vector<saveAgent> agents;
  std::vector<saveFogLayer> fogLayers;
};

// One entry of the save list.
struct saveData {
  saveHeader header;
  std::string fileName;  // "" for an empty autosave slot
  modelHandle thumbnail = 0;
};

// --- the format ------------------------------------------------------------------

// Facing codes: facing 1 -> 1, 3 -> 0, 5 -> 2, 7 -> 3, any other -> 7; back
// again, an unknown code keeps the current facing.
int32_t SaveFacingCode(int32_t facing);
int32_t SaveFacingFromCode(int32_t code, int32_t current);

// Days since 1899-12-30 with the time of day as the fraction.
double SaveDateFromLocal(const PlatformLocalTime& time);
// "2024-Jan-5  12:30:05PM", CR, "Play Time: 1H 02M 03S".
std::string SaveDateText(double date, int32_t playMs);

// Writes the chunk content at the raw file's position; false when a write
// failed. Fog layers whose map could not be read back are left out.
bool SaveContentWrite(rawFileId file, const saveContent& content);

enum class saveReadDepth {
  Header,     // the fields up to the thumbnail
  Thumbnail,  // and the thumbnail's pixels
  Check,      // everything checked, the fog maps not kept
  Whole,      // everything kept
};
// Reads the content of an "APP" chunk; false (with the reason) when a value
// does not fit the chunk, the version is not 1 to 3, or a map is damaged.
bool SaveContentRead(const stateFileChunk& chunk, saveContent& content, saveReadDepth depth, std::string& reason);
// Checks a whole save file: the chunk walk, one "STA" record that reads to
// its end with a bare room name, one "APP" chunk that reads at the given
// depth. False with the reason.
bool SaveFileCheck(const std::string& fileName, saveContent& content, saveReadDepth depth, std::string& reason);

// --- file names ----------------------------------------------------------------

std::string SaveFolder();
std::string SaveAutosaveFile();
// The folder + "savegame" + N + ".sav" with the smallest N from 1 that is free.
std::string SaveNextFile();
// The file a script's name stands for: "" gives the next free numbered file;
// a bare name or a path inside the per-user folder, ending ".sav", gives that
// file in the folder; anything else false.
bool SaveFileNameResolve(const std::string& requested, std::string& path);
// True for a name without "\", "/", ":" or "..".
bool SaveNameIsBare(const std::string& name);

// --- hooks from the shell ----------------------------------------------------

struct saveGameHooks {
  // Draws the game state and gives its picture box-resized to cover the
  // size and centre-cut to it, in the image convention; nothing (an empty
  // image) when there is no display.
  void (*thumbnail)(imageData*& image, int32_t width, int32_t height) = nullptr;
  // The shell's part of a game-state reset: its music and background frames.
  void (*shellClear)() = nullptr;
  // The background frames deleted after a load.
  void (*backgroundFramesFree)() = nullptr;
  // True while a cut-scene runs: no autosave then.
  bool (*cutsceneRunning)() = nullptr;
};
void SaveGameHooksSet(const saveGameHooks& hooks);

// --- the game state --------------------------------------------------------------

// Frees the game state: agents, bubble types, fog layers, the battle board,
// the room's globals, every sound, and the shell's part.
void FileGameStateClear();
// FileGameStateClear, the game state's variables and clock cleared, then
// "Bin\gameStart.vmc" run and unloaded; false (after the error line and a
// change to state 2) when it cannot be loaded.
bool FileGameStateInit();

// --- saving and loading ------------------------------------------------------------

// The header of the last save or load.
const saveHeader& SaveCurrentHeader();
// Saves the game to the file (a resolved path) with this header; the list
// is updated when the file was written whole.
bool FileSaveGame(const std::string& fileName, const saveHeader& header);

enum class saveLoadResult {
  Loaded,   // the game was reset and the file read; state 4 is next
  Refused,  // the file did not pass the check: nothing changed
  Failed,   // the reset was done but the file could not be read
  Fatal,    // the reset failed and state 2 is requested
};
saveLoadResult FileLoadGame(const std::string& fileName);

// --- the save list ---------------------------------------------------------------

void FileBuildSaveList();
void FileSaveImagesRelease();
int32_t SaveListCount();
const saveData* SaveListGet(int32_t index);
// Reads the thumbnail of a save file into the image (emptied first); a name
// without a folder is looked up in the per-user folder. False on failure,
// after its error line.
bool FileBuildSaveImage(const std::string& fileName, imageData*& image);

// The "AppSave*", "AppLoadGame" routines and the renders "AppRenderSave" and
// "AppRenderSaveDialog".
void SaveRoutinesRegister();
// "AppLoadGame" of an entry as the script gives it (0 without an autosave
// means 1); the routine's result.
int32_t SaveLoadEntry(int32_t entry);
// The first displayed entry of the save page (state 8 resets it).
void SaveFirstDisplayedSet(int32_t entry);
