// libFuzzer target for the image readers. The input is the whole file of the
// format that the extension parameter names:
//   fuzz_image -ext=BMP corpus/BMP      (BMP, TGA, ICO, CUR, ANI, PCX, GIF,
//                                        JPG, DLL, EXE)
// or the environment variable PALLWICK_FUZZ_EXT. Each input goes through the
// dispatcher as a program would open it: as a memory file for the formats
// read through the data-file layer, as a loose file for executables, whose
// icons are read through the raw-file layer. The list is freed every time,
// so libFuzzer's leak check sees every record a reader makes. JPEG inputs
// are decoded a second time by the reader's plain code, which must give the
// same record as its SSE2 code.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fwkDataFile.h"
#include "fwkImage.h"
#include "fwkImageJPG.h"
#include "fwkUtilities.h"
#include "testSupport.h"

namespace {

std::string extension = "BMP";
bool throughRawFile = false;
TestFolder* folder = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  extension = FuzzExtension(*argc, *argv, extension);
  const std::string name = "f." + extension;
  if (!ImageIsSupported(name) || extension == "AVI") {
    std::fprintf(stderr, "fuzz_image: unsupported extension \"%s\"\n", extension.c_str());
    std::exit(2);
  }
  throughRawFile = extension == "DLL" || extension == "EXE";

  // The core runs on a throw-away folder, so the log stays out of the
  // user's data folder; the folder goes when the process ends normally.
  static TestFolder temporary({"-userdatainapp"});
  folder = &temporary;
  CoreStart();
  ImageInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name = "f." + extension;
  imageData* list = nullptr;
  if (throughRawFile) {
    folder->write("game/" + name, std::string(reinterpret_cast<const char*>(data), size));
    ImageOpen(folder->game() + name, list);
  } else {
    DataFileMemoryAdd(name, utilArrayByte(data, data + size));
    ImageOpen(name, list);
    if (extension == "JPG" && list && ImageJPGUsePlainCode(true)) {
      // The JPEG reader's plain code must give what its SSE2 code gave.
      imageData* plain = nullptr;
      ImageOpen(name, plain);
      ImageJPGUsePlainCode(false);
      if (!plain || plain->loaded != list->loaded || plain->pixels != list->pixels) {
        std::fprintf(stderr, "fuzz_image: the plain and SSE2 JPEG code differ\n");
        std::abort();
      }
      ImageFree(plain);
    }
    DataFileMemoryFree(name);
  }
  ImageFree(list);
  return 0;
}
