// libFuzzer target for the model readers behind TModel::Open: MilkShape 3D
// files, level files and face-animation files, chosen by the extension
// parameter:
//   fuzz_model -ext=MS3D corpus/MS3D      (MS3D, BSP, FAC)
// or the environment variable PALLWICK_FUZZ_EXT. Each input is handed over
// as a memory file and opened twice: by the reader alone, whose every answer
// is then asked for, and as a model through the loader (with the model
// managers over a recording GL table), which is deleted again.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fwkBSP.h"
#include "fwkDataFile.h"
#include "fwkImage.h"
#include "fwkModel.h"
#include "fwkModelMS3D.h"
#include "fwkVertexAnimator.h"
#include "glRecorder.h"
#include "testSupport.h"

namespace {

std::string extension = "MS3D";

void readerAlone(const std::string& name) {
  if (extension == "MS3D") {
    TModelMS3D reader;
    if (!reader.Open(name)) return;
    for (int32_t g = 0; g < reader.GroupCount(); ++g) {
      reader.GroupTexture(g);
      reader.GroupDiffuse(g);
      for (int32_t t = 0; t < reader.GroupTriangleCount(g); ++t) reader.GroupTriangle(g, t);
    }
  } else if (extension == "BSP") {
    TBSP level;
    if (!level.Open(name)) return;
    for (int32_t f = 0; f < int32_t(level.Faces().size()); ++f) {
      level.FaceMeshVertexCount(f);
      level.FacePatchPieces(f);
    }
    imageData* image = nullptr;
    level.LightmapImage(0, image);
    ImageFree(image);
  } else {
    TVertexAnimator animator;
    if (!animator.Open(name)) return;
    for (int32_t i = 0; i < animator.IndexCount(); ++i) animator.VertexGet(animator.IndexGet(i));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  extension = FuzzExtension(*argc, *argv, extension);
  if (extension != "MS3D" && extension != "BSP" && extension != "FAC") {
    std::fprintf(stderr, "fuzz_model: unsupported extension \"%s\"\n", extension.c_str());
    std::exit(2);
  }
  // The core runs on a throw-away folder, so the log stays out of the
  // user's data folder.
  static TestFolder temporary({"-userdatainapp"});
  CoreStart();
  ImageInit();
  static GLRecorder gl;
  ModelManagersCreate();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name = "f." + extension;
  DataFileMemoryAdd(name, utilArrayByte(data, data + size));
  readerAlone(name);
  DataFileMemoryAdd(name, utilArrayByte(data, data + size));
  modelHandle model = ModelOpen(1, name);
  ModelDelete(model);
  DataFileMemoryFree(name);
  // The recorder's lists would grow with every input.
  if (GLRecorder::active) {
    GLRecorder::active->calls.clear();
    GLRecorder::active->draws.clear();
    GLRecorder::active->uploads.clear();
  }
  return 0;
}
