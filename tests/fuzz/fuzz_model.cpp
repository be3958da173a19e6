// libFuzzer target for the model readers behind TModel::Open: MilkShape 3D
// files, level files, face-animation files and OBJ line models, and for the
// readers that work with the model managers: material files, shader program
// definitions and their state-command files, and bitmap fonts, chosen by the
// extension parameter:
//   fuzz_model -ext=MS3D corpus/MS3D      (MS3D, BSP, FAC, OBJ, MTRL, SHADER, CMD, FOT)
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
#include "fwkFont.h"
#include "fwkImage.h"
#include "fwkModel.h"
#include "fwkModelMS3D.h"
#include "fwkModelMaterial.h"
#include "fwkModelShader.h"
#include "fwkVertexAnimator.h"
#include "glRecorder.h"
#include "testSupport.h"

namespace {

std::string extension = "MS3D";

bool isModel() { return extension == "MS3D" || extension == "BSP" || extension == "FAC" || extension == "OBJ"; }

// The readers that are not models: each input opened, used and released.
void managerReader(const std::string& name) {
  if (extension == "MTRL") {
    int32_t id = ModelMaterialManagerGet()->OpenFile(name, {});
    if (id > 0) {
      ModelMaterialManagerGet()->Select(id, "");
      ModelMaterialManagerGet()->Delete(id);
    }
  } else if (extension == "SHADER" || extension == "CMD") {
    // A definition names its state-command file; CMD inputs are that file.
    const std::string definition = extension == "SHADER" ? name : "d.shd";
    if (extension == "CMD") {
      const std::string text = "[1.0]\r\nlegacy=" + name + "\r\n";
      DataFileMemoryAdd(definition, utilArrayByte(text.begin(), text.end()));
    }
    int32_t id = ModelShaderManagerGet()->OpenProgram(definition);
    if (id > 0) {
      ModelShaderManagerGet()->ProgramUse(id);
      ModelShaderManagerGet()->GetAttributeLocation(id, "vertexPosition_modelspace");
      ModelShaderManagerGet()->ProgramRelease(id);
    }
    if (extension == "CMD") DataFileMemoryFree(definition);
  } else if (extension == "FOT") {
    int32_t font = FontOpen(1, name);
    if (font > 0) {
      FontTextWidth(font, "The quick brown fox \x01\xff~");
      FontGetHeight(font);
      FontDrawText(font, 0, 0, "Abc \x80");
      FontClose(font);
    }
  }
}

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
  } else if (extension == "FAC") {
    TVertexAnimator animator;
    if (!animator.Open(name)) return;
    for (int32_t i = 0; i < animator.IndexCount(); ++i) animator.VertexGet(animator.IndexGet(i));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  extension = FuzzExtension(*argc, *argv, extension);
  if (!isModel() && extension != "MTRL" && extension != "SHADER" && extension != "CMD" && extension != "FOT") {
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
  FontInit();
  FontDisplayAdd(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name = "f." + extension;
  DataFileMemoryAdd(name, utilArrayByte(data, data + size));
  if (isModel()) {
    readerAlone(name);
    DataFileMemoryAdd(name, utilArrayByte(data, data + size));
    modelHandle model = ModelOpen(1, name);
    ModelDelete(model);
  } else {
    managerReader(name);
  }
  DataFileMemoryFree(name);
  // The recorder's lists would grow with every input.
  if (GLRecorder::active) {
    GLRecorder::active->calls.clear();
    GLRecorder::active->draws.clear();
    GLRecorder::active->uploads.clear();
  }
  return 0;
}
