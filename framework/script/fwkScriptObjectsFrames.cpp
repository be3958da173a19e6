// fwkScriptObjectsFrames: frames and frame sets, the pictures of buttons,
// images, lists, sliders and pointers.
//
// A frame is one model per image file (a textured quad of the image's size)
// and an optional ".mat" hit map. The frame set owns the frames and holds the
// object's position: compiling moves every model to (left, top), and a later
// change of left or top moves the models by the difference. LeftSet and
// TopSet only store the numbers (the readers call them before anything is
// compiled), so the models catch up in ModelsPlace, which every operation
// that draws, places or measures models calls first.
//
// Without a display there are no model managers: compiling then builds no
// models or maps and succeeds, so the engine can load, script and hit-test
// pages headless (sizes then come only from FrameSize).
#include <algorithm>
#include <cmath>

#include "fwkMath.h"
#include "fwkScriptObjectsInternal.h"

// --- TScriptFrame ----------------------------------------------------------------------

TScriptFrame::~TScriptFrame() {
  // The frame owns the handles in models, so its end is theirs. Both move operations empty the
  // source's list so that each handle is deleted by one frame only.
  for (modelHandle& model : models) ModelDelete(model);
}

// Takes over the strings, the hit map and the model handles; the sizes and shifts are plain
// copies.
TScriptFrame::TScriptFrame(TScriptFrame&& other) noexcept
    : matFile(std::move(other.matFile)),
      imageFiles(std::move(other.imageFiles)),
      width(other.width),
      height(other.height),
      shiftX(other.shiftX),
      shiftY(other.shiftY),
      mat(std::move(other.mat)),
      models(std::move(other.models)) {
  // The source's destructor still runs. An empty list gives it nothing to delete, where a leftover
  // handle would be deleted twice.
  other.models.clear();
}

TScriptFrame& TScriptFrame::operator=(TScriptFrame&& other) noexcept {
  // Without this test, assigning a frame to itself would delete the very models it is about to
  // keep.
  if (this == &other) return *this;
  // The handles held so far go first, as overwriting the list would lose them.
  for (modelHandle& model : models) ModelDelete(model);
  matFile = std::move(other.matFile);
  imageFiles = std::move(other.imageFiles);
  width = other.width;
  height = other.height;
  shiftX = other.shiftX;
  shiftY = other.shiftY;
  mat = std::move(other.mat);
  models = std::move(other.models);
  other.models.clear();
  return *this;
}

// Opens the hit map and one model per image, keeping models[i] paired with imageFiles[i]. One
// image that fails makes the result false but does not stop the loop, so the remaining images
// still get their models.
bool TScriptFrame::Compile(int32_t displayId, uint8_t blend, uint8_t memory) {
  if (!matFile.empty()) mat = MatOpen(matFile);
  // Compiling again replaces the models, so the old handles are released before the list is
  // refilled with zeros, the mark of a picture that is not open.
  for (modelHandle& model : models) ModelDelete(model);
  models.assign(imageFiles.size(), 0);
  bool every = true;
  for (size_t i = 0; i < imageFiles.size(); ++i) {
    const std::string& image = imageFiles[i];
    // With the memory flag set, the image file is loaded before the model opens it and freed at
    // the end of the same pass, whether or not the open succeeded.
    if (memory) DataFileMemoryLoad(image);
    models[i] = ModelOpenEx(displayId, image, blend);
    if (models[i]) {
      // The frame is as large as its largest image in each direction: from a width and height of
      // 0, images of 64x32 and 48x40 give 64x40.
      width = std::max(width, MathRoundWithin(ModelGetSizeWidth(models[i]), 0));
      height = std::max(height, MathRoundWithin(ModelGetSizeHeight(models[i]), 0));
    } else {
      every = false;
    }
    if (memory) DataFileMemoryFree(image);
  }
  return every;
}

