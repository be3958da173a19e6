// Throughput of the data-file layer against a plain read() loop over the same
// 64 MiB, as a loose file and as an archive entry, and the cost of opening one
// name among 10,000 archive entries.
//
//   build/test/bench/dataFileBench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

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
    std::vector<KvpEntry> entries;
    for (int i = 0; i < 10000; ++i) entries.push_back({"Bin\\entry" + std::to_string(i), "x"});
    entries.push_back({"big", data});
    folder.write("game/data.kvp", KvpBuild(entries));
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
BENCHMARK(OpenAmongManyEntries);

}  // namespace

BENCHMARK_MAIN();
