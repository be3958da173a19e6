// fwkIni: the ini document and the settings store over it (see the header).
//
// Reading: the file is preloaded as a memory file of the data-file layer, read
// whole and cut into lines, then the memory file is freed. A line ends at CR,
// at LF or at CR LF, so a document saved by an editor that writes LF alone
// reads as the one the program writes. (The data-file layer's own line reader
// ends lines at CR only and drops LF; formats with binary data after their
// text lines count on that, so it stays as it is.) Writing: one raw file,
// "[name]" and "key=value" lines ending CR LF, one empty line between
// sections.
//
// Lookups trim and upper-case the wanted name; WriteString compares its key
// untrimmed and appends a missing section under the name exactly as given.
// Callers rely on both.
//
// The profile file "settings.ini" has no system service behind it here: a read
// loads the file into a TIniData and reads from it, a write loads, sets and
// saves it at once.
#include "fwkIni.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "fwkDataFile.h"
#include "fwkLog.h"

namespace {

const char* const profileFileDefault = "settings.ini";

struct iniStore {
  std::unique_ptr<TIniData> override;
  std::string settingsFolder;
  std::string fileName;
};

iniStore store;

const iniKey* keyFind(const iniSection& section, const std::string& key) {
  std::string wanted = UtilUpperCase(UtilTrim(key));
  for (const iniKey& entry : section.keys)
    if (UtilUpperCase(entry.name) == wanted) return &entry;
  return nullptr;
}

int32_t toInteger(const std::string& text, int32_t defaultValue) {
  int32_t value;
  return UtilStringToInt32(text, value) ? value : defaultValue;
}

// A value is one line of the file: line ends inside it would split it.
std::string withoutLineEnds(const std::string& value) {
  std::string result;
  result.reserve(value.size());
  for (char c : value)
    if (c != '\r' && c != '\n') result += c;
  return result;
}

}  // namespace

// --- TIniData ----------------------------------------------------------------

TIniData::TIniData(const std::string& fileName) {
  if (!fileName.empty()) Load(fileName);
}

void TIniData::Load(const std::string& fileName) {
  Clear();
  fileName_ = fileName;
  if (!DataFileMemoryLoad(fileName)) return;
  dataFileId file = DataFileOpen(fileName);
  if (file) {
    std::string text(static_cast<size_t>(std::max(DataFileGetSize(file), 0)), '\0');
    if (DataFileReadExact(file, text.data(), static_cast<int32_t>(text.size()))) {
      // Editors that write UTF-8 often begin with a byte-order mark; it is
      // not part of the first line.
      size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
      // Empty lines are ignored, so CR LF may count as two line ends.
      while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        parseLine(UtilTrim(text.substr(start, end - start)));
        start = end + 1;
      }
    }
    DataFileClose(file);
  }
  DataFileMemoryFree(fileName);
}

void TIniData::parseLine(const std::string& line) {
  if (line.empty()) return;
  if (line[0] == '[') {
    size_t close = line.find(']', 1);
    std::string name = UtilTrim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    if (!name.empty()) sections_.push_back({name, {}});
    return;
  }
  if (sections_.empty()) return;  // lines before the first section
  size_t equals = line.find('=');
  std::string key = UtilTrim(line.substr(0, equals));
  if (key.empty()) return;
  std::string value = equals == std::string::npos ? std::string() : UtilTrim(line.substr(equals + 1));
  sections_.back().keys.push_back({key, value});
}

bool TIniData::Save() {
  if (sections_.empty()) return false;
  // The document is written beside the file and renamed over it only when
  // every line went through, so a full disk keeps the old settings.
  std::string text;
  for (size_t i = 0; i < sections_.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += "[" + sections_[i].name + "]\r\n";
    for (const iniKey& key : sections_[i].keys) text += key.name + "=" + key.value + "\r\n";
  }
  if (text.size() > INT32_MAX) return false;
  rawFileId file = DataFileRawCreateReplacing(fileName_);
  if (!file) return false;
  DataFileRawWrite(file, text.data(), static_cast<int32_t>(text.size()));
  return DataFileRawCommit(file);
}

void TIniData::Clear() {
  sections_.clear();
  lastSection_ = -1;
}

int32_t TIniData::SectionCount() const { return static_cast<int32_t>(sections_.size()); }

std::string TIniData::SectionName(int32_t index) const {
  if (index < 0 || index >= SectionCount()) return "";
  return sections_[static_cast<size_t>(index)].name;
}

int32_t TIniData::SectionFind(const std::string& name) {
  std::string wanted = UtilUpperCase(UtilTrim(name));
  if (lastSection_ >= 0 && lastSection_ < SectionCount() &&
      UtilUpperCase(sections_[static_cast<size_t>(lastSection_)].name) == wanted)
    return lastSection_;
  lastSection_ = -1;
  for (int32_t i = 0; i < SectionCount(); ++i) {
    if (UtilUpperCase(sections_[static_cast<size_t>(i)].name) == wanted) {
      lastSection_ = i;
      break;
    }
  }
  return lastSection_;
}

