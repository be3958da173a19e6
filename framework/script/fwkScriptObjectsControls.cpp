// fwkScriptObjectsControls: frames and frame sets, and the interface
// controls drawn with them: buttons, colour rectangles, images, labels, lists
// and sliders. Each class here compiles its fields into models, fonts and
// hit maps, draws itself (never its children), answers hit tests, steps on
// the tick, follows its anchors and reads and writes its attributes.
//
// Frames. A frame is one model per image file (a textured quad of the
// image's size) and an optional ".mat" hit map. The frame set owns the
// frames and holds the object's position: compiling moves every model to
// (left, top), and a later change of left or top moves the models by the
// difference. LeftSet and TopSet only store the numbers (the readers call
// them before anything is compiled), so the models catch up in ModelsPlace,
// which every operation that draws, places or measures models calls first.
//
// Without a display there are no model managers: compiling then builds no
// models, fonts or maps and succeeds, so the engine can load, script and
// hit-test pages headless (sizes then come only from FrameSize).
//
// Arithmetic on values that scripts write is done in 64 bits (128 for the
// products of the slider) and saturated to 32 bits, so no script value can
// overflow; divisions by a cell size or a slider travel of 0 never happen.
#include <algorithm>
#include <climits>
#include <cmath>

#include "fwkFont.h"
#include "fwkLog.h"
#include "fwkScriptObjects.h"
#include "fwkUtilities.h"

namespace {

// Keeps numbers that scripts read and write beside the models that show them. Compile applies the
// full position, colour, offset and rotation to fresh models; later writes of position, offset and
// rotation send only the difference from the stored value, so a stored value may change only
// together with its models or through ModelsPlace. Controls count frames from 1, while RenderFrame
// and FramePosition count from 0. ObjectAt also leaves state behind: the list's hovered item,
// which Render reads, and the slider's grabbed flag. Margins captured once turn each parent resize
// into a new place or size.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Clamps to the 32-bit range instead of wrapping round: 3000000000 becomes 2147483647. The sum
// passed in must already be 64-bit, or it would overflow before it gets here.
int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The 128-bit type is a compiler extension; the __extension__ prefix keeps pedantic builds from
// warning about it.
__extension__ typedef __int128 wideInt;

// a * b div c, truncated toward zero; c must not be 0.
int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
  // Two 64-bit factors can need 127 bits, so the product is formed in the wide type and only the
  // quotient is clamped. For example 90 * 50 / 200 gives 22, and -7 * 1 / 2 gives -3.
  wideInt r = static_cast<wideInt>(a) * b / c;
  if (r > INT64_MAX) return INT64_MAX;
  if (r < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(r);
}

int32_t RoundedSize(double size) {
  // The test is written as a negated range so that NaN, for which both comparisons are false, also
  // yields 0. Converting a double outside the int32 range would be undefined behaviour.
  if (!(size > -2147483648.0 && size < 2147483647.0)) return 0;
  // Under the default rounding mode a half goes to the even neighbour: 2.5 becomes 2 and 3.5
  // becomes 4.
  return static_cast<int32_t>(std::nearbyint(size));
}

bool Graphics() { return ModelManagerExists(); }

// A colour 0xRRGGBB with alpha 255, as the font module takes it.
uint32_t Opaque(int32_t color) { return 0xFF000000u | (static_cast<uint32_t>(color) & 0xFFFFFFu); }

// The unsigned cast makes a negative colour shift in zeros, and narrowing to a byte drops whatever
// lies above: 0x12FF8040 gives red 0xFF, green 0x80 and blue 0x40.
uint8_t Red(int32_t color) { return static_cast<uint8_t>(static_cast<uint32_t>(color) >> 16); }
uint8_t Green(int32_t color) { return static_cast<uint8_t>(static_cast<uint32_t>(color) >> 8); }
uint8_t Blue(int32_t color) { return static_cast<uint8_t>(color); }

// Lists draw at most this many cells, whatever cellCount a script writes.
constexpr int32_t listCellsDrawnLimit = 65536;

std::optional<TScriptParameter> Int(int32_t value) { return TScriptParameter::CreateInteger(value); }
std::optional<TScriptParameter> Bool(bool value) { return TScriptParameter::CreateBoolean(value); }
std::optional<TScriptParameter> Text(const std::string& value) { return TScriptParameter::CreateString(value); }

}  // namespace

// --- TScriptFrame ----------------------------------------------------------------------

TScriptFrame::~TScriptFrame() {
  // The frame is the sole owner of its model handles, which is why it can be moved from and why
  // each handle is deleted here.
  for (modelHandle& model : models) ModelDelete(model);
}

TScriptFrame::TScriptFrame(TScriptFrame&& other) noexcept
    : matFile(std::move(other.matFile)),
      imageFiles(std::move(other.imageFiles)),
      width(other.width),
      height(other.height),
      shiftX(other.shiftX),
      shiftY(other.shiftY),
      mat(std::move(other.mat)),
      models(std::move(other.models)) {
  // The handles now belong to the new frame; the source must hold none, or its destructor would
  // delete models still in use.
  other.models.clear();
}

TScriptFrame& TScriptFrame::operator=(TScriptFrame&& other) noexcept {
  // Without this check a self-assignment would delete the frame's own models in the next line and
  // then go on using them.
  if (this == &other) return *this;
  // The old handles are deleted before they are overwritten, since nothing else remembers them.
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

// Opens one model for each image and goes on after a failure, so a frame can end up partly built;
// the result is true only if every image opened. A frame without images succeeds and keeps the
// size it had.
bool TScriptFrame::Compile(int32_t displayId, uint8_t blend, uint8_t memory) {
  if (!matFile.empty()) mat = MatOpen(matFile);
  for (modelHandle& model : models) ModelDelete(model);
  // Gives each image a slot holding 0, so models and imageFiles share their indexes. A slot whose
  // image fails to open stays 0, and SetSize and RenderAt step over it.
  models.assign(imageFiles.size(), 0);
  bool every = true;
  for (size_t i = 0; i < imageFiles.size(); ++i) {
    const std::string& image = imageFiles[i];
    // The load is paired with the free at the end of the loop body, which is also reached when the
    // image fails to open.
    if (memory) DataFileMemoryLoad(image);
    models[i] = ModelOpenEx(displayId, image, blend);
    if (models[i]) {
      // The size grows to the largest image: starting from 0, pictures 40 and 60 wide leave a
      // width of 60.
      width = std::max(width, RoundedSize(ModelGetSizeWidth(models[i])));
      height = std::max(height, RoundedSize(ModelGetSizeHeight(models[i])));
    } else {
      every = false;
    }
    if (memory) DataFileMemoryFree(image);
  }
  return every;
}

// Takes coordinates relative to the frame set's corner and removes the frame's own shift first, so
// the hit area follows the shifted picture. With a shift of 5, x = 12 tests column 7.
bool TScriptFrame::HitTest(int32_t x, int32_t y) const {
  const int64_t px = static_cast<int64_t>(x) - shiftX, py = static_cast<int64_t>(y) - shiftY;
  // Once a map file is named, the map alone decides and the image size plays no part. If the map
  // holds no pixels, every point misses.
  if (!matFile.empty()) {
    if (px < 0 || py < 0 || px >= mat.width || py >= mat.height) return false;
    // Pixels lie row by row: in a map 10 wide, the point (3, 2) is entry 23. The index is compared
    // with the array's length as well, in case there are fewer pixels than width times height.
    const size_t at = static_cast<size_t>(py) * static_cast<size_t>(mat.width) + static_cast<size_t>(px);
    return at < mat.pixels.size() && mat.pixels[at] != 0;
  }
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
      // A coordinate of exactly 0 marks the left or top edge, which stays in place while the
      // opposite edge moves. Stretching a picture 50 wide to 80 turns each 50 into 80 and leaves
      // the zeros.
      if (v.x != 0 && newWidth != 0) v.x = static_cast<float>(newWidth);
      if (v.y != 0 && newHeight != 0) v.y = static_cast<float>(newHeight);
      ModelSetVertex(model, i, v);
    }
    ModelBuffersRebuild(model);
  }
  // The size is stored even when there are no models, which is how a frame gets its size without a
  // display.
  if (newWidth != 0) width = newWidth;
  if (newHeight != 0) height = newHeight;
}

