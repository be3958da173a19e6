// UntGameCapture: the game's own rendering read back into images.
//
// Three uses share the capture: numbered screenshots ("screenshotN.bmp" in
// the pictures folder under the product's name, else "Screenshots" beside the
// executable, else the executable's folder), the darkened blue-grey still of
// the current screen that the pause and journal pages show beneath them (the
// background frames), and the thumbnails of save games.
//
// A capture draws a state without presenting it, waits for OpenGL and reads
// the viewport: rows bottom-up, each pixel 0xAABBGGRR, marked 24 bits so that
// writers store no alpha. Flipping the rows and swapping red and blue turn it
// into the image convention (rows top-down, 0xAARRGGBB).
#pragma once

#include <cstdint>

#include "fwkImage.h"
#include "fwkModel.h"

// The renderer of the states (present, state; 0 the current one), which the
// states register at start-up: the capture sits below them. Until then a
// capture draws nothing and reads what the viewport holds.
using captureRenderFunc = void (*)(bool present, int32_t state);
void CaptureRendererSet(captureRenderFunc render);
// Draws the state (0: the current one) without presenting it and reads the
// viewport into a fresh image (any previous image is freed).
void ScreenCapture(imageData*& image, int32_t state);
void CaptureFlipRows(imageData*& image);
void CaptureSwapRedBlue(imageData*& image);
// Removes (or, for negative margins, adds zero pixels at) the four sides.
void CaptureCrop(imageData*& image, int32_t left, int32_t right, int32_t top, int32_t bottom);
void CaptureCropCentre(imageData*& image, int32_t width, int32_t height);
// Box-filtered resample; alpha becomes 0.
void CaptureResize(imageData*& image, int32_t width, int32_t height);
// The game state drawn and captured, box-resized to cover the size, the
// excess cut half from each side (the odd pixel from the right and the
// bottom), then in the image convention: a save game's thumbnail. An empty
// image when nothing could be read.
void CaptureThumbnail(imageData*& image, int32_t width, int32_t height);
// The folder screenshots go to ("" when none can be made), and the save.
std::string ScreenshotFolder();
void ScreenshotSave();

// The background frames: built from the current state by "AppScreenShot",
// drawn full-size beneath the room, black after a change of context.
void BackgroundFramesBuild();
void BackgroundFramesRender();
void BackgroundFramesFree();
// The dark blue-grey of a pixel of the background frames.
uint32_t BackgroundFramesTint(uint32_t pixel);

// The full-size picture of a capture: turned upright, red and blue swapped,
// cut to the game display's size about its centre, named and made a model
// (0 for no image); a change of context rebuilds its texture black.
modelHandle CapturePictureModel(imageData*& image, const std::string& name);

// Registers "AppScreenShot" and "AppScreenShotSave".
void GameCaptureRoutinesRegister();
