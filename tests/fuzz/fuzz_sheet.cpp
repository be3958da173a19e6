// libFuzzer target for the exposure-sheet reader: the input is a sheet,
// handed over as a memory file and opened by a sprite animation, which is
// then stepped through every frame it read (no display: the frames' pictures
// are not there, so only the reader and the stepping run).
#include <cstdint>
#include <string>

#include "UntSprite.h"
#include "fwkDataFile.h"
#include "fwkState.h"
#include "fwkUtilities.h"
#include "testSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static TestFolder temporary({"-userdatainapp"});
  CoreStart();
  StateSetUpdate(worldClockState, [] {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name = "Bin\\Agents\\Fuzz\\Sheet.txt";
  DataFileMemoryAdd(name, utilArrayByte(data, data + size));
  TSpriteAnimation animation(true, 1);
  if (animation.Open(name)) {
    animation.SetKeepLoaded(true);
    int32_t steps = 0;
    // Frames shown once each; a held frame or an endless sheet stops the walk.
    for (uint32_t t = 100; steps <= animation.FrameCount() + 1; t += 100, ++steps) {
      StateSetTime(worldClockState, t);
      if (animation.Advance(0, [](int32_t, int32_t, int32_t) {})) break;
    }
    for (int32_t i = 0; i < animation.FrameCount(); ++i) {
      const TSpriteFrame* frame = animation.Frame(i);
      frame->PointGet(frame->PointFind("HEAD"));
    }
  }
  DataFileMemoryFree(name);
  return 0;
}
