// Loads whose cost should grow with their content, each at N and 4N: an OBJ
// line drawing of N "L" lines, wrapping a text of N words, and an icon
// directory of N entries. Compare each pair: linear work gives about 4.
// (Opening files beside a patch folder is in dataFileBench.)
//
//   build/bench/bench/loadScalingBench
#include <benchmark/benchmark.h>

#include "fwkFont.h"
#include "fwkImage.h"
#include "fwkModel.h"
#include "imageFixtures.h"
#include "modelFixtures.h"

namespace {

void ObjLines(benchmark::State& state) {
  ModelWorld world;
  const int n = static_cast<int>(state.range(0));
  std::string text;
  for (int i = 0; i < 2 * n; ++i) text += "v " + std::to_string(i) + " " + std::to_string(i % 7) + " 0\r\n";
  for (int i = 0; i < n; ++i) text += "l " + std::to_string(2 * i + 1) + " " + std::to_string(2 * i + 2) + "\r\n";
  world.folder.write("game/lines.obj", text);
  for (auto _ : state) {
    TModel model;
    benchmark::DoNotOptimize(model.Open("lines.obj"));
    if (static_cast<int>(model.meshes.size()) != n) state.SkipWithError("wrong mesh count");
  }
}

void WrapText(benchmark::State& state) {
  ModelWorld world;
  FotImage image{std::vector<uint8_t>(95, 6)};
  world.folder.write("game/Bin/Common/Fonts/Wrap.fot", FotBuild("Wrap", 32, 126, 12, {image}));
  int32_t font = FontOpen(1, "Bin\\Common\\Fonts\\Wrap.fot");
  const int n = static_cast<int>(state.range(0));
  std::string text;
  for (int i = 0; i < n; ++i) text += (i % 50 == 49 ? "end\r\n" : "word ");
  std::vector<std::string> lines;
  for (auto _ : state) {
    FontWrapText(font, 400, text, lines);
    benchmark::DoNotOptimize(lines.data());
  }
}

void IconEntries(benchmark::State& state) {
  ModelWorld world;
  const int n = static_cast<int>(state.range(0));
  IconEntry entry;
  entry.rows = FixtureColors(1, 1);
  entry.bits = 32;
  world.folder.write("game/many.ico", IcoBuild(std::vector<IconEntry>(static_cast<size_t>(n), entry)));
  for (auto _ : state) {
    imageData* list = nullptr;
    ImageAdd(list);
    ImageOpenByExtension("many.ico", list, 0, 0);
    ImageFree(list);
  }
}

BENCHMARK(ObjLines)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(WrapText)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(IconEntries)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
