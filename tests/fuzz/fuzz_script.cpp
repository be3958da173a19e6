// libFuzzer target for compiled scripts: the input is a ".vmc" file, handed
// over as a memory file and loaded (objects read, linked and compiled, the
// main code run), then given a bounded run: a few updates, a listener event
// and a pass over its threads, then unloaded. The interpreter's bounds are
// lowered so that a runaway input ends quickly; the objects compile into
// models over a recording GL table.
#include <cstdint>
#include <string>

#include "fwkDataFile.h"
#include "fwkFont.h"
#include "fwkImage.h"
#include "fwkMat.h"
#include "fwkModel.h"
#include "fwkScript.h"
#include "glRecorder.h"
#include "testSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The core runs on a throw-away folder, so the log stays out of the
  // user's data folder.
  static TestFolder temporary({"-userdatainapp"});
  CoreStart();
  ImageInit();
  MatInit();
  FontInit();
  static GLRecorder gl;
  ModelManagersCreate();
  ScriptInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  scriptLimits limits;
  limits.instructions = 20000;
  limits.stackValues = 2048;
  limits.callDepth = 2048;
  limits.textBytes = 1 << 20;
  limits.threads = 16;
  limits.threadRunsPerPass = 64;
  ScriptLimitsSet(limits);
  DataFileMemoryAdd("f.vmc", utilArrayByte(data, data + size));
  scriptID id = ScriptLoad("f.vmc");
  if (id) {
    for (int i = 0; i < 3; ++i) ScriptUpdate(id);
    ScriptEventSend(id, -4, "fuzz");
    ScriptEventSend(id, 7, "");
    ScriptThreadsProcess(id);
    ScriptUnload(id);
  }
  DataFileMemoryFree("f.vmc");
  if (GLRecorder::active) {
    GLRecorder::active->calls.clear();
    GLRecorder::active->draws.clear();
    GLRecorder::active->uploads.clear();
  }
  return 0;
}
