/*
 * Serves numbered file handles over memory copies, archive entries and loose files on disk, plus a
 * second family of raw handles for direct reading and writing. The start-up scan lists the
 * archives, their entries and the patches; an open then resolves the name through the patches and
 * tries memory, archive and disk in that order. Streamed and raw reads pass through a read-ahead
 * buffer, so the caller's position lags behind the source's, and a seek must reset both. One
 * global state holds the lists, so DataFileInit comes before any open.
 */
#include "fwkDataFile.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "fwkLog.h"
#include "platform.h"

namespace {

constexpr int32_t bufferSize = 4096;
// A refill is tried once fewer than 2048 bytes wait, so it has more than half the buffer to fill:
// with 1996 waiting it asks for 2100.
constexpr int32_t refillBelow = 2048;

// The read-ahead buffer of a loose file, an archive entry or a raw file: the
// bytes waiting are buffer[start, start + buffered). Taking bytes only moves
// start; the waiting bytes move to the front when a refill appends to them,
// so a one-byte read costs no copy of the rest.
struct readAhead {
  int32_t start = 0;
  int32_t buffered = 0;
  uint8_t buffer[bufferSize];

  // Drops the waiting bytes without touching the source. A caller that seeks must also set the
  // fetch position, or the next refill would append bytes from the wrong place.
  void clear() { start = buffered = 0; }
  // Moves the waiting bytes to the front; returns where a refill appends and
  // how much room it has.
  uint8_t* refillSpace(int32_t& room) {
    if (start > 0) {
      // The ranges may overlap; std::copy allows it because the destination begins before the
      // source. The room computed below counts on this move: without it a refill could run past
      // the end of the buffer.
      std::copy(buffer + start, buffer + start + buffered, buffer);
      start = 0;
    }
    room = bufferSize - buffered;
    return buffer + buffered;
  }
  // Copies up to count waiting bytes out; returns how many.
  int32_t take(uint8_t* destination, int32_t count) {
    int32_t n = std::min(count, buffered);
    std::copy(buffer + start, buffer + start + n, destination);
    start += n;
    buffered -= n;
    // An emptied buffer starts again at 0, which leaves the next refill nothing to move.
    if (buffered == 0) start = 0;
    return n;
  }
};

// The open handles on an archive share one descriptor: the first open sets fd, openCount counts
// the handles, and fd goes back to -1 when the last one closes.
struct archiveInfo {
  std::string name;      // file name, upper-cased
  std::string diskName;  // file name as on disk, so opening needs no case-blind search
  int32_t openCount = 0;
  int fd = -1;
};

// archiveIndex points into files.archives, and offset counts from the start of the archive file.
struct archiveFileInfo {
  std::string name;  // entry path, upper-cased
  int32_t archiveIndex = 0;
  int32_t size = 0;
  int64_t offset = 0;
};

struct memoryFile {
  std::string name;
  utilArrayByte data;
};

// memoryIndex >= 0 marks a memory file and archiveIndex >= 0 an archive entry; with both at -1 the
// handle is a loose file with its own fd.
struct dataFileInfo {
  dataFileId id = 0;
  int32_t archiveIndex = -1;
  int32_t memoryIndex = -1;
  bool open = false;
  int32_t position = 0;        // logical position seen by the caller
  // An offset in the whole archive file, ahead of startOffset + position by the bytes still
  // buffered. If the first refill fetched 4096 bytes and the caller took 100, it stands at
  // startOffset + 4096 while position is 100.
  int64_t archiveReadPos = 0;  // next archive byte to fetch
  int64_t startOffset = 0;
  int32_t size = 0;
  int fd = -1;                 // loose files
  int64_t platformPos = 0;     // loose files: where the platform file stands
  readAhead ahead;
};

struct rawFileInfo {
  rawFileId id = 0;
  bool open = false;
  int fd = -1;
  readAhead ahead;
  // A replacing file: the path it replaces on commit ("" for a plain raw
  // file), and whether any write to it failed.
  std::string replaces;
  // Stays set once a write fails, even if later writes succeed, so that the commit sees it.
  bool writeFailed = false;
};

struct DataFileState {
  std::string baseFolder;
  bool logLow = false;
  std::vector<archiveInfo> archives;
  std::vector<archiveFileInfo> entries;
  std::vector<int32_t> entryOrder;  // entry indices sorted by name, then list order
  std::vector<std::string> patches;
  std::vector<memoryFile> memoryFiles;
  // The pointers keep a handle's address fixed while the vector changes, which the references
  // returned by newHandle rely on.
  std::vector<std::unique_ptr<dataFileInfo>> handles;
  std::vector<std::unique_ptr<rawFileInfo>> rawFiles;
  // Ids start at 1 because 0 is what a failed open returns.
  dataFileId nextId = 1;
  rawFileId nextRawId = 1;
};

DataFileState files;

// --- lists -------------------------------------------------------------------

dataFileInfo* findHandle(dataFileId id) {
  for (auto& handle : files.handles)
    if (handle->id == id) return handle->open ? handle.get() : nullptr;
  return nullptr;
}

rawFileInfo* findRaw(rawFileId id) {
  for (auto& raw : files.rawFiles)
    if (raw->id == id) return raw->open ? raw.get() : nullptr;
  return nullptr;
}

// Compares the exact spelling, unlike archiveFind, which ignores case.
int32_t memoryFind(const std::string& name) {
  for (size_t i = 0; i < files.memoryFiles.size(); ++i)
    if (files.memoryFiles[i].name == name) return static_cast<int32_t>(i);
  return -1;
}

// A binary search over entryOrder. lower_bound lands on the first of several equal names, so a
// duplicate entry resolves to the one listed first. It depends on entryOrder being sorted, and
// finds nothing before archivesScan has built it.
int32_t archiveFind(const std::string& name) {
  std::string wanted = UtilUpperCase(name);
  auto at = std::lower_bound(files.entryOrder.begin(), files.entryOrder.end(), wanted,
                             [](int32_t index, const std::string& key) {
                               return files.entries[index].name < key;
                             });
  if (at == files.entryOrder.end() || files.entries[*at].name != wanted) return -1;
  return *at;
}

dataFileInfo& newHandle() {
  files.handles.push_back(std::make_unique<dataFileInfo>());
  dataFileInfo& handle = *files.handles.back();
  handle.id = files.nextId++;
  return handle;
}

void removeHandle(dataFileId id) {
  std::erase_if(files.handles, [id](const auto& handle) { return handle->id == id; });
}

// --- archives and patches ------------------------------------------------------

bool rawReadAll(rawFileId raw, void* destination, int32_t count) {
  return DataFileRawRead(raw, destination, count) == 1;
}

// Appends one archive's entries to files.entries. A wrong magic, a second version byte above 1 or
// a missing count adds nothing; a record that is cut short ends the loop but keeps the entries
// read before it.
void archiveReadDirectory(int32_t archiveIndex) {
  const std::string& archiveName = files.archives[archiveIndex].name;
  rawFileId raw = DataFileRawOpen(files.baseFolder + files.archives[archiveIndex].diskName);
  if (!raw) return;
  int64_t archiveSize = DataFileRawGetSize(raw);
  char magic[5];
  uint8_t version[2];
  int32_t count = 0;
  if (rawReadAll(raw, magic, 5) && std::equal(magic, magic + 5, "KVPAK") &&
      rawReadAll(raw, version, 2) && version[1] <= 1 && DataFileRawReadI32(raw, count)) {
    for (int32_t i = 0; i < count; ++i) {
      uint8_t headerSize;
      uint32_t offset, size;
      uint8_t nameLength[2];
      // headerSize counts the bytes between itself and the name: offset 4, size 4 and name length
      // 2 make 10. A smaller value cannot hold these fields, and any excess is skipped below.
      if (!DataFileRawReadU8(raw, headerSize) || headerSize < 10) break;
      if (!rawReadAll(raw, &offset, 4) || !rawReadAll(raw, &size, 4) || !rawReadAll(raw, nameLength, 2))
        break;
      int32_t skip = headerSize - 10;
      if (skip > 0) {
        // headerSize is one byte, so at most 255 - 10 = 245 bytes are skipped and they fit here.
        uint8_t ignored[255];
        if (!rawReadAll(raw, ignored, skip)) break;
      }
      // The low byte comes first: 0x2C, 0x01 gives 300.
      int32_t n = nameLength[0] | (nameLength[1] << 8);
      std::string name(static_cast<size_t>(n), '\0');
      if (!rawReadAll(raw, name.data(), n)) break;
      // The sum is taken in 64 bits because 32 would wrap: offset 0xFFFFFFF0 plus size 0x20 would
      // become 0x10 and pass. Sizes are held as int32_t, hence the second test. A rejected entry
      // is skipped and the reading goes on with the next.
      if (static_cast<int64_t>(offset) + size > archiveSize || size > INT32_MAX) {
        LogError("DataFileArchiveReadDirectory - Entry \"" + name + "\" of \"" + archiveName +
                 "\" lies past the end of the archive.");
        continue;
      }
      files.entries.push_back({UtilUpperCase(name), archiveIndex, static_cast<int32_t>(size), offset});
    }
  }
  DataFileRawClose(raw);
}

void archivesScan() {
  std::vector<std::string> diskNames = PlatformFindFiles(files.baseFolder, "*.kvp", false);
  std::vector<std::string> names;
  for (const std::string& name : diskNames) names.push_back(UtilUpperCase(name));
  UtilArrayStringSortAscending(names, static_cast<int32_t>(names.size()));
  for (const std::string& name : names) {
    // Finds the on-disk spelling again for the upper-cased name. Erasing it once used gives two
    // archives that differ only in case their own spelling each.
    auto disk = std::find_if(diskNames.begin(), diskNames.end(),
                             [&](const std::string& d) { return UtilUpperCase(d) == name; });
    files.archives.push_back({name, *disk, 0, -1});
    diskNames.erase(disk);
  }
  for (size_t i = 0; i < files.archives.size(); ++i) archiveReadDirectory(static_cast<int32_t>(i));
  files.entryOrder.resize(files.entries.size());
  for (size_t i = 0; i < files.entryOrder.size(); ++i) files.entryOrder[i] = static_cast<int32_t>(i);
  // The sort must be stable: if A.KVP is listed before B.KVP and both hold the same name, A.KVP's
  // entry stays first and is the one archiveFind returns.
  std::stable_sort(files.entryOrder.begin(), files.entryOrder.end(),
                   [](int32_t a, int32_t b) { return files.entries[a].name < files.entries[b].name; });
}

// Collects patch names from folders on disk and from archive entries, so it must run after
// archivesScan has filled files.entries.
void patchesScan() {
  for (const std::string& folder : PlatformFindFiles(files.baseFolder, "Patch*", true)) {
    // "Patch" and six digits make 11 characters, as in Patch000012.
    if (folder.size() == 11 && UtilIsPositiveInteger(folder.substr(5, 6)))
      files.patches.push_back(UtilUpperCase(folder));
  }
  for (const archiveFileInfo& entry : files.entries) {
    const std::string& name = entry.name;
    // The length test guards name[11], the separator right after the six digits. Entry names are
    // already upper-cased, so one spelling of the prefix is enough.
    if (name.size() < 12 || !name.starts_with("PATCH") || (name[11] != '\\' && name[11] != '/')) continue;
    std::string digits = name.substr(5, 6);
    if (!UtilIsPositiveInteger(digits)) continue;
    std::string patch = "PATCH" + digits;
    // Many entries can share a patch, and a folder can carry the same number, so the name is added
    // once.
    if (!UtilArrayStringContains(patch, files.patches)) files.patches.push_back(patch);
  }
  // With six digits in each name, text order is also number order, and patchResolve meets the
  // highest number first.
  UtilArrayStringSortDescending(files.patches, static_cast<int32_t>(files.patches.size()));
}

// The first hit wins, and within one patch the disk comes before the archives. If PATCH000012 and
// PATCH000007 both hold a.txt, the result is "PATCH000012\a.txt". A name with no patched copy
// comes back unchanged, whether or not it exists.
std::string patchResolve(const std::string& name) {
  for (const std::string& patch : files.patches) {
    std::string candidate = patch + "\\" + name;
    if (PlatformFileExists(files.baseFolder + candidate)) return candidate;
    if (archiveFind(candidate) >= 0) return candidate;
  }
  return name;
}

std::string diskPath(const std::string& name) {
  return DataFileIsAbsolutePath(name) ? name : files.baseFolder + name;
}

// --- reading -------------------------------------------------------------------

bool handleEOF(const dataFileInfo& handle) {
  // A memory file has no read-ahead, so its position alone decides. For the other two kinds a
  // source fetched to its last byte is not yet at the end while bytes wait in the buffer.
  if (handle.memoryIndex >= 0) return handle.position >= handle.size;
  if (handle.archiveIndex >= 0) return handle.ahead.buffered == 0 && handle.position >= handle.size;
  return handle.ahead.buffered == 0 && handle.platformPos >= handle.size;
}

// Fetches up to count bytes of the handle's source at its fetch position.
// Returns the bytes fetched, 0 at the end or on a read error, -1 when the
// archive file cannot be positioned.
int64_t fetch(dataFileInfo& handle, uint8_t* destination, int64_t count) {
  if (handle.archiveIndex >= 0) {
    int64_t end = handle.startOffset + handle.size;
    if (handle.archiveReadPos >= end) return 0;
    int fd = files.archives[handle.archiveIndex].fd;
    // Handles on the same archive share the descriptor, and another one may have moved it since
    // the last fetch, so the position is set before each read.
    if (PlatformFileSeek(fd, handle.archiveReadPos) < 0) return -1;
    // Capped at the entry's end; otherwise the read would run on into whatever follows it in the
    // archive.
    int64_t got = PlatformFileRead(fd, destination, std::min(count, end - handle.archiveReadPos));
    if (got < 0) got = 0;
    handle.archiveReadPos += got;
    return got;
  }
  // No seek is needed here: the descriptor belongs to this handle, and DataFileSeek moves it
  // together with platformPos.
  if (handle.platformPos >= handle.size) return 0;
  int64_t got = PlatformFileRead(handle.fd, destination, count);
  if (got < 0) got = 0;
  handle.platformPos += got;
  return got;
}

// Delivers up to count bytes and returns how many. Take a loose file of 5000 bytes: reading 100
// refills 4096 and leaves 3996; reading 2000 needs no refill and leaves 1996; the next read of 100
// is below the mark, so it fetches the last 904 bytes, making 2900, and leaves 2800.
int32_t readStream(dataFileInfo& handle, uint8_t* destination, int32_t count) {
  readAhead& ahead = handle.ahead;
  int32_t delivered = 0;
  while (count > 0) {
    // A large read with nothing waiting goes straight to the destination: the
    // same bytes as through the buffer, without the extra copy.
    if (ahead.buffered == 0 && count >= bufferSize) {
      int64_t got = fetch(handle, destination + delivered, count);
      if (got <= 0) break;
      // The bytes skipped the buffer, so position advances by what was fetched. A fetch may return
      // less than asked; the loop then continues with the rest.
      handle.position += static_cast<int32_t>(got);
      delivered += static_cast<int32_t>(got);
      count -= static_cast<int32_t>(got);
      if (handleEOF(handle)) break;
      continue;
    }
    // Refill below the mark. Only a refill that was tried and fetched nothing,
    // with nothing waiting, means the source has no more bytes: a buffer at
    // or above the mark is simply emptied and the next pass refills it.
    if (ahead.buffered < refillBelow) {
      int32_t room = 0;
      uint8_t* space = ahead.refillSpace(room);
      int64_t fetched = fetch(handle, space, room);
      if (fetched < 0) break;
      ahead.buffered += static_cast<int32_t>(fetched);
      if (ahead.buffered == 0) break;
    }
    int32_t taken = ahead.take(destination + delivered, count);
    handle.position += taken;
    delivered += taken;
    count -= taken;
    if (handleEOF(handle)) break;
  }
  return delivered;
}

// Releases the descriptor but leaves the handle in the list. A handle that never opened did not
// raise openCount, so it must not lower it either; memory handles own no descriptor.
void closeHandleFiles(dataFileInfo& handle) {
  if (!handle.open || handle.memoryIndex >= 0) return;
  if (handle.archiveIndex >= 0) {
    archiveInfo& archive = files.archives[handle.archiveIndex];
    if (archive.openCount > 0 && --archive.openCount == 0) {
      PlatformFileClose(archive.fd);
      archive.fd = -1;
    }
  } else {
    PlatformFileClose(handle.fd);
  }
}

}  // namespace