// The point is relative to the frame set's left and top. Taking off the shift brings it into the
// picture's own coordinates: with shiftX 10, an x of 12 tests column 2. The 64-bit difference
// cannot overflow.
bool TScriptFrame::HitTest(int32_t x, int32_t y) const {
  const int64_t px = static_cast<int64_t>(x) - shiftX, py = static_cast<int64_t>(y) - shiftY;
  if (!matFile.empty()) {
    if (px < 0 || py < 0 || px >= mat.width || py >= mat.height) return false;
    // The map is stored row by row: at a width of 32, column 5 of row 2 is entry 69. The size test
    // below covers a pixel array shorter than its width and height say, and entry 0 counts as a
    // miss.
    const size_t at = static_cast<size_t>(py) * static_cast<size_t>(mat.width) + static_cast<size_t>(px);
    return at < mat.pixels.size() && mat.pixels[at] != 0;
  }
  // Without a hit map the whole rectangle counts, its right and bottom edges excluded: a width of
  // 64 accepts columns 0 to 63.
  return px >= 0 && py >= 0 && px < width && py < height;
}

// Stretches pictures whose corners lie at 0 and at their size: every vertex
// off an axis takes the new coordinate; 0 leaves that dimension alone.
void TScriptFrame::SetSize(int32_t newWidth, int32_t newHeight) {
  for (modelHandle& model : models) {
    if (!model) continue;
    const int32_t count = ModelGetVertexCount(model);
    for (int32_t i = 0; i < count; ++i) {
      vector3 v;
      ModelGetVertex(model, i, v);
      // For a new width of 200, a corner at (64, 32) goes to (200, 32) while one at (0, 32) keeps
      // its x.
      if (v.x != 0 && newWidth != 0) v.x = static_cast<float>(newWidth);
      if (v.y != 0 && newHeight != 0) v.y = static_cast<float>(newHeight);
      ModelSetVertex(model, i, v);
    }
    ModelBuffersRebuild(model);
  }
  // Stored outside the loop, so the size also holds for a frame that has no models.
  if (newWidth != 0) width = newWidth;
  if (newHeight != 0) height = newHeight;
}

// An absolute placement, unlike the relative moves below; the recorded shift stays as it is.
void TScriptFrame::SetPosition(int32_t x, int32_t y) {
  for (modelHandle& model : models) ModelSetPosition(model, static_cast<float>(x), static_cast<float>(y), -5);
}

void TScriptFrame::Shift(int32_t dx, int32_t dy) {
  for (modelHandle& model : models) ModelShift(model, static_cast<float>(dx), static_cast<float>(dy), 0);
  // HitTest subtracts these totals, so they have to grow by the same amounts as the models move.
  shiftX = MathSaturate(static_cast<int64_t>(shiftX) + dx);
  shiftY = MathSaturate(static_cast<int64_t>(shiftY) + dy);
}

// The turn adds to earlier ones: a script's write of rotation passes only the difference from the
// old value.
void TScriptFrame::Rotate(int32_t degrees) {
  for (modelHandle& model : models) ModelRotate(model, 0, 0, static_cast<float>(degrees));
}

void TScriptFrame::TranslateX(int32_t dx) {
  for (modelHandle& model : models) ModelTranslate(model, static_cast<float>(dx), 0, 0);
}

void TScriptFrame::TranslateY(int32_t dy) {
  for (modelHandle& model : models) ModelTranslate(model, 0, static_cast<float>(dy), 0);
}

void TScriptFrame::SetColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  for (modelHandle& model : models) ModelSetColor(model, red, green, blue, alpha);
}

void TScriptFrame::Render() {
  for (modelHandle& model : models) ModelRender(model);
}

// Draws the models displaced and then moves them back, so one frame can fill many list cells and
// the position recorded by the frame set stays true.
void TScriptFrame::RenderAt(int32_t dx, int32_t dy) {
  const float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
  for (modelHandle& model : models) {
    if (!model) continue;
    ModelTranslate(model, fx, fy, 0);
    ModelRender(model);
    ModelTranslate(model, -fx, -fy, 0);
  }
}

// --- TScriptFrameSet ------------------------------------------------------------------

