/*
 * Builds the whole archive in memory, summing the directory's size first so that data offsets are
 * known before any data is appended.
 */
#include "contentArchive.h"

#include <algorithm>
#include <cstdint>

#include "fwkUtilities.h"

namespace {

// Keeps the low byte only, so the wider writers built on it come out little-endian: 0x0100 becomes
// 00 01.
void put8(std::string& bytes, uint32_t v) { bytes += static_cast<char>(v & 0xFF); }
void put16(std::string& bytes, uint32_t v) {
  put8(bytes, v);
  put8(bytes, v >> 8);
}
void put32(std::string& bytes, uint32_t v) {
  put16(bytes, v & 0xFFFF);
  put16(bytes, v >> 16);
}

}  // namespace

bool ContentArchiveBytes(std::vector<contentArchiveEntry> entries, std::string& bytes) {
  std::sort(entries.begin(), entries.end(), [](const contentArchiveEntry& a, const contentArchiveEntry& b) {
    return UtilCompareOrdinal(UtilUpperCase(a.name), UtilUpperCase(b.name)) < 0;
  });
  // Data starts past the 11-byte header and the directory: one entry with a 3-letter name gives 11
  // + 14 = 25.
  uint64_t offset = 5 + 2 + 4;
  for (const contentArchiveEntry& entry : entries) {
    if (entry.name.size() > 0xFFFF) return false;
    offset += 11 + entry.name.size();
  }
  bytes = "KVPAK";
  put16(bytes, 0x0100);
  put32(bytes, static_cast<uint32_t>(entries.size()));
  for (const contentArchiveEntry& entry : entries) {
    // On failure here, bytes already holds a partial directory.
    if (offset + entry.data.size() > INT32_MAX) return false;
    put8(bytes, 10);
    put32(bytes, static_cast<uint32_t>(offset));
    put32(bytes, static_cast<uint32_t>(entry.data.size()));
    put16(bytes, static_cast<uint32_t>(entry.name.size()));
    bytes += entry.name;
    offset += entry.data.size();
  }
  // Must follow the directory's order, which the offsets assume.
  for (const contentArchiveEntry& entry : entries) bytes += entry.data;
  return true;
}
