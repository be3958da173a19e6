// Loading and drawing the model formats of the sample packages: the largest
// level of the game's level archive (with 4 x 4 stand-in textures written
// beside it) and each MilkShape sample. "Load" times TModel::Open through
// ModelOpen; "Frame" renders the loaded model with a GL table whose entries
// do nothing, so it measures the framework's own work per frame outside the
// rasteriser, over 100 frames.
//
//   build/bench/bench/modelFormatBench
#include <benchmark/benchmark.h>

#include <filesystem>

#include "fwkBSP.h"
#include "fwkGL.h"
#include "fwkModel.h"
#include "glRecorder.h"
#include "modelFixtures.h"
#include "modelFormatWriters.h"
#include "testSupport.h"

namespace {

const char* const kLevel = "ctf_inyard";  // 7.6 MB, the largest of the archive
const std::string kSamples = "/usr/share/assimp/models/MS3D/";
const char* const kMilkShape[] = {"Wuson.ms3d", "twospheres.ms3d", "twospheres_withmats.ms3d", "jeep1.ms3d"};

// Writes the content a benchmark loads; the file name it opens, "" when the
// sample packages are missing.
std::string prepare(const TestFolder& folder, int64_t which) {
  if (which < 0) {
    if (!UnpackLevel(folder, kLevel, "Bin/level")) return "";
    WriteLevelStandIns(folder, std::string(kLevel) + ".bsp", "Bin/level");
    return "Bin\\level\\" + std::string(kLevel) + ".bsp";
  }
  const std::string sample = kSamples + kMilkShape[which];
  if (!std::filesystem::exists(sample)) return "";
  folder.write(std::string("game/Bin/") + kMilkShape[which], FileText(sample));
  return std::string("Bin\\") + kMilkShape[which];
}

void Load(benchmark::State& state) {
  ModelWorld world;
  const std::string file = prepare(world.folder, state.range(0));
  if (file.empty()) {
    state.SkipWithError("sample packages missing (setup.sh installs them)");
    return;
  }
  state.SetLabel(file);
  for (auto _ : state) {
    modelHandle model = ModelOpen(1, file);
    if (!model) state.SkipWithError("the file did not load");
    state.PauseTiming();
    state.counters["vertices"] = ModelGetVertexCount(model);
    state.counters["meshes"] = ModelGetMeshCount(model);
    ModelDelete(model);
    world.gl.calls.clear();
    world.gl.uploads.clear();
    state.ResumeTiming();
  }
}

void Frame(benchmark::State& state) {
  ModelWorld world;
  const std::string file = prepare(world.folder, state.range(0));
  modelHandle model = file.empty() ? 0 : ModelOpen(1, file);
  if (!model) {
    state.SkipWithError("sample packages missing (setup.sh installs them)");
    return;
  }
  state.SetLabel(file);
  GLTableSet(GLQuietTable());
  for (auto _ : state) ModelRender(model);
  state.counters["drawn"] = ModelMeshesDrawn(model);
  state.counters["vertices"] = ModelGetVertexCount(model);
}

BENCHMARK(Load)->DenseRange(-1, 3)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Frame)->DenseRange(-1, 3)->Unit(benchmark::kMicrosecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
