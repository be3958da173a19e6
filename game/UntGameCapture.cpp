/*
 * Reads the rendered viewport back into an image and reshapes it for thumbnails, screenshot files
 * and the tinted still. ScreenCapture fills the image, and the other steps then cut, scale, flip
 * or recolour it in place through the same pointer. Cuts and scaling work on a second image and
 * move its pixels over, so a failed allocation leaves the first one intact. The renderer callback
 * and the still's model are kept between calls; a captured image belongs to the caller, who frees
 * it.
 */
#include "UntGameCapture.h"

#include <cmath>

#include "UntGameServices.h"
#include "fwkDataFile.h"
#include "fwkGraphics.h"
#include "fwkLog.h"
#include "fwkMath.h"
#include "fwkModel.h"
#include "fwkScript.h"
#include "platform.h"

namespace {

captureRenderFunc stateRenderer = nullptr;

// The size starts at 1 x 1 so that BackgroundFramesRender has a viewport and a projection that
// aren't empty before a still is built.
struct BackgroundFrames {
  modelHandle model = 0;
  int32_t width = 1;
  int32_t height = 1;
};

BackgroundFrames frames;

// Handed to ModelNewFromImage as the rebuild callback. It recovers just the size of the texture
// and writes no pixels, as the captured picture is no longer at hand; loaded is set only when the
// allocation succeeded.
void backgroundFramesRebuild(int32_t texture, imageData*& image) {
  int32_t width = 0, height = 0;
  if (TModelTextureManager* textures = ModelTextureManagerGet()) textures->GetSize(texture, width, height);
  if (!image) ImageAdd(image);
  if (ImageAllocate(image, width, height)) image->loaded = 1;
}

int32_t appScreenShot(scriptID, threadID) {
  BackgroundFramesBuild();
  return 1;
}

int32_t appScreenShotSave(scriptID, threadID) {
  ScreenshotSave();
  return 1;
}

}  // namespace

void CaptureRendererSet(captureRenderFunc render) { stateRenderer = render; }

void ScreenCapture(imageData*& image, int32_t state) {
  ImageFree(image);
  if (stateRenderer) stateRenderer(false, state);
  GraphicsFinish();
  graphicsRect viewport{};
  GraphicsViewportGet(viewport);
  ImageAdd(image);
  // Set before the allocation, so a failure still hands back an image, but one without pixels;
  // callers test for that and not just for null.
  image->loaded = 1;
  image->sourceBits = 24;
  if (!ImageAllocate(image, viewport.width, viewport.height)) return;
  std::vector<uint8_t> rgba;
  GraphicsReadPixels(viewport.x, viewport.y, viewport.width, viewport.height, rgba);
  for (size_t i = 0; i < image->pixels.size(); ++i) {
    const uint8_t* p = &rgba[i * 4];
    // Bytes 0x10, 0x20, 0x30, 0xFF become 0xFF302010, built with shifts so that the result doesn't
    // depend on the machine's byte order.
    image->pixels[i] = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
  }
}

void CaptureFlipRows(imageData*& image) {
  if (!image || image->pixels.empty()) return;
  int32_t width = image->width;
  // Stops at half the height, since going on would swap the rows back. With 5 rows, 0 and 4 then 1
  // and 3 change places and row 2 stays.
  for (int32_t i = 0; i < image->height / 2; ++i) {
    auto top = image->pixels.begin() + static_cast<std::ptrdiff_t>(i) * width;
    auto bottom = image->pixels.begin() + static_cast<std::ptrdiff_t>(image->height - 1 - i) * width;
    std::swap_ranges(top, top + width, bottom);
  }
}

void CaptureSwapRedBlue(imageData*& image) {
  if (!image) return;
  for (uint32_t& p : image->pixels) p = UtilColorSwapRB(p);
}

