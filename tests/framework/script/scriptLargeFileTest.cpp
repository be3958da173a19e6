// Files far larger than the data-file layer's read buffer, read in pieces
// after their headers: a compiled page with tens of kilobytes of code and
// hundreds of objects, and a map image, loose on disk and inside an archive.
#include "fwkMat.h"
#include "scriptTestFixture.h"

namespace {

class LargeFiles : public ScriptFixture {};

// Adds 1 .. n to the first stack value, one ADD of an immediate at a time.
VmcWriter LongPage(int32_t additions, int32_t objects) {
  VmcWriter w;
  for (int32_t i = 0; i < objects; ++i) {
    vmcObject label;
    label.type = scriptObjectLabel;
    label.name = "Label" + std::to_string(i);
    label.SetString("text", std::string(200, static_cast<char>('a' + i % 26)));
    w.objects.push_back(label);
  }
  w.code.Push(VmcInt(0));
  for (int32_t i = 1; i <= additions; ++i) w.code.Arith(scriptOpAdd, VmcInt(i), VmcVar(0));
  w.code.Ret();
  return w;
}

TEST_F(LargeFiles, APageWithTensOfKilobytesOfCodeLoadsAndRuns) {
  const int32_t additions = 8000, objects = 300;
  VmcWriter w = LongPage(additions, objects);
  std::string bytes, error;
  ASSERT_TRUE(w.Build(bytes, error)) << error;
  ASSERT_GT(bytes.size(), 100000u);
  folder.write("game/long.kvp", KvpBuild({{"Bin\\pad.bin", std::string(5000, 'p')},
                                              {"Bin\\Archived.vmc", bytes}}));
  DataFileFinal();  // rescans the archives written above
  DataFileInit();
  for (const char* name : {"Bin\\Loose.vmc", "Bin\\Archived.vmc"}) {
    if (std::string(name) == "Bin\\Loose.vmc") folder.write("game/Bin/Loose.vmc", bytes);
    scriptID id = ScriptLoad(name);
    ASSERT_NE(id, 0) << name << ": " << (Errors().empty() ? "" : Errors().back());
    EXPECT_GT(ScriptCodeSizeGet(id), 40000);
      ASSERT_EQ(ScriptObjectCount(id), objects);
    auto stack = MainStack(id);
    ASSERT_EQ(stack.size(), 1u) << name;
    EXPECT_EQ(stack[0].integer, additions * (additions + 1) / 2) << name;
    ScriptUnload(id);
  }
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(LargeFiles, AMapImageReadsBackAsWritten) {
  // 512 x 200 pixels in runs of every length from 1 to 24, over 40 entries.
  std::vector<std::pair<uint32_t, std::string>> entries;
  for (uint32_t i = 0; i < 40; ++i) entries.push_back({i * 0x010203u, "Entry " + std::to_string(i)});
  std::vector<std::pair<uint16_t, uint8_t>> runs;
  std::vector<uint8_t> pixels;
  const size_t total = 512 * 200;
  for (uint16_t length = 1; pixels.size() < total; length = static_cast<uint16_t>(length % 24 + 1)) {
    uint16_t take = static_cast<uint16_t>(std::min<size_t>(length, total - pixels.size()));
    uint8_t index = static_cast<uint8_t>(pixels.size() % 40);
    runs.push_back({take, index});
    pixels.insert(pixels.end(), take, index);
  }
  const std::string bytes = MatBuild(512, 200, entries, runs);
  ASSERT_GT(bytes.size(), 3 * 4096u);
  folder.write("game/Bin/Map.mat", bytes);
  folder.write("game/maps.kvp", KvpBuild({{"Bin\\pad", std::string(777, 'p')}, {"Bin\\Packed.mat", bytes}}));
  DataFileFinal();
  DataFileInit();
  for (const char* name : {"Bin\\Map.mat", "Bin\\Packed.mat"}) {
    matData map = MatOpen(name);
    ASSERT_EQ(map.width, 512) << name;
    ASSERT_EQ(map.height, 200) << name;
    ASSERT_EQ(map.entries.size(), entries.size()) << name;
    EXPECT_EQ(map.entries.back().name, "Entry 39") << name;
    EXPECT_TRUE(map.pixels == pixels) << name;
  }
}

}  // namespace
