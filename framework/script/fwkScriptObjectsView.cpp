// fwkScriptObjectsView: the objects that shape how a page meets the window
// (displays, cameras, pointers) and the remaining classes (animated textures,
// application objects, render hooks, region maps, models and scenes).
//
// A display maps its logical surface (the pages are laid out for 1280 x 720)
// onto its window: Fill stretches it over the whole client area, Best Fit
// takes the largest centred rectangle of the same proportions and leaves
// black bars. Its Render sets that viewport and a 2-D projection of the
// logical size for everything below it and puts the viewport back after; its
// mouse mapping turns window pixels into logical coordinates and back. The
// geometry is kept in pure functions so that it can be checked without a
// window. A logical side of 0, or a fitted side that rounds to 0, maps
// nothing: the viewport and projection are left alone and mouse positions
// stay window positions.
//
// A camera draws the objects of its view (drawn and hit only through it) into
// a rectangle of the display's viewport with its own scrolled and zoomed
// projection; its hit test and PointToLocal map a point by
// (x + cameraX - viewLeft) * zoomPct div 100. A pointer follows the mouse in
// window pixels (drawn over the bars in Best Fit) and fades out while the
// mouse rests, on the current application state's clock.
//
// Integer arithmetic that the format defines as 32-bit (products of sizes and
// positions from script files) wraps as 32-bit values instead of overflowing,
// and every division is guarded.
#include <cmath>
#include <limits>

#include "fwkGraphics.h"
#include "fwkInput.h"
#include "fwkLog.h"
#include "fwkScriptObjects.h"
#include "fwkState.h"
#include "fwkUtilities.h"

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// 32-bit arithmetic that wraps like the machine's, and a division that is 0
// for a divisor of 0 and never traps.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }
int32_t Mul(int32_t a, int32_t b) { return Wrap(static_cast<int64_t>(a) * b); }
int32_t Add(int32_t a, int32_t b) { return Wrap(static_cast<int64_t>(a) + b); }
int32_t Sub(int32_t a, int32_t b) { return Wrap(static_cast<int64_t>(a) - b); }
int32_t Div(int32_t a, int32_t b) {
  if (b == 0) return 0;
  return Wrap(static_cast<int64_t>(a) / b);  // truncates toward zero
}

// Nearest integer, halves to even, within the 32-bit range (0 for NaN).
int32_t RoundToInt(double value) {
  if (std::isnan(value)) return 0;
  double r = std::nearbyint(value);
  if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

// A script value in thousandths as the float that is kept, and back.
float FromThousandths(int32_t value) { return static_cast<float>(value) / 1000.0f; }
int32_t ToThousandths(float value) { return RoundToInt(static_cast<double>(value) * 1000.0); }

}  // namespace

// --- display geometry ----------------------------------------------------------------

bool ScriptDisplayViewport(int32_t w, int32_t h, int32_t lw, int32_t lh, int32_t viewMode,
                           scriptViewRect& viewport) {
  viewport = {};
  if (lw == 0 || lh == 0) return false;
  if (viewMode == scriptViewFill) {
    viewport = {0, 0, w, h};
    return true;
  }
  if (viewMode != scriptViewBestFit) return false;
  const double sx = static_cast<double>(w) / lw, sy = static_cast<double>(h) / lh;
  const double scale = sy > sx ? sx : sy;
  const int32_t vw = RoundToInt(lw * scale), vh = RoundToInt(lh * scale);
  if (vw <= 0 || vh <= 0) return false;
  viewport = {Div(Sub(w, vw), 2), Div(Sub(h, vh), 2), vw, vh};
  return true;
}

void ScriptDisplayToLogical(int32_t w, int32_t h, int32_t lw, int32_t lh, int32_t viewMode, int32_t windowX,
                            int32_t windowY, int32_t& x, int32_t& y) {
  x = windowX;
  y = windowY;
  scriptViewRect v;
  if (!ScriptDisplayViewport(w, h, lw, lh, viewMode, v) || v.width <= 0 || v.height <= 0) return;
  // Fill's viewport is the client area at (0, 0), so one formula serves both.
  x = Div(Mul(lw, Sub(windowX, v.x)), v.width);
  y = Div(Mul(lh, Sub(windowY, v.y)), v.height);
}