// Sets an absolute place, unlike TranslateX and TranslateY, which add to the present one. The
// depth of -5 is part of that place and is set again on each call.
void TScriptFrame::SetPosition(int32_t x, int32_t y) {
  for (modelHandle& model : models) ModelSetPosition(model, static_cast<float>(x), static_cast<float>(y), -5);
}

void TScriptFrame::Shift(int32_t dx, int32_t dy) {
  for (modelHandle& model : models) ModelShift(model, static_cast<float>(dx), static_cast<float>(dy), 0);
  // The shift is recorded as well as applied, because HitTest subtracts it. TranslateX and
  // TranslateY record nothing here: the frame set keeps that position and subtracts it itself.
  shiftX = Saturate(static_cast<int64_t>(shiftX) + dx);
  shiftY = Saturate(static_cast<int64_t>(shiftY) + dy);
}

// Turns the models by a step, not to an angle; callers pass the change since the last rotation.
// Width, height and shift stay as they are, so hit tests keep using the upright box.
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

// Draws the frame moved by (dx, dy) and then moves each model back, so one set of models can serve
// many places in one pass. The list draws all its cells this way.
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
  const bool graphics = Graphics();
  for (size_t i = 0; i < frames.size(); ++i) {
    TScriptFrame& frame = frames[i];
    // After the first frame that fails, the remaining ones are no longer compiled. The loop still
    // runs on, so the size of the current frame is taken even then.
    if (ok && graphics) ok = frame.Compile(displayId, blend, memory);
    // currentFrame counts from 1 and i from 0. A number outside the set matches nothing and leaves
    // width and height untouched.
    if (static_cast<int64_t>(i) + 1 == currentFrame) {
      width = frame.width;
      height = frame.height;
    }
    frame.TranslateX(left);
    frame.TranslateY(top);
  }
  // Notes where the models now stand, so that ModelsPlace finds no difference until left or top
  // changes again.
  placedLeft = left;
  placedTop = top;
  return ok;
}

// Moves the models by the difference between the stored and the last applied position: placed at
// 100 with left now 130, they move by 30. Because the move is relative, an extra displacement such
// as the slider thumb's offset survives it.
void TScriptFrameSet::ModelsPlace() {
  if (placedLeft == left && placedTop == top) return;
  const int32_t dx = Saturate(static_cast<int64_t>(left) - placedLeft);
  const int32_t dy = Saturate(static_cast<int64_t>(top) - placedTop);
  for (TScriptFrame& frame : frames) {
    frame.TranslateX(dx);
    frame.TranslateY(dy);
  }
  placedLeft = left;
  placedTop = top;
}

// Copies the size of a frame, counted from 1, into the set, where layout and hit tests read it. A
// number out of range changes nothing, so the previous size stays.
void TScriptFrameSet::SelectFrame(int32_t frameNumber) {
  if (frameNumber < 1 || frameNumber > Count()) return;
  width = frames[frameNumber - 1].width;
  height = frames[frameNumber - 1].height;
}

// Resizes one frame and makes its size the set's size. A dimension given as 0 keeps its present
// value; both steps work without models.
void TScriptFrameSet::FrameSize(int32_t frameNumber, int32_t newWidth, int32_t newHeight) {
  if (frameNumber < 1 || frameNumber > Count()) return;
  frames[frameNumber - 1].SetSize(newWidth, newHeight);
  SelectFrame(frameNumber);
}

void TScriptFrameSet::FramePosition(int32_t frameIndex, int32_t x, int32_t y) {
  if (frameIndex < 0 || frameIndex >= Count()) return;
  ModelsPlace();  // pending moves first, so they are not applied to the new place
  frames[frameIndex].SetPosition(x, y);
}

void TScriptFrameSet::SetColor(int32_t red, int32_t green, int32_t blue, int32_t alpha) {
  // Each component is cut to its low byte, so 256 would arrive as 0.
  for (TScriptFrame& frame : frames)
    frame.SetColor(static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue),
                   static_cast<uint8_t>(alpha));
}

void TScriptFrameSet::SetColorRGB(int32_t color) { SetColor(Red(color), Green(color), Blue(color), 255); }

void TScriptFrameSet::Shift(int32_t dx, int32_t dy) {
  for (TScriptFrame& frame : frames) frame.Shift(dx, dy);
}

void TScriptFrameSet::Rotate(int32_t degrees) {
  for (TScriptFrame& frame : frames) frame.Rotate(degrees);
}

// Brings the point into the frame's own coordinates before asking it: with left 100, x = 110
// becomes 10. The frame then takes off its shift.
bool TScriptFrameSet::HitTest(int32_t x, int32_t y, int32_t frameNumber) const {
  if (frameNumber < 1 || frameNumber > Count()) return false;
  return frames[frameNumber - 1].HitTest(Saturate(static_cast<int64_t>(x) - left),
                                         Saturate(static_cast<int64_t>(y) - top));
}

void TScriptFrameSet::RenderFrame(int32_t frameIndex) {
  if (frameIndex < 0 || frameIndex >= Count()) return;
  // LeftSet and TopSet may have changed the position since the last drawing, so the models catch
  // up before they are drawn.
  ModelsPlace();
  frames[frameIndex].Render();
}

void TScriptFrameSet::RenderFrameAt(int32_t frameIndex, int32_t dx, int32_t dy) {
  if (frameIndex < 0 || frameIndex >= Count()) return;
  ModelsPlace();
  frames[frameIndex].RenderAt(dx, dy);
}

// --- TScriptObjectButton --------------------------------------------------------------

bool TScriptObjectButton::Compile() {
  // Colour, offset and rotation are applied after the frames compile, because they act on the
  // freshly opened models. They run even when a frame failed, so the models that did open still
  // look right.
  bool ok = frames.Compile(displayId_, frame);
  frames.SetColor(Red(color), Green(color), Blue(color), alpha);
  frames.Shift(offsetX, offsetY);
  frames.Rotate(rotation);
  if (!fontFile.empty() && Graphics()) {
    fontId = FontOpen(displayId_, fontFile);
    // A missing font is logged but does not fail the button: the result depends on the frames
    // alone.
    if (!fontId)
      LogError("TScriptObjectButton.Compile - Unable to compile font " + Quoted(fontFile) + " for object " +
               Quoted(name_) + ".");
    else if (wrapWidth > 0)
      FontWrapText(fontId, wrapWidth, text, wrappedLines);
  }
  // The text lines were wrapped above because Render only reads wrappedLines and never fills it.
  return ok;
}

void TScriptObjectButton::Render() {
  if (!visible_) return;
  frames.RenderFrame(frame - 1);
  // A button that names no font is finished once its picture is drawn.
  if (fontFile.empty()) return;
  FontSetColor(fontId, Opaque(textColor));
  const int64_t frameWidth = frames.width, frameHeight = frames.height;
  const int64_t fontHeight = FontGetHeight(fontId);
  // Puts the unwrapped text into a list of one line, so the loop below serves both cases.
  const std::vector<std::string> whole{text};
  const std::vector<std::string>& lines = wrapWidth != 0 ? wrappedLines : whole;
  const int64_t boxWidth = wrapWidth != 0 ? wrapWidth : frameWidth;
  // Half the space left beside the wrapping box, which centres the box on the frame: frame 200 and
  // wrapWidth 120 give 40.
  const int64_t inset = wrapWidth != 0 ? (frameWidth - wrapWidth) / 2 : 0;
  const int64_t left = frames.left;
  // Centres the whole block: two lines of 16 in a frame 50 high start (50 - 32) / 2 = 9 below the
  // top. A block taller than the frame starts above it.
  int64_t y = frames.top + (frameHeight - static_cast<int64_t>(lines.size()) * fontHeight) / 2;
  for (const std::string& line : lines) {
    const int64_t lineWidth = FontTextWidth(fontId, line);
    int64_t x = left;
    // With frame 200, wrapWidth 120 and a line of 80, alignment 1 starts at 40 + 20 = 60.
    // Alignment 2 starts at 200 - 80 = 120, measured from the frame's edge and not the box's.
    // Other values start at the left edge.
    if (align == 1) x = left + inset + (boxWidth - lineWidth) / 2;
    else if (align == 2) x = left + frameWidth - lineWidth;
    FontDrawText(fontId, Saturate(x), Saturate(y), line);
    y += fontHeight;
  }
}

TScriptObject* TScriptObjectButton::ObjectAt(int32_t x, int32_t y) {
  if (visible_ && enabled_ && frames.HitTest(x, y, frame)) return this;
  return TScriptObject::ObjectAt(x, y);
}