std::string TIniData::KeyNameAt(const std::string& section, int32_t keyIndex) {
  int32_t index = SectionFind(section);
  if (index < 0) return "";
  const std::vector<iniKey>& keys = sections_[static_cast<size_t>(index)].keys;
  if (keyIndex < 0 || static_cast<size_t>(keyIndex) >= keys.size()) return "";
  return keys[static_cast<size_t>(keyIndex)].name;
}

std::string TIniData::ValueAt(const std::string& section, int32_t keyIndex, const std::string& defaultValue) {
  int32_t index = SectionFind(section);
  if (index < 0) return defaultValue;
  const std::vector<iniKey>& keys = sections_[static_cast<size_t>(index)].keys;
  if (keyIndex < 0 || static_cast<size_t>(keyIndex) >= keys.size()) return defaultValue;
  return keys[static_cast<size_t>(keyIndex)].value;
}

std::string TIniData::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) {
  return ReadStringAt(SectionFind(section), key, defaultValue);
}

std::string TIniData::ReadStringAt(int32_t sectionIndex, const std::string& key,
                                   const std::string& defaultValue) const {
  if (sectionIndex < 0 || sectionIndex >= SectionCount()) return defaultValue;
  const iniKey* found = keyFind(sections_[static_cast<size_t>(sectionIndex)], key);
  return found ? found->value : defaultValue;
}

int32_t TIniData::ReadInteger(const std::string& section, const std::string& key, int32_t defaultValue) {
  return toInteger(ReadString(section, key, std::to_string(defaultValue)), defaultValue);
}

int32_t TIniData::ReadIntegerAt(int32_t sectionIndex, const std::string& key, int32_t defaultValue) const {
  return toInteger(ReadStringAt(sectionIndex, key, std::to_string(defaultValue)), defaultValue);
}

void TIniData::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  int32_t index = SectionFind(section);
  if (index < 0) {
    sections_.push_back({section, {}});
    index = SectionCount() - 1;
  }
  std::vector<iniKey>& keys = sections_[static_cast<size_t>(index)].keys;
  std::string wanted = UtilUpperCase(key);
  std::string text = withoutLineEnds(value);
  for (iniKey& entry : keys) {
    if (UtilUpperCase(entry.name) == wanted) {
      entry.value = text;
      return;
    }
  }
  keys.push_back({key, text});
}

// --- the profile file ----------------------------------------------------------

namespace {

// Reads come from the settings folder's file, else the executable folder's;
// with neither present the settings folder's path is used (and reads nothing).
std::string profileReadPath() {
  std::string path = store.settingsFolder + store.fileName;
  if (DataFileExists(path)) return path;
  std::string appPath = UtilAppFolder() + store.fileName;
  if (DataFileExists(appPath)) return appPath;
  return path;
}

std::string profileRead(const std::string& section, const std::string& key, const std::string& defaultValue) {
  TIniData profile(profileReadPath());
  return profile.ReadString(section, key, defaultValue);
}

void profileWrite(const std::string& section, const std::string& key, const std::string& value) {
  // Before IniInit there is no settings folder, and nothing is written
  // anywhere else.
  if (store.settingsFolder.empty()) return;
  TIniData profile(store.settingsFolder + store.fileName);
  profile.WriteString(section, key, value);
  profile.Save();
}

}  // namespace

// --- settings store ------------------------------------------------------------

void IniInit() {
  LogVersion("fwkIni - Version 1.0");
  store.settingsFolder = UtilUserDataFolder();
  store.fileName = profileFileDefault;
}

void IniFinal() {
  store.override.reset();
  store.settingsFolder.clear();
  store.fileName.clear();
}

void IniSettingsLoad(const std::string& fileName) { store.override = std::make_unique<TIniData>(fileName); }

void IniSettingsSave() {
  if (store.override) store.override->Save();
}

void IniSettingsFree() { store.override.reset(); }

std::string IniReadString(const std::string& section, const std::string& key, const std::string& defaultValue) {
  if (store.override) return store.override->ReadString(section, key, defaultValue);
  return profileRead(section, key, defaultValue);
}

int32_t IniReadInteger(const std::string& section, const std::string& key, int32_t defaultValue) {
  return toInteger(IniReadString(section, key, std::to_string(defaultValue)), defaultValue);
}

bool IniReadBool(const std::string& section, const std::string& key, bool defaultValue) {
  std::string text = UtilUpperCase(IniReadString(section, key, defaultValue ? "Yes" : "No"));
  if (text == "YES") return true;
  if (text == "NO") return false;
  return defaultValue;
}

void IniWriteString(const std::string& section, const std::string& key, const std::string& value) {
  if (store.override) store.override->WriteString(section, key, value);
  else profileWrite(section, key, value);
}

void IniWriteInteger(const std::string& section, const std::string& key, int32_t value) {
  IniWriteString(section, key, std::to_string(value));
}

void IniWriteBool(const std::string& section, const std::string& key, bool value) {
  IniWriteString(section, key, value ? "Yes" : "No");
}