bool ScriptDisplayToWindow(int32_t w, int32_t h, int32_t lw, int32_t lh, int32_t viewMode, int32_t x, int32_t y,
                           int32_t& windowX, int32_t& windowY) {
  scriptViewRect v;
  if (!ScriptDisplayViewport(w, h, lw, lh, viewMode, v)) return false;
  windowX = Add(v.x, Div(Mul(x, v.width), lw));
  windowY = Add(v.y, Div(Mul(y, v.height), lh));
  return true;
}

int32_t ScriptDisplayWidthGet() {
  int32_t w = 1, h = 1;
  GraphicsDisplayGetDimensions(1, w, h);
  return w;
}

int32_t ScriptDisplayHeightGet() {
  int32_t w = 1, h = 1;
  GraphicsDisplayGetDimensions(1, w, h);
  return h;
}

void ScriptMousePointerGet(int32_t& displayId, int32_t& windowX, int32_t& windowY) {
  const inputPointerPosition p = InputPointerGet(InputSetGetActive());
  displayId = p.displayId;
  windowX = p.x;
  windowY = p.y;
}

// --- TScriptObjectDisplay --------------------------------------------------------------

std::optional<TScriptParameter> TScriptObjectDisplay::AttributeGet(uint8_t id) {
  if (auto common = TScriptObject::AttributeGet(id)) return common;
  switch (id) {
    case 0: return TScriptParameter::CreateInteger(width);
    case 1: return TScriptParameter::CreateInteger(height);
    case 2:
      return TScriptParameter::CreateString(viewMode == scriptViewFill      ? "Fill"
                                            : viewMode == scriptViewBestFit ? "BestFit"
                                                                            : "undefined");
    default: return std::nullopt;
  }
}

void TScriptObjectDisplay::AttributeSet(uint8_t id, const TScriptParameter* value) {
  TScriptObject::AttributeSet(id, value);
  if (!value) return;
  switch (id) {
    case 0: width = value->AsInteger(); break;
    case 1: height = value->AsInteger(); break;
    case 2: {
      const std::string mode = UtilUpperCase(value->AsString());
      if (mode == "FILL") viewMode = scriptViewFill;
      else if (mode == "BESTFIT") viewMode = scriptViewBestFit;
      break;
    }
    default: break;
  }
}

void TScriptObjectDisplay::MousePositionGet(int32_t& windowX, int32_t& windowY, int32_t& x, int32_t& y) {
  int32_t display = 0;
  ScriptMousePointerGet(display, windowX, windowY);
  int32_t w = 1, h = 1;
  GraphicsDisplayGetDimensions(display, w, h);
  ScriptDisplayToLogical(w, h, width, height, viewMode, windowX, windowY, x, y);
}

void TScriptObjectDisplay::MousePositionSet(int32_t x, int32_t y) {
  int32_t w = 1, h = 1, windowX = 0, windowY = 0;
  GraphicsDisplayGetDimensions(displayId_, w, h);
  if (ScriptDisplayToWindow(w, h, width, height, viewMode, x, y, windowX, windowY))
    InputPointerSet(displayId_, windowX, windowY);
}

void TScriptObjectDisplay::Render() {
  graphicsRect saved;
  GraphicsViewportGet(saved);
  int32_t w = 1, h = 1;
  GraphicsDisplayGetDimensions(displayId_, w, h);
  scriptViewRect v;
  if (ScriptDisplayViewport(w, h, width, height, viewMode, v)) {
    GraphicsViewportSet(v.x, v.y, v.width, v.height);
    GraphicsSet2D(width, height);
  } else if (width != 0 && height != 0 && viewMode != scriptViewFill && viewMode != scriptViewBestFit) {
    // Another mode keeps the viewport but still draws the logical surface.
    GraphicsSet2D(width, height);
  }
  TScriptObject::Render();
  GraphicsViewportSetRect(saved);
}

// --- TScriptObjectCamera -----------------------------------------------------------------

