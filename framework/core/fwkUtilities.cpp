/*
 * Gives the rest of the program small helpers for folders, command-line switches, text and number
 * handling, sorting and registry lookups, with system access going through the Platform functions.
 * Nearly all work only on their arguments and what the platform reports; the one thing remembered
 * between calls is whether the folder warning was already printed, so no call order is needed.
 * Letter case is folded for ASCII letters alone, and strings are ordered byte by byte. The number
 * readers build on one strict parser, UtilStringToInt32, which reports failure instead of
 * guessing.
 */
#include "fwkUtilities.h"

#include <algorithm>
#include <climits>

#include "platform.h"

namespace {

// Gaps must fall and end with 1: the last pass is then a plain insertion sort, which guarantees
// the order, while the wider gaps before it shorten the moves.
constexpr int32_t shellSortGaps[] = {701, 301, 132, 57, 23, 10, 4, 1};

// The order is the search order of UtilRegistryValueFind, so an earlier root wins when several
// hold the value.
constexpr const char* registryRoots[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG",
                                         "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"};

constexpr const char* monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool endsWithSeparator(const std::string& path) {
  return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

// A plain range test does not depend on the locale and accepts any char value, negative ones
// included.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

const char* UtilVersionBanner() { return "fwkUtilities - Version 1.0"; }

void UtilInit() {}

void UtilFinal() {}

// --- folders ---------------------------------------------------------------

std::string UtilPathAddSlash(const std::string& path) {
  // An empty path stays empty; a lone backslash would turn "no folder" into the root of the drive.
  if (path.empty() || endsWithSeparator(path)) return path;
  return path + "\\";
}

// Keeps the separator: "C:\a\b.txt" gives "C:\a\", and a bare "b.txt" gives an empty string.
std::string UtilFolderOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string UtilAppFolder() {
  std::string exe = PlatformExePath();
  size_t slash = exe.find_last_of("/\\");
  std::string folder = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
  return UtilPathAddSlash(folder);
}

bool UtilShellFolderLoad() { return true; }

namespace {

// Says once, on standard error, that the per-user folder could not be made:
// the log would live in it, so the log cannot carry that line.
std::string userFolderFallback(const std::string& wanted, const std::string& fallback) {
  // Kept for the life of the process, so repeated folder requests print the line once.
  static bool told = false;
  if (!told) {
    told = true;
    PlatformErrorLine("Unable to create the per-user data folder \"" + wanted + "\"; using \"" + fallback + "\".");
  }
  return fallback;
}

}  // namespace

std::string UtilUserDataFolder() {
  std::string result = UtilAppFolder();
  // This switch is tested before anything else, so with it no per-user folder is looked up or
  // created.
  if (UtilParamExists("-userdatainapp")) return result;
  if (!UtilShellFolderLoad()) return result;
  std::string path = PlatformShellFolder(PlatformFolder::LocalAppData, true);
  if (path.empty()) return userFolderFallback("(no local application data folder)", result);
  if (!PlatformDirectoryExists(path)) return userFolderFallback(path, result);
  path = UtilPathAddSlash(path);
  std::string company = UtilVersionInfoGet("CompanyName");
  if (!company.empty()) {
    path += company + "\\";
    if (!PlatformDirectoryExists(path)) PlatformCreateDirectory(path);
    // The folder is tested again instead of relying on the create call, so one that appeared by
    // other means also counts.
    if (!PlatformDirectoryExists(path)) return userFolderFallback(path, result);
  }
  std::string product = UtilVersionInfoGet("ProductName");
  if (!product.empty()) {
    path += product + "\\";
    if (!PlatformDirectoryExists(path)) PlatformCreateDirectory(path);
    if (PlatformDirectoryExists(path)) return path;
    return userFolderFallback(path, result);
  }
  // Reached when there is no product name: the result is then the application folder.
  return result;
}

std::string UtilDesktopFolder() {
  if (!UtilShellFolderLoad()) return "";
  // An empty platform answer stays empty, since UtilPathAddSlash leaves empty text alone.
  return UtilPathAddSlash(PlatformShellFolder(PlatformFolder::Desktop, false));
}

std::string UtilPicturesFolder() {
  if (!UtilShellFolderLoad()) return "";
  std::string path = PlatformShellFolder(PlatformFolder::Pictures, true);
  if (path.empty() || !PlatformDirectoryExists(path)) return "";
  return UtilPathAddSlash(path);
}

std::string UtilVersionInfoGet(const std::string& key) { return PlatformVersionValue(key); }

// --- switches --------------------------------------------------------------

bool UtilParamExists(const std::string& name) {
  for (const std::string& param : PlatformParams())
    if (UtilSameText(param, name)) return true;
  return false;
}

int32_t UtilParamInteger(const std::string& name, int32_t defaultValue) {
  const std::vector<std::string>& params = PlatformParams();
  // Written as i + 1 < size because size - 1 would wrap to a huge number for an empty list. The
  // last parameter has no value after it and is not tried as a name.
  for (size_t i = 0; i + 1 < params.size(); ++i) {
    int32_t value;
    // A name followed by something that is no number does not end the search: "-w abc -w 5" gives
    // 5.
    if (UtilSameText(params[i], name) && UtilStringToInt32(params[i + 1], value)) return value;
  }
  return defaultValue;
}

// --- strings, numbers and arrays -----------------------------------------

std::string UtilCharsToString(const char* chars, size_t length) {
  size_t n = 0;
  while (n < length && chars[n] != '\0') ++n;
  return std::string(chars, n);
}

std::string UtilPCharToString(const char* text) { return text ? std::string(text) : std::string(); }

bool UtilArrayStringContains(const std::string& text, const std::vector<std::string>& strings) {
  return std::find(strings.begin(), strings.end(), text) != strings.end();
}

bool UtilIsInteger(const std::string& text) {
  // A single leading minus is allowed. "-" alone fails because no digit follows, and "+5" or " 5"
  // fail on their first character.
  size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
  if (text.size() == start) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), isDigit);
}

