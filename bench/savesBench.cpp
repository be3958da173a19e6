// Save games: a save (thumbnail from the hook, two agents' worth of state and
// a 1280 x 720 fog layer) and its load, and the save list built at start-up
// from a folder of 100 saves with their thumbnails (GL calls recorded, not
// drawn).
//
//   build/bench/bench/savesBench
#include <benchmark/benchmark.h>

#include "UntGameFog.h"
#include "UntGameSaves.h"
#include "fwkScript.h"
#include "fwkState.h"
#include "modelFixtures.h"
#include "saveFileWriter.h"
#include "testSupport.h"
#include "vmcWriter.h"

namespace {

void thumbnail(imageData*& image, int32_t width, int32_t height) {
  ImageFree(image);
  ImageAdd(image);
  ImageAllocate(image, width, height);
  for (size_t i = 0; i < image->pixels.size(); ++i) image->pixels[i] = uint32_t(i * 2654435761u) & 0xFFFFFFu;
}

// A game in play: the state, a started script module and a fog layer.
struct Game {
  ModelWorld world;
  Game() {
    StateSetUpdate(3, [] {});
    StateSetUpdate(4, [] {});
    StateSetSaveName(3, "Game");
    ScriptInit();
    VmcWriter start;
    start.code.Ret();
    world.folder.write("game/Bin/gameStart.vmc", start.Bytes());
    std::vector<std::pair<uint16_t, uint8_t>> runs(14, {65535, 0});
    runs.push_back({4110, 0});
    world.folder.write("game/Bin/Fog/Wide.mat", MatBuild(1280, 720, {{0x8080FFu, "Fog"}, {0, "Clear"}}, runs));
    saveGameHooks hooks;
    hooks.thumbnail = thumbnail;
    SaveGameHooksSet(hooks);
    StateVariableSetString(3, "Script Room File", "Shop");
    FogOfWarAdd("Wide", "Bin\\Fog");
    FogOfWarUncover("Wide", 0, 300, 1279, 300, 60);
    FileBuildSaveList();
  }
  ~Game() {
    FileSaveImagesRelease();
    FogOfWarClear();
    SaveGameHooksSet({});
    ScriptFinal();
  }
};

void SaveTheGame(benchmark::State& state) {
  Game game;
  saveHeader header;
  header.description = "bench";
  for (auto _ : state) FileSaveGame(SaveFolder() + "savegame1.sav", header);
}

void LoadTheGame(benchmark::State& state) {
  Game game;
  saveHeader header;
  FileSaveGame(SaveFolder() + "savegame1.sav", header);
  for (auto _ : state) FileLoadGame(SaveFolder() + "savegame1.sav");
}

void ListOfAHundredSaves(benchmark::State& state) {
  Game game;
  for (int i = 1; i <= 100; ++i) {
    SaveFixture save;
    save.date = 45000 + i;
    game.world.folder.write("user/Pallwick/savegame" + std::to_string(i) + ".sav", SaveFileBytes(save));
  }
  for (auto _ : state) FileBuildSaveList();
}

BENCHMARK(SaveTheGame)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadTheGame)->Unit(benchmark::kMillisecond);
BENCHMARK(ListOfAHundredSaves)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