// --- module ----------------------------------------------------------------------

void DataFileInit() {
  files = DataFileState{};
  files.logLow = UtilParamExists("-logLow");
  LogVersion("fwkDataFile - Version 1.0");
  files.baseFolder = UtilAppFolder();
  // The order matters: the scan needs baseFolder, and patchesScan reads the entries this scan
  // lists.
  archivesScan();
  patchesScan();
}

// Handles give back their descriptors before the lists go. Raw files are closed through
// DataFileRawCloseAll, which also deletes the temporary files of replacements not yet committed.
void DataFileFinal() {
  for (auto& handle : files.handles) closeHandleFiles(*handle);
  files.handles.clear();
  files.memoryFiles.clear();
  DataFileRawCloseAll();
  for (archiveInfo& archive : files.archives) PlatformFileClose(archive.fd);
  files = DataFileState{};
}

// A colon anywhere counts, as in "C:\a", and so does a leading slash or double backslash. Names
// shorter than two characters are relative, even "/".
bool DataFileIsAbsolutePath(const std::string& name) {
  if (name.size() < 2) return false;
  return name.find(':') != std::string::npos || name.starts_with("\\\\") || name.starts_with("//") ||
         name.starts_with('/');
}

// --- data files --------------------------------------------------------------------

dataFileId DataFileOpen(const std::string& requested) {
  // Resolved once at the top, so memory, archive and disk are all searched under the same patched
  // name.
  std::string name = patchResolve(requested);

  int32_t memory = memoryFind(name);
  if (memory >= 0) {
    dataFileInfo& handle = newHandle();
    handle.open = true;
    handle.memoryIndex = memory;
    handle.size = static_cast<int32_t>(files.memoryFiles[memory].data.size());
    return handle.id;
  }

  int32_t entryIndex = archiveFind(name);
  if (entryIndex >= 0) {
    const archiveFileInfo& entry = files.entries[entryIndex];
    archiveInfo& archive = files.archives[entry.archiveIndex];
    dataFileInfo& handle = newHandle();
    handle.archiveIndex = entry.archiveIndex;
    handle.size = entry.size;
    handle.startOffset = entry.offset;
    handle.archiveReadPos = entry.offset;
    // The first open handle on an archive opens its descriptor; later ones reuse it.
    if (archive.openCount == 0) archive.fd = PlatformFileOpenRead(files.baseFolder + archive.diskName);
    if (archive.fd >= 0) {
      handle.open = true;
      ++archive.openCount;
      return handle.id;
    }
    // When the archive cannot be opened, the half-made handle is dropped and the search goes on to
    // the disk.
    removeHandle(handle.id);
  }

  std::string path = diskPath(name);
  if (!PlatformFileExists(path)) return 0;
  dataFileInfo& handle = newHandle();
  handle.fd = PlatformFileOpenRead(path);
  if (handle.fd < 0) {
    removeHandle(handle.id);
    return 0;
  }
  int64_t size = PlatformFileSize(handle.fd);
  // Positions and sizes are int32_t, so a larger file is readable up to INT32_MAX bytes, and a
  // negative size becomes 0.
  handle.size = static_cast<int32_t>(std::clamp<int64_t>(size, 0, INT32_MAX));
  handle.open = true;
  if (files.logLow) LogWrite("File \"" + name + "\" read from disk.");
  return handle.id;
}

