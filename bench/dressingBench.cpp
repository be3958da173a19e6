// The computer's turns on a 16 x 16 battle board: four computer stacks walk
// towards the player's two round a wall, one round of turns per iteration
// (GL calls recorded, not drawn).
//
//   build/bench/bench/dressingBench
#include <benchmark/benchmark.h>

#include "UntDressing.h"
#include "UntSprite.h"
#include "modelFixtures.h"

namespace {

void ComputerRound(benchmark::State& state) {
  ModelWorld world;
  WorldRandomSeed(7);
  world.folder.write("game/Bin/Rooms/Dressings/Maps/Units.dat",
                     "[Mannequin]\r\nAttack=3\r\nDefense=3\r\nDamage Min=1\r\nDamage Max=3\r\nHP=1000\r\nSpeed=6\r\n"
                     "[Detective]\r\nAttack=3\r\nDefense=3\r\nDamage Min=1\r\nDamage Max=3\r\nHP=1000\r\nSpeed=4\r\n");
  std::string map = "[tiles]\r\n1=,GRASS\r\n2=,impassable\r\n[map 1]\r\nname=Terrain\r\n";
  for (int r = 0; r < 16; ++r) {
    map += "row " + std::to_string(r + 1) + "=";
    for (int c = 0; c < 16; ++c) map += std::string(c ? "," : "") + ((c == 8 && r < 12) ? "2" : "1");
    map += "\r\n";
  }
  const char* stacks[] = {"Mannequin,1,1,AI", "Mannequin,1,16,AI", "Mannequin,3,8,AI", "Mannequin,2,4,AI",
                          "Detective,16,16,PC", "Detective,16,1,PC"};
  for (int i = 0; i < 6; ++i) {
    std::string s = stacks[i];
    size_t a = s.find(','), b = s.find(',', a + 1), c = s.find(',', b + 1);
    map += "[entity " + std::to_string(i + 1) + "]\r\ntype=" + s.substr(0, a) + "\r\nposition=" +
           s.substr(a + 1, c - a - 1) + "\r\nunitCount=10\r\nside=" + s.substr(c + 1) + "\r\n";
  }
  world.folder.write("game/board.map", map);
  TDressingBattleground board(1, nullptr);
  for (auto _ : state) {
    // A fresh board each time (its opening already plays the computer's
    // first round, which is not timed); then one more round from the start.
    state.PauseTiming();
    if (!board.Open("board.map") || board.StackCount() != 6) state.SkipWithError("the board did not open");
    state.ResumeTiming();
    board.TurnOrderBuild();
    board.ComputerTurns();
  }
}

BENCHMARK(ComputerRound)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
