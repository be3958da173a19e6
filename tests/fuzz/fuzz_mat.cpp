// libFuzzer target for the map-image reader: the input is a ".mat" file,
// handed over as a memory file, opened, expanded and dropped.
#include <cstdint>
#include <string>

#include "fwkDataFile.h"
#include "fwkMat.h"
#include "fwkUtilities.h"
#include "testSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The core runs on a throw-away folder, so the log of refused maps stays
  // out of the user's data folder.
  static TestFolder temporary({"-userdatainapp"});
  CoreStart();
  MatInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DataFileMemoryAdd("f.mat", utilArrayByte(data, data + size));
  matData map = MatOpen("f.mat");
  if (MatDataIsValid(map)) {
    // Touch the corners, the way the game asks for entries under the cursor.
    MatGetEntryName(map, 0, 0);
    MatGetEntryName(map, map.width - 1, map.height - 1);
  }
  DataFileMemoryFree("f.mat");
  return 0;
}
