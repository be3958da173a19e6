// fwkMat: reading, expanding and writing map images; see fwkMat.h.
#include "fwkMat.h"

#include "fwkImage.h"
#include "fwkLog.h"
#include "fwkUtilities.h"

namespace {

constexpr uint8_t kMajorVersion = 1;
constexpr uint8_t kMinorVersion = 0;
// The file stores the entry count in one byte, so a table of 256 entries could not be written.
constexpr int32_t kMaxEntries = 255;
// A run's length is stored in two bytes. A longer stretch of equal pixels is split: 70000 of them
// become a run of 65535 and one of 4465.
constexpr int32_t kMaxRunLength = 65535;

// The write messages, by step of the writer.
enum class writeStep {
  id, major, minor, width, height, entryCount, entryColor, entryNameLength, entryName,
  runLength, entryIndex, finalRunLength, finalEntryIndex
};

// The writer uses a step's numeric value as the index into this table, so the texts must stay in
// the order of the writeStep enumerators, and a new step needs its text at the same place.
const char* const kWriteMessages[] = {
    "Unable to write MAT ID.",
    "Unable to write major version number.",
    "Unable to write minor version number.",
    "Unable to write width.",
    "Unable to write height.",
    "Unable to write entry count.",
    "Unable to write entry color.",
    "Unable to write entry name length.",
    "Unable to write entry name.",
    "Unable to write run length.",
    "Unable to write entry index.",
    "Unable to write final run length.",
    "Unable to write final entry index.",
};

bool sideAllowed(int32_t side) { return side >= 1 && side <= kImageMaxSide; }

// The one size guard of the reader and the writer: a map the writer saves
// can always be read back.
bool sizeAllowed(int32_t width, int32_t height) {
  // Two allowed sides can still make too large an area: 16384 x 16384 is 2^28 pixels, while 8192 x
  // 8192 is exactly 2^26 and passes.
  return sideAllowed(width) && sideAllowed(height) && int64_t(width) * height <= kImageMaxPixels;
}

std::string sizeRefused(const std::string& what, const std::string& value) {
  return "Mat " + what + " " + UtilQuoted(value) + " is outside the supported size (sides up to " +
         std::to_string(kImageMaxSide) + ", " + std::to_string(kImageMaxPixels) + " pixels).";
}

// Reads one map through a file layer: `read` fills a buffer exactly or fails.
template <typename ReadExact>
matRaw readMap(const std::string& prefix, ReadExact read) {
  // Filled as the fields arrive. Error exits return what fail() gives, a fresh empty map, so the
  // part already read is dropped.
  matRaw raw;
  auto fail = [&](const std::string& text) {
    LogError(prefix + text);
    return matRaw{};
  };
  // Puts the bytes together low byte first, whatever the byte order of the machine: 40 01 00 00
  // (hex) gives 320.
  auto readU32 = [&](uint32_t& v) {
    uint8_t b[4];
    if (!read(b, 4)) return false;
    v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    return true;
  };
  char magic[3];
  if (!read(magic, 3)) return fail("Unable to read mat header.");
  // The three characters carry no terminating zero, so the string is built with an explicit
  // length.
  if (std::string(magic, 3) != "MAT") return fail("Unrecognized mat header.");
  uint8_t version;
  if (!read(&version, 1)) return fail("Unable to read mat major version.");
  if (version != kMajorVersion)
    return fail("Unsupported mat major version " + UtilQuoted(std::to_string(version)) + ".");
  if (!read(&version, 1)) return fail("Unable to read mat minor version.");
  if (version != kMinorVersion)
    return fail("Unsupported mat minor version " + UtilQuoted(std::to_string(version)) + ".");
  uint32_t value;
  if (!readU32(value)) return fail("Unable to read mat width.");
  raw.width = static_cast<int32_t>(value);
  // A stored value of 2^31 or more turns negative in the cast and is reported here as no width,
  // just like 0.
  if (raw.width <= 0) return fail("No mat width.");
  if (!sideAllowed(raw.width)) return fail(sizeRefused("width", std::to_string(value)));
  if (!readU32(value)) return fail("Unable to read mat height.");
  raw.height = static_cast<int32_t>(value);
  if (raw.height <= 0) return fail("No mat height.");
  // The width was tested alone; this adds the height and the area. A 100 x 20000 map passes the
  // width test and stops here.
  if (!sizeAllowed(raw.width, raw.height))
    return fail(sizeRefused("size", std::to_string(raw.width) + " x " + std::to_string(raw.height)));
  uint8_t count;
  if (!read(&count, 1)) return fail("Unable to read mat entry count.");
  if (count == 0) return fail("No mat entries.");
  // Messages number the entries from 1, while the index in a run counts from 0.
  for (int32_t k = 1; k <= count; ++k) {
    matEntry entry;
    const std::string number = UtilQuoted(std::to_string(k)) + ".";
    if (!readU32(entry.color)) return fail("Unable to read mat color for entry " + number);
    uint8_t length;
    if (!read(&length, 1)) return fail("Unable to read mat name length for entry " + number);
    // The name gets its full size first so that the read can fill it in place. A length of 0 reads
    // nothing and leaves an empty name.
    entry.name.assign(length, '\0');
    if (length > 0 && !read(entry.name.data(), length))
      return fail("Unable to read mat name for entry " + number);
    raw.entries.push_back(std::move(entry));
  }
  const int64_t total = int64_t(raw.width) * raw.height;
  int64_t covered = 0;
  // Stops once enough pixels are covered, even if the last run goes too far: for 8 pixels, runs of
  // 5 and 6 cover 11, and MatRawToData drops the extra 3.
  while (covered < total) {
    uint8_t b[2];
    matRun run;
    if (!read(b, 2)) return fail("Unable to read mat run length.");
    run.length = static_cast<uint16_t>(b[0] | (b[1] << 8));
    if (!read(&run.index, 1)) return fail("Unable to read mat run index.");
    // Tested here because MatRawToData copies run indices into the pixels without looking at them.
    if (run.index >= count)
      return fail("Invalid mat run index " + UtilQuoted(std::to_string(run.index)) + ".");
    covered += run.length;
    raw.runs.push_back(run);
  }
  return raw;
}

}  // namespace