void TScriptObjectCamera::MapPoint(int32_t x, int32_t y, int32_t& localX, int32_t& localY) const {
  localX = Div(Mul(Sub(Add(x, cameraX), viewLeft), zoomPct), 100);
  localY = Div(Mul(Sub(Add(y, cameraY), viewTop), zoomPct), 100);
}

TScriptObject* TScriptObjectCamera::ObjectAt(int32_t x, int32_t y) {
  return enabled_ ? ObjectAtAny(x, y) : nullptr;
}

TScriptObject* TScriptObjectCamera::ObjectAtAny(int32_t x, int32_t y) {
  const int64_t right = static_cast<int64_t>(viewLeft) + viewWidth;
  const int64_t bottom = static_cast<int64_t>(viewTop) + viewHeight;
  if (x < viewLeft || x >= right || y < viewTop || y >= bottom) return nullptr;
  int32_t lx, ly;
  MapPoint(x, y, lx, ly);
  if (TScriptObject* hit = TScriptObject::ObjectAt(lx, ly)) return hit;
  for (size_t i = view_.size(); i-- > 0;)
    if (TScriptObject* hit = view_[i].object->ObjectAt(lx, ly)) return hit;
  return nullptr;
}

void TScriptObjectCamera::PointToLocal(int32_t x, int32_t y, int32_t& localX, int32_t& localY) {
  int32_t lx, ly;
  MapPoint(x, y, lx, ly);
  TScriptObject::PointToLocal(lx, ly, localX, localY);
}

bool TScriptObjectCamera::ScreenRect(const scriptViewRect& vp, int32_t sw, int32_t sh, int32_t lw, int32_t lh,
                                     int32_t viewMode, scriptViewRect& rect) const {
  // The view rectangle in window pixels: each axis scaled by s / l.
  int32_t sx = 1, lx = 1, sy = 1, ly = 1;
  if (lw != 0 && lh != 0) {
    if (viewMode == scriptViewBestFit) {
      if (Div(Mul(sw, 100), lw) < Div(Mul(sh, 100), lh)) {
        sx = sy = sw;
        lx = ly = lw;
      } else {
        sx = sy = sh;
        lx = ly = lh;
      }
    } else {
      sx = sw;
      lx = lw;
      sy = sh;
      ly = lh;
    }
  }
  const int32_t left = Div(Mul(viewLeft, sx), lx), width = Div(Mul(viewWidth, sx), lx);
  const int32_t top = Div(Mul(viewTop, sy), ly), height = Div(Mul(viewHeight, sy), ly);
  // The viewport's y grows upward; clip to the remembered viewport.
  int64_t x = static_cast<int64_t>(vp.x) + left, w = width;
  int64_t y = static_cast<int64_t>(vp.y) + vp.height - top - height, h = height;
  if (left < 0) {
    w += left;
    x = vp.x;
  }
  if (x + w > static_cast<int64_t>(vp.x) + vp.width) w = static_cast<int64_t>(vp.x) + vp.width - x;
  if (y < vp.y) {
    h -= vp.y - y;
    y = vp.y;
  }
  if (y + h > static_cast<int64_t>(vp.y) + vp.height) h = static_cast<int64_t>(vp.y) + vp.height - y;
  if (w <= 0 || h <= 0) {
    rect = {};
    return false;
  }
  rect = {Wrap(x), Wrap(y), Wrap(w), Wrap(h)};
  return true;
}

void TScriptObjectCamera::Render() {
  if (!enabled_) return;
  graphicsRect saved;
  GraphicsViewportGet(saved);
  int32_t lw = 0, lh = 0, mode = 0;
  DisplaySizeGet(lw, lh, mode);
  scriptViewRect rect;
  if (!ScreenRect({saved.x, saved.y, saved.width, saved.height}, ScriptDisplayWidthGet(), ScriptDisplayHeightGet(),
                  lw, lh, mode, rect))
    return;
  GraphicsViewportSet(rect.x, rect.y, rect.width, rect.height);
  const double left = Div(Mul(cameraX, zoomPct), 100);
  const double top = Div(Mul(cameraY, zoomPct), 100);
  const double right = left + static_cast<double>(zoomPct) * viewWidth / 100.0;
  const double bottom = top + static_cast<double>(zoomPct) * viewHeight / 100.0;
  GraphicsMatrixModeSet(1);
  GraphicsMatrixPush();
  GraphicsMatrixIdentity();
  GraphicsMatrixOrtho(left, right, bottom, top, -500, 500);
  GraphicsMatrixModeSet(0);
  GraphicsMatrixPush();
  GraphicsMatrixIdentity();
  for (const auto& entry : view_) entry.object->Render();
  TScriptObject::Render();
  GraphicsMatrixModeSet(1);
  GraphicsMatrixPop();
  GraphicsMatrixModeSet(0);
  GraphicsMatrixPop();
  GraphicsViewportSetRect(saved);
}