bool TScriptFrameSet::Compile(int32_t displayId, int32_t currentFrame) {
  bool ok = true;
  const bool graphics = ModelManagerExists();
  for (size_t i = 0; i < frames.size(); ++i) {
    TScriptFrame& frame = frames[i];
    // After the first failure no further frame is compiled, but the loop goes on so that the
    // current frame's size is still taken.
    if (ok && graphics) ok = frame.Compile(displayId, blend, memory);
    // currentFrame counts from 1 and i from 0. The set's width and height are those of this frame.
    if (static_cast<int64_t>(i) + 1 == currentFrame) {
      width = frame.width;
      height = frame.height;
    }
    frame.TranslateX(left);
    frame.TranslateY(top);
  }
  // From here on the models stand at these coordinates, and ModelsPlace measures later moves from
  // them.
  placedLeft = left;
  placedTop = top;
  return ok;
}

// Moves the models by what left and top have changed since the last placing: placed at 100 and now
// at 130, they move by 30. A second call finds no difference and returns at once.
void TScriptFrameSet::ModelsPlace() {
  if (placedLeft == left && placedTop == top) return;
  const int32_t dx = MathSaturate(static_cast<int64_t>(left) - placedLeft);
  const int32_t dy = MathSaturate(static_cast<int64_t>(top) - placedTop);
  for (TScriptFrame& frame : frames) {
    frame.TranslateX(dx);
    frame.TranslateY(dy);
  }
  placedLeft = left;
  placedTop = top;
}

// Copies the size of a frame, counted from 1, to the set. A number out of range leaves the
// previous size standing.
void TScriptFrameSet::SelectFrame(int32_t frameNumber) {
  if (frameNumber < 1 || frameNumber > Count()) return;
  width = frames[frameNumber - 1].width;
  height = frames[frameNumber - 1].height;
}

// The set takes on the resized frame's size too, whichever frame is being shown.
void TScriptFrameSet::FrameSize(int32_t frameNumber, int32_t newWidth, int32_t newHeight) {
  if (frameNumber < 1 || frameNumber > Count()) return;
  frames[frameNumber - 1].SetSize(newWidth, newHeight);
  SelectFrame(frameNumber);
}

// Frames count from 0 here and in the render methods, but from 1 in SelectFrame, FrameSize and
// HitTest.
void TScriptFrameSet::FramePosition(int32_t frameIndex, int32_t x, int32_t y) {
  if (frameIndex < 0 || frameIndex >= Count()) return;
  ModelsPlace();  // pending moves first, so they are not applied to the new place
  frames[frameIndex].SetPosition(x, y);
}

// The casts keep the low eight bits of each component, so 256 becomes 0.
void TScriptFrameSet::SetColor(int32_t red, int32_t green, int32_t blue, int32_t alpha) {
  for (TScriptFrame& frame : frames)
    frame.SetColor(static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue),
                   static_cast<uint8_t>(alpha));
}

void TScriptFrameSet::SetColorRGB(int32_t color) { SetColorAlpha(color, 255); }

// Splits a colour into its bytes: 0x102030 gives red 16, green 32 and blue 48.
void TScriptFrameSet::SetColorAlpha(int32_t color, int32_t alpha) {
  SetColor(ScriptRed(color), ScriptGreen(color), ScriptBlue(color), alpha);
}

// Every frame is shifted, not just the one shown, so changing frames keeps the offset.
void TScriptFrameSet::Shift(int32_t dx, int32_t dy) {
  for (TScriptFrame& frame : frames) frame.Shift(dx, dy);
}

void TScriptFrameSet::Rotate(int32_t degrees) {
  for (TScriptFrame& frame : frames) frame.Rotate(degrees);
}

// Works from left and top themselves, so it is right even while the models still wait for
// ModelsPlace. With left 100 and a frame shift of 10, an x of 130 tests column 20.
bool TScriptFrameSet::HitTest(int32_t x, int32_t y, int32_t frameNumber) const {
  if (frameNumber < 1 || frameNumber > Count()) return false;
  return frames[frameNumber - 1].HitTest(MathSaturate(static_cast<int64_t>(x) - left),
                                         MathSaturate(static_cast<int64_t>(y) - top));
}

void TScriptFrameSet::RenderFrame(int32_t frameIndex) {
  if (frameIndex < 0 || frameIndex >= Count()) return;
  ModelsPlace();
  frames[frameIndex].Render();
}