bool TScriptObjectButton::Animate() { return visible_ && enabled_; }

int32_t TScriptObjectButton::FrameGet() { return frame; }

// An invalid number selects frame 1 and is logged, rather than keeping the old frame. SelectFrame
// then brings the set's size in line, since frames may differ in size and the text is centred on
// it.
void TScriptObjectButton::FrameSet(int32_t frameNumber) {
  if (frameNumber >= 1 && frameNumber <= frames.Count()) {
    frame = frameNumber;
  } else {
    frame = 1;
    LogError("TScriptObjectButton.AttributeSet - Script " + Quoted(scriptFile_) +
             " attempted to set invalid frame number.  Clamping to first frame on object " + Quoted(name_) + ".");
  }
  frames.SelectFrame(frame);
}

void TScriptObjectButton::AnchorsCapture(int32_t parentWidth, int32_t parentHeight) {
  MarginsCapture(frames.left, frames.top, frames.width, frames.height, parentWidth, parentHeight);
}

// Moves the button only when it hangs on the right anchor alone; with both side anchors it keeps
// its place and width, as a picture is not stretched here. LeftSet only stores the number, and the
// models follow at the next drawing.
void TScriptObjectButton::ParentWidthChanged(int32_t width) {
  if (anchorRight_ && !anchorLeft_)
    frames.LeftSet(LeftFromRightMargin(width, frames.width));
  TScriptObject::ParentWidthChanged(width);
}

void TScriptObjectButton::ParentHeightChanged(int32_t height) {
  if (anchorBottom_ && !anchorTop_)
    frames.TopSet(TopFromBottomMargin(height, frames.height));
  TScriptObject::ParentHeightChanged(height);
}

std::optional<TScriptParameter> TScriptObjectButton::AttributeGet(uint8_t id) {
  // The base class is asked first, so an id it answers never reaches the switch.
  if (auto common = TScriptObject::AttributeGet(id)) return common;
  switch (id) {
    case 0: return Int(frames.left);
    case 1: return Int(frames.top);
    case 2: return Int(frame);
    case 3: return Bool(visible_);
    case 4: return Bool(enabled_);
    case 5: return Int(frames.height);
    case 6: return Int(frames.firstLeft);
    case 7: return Int(frames.firstTop);
    case 8: return Text(text);
    case 9: return Int(textColor);
    case 10: return Int(wrapWidth);
    case 11: return Int(frames.width);
    case 12: return Int(color);
    case 13: return Int(alpha);
    case 14: return Int(rotation);
    case 15: return Int(offsetX);
    case 16: return Int(offsetY);
    default: return std::nullopt;
  }
}

// Write ids are numbered apart from the read ids in AttributeGet, because read-only values take no
// write id: height, firstLeft and firstTop are read as 5 to 7, so text is read as 8 but written as
// 5. A change to one list must not be copied blindly to the other.
void TScriptObjectButton::AttributeSet(uint8_t id, const TScriptParameter* value) {
  TScriptObject::AttributeSet(id, value);
  if (!value) return;
  const int32_t v = value->AsInteger();
  switch (id) {
    case 0: frames.LeftSet(v); break;
    case 1: frames.TopSet(v); break;
    case 2: FrameSet(v); break;
    case 3: visible_ = value->AsBoolean(); break;
    case 4: enabled_ = value->AsBoolean(); break;
    case 5:
      text = value->AsString();
      // The stored lines belong to the old text and must be made again, since Render draws them as
      // they are.
      if (wrapWidth > 0) FontWrapText(fontId, wrapWidth, text, wrappedLines);
      break;
    case 6: textColor = v; break;
    case 7:
      wrapWidth = v;
      if (wrapWidth > 0) FontWrapText(fontId, wrapWidth, text, wrappedLines);
      break;
    case 8:
      // Writing the colour already in use skips the pass over the models of all frames.
      if (v != color) {
        color = v;
        frames.SetColor(Red(color), Green(color), Blue(color), alpha);
      }
      break;
    case 9:
      alpha = v;
      frames.SetColor(Red(color), Green(color), Blue(color), alpha);
      break;
    case 10:
      // Turns the models by the difference, so it must run before rotation is overwritten: going
      // from 30 to 45 turns them by 15.
      frames.Rotate(Saturate(static_cast<int64_t>(v) - rotation));
      rotation = v;
      break;
    case 11:
      // Only the change is applied, since the old offset is already in the models and in each
      // frame's shift: from 5 to 8 shifts by 3.
      frames.Shift(Saturate(static_cast<int64_t>(v) - offsetX), 0);
      offsetX = v;
      break;
    case 12:
      frames.Shift(0, Saturate(static_cast<int64_t>(v) - offsetY));
      offsetY = v;
      break;
    default: break;
  }
}

// --- TScriptObjectColor ------------------------------------------------------------------

TScriptObjectColor::~TScriptObjectColor() { ModelDelete(model); }

bool TScriptObjectColor::Compile() {
  // Compiling again replaces the old model, which has to be deleted before its handle is
  // overwritten.
  ModelDelete(model);
  model = ModelNew(0, 0);
  // Without a model the object still counts as compiled; its fields keep working for scripts and
  // hit tests.
  if (!model) return true;
  ModelSetName(model, name_);
  Reshape();
  modelPolygon polygon = ModelPolygonInit();
  const int32_t triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (int32_t t = 0; t < 2; ++t) {
    // The first and third entries of a corner both take the vertex number, so the two triangles,
    // 0-1-2 and 0-2-3, share the corners that Reshape set.
    for (int32_t c = 0; c < 3; ++c) polygon.corners[c] = {triangles[t][c], 0, triangles[t][c]};
    ModelSetPolygon(model, t, polygon);
  }
  // Needed although Reshape has just rebuilt the buffers, as the polygons were added after that.
  ModelBuffersRebuild(model);
  ModelSetPosition(model, static_cast<float>(left), static_cast<float>(top), 0);
  Recolor();
  return true;
}

// Rewrites the four corners, counted from the top left down and round: (0, 0), (0, h), (w, h), (w,
// 0). Compile's triangles depend on this order. The corners are relative to the model's place, so
// a resize leaves left and top alone.
void TScriptObjectColor::Reshape() {
  if (!model) return;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  ModelSetVertex(model, 0, {0, 0, -5});
  ModelSetVertex(model, 1, {0, h, -5});
  ModelSetVertex(model, 2, {w, h, -5});
  ModelSetVertex(model, 3, {w, 0, -5});
  ModelBuffersRebuild(model);
}

void TScriptObjectColor::Recolor() { ModelSetColor(model, Red(color), Green(color), Blue(color), static_cast<uint8_t>(alpha)); }

// Translates by the difference from the stored place, which must therefore still be the old one
// when the model is moved. The subtraction is 64-bit, so two far-apart positions cannot overflow
// it.
void TScriptObjectColor::MoveTo(int32_t newLeft, int32_t newTop) {
  ModelTranslate(model, static_cast<float>(static_cast<int64_t>(newLeft) - left),
                 static_cast<float>(static_cast<int64_t>(newTop) - top), 0);
  left = newLeft;
  top = newTop;
}

void TScriptObjectColor::Render() {
  if (visible_) ModelRender(model);
}

TScriptObject* TScriptObjectColor::ObjectAt(int32_t x, int32_t y) {
  // The far edges are excluded: top 10 with height 5 takes y from 10 to 14. A width or height of 0
  // or less matches no point.
  if (visible_ && enabled_ && x >= left && x < static_cast<int64_t>(left) + width && y >= top &&
      y < static_cast<int64_t>(top) + height)
    return this;
  return TScriptObject::ObjectAt(x, y);
}

bool TScriptObjectColor::Animate() { return visible_; }

void TScriptObjectColor::AnchorsCapture(int32_t parentWidth, int32_t parentHeight) {
  MarginsCapture(left, top, width, height, parentWidth, parentHeight);
}

void TScriptObjectColor::ParentWidthChanged(int32_t newWidth) {
  // Both side anchors keep the two margins and let the width give way: parent 500 with margins 20
  // and 30 gives 450. Only the right anchor keeps the width and moves the rectangle.
  if (anchorLeft_ && anchorRight_) {
    width = Saturate(static_cast<int64_t>(newWidth) - marginLeft_ - marginRight_);
    Reshape();
  } else if (anchorRight_) {
    MoveTo(LeftFromRightMargin(newWidth, width), top);
  }
  // Passes on this rectangle's width, after any stretch above, where the button and image pass on
  // the width they were given.
  TScriptObject::ParentWidthChanged(width);
}

