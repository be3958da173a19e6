// Laying out and meshing a speech bubble of a 200-character line, as a
// spoken line does once when it starts (GL calls recorded, not drawn).
//
//   build/bench/bench/bubbleBench
#include <benchmark/benchmark.h>

#include "UntGameBubbles.h"
#include "UntGameLayers.h"
#include "fwkFont.h"
#include "modelFixtures.h"

namespace {

uint32_t white(int32_t, int32_t) { return 0xFFFFFFFFu; }

void LayoutOfALongLine(benchmark::State& state) {
  ModelWorld world;
  // One width for each character code from 32 to 126, the range given to FotBuild: 126 - 32 + 1 =
  // 95.
  std::vector<uint8_t> widths(95, 7);
  world.folder.write("game/Bin/Common/Fonts/Interface Medium.fot", FotBuild("Bench", 32, 126, 8, {FotImage{widths}}));
  WorldInterfaceFontSet(FontOpen(1, "Bin\\Common\\Fonts\\Interface Medium.fot"));
  for (const char* piece : {"Top Left", "Top", "Top Right", "Left", "Center", "Right", "Bottom Left", "Bottom",
                            "Bottom Right", "Tail Point Left", "Tail Point Left Top", "Tail Point Right",
                            "Tail Point Right Top"})
    WritePicture(world.folder, std::string("Bin/Bubbles/Bench ") + piece + ".tga", 16, 16, white);
  // The path is the shared start of the thirteen picture names written above, without the space
  // and the piece name.
  BubbleOpen(0, "Bin\\Bubbles\\Bench");
  std::string line;
  while (line.size() < 200) line += "word" + std::to_string(line.size() % 7) + " ";
  // Each pass adds six characters, so the loop stops at 204 and the last word is cut short here.
  line.resize(200);
  // Kept outside the loop so that the last layout's line count can be read after the timing.
  dialogBubble bubble;
  for (auto _ : state) {
    BubbleBuildCalc(line, 0, true, 400, bubble);
    benchmark::DoNotOptimize(bubble.lines.data());
  }
  state.counters["lines"] = static_cast<double>(bubble.lines.size());
  // Both resets run while world still exists, as it is destroyed only on return.
  BubbleTypesClear();
  WorldInterfaceFontSet(0);
}

BENCHMARK(LayoutOfALongLine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
