// Throughput of the data-file layer against a plain read() loop over the same
// 64 MiB, as a loose file and as an archive entry, the byte-at-a-time line
// reader and the small reads of the loaders over 1 MiB of text, and the cost
// of opening one name among 10,000 archive entries; and opening N loose files
// beside a patch folder that holds N other files of the same folder, against
// N files that no patch folder shadows, at N and 4N (a lookup that misses in
// a patch folder should cost no more than one that hits).
//
//   build/test/bench/dataFileBench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "fwkDataFile.h"
#include "testSupport.h"

namespace {

constexpr int32_t fileSize = 64 << 20;
constexpr int32_t chunk = 64 << 10;

struct Fixture {
  TestFolder folder;
  Fixture() {
    std::string data(static_cast<size_t>(fileSize), '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131);
    folder.write("game/big.bin", data);
    std::string text;
    while (text.size() < (1u << 20)) text += "key" + std::to_string(text.size()) + "=some value of a line\r\n";
    folder.write("game/text.ini", text);
    for (int n : {1000, 4000}) {
      for (int i = 0; i < n; ++i) {
        std::string file = "/file" + std::to_string(i) + ".txt";
        folder.write("game/Bin/Shadowed" + std::to_string(n) + file, "x");
        folder.write("game/Bin/Alone" + std::to_string(n) + file, "x");
        folder.write("game/Patch000001/Bin/Shadowed" + std::to_string(n) + "/other" + std::to_string(i) + ".txt", "p");
      }
    }
    std::vector<KvpEntry> entries;
    for (int i = 0; i < 10000; ++i) entries.push_back({"Bin\\entry" + std::to_string(i), "x"});
    entries.push_back({"big", data});
    folder.write("game/data.kvp", KvpBuild(entries));
    // Folders changed within the last moments are listed again at every
    // lookup (a change in the same tick of the clock would not show); the
    // game's content is older than that.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    CoreStart();
  }
  ~Fixture() { CoreStop(); }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void PlainRead(benchmark::State& state) {
  std::string path = fixture().folder.game() + "big.bin";
  std::unique_ptr<char[]> buffer(new char[chunk]);
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY);
    while (::read(fd, buffer.get(), chunk) > 0) {
    }
    ::close(fd);
  }
  state.SetBytesProcessed(state.iterations() * fileSize);
}

void DataFileHandleRead(benchmark::State& state, const char* name) {
  fixture();
  std::unique_ptr<char[]> buffer(new char[chunk]);
  for (auto _ : state) {
    dataFileId id = DataFileOpen(name);
    while (DataFileRead(id, buffer.get(), chunk) > 0) {
    }
    DataFileClose(id);
  }
  state.SetBytesProcessed(state.iterations() * fileSize);
}

void LooseFile(benchmark::State& state) { DataFileHandleRead(state, "big.bin"); }
void ArchiveEntry(benchmark::State& state) { DataFileHandleRead(state, "BIG"); }

// One MiB of text read line by line, one byte per read, as the ini, sheet
// and path readers do.
void LineReads(benchmark::State& state) {
  fixture();
  for (auto _ : state) {
    dataFileId id = DataFileOpen("text.ini");
    size_t lines = 0;
    while (!DataFileEOF(id)) lines += DataFileReadLine(id).size();
    benchmark::DoNotOptimize(lines);
    DataFileClose(id);
  }
  state.SetBytesProcessed(state.iterations() * (1 << 20));
}

// The 4-byte reads of a loader parsing fields after a header.
void FieldReads(benchmark::State& state) {
  fixture();
  for (auto _ : state) {
    dataFileId id = DataFileOpen("text.ini");
    int32_t value = 0, sum = 0;
    while (DataFileReadExact(id, &value, 4)) sum += value;
    benchmark::DoNotOptimize(sum);
    DataFileClose(id);
  }
  state.SetBytesProcessed(state.iterations() * (1 << 20));
}

void OpenLooseFiles(benchmark::State& state, const char* folder) {
  fixture();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      dataFileId id = DataFileOpen(std::string("Bin\\") + folder + std::to_string(n) + "\\FILE" + std::to_string(i) + ".TXT");
      benchmark::DoNotOptimize(id);
      DataFileClose(id);
    }
  }
  state.counters["per_open_us"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                         benchmark::Counter::kIs1000);
}
void OpenBesidePatch(benchmark::State& state) { OpenLooseFiles(state, "Shadowed"); }
void OpenWithoutPatch(benchmark::State& state) { OpenLooseFiles(state, "Alone"); }

void OpenAmongManyEntries(benchmark::State& state) {
  fixture();
  int i = 0;
  for (auto _ : state) {
    dataFileId id = DataFileOpen("Bin\\entry" + std::to_string(i++ % 10000));
    benchmark::DoNotOptimize(id);
    DataFileClose(id);
  }
}

BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(LooseFile)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(LineReads)->Unit(benchmark::kMillisecond);
BENCHMARK(FieldReads)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenAmongManyEntries);
BENCHMARK(OpenWithoutPatch)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenBesidePatch)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