void TScriptObjectColor::ParentHeightChanged(int32_t newHeight) {
  if (anchorTop_ && anchorBottom_) {
    height = Saturate(static_cast<int64_t>(newHeight) - marginTop_ - marginBottom_);
    Reshape();
  } else if (anchorBottom_) {
    MoveTo(left, TopFromBottomMargin(newHeight, height));
  }
  TScriptObject::ParentHeightChanged(height);
}

std::optional<TScriptParameter> TScriptObjectColor::AttributeGet(uint8_t id) {
  if (auto common = TScriptObject::AttributeGet(id)) return common;
  switch (id) {
    case 0: return Int(left);
    case 1: return Int(top);
    case 2: return Int(color);
    case 3: return Int(alpha);
    case 4: return Bool(visible_);
    case 5: return Bool(enabled_);
    case 6: return Int(width);
    case 7: return Int(height);
    default: return std::nullopt;
  }
}

// Here write ids equal read ids, 0 to 7, since each attribute can be written.
void TScriptObjectColor::AttributeSet(uint8_t id, const TScriptParameter* value) {
  TScriptObject::AttributeSet(id, value);
  if (!value) return;
  const int32_t v = value->AsInteger();
  switch (id) {
    case 0: MoveTo(v, top); break;
    case 1: MoveTo(left, v); break;
    case 2:
      color = v;
      Recolor();
      break;
    case 3:
      // Stores just the low byte, so what a script reads back is the alpha the model was given:
      // 300 becomes 44.
      alpha = v & 0xFF;
      Recolor();
      break;
    case 4: visible_ = value->AsBoolean(); break;
    case 5: enabled_ = value->AsBoolean(); break;
    case 6:
      width = v;
      Reshape();
      break;
    case 7:
      height = v;
      Reshape();
      break;
    default: break;
  }
}

// --- TScriptObjectImage -------------------------------------------------------------------

bool TScriptObjectImage::Compile() {
  // As with the button, the styling steps follow the compile because they work on the models it
  // opened, and they run whatever its result.
  bool ok = frames.Compile(displayId_, frame);
  frames.SetColor(Red(color), Green(color), Blue(color), alpha);
  frames.Shift(offsetX, offsetY);
  frames.Rotate(rotation);
  return ok;
}

void TScriptObjectImage::Render() {
  if (visible_) frames.RenderFrame(frame - 1);
}

bool TScriptObjectImage::Animate() { return visible_; }

int32_t TScriptObjectImage::FrameGet() { return frame; }

// Falls back to frame 1 with a log entry when the number is out of range. The closing SelectFrame
// also matters for a valid number, because the anchors place the image by the set's width and
// height.
void TScriptObjectImage::FrameSet(int32_t frameNumber) {
  if (frameNumber >= 1 && frameNumber <= frames.Count()) {
    frame = frameNumber;
  } else {
    frame = 1;
    LogError("TScriptObjectImage.AttributeSet - Script attempted to set invalid frame number.  Clamping to first "
             "frame on object " +
             Quoted(name_) + ".");
  }
  frames.SelectFrame(frame);
}

void TScriptObjectImage::AnchorsCapture(int32_t parentWidth, int32_t parentHeight) {
  MarginsCapture(frames.left, frames.top, frames.width, frames.height, parentWidth, parentHeight);
}

// The right anchor moves the image only when the left one is off, and its width never changes.
// Anchored on both sides, it stays where it is.
void TScriptObjectImage::ParentWidthChanged(int32_t width) {
  if (anchorRight_ && !anchorLeft_)
    frames.LeftSet(LeftFromRightMargin(width, frames.width));
  TScriptObject::ParentWidthChanged(width);
}

void TScriptObjectImage::ParentHeightChanged(int32_t height) {
  if (anchorBottom_ && !anchorTop_)
    frames.TopSet(TopFromBottomMargin(height, frames.height));
  TScriptObject::ParentHeightChanged(height);
}

std::optional<TScriptParameter> TScriptObjectImage::AttributeGet(uint8_t id) {
  if (auto common = TScriptObject::AttributeGet(id)) return common;
  switch (id) {
    case 0: return Int(frames.left);
    case 1: return Int(frames.top);
    case 2: return Int(rotation);
    case 3: return Int(frame);
    case 4: return Bool(visible_);
    case 5: return Int(alpha);
    case 6: return Int(frames.width);
    case 7: return Int(frames.height);
    case 8: return Int(frames.Count());
    case 9: return Int(color);
    case 10: return Int(offsetX);
    case 11: return Int(offsetY);
    default: return std::nullopt;
  }
}

// The width, height and frame count are read-only and take no write id, so colour is read as 9 but
// written as 6, and the offsets as 10 and 11 but written as 7 and 8.
void TScriptObjectImage::AttributeSet(uint8_t id, const TScriptParameter* value) {
  TScriptObject::AttributeSet(id, value);
  if (!value) return;
  const int32_t v = value->AsInteger();
  switch (id) {
    case 0: frames.LeftSet(v); break;
    case 1: frames.TopSet(v); break;
    case 2:
      // The old rotation is needed for the difference, hence the assignment afterwards.
      frames.Rotate(Saturate(static_cast<int64_t>(v) - rotation));
      rotation = v;
      break;
    case 3: FrameSet(v); break;
    case 4: visible_ = value->AsBoolean(); break;
    case 5:
      alpha = v & 0xFF;
      frames.SetColor(Red(color), Green(color), Blue(color), alpha);
      break;
    case 6:
      if (v != color) {
        color = v;
        frames.SetColor(Red(color), Green(color), Blue(color), alpha);
      }
      break;
    case 7:
      frames.Shift(Saturate(static_cast<int64_t>(v) - offsetX), 0);
      offsetX = v;
      break;
    case 8:
      frames.Shift(0, Saturate(static_cast<int64_t>(v) - offsetY));
      offsetY = v;
      break;
    default: break;
  }
}

// --- TScriptObjectLabel --------------------------------------------------------------------

void TScriptObjectLabel::Wrap() { FontWrapText(fontId, wrapWidth, text, wrappedLines); }

bool TScriptObjectLabel::Compile() {
  // With no display there is no font to open, and the label still counts as compiled.
  if (!Graphics()) return true;
  fontId = FontOpen(displayId_, fontFile);
  // A font that cannot be opened is only logged; the label's compile returns true in every case.
  if (!fontId)
    LogError("TScriptObjectLabel.Compile - Unable to compile font " + Quoted(fontFile) + " for object " +
             Quoted(name_) + ".");
  if (wrapWidth > 0) Wrap();
  return true;
}

void TScriptObjectLabel::Render() {
  // A label that was wrapping when its anchors were captured is hidden once a resize leaves it no
  // room. Without the flags, a wrapWidth that shrank to 0 would fall into the unwrapped branch and
  // draw the whole text on one line.
  if (!visible_ || (wrapsInWidth && wrapWidth <= 0) || (wrapsInHeight && wrapHeight <= 0)) return;
  // Alpha goes into the top byte above the colour: alpha 255 and colour 0x102030 give 0xFF102030.
  // The two are added, so the colour must fit in 24 bits or it would disturb the alpha.
  FontSetColor(fontId, (static_cast<uint32_t>(alpha) << 24) + static_cast<uint32_t>(color));
  if (wrapWidth == 0)
    FontDrawText(fontId, left, top, text);
  else
    FontDrawLines(fontId, left, top, wrappedLines, firstLine, wrapWidth, wrapHeight, align);
}

// Remembers, before any resize, whether the label has a wrapping width and height. The flags are
// set but not cleared here, so they outlast a size that later shrinks to 0 or below.
void TScriptObjectLabel::AnchorsCapture(int32_t parentWidth, int32_t parentHeight) {
  if (wrapWidth > 0) wrapsInWidth = true;
  if (wrapHeight > 0) wrapsInHeight = true;
  MarginsCapture(left, top, wrapWidth, wrapHeight, parentWidth, parentHeight);
}