void MatInit() { LogVersion("fwkMat - Version 1.0"); }

void MatFinal() {}

// Tests only that nothing is empty. Whether the pixel count fits the sides, and whether each pixel
// names an entry, is left to the routines that depend on it.
bool MatDataIsValid(const matData& map) {
  return map.width != 0 && !map.entries.empty() && map.height != 0 && !map.pixels.empty();
}

bool MatRawIsValid(const matRaw& raw) {
  return raw.width != 0 && !raw.entries.empty() && raw.height != 0 && !raw.runs.empty();
}

void MatDataClear(matData& map) { map = matData{}; }

void MatRawClear(matRaw& raw) { raw = matRaw{}; }

matRaw MatOpenRawEmbedded(dataFileId file) {
  return readMap("MatOpenRawEmbedded - ",
                 [file](void* buffer, int32_t count) { return DataFileReadExact(file, buffer, count); });
}

matRaw MatOpenRaw(const std::string& fileName) {
  dataFileId file = DataFileOpen(fileName);
  if (!file) {
    LogError("MatOpenRaw - Unable to open " + UtilQuoted(fileName) + ".");
    return matRaw{};
  }
  // A failed read comes back as an empty map, so the file is closed on both outcomes.
  matRaw raw = MatOpenRawEmbedded(file);
  DataFileClose(file);
  return raw;
}

matData MatOpen(const std::string& fileName) {
  matRaw raw = MatOpenRaw(fileName);
  return MatRawIsValid(raw) ? MatRawToData(raw) : matData{};
}

matData MatDirectOpen(rawFileId file) {
  matRaw raw = readMap("MatDirectOpen - ", [file](void* buffer, int32_t count) {
    return DataFileRawRead(file, buffer, count) == 1;
  });
  // Needs no test for a failed read: the conversion turns an invalid raw map into the empty one.
  return MatRawToData(raw);
}