bool UtilStringToInt32(const std::string& text, int32_t& value) {
  if (!UtilIsInteger(text)) return false;
  bool negative = text[0] == '-';
  // Any number of digits may come; stop as soon as the value leaves the range.
  int64_t magnitude = 0;
  // The negative side reaches one further, 2147483648 against 2147483647, so "-2147483648" is
  // accepted. Widening before the minus avoids overflow.
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  for (size_t i = negative ? 1 : 0; i < text.size(); ++i) {
    // Before this step magnitude is at most 2147483648, so ten times that plus 9 fits easily in 64
    // bits, however long the text is.
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > limit) return false;
  }
  value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}

bool UtilIsPositiveInteger(const std::string& text) {
  int32_t value;
  return UtilStringToInt32(text, value) && value > 0;
}

bool UtilIsFloat(const std::string& text) {
  if (text.empty()) return false;
  bool dot = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (isDigit(c)) continue;
    if (c == '-' && i == 0) continue;
    if (c == '.' && !dot) {
      dot = true;
      continue;
    }
    return false;
  }
  return true;
}

std::string UtilMonthName(int month) {
  if (month < 1 || month > 12) return "";
  return monthNames[month - 1];
}

std::string UtilPadLeft(const std::string& text, char pad, size_t length) {
  // Also keeps the subtraction below from wrapping. With pad '0' and length 3, "7" becomes "007"
  // and "1234" stays whole.
  if (text.size() >= length) return text;
  return std::string(length - text.size(), pad) + text;
}