void TScriptObjectLabel::ParentWidthChanged(int32_t width) {
  if (wrapsInWidth) {
    if (anchorLeft_ && anchorRight_) {
      // The box takes what the margins leave, which may be negative in a narrow parent: 40 with
      // margins 30 and 20 gives -10. Wrapping is then left out, and Render hides the label.
      wrapWidth = Saturate(static_cast<int64_t>(width) - marginLeft_ - marginRight_);
      if (wrapWidth > 0) Wrap();
    } else if (anchorRight_) {
      left = LeftFromRightMargin(width, wrapWidth);
    }
  } else if (anchorRight_ && !anchorLeft_) {
    // An unwrapped label has no box width to subtract, so its left edge itself keeps the margin:
    // parent 300 and margin 80 put it at 220.
    left = Saturate(static_cast<int64_t>(width) - marginRight_);
  }
  TScriptObject::ParentWidthChanged(width);
}

void TScriptObjectLabel::ParentHeightChanged(int32_t height) {
  // A change of height needs no new wrapping, as the line breaks depend on the width alone; Render
  // just passes the new wrapHeight on.
  if (wrapsInHeight) {
    if (anchorTop_ && anchorBottom_)
      wrapHeight = Saturate(static_cast<int64_t>(height) - marginTop_ - marginBottom_);
    else if (anchorBottom_)
      top = TopFromBottomMargin(height, wrapHeight);
  } else if (anchorBottom_ && !anchorTop_) {
    top = Saturate(static_cast<int64_t>(height) - marginBottom_);
  }
  TScriptObject::ParentHeightChanged(height);
}

std::optional<TScriptParameter> TScriptObjectLabel::AttributeGet(uint8_t id) {
  if (auto common = TScriptObject::AttributeGet(id)) return common;
  const int64_t lines = static_cast<int64_t>(wrappedLines.size());
  switch (id) {
    case 0: return Int(left);
    case 1: return Int(top);
    case 2: return Int(color);
    case 3: return Text(text);
    case 4: return Bool(visible_);
    case 5: return Int(wrapWidth);
    case 6: return Int(wrapLineOffset);
    case 7: return Int(alpha);
    case 8: return Int(wrapHeight);
    case 9: return Int(firstLine);
    case 10: return Int(Saturate(lines));
    case 11: {
      const int64_t fontHeight = FontGetHeight(fontId);
      // With no or one wrapped line the height is one line of the font, so an unwrapped label also
      // reports a height.
      if (lines < 2) return Int(Saturate(fontHeight));
      // Counts the gaps between lines, one fewer than the lines: 3 lines of 20 with an offset of 4
      // give 60 + 8 = 68.
      return Int(Saturate(fontHeight * lines + (lines - 1) * wrapLineOffset));
    }
    case 12: {
      // Below two lines the whole text is measured, which also covers a label that was never
      // wrapped.
      if (lines < 2) return Int(FontTextWidth(fontId, text));
      int32_t widest = 0;
      for (const std::string& line : wrappedLines) widest = std::max(widest, FontTextWidth(fontId, line));
      return Int(widest);
    }
    default: return std::nullopt;
  }
}

// The write ids 0 to 9 match the read ids; the line count, text height and text width, read as 10
// to 12, are computed and cannot be written.
void TScriptObjectLabel::AttributeSet(uint8_t id, const TScriptParameter* value) {
  TScriptObject::AttributeSet(id, value);
  if (!value) return;
  const int32_t v = value->AsInteger();
  switch (id) {
    case 0: left = v; break;
    case 1: top = v; break;
    case 2: color = v; break;
    case 3:
      text = value->AsString();
      if (wrapWidth > 0) Wrap();
      break;
    case 4: visible_ = value->AsBoolean(); break;
    case 5:
      wrapWidth = v;
      if (wrapWidth > 0) Wrap();
      break;
    case 6: wrapLineOffset = v; break;
    case 7: alpha = v; break;
    case 8: wrapHeight = v; break;
    case 9: firstLine = v; break;
    default: break;
  }
}

// --- TScriptObjectList ----------------------------------------------------------------------

int32_t TScriptObjectList::ListWidth() const {
  // Only the direction in which the cells run is multiplied by their number: 5 cells of 40 by 30
  // are 200 by 30 when horizontal. The anchors use this as the list's size.
  return kind == "HORIZONTAL" ? Saturate(static_cast<int64_t>(cells.width) * cellCount) : cells.width;
}

int32_t TScriptObjectList::ListHeight() const {
  return kind == "VERTICAL" ? Saturate(static_cast<int64_t>(cells.height) * cellCount) : cells.height;
}

int32_t TScriptObjectList::ItemCount() const {
  // The three arrays may differ in length, and the longest sets the count: 5 texts, 3 pictures and
  // no data make 5 items.
  return static_cast<int32_t>(std::max({itemTexts.size(), itemPictures.size(), itemData.size()}));
}

bool TScriptObjectList::Compile() {
  // Without a display the frame sets are still compiled, because that copies the current frame's
  // size into them, and the hit tests divide by the cell size.
  if (!Graphics()) return cells.Compile(displayId_, frame) && pictures.Compile(displayId_, frame);
  fontId = FontOpen(displayId_, fontFile);
  // A missing font is logged and the list carries on; only the cells or pictures can make the
  // compile fail.
  if (!fontId)
    LogError("TScriptObjectList.Compile - Unable to compile font " + Quoted(fontFile) + " for object " +
             Quoted(name_) + ".");
  if (!matFile.empty()) mat = MatOpen(matFile);
  if (!cells.Compile(displayId_, frame)) return false;
  // Colours are set after each compile, on the models it has just opened. If the cells fail, the
  // pictures are not compiled at all.
  cells.SetColorRGB(frameColor);
  if (!pictures.Compile(displayId_, frame)) return false;
  pictures.SetColorRGB(srcImagesColor);
  return true;
}

// A cell side of 0 (a frame without images, or one the script switched to
// between press and release) has no item under any point.
int32_t TScriptObjectList::ItemAtPoint(int32_t x, int32_t y) {
  if (kind == "HORIZONTAL") {
    if (cells.width == 0) return -1;
    // Whole cells from the list's left edge, plus the items scrolled off before it: left 10, cells
    // 50 wide, firstVisible 3 and x = 125 give 115 / 50 = 2, so item 5. The result is not held to
    // ItemCount and can lie past the last item.
    return Saturate((static_cast<int64_t>(x) - cells.left) / cells.width + firstVisible);
  }
  if (cells.height == 0) return -1;
  return Saturate((static_cast<int64_t>(y) - cells.top) / cells.height + firstVisible);
}

void TScriptObjectList::SelectedSet(int32_t index) { selected = index; }

// Looks the point up in a map that covers a single cell and is repeated for each one. An empty
// string means that there is no map or that the point lies outside it.
std::string TScriptObjectList::MatRegionAtPoint(int32_t x, int32_t y) {
  if (matFile.empty()) return "";
  int64_t px = static_cast<int64_t>(x) - cells.left, py = static_cast<int64_t>(y) - cells.top;
  if (kind == "HORIZONTAL") {
    if (cells.width == 0) return "";
    // Folds the point into the first cell along the list's direction: with cells 50 wide, 115
    // becomes 15. The other direction is not folded.
    px %= cells.width;
  } else {
    if (cells.height == 0) return "";
    py %= cells.height;
  }
  if (px < 0 || py < 0 || px >= mat.width || py >= mat.height) return "";
  const size_t at = static_cast<size_t>(py) * static_cast<size_t>(mat.width) + static_cast<size_t>(px);
  if (at >= mat.pixels.size()) return "";
  const uint8_t entry = mat.pixels[at];
  const std::string name = entry < mat.entries.size() ? mat.entries[entry].name : std::string();
  // A region without a name is reported by its number, so entry 7 gives "7"; names are returned in
  // upper case, so callers should compare with upper-case text.
  return name.empty() ? std::to_string(entry) : UtilUpperCase(name);
}

void TScriptObjectList::RegionNameSet(const std::string& name) { regionName = name; }

TScriptObject* TScriptObjectList::ObjectAt(int32_t x, int32_t y) {
  // Each query forgets the last hovered item first, so that leaving, hiding or disabling the list
  // also ends the hover look in Render.
  itemUnderMouse = -1;
  if (visible_ && enabled_ && cells.Count() >= 1) {
    const int64_t cellWidth = cells.width, cellHeight = cells.height, count = cellCount;
    // The products are 64-bit, as cellCount comes from scripts and could overflow 32 bits. With 0
    // cells the area is empty and nothing is hit.
    const int64_t w = kind == "HORIZONTAL" ? cellWidth * count : cellWidth;
    const int64_t h = kind == "HORIZONTAL" ? cellHeight : cellHeight * count;
    if (x >= cells.left && x < cells.left + w && y >= cells.top && y < cells.top + h) {
      itemUnderMouse = ItemAtPoint(x, y);
      return this;
    }
  }
  return TScriptObject::ObjectAt(x, y);
}

