// Reading image fixtures through every source of the data-file layer, for
// the graphics tests (header only: it uses the image module, which the shared
// support library does not link).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fwkDataFile.h"
#include "fwkImage.h"
#include "testSupport.h"

// The framework core for a reader's tests: open() hands bytes to a reader
// through a memory file under a name with the reader's extension.
class ImageMemoryTest : public testing::Test {
 protected:
  using reader = void (*)(const std::string& fileName, imageData*& list);
  ImageMemoryTest(const char* extension, reader read) : extension_(extension), read_(read) {}
  void SetUp() override { CoreStart(); }
  void TearDown() override {
    ImageFree(list);
    CoreStop();
  }
  imageData* open(const std::string& bytes) {
    std::string name = "Bin\\test" + std::to_string(count++) + extension_;
    DataFileMemoryAdd(name, utilArrayByte(bytes.begin(), bytes.end()));
    ImageFree(list);
    ImageAdd(list);
    read_(name, list);
    DataFileMemoryFree(name);
    return list;
  }

  TestFolder folder;
  imageData* list = nullptr;
  int count = 0;

 private:
  const char* extension_;
  reader read_;
};

// Runs the framework core for an image test and restarts it when archives
// change (archives are scanned when the core starts).
class ImageReadTest : public testing::Test {
 protected:
  void TearDown() override { stop(); }

  void start() {
    if (!running_) CoreStart();
    running_ = true;
  }
  void stop() {
    if (running_) CoreStop();
    running_ = false;
  }

  // Reads the bytes as a memory file, as an archive entry and as a loose file
  // named `name`; the three lists must agree. Returns the memory-file list
  // (the caller frees it); the core stays running.
  imageData* readEverywhere(const std::string& name, const std::string& bytes, int32_t first = 0,
                            int32_t last = 0) {
    stop();
    folder.write("game/Loose/" + name, bytes);
    folder.write("game/images.kvp", KvpBuild({{"Arc\\" + name, bytes}}));
    start();
    DataFileMemoryAdd("Mem\\" + name, utilArrayByte(bytes.begin(), bytes.end()));
    imageData* lists[3] = {nullptr, nullptr, nullptr};
    const std::string names[3] = {"Mem\\" + name, "Arc\\" + name, "Loose\\" + name};
    for (int i = 0; i < 3; ++i) {
      ImageAdd(lists[i]);
      ImageOpenByExtension(names[i], lists[i], first, last);
    }
    DataFileMemoryFree("Mem\\" + name);
    for (int i = 1; i < 3; ++i) {
      EXPECT_EQ(describe(lists[i]), describe(lists[0])) << names[i];
      ImageFree(lists[i]);
    }
    return lists[0];
  }

  // A short text of every record: flags, size, bits, entry index and a
  // checksum of the pixels, so that two lists compare in one line.
  static std::string describe(const imageData* list) {
    std::string text;
    for (const imageData* r = list; r; r = r->next) {
      uint64_t sum = 1469598103934665603ull;
      for (uint32_t p : r->pixels) sum = (sum ^ p) * 1099511628211ull;
      text += std::to_string(r->loaded) + "/" + std::to_string(r->error) + " " + std::to_string(r->width) +
              "x" + std::to_string(r->height) + " b" + std::to_string(r->sourceBits) + " e" +
              std::to_string(r->entryIndex) + " #" + std::to_string(sum) + "; ";
    }
    return text;
  }

  static int32_t count(const imageData* list) {
    int32_t n = 0;
    for (; list; list = list->next) ++n;
    return n;
  }

  static bool isErrorPicture(const imageData* r) {
    return r && r->loaded == 1 && r->error == 1 && r->width == 16 && r->height == 16;
  }

  TestFolder folder;
  bool running_ = false;
};