void DataFileClose(dataFileId id) {
  for (auto& handle : files.handles) {
    if (handle->id != id) continue;
    closeHandleFiles(*handle);
    removeHandle(id);
    // Returns at once, because the removal has invalidated the loop's iterators.
    return;
  }
}

void DataFileCloseAll() {
  while (!files.handles.empty()) DataFileClose(files.handles.back()->id);
  // The memory files go after the handles, since memory handles hold indices into this list.
  files.memoryFiles.clear();
}

// Returns the number of bytes delivered, which is less than count near the end, and 0 for an
// unknown id or a count of zero or less.
int32_t DataFileRead(dataFileId id, void* destination, int32_t count) {
  dataFileInfo* handle = findHandle(id);
  if (!handle || count <= 0) return 0;
  uint8_t* out = static_cast<uint8_t*>(destination);
  if (handle->memoryIndex >= 0) {
    const utilArrayByte& data = files.memoryFiles[handle->memoryIndex].data;
    if (handle->position >= handle->size) return 0;
    int32_t take = std::min(count, handle->size - handle->position);
    std::copy_n(data.data() + handle->position, take, out);
    handle->position += take;
    return take;
  }
  return readStream(*handle, out, count);
}

// A count of 0 succeeds even for an unknown id. After a failure the bytes that could be read have
// been consumed, so the position has moved.
bool DataFileReadExact(dataFileId id, void* destination, int32_t count) {
  if (count == 0) return true;
  return DataFileRead(id, destination, count) == count;
}

