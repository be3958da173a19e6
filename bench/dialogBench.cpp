// Dialog options: laying out four options round a speaker (done once when
// the options are shown), and what a frame costs while they are up: the hit
// test of the pointer and the voice-over tracker's step (GL calls recorded,
// not drawn; no audio device).
//
//   build/bench/bench/dialogBench
#include <benchmark/benchmark.h>

#include "UntGameBubbles.h"
#include "UntGameDialog.h"
#include "UntGameLayers.h"
#include "fwkFont.h"
#include "modelFixtures.h"

namespace {

uint32_t white(int32_t, int32_t) { return 0xFFFFFFFFu; }

struct OptionsWorld {
  ModelWorld world;
  dialogSpeaker speaker{640, 600, 1.0, false, 0, -230, 0, 0};
  OptionsWorld() {
    std::vector<uint8_t> widths(95, 9);
    world.folder.write("game/Bin/Common/Fonts/Interface Medium.fot", FotBuild("Bench", 32, 126, 17, {FotImage{widths}}));
    WorldInterfaceFontSet(FontOpen(1, "Bin\\Common\\Fonts\\Interface Medium.fot"));
    for (const char* piece : {"Top Left", "Top", "Top Right", "Left", "Center", "Right", "Bottom Left", "Bottom",
                              "Bottom Right", "Tail Point Left", "Tail Point Left Top", "Tail Point Right",
                              "Tail Point Right Top"})
      WritePicture(world.folder, std::string("Bin/Bubbles/Bench ") + piece + ".tga", 26, 26, white);
    BubbleOpen(0, "Bin\\Bubbles\\Bench");
  }
  ~OptionsWorld() {
    DialogOptionsClear();
    BubbleTypesClear();
    WorldInterfaceFontSet(0);
  }
  void fourOptions() {
    DialogOptionBegin("Bench", 0);
    DialogOptionAdd(1, "Where did the lamplighter go?", "Bin\\Voice\\1.wav");
    DialogOptionAdd(2, "Did you see anything tonight?", "Bin\\Voice\\2.wav");
    DialogOptionAdd(3, "Who else has a key to the shop?", "Bin\\Voice\\3.wav");
    DialogOptionAdd(4, "Never mind. Good night.", "Bin\\Voice\\4.wav");
    DialogOptionsLayout(speaker);
  }
};

void LayoutOfFourOptions(benchmark::State& state) {
  OptionsWorld w;
  for (auto _ : state) {
    w.fourOptions();
    benchmark::DoNotOptimize(DialogOptions().bubbles.data());
  }
}

void FrameWithFourOptions(benchmark::State& state) {
  OptionsWorld w;
  w.fourOptions();
  int32_t x = 0, y = 0;
  uint32_t now = 1000;
  TDialogVOTracker tracker([&](int32_t& px, int32_t& py) { px = x, py = y; }, [&] { return now; });
  for (auto _ : state) {
    x = (x + 37) % 1280;
    y = (y + 11) % 720;
    now += 16;
    DialogOptionsHitTest(w.speaker, x, y);
    tracker.Update();
  }
}

BENCHMARK(LayoutOfFourOptions)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameWithFourOptions)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
