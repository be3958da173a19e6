// One interface page per frame: ScriptUpdate (tick, mouse, threads) and
// ScriptRender of a page of colour rectangles, with a GL table whose entries
// do nothing, so the time is the framework's own work per frame.
//
//   "PageFrame"      300 objects; every frame ticks (-1 for each object,
//                    each running the listener) and the mouse moves.
//   "PageRender", "PageUpdate"  the two halves of that frame.
//   "MouseMove"      one mouse move per update on pages of 100 to 3,200
//                    objects, without ticks: the hit test of a move is
//                    O(objects), which the reported complexity shows.
//
//   build/test/bench/scriptPageBench
#include <benchmark/benchmark.h>

#include "fwkGL.h"
#include "fwkInput.h"
#include "fwkScript.h"
#include "modelFixtures.h"
#include "platform.h"
#include "platformFakes.h"
#include "platformInput.h"
#include "vmcWriter.h"

namespace {

uint32_t fakeTick = 1000;

// Objects in a grid of 40 x 30 pixel cells, 32 to a row; the listener only
// returns.
std::string PageBytes(int32_t count) {
  VmcWriter w;
  for (int32_t i = 0; i < count; ++i) {
    vmcObject& o = w.Object(scriptObjectColor, "RECT" + std::to_string(i));
    o.Set("left", (i % 32) * 40);
    o.Set("top", (i / 32) * 30);
    o.Set("width", 36);
    o.Set("height", 26);
    o.Set("color", 0x204080 + i);
  }
  w.listenerPresent = true;
  w.listenerLabel = "OnEvent";
  w.code.Ret();
  w.code.Label("OnEvent");
  w.code.Ret();
  return w.Bytes();
}

// The model managers on a test folder, input on a fake window, the page loaded.
struct PageWorld {
  ModelWorld world;
  scriptID id = 0;
  int window = 9;

  explicit PageWorld(int32_t count) {
    PlatformTestSetTickSource([] { return fakeTick; });
    InputInit();
    PlatformInputTestSetWindow(window, PlatformRect{0, 0, 1280, 720});
    InputSetActivate(InputSetGetMenu());
    ScriptInit();
    world.folder.write("game/page.vmc", PageBytes(count));
    id = ScriptLoad("page.vmc");
    GLTableSet(GLQuietTable());
  }
  ~PageWorld() {
    ScriptFinal();
    InputFinal();
    PlatformInputTestReset();
    PlatformTestSetTickSource({});
  }
  void MoveTo(int32_t x, int32_t y) const {
    PlatformMouseMessage m;
    m.kind = PlatformMouseKind::Move;
    m.window = window;
    m.x = x;
    m.y = y;
    InputProcessMessage(m);
  }
};

void PageFrame(benchmark::State& state) {
  PageWorld page(300);
  if (page.id == 0) {
    state.SkipWithError("the page did not load");
    return;
  }
  int32_t step = 0;
  for (auto _ : state) {
    fakeTick += 34;
    ++step;
    page.MoveTo((step * 37) % 1280, (step * 23) % 720);
    ScriptUpdate(page.id);
    ScriptRender(page.id);
    InputActionEventsTake(InputSetGetActive());
  }
  state.counters["objects"] = 300;
}

// The two halves of a frame apart: the render alone, then the update alone.
void PageRender(benchmark::State& state) {
  PageWorld page(300);
  for (auto _ : state) ScriptRender(page.id);
}

void PageUpdate(benchmark::State& state) {
  PageWorld page(300);
  int32_t step = 0;
  for (auto _ : state) {
    fakeTick += 34;
    ++step;
    page.MoveTo((step * 37) % 1280, (step * 23) % 720);
    ScriptUpdate(page.id);
    InputActionEventsTake(InputSetGetActive());
  }
}

void MouseMove(benchmark::State& state) {
  const int32_t count = static_cast<int32_t>(state.range(0));
  PageWorld page(count);
  if (page.id == 0) {
    state.SkipWithError("the page did not load");
    return;
  }
  ScriptUpdate(page.id);  // the first tick; the clock then stands still
  int32_t step = 0;
  for (auto _ : state) {
    ++step;
    page.MoveTo((step * 37) % 1280, (step * 23) % 720);
    ScriptUpdate(page.id);
  }
  state.SetComplexityN(count);
}

BENCHMARK(PageFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(PageRender)->Unit(benchmark::kMicrosecond);
BENCHMARK(PageUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(MouseMove)->RangeMultiplier(2)->Range(100, 3200)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