void TScriptObjectCamera::AnchorsCapture(int32_t parentWidth, int32_t parentHeight) {
  marginLeft_ = viewLeft;
  marginRight_ = Sub(Sub(parentWidth, viewLeft), viewWidth);
  marginTop_ = viewTop;
  marginBottom_ = Sub(Sub(parentHeight, viewTop), viewHeight);
}

void TScriptObjectCamera::ParentWidthChanged(int32_t width) {
  if (anchorLeft_ && anchorRight_) viewWidth = Sub(Sub(width, marginLeft_), marginRight_);
  else if (anchorRight_) viewLeft = Sub(Sub(width, marginRight_), viewWidth);
  TScriptObject::ParentWidthChanged(viewWidth);
}

void TScriptObjectCamera::ParentHeightChanged(int32_t height) {
  if (anchorTop_ && anchorBottom_) viewHeight = Sub(Sub(height, marginTop_), marginBottom_);
  else if (anchorBottom_) viewTop = Sub(Sub(height, marginBottom_), viewHeight);
  TScriptObject::ParentHeightChanged(viewHeight);
}

std::optional<TScriptParameter> TScriptObjectCamera::AttributeGet(uint8_t id) {
  if (auto common = TScriptObject::AttributeGet(id)) return common;
  const int32_t values[] = {0, viewLeft, viewTop, viewWidth, viewHeight, cameraX, cameraY, zoomPct};
  if (id == 0) return TScriptParameter::CreateBoolean(enabled_);
  if (id < 8) return TScriptParameter::CreateInteger(values[id]);
  return std::nullopt;
}

void TScriptObjectCamera::AttributeSet(uint8_t id, const TScriptParameter* value) {
  TScriptObject::AttributeSet(id, value);
  if (!value) return;
  switch (id) {
    case 0: enabled_ = value->AsBoolean(); break;
    case 1: viewLeft = value->AsInteger(); break;
    case 2: viewTop = value->AsInteger(); break;
    case 3:
      viewWidth = value->AsInteger();
      ParentWidthChanged(viewWidth);
      break;
    case 4:
      viewHeight = value->AsInteger();
      ParentHeightChanged(viewHeight);
      break;
    case 5: cameraX = value->AsInteger(); break;
    case 6: cameraY = value->AsInteger(); break;
    case 7: zoomPct = value->AsInteger() <= 0 ? 1 : value->AsInteger(); break;
    default: break;
  }
}

// --- TScriptObjectPointer ------------------------------------------------------------------

uint8_t ScriptPointerFadeAlpha(int64_t elapsed, int32_t fadeDelay, int32_t fadeDuration) {
  if (fadeDuration <= 0 || elapsed <= fadeDelay) return 255;
  int64_t progress = elapsed - fadeDelay;
  if (progress > fadeDuration) progress = fadeDuration;
  return static_cast<uint8_t>((fadeDuration - progress) * 255 / fadeDuration);
}

void TScriptObjectPointer::MoveTo(int32_t windowX, int32_t windowY) {
  frames.LeftSet(Sub(windowX, clickX));
  frames.TopSet(Sub(windowY, clickY));
}

bool TScriptObjectPointer::Compile() { return frames.Compile(displayId_, frame); }

void TScriptObjectPointer::Opaque() {
  if (currentAlpha == 255) return;
  currentAlpha = 255;
  frames.SetColor(255, 255, 255, 255);
}