// Ends at '\r' and drops '\n', so the '\n' of a "\r\n" pair is skipped at the start of the next
// call. An empty result can mean an empty line or the end of the file; DataFileEOF tells them
// apart.
std::string DataFileReadLine(dataFileId id) {
  std::string line;
  char c;
  while (DataFileReadExact(id, &c, 1)) {
    if (c == '\r') break;
    if (c != '\n') line += c;
  }
  return line;
}

// Returns 1 on success, 0 on failure. A position past the end is not refused here for memory and
// archive files; reads from there deliver nothing.
int32_t DataFileSeek(dataFileId id, int32_t position) {
  dataFileInfo* handle = findHandle(id);
  if (!handle || position < 0) return 0;
  if (handle->memoryIndex >= 0) {
    handle->position = position;
  } else if (handle->archiveIndex >= 0) {
    handle->ahead.clear();
    handle->position = position;
    handle->archiveReadPos = handle->startOffset + position;
  } else {
    // Moves the platform file first: if that fails, the buffer and both positions still agree and
    // reading can continue where it was.
    if (PlatformFileSeek(handle->fd, position) < 0) return 0;
    handle->ahead.clear();
    handle->position = position;
    handle->platformPos = position;
  }
  return 1;
}

int32_t DataFileGetPosition(dataFileId id) {
  dataFileInfo* handle = findHandle(id);
  return handle ? handle->position : -1;
}