bool TScriptObjectList::Animate() { return visible_ && enabled_; }

// Walks the cells from the first visible item and draws background, picture and text in that
// order, so each layer covers the one before. Cells past the last item still get their background;
// the item checks leave out only picture and text.
void TScriptObjectList::Render() {
  if (!visible_) return;
  const bool horizontal = kind == "HORIZONTAL";
  const int64_t cellWidth = cells.width, cellHeight = cells.height;
  const int64_t fontHeight = FontGetHeight(fontId);
  const int64_t left = cells.left, top = cells.top;
  const int32_t shown = std::min(cellCount, listCellsDrawnLimit);
  int64_t item = firstVisible;
  for (int32_t k = 0; k < shown; ++k) {
    const int32_t ox = horizontal ? Saturate(cellWidth * k) : 0;
    // The step is the size of the current normal frame, even where a selected or hovered frame of
    // another size is drawn.
    const int32_t oy = horizontal ? 0 : Saturate(cellHeight * k);
    // A frameSelected of 0 switches the selected look off; the item then shows the normal frame,
    // or the hover frame when the mouse is on it.
    const bool isSelected = item == selected && frameSelected > 0;
    int32_t background = isSelected ? frameSelected : frame;
    // Selection wins over hovering, so a selected item keeps its look under the mouse.
    if (item == itemUnderMouse && frameMouseOver > 0 && !isSelected) background = frameMouseOver;
    if (background < 1 || background > cells.Count()) continue;  // empty cell; the item stays
    cells.RenderFrameAt(background - 1, ox, oy);
    if (item >= 0 && item < static_cast<int64_t>(itemPictures.size())) {
      const int32_t picture = itemPictures[static_cast<size_t>(item)].AsInteger();
      // Picture numbers count from 0, unlike the cell frames. A value outside the set, such as the
      // -1 used for inserted items, draws no picture.
      if (picture >= 0 && picture < pictures.Count()) pictures.RenderFrameAt(picture, ox, oy);
    }
    if (item >= 0 && item < static_cast<int64_t>(itemTexts.size())) {
      // The text colour follows the selection alone, so a selected item stands out even when
      // frameSelected is 0.
      FontSetColor(fontId, Opaque(item == selected ? colorSelected : color));
      const std::string itemText = itemTexts[static_cast<size_t>(item)].AsString();
      const int64_t textX = left + textOffsetX + ox, textTop = top + textOffsetY + oy;
      // Centres one line in the cell: a cell 40 high and a font of 16 give 12 above the text. Mode
      // 3 starts at textTop instead, as its text can take several lines.
      const int64_t centredY = textTop + (cellHeight - fontHeight) / 2;
      switch (textMode) {
        case 0:
        case 2: FontDrawTextClipped(fontId, Saturate(textX), Saturate(centredY), itemText, textWidth); break;
        case 1: {
          // Mode 1 centres in textWidth or, when that is not positive, in the cell less its text
          // offset: cell 100 and offset 10 leave 90, and a text of 40 then starts 25 further
          // right.
          const int64_t box = textWidth > 0 ? textWidth : cellWidth - textOffsetX;
          const int64_t x = textX + (box - FontTextWidth(fontId, itemText)) / 2;
          FontDrawText(fontId, Saturate(x), Saturate(centredY), itemText);
          break;
        }
        case 3: FontDrawTextWrapped(fontId, Saturate(textX), Saturate(textTop), itemText, textWidth); break;
        default: break;
      }
    }
    ++item;
  }
}

void TScriptObjectList::AnchorsCapture(int32_t parentWidth, int32_t parentHeight) {
  MarginsCapture(cells.left, cells.top, ListWidth(), ListHeight(), parentWidth, parentHeight);
}

void TScriptObjectList::ParentWidthChanged(int32_t width) {
  if (anchorRight_ && !anchorLeft_) {
    // Uses the length of the whole row, not one cell, so its last cell keeps the margin to the
    // parent's right edge.
    const int32_t x = LeftFromRightMargin(width, ListWidth());
    cells.LeftSet(x);
    // Pictures are drawn at the same cell offsets as the backgrounds, so both sets must share one
    // position or the pictures would drift off their cells.
    pictures.LeftSet(x);
  }
  TScriptObject::ParentWidthChanged(width);
}

void TScriptObjectList::ParentHeightChanged(int32_t height) {
  if (anchorBottom_ && !anchorTop_) {
    const int32_t y = TopFromBottomMargin(height, ListHeight());
    cells.TopSet(y);
    pictures.TopSet(y);
  }
  TScriptObject::ParentHeightChanged(height);
}

// Ids 5, 20 and 21 have no case here and give no value.
std::optional<TScriptParameter> TScriptObjectList::AttributeGet(uint8_t id) {
  if (auto common = TScriptObject::AttributeGet(id)) return common;
  switch (id) {
    case 0: return Int(cells.left);
    case 1: return Int(cells.top);
    case 2: return Int(color);
    case 3: return Int(frame);
    case 4: return Int(cellCount);
    case 6: return Int(selected);
    case 7: return Int(firstVisible);
    case 8: return Bool(visible_);
    case 9: return Bool(enabled_);
    case 10: return Int(frameSelected);
    case 11: return Int(frameMouseOver);
    case 12: return Int(cells.height);
    case 13: return Int(cells.width);
    case 14: return Int(colorSelected);
    case 15: return Text(kind);
    case 16: return Text(regionName);
    case 17: return Int(textOffsetX);
    case 18: return Int(textOffsetY);
    case 19: return Int(textWidth);
    case 22: return Int(textMode);
    case 23: return Int(frameColor);
    case 24: return Int(ItemCount());
    case 25: return Int(srcImagesColor);
    case 26: return Int(itemUnderMouse);
    default: return std::nullopt;
  }
}

// Write ids are numbered apart from read ids: the list's kind is read as 15 and written as 11, and
// frameSelected is read as 10 and written as 18. Ids 5, 15 and 16 have no case here.
void TScriptObjectList::AttributeSet(uint8_t id, const TScriptParameter* value) {
  TScriptObject::AttributeSet(id, value);
  if (!value) return;
  const int32_t v = value->AsInteger();
  // Frame numbers for the selected and hovered looks: 0 (none) to the count.
  auto lookFrame = [&](int32_t& field, const char* attribute) {
    if (v >= 0 && v <= cells.Count()) {
      field = v;
      return;
    }
    // A number out of range gives frame 1, not the 0 that would switch the look off. If the set is
    // empty, Render skips the cell, since 1 is then above the count.
    field = 1;
    LogError(std::string("TScriptObjectList.AttributeSet - Script attempted to set invalid ") + attribute +
             " number.  Clamping to first frame.");
  };
  switch (id) {
    case 0:
      cells.LeftSet(v);
      pictures.LeftSet(v);
      break;
    case 1:
      cells.TopSet(v);
      pictures.TopSet(v);
      break;
    case 2: color = v; break;
    case 3:
      if (v >= 1 && v <= cells.Count()) {
        frame = v;
      } else {
        frame = 1;
        LogError("TScriptObjectList.AttributeSet - Script attempted to set invalid frame number.  Clamping to first "
                 "frame on object " +
                 Quoted(name_) + ".");
      }
      // The size of a cell comes from the chosen frame, so this also changes the spacing of the
      // cells and the hit area.
      cells.SelectFrame(frame);
      break;
    // A negative count becomes 0, which draws no cells and matches no point.
    case 4: cellCount = std::max(v, 0); break;
    case 6: selected = v; break;
    case 7: firstVisible = std::max(v, 0); break;
    case 8: visible_ = value->AsBoolean(); break;
    case 9: enabled_ = value->AsBoolean(); break;
    case 10: colorSelected = v; break;
    case 11: {
      // Upper or lower case does not matter on writing, but kind is stored in upper case because
      // the other methods compare it exactly. Any other word leaves it unchanged.
      const std::string upper = UtilUpperCase(value->AsString());
      if (upper == "HORIZONTAL" || upper == "VERTICAL") kind = upper;
      break;
    }
    case 12: textOffsetX = v; break;
    case 13: textOffsetY = v; break;
    case 14: textWidth = v; break;
    case 17:
      if (v >= 0 && v <= 3)
        textMode = static_cast<uint8_t>(v);
      else
        LogError("TScriptObjectList.AttributeSet - Invalid text mode " + std::to_string(v) + " ignored on list.");
      break;
    case 18: lookFrame(frameSelected, "frameSelected"); break;
    case 19: lookFrame(frameMouseOver, "frameMouseOver"); break;
    case 20:
      frameColor = v;
      cells.SetColorRGB(frameColor);
      break;
    case 21:
      // Each array is checked against its own length, since they may differ: removing item 4 from
      // 5 texts and 3 pictures takes out the text only.
      for (std::vector<TScriptParameter>* items : {&itemTexts, &itemPictures, &itemData})
        if (v >= 0 && v < static_cast<int32_t>(items->size())) items->erase(items->begin() + v);
      break;
    case 22: {
      if (v < 0) break;
      // Neutral entries in the order of the arrays below: an empty text, picture -1, which Render
      // does not draw, and data 0.
      const TScriptParameter fillers[3] = {TScriptParameter::CreateString(""), TScriptParameter::CreateInteger(-1),
                                           TScriptParameter::CreateInteger(0)};
      std::vector<TScriptParameter>* arrays[3] = {&itemTexts, &itemPictures, &itemData};
      // Inserts only in front of an existing entry. An array that ends at or before v is left
      // alone, as it has nothing to move up: at index 3, an array of 5 grows to 6 while one of 3
      // stays.
      for (int a = 0; a < 3; ++a)
        if (static_cast<int32_t>(arrays[a]->size()) > v) arrays[a]->insert(arrays[a]->begin() + v, fillers[a]);
      break;
    }
    case 23:
      srcImagesColor = v;
      pictures.SetColorRGB(srcImagesColor);
      break;
    default: break;
  }
}

