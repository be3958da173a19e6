// libFuzzer target for the path-tree reader: the input is a ".pth" file,
// handed over as a memory file and loaded; a loaded tree is searched once on
// a small walk map, so that a table the reader took is also walked.
#include <cstdint>
#include <string>

#include "fwkDataFile.h"
#include "fwkPath.h"
#include "testSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static TestFolder temporary({"-userdatainapp"});
  CoreStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DataFileMemoryAdd("f.pth", utilArrayByte(data, data + size));
  TPathData paths;
  matData floor;
  floor.entries = {{"Floor", pathWalkColorDefault}, {"Block", pathBlockColorDefault}};
  floor.width = 64;
  floor.height = 48;
  floor.pixels.assign(64 * 48, 0);
  for (int32_t y = 10; y < 40; ++y) floor.pixels[static_cast<size_t>(y) * 64 + 32] = 1;
  paths.WalkMapSet(floor);
  if (paths.PathsLoad("f.pth")) {
    pathPoint from, to;
    from.x = 5;
    from.y = 20;
    to.x = 60;
    to.y = 25;
    pathPath path;
    paths.PathBuild(from, to, path, false);
    int32_t x = 32, y = 20;
    paths.NearestWalkable(x, y);
  }
  DataFileMemoryFree("f.pth");
  return 0;
}
