// What the shell exposes to its states, pages and routines. See UntGameServices.h.
#include "UntGameServices.h"

#include "UntRender.h"
#include "fwkAudio.h"
#include "fwkIni.h"
#include "fwkModel.h"
#include "fwkUtilities.h"

namespace {

// Ties one setting to its place in the store. The flag picks a Yes/No or a number for reading and
// writing; in memory both are an int32_t.
struct settingDef {
  const char* section;
  const char* key;
  bool boolean;
  int32_t defaultValue;  // booleans: 1 Yes, 0 No
};

// One row per gameSetting, in its order.
const settingDef settingTable[] = {
    {"Controls", "Configured", true, 0},
    {"Controls", "Mode", false, 1},
    {"Controls", "Hand", false, 2},
    {"Controls", "Show Pointer", true, 1},
    {"Controls", "Show Flyovers", true, 1},
    {"Controls", "Show Tips", true, 1},
    {"Controls", "Show Hotspots", true, 1},
    {"Audio", "Show Speech Bubbles", true, 1},
    {"Audio", "Speech Bubble Speed", false, 100},
};
// Catches a missing or extra row at build time, but not two swapped rows, which would silently
// pair a setting with the key and default of another.
static_assert(sizeof(settingTable) / sizeof(settingTable[0]) == static_cast<size_t>(gameSetting::Count));

struct listDef {
  const char* section;
  const char* prefix;
};

const listDef listTable[] = {
    {"Achievements", "Achievement"},
    {"Collectibles", "Collectible"},
    {"Special Features", "SpecialFeature"},
};
static_assert(sizeof(listTable) / sizeof(listTable[0]) == static_cast<size_t>(gameList::Count));

struct GameServices {
  displayId primaryDisplay = -1;
  // These start at zero, not at the table's defaults: until GameSettingsRead has run,
  // SpeechBubbleSpeed reads as 0 rather than 100.
  int32_t settings[static_cast<size_t>(gameSetting::Count)] = {};
  std::vector<std::string> lists[static_cast<size_t>(gameList::Count)];
  std::string settingsFile;
};

GameServices services;

// The full-screen switch's GPU steps: the model module releases every
// texture, program and model buffer, and rebuilds them afterwards.
void gpuResourcesRelease() { ModelAssetsRelease(); }
void gpuResourcesRebuild() { ModelAssetsRecompile(); }

// Asks for the key names at 0, 1, 2 and so on until an empty one comes back. The file is opened
// separately from the settings store, and the result is 0 while GameSettingsLoad has not yet set
// the path.
int32_t sectionKeyCount(const std::string& section) {
  if (services.settingsFile.empty()) return 0;
  TIniData doc(services.settingsFile);
  int32_t n = 0;
  while (!doc.KeyNameAt(section, n).empty()) ++n;
  return n;
}

}  // namespace

// --- the display ------------------------------------------------------------------

displayId GamePrimaryDisplay() { return services.primaryDisplay; }
void GamePrimaryDisplaySet(displayId id) { services.primaryDisplay = id; }

// The first two calls are undone by the last two, so a return added in between would leave the
// sounds paused and the display notices ignored.
void GameSetFullscreen(bool on) {
  AudioPauseAll();
  GraphicsDisplayChangeIgnore(true);
  gpuResourcesRelease();
  GraphicsDisplaysFreeRC();
  GraphicsSetFullscreen(on);
  MainThreadDisplaySetFullscreen(on);
  GraphicsDisplaysRecreateRC();
  gpuResourcesRebuild();
  GraphicsDisplayChangeIgnore(false);
  AudioResumeAll();
}

// A windowed game is left as it is, not even minimised. In full screen the desktop comes back
// first, with notices ignored just around that step.
void GameMinimize() {
  if (!GraphicsFullscreenGet()) return;
  GraphicsDisplayChangeIgnore(true);
  GraphicsMonitorsRestoreDesktop();
  GraphicsDisplayChangeIgnore(false);
  MainThreadMinimize();
}

