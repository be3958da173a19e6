// fwkMat: map images (".mat"), pictures whose pixels index a short table of
// named entries, each with a 32-bit value (a colour, a walk colour, a depth
// in its low byte: the users decide).
//
// Files store the entries and then runs {u16 length, u8 entry index} that
// cover width x height pixels row by row (a run may cross row ends; pixels of
// the last run past the last row are dropped). Nothing follows the last run,
// so a map can sit inside a larger file (a save game) and a reader leaves the
// file right after it.
//
// One reader serves both file layers: MatOpenRawEmbedded over an open data
// file, MatDirectOpen over a raw file; only the prefix of their messages
// differs. Maps are held expanded (one byte per pixel). Every failure logs one
// exact line and gives the empty map, never a partial one. Sides follow the
// image module's allocation guard (1 to 16384, at most 2^26 pixels), so a
// file can never ask for more memory than a real map needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fwkDataFile.h"

struct matEntry {
  std::string name;
  uint32_t color = 0;
};

struct matData {
  std::vector<matEntry> entries;  // at most 255
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height entry indices, top row first
};

struct matRun {
  uint16_t length = 0;
  uint8_t index = 0;
};

struct matRaw {
  std::vector<matEntry> entries;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<matRun> runs;
};

void MatInit();
void MatFinal();

// Through the data-file layer (patches, memory files, archives, loose files).
matData MatOpen(const std::string& fileName);
matRaw MatOpenRaw(const std::string& fileName);
// One map at the current position of an open data file.
matRaw MatOpenRawEmbedded(dataFileId file);
// One map at the current position of a raw file (save games), expanded.
matData MatDirectOpen(rawFileId file);
// Writes the map at the current position of a raw file: 1 when the map is not
// one its reader would take back (nothing written), 2 when a write failed (a
// partial map is left), 3 on success.
int32_t MatDirectSave(rawFileId file, const matData& map);

matData MatRawToData(const matRaw& raw);
// The name of the entry at (x, y); "" outside the map or for an invalid map.
std::string MatGetEntryName(const matData& map, int32_t x, int32_t y);

bool MatDataIsValid(const matData& map);
bool MatRawIsValid(const matRaw& raw);
void MatDataClear(matData& map);
void MatRawClear(matRaw& raw);
