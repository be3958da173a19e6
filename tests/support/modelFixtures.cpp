/*
 * Starts and stops the framework around a test folder, and makes the pictures and font files that
 * tests feed to it. The world's constructor and destructor bracket a test, and picture writing
 * goes through the framework's own image list, so it needs a started world. The font builder only
 * assembles bytes in memory and touches no framework state.
 */
#include "modelFixtures.h"

#include "fwkFont.h"
#include "fwkImage.h"
#include "fwkModel.h"

ModelWorld::ModelWorld(std::vector<std::string> params) : folder(std::move(params)) {
  CoreStart();
  ImageInit();
  FontInit();
  ModelManagersCreate();
  FontDisplayAdd(1);
}

// The members are destroyed after this body, so the folder still exists while the managers and the
// core shut down.
ModelWorld::~ModelWorld() {
  FontFinal();
  ModelManagersFree();
  ImageFinal();
  CoreStop();
}

std::string ModelWorld::log() const { return FileText(folder.dataFolder() + "results.log"); }

imageData* MakeImage(int32_t width, int32_t height, uint32_t color) {
  imageData* list = nullptr;
  ImageAdd(list);
  ImageAllocate(list, width, height);
  list->loaded = 1;
  list->sourceBits = 32;
  for (uint32_t& p : list->pixels) p = color;
  return list;
}

void WritePicture(const TestFolder& folder, const std::string& name, int32_t width, int32_t height,
                  PixelFunction pixel) {
  imageData* list = MakeImage(width, height, 0);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) list->pixels[static_cast<size_t>(y) * width + x] = pixel(x, y);
  std::string path = folder.game() + name;
  folder.write("game/" + name, "");  // makes the folders
  ImageSave(path, list);
  ImageFree(list);
}

std::string FotBuild(const std::string& name, uint8_t first, uint8_t last, uint8_t height,
                     const std::vector<FotImage>& images, int32_t headerExtra) {
  ByteWriter out;
  out.u8(1).u8(0).bytes("FNT");
  // The length counts from the "FNT" tag, tag and length field included (5), but not the two bytes
  // before it: a one-letter name without extra bytes gives 5 + 1 + 1 + 3 = 10.
  out.u16(static_cast<uint16_t>(5 + name.size() + 1 + 3 + headerExtra));
  out.bytes(name).u8(0).u8(first).u8(last).u8(height).bytes(std::string(static_cast<size_t>(headerExtra), 'h'));
  for (const FotImage& image : images) {
    std::string texels(64 * 64 * 4, '\0');
    // Solid white blocks where the glyphs are cut, transparent elsewhere.
    int32_t x = 0, y = 0;
    for (size_t i = 0; i < image.widths.size(); ++i) {
      for (int32_t row = y; row < y + height && row < 64; ++row)
        for (int32_t col = x; col < x + image.widths[i] && col < 64; ++col)
          for (int c = 0; c < 4; ++c) texels[static_cast<size_t>((row * 64 + col) * 4 + c)] = '\xff';
      x += image.widths[i];
      int32_t next = i + 1 < image.widths.size() ? image.widths[i + 1] : 0;
      // A glyph that would end exactly on the edge also wraps: with widths 32 and 32, the second
      // starts at x 0, one glyph height down.
      if (x + next >= 64) {
        x = 0;
        y += height;
      }
    }
    size_t length = 5 + texels.size() + 2 + image.widths.size() + static_cast<size_t>(image.extraBytes);
    out.bytes("IMG").u16(static_cast<uint16_t>(static_cast<int32_t>(length) + image.lengthDelta)).bytes(texels);
    out.u8(image.first).u8(static_cast<uint8_t>(image.first + image.widths.size() - 1));
    for (uint8_t w : image.widths) out.u8(w);
    out.bytes(std::string(static_cast<size_t>(image.extraBytes), 'x'));
  }
  return out.data();
}
