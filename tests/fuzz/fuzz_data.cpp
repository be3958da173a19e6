// libFuzzer target for the core readers of outside data, chosen by the
// extension parameter (or PALLWICK_FUZZ_EXT):
//   fuzz_data -ext=KVP corpus/KVP      (KVP, INI, STA, WAV, OGG)
// KVP: the input is the only archive beside the executable; the data-file
// layer is started again to scan it, and the names its directory may hold
// are opened and read whole. INI: an ini document over a memory file, read,
// changed and saved to the throw-away folder. STA: a state file on disk,
// loaded with a reader of the application chunk that reads values until the
// chunk refuses them. WAV and OGG: the duration probe of the audio module,
// which reads the headers without a sound library.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fwkAudio.h"
#include "fwkDataFile.h"
#include "fwkIni.h"
#include "fwkState.h"
#include "fwkUtilities.h"
#include "testSupport.h"

namespace {

std::string extension = "INI";
TestFolder* folder = nullptr;

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void archive(const uint8_t* data, size_t size) {
  writeFile(folder->game() + "fuzz.kvp", data, size);
  DataFileFinal();
  DataFileInit();
  // The names the seeds' archives hold, in both separators and cases.
  for (const char* name : {"a.txt", "Bin\\b.dat", "bin/B.DAT", "PATCH000001\\a.txt", "c", "Bin\\Sub\\d.ini"}) {
    DataFileExists(name);
    utilArrayByte bytes;
    DataFileReadWhole(name, bytes);
    dataFileId file = DataFileOpen(name);
    if (file) {
      DataFileSeek(file, 1);
      DataFileReadLine(file);
      DataFileClose(file);
    }
  }
}

void ini(const uint8_t* data, size_t size) {
  DataFileMemoryAdd("f.ini", utilArrayByte(data, data + size));
  TIniData doc("f.ini");
  // What was read is written to the throw-away folder and read back.
  TIniData out(folder->root() + "/out.ini");
  for (int32_t s = 0; s < doc.SectionCount() && s < 64; ++s) {
    const std::string name = doc.SectionName(s);
    doc.SectionFind(name);
    for (int32_t k = 0; k < 64 && !doc.KeyNameAt(name, k).empty(); ++k) {
      const std::string key = doc.KeyNameAt(name, k);
      doc.ReadInteger(name, key, 0);
      out.WriteString(name, key, doc.ValueAt(name, k, ""));
    }
  }
  out.Save();
  out.Load(folder->root() + "/out.ini");
  DataFileMemoryFree("f.ini");
}

void save(const uint8_t* data, size_t size) {
  const std::string path = folder->root() + "/f.sav";
  writeFile(path, data, size);
  StateLoad(path, [](rawFileId file, const std::string&) {
    int32_t value = 0;
    std::string text;
    for (int i = 0; i < 16; ++i) {
      if (!DataFileRawReadI32(file, value)) return i > 0;
      if (value > 0 && value < 4096 && !DataFileRawReadString(file, text)) return false;
    }
    return true;
  });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  extension = FuzzExtension(*argc, *argv, extension);
  if (extension != "KVP" && extension != "INI" && extension != "STA" && extension != "WAV" && extension != "OGG") {
    std::fprintf(stderr, "fuzz_data: unsupported extension \"%s\"\n", extension.c_str());
    std::exit(2);
  }
  // The core runs on a throw-away folder, so the log stays out of the
  // user's data folder.
  static TestFolder temporary({"-userdatainapp"});
  folder = &temporary;
  CoreStart();
  StateSetUpdate(3, [] {});
  StateSetSaveName(3, "Game");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (extension == "KVP") {
    archive(data, size);
  } else if (extension == "INI") {
    ini(data, size);
  } else if (extension == "STA") {
    save(data, size);
  } else {
    const std::string name = "f." + extension;
    DataFileMemoryAdd(name, utilArrayByte(data, data + size));
    AudioFileGetMS(name);
    DataFileMemoryFree(name);
  }
  return 0;
}
