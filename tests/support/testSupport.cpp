/*
 * Gives a test its own folder on disk, starts and stops the framework core, and builds binary
 * fixtures in memory. A TestFolder redirects global platform state when it is constructed, so it
 * must exist before CoreStart, and of two folders the later one is where the platform points.
 * ByteWriter's wider writers all end in u8 or bytes, and the archive and map builders are chains
 * of its calls.
 */
#include "testSupport.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fwkDataFile.h"
#include "fwkIni.h"
#include "fwkLog.h"
#include "fwkMath.h"
#include "fwkState.h"
#include "fwkUtilities.h"
#include "platform.h"

namespace fs = std::filesystem;

namespace {
std::string slashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}
}  // namespace

TestFolder::TestFolder(std::vector<std::string> params) {
  std::string base = (fs::temp_directory_path() / "pallwick-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable copy that ends in a NUL.
  std::vector<char> buffer(base.begin(), base.end());
  buffer.push_back('\0');
  root_ = ::mkdtemp(buffer.data()) ? buffer.data() : base;
  for (const char* sub : {"game", "user", "desktop", "pictures"}) fs::create_directories(root_ + "/" + sub);
  PlatformTestSetExePath(root_ + "/game/pallwick");
  PlatformTestSetParams(params);
  PlatformTestSetFolder(PlatformFolder::LocalAppData, root_ + "/user");
  PlatformTestSetFolder(PlatformFolder::Desktop, root_ + "/desktop");
  PlatformTestSetFolder(PlatformFolder::Pictures, root_ + "/pictures");
}

TestFolder::~TestFolder() {
  // The tick source, write failure and termination signal are reset too, although the constructor
  // leaves them alone: a test may have set them, and they would carry over into the next one.
  PlatformTestSetExePath("");
  PlatformTestSetParams({});
  PlatformTestResetFolders();
  PlatformTestSetTickSource({});
  PlatformTestFailWritesAfter(-1);
  PlatformTestSetTerminationSignal(-1);
  // With an error code remove_all reports a failure instead of throwing, which a destructor must
  // not do.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void TestFolder::write(const std::string& relative, const std::string& bytes) const {
  fs::path path = fs::path(root_) / slashes(relative);
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string TestFolder::read(const std::string& relative) const {
  return FileText(root_ + "/" + slashes(relative));
}

bool TestFolder::exists(const std::string& relative) const {
  return fs::exists(fs::path(root_) / slashes(relative));
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  // A file that cannot be opened yields an empty string, just like an empty file; use exists() to
  // tell them apart.
  text << in.rdbuf();
  return text.str();
}

void CoreStart() {
  DataFileInit();
  LogInit();
  UtilInit();
  IniInit();
  MathInit();
  StateInit();
}

void CoreStop() {
  // The reverse of CoreStart's order, so a module stops before those started ahead of it.
  StateFinal();
  MathFinal();
  IniFinal();
  UtilFinal();
  LogFinal();
  DataFileFinal();
}

ByteWriter& ByteWriter::u8(uint8_t v) {
  data_ += static_cast<char>(v);
  return *this;
}
// Low byte first: 0x1234 is written as 34 12.
ByteWriter& ByteWriter::u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
ByteWriter& ByteWriter::u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
ByteWriter& ByteWriter::i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
ByteWriter& ByteWriter::f32(float v) {
  uint32_t bits;
  static_assert(sizeof bits == sizeof v);
  std::memcpy(&bits, &v, sizeof bits);
  return u32(bits);
}
ByteWriter& ByteWriter::bytes(const std::string& raw) {
  data_ += raw;
  return *this;
}
ByteWriter& ByteWriter::str(const std::string& text) {
  return i32(static_cast<int32_t>(text.size())).bytes(text);
}

std::string KvpBuild(const std::vector<KvpEntry>& entries, const std::string& magic, uint16_t version) {
  // Offsets count from the start of the archive, so the directory's size must be known before the
  // first entry is written. An entry takes 1 + 4 + 4 + 2 = 11 bytes plus its name: with the magic
  // "KVPAK" and one entry "a" the data begin at 11 + 12 = 23.
  size_t directory = magic.size() + 2 + 4;
  for (const KvpEntry& entry : entries) directory += 11 + entry.name.size();
  ByteWriter out;
  out.bytes(magic).u16(version).i32(static_cast<int32_t>(entries.size()));
  uint32_t offset = static_cast<uint32_t>(directory);
  for (const KvpEntry& entry : entries) {
    out.u8(10).u32(offset).u32(static_cast<uint32_t>(entry.data.size()))
        .u16(static_cast<uint16_t>(entry.name.size())).bytes(entry.name);
    offset += static_cast<uint32_t>(entry.data.size());
  }
  for (const KvpEntry& entry : entries) out.bytes(entry.data);
  return out.data();
}

std::string MatBuild(int32_t width, int32_t height, const std::vector<std::pair<uint32_t, std::string>>& entries,
                     const std::vector<std::pair<uint16_t, uint8_t>>& runs) {
  ByteWriter out;
  // The entry count and the name lengths are single bytes, so more than 255 would wrap. The runs
  // are not checked against width x height.
  out.bytes("MAT").u8(1).u8(0).i32(width).i32(height).u8(static_cast<uint8_t>(entries.size()));
  for (const auto& [color, name] : entries) out.u32(color).u8(static_cast<uint8_t>(name.size())).bytes(name);
  for (const auto& [length, index] : runs) out.u16(length).u8(index);
  return out.data();
}

std::string FuzzExtension(int argc, char** argv, const std::string& fallback) {
  std::string extension = fallback;
  // Later sources overwrite earlier ones, and the last "-ext=" wins: "-ext=.tga" gives "TGA".
  if (const char* fromEnvironment = std::getenv("PALLWICK_FUZZ_EXT")) extension = fromEnvironment;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "-ext=", 5) == 0) extension = argv[i] + 5;
  for (char& c : extension) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
  return extension;
}
