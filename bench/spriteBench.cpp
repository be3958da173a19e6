// Sixteen sprite bodies updated and drawn per frame, as a room full of
// characters asks: each with a stand frame, a head, eyes that blink and two
// idle fidgets, on an in-game clock that moves 16 ms a frame. The GL table's
// entries do nothing, so the time is the program's own work per frame, not
// the rasteriser's. The "allocs" counter is the number of heap allocations
// per frame once every frame has been shown (the steady state); it should be
// 0.
//
//   build/test/bench/spriteBench
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "UntSprite.h"
#include "fwkGL.h"
#include "fwkState.h"
#include "modelFixtures.h"
#include "spriteSheetWriter.h"

namespace {
std::atomic<uint64_t> allocations{0};
}  // namespace

// The replacements count every allocation of the program; GCC takes the
// malloc/free pair for a mismatch with new and delete, which it is not here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

uint32_t bodyPixel(int32_t x, int32_t) { return 0xFF000000u | static_cast<uint32_t>(x * 1031); }
uint32_t headPixel(int32_t, int32_t y) { return 0xFF800000u | static_cast<uint32_t>(y * 7); }

void writeContent(const TestFolder& folder) {
  WritePicture(folder, "Bin/Agents/B/Body.tga", 64, 128, bodyPixel);
  WritePicture(folder, "Bin/Agents/B/Head.tga", 32, 32, headPixel);
  WritePicture(folder, "Bin/Agents/B/Eyes.tga", 16, 4, headPixel);
  auto sheet = [&](const std::string& name, const SheetSpec& spec) {
    folder.write("game/Bin/Agents/B/" + name, SheetBuild(spec));
  };
  sheet("Stand.txt", {"1.0", "", "", {SheetFramePoints("Body.tga", {{"sprite", 32, 124}, {"HEAD", 32, 20}})}});
  SheetSpec head;
  for (int i = 0; i < 11; ++i) head.frames.push_back(SheetFramePoints("Head.tga", {{"HEAD", 16, 28}, {"EYES", 16, 14}}));
  sheet("Head.txt", head);
  sheet("Eyes.txt", {"1.0", "", "", {SheetFramePoints("Eyes.tga", {{"EYES", 8, 2}})}});
  SheetSpec blink;
  for (int i = 0; i < 3; ++i) blink.frames.push_back(SheetFramePoints("Eyes.tga", {{"EYES", 8, 2 + i}}));
  sheet("Blink.txt", blink);
  SheetSpec idle;
  for (int i = 0; i < 6; ++i)
    idle.frames.push_back(SheetFramePoints("Body.tga", {{"sprite", 32, 124}, {"HEAD", 32 + i % 2, 20}}));
  sheet("Idle.txt", idle);
}

void SixteenBodies(benchmark::State& state) {
  ModelWorld world;
  writeContent(world.folder);
  StateSetUpdate(worldClockState, [] {});
  WorldRandomSeed(5);
  uint32_t now = 1000;
  StateSetTime(worldClockState, now);
  std::vector<std::unique_ptr<TSpriteBody>> bodies;
  for (int i = 0; i < 16; ++i) {
    auto body = std::make_unique<TSpriteBody>(1);
    TSpriteBody* b = body.get();
    b->SetMover([b](int32_t, int32_t dx, int32_t dy) { b->Move(dx, dy); });
    b->AnimationStandOpen(5, "Bin\\Agents\\B\\Stand.txt");
    b->AnimationHeadOpen(5, "Bin\\Agents\\B\\Head.txt");
    b->AnimationEyesOpenOpen(5, 0, "Bin\\Agents\\B\\Eyes.txt");
    b->AnimationEyesBlinkOpen(5, 0, "Bin\\Agents\\B\\Blink.txt");
    b->AnimationIdleOpen(5, 0, "Bin\\Agents\\B\\Idle.txt");
    b->AnimationIdleOpen(5, 1, "Bin\\Agents\\B\\Idle.txt");
    b->SetDirection(5);
    b->SetBlinkRate(1, 2);
    b->Move(60 + i * 70, 400);
    bodies.push_back(std::move(body));
  }
  auto frame = [&] {
    now += 16;
    StateSetTime(worldClockState, now);
    for (size_t i = 0; i < bodies.size(); ++i) {
      bodies[i]->Update(static_cast<int32_t>(i));
      bodies[i]->Render(0, 0, -10, 255, 255, 255, 255);
    }
  };
  // Warm up until every frame of every animation has been shown once.
  for (int i = 0; i < 2000; ++i) frame();

  glTable quiet = GLQuietTable();
  GLTableSet(quiet);

  uint64_t frames = 0;
  uint64_t before = allocations.load();
  for (auto _ : state) {
    frame();
    ++frames;
  }
  uint64_t allocated = allocations.load() - before;
  state.counters["allocs"] = benchmark::Counter(frames ? double(allocated) / double(frames) : 0.0);
  state.counters["bodies"] = benchmark::Counter(16);
  bodies.clear();
}

BENCHMARK(SixteenBodies)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