matData MatRawToData(const matRaw& raw) {
  matData map;
  // Maps built in code get the same size limit as maps read from files.
  if (!MatRawIsValid(raw) || !sizeAllowed(raw.width, raw.height)) return map;
  map.entries = raw.entries;
  map.width = raw.width;
  map.height = raw.height;
  // Pixels that no run covers keep 0, the first entry. This can happen with maps built in code,
  // since the file reader goes on until all are covered.
  map.pixels.assign(static_cast<size_t>(int64_t(raw.width) * raw.height), 0);
  const size_t total = map.pixels.size();
  size_t at = 0;
  for (const matRun& run : raw.runs) {
    // Clips a run to the room left: with 8 pixels and 5 done, a run of 6 fills 3.
    const size_t length = std::min<size_t>(run.length, total - at);
    std::fill_n(map.pixels.begin() + static_cast<std::ptrdiff_t>(at), length, run.index);
    at += length;
    if (at == total) break;
  }
  return map;
}

std::string MatGetEntryName(const matData& map, int32_t x, int32_t y) {
  if (!MatDataIsValid(map) || x < 0 || y < 0 || x >= map.width || y >= map.height ||
      map.pixels.size() != size_t(int64_t(map.width) * map.height))
    return "";
  // Rows lie one after another from the top: in a map 10 wide, (2, 3) is pixel 32.
  const uint8_t index = map.pixels[static_cast<size_t>(int64_t(y) * map.width + x)];
  return index < map.entries.size() ? map.entries[index].name : "";
}

int32_t MatDirectSave(rawFileId file, const matData& map) {
  if (!MatDataIsValid(map)) return 1;
  // A map its reader would refuse is not written: it would make the file
  // that holds it (a save game) unreadable.
  bool readable = map.entries.size() <= size_t(kMaxEntries) && sizeAllowed(map.width, map.height) &&
                  map.pixels.size() == size_t(int64_t(map.width) * map.height);
  // Having `readable` in the condition skips the scan when an earlier test failed and ends it at
  // the first pixel without an entry.
  for (size_t i = 0; readable && i < map.pixels.size(); ++i)
    readable = map.pixels[i] < map.entries.size();
  if (!readable) {
    LogError("MatDirectSave - Invalid mat data.  Map not saved.");
    return 1;
  }
  auto write = [file](const void* bytes, int32_t count) {
    return DataFileRawWrite(file, bytes, count) == 1;
  };
  auto writeU32 = [&](uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return write(b, 4);
  };
  auto failed = [](writeStep step) {
    LogError(std::string("MatDirectSave - ") + kWriteMessages[static_cast<int>(step)]);
    return 2;
  };
  if (!write("MAT", 3)) return failed(writeStep::id);
  if (!write(&kMajorVersion, 1)) return failed(writeStep::major);
  if (!write(&kMinorVersion, 1)) return failed(writeStep::minor);
  if (!writeU32(static_cast<uint32_t>(map.width))) return failed(writeStep::width);
  if (!writeU32(static_cast<uint32_t>(map.height))) return failed(writeStep::height);
  const uint8_t count = static_cast<uint8_t>(map.entries.size());
  if (!write(&count, 1)) return failed(writeStep::entryCount);
  for (const matEntry& entry : map.entries) {
    if (!writeU32(entry.color)) return failed(writeStep::entryColor);
    const uint8_t length = static_cast<uint8_t>(entry.name.size());
    if (!write(&length, 1)) return failed(writeStep::entryNameLength);
    if (length > 0 && !write(entry.name.data(), length)) return failed(writeStep::entryName);
  }
  // There is a first pixel, because MatDataIsValid refused an empty array.
  uint8_t index = map.pixels[0];
  int32_t length = 0;
  for (uint8_t pixel : map.pixels) {
    // A run ends when the value changes or its length is full. In the second case the next run
    // starts with the same index.
    if (pixel != index || length == kMaxRunLength) {
      const uint8_t b[2] = {uint8_t(length), uint8_t(length >> 8)};
      if (!write(b, 2)) return failed(writeStep::runLength);
      if (!write(&index, 1)) return failed(writeStep::entryIndex);
      index = pixel;
      length = 0;
    }
    ++length;
  }
  // The loop writes a run only when it meets the pixel after it, so the last one is still waiting:
  // for pixels 0 0 1 the loop writes {2, 0} and this writes {1, 1}.
  if (length != 0) {
    const uint8_t b[2] = {uint8_t(length), uint8_t(length >> 8)};
    if (!write(b, 2)) return failed(writeStep::finalRunLength);
    if (!write(&index, 1)) return failed(writeStep::finalEntryIndex);
  }
  return 3;
}
