// Uncovering a band of radius 60 across a 1280 x 720 fog map: the band alone
// on the map, and the whole layer operation with its depth mesh rebuilt
// (GL calls recorded, not drawn).
//
//   build/bench/bench/fogBench
#include <benchmark/benchmark.h>

#include "UntGameFog.h"
#include "modelFixtures.h"
#include "testSupport.h"

namespace {

matData FogMap() {
  matData map;
  map.width = 1280;
  map.height = 720;
  map.entries = {{"Fog", 0x8080FFu}, {"Clear", 0}};
  map.pixels.assign(1280u * 720u, 0);
  return map;
}

void BandOnTheMap(benchmark::State& state) {
  matData map = FogMap();
  int32_t row = 0;
  for (auto _ : state) {
    FogOfWarUncoverMap(map, 1, 0, 100 + row, 1279, 100 + row, 60);
    row = (row + 7) % 500;
  }
}

void LayerWithItsMesh(benchmark::State& state) {
  ModelWorld world;
  world.folder.write("game/Bin/Fog/Wide.mat",
                     MatBuild(1280, 720, {{0x8080FFu, "Fog"}, {0, "Clear"}}, {{65535, 0}, {65535, 0}, {65535, 0},
                                                                               {65535, 0}, {65535, 0}, {65535, 0},
                                                                               {65535, 0}, {65535, 0}, {65535, 0},
                                                                               {65535, 0}, {65535, 0}, {65535, 0},
                                                                               {65535, 0}, {65535, 0}, {4110, 0}}));
  FogOfWarAdd("Wide", "Bin\\Fog");
  int32_t row = 0;
  for (auto _ : state) {
    FogOfWarUncover("Wide", 0, 100 + row, 1279, 100 + row, 60);
    row = (row + 7) % 500;
  }
  FogOfWarClear();
}

BENCHMARK(BandOnTheMap)->Unit(benchmark::kMillisecond);
BENCHMARK(LayerWithItsMesh)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