void TScriptObjectPointer::Fade() {
  const uint32_t now = StateGetTime(StateGetCurrent());
  int32_t windowX, windowY, x, y;
  MousePositionGet(windowX, windowY, x, y);
  if (x != lastMouseX || y != lastMouseY) {
    lastMouseX = x;
    lastMouseY = y;
    lastMoveTime = now;
    Opaque();
    return;
  }
  // A state clock that went back (a new state) counts as no time elapsed.
  const int64_t elapsed = static_cast<int64_t>(now) - lastMoveTime;
  if (fadeDuration <= 0) {
    Opaque();
    return;
  }
  if (elapsed <= fadeDelay) return;
  const uint8_t alpha = ScriptPointerFadeAlpha(elapsed, fadeDelay, fadeDuration);
  if (alpha != currentAlpha) {
    currentAlpha = alpha;
    frames.SetColor(255, 255, 255, alpha);
  }
}

void TScriptObjectPointer::Render() {
  if (!visible_) return;
  const bool bestFit = ViewModeGet() == scriptViewBestFit;
  graphicsRect saved;
  if (bestFit) {
    // Window pixels over the whole client area, bars included.
    GraphicsViewportGet(saved);
    GraphicsMatrixModeSet(1);
    GraphicsMatrixPush();
    GraphicsMatrixModeSet(0);
    GraphicsMatrixPush();
    int32_t w = 1, h = 1;
    GraphicsDisplayGetDimensions(displayId_, w, h);
    GraphicsViewportSet(0, 0, w, h);
    GraphicsSet2D(w, h);
  }
  if (fadeOnIdle) Fade();
  if (frame >= 1) frames.RenderFrame(frame - 1);
  if (bestFit) {
    GraphicsViewportSetRect(saved);
    GraphicsMatrixModeSet(1);
    GraphicsMatrixPop();
    GraphicsMatrixModeSet(0);
    GraphicsMatrixPop();
  }
}

std::optional<TScriptParameter> TScriptObjectPointer::AttributeGet(uint8_t id) {
  if (auto common = TScriptObject::AttributeGet(id)) return common;
  int32_t windowX, windowY, x, y;
  switch (id) {
    case 0: return TScriptParameter::CreateBoolean(visible_);
    case 1: return TScriptParameter::CreateInteger(frame);
    case 2:
    case 3:
      MousePositionGet(windowX, windowY, x, y);
      return TScriptParameter::CreateInteger(id == 2 ? x : y);
    case 4: return TScriptParameter::CreateBoolean(fadeOnIdle);
    case 5: return TScriptParameter::CreateInteger(fadeDelay);
    case 6: return TScriptParameter::CreateInteger(fadeDuration);
    case 7: return TScriptParameter::CreateInteger(clickX);
    case 8: return TScriptParameter::CreateInteger(clickY);
    default: return std::nullopt;
  }
}

void TScriptObjectPointer::AttributeSet(uint8_t id, const TScriptParameter* value) {
  TScriptObject::AttributeSet(id, value);
  if (!value) return;
  int32_t windowX, windowY, x, y;
  switch (id) {
    case 0: visible_ = value->AsBoolean(); break;
    case 1: {
      const int32_t n = value->AsInteger();
      if (n >= 1 && n <= frames.Count()) {
        frame = n;
      } else {
        frame = 1;
        LogError("ScriptCodeObjectPointerAttributeSet - Script attempted to set invalid frame number.  Clamping to "
                 "first frame on object " + Quoted(name_) + ".");
      }
      break;
    }
    case 2:
      fadeOnIdle = value->AsBoolean();
      if (!fadeOnIdle) Opaque();
      break;
    case 3: fadeDelay = value->AsInteger(); break;
    case 4: fadeDuration = value->AsInteger(); break;
    case 5:
    case 6:
      (id == 5 ? clickX : clickY) = value->AsInteger();
      MousePositionGet(windowX, windowY, x, y);
      MoveTo(windowX, windowY);
      break;
    case 7:
    case 8:
      MousePositionGet(windowX, windowY, x, y);
      if (id == 7) MousePositionSet(value->AsInteger(), y);
      else MousePositionSet(x, value->AsInteger());
      break;
    default: break;
  }
}