void TScriptFrameSet::RenderFrameAt(int32_t frameIndex, int32_t dx, int32_t dy) {
  if (frameIndex < 0 || frameIndex >= Count()) return;
  ModelsPlace();
  frames[frameIndex].RenderAt(dx, dy);
}

// --- TScriptObjectFramed -----------------------------------------------------------------

TScriptObjectFramed::TScriptObjectFramed(const std::string& name, const std::string& scriptFile, int32_t type,
                                         int32_t firstFrame)
    : TScriptObject(name, scriptFile, type), frame(firstFrame) {}

// The new models know nothing of the object's fields, so colour, offsets and rotation are applied
// in full here; later writes pass on only the differences. They are applied even when compiling
// failed, and the result reports that failure.
bool TScriptObjectFramed::FramesCompile() {
  const bool ok = frames.Compile(displayId_, frame);
  frames.SetColorAlpha(color, alpha);
  frames.Shift(offsetX, offsetY);
  frames.Rotate(rotation);
  return ok;
}

// Uses the set's current size, so a frame must have been compiled or selected first for the
// margins to reflect it.
void TScriptObjectFramed::AnchorsCapture(int32_t parentWidth, int32_t parentHeight) {
  MarginsCapture(frames.left, frames.top, frames.width, frames.height, parentWidth, parentHeight);
}

void TScriptObjectFramed::ParentWidthChanged(int32_t width) {
  FramesFollowWidth(width, frames.width, {&frames});
  TScriptObject::ParentWidthChanged(width);
}

void TScriptObjectFramed::ParentHeightChanged(int32_t height) {
  FramesFollowHeight(height, frames.height, {&frames});
  TScriptObject::ParentHeightChanged(height);
}

// --- reading ------------------------------------------------------------------------------

void TScriptFrameSet::LeftSet(int32_t x) {
  left = x;
  // The first position written is also kept apart; later writes change left alone.
  if (!leftSet) {
    firstLeft = x;
    leftSet = true;
  }
}

void TScriptFrameSet::TopSet(int32_t y) {
  top = y;
  if (!topSet) {
    firstTop = y;
    topSet = true;
  }
}

// Reads the hit map's name, the image count and then the image names, in that order. Each failure
// logs its own message.
bool TScriptFrame::Read(dataFileId file, int32_t version, int32_t frameIndex) {
  const std::string frame = std::to_string(frameIndex);
  matFile.clear();
  int32_t status = 1;
  // Earlier versions store no hit map name. matFile then stays empty and HitTest falls back to the
  // rectangle.
  if (version >= 8) {
    ScriptFileReadString(file, matFile, status);
    if (status != 1) {
      ScriptObjectLog(objectMsg::FrameMat, {frame});
      return false;
    }
  }
  int32_t count;
  // A count larger than the bytes left in the file cannot be genuine, and is refused before the
  // loop starts.
  if (!DataFileReadI32(file, count) || count < 0 || count > ScriptFileBytesLeft(file)) {
    ScriptObjectLog(objectMsg::FrameImageCount, {frame});
    return false;
  }
  for (int32_t m = 0; m < count; ++m) {
    std::string image;
    ScriptFileReadString(file, image, status);
    if (status != 1) {
      ScriptObjectLog(objectMsg::FrameImage, {frame, std::to_string(m)});
      return false;
    }
    imageFiles.push_back(image);
  }
  return true;
}

// Reads blend from version 2, memory from version 3, then the frames. A field the version lacks
// keeps the value it had.
bool ScriptFileReadFrames(dataFileId file, int32_t version, TScriptFrameSet& frames) {
  auto failed = [](const char* name) {
    ScriptObjectLog(objectMsg::FramesAttribute, {name});
    return false;
  };
  if (version >= 2 && !DataFileReadU8(file, frames.blend)) return failed("blend");
  if (version >= 3 && !DataFileReadU8(file, frames.memory)) return failed("memory");
  int32_t count;
  if (!DataFileReadI32(file, count) || count < 0 || count > ScriptFileBytesLeft(file)) return failed("frameCount");
  for (int32_t i = 0; i < count; ++i) {
    frames.frames.emplace_back();
    // Read has already logged what went wrong, so no second message is added here.
    if (!frames.frames.back().Read(file, version, i)) return false;
  }
  return true;
}
