// Decoding speed of the GIF and JPEG readers against the system's libjpeg
// and giflib on the same 1280 x 720 files:
//   build/bench/imageCodecBench
// and the instructions per pixel, which repeat from run to run, on these
// files and on any baseline JPEG files named:
//   bench/jpegInstructions.sh [build folder] [files]
// The files are made here: the JPEGs (4:2:0 and 4:4:4, quality 85) by the
// tests' baseline encoder, the GIF by the program's own writer. Our readers
// take them from memory files; giflib reads the GIF from a temporary file. The system
// libraries are reached through dlopen, only in this benchmark; a library
// that is missing is left out. The run ends with the time ratios.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fwkDataFile.h"
#include "fwkImage.h"
#include "jpgTestEncoder.h"
#include "testSupport.h"

extern "C" {
#include <jpeglib.h>
}

namespace {

utilArrayByte BytesOf(const std::string& text) { return utilArrayByte(text.begin(), text.end()); }

jpgTestImage Picture() {
  jpgTestImage image{1280, 720, {}};
  image.pixels.reserve(1280 * 720);
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x) {
      int r = int(128 + 100 * std::sin(x * 0.013) * std::cos(y * 0.021));
      int g = int(128 + 90 * std::sin((x + y) * 0.008));
      int b = (x * 7 + y * 3) % 256;
      if (((x / 40) + (y / 30)) % 7 == 0) r = g = b = (x * y) % 256;
      image.pixels.push_back(uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b));
    }
  return image;
}

struct fixtures {
  std::string jpg420, jpg444, gif;
  std::string gifPath;
};

fixtures& Files() {
  static fixtures files = [] {
    fixtures f;
    jpgTestImage picture = Picture();
    jpgTestEncodeOptions options;
    options.quality = 85;
    options.h1 = options.v1 = 2;
    f.jpg420 = JpgTestEncode(picture, options);
    options.h1 = options.v1 = 1;
    f.jpg444 = JpgTestEncode(picture, options);
    // A 256-colour picture of the same size through the program's writer.
    imageData* list = nullptr;
    imageData* record = ImageAdd(list);
    ImageAllocate(record, 1280, 720);
    record->sourceBits = 8;
    for (int i = 0; i < 256; ++i) record->palette[i] = uint32_t(i * 0x010203) & 0xFFFFFF;
    for (size_t i = 0; i < record->pixels.size(); ++i)
      record->pixels[i] = record->palette[(picture.pixels[i] >> 8) & 0xFF];
    f.gifPath = "/tmp/imageCodecBench." + std::to_string(getpid()) + ".gif";
    ImageSaveGIF(f.gifPath, list);
    ImageFree(list);
    if (FILE* in = std::fopen(f.gifPath.c_str(), "rb")) {
      char buffer[65536];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) f.gif.append(buffer, n);
      std::fclose(in);
    }
    DataFileMemoryAdd("bench420.jpg", BytesOf(f.jpg420));
    DataFileMemoryAdd("bench444.jpg", BytesOf(f.jpg444));
    DataFileMemoryAdd("bench.gif", BytesOf(f.gif));
    return f;
  }();
  return files;
}

void OursDecode(benchmark::State& state, const char* name) {
  Files();
  for (auto _ : state) {
    imageData* list = nullptr;
    ImageOpen(name, list);
    if (!list || !list->loaded) state.SkipWithError("not decoded");
    benchmark::DoNotOptimize(list->pixels.data());
    ImageFree(list);
  }
}

// --- the system's libjpeg through dlopen ---------------------------------------

