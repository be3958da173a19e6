// Fixtures for the model, material, shader and font tests: the framework core
// and the model managers started on a test folder with a recording GL table,
// pictures written by the framework's own writers, and a ".fot" writer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "glRecorder.h"
#include "testSupport.h"

struct imageData;

class ModelWorld {
 public:
  explicit ModelWorld(std::vector<std::string> params = {});
  ~ModelWorld();

  TestFolder folder;
  GLRecorder gl;
  // The log written so far.
  std::string log() const;
};

// A picture of the given size whose pixels come from a function of (x, y),
// written as TGA (or BMP by the extension) under the game folder.
using PixelFunction = uint32_t (*)(int32_t x, int32_t y);
void WritePicture(const TestFolder& folder, const std::string& name, int32_t width, int32_t height,
                  PixelFunction pixel);
// An image list with one picture of the given size filled with one colour.
imageData* MakeImage(int32_t width, int32_t height, uint32_t color);

// A ".fot" file: a header and image chunks of glyph widths. Each image is
// filled with solid white glyph blocks laid out as the reader cuts them.
struct FotImage {
  std::vector<uint8_t> widths;
  uint8_t first = 32;      // the chunk's own range; only its length matters
  int32_t extraBytes = 0;  // bytes after the widths, counted in the length
  int32_t lengthDelta = 0; // added to the written length
};
std::string FotBuild(const std::string& name, uint8_t first, uint8_t last, uint8_t height,
                     const std::vector<FotImage>& images, int32_t headerExtra = 0);