// --- TScriptObjectAnimatedTexture ---------------------------------------------------------------

TScriptObjectAnimatedTexture::~TScriptObjectAnimatedTexture() {
  ModelDelete(model);
  if (texture > 0) ModelTextureClose(texture);
}

bool TScriptObjectAnimatedTexture::Compile() {
  ModelDelete(model);
  if (texture > 0) ModelTextureClose(texture);
  texture = -1;
  // Without a display there is nothing to draw with (tools and headless
  // loads): the fields are kept and nothing is built, as for frames.
  if (!ModelManagerExists()) return true;
  texture = ModelTextureOpen(displayId_, textureFile, false, blend != 0, true);
  ModelTextureGetSize(texture, textureWidth, textureHeight);
  if (textureWidth == 0 || textureHeight == 0) {
    LogError("TScriptObjectAnimatedTexture.Compile - Animated texture " + Quoted(textureFile) +
             " has invalid size.  Animated texture not be compiled.");
    return false;
  }
  model = ModelNew(0, 0);
  if (model == 0) return false;
  ModelSetName(model, "Script Atex Object");
  const float tw = static_cast<float>(textureWidth), th = static_cast<float>(textureHeight);
  for (size_t i = 0; i < triangles.size(); ++i) {
    const float* t = triangles[i].values;
    const int32_t first = static_cast<int32_t>(i * 3);
    modelPolygon polygon = ModelPolygonInit();
    polygon.textures.push_back({texture, 0});
    for (int32_t k = 0; k < 3; ++k) {
      ModelSetVertex(model, first + k, {t[k * 4], t[k * 4 + 1], -5});
      ModelSetUV(model, first + k, {t[k * 4 + 2] / tw, t[k * 4 + 3] / th});
      polygon.corners[k] = {first + k, 0, first + k};
    }
    ModelSetPolygon(model, static_cast<int32_t>(i), polygon);
  }
  ModelBuffersRebuild(model);
  ModelSetPosition(model, static_cast<float>(left), static_cast<float>(top), 0);
  ModelSetColor(model, 255, 255, 255, static_cast<uint8_t>(UtilClamp(alpha, 0, 255)));
  return true;
}

bool TScriptObjectAnimatedTexture::Animate() {
  if (visible_ && model != 0 && textureWidth != 0 && textureHeight != 0)
    ModelTranslateUV(model, static_cast<float>(-static_cast<double>(uvelocity) * 0.033 / textureWidth),
                     static_cast<float>(-static_cast<double>(vvelocity) * 0.033 / textureHeight));
  return false;
}

void TScriptObjectAnimatedTexture::Render() {
  if (visible_ && model != 0) ModelRender(model);
}

std::optional<TScriptParameter> TScriptObjectAnimatedTexture::AttributeGet(uint8_t id) {
  if (auto common = TScriptObject::AttributeGet(id)) return common;
  vector2 uv{0, 0};
  switch (id) {
    case 0: return TScriptParameter::CreateInteger(left);
    case 1: return TScriptParameter::CreateInteger(top);
    case 2: return TScriptParameter::CreateInteger(alpha);
    case 3: return TScriptParameter::CreateBoolean(visible_);
    case 4: return TScriptParameter::CreateInteger(uvelocity);
    case 5: return TScriptParameter::CreateInteger(vvelocity);
    case 6: return TScriptParameter::CreateInteger(uScale);
    case 7: return TScriptParameter::CreateInteger(vScale);
    case 8:
    case 9:
      if (model != 0) ModelGetUV(model, 0, uv);
      return TScriptParameter::CreateInteger(id == 8 ? RoundToInt(static_cast<double>(textureWidth) * uv.x)
                                                     : RoundToInt(static_cast<double>(textureHeight) * uv.y));
    default: return std::nullopt;
  }
}