int32_t DataFileGetSize(dataFileId id) {
  dataFileInfo* handle = findHandle(id);
  return handle ? handle->size : 0;
}

bool DataFileEOF(dataFileId id) {
  dataFileInfo* handle = findHandle(id);
  return handle ? handleEOF(*handle) : true;
}

bool DataFileExists(const std::string& requested) {
  std::string name = patchResolve(requested);
  return archiveFind(name) >= 0 || PlatformFileExists(diskPath(name));
}

// Stores the file under its patched name, the same name DataFileOpen looks up. A file already in
// memory is kept, and a short read stores nothing.
bool DataFileMemoryLoad(const std::string& requested) {
  std::string name = patchResolve(requested);
  if (memoryFind(name) >= 0) return true;
  dataFileId id = DataFileOpen(name);
  if (!id) return false;
  memoryFile file{name, utilArrayByte(static_cast<size_t>(DataFileGetSize(id)))};
  bool ok = DataFileReadExact(id, file.data.data(), static_cast<int32_t>(file.data.size()));
  DataFileClose(id);
  if (!ok) return false;
  files.memoryFiles.push_back(std::move(file));
  return true;
}

// The first bytes stored under a name stay; adding that name again does not replace them.
bool DataFileMemoryAdd(const std::string& name, const utilArrayByte& bytes) {
  if (memoryFind(name) < 0 && bytes.size() <= INT32_MAX) files.memoryFiles.push_back({name, bytes});
  return true;
}