void CaptureCrop(imageData*& image, int32_t left, int32_t right, int32_t top, int32_t bottom) {
  if (!image) return;
  if (left == 0 && right == 0 && top == 0 && bottom == 0) return;
  int64_t width = image->width, height = image->height;
  // Margins that would leave nothing are ignored and the image keeps its size. The sums are made
  // in 64 bits so that large margins can't wrap.
  if (int64_t(left) + right >= width || int64_t(top) + bottom >= height) return;
  int64_t newWidth = width - left - right, newHeight = height - top - bottom;
  if (newWidth <= 0 || newHeight <= 0) return;
  imageData* cropped = nullptr;
  ImageAdd(cropped);
  if (!ImageAllocate(cropped, newWidth, newHeight)) {
    ImageFree(cropped);
    return;
  }
  for (int64_t y = 0; y < newHeight; ++y) {
    for (int64_t x = 0; x < newWidth; ++x) {
      int64_t sx = left + x, sy = top + y;
      // A negative margin makes the new image larger: with left at -2 the first two columns map to
      // -2 and -1, outside the source, and are left as allocated.
      if (sx >= 0 && sx < width && sy >= 0 && sy < height)
        cropped->pixels[static_cast<size_t>(y * newWidth + x)] = image->pixels[static_cast<size_t>(sy * width + sx)];
    }
  }
  // Just the size and the pixels are taken over, so the name and the other fields of the caller's
  // image survive.
  image->width = cropped->width;
  image->height = cropped->height;
  image->pixels = std::move(cropped->pixels);
  ImageFree(cropped);
}

void CaptureCropCentre(imageData*& image, int32_t width, int32_t height) {
  if (!image) return;
  // The right and bottom margins take the remainder: 1283 cut to 1280 removes 1 on the left and 2
  // on the right. An image smaller than the size gets negative margins and is padded instead.
  int32_t left = (image->width - width) / 2;
  int32_t right = image->width - width - left;
  int32_t top = (image->height - height) / 2;
  int32_t bottom = image->height - height - top;
  CaptureCrop(image, left, right, top, bottom);
}

