// Reads of every size through every source: seeded random sequences of reads,
// seeks and line reads compared with the bytes each file holds.
#include <gtest/gtest.h>

#include <random>

#include "fwkDataFile.h"
#include "testSupport.h"

namespace {

// What a reader of the file must see: the bytes, a position, and the line
// rule (CR ends a line, LF is dropped wherever it stands).
struct Model {
  const std::string& bytes;
  int64_t position = 0;

  std::string read(int32_t count) {
    if (count <= 0 || position >= static_cast<int64_t>(bytes.size())) return {};
    size_t take = std::min<size_t>(static_cast<size_t>(count), bytes.size() - static_cast<size_t>(position));
    std::string out = bytes.substr(static_cast<size_t>(position), take);
    position += static_cast<int64_t>(take);
    return out;
  }
  std::string line() {
    std::string out;
    while (position < static_cast<int64_t>(bytes.size())) {
      char c = bytes[static_cast<size_t>(position++)];
      if (c == '\r') break;
      if (c != '\n') out += c;
    }
    return out;
  }
  bool eof() const { return position >= static_cast<int64_t>(bytes.size()); }
};

// Text with lines of every length, so that line ends fall on both sides of
// the buffer's edges, and binary runs between them.
std::string Content(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes;
  while (bytes.size() < size) {
    switch (random() % 6) {
      case 0: bytes += "\r\n"; break;
      case 1: bytes += '\r'; break;
      case 2: bytes += '\n'; break;
      default: {
        size_t run = random() % 300;
        for (size_t i = 0; i < run; ++i) bytes += static_cast<char>(random() % 256);
      }
    }
  }
  bytes.resize(size);
  // A CR at the last byte of a fill and its LF at the first of the next.
  for (size_t edge : {2047u, 4095u, 6143u, 8191u})
    if (edge + 1 < bytes.size()) bytes.replace(edge, 2, "\r\n");
  return bytes;
}

// A read size: mostly small, often near the buffer's 2048 and 4096, sometimes
// several buffers.
int32_t ReadSize(std::mt19937& random) {
  switch (random() % 5) {
    case 0: return static_cast<int32_t>(random() % 8);
    case 1: return static_cast<int32_t>(random() % 200);
    case 2: return 2048 + static_cast<int32_t>(random() % 9) - 4;
    case 3: return 4096 + static_cast<int32_t>(random() % 9) - 4;
    default: return static_cast<int32_t>(random() % 14000);
  }
}

class DataFileReadSequences : public testing::Test {
 protected:
  void TearDown() override { CoreStop(); }

  // Runs a seeded sequence of operations over the name and checks every
  // result against the model of the same bytes.
  void Run(const std::string& name, const std::string& bytes, uint32_t seed) {
    dataFileId id = DataFileOpen(name);
    ASSERT_NE(id, 0) << name;
    ASSERT_EQ(DataFileGetSize(id), static_cast<int32_t>(bytes.size()));
    Model model{bytes};
    std::mt19937 random(seed);
    std::vector<char> buffer(16384);
    for (int step = 0; step < 400; ++step) {
      std::string what = name + " seed " + std::to_string(seed) + " step " + std::to_string(step);
      int choice = static_cast<int>(random() % 10);
      if (choice < 6) {
        int32_t count = ReadSize(random);
        std::string expected = model.read(count);
        int32_t got = DataFileRead(id, buffer.data(), count);
        ASSERT_EQ(got, static_cast<int32_t>(expected.size())) << what << " read " << count;
        ASSERT_EQ(std::string(buffer.data(), static_cast<size_t>(got)), expected) << what;
        if (count > 0) {
          ASSERT_TRUE(DataFileReadExact(id, buffer.data(), 0));
        }
      } else if (choice < 8) {
        ASSERT_EQ(DataFileReadLine(id), model.line()) << what << " line";
      } else {
        // Seeks anywhere in the file, now and then to its end or past it.
        int32_t target = static_cast<int32_t>(random() % (bytes.size() + 10));
        ASSERT_EQ(DataFileSeek(id, target), 1) << what;
        model.position = target;
      }
      ASSERT_EQ(DataFileGetPosition(id), model.position) << what;
      ASSERT_EQ(DataFileEOF(id), model.eof()) << what;
    }
    DataFileClose(id);
  }