// --- settings ------------------------------------------------------------------------

void GameSettingsLoad() {
  // The path is kept for sectionKeyCount. This must run before GameSettingsRead, or the cap is 0
  // and the lists come back empty.
  services.settingsFile = UtilUserDataFolder() + "settings.dat";
  IniSettingsLoad(services.settingsFile);
  AudioSettingsLoad();
}

// A negative or too large value, Count included, fails the unsigned comparison and gives 0 instead
// of reading outside the array.
int32_t GameSettingGet(gameSetting which) {
  size_t i = static_cast<size_t>(which);
  return i < static_cast<size_t>(gameSetting::Count) ? services.settings[i] : 0;
}

bool GameSettingGetBool(gameSetting which) { return GameSettingGet(which) != 0; }

void GameSettingSet(gameSetting which, int32_t value) {
  size_t i = static_cast<size_t>(which);
  if (i < static_cast<size_t>(gameSetting::Count)) services.settings[i] = value;
}

// Hands out the live list, not a copy, so GameListAdd or GameSettingsRead can invalidate iterators
// and element references a caller still holds.
const std::vector<std::string>& GameListGet(gameList which) {
  static const std::vector<std::string> none;
  size_t i = static_cast<size_t>(which);
  return i < static_cast<size_t>(gameList::Count) ? services.lists[i] : none;
}

// Appends without looking for the name first, so adding it twice stores it twice.
void GameListAdd(gameList which, const std::string& name) {
  size_t i = static_cast<size_t>(which);
  if (i < static_cast<size_t>(gameList::Count)) services.lists[i].push_back(name);
}

void GameSettingsRead() {
  for (size_t i = 0; i < static_cast<size_t>(gameSetting::Count); ++i) {
    const settingDef& s = settingTable[i];
    services.settings[i] = s.boolean ? (IniReadBool(s.section, s.key, s.defaultValue != 0) ? 1 : 0)
                                  : IniReadInteger(s.section, s.key, s.defaultValue);
  }
  for (size_t i = 0; i < static_cast<size_t>(gameList::Count); ++i) {
    const listDef& l = listTable[i];
    services.lists[i].clear();
    int32_t count = IniReadInteger(l.section, "Count", 0);
    // The cap includes the "Count" key itself: with Count=5000 and three entries the section has
    // four keys, so the loop tries 1 to 4 and drops the empty fourth. A negative Count skips the
    // loop.
    int32_t cap = sectionKeyCount(l.section);
    if (count > cap) count = cap;
    for (int32_t n = 1; n <= count; ++n) {
      std::string value = IniReadString(l.section, l.prefix + std::to_string(n), "");
      if (!value.empty()) services.lists[i].push_back(value);
    }
  }
}

void GameSettingsSave() {
  displayMode mode = GraphicsDisplayGetStoredMode(services.primaryDisplay);
  IniWriteInteger("Video", "Width", mode.width);
  IniWriteInteger("Video", "Height", mode.height);
  IniWriteInteger("Video", "BPP", mode.bitsPerPixel);
  IniWriteBool("Video", "Fullscreen", GraphicsFullscreenGet());
  for (size_t i = 0; i < static_cast<size_t>(gameSetting::Count); ++i) {
    const settingDef& s = settingTable[i];
    if (s.boolean) IniWriteBool(s.section, s.key, services.settings[i] != 0);
    else IniWriteInteger(s.section, s.key, services.settings[i]);
  }
  for (size_t i = 0; i < static_cast<size_t>(gameList::Count); ++i) {
    const listDef& l = listTable[i];
    // Entries are numbered from 1, as the reading expects. If a list shrank from 5 to 3, keys 4
    // and 5 are not erased here, but reading stops at Count.
    IniWriteInteger(l.section, "Count", static_cast<int32_t>(services.lists[i].size()));
    for (size_t n = 0; n < services.lists[i].size(); ++n)
      IniWriteString(l.section, l.prefix + std::to_string(n + 1), services.lists[i][n]);
  }
  AudioSettingsSave();
}