void CaptureResize(imageData*& image, int32_t width, int32_t height) {
  if (!image || image->width < 1 || image->height < 1) return;
  width = std::max(width, 1);
  height = std::max(height, 1);
  int64_t oldWidth = image->width, oldHeight = image->height;
  // Half the width of the averaging window. Shrinking 1280 to 320 gives 2, so each new pixel
  // averages up to 5 columns and neighbouring windows overlap; doubling the size gives 0, which
  // copies the nearest pixel.
  int32_t hx = MathRound(double(oldWidth) / width / 2);
  int32_t hy = MathRound(double(oldHeight) / height / 2);
  imageData* resized = nullptr;
  ImageAdd(resized);
  if (!ImageAllocate(resized, width, height)) {
    ImageFree(resized);
    return;
  }
  for (int64_t y = 0; y < height; ++y) {
    int64_t sy = oldHeight * y / height;
    int64_t y0 = std::max<int64_t>(0, sy - hy), y1 = std::min<int64_t>(oldHeight - 1, sy + hy);
    for (int64_t x = 0; x < width; ++x) {
      int64_t sx = oldWidth * x / width;
      int64_t x0 = std::max<int64_t>(0, sx - hx), x1 = std::min<int64_t>(oldWidth - 1, sx + hx);
      uint64_t sum[3] = {0, 0, 0};
      for (int64_t yy = y0; yy <= y1; ++yy)
        for (int64_t xx = x0; xx <= x1; ++xx) {
          uint32_t p = image->pixels[static_cast<size_t>(yy * oldWidth + xx)];
          for (int c = 0; c < 3; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
        }
      // Counts the window after clipping to the image, so pixels at the border aren't darkened by
      // samples that don't exist.
      uint64_t count = static_cast<uint64_t>((y1 - y0 + 1) * (x1 - x0 + 1));
      uint32_t out = 0;
      for (int c = 0; c < 3; ++c) out |= static_cast<uint32_t>(sum[c] / count) << (8 * c);
      resized->pixels[static_cast<size_t>(y * width + x)] = out;
    }
  }
  image->width = width;
  image->height = height;
  image->pixels = std::move(resized->pixels);
  ImageFree(resized);
}

void CaptureThumbnail(imageData*& image, int32_t width, int32_t height) {
  ScreenCapture(image, stateGame);
  if (!image || image->width < 1 || image->height < 1 || width < 1 || height < 1) return;
  const double sx = double(image->width) / width, sy = double(image->height) / height;
  // Scaling by the smaller ratio makes both sides cover the size. From 1280 x 720 to 100 x 100 the
  // ratios are 12.8 and 7.2, so the image becomes 178 x 100 and the cut takes 39 from each side.
  if (sy >= sx) CaptureResize(image, width, MathRound(image->height / sx));
  else CaptureResize(image, MathRound(image->width / sy), height);
  CaptureCropCentre(image, width, height);
  CaptureFlipRows(image);
  CaptureSwapRedBlue(image);
}

// Creates the folder it picks if needed. The base folders are joined without a separator and must
// already end in one; callers append a file name directly to the result.
std::string ScreenshotFolder() {
  std::string product = UtilVersionInfoGet("ProductName");
  std::string pictures = UtilPicturesFolder();
  if (!product.empty() && !pictures.empty()) {
    std::string folder = pictures + product + "\\";
    if (PlatformDirectoryExists(folder) || PlatformCreateDirectory(folder)) return folder;
  }
  std::string beside = UtilAppFolder() + "Screenshots\\";
  if (PlatformDirectoryExists(beside) || PlatformCreateDirectory(beside)) return beside;
  return UtilAppFolder();
}

void ScreenshotSave() {
  std::string folder = ScreenshotFolder();
  if (folder.empty()) {
    LogError("ScreenshotSave - Unable to create suitable directory for screenshots.");
    return;
  }
  imageData* image = nullptr;
  ScreenCapture(image, 0);
  CaptureFlipRows(image);
  CaptureSwapRedBlue(image);
  // Takes the lowest free number, so gaps are filled: with 1 and 3 present the new file is 2.
  for (int n = 1;; ++n) {
    // A name is free only when nothing at all has it (a folder neither).
    std::string file = folder + "screenshot" + std::to_string(n) + ".bmp";
    if (PlatformFileExists(file) || PlatformDirectoryExists(file)) continue;
    ImageSave(file, image);
    // The file is opened again to learn whether the save worked; a missing or empty one is logged.
    rawFileId written = DataFileRawOpen(file);
    if (!written || DataFileRawGetSize(written) == 0)
      LogError("ScreenshotSave - Unable to write screenshot file \"" + file + "\".");
    DataFileRawClose(written);
    break;
  }
  ImageFree(image);
}

uint32_t BackgroundFramesTint(uint32_t pixel) {
  // The plain average treats the three channels alike, so the capture's red and blue needn't be
  // swapped first. White gives a grey of 255 and then 63, 65 and 84, which is 0x3F4154 with alpha
  // 0.
  uint32_t g = (((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) / 3;
  return ((g * 126 / 510) << 16) | ((g * 131 / 510) << 8) | (g * 169 / 510);
}

void BackgroundFramesBuild() {
  imageData* image = nullptr;
  ScreenCapture(image, 0);
  CaptureFlipRows(image);
  displayId display = GamePrimaryDisplay();
  CaptureCropCentre(image, GraphicsDisplayGetWidth(display), GraphicsDisplayGetHeight(display));
  // Taken after the cut and before the image is freed, as BackgroundFramesRender needs the size
  // later.
  frames.width = image->width;
  frames.height = image->height;
  for (uint32_t& p : image->pixels) p = BackgroundFramesTint(p);
  ModelDelete(frames.model);
  image->name = "backgroundFrames";
  image->sourceBits = 24;
  frames.model = ModelNewFromImage(display, image, backgroundFramesRebuild, true);
  ImageFree(image);
}

void BackgroundFramesRender() {
  graphicsRect saved{};
  GraphicsViewportGet(saved);
  // Viewport and projection both get the still's size, so one unit is one pixel of the picture;
  // the viewport found on entry is put back afterwards.
  GraphicsViewportSet(0, 0, frames.width, frames.height);
  GraphicsSet2D(frames.width, frames.height);
  ModelRender(frames.model);
  GraphicsViewportSetRect(saved);
}

void BackgroundFramesFree() {
  ModelDelete(frames.model);
  frames = BackgroundFrames{};
}

// Changes the caller's image in place and doesn't free it.
modelHandle CapturePictureModel(imageData*& image, const std::string& name) {
  if (!image) return 0;
  CaptureFlipRows(image);
  CaptureSwapRedBlue(image);
  displayId display = GamePrimaryDisplay();
  CaptureCropCentre(image, GraphicsDisplayGetWidth(display), GraphicsDisplayGetHeight(display));
  image->name = name;
  image->sourceBits = 24;
  return ModelNewFromImage(display, image, backgroundFramesRebuild, true);
}

void GameCaptureRoutinesRegister() {
  ScriptAppRoutineRegister("AppScreenShot", appScreenShot);
  ScriptAppRoutineRegister("AppScreenShotSave", appScreenShotSave);
}
