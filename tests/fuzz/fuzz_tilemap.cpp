// libFuzzer target for the tile-map reader: the input is a map file (an ini
// document), handed over as a memory file and opened, then saved to a
// throw-away file and opened again, as a map editor would.
#include <cstdint>
#include <string>

#include "fwkDataFile.h"
#include "fwkMap.h"
#include "testSupport.h"

namespace {
TestFolder* folder = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static TestFolder temporary({"-userdatainapp"});
  folder = &temporary;
  CoreStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DataFileMemoryAdd("f.map", utilArrayByte(data, data + size));
  TMap map(1);
  if (map.OpenFile("f.map", false)) {
    map.TileHasProperty(0, 0, 0, "IMPASSABLE");
    const std::string saved = folder->game() + "saved.map";
    if (map.Save(saved)) map.OpenFile(saved, true);
  }
  DataFileMemoryFree("f.map");
  return 0;
}