struct libjpeg {
  void* library = dlopen("libjpeg.so.62", RTLD_NOW);
  template <typename T>
  T get(const char* name) const {
    return library ? reinterpret_cast<T>(dlsym(library, name)) : nullptr;
  }
  decltype(&jpeg_std_error) stdError = get<decltype(&jpeg_std_error)>("jpeg_std_error");
  decltype(&jpeg_CreateDecompress) create = get<decltype(&jpeg_CreateDecompress)>("jpeg_CreateDecompress");
  decltype(&jpeg_mem_src) memorySource = get<decltype(&jpeg_mem_src)>("jpeg_mem_src");
  decltype(&jpeg_read_header) readHeader = get<decltype(&jpeg_read_header)>("jpeg_read_header");
  decltype(&jpeg_start_decompress) start = get<decltype(&jpeg_start_decompress)>("jpeg_start_decompress");
  decltype(&jpeg_read_scanlines) readLines = get<decltype(&jpeg_read_scanlines)>("jpeg_read_scanlines");
  decltype(&jpeg_finish_decompress) finish = get<decltype(&jpeg_finish_decompress)>("jpeg_finish_decompress");
  decltype(&jpeg_destroy_decompress) destroy = get<decltype(&jpeg_destroy_decompress)>("jpeg_destroy_decompress");
  bool ready() const {
    return stdError && create && memorySource && readHeader && start && readLines && finish && destroy;
  }
};

const libjpeg& Jpeg() {
  static libjpeg library;
  return library;
}

jmp_buf jpegFailure;
void JpegError(j_common_ptr) { longjmp(jpegFailure, 1); }

// One decoding of a file into RGB rows; false when the library fails.
bool SystemJpegDecodeOnce(const libjpeg& jpeg, const std::string& file, std::vector<uint8_t>& pixels) {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg.stdError(&errors);
  errors.error_exit = JpegError;
  if (setjmp(jpegFailure)) {
    jpeg.destroy(&info);
    return false;
  }
  jpeg.create(&info, JPEG_LIB_VERSION, sizeof info);
  jpeg.memorySource(&info, reinterpret_cast<const unsigned char*>(file.data()), file.size());
  jpeg.readHeader(&info, TRUE);
  info.dct_method = JDCT_ISLOW;
  jpeg.start(&info);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels.data() + size_t(info.output_scanline) * info.output_width * 3;
    jpeg.readLines(&info, &row, 1);
  }
  jpeg.finish(&info);
  jpeg.destroy(&info);
  return true;
}

void SystemJpegDecode(benchmark::State& state, bool subsampled) {
  const libjpeg& jpeg = Jpeg();
  if (!jpeg.ready()) {
    state.SkipWithError("libjpeg.so.62 not found");
    return;
  }
  const std::string& file = subsampled ? Files().jpg420 : Files().jpg444;
  std::vector<uint8_t> pixels(1280 * 720 * 3);
  for (auto _ : state) {
    if (!SystemJpegDecodeOnce(jpeg, file, pixels)) {
      state.SkipWithError("libjpeg failed");
      return;
    }
    benchmark::DoNotOptimize(pixels.data());
  }
}

// A JPEG file named on the command line, as the memory file "counted.jpg".
std::string countedFile;

// One decoding for an instruction count (bench/jpegInstructions.sh runs it
// under callgrind, counting only inside this function): "ours420",
// "ours444", "system420" or "system444", or "ours:FILE" and "system:FILE".
// The files are made or read before it.
__attribute__((noinline)) bool CountedDecode(const std::string& which, std::vector<uint8_t>& pixels) {
  if (which == "ours420" || which == "ours444" || which.rfind("ours:", 0) == 0) {
    imageData* list = nullptr;
    ImageOpen(which == "ours420" ? "bench420.jpg" : which == "ours444" ? "bench444.jpg" : "counted.jpg", list);
    bool decoded = list && list->loaded;
    ImageFree(list);
    return decoded;
  }
  if (!Jpeg().ready()) return false;
  if (which == "system420" || which == "system444")
    return SystemJpegDecodeOnce(Jpeg(), which == "system420" ? Files().jpg420 : Files().jpg444, pixels);
  if (which.rfind("system:", 0) == 0) return SystemJpegDecodeOnce(Jpeg(), countedFile, pixels);
  return false;
}