// --- TScriptObjectSlider ---------------------------------------------------------------------

int32_t TScriptObjectSlider::Travel() const {
  // The distance the thumb can cover: a range 200 wide and a thumb 20 wide leave 180. It is 0 or
  // negative when the thumb fills or exceeds the range, which Drag and TrackClick handle apart.
  return Horizontal() ? Saturate(static_cast<int64_t>(range.width) - slider.width)
                      : Saturate(static_cast<int64_t>(range.height) - slider.height);
}

bool TScriptObjectSlider::ThumbGrabbed() const { return thumbGrabbed; }
int32_t TScriptObjectSlider::ThumbOffsetGet() const { return thumbOffset; }
// Sets the position to which Drag adds the pointer's movement; it has to match the thumb's offset
// when a drag begins, or the thumb would jump at the first move.
void TScriptObjectSlider::DragAnchorSet(int32_t offset) { dragPosition = offset; }

void TScriptObjectSlider::ThumbPut(int32_t offset) {
  // The offset is stored before the frame is checked, because ObjectAt finds the thumb by it
  // whether or not there is a frame to move.
  thumbOffset = offset;
  if (frameSlider < 1 || frameSlider > slider.Count()) return;
  // Places the frame absolutely, from the slider's corner plus the offset, so repeated calls do
  // not add up.
  if (Horizontal())
    slider.FramePosition(frameSlider - 1, Saturate(static_cast<int64_t>(slider.left) + offset), slider.top);
  else
    slider.FramePosition(frameSlider - 1, slider.left, Saturate(static_cast<int64_t>(slider.top) + offset));
}

void TScriptObjectSlider::ThumbPlace() {
  // Equal limits would make the span 0 and the division fail. The thumb stays where it was, and
  // Render does not draw it.
  if (minValue == maxValue) return;
  const int64_t span = static_cast<int64_t>(maxValue) - minValue;
  // The share of the span becomes the same share of the travel: limits 0 and 50, value 10 and
  // travel 200 give 200 * 10 / 50 = 40.
  ThumbPut(Saturate(MulDiv(Travel(), static_cast<int64_t>(value) - minValue, span)));
}

void TScriptObjectSlider::FramesSelect() {
  if (frameRange >= 1 && frameRange <= range.Count()) {
    range.SelectFrame(frameRange);
  } else {
    // A set without the chosen frame counts as 1 by 1 rather than keeping the size of a frame that
    // is no longer selected.
    range.width = 1;
    range.height = 1;
  }
  if (frameSlider >= 1 && frameSlider <= slider.Count()) {
    slider.SelectFrame(frameSlider);
  } else {
    slider.width = 1;
    slider.height = 1;
  }
}

void TScriptObjectSlider::RangeStretch() {
  // Types 2 and 3 stretch along one axis only, width or height; the 0 tells FrameSize to leave the
  // other side alone. Other types keep the picture's own size.
  if (sliderType == 2) range.FrameSize(frameRange, rangeSize, 0);
  else if (sliderType == 3) range.FrameSize(frameRange, 0, rangeSize);
}

void TScriptObjectSlider::SliderStretch() {
  if (sliderType == 2) slider.FrameSize(frameSlider, sliderSize, 0);
  else if (sliderType == 3) slider.FrameSize(frameSlider, 0, sliderSize);
}

bool TScriptObjectSlider::Compile() {
  // The slider frames are compiled only if the range frames succeeded, and a failure skips the
  // sizing below.
  if (!range.Compile(displayId_, frameRange) || !slider.Compile(displayId_, frameSlider)) return false;
  // Stretching comes after compiling, which opens the models to stretch, and before FramesSelect,
  // so that the sizes read there are the stretched ones.
  RangeStretch();
  SliderStretch();
  FramesSelect();
  return true;
}

void TScriptObjectSlider::Render() {
  if (!visible_) return;
  range.RenderFrame(frameRange - 1);
  // With equal limits there is nothing to choose, so only the range is drawn.
  if (minValue != maxValue) slider.RenderFrame(frameSlider - 1);
}

TScriptObject* TScriptObjectSlider::ObjectAt(int32_t x, int32_t y) {
  if (visible_ && enabled_ && slider.Count() > 0) {
    // The flag tells the two hits apart, as both return this object: true for the thumb, false for
    // the range around it.
    thumbGrabbed = false;
    int64_t thumbLeft = slider.left, thumbTop = slider.top;
    // The thumb's drawn place is the slider's corner plus its offset, so the same sum is needed
    // here.
    if (Horizontal()) thumbLeft += thumbOffset;
    else thumbTop += thumbOffset;
    // The thumb is tested before the range because it normally lies over it; the other way round
    // it could not be grabbed.
    if (x >= thumbLeft && x < thumbLeft + slider.width && y >= thumbTop && y < thumbTop + slider.height) {
      thumbGrabbed = true;
      return this;
    }
    if (x >= range.left && x < static_cast<int64_t>(range.left) + range.width && y >= range.top &&
        y < static_cast<int64_t>(range.top) + range.height)
      return this;
  }
  return TScriptObject::ObjectAt(x, y);
}

// Turns pointer movement into a thumb offset and the offset into a value, and returns true only if
// the thumb moved. Movement across the slider's axis has no effect.
bool TScriptObjectSlider::Drag(int32_t x, int32_t y, int32_t lastX, int32_t lastY) {
  const int64_t travel = Travel();
  const int64_t now = Horizontal() ? x : y, before = Horizontal() ? lastX : lastY;
  int64_t offset = thumbOffset;
  if (now != before) {
    // dragPosition is not held to the travel. With travel 200, a pointer that overshoots to 230
    // leaves the thumb at 200, and it must come back by more than 30 before the thumb moves again.
    dragPosition = Saturate(static_cast<int64_t>(dragPosition) + now - before);
    offset = dragPosition;
    // The upper limit is applied first, so a negative travel still ends at offset 0.
    if (offset > travel) offset = travel;
    if (offset < 0) offset = 0;
  }
  if (offset == thumbOffset) return false;
  const int64_t span = static_cast<int64_t>(maxValue) - minValue;
  // The reverse of ThumbPlace, truncated: limits 0 and 50, travel 200 and offset 90 give 90 * 50 /
  // 200 = 22. With no travel the value is minValue, which also avoids dividing by 0.
  int64_t v = travel == 0 ? minValue : static_cast<int64_t>(minValue) + MulDiv(offset, span, travel);
  if (v > maxValue) v = maxValue;
  if (v < minValue) v = minValue;
  value = static_cast<int32_t>(v);
  // The thumb is put at the dragged offset, not at the place ThumbPlace would work out from the
  // value. With a span of 4 and travel 200, offset 90 gives value 1, which would pull the thumb
  // back to 50.
  ThumbPut(static_cast<int32_t>(offset));
  return true;
}