  TestFolder folder;
};

TEST_F(DataFileReadSequences, EverySourceDeliversEveryByte) {
  const std::string loose = Content(10000, 1);
  const std::string entry = Content(23456, 2);
  const std::string memory = Content(9000, 3);
  const std::string patched = Content(12345, 4);
  const std::string small = Content(1500, 5);
  folder.write("game/Bin/loose.bin", loose);
  folder.write("game/Bin/small.bin", small);
  // The entry sits between others, so its start and end are inside the archive.
  folder.write("game/data.kvp", KvpBuild({{"Bin\\before.bin", std::string(3000, 'b')},
                                          {"Bin\\entry.bin", entry},
                                          {"Bin\\after.bin", std::string(5000, 'a')}}));
  folder.write("game/Bin/patched.bin", "the unpatched file");
  folder.write("game/Patch000001/Bin/patched.bin", patched);
  CoreStart();
  DataFileMemoryAdd("Bin\\memory.bin", utilArrayByte(memory.begin(), memory.end()));
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    Run("Bin\\loose.bin", loose, seed);
    Run("Bin\\small.bin", small, seed);
    Run("bin\\ENTRY.bin", entry, seed);
    Run("Bin\\memory.bin", memory, seed);
    Run("Bin\\patched.bin", patched, seed);
  }
}

// The reads that came back short when the buffer held at least its refill
// mark but less than the request.
TEST_F(DataFileReadSequences, AReadLargerThanTheBufferedBytesIsWhole) {
  const std::string bytes = Content(10000, 9);
  folder.write("game/ten.bin", bytes);
  folder.write("game/ten.kvp", KvpBuild({{"ten.entry", bytes}}));
  CoreStart();
  struct Case {
    int32_t first, second;
  } cases[] = {{100, 5000}, {2000, 3000}, {1, 4095}, {2048, 2049}, {4000, 6000}};
  for (const char* name : {"ten.bin", "ten.entry"}) {
    for (const Case& c : cases) {
      dataFileId id = DataFileOpen(name);
      std::vector<char> buffer(10000);
      EXPECT_EQ(DataFileRead(id, buffer.data(), c.first), c.first) << name;
      EXPECT_EQ(DataFileRead(id, buffer.data() + c.first, c.second), c.second) << name << " " << c.first;
      EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(c.first + c.second)),
                bytes.substr(0, static_cast<size_t>(c.first + c.second)));
      DataFileClose(id);
    }
  }
}

// Raw files: every read of every size delivers its bytes, and a read cut by
// the end of the file delivers what there is and answers 0.
TEST_F(DataFileReadSequences, RawReadsOfEverySize) {
  const std::string bytes = Content(20000, 11);
  folder.write("raw.bin", bytes);
  CoreStart();
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    rawFileId id = DataFileRawOpen(folder.root() + "/raw.bin");
    ASSERT_NE(id, 0);
    std::mt19937 random(seed);
    Model model{bytes};
    std::vector<char> buffer(16384);
    for (int step = 0; step < 300; ++step) {
      std::string what = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      if (random() % 8 == 0) {
        int32_t target = static_cast<int32_t>(random() % bytes.size());
        ASSERT_EQ(DataFileRawSeek(id, target), 1);
        model.position = target;
        continue;
      }
      int32_t count = ReadSize(random);
      std::string expected = model.read(count);
      std::fill(buffer.begin(), buffer.end(), '\0');
      int32_t result = DataFileRawRead(id, buffer.data(), count);
      ASSERT_EQ(result, static_cast<int32_t>(expected.size()) == count || count == 0 ? 1 : 0) << what;
      ASSERT_EQ(std::string(buffer.data(), expected.size()), expected) << what;
      ASSERT_EQ(DataFileRawGetPosition(id), model.position) << what;
    }
    DataFileRawClose(id);
  }
}

}  // namespace