// Reads the file of "ours:FILE" or "system:FILE" and sizes the pixels for
// it; prints its pixel count. False when our reader does not decode it.
bool PrepareCountedFile(const std::string& which, std::vector<uint8_t>& pixels) {
  const size_t colon = which.find(':');
  if (colon == std::string::npos) return true;
  FILE* in = std::fopen(which.c_str() + colon + 1, "rb");
  if (!in) return false;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) countedFile.append(buffer, n);
  std::fclose(in);
  DataFileMemoryAdd("counted.jpg", BytesOf(countedFile));
  imageData* list = nullptr;
  ImageOpen("counted.jpg", list);
  const bool decoded = list && list->loaded;
  if (decoded) {
    std::printf("pixels %lld\n", static_cast<long long>(list->width) * list->height);
    pixels.resize(size_t(list->width) * size_t(list->height) * 3);
  }
  ImageFree(list);
  return decoded;
}

// --- the system's giflib through dlopen (opaque handles only) -----------------

struct giflib {
  void* library = dlopen("libgif.so.7", RTLD_NOW);
  using openProc = void* (*)(const char*, int*);
  using slurpProc = int (*)(void*);
  using closeProc = int (*)(void*, int*);
  openProc open = library ? reinterpret_cast<openProc>(dlsym(library, "DGifOpenFileName")) : nullptr;
  slurpProc slurp = library ? reinterpret_cast<slurpProc>(dlsym(library, "DGifSlurp")) : nullptr;
  closeProc close = library ? reinterpret_cast<closeProc>(dlsym(library, "DGifCloseFile")) : nullptr;
  bool ready() const { return open && slurp && close; }
};

void SystemGifDecode(benchmark::State& state) {
  static giflib gif;
  if (!gif.ready()) {
    state.SkipWithError("libgif.so.7 not found");
    return;
  }
  const std::string& path = Files().gifPath;
  for (auto _ : state) {
    int error = 0;
    void* file = gif.open(path.c_str(), &error);
    if (!file || gif.slurp(file) != 1) state.SkipWithError("giflib failed");
    if (file) gif.close(file, &error);
  }
}

// Keeps each benchmark's time per iteration for the ratios at the end.
class ratioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (!run.error_occurred) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

BENCHMARK_CAPTURE(OursDecode, Jpg420, "bench420.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SystemJpegDecode, Jpg420, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OursDecode, Jpg444, "bench444.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SystemJpegDecode, Jpg444, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OursDecode, Gif, "bench.gif")->Unit(benchmark::kMillisecond);
BENCHMARK(SystemGifDecode)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  TestFolder folder;
  CoreStart();
  const std::string once = "--decode-once=";
  if (argc == 2 && std::string(argv[1]).rfind(once, 0) == 0) {
    Files();
    Jpeg();  // the library is opened before the count
    std::vector<uint8_t> pixels(1280 * 720 * 3);
    const std::string which = argv[1] + once.size();
    bool decoded = PrepareCountedFile(which, pixels) && CountedDecode(which, pixels);
    std::remove(Files().gifPath.c_str());
    CoreStop();
    return decoded ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  ratioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* what, const std::string& ours, const std::string& theirs) {
    if (reporter.times.count(ours) && reporter.times.count(theirs))
      std::printf("%s: ours / system = %.2f\n", what, reporter.times[ours] / reporter.times[theirs]);
  };
  ratio("JPEG 4:2:0", "OursDecode/Jpg420", "SystemJpegDecode/Jpg420");
  ratio("JPEG 4:4:4", "OursDecode/Jpg444", "SystemJpegDecode/Jpg444");
  ratio("GIF", "OursDecode/Gif", "SystemGifDecode");
  std::remove(Files().gifPath.c_str());
  CoreStop();
  return 0;
}
