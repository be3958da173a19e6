/*
 * Saves the game to files, checks and loads them, and keeps the list of saves that menus show.
 * Saving gathers agents, fog and a thumbnail into a saveContent, which StateSave has written as
 * the "APP" chunk beside the state variables. Loading runs SaveFileCheck over the whole file
 * first, then resets the game and lets StateLoad call loadAppChunk, so a bad file is refused while
 * the running game is still intact. SaveContentWrite and SaveContentRead must agree field by
 * field. The list, current header, hooks and menu positions live in one shared object, where list
 * entry 0 is kept for the autosave.
 */
#include "UntGameSaves.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "UntAction.h"
#include "UntDressing.h"
#include "UntGameAgents.h"
#include "UntGameBubbles.h"
#include "UntGameCutscene.h"
#include "UntGameDialog.h"
#include "UntGameFog.h"
#include "UntGameLayers.h"
#include "UntGameRoom.h"
#include "UntSprite.h"
#include "fwkAudio.h"
#include "fwkLog.h"
#include "fwkModel.h"
#include "fwkModelTexture.h"
#include "fwkScript.h"
#include "fwkUtilities.h"

namespace {

// States this unit names: the game (whose variables and clock are saved),
// the fatal error, and the loading state that starts a loaded game.
constexpr stateId kStateError = 2;
constexpr stateId kStateLoading = 4;

// A save's fog maps may not expand to more pixels than this in all: a real
// save holds a few screen-sized layers, while a damaged map of a few bytes
// can claim the largest map the reader allows.
constexpr int64_t kFogPixelsLimit = int64_t(1) << 26;

namespace text {
const char* const tagStates = "STA";
const char* const tagApplication = "APP";
const char* const autosaveFile = "autosave.sav";
const char* const autosaveUpper = "AUTOSAVE.SAV";
const char* const autosaveDescription = "< Autosave >";
const char* const gameStart = "Bin\\gameStart.vmc";
const char* const gameStartFailed = "FileGameStateInit - Unable to load game start script.";
// Compared with upper-cased names, so it matches the "Script Room File" that RoomLoad stores. The
// spelling here has to stay in capitals.
const char* const roomVariable = "SCRIPT ROOM FILE";
const char* const gameSaveName = "GAME";
const char* const difficulty = "difficulty";
const char* const imageOpen = "FileBuildSaveImage - Unable to open save image \"{}\".";
const char* const imageVersion = "FileBuildSaveImage - Unsupported \"APP\" chunk version {} encountered in \"{}\".";
const char* const imageExtract = "FileBuildSaveImage - Unable to extract image from file \"{}\".";
const char* const loadVersion = "FileLoadGameAppData - Unsupported \"APP\" chunk version {} encountered in \"{}\".";
const char* const loadRefused = "FileLoadGame - Refused save file \"{}\": {}.";
const char* const loadFailed = "FileLoadGame - Unable to load save file \"{}\".";
const char* const listSkipped = "FileBuildSaveList - Skipped save file \"{}\": {}.";
const char* const saveFailed = "FileSaveGame - Unable to save the game to \"{}\".";
const char* const saveRefused = "AppSaveGame - Refused save file name \"{}\".";
// Reasons a file is refused.
const char* const noOpen = "it cannot be opened";
const char* const damagedChunks = "its chunks are damaged";
const char* const noApplication = "it has no \"APP\" chunk";
const char* const twoApplications = "it holds more than one \"APP\" chunk";
const char* const badVersion = "its \"APP\" chunk version {} is not supported";
const char* const cutShort = "its \"APP\" chunk ends before its content";
const char* const badThumbnail = "its thumbnail does not fit the file";
const char* const badCount = "its \"APP\" chunk holds a negative count";
const char* const badMap = "the map of its fog layer \"{}\" is damaged";
const char* const mapsTooLarge = "its fog maps are too large";
const char* const badStates = "its state variables are damaged";
const char* const noRoom = "it names no room";
const char* const badRoom = "its room name \"{}\" is not a bare name";
}  // namespace text

std::string format(const char* pattern, std::initializer_list<std::string> args) {
  return UtilFormat(pattern, args);
}

// The list holds at least one entry from the start, and rebuilding it puts an empty one back, so
// list[0] can be read without a size check. An empty file name in entry 0 means there is no
// autosave. positions and firstDisplayed belong to the page of saves on screen, dialogIndex and
// its place to the single enlarged one.
struct savesModule {
  saveGameHooks hooks;
  saveHeader current;
  std::vector<saveData> list{saveData{}};
  int32_t firstDisplayed = 0;
  std::vector<std::pair<int32_t, int32_t>> positions;
  int32_t dialogIndex = 0;
  int32_t dialogX = 0;
  int32_t dialogY = 0;
};

savesModule saves;

// --- reading inside a chunk ------------------------------------------------------

int64_t chunkLeft(const stateFileChunk& chunk) {
  int32_t at = DataFileRawGetPosition(chunk.file);
  if (at < chunk.start) return -1;
  return int64_t(chunk.end) - at;
}

bool readF64(const stateFileChunk& chunk, double& value) {
  uint8_t b[8];
  if (!StateFileReadBytes(chunk, b, 8)) return false;
  uint64_t bits = 0;
  // The bytes are stored lowest first and joined by shifts, so the file reads the same on any byte
  // order. The loop starts at b[7], which ends up in the top bits. For 1.0 the file holds six zero
  // bytes, then F0 and 3F.
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | b[i];
  std::memcpy(&value, &bits, sizeof value);
  return true;
}

bool writeF64(rawFileId file, double value) {
  uint64_t bits = 0;
  // The bits are copied with memcpy because reading a double through an integer pointer is
  // undefined in C++.
  std::memcpy(&bits, &value, sizeof bits);
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(bits >> (8 * i));
  return DataFileRawWrite(file, b, 8) == 1;
}

// A map its own reader takes back; any other would make the save unreadable.
bool mapWritable(const matData& map) {
  // The sides are tested before the product is formed, so a negative side cannot pass by
  // multiplying with another. A pixel is an index into the entries, hence the limit of 255 entries
  // and the test of each pixel below: with 4 entries, a pixel of 4 is already out of range.
  if (!MatDataIsValid(map) || map.entries.empty() || map.entries.size() > 255 || map.width <= 0 ||
      map.height <= 0 || map.pixels.size() != size_t(int64_t(map.width) * map.height))
    return false;
  const size_t entries = map.entries.size();
  return std::all_of(map.pixels.begin(), map.pixels.end(), [entries](uint8_t p) { return p < entries; });
}

// Reads the first record of an "STA" chunk as the state file does, but to
// its end: every variable of a known type, inside the chunk. Gives the saved
// room name when the record is the game's.
bool checkStates(const stateFileChunk& chunk, bool& hasGame, std::string& room, bool& hasRoom) {
  // An empty chunk is accepted but names no room, so a file with nothing else is still refused
  // later for having none.
  if (chunk.end == chunk.start) return true;
  int32_t recordLength = 0, count = 0;
  std::string name;
  // The claimed record length is held against what is left of the chunk. The count gets no upper
  // limit, since each variable consumes bytes and a false count fails at the first missing one.
  if (!StateFileReadI32(chunk, recordLength) || recordLength < 0 || recordLength > chunkLeft(chunk) ||
      !StateFileReadString(chunk, name) || !StateFileReadI32(chunk, count) || count < 0)
    return false;
  const bool game = UtilUpperCase(name) == text::gameSaveName;
  hasGame = hasGame || game;
  for (int32_t i = 0; i < count; ++i) {
    std::string variable, value;
    uint8_t type = 0, flag = 0;
    int32_t number = 0;
    if (!StateFileReadString(chunk, variable) || !StateFileReadU8(chunk, type)) return false;
    if (type == stateVarBoolean) {
      if (!StateFileReadU8(chunk, flag)) return false;
    } else if (type == stateVarInteger) {
      if (!StateFileReadI32(chunk, number)) return false;
    } else if (type == stateVarString) {
      if (!StateFileReadString(chunk, value)) return false;
      // If the variable appears twice, the later value is the one that gets checked. Room
      // variables of other states are ignored.
      if (game && UtilUpperCase(variable) == text::roomVariable) {
        room = value;
        hasRoom = true;
      }
    } else {
      // The size of an unknown type is not known either, so nothing after it could be read in the
      // right place.
      return false;
    }
  }
  return true;
}

// --- thumbnails ----------------------------------------------------------------------

void textureRebuild(int32_t handle, imageData*& image) {
  // Called to refill a thumbnail texture. The texture's name is the save's file name, given by
  // thumbnailModel, so the picture is read from the file again and need not be kept in memory.
  TModelTextureManager* textures = ModelTextureManagerGet();
  if (!textures) return;
  FileBuildSaveImage(textures->GetName(handle), image);
}

// A model of the thumbnail, its texture named so that a rebuild finds the file.
modelHandle thumbnailModel(const saveContent& content, const std::string& textureName) {
  // A save without a picture gets handle 0, and renderThumbnail draws nothing for it.
  if (content.thumbnailWidth <= 0 || content.thumbnailHeight <= 0) return 0;
  imageData* image = nullptr;
  ImageAdd(image);
  modelHandle model = 0;
  if (ImageAllocate(image, content.thumbnailWidth, content.thumbnailHeight)) {
    image->pixels = content.thumbnail;
    image->loaded = 1;
    image->sourceBits = 24;
    image->name = textureName;
    model = ModelNewFromImage(WorldDisplay(), image, textureRebuild, true);
  }
  // The image was just the source for the model and is released whether or not it could be
  // allocated.
  ImageFree(image);
  return model;
}

bool isAutosave(const std::string& fileName) {
  return UtilUpperCase(fileName).find(text::autosaveUpper) != std::string::npos;
}

std::string bareName(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Entry 1.. in date order: before the first entry whose date is not later.
void listInsert(saveData entry) {
  // The search starts at 1 so that the autosave keeps its place. The newest save comes first: with
  // dates 30 and 20 in the list, an entry dated 25 goes between them. Equal dates put the new
  // entry in front.
  size_t at = 1;
  while (at < saves.list.size() && saves.list[at].header.date > entry.header.date) ++at;
  saves.list.insert(saves.list.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
}

// After a save: the file's entry gets the new header and thumbnail and
// becomes entry 1 (entry 0 for the autosave).
void listUpdate(const std::string& fileName, const saveContent& content) {
  // Models are deleted through their handles, so the old thumbnail has to go before its entry is
  // overwritten or erased.
  for (saveData& entry : saves.list)
    if (UtilSameText(entry.fileName, fileName)) ModelDelete(entry.thumbnail);
  saveData entry;
  entry.header = content.header;
  entry.fileName = fileName;
  entry.thumbnail = thumbnailModel(content, fileName);
  if (isAutosave(fileName)) {
    ModelDelete(saves.list[0].thumbnail);
    saves.list[0] = std::move(entry);
    return;
  }
  for (size_t i = 1; i < saves.list.size(); ++i)
    if (UtilSameText(saves.list[i].fileName, fileName)) {
      saves.list.erase(saves.list.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  // The file was written just now, so it goes to the front without a comparison of dates.
  saves.list.insert(saves.list.begin() + 1, std::move(entry));
}

// --- the world's parts of a save -------------------------------------------------

std::vector<saveAgent> agentsCollect() {
  std::vector<saveAgent> agents;
  for (int32_t i = 0; i < AgentCount(); ++i) {
    const agent* a = AgentGet(i);
    // Agents without a body are saved all the same, with the default facing and place of
    // saveAgent, because their inventory still counts.
    if (!a) continue;
    saveAgent saved;
    saved.name = a->name;
    if (a->body) {
      saved.facingCode = SaveFacingCode(a->body->GetDirection());
      saved.x = a->body->GetPosition().x;
      saved.y = a->body->GetPosition().y;
    }
    for (const inventoryItem& item : a->inventory) saved.items.push_back({item.name, item.imageFile});
    agents.push_back(std::move(saved));
  }
  return agents;
}

// Agents are found or added and get their items first; the costume script
// then dresses them (it may place them), and only then does each turn to its
// saved facing and move by the difference to its saved place.
void agentsRestore(const std::vector<saveAgent>& agents) {
  // Holds the agent index for each saved record, in the same order, so that the second loop can
  // find the agents again after the costume script has run.
  std::vector<int32_t> indices;
  for (const saveAgent& saved : agents) {
    int32_t index = AgentFind(saved.name);
    // An agent the start script has already made is reused, so no second one with the same name
    // appears.
    if (index < 0) index = AgentAdd(saved.name);
    indices.push_back(index);
    agent* a = AgentGet(index);
    if (!a) continue;
    a->inventoryFirst = 0;
    for (const saveItem& item : saved.items) AgentInventoryAdd(saved.name, item.name, item.image);
  }
  // Running the script here also clears the costume flag that FileGameStateInit set. Otherwise the
  // following RoomLoad would run it again and could undo the places restored below.
  CostumeStart();
  for (size_t i = 0; i < agents.size(); ++i) {
    agent* a = AgentGet(indices[i]);
    if (!a || !a->body) continue;
    // The current direction is passed along as the answer for a code that stands for no facing.
    a->body->SetDirection(SaveFacingFromCode(agents[i].facingCode, a->body->GetDirection()));
    AgentMoveTo(indices[i], agents[i].x, agents[i].y);
  }
}

void agentsClear() { AgentsClear(); }

void fogCollect(std::vector<saveFogLayer>& layers) {
  for (int32_t i = 0; i < FogOfWarCount(); ++i) {
    // Preparing comes before the layer is fetched, so that the map copied below is the prepared
    // one.
    FogOfWarPrepareSave(i);
    const fogOfWar* layer = FogOfWarGet(i);
    // A map the reader would turn down is left out, which costs one layer instead of the whole
    // save.
    if (!layer || !mapWritable(layer->map)) continue;
    layers.push_back({layer->name, layer->folder, layer->map});
  }
}

void fogRestore(const std::vector<saveFogLayer>& layers) {
  for (const saveFogLayer& saved : layers) {
    // The layer has to exist before its map can be set, and the map is set by the index found
    // under its name.
    FogOfWarAdd(saved.name, saved.path);
    FogOfWarMapSet(FogOfWarFind(saved.name), saved.map);
  }
}

// The "APP" reader the state file calls while loading: the chunk's bounds
// come from its length just before the content.
bool loadAppChunk(rawFileId file, const std::string& fileName) {
  stateFileChunk chunk;
  chunk.file = file;
  chunk.tag = text::tagApplication;
  chunk.start = DataFileRawGetPosition(file);
  int32_t length = 0;
  // The chunk's length stands in the four bytes before its content. Stepping back four and reading
  // them leaves the file position at the content again, where SaveContentRead expects it. A start
  // below 4 leaves no room for a length.
  if (chunk.start < 4 || DataFileRawSeek(file, chunk.start - 4) != 1 || !DataFileRawReadI32(file, length) ||
      length < 0)
    return false;
  chunk.end = chunk.start + length;
  saveContent content;
  std::string reason;
  // The chunk is read completely into content before anything in the world changes, so a failure
  // here leaves agents, fog and clock as the reset made them.
  if (!SaveContentRead(chunk, content, saveReadDepth::Whole, reason)) {
    if (content.version < 1 || content.version > saveAppVersion)
      LogError(format(text::loadVersion, {std::to_string(content.version), fileName}));
    else
      LogError(format(text::loadRefused, {fileName, reason}));
    return false;
  }
  // Scripts and menus see the loaded header from here on. The clock is restored along with it, so
  // play time goes on from where the save was made.
  saves.current = content.header;
  StateSetTime(worldClockState, static_cast<uint32_t>(content.header.playMs));
  agentsRestore(content.agents);
  fogRestore(content.fogLayers);
  if (saves.hooks.backgroundFramesFree) saves.hooks.backgroundFramesFree();
  return true;
}

// --- routines ---------------------------------------------------------------------

int32_t gameDifficulty() {
  // The variable is missing until a script sets it, and a save made before that records 0.
  return StateVariableExists(worldClockState, text::difficulty)
             ? StateVariableGetInteger(worldClockState, text::difficulty)
             : 0;
}

saveHeader headerNow(const std::string& description, int32_t scriptValue, const std::string& scriptText) {
  saveHeader header;
  header.description = description;
  header.date = SaveDateFromLocal(PlatformLocalTimeNow());
  header.playMs = static_cast<int32_t>(StateGetTime(worldClockState));
  header.scriptValue = scriptValue;
  header.difficulty = gameDifficulty();
  header.scriptText = scriptText;
  return header;
}

// The index is 64 bits wide and checked before it is narrowed. Null covers both an index outside
// the list and the empty autosave slot, so callers have a single case to handle.
const saveData* entryWithFile(int64_t index) {
  if (index < 0 || index >= SaveListCount()) return nullptr;
  const saveData* entry = SaveListGet(static_cast<int32_t>(index));
  return entry && !entry->fileName.empty() ? entry : nullptr;
}

int32_t appSaveGame(scriptID s, threadID t) {
  const std::string requested = ScriptParameterGetString(s, t, 1);
  std::string path;
  if (!SaveFileNameResolve(requested, path)) {
    LogError(format(text::saveRefused, {requested}));
    // A refused name is logged, but the script still goes on, as it does when writing fails.
    return 1;
  }
  FileSaveGame(path, headerNow(ScriptParameterGetString(s, t, 2), ScriptParameterGetInteger(s, t, 3),
                               ScriptParameterGetString(s, t, 4)));
  return 1;
}

int32_t appSaveGameAuto(scriptID s, threadID t) {
  // No autosave is made during a cutscene. Without the hook, none is taken to be running.
  if (saves.hooks.cutsceneRunning && saves.hooks.cutsceneRunning()) return 1;
  FileSaveGame(SaveAutosaveFile(), headerNow(text::autosaveDescription, ScriptParameterGetInteger(s, t, 1), ""));
  return 1;
}

int32_t appLoadGame(scriptID s, threadID t) { return SaveLoadEntry(ScriptParameterGetInteger(s, t, 1)); }

int32_t appSaveCount(scriptID s, threadID t) {
  // The autosave slot is not counted: a list of 4 entries gives 3, which is also the index of the
  // last ordinary save.
  ScriptParameterSetInteger(s, t, 1, SaveListCount() - 1);
  return 1;
}

int32_t appSaveGameExists(scriptID s, threadID t) {
  ScriptParameterSetBoolean(s, t, 1, SaveListCount() > 1 || !saves.list[0].fileName.empty());
  return 1;
}

int32_t appSaveGetDesc(scriptID s, threadID t) {
  const saveData* entry = entryWithFile(ScriptParameterGetInteger(s, t, 1));
  // Without a save the three texts come back empty, so a script does not show what was in its
  // parameters before.
  ScriptParameterSetString(s, t, 2, entry ? entry->header.description : "");
  ScriptParameterSetString(s, t, 3, entry ? SaveDateText(entry->header.date, entry->header.playMs) : "");
  ScriptParameterSetString(s, t, 4, entry ? entry->header.scriptText : "");
  return 1;
}

int32_t appSaveGetFileName(scriptID s, threadID t) {
  const saveData* entry = SaveListGet(ScriptParameterGetInteger(s, t, 1));
  ScriptParameterSetString(s, t, 2, entry ? entry->fileName : "");
  return 1;
}

int32_t appSaveFirstDisplayed(scriptID s, threadID t) {
  SaveFirstDisplayedSet(ScriptParameterGetInteger(s, t, 1));
  return 1;
}

int32_t appSaveSetPosition(scriptID s, threadID t) {
  int32_t slot = ScriptParameterGetInteger(s, t, 1);
  // The limit keeps a script's number from growing the table without bound. Inside it the table
  // grows as needed: setting slot 5 first makes slots 0 to 4 as well, placed at 0, 0.
  if (slot < 0 || slot >= savePositionSlots) return 1;
  if (saves.positions.size() <= size_t(slot)) saves.positions.resize(size_t(slot) + 1, {0, 0});
  saves.positions[size_t(slot)] = {ScriptParameterGetInteger(s, t, 2), ScriptParameterGetInteger(s, t, 3)};
  return 1;
}

int32_t appSaveSetDialogImage(scriptID s, threadID t) {
  saves.dialogIndex = ScriptParameterGetInteger(s, t, 1);
  return 1;
}

int32_t appSaveSetDialogPosition(scriptID s, threadID t) {
  saves.dialogX = ScriptParameterGetInteger(s, t, 1);
  saves.dialogY = ScriptParameterGetInteger(s, t, 2);
  return 1;
}

void renderThumbnail(int64_t index, int32_t x, int32_t y) {
  // The index comes from script values and may lie outside the list, as on a last page that is not
  // full. Nothing is drawn then.
  if (index < 0 || index >= SaveListCount()) return;
  saveData& entry = saves.list[size_t(index)];
  if (entry.fileName.empty() || !entry.thumbnail) return;
  ModelSetPosition(entry.thumbnail, float(x), float(y), -5.0f);
  ModelRender(entry.thumbnail);
}

// The page slot is the number after the object name's seventh character.
void renderSave(const std::string& objectName) {
  if (objectName.size() <= 7) return;
  int32_t slot = 0;
  // The text after the seventh character has to be a number: a name of seven characters followed
  // by "3" means slot 3. Other names are skipped.
  if (!UtilStringToInt32(objectName.substr(7), slot) || slot < 0) return;
  if (size_t(slot) >= saves.positions.size()) return;
  // Slot 0 shows the autosave on every page, and the other slots move with the page: with
  // firstDisplayed at 6, slot 3 shows entry 9. The sum is made in 64 bits so that a large script
  // value cannot wrap round to a valid entry.
  int64_t index = slot == 0 ? 0 : int64_t(slot) + saves.firstDisplayed;
  renderThumbnail(index, saves.positions[size_t(slot)].first, saves.positions[size_t(slot)].second);
}

void renderSaveDialog(const std::string&) {
  // Entry 0 is not drawn here, so an index of 0 works as "no picture".
  if (saves.dialogIndex < 1) return;
  renderThumbnail(saves.dialogIndex, saves.dialogX, saves.dialogY);
}

}  // namespace

// --- the format ------------------------------------------------------------------

int32_t SaveFacingCode(int32_t facing) {
  switch (facing) {
    case 1: return 1;
    case 3: return 0;
    case 5: return 2;
    case 7: return 3;
    default: return 7;
  }
}

int32_t SaveFacingFromCode(int32_t code, int32_t current) {
  switch (code) {
    case 0: return 3;
    case 1: return 1;
    case 2: return 5;
    case 3: return 7;
    default: return current;
  }
}

namespace {

// Days from 1970-01-01 of a civil date (proleptic Gregorian calendar).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, so a leap day falls at the end of its year and January and
  // February belong to the year before. The months from March on then follow a fixed pattern that
  // (153 * m + 2) / 5 turns into days.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years, or 146097 days. For 1970-01-01 the year becomes 1969, giving era 4, year
  // 369 and day 306 of that year; 4 * 146097 + 135080 - 719468 is 0.
  return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil, with the same March-based years. Subtracting 146096 for negative
// days makes the division round down instead of towards zero.
void civilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The extra terms take out the leap days gathered so far, so that dividing by 365 gives the
  // right year even on the last day of a leap year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  // Month 0 is March here, so 10 and 11 turn into January and February, and the line below then
  // moves those two into the next year.
  m = mp + (mp < 10 ? 3 : -9);
  y = yoe + era * 400 + (m <= 2);
}

// Day 0 of the saved dates is 1899-12-30, which makes 1970-01-01 day 25569.
const int64_t kDateEpoch = daysFromCivil(1899, 12, 30);
constexpr int64_t kDayMs = 86400000;
// Years 1 to 9999, the range a date can show.
constexpr double kDateLowest = -693593.0;
constexpr double kDateHighest = 2958466.0;

std::string twoDigits(int64_t value) { return UtilPadLeft(std::to_string(value), '0', 2); }

}  // namespace

double SaveDateFromLocal(const PlatformLocalTime& time) {
  // The whole part counts days and the fraction is the time of day: noon on 1900-01-01 gives 2.5.
  // The time is local, as the clock shows it, and no zone is stored.
  const int64_t days = daysFromCivil(time.year, time.month, time.day) - kDateEpoch;
  const int64_t ms = ((int64_t(time.hour) * 60 + time.minute) * 60 + time.second) * 1000 + time.millisecond;
  return double(days) + double(ms) / double(kDayMs);
}

std::string SaveDateText(double date, int32_t playMs) {
  // A date from a damaged file is held to what the calendar can show.
  if (!std::isfinite(date)) date = 0;
  date = std::clamp(date, kDateLowest, kDateHighest - 1e-9);
  // Rounding down keeps the fraction positive for dates before day 0: -1.25 is day -2 at 18:00.
  int64_t days = static_cast<int64_t>(std::floor(date));
  int64_t ms = std::llround((date - double(days)) * double(kDayMs));
  // Rounding to milliseconds can fill up the day. A date of 2.9999999999 gives 86400000 ms, which
  // is carried over to day 3 at 0:00 instead of showing hour 24.
  if (ms >= kDayMs) {
    ++days;
    ms -= kDayMs;
  }
  int64_t year = 0, month = 0, day = 0;
  civilFromDays(days + kDateEpoch, year, month, day);
  const int64_t seconds = ms / 1000;
  const int64_t hour = seconds / 3600, minute = seconds / 60 % 60, second = seconds % 60;
  // Hour 0 and hour 12 both show as 12, and 13 shows as 1.
  const int64_t hour12 = hour % 12 == 0 ? 12 : hour % 12;
  // The clock is unsigned, so the saved number is read that way again. 3725000 ms gives 3725
  // seconds, shown as "1H 02M 05S".
  const uint32_t play = static_cast<uint32_t>(playMs) / 1000;
  return std::to_string(year) + "-" + UtilMonthName(static_cast<int>(month)) + "-" + std::to_string(day) + "  " +
         std::to_string(hour12) + ":" + twoDigits(minute) + ":" + twoDigits(second) + (hour < 12 ? "AM" : "PM") +
         "\r" + "Play Time: " + std::to_string(play / 3600) + "H " + twoDigits(play / 60 % 60) + "M " +
         twoDigits(play % 60) + "S";
}

bool SaveContentWrite(rawFileId file, const saveContent& content) {
  bool ok = true;
  // The write stands before "&& ok" so that it runs even after a failure, while one failed write
  // keeps ok false to the end.
  auto i32 = [&](int32_t v) { ok = DataFileRawWriteI32(file, v) && ok; };
  auto str = [&](const std::string& v) { ok = DataFileRawWriteString(file, v) && ok; };
  i32(saveAppVersion);
  str(content.header.description);
  ok = writeF64(file, content.header.date) && ok;
  i32(content.header.playMs);
  i32(content.header.scriptValue);
  i32(content.header.difficulty);
  str(content.header.scriptText);
  const bool thumbnail = content.thumbnailWidth > 0 && content.thumbnailHeight > 0 &&
                         content.thumbnail.size() == size_t(int64_t(content.thumbnailWidth) * content.thumbnailHeight);
  // A picture whose pixel count does not match its sides is written as 0 by 0 without pixels,
  // since the reader takes the byte count from the two sides.
  i32(thumbnail ? content.thumbnailWidth : 0);
  i32(thumbnail ? content.thumbnailHeight : 0);
  if (thumbnail) {
    std::vector<uint8_t> bytes(content.thumbnail.size() * 4);
    for (size_t i = 0; i < content.thumbnail.size(); ++i) {
      const uint32_t p = content.thumbnail[i];
      // Each pixel takes four bytes, lowest first, with the fourth written as 0. The reader below
      // puts three of them back together and ignores the fourth.
      bytes[i * 4] = uint8_t(p);
      bytes[i * 4 + 1] = uint8_t(p >> 8);
      bytes[i * 4 + 2] = uint8_t(p >> 16);
      bytes[i * 4 + 3] = 0;
    }
    ok = DataFileRawWrite(file, bytes.data(), static_cast<int32_t>(bytes.size())) == 1 && ok;
  }
  i32(static_cast<int32_t>(content.agents.size()));
  for (const saveAgent& agent : content.agents) {
    str(agent.name);
    i32(agent.facingCode);
    i32(agent.x);
    i32(agent.y);
    i32(static_cast<int32_t>(agent.items.size()));
    for (const saveItem& item : agent.items) {
      str(item.name);
      str(item.image);
    }
  }
  // The layers that can be written are picked before the count goes out, because the count has to
  // match the records that follow it.
  std::vector<const saveFogLayer*> layers;
  for (const saveFogLayer& layer : content.fogLayers)
    if (mapWritable(layer.map)) layers.push_back(&layer);
  i32(static_cast<int32_t>(layers.size()));
  for (const saveFogLayer* layer : layers) {
    str(layer->name);
    str(layer->path);
    // After a failed write the file is of no use, so no further maps are written.
    if (!ok) break;
    ok = MatDirectSave(file, layer->map) == 3;
  }
  return ok;
}

// Reads the fields in the order SaveContentWrite puts them down and stops early as depth asks:
// after the header, after the thumbnail, or at the end. On failure, reason says why, and content
// may be partly filled. content.version is set as soon as it is known, so callers can tell an
// unsupported version from other damage.
bool SaveContentRead(const stateFileChunk& chunk, saveContent& content, saveReadDepth depth, std::string& reason) {
  content = saveContent{};
  auto cut = [&] {
    reason = text::cutShort;
    return false;
  };
  if (!StateFileReadI32(chunk, content.version)) {
    // 0 marks a version that could not be read; FileBuildSaveImage tells that apart from one that
    // is not supported.
    content.version = 0;
    return cut();
  }
  if (content.version < 1 || content.version > saveAppVersion) {
    reason = format(text::badVersion, {std::to_string(content.version)});
    return false;
  }
  saveHeader& header = content.header;
  if (!StateFileReadString(chunk, header.description) || !readF64(chunk, header.date) ||
      !StateFileReadI32(chunk, header.playMs) || !StateFileReadI32(chunk, header.scriptValue) ||
      !StateFileReadI32(chunk, header.difficulty))
    return cut();
  // Version 1 has no such text, and it stays empty for those saves.
  if (content.version >= 2 && !StateFileReadString(chunk, header.scriptText)) return cut();
  if (depth == saveReadDepth::Header) return true;

  int32_t width = 0, height = 0;
  if (!StateFileReadI32(chunk, width) || !StateFileReadI32(chunk, height)) return cut();
  // Sides up to 2^31 each: the product fits 64 bits, four times it does not.
  if (width < 0 || height < 0 || int64_t(width) * height > chunkLeft(chunk) / 4 ||
      (width > 0 && height > 0 && !(width <= kImageMaxSide && height <= kImageMaxSide))) {
    reason = text::badThumbnail;
    return false;
  }
  const size_t pixels = size_t(int64_t(width) * height);
  // The check above has tied the pixel count to the bytes left in the chunk, so false sides in a
  // small file cannot ask for a huge buffer.
  std::vector<uint8_t> bytes(pixels * 4);
  if (!StateFileReadBytes(chunk, bytes.data(), static_cast<int32_t>(bytes.size()))) return cut();
  content.thumbnailWidth = width;
  content.thumbnailHeight = height;
  content.thumbnail.resize(pixels);
  for (size_t i = 0; i < pixels; ++i)
    content.thumbnail[i] = uint32_t(bytes[i * 4]) | (uint32_t(bytes[i * 4 + 1]) << 8) |
                           (uint32_t(bytes[i * 4 + 2]) << 16);
  if (depth == saveReadDepth::Thumbnail) return true;

  // Counts are not trusted for sizes: each record read consumes bytes of the
  // chunk, so a count larger than the chunk ends at its first missing field.
  int32_t agents = 0;
  if (!StateFileReadI32(chunk, agents)) return cut();
  if (agents < 0) {
    reason = text::badCount;
    return false;
  }
  for (int32_t i = 0; i < agents; ++i) {
    saveAgent agent;
    int32_t items = 0;
    if (!StateFileReadString(chunk, agent.name) || !StateFileReadI32(chunk, agent.facingCode) ||
        !StateFileReadI32(chunk, agent.x) || !StateFileReadI32(chunk, agent.y) || !StateFileReadI32(chunk, items))
      return cut();
    if (items < 0) {
      reason = text::badCount;
      return false;
    }
    for (int32_t k = 0; k < items; ++k) {
      saveItem item;
      if (!StateFileReadString(chunk, item.name) || !StateFileReadString(chunk, item.image)) return cut();
      agent.items.push_back(std::move(item));
    }
    content.agents.push_back(std::move(agent));
  }
  // Saves before version 3 end after the agents and hold no fog.
  if (content.version < 3) return true;

  int32_t layers = 0;
  if (!StateFileReadI32(chunk, layers)) return cut();
  if (layers < 0) {
    reason = text::badCount;
    return false;
  }
  int64_t fogPixels = 0;
  for (int32_t i = 0; i < layers; ++i) {
    saveFogLayer layer;
    if (!StateFileReadString(chunk, layer.name) || !StateFileReadString(chunk, layer.path)) return cut();
    // The map reader works on the file and does not know the chunk's bounds. One test before it
    // makes sure there is something to read, and the one after it finds a map that ran into what
    // follows the chunk.
    if (chunkLeft(chunk) <= 0) return cut();
    layer.map = MatDirectOpen(chunk.file);
    if (!MatDataIsValid(layer.map) || chunkLeft(chunk) < 0) {
      reason = format(text::badMap, {layer.name});
      return false;
    }
    // The sum runs over all layers, as many small maps can add up too. The limit is 67108864
    // pixels: 32 layers of 1920 by 1080 make 66355200 and fit, a 33rd does not.
    fogPixels += int64_t(layer.map.width) * layer.map.height;
    if (fogPixels > kFogPixelsLimit) {
      reason = text::mapsTooLarge;
      return false;
    }
    // A check needs to know that the map is readable, not its pixels, so they are dropped at once
    // and a long save list stays small in memory.
    if (depth != saveReadDepth::Whole) MatDataClear(layer.map);
    content.fogLayers.push_back(std::move(layer));
  }
  return true;
}

// Decides whether a save can be loaded without touching the game. It walks the chunks, checks
// states and "APP" content as it meets them, and afterwards looks at what needs the whole file:
// undamaged chunks, one "APP" chunk and a usable room name. reason is set whenever the result is
// false.
bool SaveFileCheck(const std::string& fileName, saveContent& content, saveReadDepth depth, std::string& reason) {
  content = saveContent{};
  rawFileId file = DataFileRawOpen(fileName);
  if (!file) {
    reason = text::noOpen;
    return false;
  }
  int32_t applications = 0;
  bool ok = true, hasGame = false, hasRoom = false;
  std::string room;
  stateFileWalkResult walked = StateFileWalk(file, [&](const stateFileChunk& chunk) {
    if (chunk.tag == text::tagStates) {
      ok = checkStates(chunk, hasGame, room, hasRoom);
      if (!ok) reason = text::badStates;
    } else if (chunk.tag == text::tagApplication) {
      // A second "APP" chunk is refused, as it would otherwise replace the content already
      // checked.
      ok = ++applications == 1;
      if (!ok) reason = text::twoApplications;
      else ok = SaveContentRead(chunk, content, depth, reason);
    }
    // Returning false ends the walk at the first fault, so the reason is not overwritten by a
    // later chunk.
    return ok;
  });
  DataFileRawClose(file);
  // Tested before the walk's own result, because a walk that was stopped on purpose already has a
  // more exact reason.
  if (!ok) return false;
  if (walked != stateFileWalkResult::Done) {
    reason = text::damagedChunks;
    return false;
  }
  if (applications == 0) {
    reason = text::noApplication;
    return false;
  }
  // The saved room is loaded when the game starts; a save names a room of
  // the game, never a path.
  if (!hasRoom || room.empty()) {
    reason = text::noRoom;
    return false;
  }
  if (!RoomNameIsBare(room)) {
    reason = format(text::badRoom, {room});
    return false;
  }
  return true;
}

// --- file names ----------------------------------------------------------------

std::string SaveFolder() { return UtilUserDataFolder(); }

std::string SaveAutosaveFile() { return SaveFolder() + text::autosaveFile; }

std::string SaveNextFile() {
  // Takes the lowest free number, so gaps are filled: with savegame1 and savegame3 present, the
  // answer is savegame2. Nothing is created here, so a second call before the save gives the same
  // name.
  for (int32_t n = 1;; ++n) {
    std::string file = SaveFolder() + "savegame" + std::to_string(n) + ".sav";
    if (!PlatformFileExists(file)) return file;
  }
}

bool SaveNameIsBare(const std::string& name) { return RoomNameIsBare(name); }

// Turns a script's file name into a path in the save folder, or returns false and leaves path
// alone. "a.sav" becomes the folder plus "a.sav"; "sub/a.sav", "notes.txt" and ".sav" are refused,
// the last because nothing stands before the suffix.
bool SaveFileNameResolve(const std::string& requested, std::string& path) {
  if (requested.empty()) {
    path = SaveNextFile();
    return true;
  }
  const std::string folder = SaveFolder();
  std::string name = requested;
  // A path inside the per-user folder, in either separator.
  auto normal = [](std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
  };
  const std::string normalFolder = normal(folder);
  // Swapping separators keeps the length, so the folder's length also fits the text as it was
  // requested. What remains after the cut still has to pass as a bare name.
  if (normal(requested).compare(0, normalFolder.size(), normalFolder) == 0)
    name = requested.substr(normalFolder.size());
  const std::string suffix = ".SAV";
  const std::string upper = UtilUpperCase(name);
  if (!SaveNameIsBare(name) || upper.size() <= suffix.size() ||
      upper.compare(upper.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  path = folder + name;
  return true;
}

// --- hooks and the game state ----------------------------------------------------

void SaveGameHooksSet(const saveGameHooks& hooks) { saves.hooks = hooks; }

// Empties the world for the next game. State variables and the clock are left to
// FileGameStateInit.
void FileGameStateClear() {
  RoomLayersFree();
  RoomPendingSet("");  // a room the game left asked for is not the next game's
  agentsClear();
  BubbleTypesClear();
  DialogOptionsClear();
  if (TDialogVOTracker* tracker = DialogVOTracker()) tracker->Clear();
  CutsceneEnd();
  CutsceneReset();
  FogOfWarClear();
  DressingFree();
  WorldLayersReset();
  // The shell's part comes before AudioCloseAll, so music tracks close their own sounds and leave
  // the list first.
  if (saves.hooks.shellClear) saves.hooks.shellClear();
  ActionSoundsClear();
  AudioCloseAll();
}

bool FileGameStateInit() {
  FileGameStateClear();
  // A new or loaded game starts from no variables and a clock at 0.
  StateVariablesClear(worldClockState);
  StateSetTime(worldClockState, 0);
  // Loading runs the start script, which sets up the new world, so it can be unloaded straight
  // away. It has to run after the clearing above, or its work would be wiped.
  scriptID start = ScriptLoad(text::gameStart);
  if (!start) {
    LogError(text::gameStartFailed);
    StateChange(kStateError);
    return false;
  }
  ScriptUnload(start);
  // Asks the next RoomLoad to run the costume script. When a save is being loaded, agentsRestore
  // does it earlier and takes the request back.
  RoomCostumeFlagSet(true);
  return true;
}

// --- saving and loading ------------------------------------------------------------

const saveHeader& SaveCurrentHeader() { return saves.current; }

bool FileSaveGame(const std::string& fileName, const saveHeader& header) {
  saveContent content;
  content.header = header;
  imageData* image = nullptr;
  if (saves.hooks.thumbnail) saves.hooks.thumbnail(image, saveThumbnailWidth, saveThumbnailHeight);
  content.thumbnailWidth = saveThumbnailWidth;
  content.thumbnailHeight = saveThumbnailHeight;
  // The picture is used if it has exactly the expected size. With no hook or a failed capture the
  // save gets a black thumbnail instead, because a missing picture is no reason to lose the save.
  if (image && image->width == saveThumbnailWidth && image->height == saveThumbnailHeight &&
      image->pixels.size() == size_t(saveThumbnailWidth * saveThumbnailHeight)) {
    content.thumbnail = image->pixels;
    // The top byte is cleared to match what a reader of the file would get back.
    for (uint32_t& p : content.thumbnail) p &= 0x00FFFFFFu;
  } else {
    content.thumbnail.assign(size_t(saveThumbnailWidth * saveThumbnailHeight), 0);
  }
  ImageFree(image);
  content.agents = agentsCollect();
  fogCollect(content.fogLayers);
  saves.current = header;
  bool saved = StateSave(fileName, [&](rawFileId file, const std::string&) { return SaveContentWrite(file, content); });
  if (!saved) {
    LogError(format(text::saveFailed, {fileName}));
    return false;
  }
  // The list changes after a successful write, so a failed save leaves the old entry and its
  // picture showing.
  listUpdate(fileName, content);
  return true;
}

saveLoadResult FileLoadGame(const std::string& fileName) {
  saveContent content;
  std::string reason;
  // This full check runs before the reset below, which cannot be undone. Refused therefore means
  // the present game goes on, whereas Fatal and Failed come after it has been cleared.
  if (!SaveFileCheck(fileName, content, saveReadDepth::Check, reason)) {
    LogError(format(text::loadRefused, {fileName, reason}));
    return saveLoadResult::Refused;
  }
  if (!FileGameStateInit()) return saveLoadResult::Fatal;
  // StateLoad brings back the variables and calls loadAppChunk for the "APP" content, which reads
  // the fog pixels that the check dropped.
  if (!StateLoad(fileName, loadAppChunk)) {
    LogError(format(text::loadFailed, {fileName}));
    return saveLoadResult::Failed;
  }
  return saveLoadResult::Loaded;
}

// --- the save list ---------------------------------------------------------------

void FileSaveImagesRelease() {
  for (saveData& entry : saves.list) ModelDelete(entry.thumbnail);
}

void FileBuildSaveList() {
  FileSaveImagesRelease();
  // Back to the single empty autosave slot, which is filled below if the folder holds that file.
  saves.list.assign(1, saveData{});
  const std::string folder = SaveFolder();
  for (const std::string& name : PlatformFindFiles(folder, "*.sav", false)) {
    const std::string path = folder + name;
    saveContent content;
    std::string reason;
    if (!SaveFileCheck(path, content, saveReadDepth::Check, reason)) {
      LogError(format(text::listSkipped, {path, reason}));
      // One damaged file is logged and left out, and the others are still listed.
      continue;
    }
    saveData entry;
    entry.header = content.header;
    entry.fileName = path;
    // The texture is named without its folder; FileBuildSaveImage puts the save folder in front
    // when the picture has to be rebuilt.
    entry.thumbnail = thumbnailModel(content, name);
    if (UtilUpperCase(name) == text::autosaveUpper) {
      ModelDelete(saves.list[0].thumbnail);
      saves.list[0] = std::move(entry);
    } else {
      listInsert(std::move(entry));
    }
  }
}

int32_t SaveListCount() { return static_cast<int32_t>(saves.list.size()); }

// The pointer leads into the list and is good until the list next changes. Callers that go on to
// save or rebuild should copy what they need first.
const saveData* SaveListGet(int32_t index) {
  if (index < 0 || index >= SaveListCount()) return nullptr;
  return &saves.list[size_t(index)];
}

bool FileBuildSaveImage(const std::string& fileName, imageData*& image) {
  // A null image gets a new one. An existing image is emptied first, so after a failure it does
  // not show the previous picture.
  if (!image) ImageAdd(image);
  image->pixels.clear();
  image->width = image->height = 0;
  const std::string path = fileName.find_first_of("\\/") == std::string::npos ? SaveFolder() + fileName : fileName;
  rawFileId file = DataFileRawOpen(path);
  if (!file) {
    LogError(format(text::imageOpen, {fileName}));
    return false;
  }
  saveContent content;
  bool found = false, read = false;
  std::string reason;
  StateFileWalk(file, [&](const stateFileChunk& chunk) {
    if (chunk.tag != text::tagApplication) return true;
    found = true;
    read = SaveContentRead(chunk, content, saveReadDepth::Thumbnail, reason);
    // Stops the walk at the first "APP" chunk, since the thumbnail is there and the rest of the
    // file is not needed.
    return false;
  });
  DataFileRawClose(file);
  // An unsupported version gets its own message. Version 0 stands for a chunk too short to hold
  // one and is reported below as a failed extraction.
  if (found && !read && content.version != 0 && (content.version < 1 || content.version > saveAppVersion)) {
    LogError(format(text::imageVersion, {std::to_string(content.version), fileName}));
    return false;
  }
  if (!read || content.thumbnailWidth <= 0 || content.thumbnailHeight <= 0 ||
      !ImageAllocate(image, content.thumbnailWidth, content.thumbnailHeight)) {
    LogError(format(text::imageExtract, {fileName}));
    return false;
  }
  image->pixels = std::move(content.thumbnail);
  image->loaded = 1;
  image->sourceBits = 24;
  image->name = bareName(fileName);
  return true;
}

// --- routines ---------------------------------------------------------------------

int32_t SaveLoadEntry(int32_t entry) {
  // Without an autosave, a request for entry 0 falls to entry 1, the first ordinary save. If there
  // is none either, entryWithFile gives null and the script simply goes on.
  if (entry == 0 && saves.list[0].fileName.empty()) entry = 1;
  const saveData* chosen = entryWithFile(entry);
  if (!chosen) return 1;
  // Copied because chosen points into the list, and the name has to last through the whole load.
  const std::string fileName = chosen->fileName;
  saveLoadResult result = FileLoadGame(fileName);
  if (result != saveLoadResult::Loaded) return 0;
  // The change of state comes after everything is restored, and the loading state then starts the
  // game. After any other result 0 is returned, so the calling thread does not go on as if a game
  // had been loaded.
  StateChange(kStateLoading);
  return 1;
}

void SaveFirstDisplayedSet(int32_t entry) { saves.firstDisplayed = entry; }

void SaveRoutinesRegister() {
  struct Entry {
    const char* name;
    scriptAppRoutine routine;
  };
  const Entry entries[] = {
      {"AppLoadGame", appLoadGame},
      {"AppSaveCount", appSaveCount},
      {"AppSaveFirstDisplayed", appSaveFirstDisplayed},
      {"AppSaveGame", appSaveGame},
      {"AppSaveGameAuto", appSaveGameAuto},
      {"AppSaveGameExists", appSaveGameExists},
      {"AppSaveGetDesc", appSaveGetDesc},
      {"AppSaveGetFileName", appSaveGetFileName},
      {"AppSaveSetDialogImage", appSaveSetDialogImage},
      {"AppSaveSetDialogPosition", appSaveSetDialogPosition},
      {"AppSaveSetPosition", appSaveSetPosition},
  };
  for (const Entry& entry : entries) ScriptAppRoutineRegister(entry.name, entry.routine);
  // These two are registered apart from the table because they are called while drawing and
  // receive the screen object's name, which renderSave takes its slot from.
  ScriptAppObjRenderRegister("AppRenderSave", renderSave);
  ScriptAppObjRenderRegister("AppRenderSaveDialog", renderSaveDialog);
}