bool DataFileMemoryAdd(const std::string& name, utilArrayByte&& bytes) {
  if (memoryFind(name) < 0 && bytes.size() <= INT32_MAX) files.memoryFiles.push_back({name, std::move(bytes)});
  return true;
}

// Closes the handles that read this memory file, then removes it. Handles hold indices, so those
// above the removed one drop by one: after freeing index 1, a handle on index 2 must read index 1.
void DataFileMemoryFree(const std::string& requested) {
  std::string name = patchResolve(requested);
  int32_t memory = memoryFind(name);
  if (memory < 0) return;
  // Runs backwards because DataFileClose removes the handle at i; those still to be visited keep
  // their places.
  for (size_t i = files.handles.size(); i-- > 0;) {
    dataFileInfo& handle = *files.handles[i];
    if (handle.memoryIndex == memory) DataFileClose(handle.id);
    else if (handle.memoryIndex > memory) --handle.memoryIndex;
  }
  files.memoryFiles.erase(files.memoryFiles.begin() + memory);
}

bool DataFileFindSystem(const std::string& libraryName) { return PlatformLibraryAvailable(libraryName); }

// Fails only when the open fails. A short read shrinks bytes to what arrived and still returns
// true.
bool DataFileReadWhole(const std::string& name, utilArrayByte& bytes) {
  dataFileId id = DataFileOpen(name);
  if (!id) return false;
  bytes.assign(static_cast<size_t>(std::max(DataFileGetSize(id), 0)), 0);
  bytes.resize(static_cast<size_t>(DataFileRead(id, bytes.data(), static_cast<int32_t>(bytes.size()))));
  DataFileClose(id);
  return true;
}

bool DataFileReadU8(dataFileId id, uint8_t& value) { return DataFileReadExact(id, &value, 1); }

// Low byte first whatever the machine's byte order: 0x34, 0x12 gives 0x1234. value is untouched on
// failure.
bool DataFileReadU16(dataFileId id, uint16_t& value) {
  uint8_t b[2];
  if (!DataFileReadExact(id, b, 2)) return false;
  value = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return true;
}