void TScriptObjectAnimatedTexture::AttributeSet(uint8_t id, const TScriptParameter* value) {
  TScriptObject::AttributeSet(id, value);
  if (!value) return;
  const int32_t v = value->AsInteger();
  switch (id) {
    case 0:
      if (model != 0) ModelTranslate(model, static_cast<float>(static_cast<int64_t>(v) - left), 0, 0);
      left = v;
      break;
    case 1:
      if (model != 0) ModelTranslate(model, 0, static_cast<float>(static_cast<int64_t>(v) - top), 0);
      top = v;
      break;
    case 2:
      alpha = UtilClamp(v, 0, 255);
      if (model != 0) ModelSetColor(model, 255, 255, 255, static_cast<uint8_t>(alpha));
      break;
    case 3: visible_ = value->AsBoolean(); break;
    case 4: uvelocity = v; break;
    case 5: vvelocity = v; break;
    case 6:
    case 7: {
      if (v <= 0) break;
      int32_t& scale = id == 6 ? uScale : vScale;
      // A scale read as 0 or less has no meaning to divide by: the new one is
      // kept and the coordinates stay as they are.
      if (scale > 0 && model != 0) {
        const float factor = static_cast<float>(static_cast<double>(v) / scale);
        if (id == 6) ModelScaleUV(model, factor, 1);
        else ModelScaleUV(model, 1, factor);
      }
      scale = v;
      break;
    }
    case 8:
    case 9:
      if (model != 0) {
        const int32_t size = id == 8 ? textureWidth : textureHeight;
        const float shift = static_cast<float>(static_cast<double>(v) / (size == 0 ? 1 : size));
        if (id == 8) ModelTranslateUV(model, shift, 0);
        else ModelTranslateUV(model, 0, shift);
      }
      break;
    default: break;
  }
}

// --- TScriptObjectAppObj -------------------------------------------------------------------------

bool TScriptObjectAppObj::Animate() {
  if (visible_ && enabled_ && animateRoutine) animateRoutine(name_);
  return false;
}

TScriptObject* TScriptObjectAppObj::ObjectAt(int32_t x, int32_t y) {
  if (visible_ && enabled_ && inObjectRoutine && inObjectRoutine(name_, x, y)) return this;
  return TScriptObject::ObjectAt(x, y);
}

void TScriptObjectAppObj::Render() {
  if (visible_ && renderRoutine) renderRoutine(name_);
}

std::optional<TScriptParameter> TScriptObjectAppObj::AttributeGet(uint8_t id) {
  if (auto common = TScriptObject::AttributeGet(id)) return common;
  if (id == 0) return TScriptParameter::CreateBoolean(enabled_);
  if (id == 1) return TScriptParameter::CreateBoolean(visible_);
  return std::nullopt;
}

void TScriptObjectAppObj::AttributeSet(uint8_t id, const TScriptParameter* value) {
  TScriptObject::AttributeSet(id, value);
  if (!value) return;
  if (id == 0) enabled_ = value->AsBoolean();
  else if (id == 1) visible_ = value->AsBoolean();
}

// --- TScriptObjectRender ------------------------------------------------------------------------------

void TScriptObjectRender::Render() {
  if (procedure) procedure(displayId_, name_);
}

// --- TScriptObjectMat ----------------------------------------------------------------------------------

bool TScriptObjectMat::Compile() {
  map = MatOpen(fileName);
  return MatDataIsValid(map);
}

TScriptObject* TScriptObjectMat::ObjectAt(int32_t x, int32_t y) {
  if (enabled_ && MatDataIsValid(map)) {
    const int64_t px = static_cast<int64_t>(x) - left, py = static_cast<int64_t>(y) - top;
    if (px >= 0 && py >= 0 && px < map.width && py < map.height &&
        map.pixels.size() == static_cast<size_t>(map.width) * static_cast<size_t>(map.height)) {
      const uint8_t index = map.pixels[static_cast<size_t>(py * map.width + px)];
      const std::string name = index < map.entries.size() ? map.entries[index].name : std::string();
      if (UtilUpperCase(name) != "TRANSPARENT") {
        region = index;
        return this;
      }
    }
  }
  return TScriptObject::ObjectAt(x, y);
}

void TScriptObjectMat::EventNameGet(std::string& name) {
  if (region >= 0 && region < static_cast<int32_t>(map.entries.size()) && !map.entries[region].name.empty())
    name = map.entries[region].name;
  else
    name = name_;
}

std::string TScriptObjectMat::RegionNameAt(int32_t x, int32_t y) { return MatGetEntryName(map, x, y); }

