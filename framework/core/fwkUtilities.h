// fwkUtilities: the bottom module of the framework.
//
// Plain routines over strings and arrays that every other module calls; the
// folders the program reads from and writes to; the command-line switch tests;
// a registry value look-up; small numeric helpers and the framework's sorts.
// It keeps no state of its own. Folder results always end with a separator
// ("\" inside the program, "/" when the folder came from the system).
// It sits below the log: it writes no lines itself, and the log writes its
// version banner for it.
//
// Text is byte strings. Upper-casing and ordinal comparison are ASCII and
// unsigned-byte based, so names compare the same on every machine.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct utilArrayString {
  std::vector<std::string> strings;
};

struct utilArrayLong {
  std::vector<int32_t> values;
};

using utilArrayByte = std::vector<uint8_t>;

struct utilSortRecordString {
  std::string key;
  int32_t index = 0;
};

struct utilSortPair {
  int32_t key = 0;
  void* object = nullptr;
};

// The common base of a few framework classes; it has no fields.
class TUtilBase {
 public:
  virtual ~TUtilBase() = default;
};

// The version line the log lists under "-ver".
const char* UtilVersionBanner();
void UtilInit();
void UtilFinal();

// --- folders ---------------------------------------------------------------

std::string UtilAppFolder();
std::string UtilUserDataFolder();
std::string UtilDesktopFolder();
std::string UtilPicturesFolder();
std::string UtilVersionInfoGet(const std::string& key);
std::string UtilPathAddSlash(const std::string& path);
// The folder part of a path up to its last "\\" or "/", empty when it has none.
std::string UtilFolderOf(const std::string& path);
// True when the system's folder service is there (it always is here).
bool UtilShellFolderLoad();

// --- switches --------------------------------------------------------------

bool UtilParamExists(const std::string& name);
int32_t UtilParamInteger(const std::string& name, int32_t defaultValue);

// --- strings, numbers and arrays -----------------------------------------

std::string UtilCharsToString(const char* chars, size_t length);
std::string UtilPCharToString(const char* text);
bool UtilArrayStringContains(const std::string& text, const std::vector<std::string>& strings);
bool UtilIsInteger(const std::string& text);
bool UtilIsPositiveInteger(const std::string& text);
bool UtilIsFloat(const std::string& text);
std::string UtilMonthName(int month);
std::string UtilPadLeft(const std::string& text, char pad, size_t length);
utilArrayString UtilStringSplit(const std::string& text, char delimiter);
bool UtilCSVSplit(const std::string& line, utilArrayString& fields);
// The text between double quotes, the way error lines name files and values.
std::string UtilQuoted(const std::string& text);
std::string UtilStringReplace(const std::string& text, const std::string& find,
                              const std::string& replace);
// A message pattern filled in: each "{}" takes the next argument (none left:
// nothing); the modules' tables of exact texts are written this way.
std::string UtilFormat(const char* pattern, std::initializer_list<std::string> args);
int32_t UtilInterpolate(int32_t a, int32_t b, int32_t t0, int32_t t1, int32_t t);
int32_t UtilClamp(int32_t value, int32_t a, int32_t b);
uint32_t UtilColorSwapRB(uint32_t color);

// Helpers shared by every module that compares names or reads numbers.
std::string UtilUpperCase(const std::string& text);      // ASCII letters only
bool UtilSameText(const std::string& a, const std::string& b);  // case-blind equality
// Drops leading and trailing blanks and control characters.
std::string UtilTrim(const std::string& text);
// A whole number (UtilIsInteger) inside the signed 32-bit range.
bool UtilStringToInt32(const std::string& text, int32_t& value);
// Ordinal (unsigned byte) comparison: <0, 0 or >0.
int UtilCompareOrdinal(const std::string& a, const std::string& b);

// --- sorts -----------------------------------------------------------------

void UtilArrayStringSortAscending(std::vector<std::string>& strings, int32_t count);
void UtilArrayStringSortDescending(std::vector<std::string>& strings, int32_t count);
void UtilSortPairsAscending(std::vector<utilSortPair>& pairs, int32_t highIndex);
void UtilSortPairsDescending(std::vector<utilSortPair>& pairs, int32_t highIndex);
void UtilSortRecordsString(std::vector<utilSortRecordString>& records, int32_t highIndex);

// --- registry --------------------------------------------------------------

std::string UtilRegistryValueFind(const std::string& keyPath, const std::string& valueName);
std::string UtilRegistryValueGet(const std::string& root, const std::string& keyPath,
                                 const std::string& valueName);
