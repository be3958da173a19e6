// Exposure sheets for the sprite tests, the fuzz seeds and the benchmark: the
// lines of a sheet as the game reads them (CR LF), each field given as text so
// that a test can write what a damaged sheet holds.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct SheetFrame {
  std::string image;
  // key, value: written as "key=value" (an empty key writes the value alone).
  std::vector<std::pair<std::string, std::string>> properties;
  std::string propertyCount;  // "" writes the number of properties
};

struct SheetSpec {
  std::string version = "1.0";
  std::string repeatLine;   // written after the version when not empty
  std::string frameCount;   // "" writes the number of frames
  std::vector<SheetFrame> frames;
};

std::string SheetBuild(const SheetSpec& spec);

// A frame with its anchor, step points and named points, and a repeat when
// repeat is not 0.
struct SheetPoint {
  const char* key;
  int32_t x, y;
};
SheetFrame SheetFramePoints(const std::string& image, std::vector<SheetPoint> points, int32_t repeat = 0);
// The byte offsets at which each line of a sheet begins (after the first).
std::vector<size_t> SheetLineStarts(const std::string& sheet);