std::optional<TScriptParameter> TScriptObjectMat::AttributeGet(uint8_t id) {
  if (auto common = TScriptObject::AttributeGet(id)) return common;
  switch (id) {
    case 0: return TScriptParameter::CreateInteger(left);
    case 1: return TScriptParameter::CreateInteger(top);
    case 2: return TScriptParameter::CreateBoolean(enabled_);
    case 3: return TScriptParameter::CreateString(fileName);
    default: return std::nullopt;
  }
}

void TScriptObjectMat::AttributeSet(uint8_t id, const TScriptParameter* value) {
  TScriptObject::AttributeSet(id, value);
  if (!value) return;
  switch (id) {
    case 0: left = value->AsInteger(); break;
    case 1: top = value->AsInteger(); break;
    case 2: enabled_ = value->AsBoolean(); break;
    case 3:
      fileName = value->AsString();
      map = MatOpen(fileName);
      break;
    default: break;
  }
}

// --- TScriptObjectModel -------------------------------------------------------------------------------

std::optional<TScriptParameter> TScriptObjectModel::AttributeGet(uint8_t id) {
  if (auto common = TScriptObject::AttributeGet(id)) return common;
  switch (id) {
    case 0: return TScriptParameter::CreateBoolean(enabled_);
    case 1: return TScriptParameter::CreateBoolean(visible_);
    case 2: return TScriptParameter::CreateInteger(ToThousandths(x));
    case 3: return TScriptParameter::CreateInteger(ToThousandths(y));
    case 4: return TScriptParameter::CreateInteger(ToThousandths(z));
    case 5: return TScriptParameter::CreateInteger(pitch);
    case 6: return TScriptParameter::CreateInteger(yaw);
    case 7: return TScriptParameter::CreateInteger(roll);
    default: return std::nullopt;
  }
}

void TScriptObjectModel::AttributeSet(uint8_t id, const TScriptParameter* value) {
  TScriptObject::AttributeSet(id, value);
  if (!value) return;
  switch (id) {
    case 0: enabled_ = value->AsBoolean(); break;
    case 1: visible_ = value->AsBoolean(); break;
    case 2: x = FromThousandths(value->AsInteger()); break;
    case 3: y = FromThousandths(value->AsInteger()); break;
    case 4: z = FromThousandths(value->AsInteger()); break;
    case 5: pitch = value->AsInteger(); break;
    case 6: yaw = value->AsInteger(); break;
    case 7: roll = value->AsInteger(); break;
    default: break;
  }
}

// --- TScriptObjectScene --------------------------------------------------------------------------------

bool TScriptObjectScene::Compile() {
  map = MatOpen(matFile);
  return true;
}

TScriptObject* TScriptObjectScene::ObjectAt(int32_t px, int32_t py) {
  return enabled_ ? TScriptObject::ObjectAt(px, py) : nullptr;
}

void TScriptObjectScene::Render() {}

std::optional<TScriptParameter> TScriptObjectScene::AttributeGet(uint8_t id) {
  if (auto common = TScriptObject::AttributeGet(id)) return common;
  switch (id) {
    case 0: return TScriptParameter::CreateBoolean(enabled_);
    case 1: return TScriptParameter::CreateInteger(ToThousandths(x));
    case 2: return TScriptParameter::CreateInteger(ToThousandths(y));
    case 3: return TScriptParameter::CreateInteger(ToThousandths(z));
    case 4: return TScriptParameter::CreateInteger(0);
    case 5: return TScriptParameter::CreateBoolean(scriptFlag);
    default: return std::nullopt;
  }
}

void TScriptObjectScene::AttributeSet(uint8_t id, const TScriptParameter* value) {
  TScriptObject::AttributeSet(id, value);
  if (!value) return;
  switch (id) {
    case 0: enabled_ = value->AsBoolean(); break;
    case 1: x = FromThousandths(value->AsInteger()); break;
    case 2: y = FromThousandths(value->AsInteger()); break;
    case 3: z = FromThousandths(value->AsInteger()); break;
    case 4: scriptFlag = value->AsBoolean(); break;
    default: break;
  }
}
