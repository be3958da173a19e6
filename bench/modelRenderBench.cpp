// One interface page's worth of drawing per frame: 200 picture quads and
// 2,000 glyphs. "OurCode" runs with a GL table whose entries do nothing, so
// it measures the framework's own work per frame; "WithGL" draws for real on
// a private Xvfb with Mesa's software renderer, so the difference is the time
// spent inside GL.
//
//   build/test/bench/modelRenderBench
#include <benchmark/benchmark.h>

#include "displaySupport.h"
#include "fwkFont.h"
#include "fwkGL.h"
#include "fwkGraphics.h"
#include "fwkImage.h"
#include "fwkModel.h"
#include "modelFixtures.h"
#include "platformVideo.h"

namespace {

struct Page {
  std::vector<modelHandle> quads;
  int32_t font = 0;
  std::string line = std::string(100, 'x');

  void build(int32_t display) {
    for (int i = 0; i < 200; ++i) {
      imageData* image = MakeImage(32, 32, 0xFF000000u | static_cast<uint32_t>(i * 977));
      image->name = "quad" + std::to_string(i);
      modelHandle model = ModelNewFromImage(display, image, nullptr, true);
      ImageFree(image);
      ModelSetPosition(model, float(i % 20) * 40, float(i / 20) * 40, 0);
      quads.push_back(model);
    }
    font = FontOpen(display, "Bin\\Common\\Fonts\\Bench.fot");
  }

  void frame() {
    for (modelHandle& quad : quads) ModelRender(quad);
    for (int row = 0; row < 20; ++row) FontDrawText(font, 0, row * 12, line);
  }
};

void writeFont(const TestFolder& folder) {
  FotImage image{std::vector<uint8_t>(95, 6)};
  folder.write("game/Bin/Common/Fonts/Bench.fot", FotBuild("Bench", 32, 126, 12, {image}));
}

void OurCode(benchmark::State& state) {
  ModelWorld world;
  writeFont(world.folder);
  Page page;
  page.build(1);
  // The page is built with the recording table; the frames run with entries
  // that do nothing at all.
  glTable quiet = GLQuietTable();
  GLTableSet(quiet);
  for (auto _ : state) page.frame();
  state.counters["models"] = benchmark::Counter(2200);
}

void WithGL(benchmark::State& state) {
  if (!TestDisplayStart()) {
    state.SkipWithError("no X server");
    return;
  }
  TestFolder folder;
  writeFont(folder);
  CoreStart();
  ImageInit();
  ModelInit();
  FontInit();
  PlatformVideoInit();
  GraphicsInit();
  int window = PlatformWindowCreate("bench", 0, 0, 800, 600, PlatformWindowOpenGL);
  displayId display = GraphicsDisplayAdd(window, "Primary", 0);
  GraphicsDisplayCreateRC(display);
  ModelManagersCreate();
  FontDisplayAdd(display);
  {
    Page page;
    page.build(display);
    for (auto _ : state) {
      GraphicsRenderBegin(display);
      GraphicsSet2D(800, 600);
      page.frame();
      GraphicsRenderEnd(display);
    }
  }
  FontFinal();
  ModelManagersFree();
  GraphicsFinal();
  PlatformWindowDestroy(window);
  PlatformVideoFinal();
  ImageFinal();
  CoreStop();
}

BENCHMARK(OurCode)->Unit(benchmark::kMicrosecond);
BENCHMARK(WithGL)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
