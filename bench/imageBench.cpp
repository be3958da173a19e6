// Decoding speed of the TGA and BMP readers, and the cost of turning a
// picture into texels. Measure in a build without the sanitizers:
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   ninja -C build/release imageBench && build/release/bench/imageBench
// Decode: 1280 x 720 24-bit files (TGA stored and run-length, BMP) read from
// memory files through the dispatcher, in megabytes of file per second, beside
// a plain memcpy of the same number of bytes in the same run; the run ends
// with each reader's rate as a fraction of memcpy's (the goal is at least a
// quarter).
// Texels: a 1280 x 720 picture cut into texels and uploaded, per call, with
// and without the one-pixel frame (without it the picture is first resized to
// the texel size), against a GL table whose entries do nothing, so that only
// the framework's own work is measured.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fwkDataFile.h"
#include "fwkGL.h"
#include "fwkImage.h"
#include "fwkModelTexture.h"
#include "imageFixtures.h"
#include "testSupport.h"

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;

// Smooth colours with flat bands, so that run-length files hold both runs
// and literals.
FixtureRows Picture() {
  FixtureRows rows{kWidth, kHeight, {}};
  rows.values.reserve(size_t(kWidth) * kHeight);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      uint32_t v = uint32_t(x * 255 / kWidth) << 16 | uint32_t(y * 255 / kHeight) << 8 | uint32_t((x ^ y) & 0xFF);
      if ((x / 64 + y / 48) % 5 == 0) v = 0x00336699;
      rows.values.push_back(v);
    }
  return rows;
}

struct benchFile {
  const char* name;
  std::string bytes;
};

std::vector<benchFile>& Files() {
  static std::vector<benchFile> files = [] {
    const FixtureRows picture = Picture();
    TgaOptions stored;
    TgaOptions packed;
    packed.type = 10;
    packed.rle = true;
    BmpOptions bitmap;
    std::vector<benchFile> made = {{"bench.tga", TgaBuild(picture, stored)},
                                   {"benchRle.tga", TgaBuild(picture, packed)},
                                   {"bench.bmp", BmpBuild(picture, bitmap)}};
    for (const benchFile& file : made)
      DataFileMemoryAdd(file.name, utilArrayByte(file.bytes.begin(), file.bytes.end()));
    return made;
  }();
  return files;
}

void Decode(benchmark::State& state, size_t which) {
  const benchFile& file = Files()[which];
  for (auto _ : state) {
    imageData* list = nullptr;
    ImageOpen(file.name, list);
    if (!list || !list->loaded || list->error || list->width != kWidth) {
      state.SkipWithError("not decoded");
      ImageFree(list);
      return;
    }
    benchmark::DoNotOptimize(list->pixels.data());
    ImageFree(list);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.bytes.size()));
}

// A copy of as many bytes as the file has, into a buffer made once.
void Memcpy(benchmark::State& state, size_t which) {
  const std::string& bytes = Files()[which].bytes;
  std::vector<char> target(bytes.size());
  for (auto _ : state) {
    std::memcpy(target.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// --- texels --------------------------------------------------------------------

GLuint nextName = 1;

glTable QuietTable() {
  glTable table = GLTableReal();
  table.GetError = []() -> GLenum { return GL_NO_ERROR; };
  table.GenTextures = [](GLsizei n, GLuint* names) {
    for (GLsizei i = 0; i < n; ++i) names[i] = nextName++;
  };
  table.DeleteTextures = [](GLsizei, const GLuint*) {};
  table.BindTexture = [](GLenum, GLuint) {};
  table.TexParameteri = [](GLenum, GLenum, GLint) {};
  table.TexImage2D = [](GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void* pixels) {
    benchmark::DoNotOptimize(pixels);
  };
  table.Enable = table.Disable = table.EnableClientState = table.DisableClientState = [](GLenum) {};
  table.TexCoordPointer = [](GLint, GLenum, GLsizei, const void*) {};
  return table;
}

void CutAndUpload(benchmark::State& state, bool border) {
  GLTableSet(QuietTable());
  {
    TModelTextureManager manager;
    const FixtureRows picture = Picture();
    imageData* source = nullptr;
    imageData* record = ImageAdd(source);
    record->name = "bench";
    record->width = kWidth;
    record->height = kHeight;
    record->sourceBits = 24;
    record->loaded = 1;
    record->pixels = picture.values;
    int32_t texels = 0;
    for (auto _ : state) {
      // The no-frame path resizes the image it is given, so each call gets
      // its own copy (the copy is timed too; it is small beside the work).
      imageData* image = nullptr;
      ImageAdd(image);
      ImageCopy(image, source);
      int32_t handle = manager.BuildTexture(image, false, nullptr, false, border);
      if (!handle) {
        state.SkipWithError("no texture");
        ImageFree(image);
        break;
      }
      texels = manager.TexelCount(handle);
      manager.CloseTexture(handle);
      ImageFree(image);
    }
    state.counters["texels"] = benchmark::Counter(texels);
    ImageFree(source);
  }
  GLTableReset();
}

// Keeps each benchmark's bytes per second for the ratios at the end.
class rateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions the mean stands for the benchmark.
    for (const Run& run : runs)
      if (!run.error_occurred && run.counters.count("bytes_per_second") &&
          (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean"))
        rates[run.run_name.str()] = run.counters.at("bytes_per_second");
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates;
};

}  // namespace

BENCHMARK_CAPTURE(Memcpy, Tga, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Decode, Tga, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Memcpy, TgaRle, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Decode, TgaRle, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Memcpy, Bmp, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Decode, Bmp, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CutAndUpload, Framed, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CutAndUpload, Unframed, false)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  TestFolder folder;
  CoreStart();
  benchmark::Initialize(&argc, argv);
  rateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* format : {"Tga", "TgaRle", "Bmp"}) {
    const std::string ours = std::string("Decode/") + format, copy = std::string("Memcpy/") + format;
    if (reporter.rates.count(ours) && reporter.rates.count(copy) && reporter.rates[copy] > 0)
      std::printf("%s: reader / memcpy = %.2f (goal at least 0.25)\n", format,
                  reporter.rates[ours] / reporter.rates[copy]);
  }
  CoreStop();
  return 0;
}
