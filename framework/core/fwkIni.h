// fwkIni: ini documents and the settings store.
//
// TIniData is an ini document held in memory: ordered sections of ordered
// keys, read through the data-file layer (so a document may come from a patch
// folder, an archive, a memory file or disk) and written back through a raw
// file. Sections and keys are compared case-blind after trimming; duplicates
// are kept and every lookup takes the first. The format has no comments and
// no quoting: a line is "[section]" or "key=value", trimmed of blanks and
// control characters. Lines read end at CR, LF or CR LF alike; lines written
// end CR LF.
//
// The settings store (IniRead*/IniWrite*) is what modules use for their
// settings. It works on one loaded document, the override (the game loads
// "settings.dat" into it), and without one falls back to the profile file
// "settings.ini": read from the settings folder, else from the executable's
// folder; written at once, always into the settings folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fwkUtilities.h"

struct iniKey {
  std::string name;
  std::string value;
};

struct iniSection {
  std::string name;  // as read or as first written
  std::vector<iniKey> keys;
};

class TIniData : public TUtilBase {
 public:
  // An empty document; loads the file when the name is not empty.
  explicit TIniData(const std::string& fileName = "");

  // Clears the document, remembers the name and reads the file. A missing or
  // unreadable file leaves the document empty.
  void Load(const std::string& fileName);
  // Writes the document to its file name when it has at least one section.
  // True when the file was written whole.
  bool Save();
  void Clear();

  int32_t SectionCount() const;
  std::string SectionName(int32_t index) const;  // "" when out of range
  int32_t SectionFind(const std::string& name);  // -1 when absent
  std::string KeyNameAt(const std::string& section, int32_t keyIndex);
  std::string ValueAt(const std::string& section, int32_t keyIndex, const std::string& defaultValue);
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue);
  std::string ReadStringAt(int32_t sectionIndex, const std::string& key,
                           const std::string& defaultValue) const;
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t defaultValue);
  int32_t ReadIntegerAt(int32_t sectionIndex, const std::string& key, int32_t defaultValue) const;
  // Sets the first matching key of the first matching section, appending the
  // section or the key when absent. CR and LF are left out of the value.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);

  const std::string& FileName() const { return fileName_; }

 private:
  void parseLine(const std::string& line);

  std::string fileName_;
  std::vector<iniSection> sections_;
  int32_t lastSection_ = -1;  // the section found last, -1 for none
};

void IniInit();
void IniFinal();

// --- settings store --------------------------------------------------------

// Makes a document read from the file the override (an absent file gives an
// empty document that will be saved under that name).
void IniSettingsLoad(const std::string& fileName);
void IniSettingsSave();
// Drops the override; later calls use "settings.ini".
void IniSettingsFree();

std::string IniReadString(const std::string& section, const std::string& key,
                          const std::string& defaultValue);
int32_t IniReadInteger(const std::string& section, const std::string& key, int32_t defaultValue);
// Only "Yes" and "No" (any case) are read; anything else gives the default.
bool IniReadBool(const std::string& section, const std::string& key, bool defaultValue);
void IniWriteString(const std::string& section, const std::string& key, const std::string& value);
void IniWriteInteger(const std::string& section, const std::string& key, int32_t value);
void IniWriteBool(const std::string& section, const std::string& key, bool value);
