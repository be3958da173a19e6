// Byte builders for save games: the "APP" chunk of any version (1 to 3 and
// the ones a reader must refuse), with lengths and counts a test may falsify,
// and whole save files around it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SaveFixtureItem {
  std::string name, image;
};

struct SaveFixtureAgent {
  std::string name;
  int32_t facingCode = 0;
  int32_t x = 0, y = 0;
  std::vector<SaveFixtureItem> items;
  std::optional<int32_t> itemCount;  // written instead of items.size()
};

struct SaveFixtureFog {
  std::string name, path;
  std::string mat;  // the map's bytes as a ".mat" file holds them
};

struct SaveFixture {
  int32_t version = 3;
  std::string description = "A save";
  double date = 45296.5;  // 2024-Jan-5 12:00:00
  int32_t playMs = 3723000;
  int32_t scriptValue = 7;
  int32_t difficulty = 2;
  std::string scriptText = "Street";
  int32_t thumbnailWidth = 192;
  int32_t thumbnailHeight = 120;
  // Bytes of the thumbnail; by default width x height x 4 bytes of a pattern.
  std::optional<std::string> thumbnailBytes;
  std::vector<SaveFixtureAgent> agents;
  std::optional<int32_t> agentCount;
  std::vector<SaveFixtureFog> fogLayers;
  std::optional<int32_t> fogCount;
};

// The thumbnail pixel (0x00RRGGBB) the default pattern holds at (x, y).
uint32_t SaveFixturePixel(int32_t x, int32_t y);

// The "APP" chunk's content.
std::string SaveAppContent(const SaveFixture& save);
// A whole file: version 1, an "STA" record "Game" naming the room (none
// when the room is empty), then the "APP" chunk.
std::string SaveFileBytes(const SaveFixture& save, const std::string& room = "Street");
