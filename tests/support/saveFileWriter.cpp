/*
 * Builds save files for tests from a fixture: the application's content is written field by field,
 * then wrapped as the "APP" chunk behind a "STA" chunk of state variables.
 */
#include "saveFileWriter.h"

#include <cstring>

#include "stateFileWriter.h"
#include "testSupport.h"

// Each channel wraps at 256 and the top byte stays 0: (1, 2) gives 0x010203.
uint32_t SaveFixturePixel(int32_t x, int32_t y) {
  return (uint32_t(x & 0xFF) << 16) | (uint32_t(y & 0xFF) << 8) | uint32_t((x + y) & 0xFF);
}

std::string SaveAppContent(const SaveFixture& save) {
  ByteWriter out;
  out.i32(save.version).str(save.description);
  uint64_t bits = 0;
  std::memcpy(&bits, &save.date, sizeof bits);
  // The date's bits are written lowest byte first.
  for (int i = 0; i < 8; ++i) out.u8(static_cast<uint8_t>(bits >> (8 * i)));
  out.i32(save.playMs).i32(save.scriptValue).i32(save.difficulty);
  // Version 2 adds this text and version 3 the fog layers below, so older versions omit them.
  if (save.version >= 2) out.str(save.scriptText);
  out.i32(save.thumbnailWidth).i32(save.thumbnailHeight);
  if (save.thumbnailBytes) {
    out.bytes(*save.thumbnailBytes);
  } else {
    for (int32_t y = 0; y < save.thumbnailHeight; ++y)
      for (int32_t x = 0; x < save.thumbnailWidth; ++x) out.u32(SaveFixturePixel(x, y));
  }
  // A count set by the fixture replaces the real one, while the entries written stay the same.
  out.i32(save.agentCount.value_or(static_cast<int32_t>(save.agents.size())));
  for (const SaveFixtureAgent& agent : save.agents) {
    out.str(agent.name).i32(agent.facingCode).i32(agent.x).i32(agent.y);
    out.i32(agent.itemCount.value_or(static_cast<int32_t>(agent.items.size())));
    for (const SaveFixtureItem& item : agent.items) out.str(item.name).str(item.image);
  }
  if (save.version >= 3) {
    out.i32(save.fogCount.value_or(static_cast<int32_t>(save.fogLayers.size())));
    for (const SaveFixtureFog& fog : save.fogLayers) out.str(fog.name).str(fog.path).bytes(fog.mat);
  }
  return out.data();
}

std::string SaveFileBytes(const SaveFixture& save, const std::string& room) {
  std::vector<std::string> variables;
  // Without a room, the variable is left out entirely.
  if (!room.empty()) variables.push_back(StateFileString("SCRIPT ROOM FILE", room));
  variables.push_back(StateFileInteger("DIFFICULTY", save.difficulty));
  return StateFileBuild({StateFileChunk("STA", StateFileRecord("GAME", variables)),
                         StateFileChunk("APP", SaveAppContent(save))});
}
