// Route search on a room-sized floor: a 1280 x 720 walk map with a wall down
// the middle (open at the bottom) and 64 nodes in an 8 x 8 grid, linked to
// their grid neighbours where the link clears the wall, with a version-2
// table made by the path-tree writer. Measures PathBuild for a direct line,
// a route round the wall by the nodes, and the same route on a floor that
// wraps (the way across the seam competes with the nodes); the goal is a
// route in under 1 ms. Also the grid search of the battle board: a search and
// a range of 6 steps on a 16 x 16 board. Measure in a build without the
// sanitizers:
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   ninja -C build/release pathBench && build/release/bench/pathBench
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "UntBFS.h"
#include "fwkPath.h"
#include "pthWriter.h"
#include "testSupport.h"

namespace {

constexpr int32_t kWidth = 1280, kHeight = 720;
constexpr int32_t kWallLeft = 600, kWallRight = 680, kWallBottom = 600;

bool inWall(int32_t x, int32_t y) { return x >= kWallLeft && x < kWallRight && y < kWallBottom; }

matData floorMap() {
  matData map;
  map.entries = {{"Floor", pathWalkColorDefault}, {"Wall", pathBlockColorDefault}};
  map.width = kWidth;
  map.height = kHeight;
  map.pixels.resize(size_t(kWidth) * kHeight);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) map.pixels[size_t(y) * kWidth + x] = inWall(x, y) ? 1 : 0;
  return map;
}

// 8 x 8 nodes; a link between grid neighbours unless it crosses the wall.
pthRoom nodeGrid() {
  pthRoom room;
  auto position = [](int32_t i, int32_t j) { return std::make_pair(80 + i * 160, 40 + j * 90); };
  for (int32_t j = 0; j < 8; ++j)
    for (int32_t i = 0; i < 8; ++i) {
      pthNode node;
      node.x = position(i, j).first;
      node.y = position(i, j).second;
      const int32_t steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      for (const auto& step : steps) {
        const int32_t ni = i + step[0], nj = j + step[1];
        if (ni < 0 || nj < 0 || ni >= 8 || nj >= 8) continue;
        const auto [nx, ny] = position(ni, nj);
        const bool crosses = std::min(nx, node.x) < kWallRight && std::max(nx, node.x) >= kWallLeft &&
                             std::min(ny, node.y) < kWallBottom;
        if (!crosses) node.neighbours.push_back(ni + nj * 8);
      }
      room.nodes.push_back(node);
    }
  PthTableCompute(room);
  return room;
}

class World {
 public:
  explicit World(bool wraps) {
    CoreStart();
    pthFile file;
    file.wrap = wraps ? "1" : "0";
    file.rooms = {nodeGrid()};
    folder.write("game/Bench.pth", PthWrite(file));
    paths.PathsLoad("Bench.pth");
    paths.WalkMapSet(floorMap());
  }
  ~World() { CoreStop(); }
  TestFolder folder;
  TPathData paths;
};

void route(benchmark::State& state, bool wraps, pathPoint from, pathPoint to) {
  World world(wraps);
  pathPath path;
  int32_t code = 0;
  for (auto _ : state) {
    code = world.paths.PathBuild(from, to, path, false);
    benchmark::DoNotOptimize(path.distance);
  }
  state.counters["points"] = double(path.points.size());
  if (code != pathBuildFound) state.SkipWithError("no route");
}

pathPoint at(int32_t x, int32_t y) {
  pathPoint p;
  p.x = x;
  p.y = y;
  return p;
}

void BM_PathDirect(benchmark::State& state) { route(state, false, at(100, 100), at(560, 690)); }
void BM_PathViaNodes(benchmark::State& state) { route(state, false, at(100, 300), at(1200, 300)); }
void BM_PathWrappedFloor(benchmark::State& state) { route(state, true, at(100, 300), at(1200, 300)); }

void BM_GridSearch(benchmark::State& state) {
  TBFS grid(16, 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) grid.CellSet(x, y, (x == 8 && y < 14) ? 0 : 1);
  for (auto _ : state) benchmark::DoNotOptimize(grid.Search(0, 0, 15, 0, 1));
}

void BM_GridRange(benchmark::State& state) {
  TBFS grid(16, 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) grid.CellSet(x, y, 1);
  for (auto _ : state) {
    grid.RangeMark(8, 8, 1, 6);
    benchmark::DoNotOptimize(grid.VisitedGet(8, 2));
  }
}

}  // namespace

BENCHMARK(BM_PathDirect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PathViaNodes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PathWrappedFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridRange)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
