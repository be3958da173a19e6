// libFuzzer target for the save-game reader: the input is a whole save file,
// written into the per-user folder of a throw-away tree and checked whole,
// its thumbnail read, and the save list built from the folder, as a start-up
// of the game does with every "*.sav" it finds.
#include <cstdint>
#include <string>

#include "UntGameSaves.h"
#include "fwkMat.h"
#include "fwkUtilities.h"
#include "testSupport.h"

namespace {
TestFolder* folder = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static TestFolder temporary;
  folder = &temporary;
  CoreStart();
  MatInit();
  ImageInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  folder->write("user/Pallwick/fuzz.sav", std::string(reinterpret_cast<const char*>(data), size));
  const std::string path = SaveFolder() + "fuzz.sav";
  saveContent content;
  std::string reason;
  SaveFileCheck(path, content, saveReadDepth::Whole, reason);
  imageData* image = nullptr;
  FileBuildSaveImage(path, image);
  ImageFree(image);
  FileBuildSaveList();
  if (SaveListCount() > 1) SaveDateText(SaveListGet(1)->header.date, SaveListGet(1)->header.playMs);
  return 0;
}