utilArrayString UtilStringSplit(const std::string& text, char delimiter) {
  utilArrayString result;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(delimiter, start);
    if (end == std::string::npos) end = text.size();
    // Empty pieces are dropped: "a,,b," split at commas gives a and b.
    if (end > start) result.strings.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

// Returns false for a quoted field without a closing quote; fields then holds those read before
// it.
bool UtilCSVSplit(const std::string& line, utilArrayString& fields) {
  // The added comma gives the last field an end like the others. "a," becomes "a,," and yields a
  // and an empty field; an empty line yields one empty field.
  std::string text = line + ",";
  fields.strings.clear();
  size_t at = 0;  // the text still to split starts here
  while (at < text.size()) {
    std::string field;
    if (text[at] == '"') {
      size_t i = at + 1;
      bool closed = false;
      while (i < text.size()) {
        if (text[i] == '"') {
          // A doubled quote inside a quoted field stands for one quote: "say ""hi""" with its
          // outer quotes gives say "hi".
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          closed = true;
          break;
        }
        field += text[i++];
      }
      if (!closed) return false;
      if (i + 1 >= text.size()) {
        at = text.size();
      } else if (text[i + 1] == ',') {
        at = i + 2;
      } else {
        // Text between the closing quote and the next comma is skipped, so "a"x,b gives a and b.
        size_t comma = text.find(',', i + 1);
        at = comma == std::string::npos ? text.size() : comma + 1;
      }
    } else {
      size_t comma = text.find(',', at);
      field = text.substr(at, comma - at);
      at = comma + 1;
    }
    fields.strings.push_back(UtilStringReplace(field, "\n", "\r\n"));
  }
  return true;
}

std::string UtilQuoted(const std::string& text) { return "\"" + text + "\""; }

std::string UtilStringReplace(const std::string& text, const std::string& find,
                              const std::string& replace) {
  // An empty search text matches at every position without moving on, so the loop below would not
  // end.
  if (find.empty()) return text;
  std::string result;
  size_t start = 0;
  for (size_t hit = text.find(find); hit != std::string::npos; hit = text.find(find, start)) {
    result.append(text, start, hit - start);
    result += replace;
    // The search resumes behind the match in the original text, so inserted text is not searched
    // again. Replacing "aa" by "b" in "aaa" gives "ba".
    start = hit + find.size();
  }
  result.append(text, start, std::string::npos);
  return result;
}

std::string UtilFormat(const char* pattern, std::initializer_list<std::string> args) {
  std::string text;
  auto arg = args.begin();
  for (const char* p = pattern; *p; ++p) {
    if (p[0] == '{' && p[1] == '}') {
      // A {} without an argument left vanishes from the text, and surplus arguments are ignored.
      if (arg != args.end()) text += *arg++;
      ++p;
    } else {
      text += *p;
    }
  }
  return text;
}

// Moves from a to b as t goes from t0 to t1, without clamping. From 0 to 100 over 0 to 200, t = 50
// gives 100 * 50 / 200 = 25, and t = 300 gives 150.
int32_t UtilInterpolate(int32_t a, int32_t b, int32_t t0, int32_t t1, int32_t t) {
  if (t0 == t1) return a;
  // 32-bit wrapping arithmetic, done unsigned so that it stays defined.
  auto wrap = [](uint32_t v) { return static_cast<int32_t>(v); };
  int32_t span = wrap(static_cast<uint32_t>(b) - static_cast<uint32_t>(a));
  int32_t elapsed = wrap(static_cast<uint32_t>(t) - static_cast<uint32_t>(t0));
  int32_t duration = wrap(static_cast<uint32_t>(t1) - static_cast<uint32_t>(t0));
  int32_t product = wrap(static_cast<uint32_t>(span) * static_cast<uint32_t>(elapsed));
  // Divided in 64 bits because the smallest 32-bit number over -1 does not fit in 32 bits. The
  // duration is not 0, as equal times returned earlier.
  int32_t step = wrap(static_cast<uint32_t>(static_cast<int64_t>(product) / duration));
  return wrap(static_cast<uint32_t>(a) + static_cast<uint32_t>(step));
}

int32_t UtilClamp(int32_t value, int32_t a, int32_t b) {
  // The bounds may come in either order: clamping 12 between 10 and 0 gives 10.
  if (b < a) std::swap(a, b);
  return std::min(std::max(value, a), b);
}

uint32_t UtilColorSwapRB(uint32_t color) {
  // Example: 0x11223344 keeps 0x11003300, 0x44 moves up and 0x22 down, giving 0x11443322. A second
  // call restores the original.
  return (color & 0xFF00FF00u) | ((color & 0xFFu) << 16) | ((color >> 16) & 0xFFu);
}

// Bytes outside a to z pass unchanged, so the length stays the same and multi-byte characters are
// not broken.
std::string UtilUpperCase(const std::string& text) {
  std::string result = text;
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

bool UtilSameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Removes spaces and control characters from both ends. The cast to unsigned keeps bytes from 0x80
// up from looking negative and being cut off.
std::string UtilTrim(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

int UtilCompareOrdinal(const std::string& a, const std::string& b) {
  // std::string compares through char_traits<char>, which compares as unsigned char.
  return a.compare(b);
}

// --- sorts -----------------------------------------------------------------

namespace {

template <typename T, typename Greater>
void bubbleSort(std::vector<T>& items, int32_t highIndex, Greater greater) {
  // highIndex is the last index to sort and is capped to the list, so a count too large is
  // harmless; an empty list gives -1 and the inner loop does not run.
  highIndex = std::min<int32_t>(highIndex, static_cast<int32_t>(items.size()) - 1);
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (int32_t i = 0; i < highIndex; ++i) {
      // The comparison has to be strict: if equal neighbours counted as greater, they would be
      // swapped on every pass and the loop would not end. It also keeps equal items in their
      // order.
      if (greater(items[i], items[i + 1])) {
        std::swap(items[i], items[i + 1]);
        exchanged = true;
      }
    }
  }
}

}  // namespace

void UtilArrayStringSortAscending(std::vector<std::string>& strings, int32_t count) {
  bubbleSort(strings, count - 1, [](const std::string& a, const std::string& b) {
    return UtilCompareOrdinal(a, b) > 0;
  });
}

void UtilArrayStringSortDescending(std::vector<std::string>& strings, int32_t count) {
  bubbleSort(strings, count - 1, [](const std::string& a, const std::string& b) {
    return UtilCompareOrdinal(a, b) < 0;
  });
}

void UtilSortPairsAscending(std::vector<utilSortPair>& pairs, int32_t highIndex) {
  bubbleSort(pairs, highIndex, [](const utilSortPair& a, const utilSortPair& b) { return a.key > b.key; });
}

void UtilSortPairsDescending(std::vector<utilSortPair>& pairs, int32_t highIndex) {
  bubbleSort(pairs, highIndex, [](const utilSortPair& a, const utilSortPair& b) { return a.key < b.key; });
}

void UtilSortRecordsString(std::vector<utilSortRecordString>& records, int32_t highIndex) {
  highIndex = std::min<int32_t>(highIndex, static_cast<int32_t>(records.size()) - 1);
  for (int32_t gap : shellSortGaps) {
    // A gap wider than the range has no pair to compare; three records go straight to gap 1.
    if (gap > highIndex) continue;
    for (int32_t i = gap; i <= highIndex; ++i) {
      // Copied out because the shifts below overwrite its slot. For C, A, B at gap 1, A is taken,
      // C moves up and A lands first; then B is taken, C moves up again and the result is A, B, C.
      utilSortRecordString moving = records[i];
      int32_t j = i;
      while (j >= gap && UtilCompareOrdinal(records[j - gap].key, moving.key) > 0) {
        records[j] = records[j - gap];
        j -= gap;
      }
      records[j] = moving;
    }
  }
}

// --- registry --------------------------------------------------------------

std::string UtilRegistryValueGet(const std::string& root, const std::string& keyPath,
                                 const std::string& valueName) {
  return PlatformRegistryValue(root, keyPath, valueName);
}

std::string UtilRegistryValueFind(const std::string& keyPath, const std::string& valueName) {
  for (const char* root : registryRoots) {
    std::string value = UtilRegistryValueGet(root, keyPath, valueName);
    // An empty value counts as not found, so the search goes on to the next root.
    if (!value.empty()) return value;
  }
  return "";
}