// Page type 1 jumps to the clicked point; otherwise the value moves one page towards the click.
// Both ways end in the same limits, and the thumb is then placed from the value.
void TScriptObjectSlider::TrackClick(int32_t x, int32_t y) {
  if (range.Count() == 0 || slider.Count() == 0) return;
  const int64_t span = static_cast<int64_t>(maxValue) - minValue;
  int64_t v = value;
  if (pageType == 1) {
    auto jump = [&](int64_t point, int64_t start, int64_t thumbHalf, int64_t travel) {
      // Half the thumb is taken off so that its middle lands on the click: x = 130, range at 10,
      // thumb 20 and travel 180 give 110, and with limits 0 and 100 the value is 110 * 100 / 180 =
      // 61.
      v = travel <= 0 ? minValue : MulDiv(point - start - thumbHalf, span, travel) + minValue;
    };
    switch (sliderType) {
      case 0: jump(x, range.left, slider.width / 2, static_cast<int64_t>(range.width) - slider.width); break;
      case 1: jump(y, range.top, slider.height / 2, static_cast<int64_t>(range.height) - slider.height); break;
      // The stretched types measure by the sizes that scripts set rather than by those of the
      // frames.
      case 2: jump(x, range.left, sliderSize / 2, static_cast<int64_t>(rangeSize) - sliderSize); break;
      case 3: jump(y, range.top, sliderSize / 2, static_cast<int64_t>(rangeSize) - sliderSize); break;
      default: break;
    }
  } else if (sliderType >= 0 && sliderType <= 3) {
    // A click before the thumb's near edge goes back one page, and any other goes forward. Limits
    // 0 to 100, value 95 and page 10 end at 100 after the clamp.
    const int64_t start = (Horizontal() ? static_cast<int64_t>(slider.left) : static_cast<int64_t>(slider.top)) +
                          thumbOffset;
    v += (Horizontal() ? x : y) < start ? -static_cast<int64_t>(pageSize) : static_cast<int64_t>(pageSize);
  }
  if (v > maxValue) v = maxValue;
  if (v < minValue) v = minValue;
  value = static_cast<int32_t>(v);
  ThumbPlace();
}

void TScriptObjectSlider::AnchorsCapture(int32_t parentWidth, int32_t parentHeight) {
  // A stretched range gives its rangeSize along its own axis, the same number that the resize
  // methods recompute from the margins.
  MarginsCapture(range.left, range.top, sliderType == 2 ? rangeSize : range.width,
                 sliderType == 3 ? rangeSize : range.height, parentWidth, parentHeight);
}

void TScriptObjectSlider::ParentWidthChanged(int32_t width) {
  if (anchorLeft_ && anchorRight_ && sliderType == 2) {
    // Keeps both margins and lets the range give way: parent 500 with margins 20 and 30 gives 450.
    // RangeStretch then updates range.width, from which Travel is worked out.
    rangeSize = Saturate(static_cast<int64_t>(width) - marginLeft_ - marginRight_);
    RangeStretch();
  } else if (anchorRight_ && !anchorLeft_) {
    const int32_t x = LeftFromRightMargin(width, range.width);
    range.LeftSet(x);
    // The thumb's offset is measured from the slider's own corner, so that corner has to move with
    // the range.
    slider.LeftSet(x);
  }
  TScriptObject::ParentWidthChanged(width);
}

void TScriptObjectSlider::ParentHeightChanged(int32_t height) {
  if (anchorTop_ && anchorBottom_ && sliderType == 3) {
    // The vertical counterpart: only type 3 stretches in height, while the other types can only be
    // moved by the bottom anchor.
    rangeSize = Saturate(static_cast<int64_t>(height) - marginTop_ - marginBottom_);
    RangeStretch();
  } else if (anchorBottom_ && !anchorTop_) {
    const int32_t y = TopFromBottomMargin(height, range.height);
    range.TopSet(y);
    slider.TopSet(y);
  }
  TScriptObject::ParentHeightChanged(height);
}

std::optional<TScriptParameter> TScriptObjectSlider::AttributeGet(uint8_t id) {
  if (auto common = TScriptObject::AttributeGet(id)) return common;
  switch (id) {
    case 0: return Int(range.left);
    case 1: return Int(range.top);
    case 2: return Int(frameRange);
    case 3: return Int(frameSlider);
    case 4: return Int(minValue);
    case 5: return Int(maxValue);
    case 6: return Int(value);
    case 7: return Bool(visible_);
    case 8: return Bool(enabled_);
    case 9: return Int(range.height);
    case 10: return Int(pageType);
    case 11: return Int(pageSize);
    case 12: return Int(frameRangeCap1);
    case 13: return Int(frameRangeCap2);
    case 14: return Int(frameSliderCap1);
    case 15: return Int(frameSliderCap2);
    case 16: return Int(rangeSize);
    case 17: return Int(sliderSize);
    default: return std::nullopt;
  }
}

// The parameter named value hides the field of the same name, which is why the field is written as
// this->value below. Write ids differ from read ids after 8, as the height read as 9 cannot be
// written: pageType is read as 10 and written as 9.
void TScriptObjectSlider::AttributeSet(uint8_t id, const TScriptParameter* value) {
  TScriptObject::AttributeSet(id, value);
  if (!value) return;
  const int32_t v = value->AsInteger();
  // A frame number of the range or slider frames: 1 to the count, else 1.
  auto frameNumber = [&](int32_t& field, const TScriptFrameSet& set, const char* what) {
    if (v >= 1 && v <= set.Count()) {
      field = v;
      return;
    }
    // Unlike the list's look frames, 0 is not accepted here and also becomes 1.
    field = 1;
    LogError(std::string("TScriptObjectSlider.AttributeSet - Script attempted to set invalid frame ") + what +
             " number.  Clamping to first frame.");
  };
  switch (id) {
    case 0:
      range.LeftSet(v);
      slider.LeftSet(v);
      break;
    case 1:
      range.TopSet(v);
      slider.TopSet(v);
      break;
    case 2:
      frameNumber(frameRange, range, "range");
      // The newly chosen frame may never have been stretched, so it gets the stored size first;
      // FramesSelect then reads its final size.
      RangeStretch();
      FramesSelect();
      break;
    case 3:
      frameNumber(frameSlider, slider, "slider");
      SliderStretch();
      FramesSelect();
      break;
    case 4:
      minValue = v;
      // The limits push each other so that minValue never exceeds maxValue: with 0 to 10 and value
      // 5, writing a minimum of 20 makes both limits and the value 20.
      if (maxValue < v) maxValue = v;
      if (this->value < minValue) this->value = minValue;
      ThumbPlace();
      break;
    case 5:
      maxValue = v;
      // Lowering the maximum below the minimum drags the minimum down with it, and a value above
      // the new maximum comes down too.
      if (minValue > v) minValue = v;
      if (this->value > maxValue) this->value = maxValue;
      ThumbPlace();
      break;
    case 6:
      // The value is held within the limits before the thumb is placed, so the thumb stays on its
      // travel.
      this->value = v > maxValue ? maxValue : v;
      if (this->value < minValue) this->value = minValue;
      ThumbPlace();
      break;
    case 7: visible_ = value->AsBoolean(); break;
    case 8: enabled_ = value->AsBoolean(); break;
    // Any number but 1 selects paging, so a script always reads back 0 or 1.
    case 9: pageType = v == 1 ? 1 : 0; break;
    case 10: pageSize = v; break;
    case 11: frameNumber(frameRangeCap1, range, "range cap 1"); break;
    case 12: frameNumber(frameRangeCap2, range, "range cap 2"); break;
    case 13: frameNumber(frameSliderCap1, slider, "slider cap 1"); break;
    case 14: frameNumber(frameSliderCap2, slider, "slider cap 2"); break;
    case 15:
      rangeSize = v;
      // The new size reaches the frame first and then the set, where hit tests and Travel read it.
      // A size of 0 leaves the frame as it is.
      RangeStretch();
      FramesSelect();
      break;
    case 16:
      sliderSize = v;
      SliderStretch();
      FramesSelect();
      break;
    default: break;
  }
}
