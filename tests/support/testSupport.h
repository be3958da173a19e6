// Fixtures shared by the tests: a throw-away game folder that the platform
// layer is pointed at, the framework core started on it, and small writers for
// the binary files the tests feed to the readers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platformFakes.h"

// A fresh folder tree for one test:
//   root/game/   the executable's folder (content, archives, patches)
//   root/user/   the local application data folder
//   root/desktop/, root/pictures/
// The constructor points the platform at it (executable path, folders,
// parameters); the destructor removes it and restores the platform.
class TestFolder {
 public:
  explicit TestFolder(std::vector<std::string> params = {});
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::string& root() const { return root_; }
  std::string game() const { return root_ + "/game/"; }
  std::string user() const { return root_ + "/user/"; }
  // The per-user data folder as the framework forms it.
  std::string dataFolder() const { return root_ + "/user/Pallwick/"; }

  // Writes bytes to a path under root ("\" or "/" separators), making folders.
  void write(const std::string& relative, const std::string& bytes) const;
  std::string read(const std::string& relative) const;
  bool exists(const std::string& relative) const;

 private:
  std::string root_;
};

// Starts and stops the framework core in the program's start-up order.
void CoreStart();
void CoreStop();

// Little-endian byte writer for fixtures.
class ByteWriter {
 public:
  ByteWriter& u8(uint8_t v);
  ByteWriter& u16(uint16_t v);
  ByteWriter& i32(int32_t v);
  ByteWriter& u32(uint32_t v);
  ByteWriter& f32(float v);
  ByteWriter& bytes(const std::string& raw);
  // An i32 length followed by the bytes.
  ByteWriter& str(const std::string& text);
  const std::string& data() const { return data_; }
  size_t size() const { return data_.size(); }

 private:
  std::string data_;
};

// A ".kvp" archive: the entries' data follow the directory.
struct KvpEntry {
  std::string name;
  std::string data;
};
std::string KvpBuild(const std::vector<KvpEntry>& entries, const std::string& magic = "KVPAK",
                     uint16_t version = 0x0100);

// A ".mat" map image: "MAT", version 1.0, the sides, the entries {colour,
// name} and the runs {length, entry index}.
std::string MatBuild(int32_t width, int32_t height, const std::vector<std::pair<uint32_t, std::string>>& entries,
                     const std::vector<std::pair<uint16_t, uint8_t>>& runs);

std::string FileText(const std::string& path);

// The extension a fuzz target is run for: "-ext=EXT" among the arguments,
// else PALLWICK_FUZZ_EXT, else the fallback; upper-cased, without a ".".
std::string FuzzExtension(int argc, char** argv, const std::string& fallback);