bool DataFileReadU32(dataFileId id, uint32_t& value) {
  uint8_t b[4];
  if (!DataFileReadExact(id, b, 4)) return false;
  // The casts come before the shifts because a uint8_t promotes to int, where shifting 0x80 by 24
  // would reach the sign bit.
  value = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
          (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  return true;
}

bool DataFileReadI32(dataFileId id, int32_t& value) {
  uint32_t bits;
  if (!DataFileReadU32(id, bits)) return false;
  value = static_cast<int32_t>(bits);
  return true;
}

bool DataFileReadFloat(dataFileId id, float& value) {
  uint32_t bits;
  if (!DataFileReadU32(id, bits)) return false;
  // Copies the bit pattern; a cast would convert the integer's value instead.
  std::memcpy(&value, &bits, sizeof value);
  return true;
}

// Reads a 32-bit length, then that many bytes. The length is checked against the bytes left before
// the string is allocated, so a corrupt length fails instead of asking for gigabytes.
bool DataFileReadString(dataFileId id, std::string& value) {
  int32_t length;
  if (!DataFileReadI32(id, length) || length < 0) return false;
  if (length > DataFileGetSize(id) - DataFileGetPosition(id)) return false;
  value.assign(static_cast<size_t>(length), '\0');
  return DataFileReadExact(id, value.data(), length);
}

// --- raw files ---------------------------------------------------------------------

namespace {

// Takes over the descriptor, which DataFileRawClose later closes. A negative fd, meaning the open
// failed, becomes id 0.
rawFileId rawAdd(int fd) {
  if (fd < 0) return 0;
  files.rawFiles.push_back(std::make_unique<rawFileInfo>());
  rawFileInfo& raw = *files.rawFiles.back();
  raw.id = files.nextRawId++;
  raw.fd = fd;
  raw.open = true;
  return raw.id;
}

// Asks the platform for the size each time, because a raw file can grow while it is open. It
// ignores read-ahead, so callers check the buffer too; a position that cannot be read counts as
// the end.
bool rawAtEnd(const rawFileInfo& raw) {
  int64_t position = PlatformFilePosition(raw.fd);
  return position < 0 || position >= PlatformFileSize(raw.fd);
}

}  // namespace

namespace {

const char* const replacingSuffix = ".tmp";

std::string quotedName(const std::string& name) { return "\"" + name + "\""; }

// One error line per failed replacement; the first of a run goes to standard
// error as well, since the log may live in the folder that cannot be written.
void replaceFailed(const std::string& text) {
  static bool told = false;
  LogError("DataFileRawCommit - " + text);
  if (!told) {
    told = true;
    PlatformErrorLine(text);
  }
}

}  // namespace

rawFileId DataFileRawOpen(const std::string& path) { return rawAdd(PlatformFileOpenRead(path)); }

rawFileId DataFileRawCreate(const std::string& path) { return rawAdd(PlatformFileCreate(path)); }

// Returns 1 when all count bytes arrived and 0 otherwise. A short file still delivers its rest:
// asking for 10 with 6 left copies 6 and returns 0, without telling how many came.
int32_t DataFileRawRead(rawFileId id, void* destination, int32_t count) {
  if (count == 0) return 1;
  rawFileInfo* raw = findRaw(id);
  if (!raw || count < 0) return 0;
  readAhead& ahead = raw->ahead;
  uint8_t* out = static_cast<uint8_t*>(destination);
  int32_t result = 1;
  while (count > 0) {
    int64_t fetched = 0;
    bool atEnd = rawAtEnd(*raw);
    if (ahead.buffered < refillBelow && !atEnd) {
      int32_t room = 0;
      uint8_t* space = ahead.refillSpace(room);
      fetched = PlatformFileRead(raw->fd, space, room);
      if (fetched < 0) fetched = 0;
      ahead.buffered += static_cast<int32_t>(fetched);
      // Checked again because the refill may just have reached the end, and the test below needs
      // the current answer.
      atEnd = rawAtEnd(*raw);
    }
    if (ahead.buffered < count && atEnd) {
      result = 0;
      // Cuts the request to what is waiting so that the loop ends after this last copy.
      count = ahead.buffered;
    }
    int32_t taken = ahead.take(out, count);
    out += taken;
    count -= taken;
    if (taken == 0 && fetched == 0 && count > 0) return 0;  // a read error
  }
  return result;
}

// Returns 1 when everything was written. After a read of 4 bytes that buffered 4096, the platform
// file stands at 4096 with 4092 waiting, so the write must go back to 4096 - 4092 = 4.
int32_t DataFileRawWrite(rawFileId id, const void* source, int32_t count) {
  if (count == 0) return 1;
  rawFileInfo* raw = findRaw(id);
  if (!raw || count < 0) return 0;
  if (raw->ahead.buffered > 0) {
    // Write at the logical position, not where read-ahead left the file.
    int64_t logical = PlatformFilePosition(raw->fd) - raw->ahead.buffered;
    // The waiting bytes are dropped because the write may change the part of the file they came
    // from.
    raw->ahead.clear();
    if (PlatformFileSeek(raw->fd, logical) < 0) {
      raw->writeFailed = true;
      return 0;
    }
  }
  if (PlatformFileWrite(raw->fd, source, count) == count) return 1;
  raw->writeFailed = true;
  return 0;
}

int32_t DataFileRawWriteLine(rawFileId id, const std::string& text) {
  std::string line = text + "\r\n";
  return DataFileRawWrite(id, line.data(), static_cast<int32_t>(line.size()));
}

// The buffer is cleared after the seek has succeeded, so a failed seek leaves the waiting bytes in
// place.
int32_t DataFileRawSeek(rawFileId id, int32_t position) {
  rawFileInfo* raw = findRaw(id);
  if (!raw || PlatformFileSeek(raw->fd, position) < 0) return 0;
  raw->ahead.clear();
  return 1;
}

int32_t DataFileRawGetPosition(rawFileId id) {
  rawFileInfo* raw = findRaw(id);
  if (!raw) return -1;
  int64_t position = PlatformFilePosition(raw->fd);
  if (position < 0 || position - raw->ahead.buffered > INT32_MAX) return -1;
  // The caller's position is the platform's less the bytes read ahead: 4096 with 4092 waiting is
  // 4.
  return static_cast<int32_t>(position - raw->ahead.buffered);
}

int32_t DataFileRawGetSize(rawFileId id) {
  rawFileInfo* raw = findRaw(id);
  if (!raw) return 0;
  return static_cast<int32_t>(std::clamp<int64_t>(PlatformFileSize(raw->fd), 0, INT32_MAX));
}

bool DataFileRawEOF(rawFileId id) {
  rawFileInfo* raw = findRaw(id);
  if (!raw) return true;
  return raw->ahead.buffered == 0 && rawAtEnd(*raw);
}

// Closes the file and forgets it. For a replacement still under way this amounts to a cancel,
// which is why DataFileRawCommit clears replaces before calling it.
void DataFileRawClose(rawFileId id) {
  for (auto& raw : files.rawFiles) {
    if (raw->id != id) continue;
    if (raw->open) PlatformFileClose(raw->fd);
    // A replacing file closed without its commit leaves the old file alone.
    if (!raw->replaces.empty()) PlatformDeleteFile(raw->replaces + replacingSuffix);
    std::erase_if(files.rawFiles, [id](const auto& r) { return r->id == id; });
    return;
  }
}

// Starts a replacement: the writes go to path + ".tmp" while the old file stays as it is, until
// DataFileRawCommit renames the new one over it. Returns 0 when the temporary file cannot be
// created.
rawFileId DataFileRawCreateReplacing(const std::string& path) {
  std::string temporary = path + replacingSuffix;
  rawFileId id = rawAdd(PlatformFileCreate(temporary));
  if (!id) {
    replaceFailed("Unable to create file " + quotedName(temporary) + "; " + quotedName(path) + " is kept.");
    return 0;
  }
  findRaw(id)->replaces = path;
  return id;
}

// Ends the handle whatever the outcome, so the id must not be used again. For a plain raw file it
// is a close that reports whether the writes succeeded.
bool DataFileRawCommit(rawFileId id) {
  rawFileInfo* raw = findRaw(id);
  if (!raw) return false;
  if (raw->replaces.empty()) {
    bool ok = !raw->writeFailed;
    DataFileRawClose(id);
    return ok;
  }
  // Copied, because the close below destroys the record that holds it.
  const std::string path = raw->replaces;
  const std::string temporary = path + replacingSuffix;
  const bool written = !raw->writeFailed;
  // Without this, DataFileRawClose would delete the temporary file before it could be renamed.
  raw->replaces.clear();
  DataFileRawClose(id);
  if (!written) {
    PlatformDeleteFile(temporary);
    replaceFailed("Unable to write file " + quotedName(temporary) + "; " + quotedName(path) + " is kept.");
    return false;
  }
  // The rename comes after the close and only when no write failed, so an incomplete file never
  // takes the old one's place.
  if (!PlatformRenameFile(temporary, path)) {
    PlatformDeleteFile(temporary);
    replaceFailed("Unable to replace file " + quotedName(path) + "; the old file is kept.");
    return false;
  }
  return true;
}

void DataFileRawCloseAll() {
  while (!files.rawFiles.empty()) DataFileRawClose(files.rawFiles.back()->id);
}

bool DataFileRawReadU8(rawFileId id, uint8_t& value) { return DataFileRawRead(id, &value, 1) == 1; }

bool DataFileRawReadI32(rawFileId id, int32_t& value) {
  uint8_t b[4];
  if (DataFileRawRead(id, b, 4) != 1) return false;
  value = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                               (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
  return true;
}

bool DataFileRawReadString(rawFileId id, std::string& value) {
  int32_t length;
  if (!DataFileRawReadI32(id, length) || length < 0) return false;
  int32_t position = DataFileRawGetPosition(id);
  // Checks the length against the rest of the file before allocating, as DataFileReadString does.
  if (position < 0 || length > DataFileRawGetSize(id) - position) return false;
  value.assign(static_cast<size_t>(length), '\0');
  return DataFileRawRead(id, value.data(), length) == 1;
}

bool DataFileRawWriteU8(rawFileId id, uint8_t value) { return DataFileRawWrite(id, &value, 1) == 1; }

// Writes the low byte first, matching DataFileRawReadI32: 300 becomes 0x2C, 0x01, 0, 0.
bool DataFileRawWriteI32(rawFileId id, int32_t value) {
  uint32_t bits = static_cast<uint32_t>(value);
  uint8_t b[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
                  static_cast<uint8_t>(bits >> 24)};
  return DataFileRawWrite(id, b, 4) == 1;
}

// Writes the length, then the bytes, in the form DataFileReadString and DataFileRawReadString
// read. An empty string is just the four length bytes.
bool DataFileRawWriteString(rawFileId id, const std::string& value) {
  return DataFileRawWriteI32(id, static_cast<int32_t>(value.size())) &&
         DataFileRawWrite(id, value.data(), static_cast<int32_t>(value.size())) == 1;
}
