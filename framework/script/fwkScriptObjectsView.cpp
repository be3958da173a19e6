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
#include "fwkScriptObjectsInternal.h"
#include "fwkState.h"
#include "fwkUtilities.h"

namespace {

// 32-bit arithmetic that wraps like the machine's, and a division that is 0
// for a divisor of 0 and never traps.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }
// The operands are widened to 64 bits before multiplying, because signed overflow in 32 bits is
// undefined in C++. Only then are the low 32 bits kept: 50000 * 50000 is 2500000000 and comes back
// as -1794967296.
int32_t Mul(int32_t a, int32_t b) { return Wrap(static_cast<int64_t>(a) * b); }
int32_t Add(int32_t a, int32_t b) { return Wrap(static_cast<int64_t>(a) + b); }
int32_t Sub(int32_t a, int32_t b) { return Wrap(static_cast<int64_t>(a) - b); }
// Widening matters here too: the lowest 32-bit value divided by -1 does not fit in 32 bits and
// could trap, but in 64 bits it gives 2147483648, which wraps back to the lowest value.
int32_t Div(int32_t a, int32_t b) {
  if (b == 0) return 0;
  return Wrap(static_cast<int64_t>(a) / b);  // truncates toward zero
}

}  // namespace

// --- display geometry ----------------------------------------------------------------

bool ScriptDisplayViewport(int32_t w, int32_t h, int32_t lw, int32_t lh, int32_t viewMode,
                           scriptViewRect& viewport) {
  // The result is cleared first, so a caller that gets false sees an empty rectangle and not an
  // old one.
  viewport = {};
  if (lw == 0 || lh == 0) return false;
  // Fill succeeds whatever the window size is, even with a client area of 0. A caller that divides
  // by the viewport's sides must therefore test them itself, as ScriptDisplayToLogical does.
  if (viewMode == scriptViewFill) {
    viewport = {0, 0, w, h};
    return true;
  }
  if (viewMode != scriptViewBestFit) return false;
  const double sx = static_cast<double>(w) / lw, sy = static_cast<double>(h) / lh;
  // The smaller scale is the one at which both sides still fit. For a 1920 x 1200 window and a
  // 1280 x 720 surface the scales are 1.5 and about 1.67, so 1.5 is used and the viewport is 1920
  // x 1080.
  const double scale = sy > sx ? sx : sy;
  const int32_t vw = MathRound(lw * scale), vh = MathRound(lh * scale);
  if (vw <= 0 || vh <= 0) return false;
  // Half of what is left over goes before the viewport on each axis: (1200 - 1080) / 2 puts the
  // example at y = 60. The division truncates, so an odd remainder leaves its extra pixel on the
  // far side.
  viewport = {Div(Sub(w, vw), 2), Div(Sub(h, vh), 2), vw, vh};
  return true;
}

void ScriptDisplayToLogical(int32_t w, int32_t h, int32_t lw, int32_t lh, int32_t viewMode, int32_t windowX,
                            int32_t windowY, int32_t& x, int32_t& y) {
  // The outputs start as the window position, which makes the early return below give the
  // documented fallback when the display maps nothing.
  x = windowX;
  y = windowY;
  scriptViewRect v;
  if (!ScriptDisplayViewport(w, h, lw, lh, viewMode, v) || v.width <= 0 || v.height <= 0) return;
  // Fill's viewport is the client area at (0, 0), so one formula serves both.
  x = Div(Mul(lw, Sub(windowX, v.x)), v.width);
  // The multiplication comes before the division to keep the fraction. With the viewport 1080 high
  // at y = 60 and a logical height of 720, window y 600 gives 720 * 540 / 1080 = 360. A point in
  // the bars is not clamped: window y 30 gives -20, which lies outside the logical surface.
  y = Div(Mul(lh, Sub(windowY, v.y)), v.height);
}

// The inverse of ScriptDisplayToLogical. On false the outputs are not written, so the caller must
// not use them. Both directions truncate, so a round trip can lose a pixel: at 1920 over 1280,
// window x 1 becomes logical 0 and returns as 0.
bool ScriptDisplayToWindow(int32_t w, int32_t h, int32_t lw, int32_t lh, int32_t viewMode, int32_t x, int32_t y,
                           int32_t& windowX, int32_t& windowY) {
  scriptViewRect v;
  if (!ScriptDisplayViewport(w, h, lw, lh, viewMode, v)) return false;
  // The divisors lw and lh are known to be nonzero here, because ScriptDisplayViewport refuses a
  // logical side of 0 in every mode.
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

// Reads the pointer of the active input set in raw window pixels, together with the display it is
// on. Turning that into logical coordinates is left to TScriptObjectDisplay::MousePositionGet,
// which knows the logical size and view mode.
void ScriptMousePointerGet(int32_t& displayId, int32_t& windowX, int32_t& windowY) {
  const inputPointerPosition p = InputPointerGet(InputSetGetActive());
  displayId = p.displayId;
  windowX = p.x;
  windowY = p.y;
}

// --- TScriptObjectDisplay --------------------------------------------------------------

const scriptAttributeTable<TScriptObjectDisplay>& TScriptObjectDisplay::Attributes() {
  using O = TScriptObjectDisplay;
  using P = TScriptParameter;
  constexpr scriptAttributeKind S = scriptAttributeString;
  // A function-local static, built on the first call and shared by all displays. The accessors
  // therefore take the object as an argument and must not capture one.
  static const scriptAttributeTable<O> table{
      ScriptIntRow<O, &O::width>("width", 0, 0),
      ScriptIntRow<O, &O::height>("height", 1, 1),
      {{"viewMode", 2, 2, S},
       [](O& o) {
         return ScriptText(o.viewMode == scriptViewFill      ? "Fill"
                           : o.viewMode == scriptViewBestFit ? "BestFit"
                                                             : "undefined");
       },
       [](O& o, const P& v) {
         // The comparison ignores case, and text that names neither mode leaves viewMode as it
         // was. Writing back the "undefined" that the getter can return thus changes nothing.
         const std::string mode = UtilUpperCase(v.AsString());
         if (mode == "FILL")
           o.viewMode = scriptViewFill;
         else if (mode == "BESTFIT")
           o.viewMode = scriptViewBestFit;
       }},
  };
  return table;
}

std::optional<TScriptParameter> TScriptObjectDisplay::AttributeGet(uint8_t id) { return Attributes().Get(*this, id); }

void TScriptObjectDisplay::AttributeSet(uint8_t id, const TScriptParameter* value) {
  Attributes().Set(*this, id, value);
}

// Returns the position both in window pixels and in logical units. The window size is taken from
// the display the pointer is on, while the logical size and view mode are this object's own.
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
  // When the display maps nothing there is no window position to give, so the mouse is left where
  // it is.
  if (ScriptDisplayToWindow(w, h, width, height, viewMode, x, y, windowX, windowY))
    InputPointerSet(displayId_, windowX, windowY);
}

void TScriptObjectDisplay::Render() {
  graphicsRect saved;
  // The viewport is state shared by everything that draws, so it is saved before any change and
  // put back at the end on every path, including the one where no mapping was possible.
  GraphicsViewportGet(saved);
  int32_t w = 1, h = 1;
  GraphicsDisplayGetDimensions(displayId_, w, h);
  scriptViewRect v;
  if (ScriptDisplayViewport(w, h, width, height, viewMode, v)) {
    GraphicsViewportSet(v.x, v.y, v.width, v.height);
    // The projection takes the logical size, not the viewport's. Children can then draw in page
    // coordinates, and the viewport does the scaling to window pixels.
    GraphicsSet2D(width, height);
  } else if (width != 0 && height != 0 && viewMode != scriptViewFill && viewMode != scriptViewBestFit) {
    // Another mode keeps the viewport but still draws the logical surface.
    GraphicsSet2D(width, height);
  }
  // Children have to be drawn while the display's viewport is still set. A camera below reads that
  // viewport in its own Render and clips its rectangle to it.
  TScriptObject::Render();
  GraphicsViewportSetRect(saved);
}

// --- TScriptObjectCamera -----------------------------------------------------------------

void TScriptObjectCamera::MapPoint(int32_t x, int32_t y, int32_t& localX, int32_t& localY) const {
  // The inverse of what Render projects. With cameraX 100, viewLeft 50 and zoomPct 200, x = 60
  // gives (60 + 100 - 50) * 200 / 100 = 220. A larger zoomPct therefore covers more of the scene
  // and draws it smaller.
  localX = Div(Mul(Sub(Add(x, cameraX), viewLeft), zoomPct), 100);
  localY = Div(Mul(Sub(Add(y, cameraY), viewTop), zoomPct), 100);
}

// The enabled check is kept apart from the search, so ObjectAtAny can look through a disabled
// camera as well.
TScriptObject* TScriptObjectCamera::ObjectAt(int32_t x, int32_t y) {
  return enabled_ ? ObjectAtAny(x, y) : nullptr;
}

TScriptObject* TScriptObjectCamera::ObjectAtAny(int32_t x, int32_t y) {
  // The far edges are summed in 64 bits, so a view near the 32-bit limit does not wrap to a
  // negative edge. They are exclusive: with viewLeft 10 and viewWidth 20, x = 29 is inside and x =
  // 30 is not.
  const int64_t right = static_cast<int64_t>(viewLeft) + viewWidth;
  const int64_t bottom = static_cast<int64_t>(viewTop) + viewHeight;
  // Tested in the parent's coordinates before mapping, since what lies outside the view rectangle
  // is not drawn and must not be hit either.
  if (x < viewLeft || x >= right || y < viewTop || y >= bottom) return nullptr;
  int32_t lx, ly;
  MapPoint(x, y, lx, ly);
  if (TScriptObject* hit = TScriptObject::ObjectAt(lx, ly)) return hit;
  // Children are tried first, then the view from its last entry to its first. This is the reverse
  // of the drawing order in Render, so where objects overlap the one drawn on top gets the hit.
  // Change both orders together.
  for (size_t i = view_.size(); i-- > 0;)
    if (TScriptObject* hit = view_[i].object->ObjectAt(lx, ly)) return hit;
  return nullptr;
}

// Applies the camera's mapping and then the base class's. Unlike the hit test it has no bounds
// check, so a point outside the view rectangle is still converted.
void TScriptObjectCamera::PointToLocal(int32_t x, int32_t y, int32_t& localX, int32_t& localY) {
  int32_t lx, ly;
  MapPoint(x, y, lx, ly);
  TScriptObject::PointToLocal(lx, ly, localX, localY);
}

bool TScriptObjectCamera::ScreenRect(const scriptViewRect& vp, int32_t sw, int32_t sh, int32_t lw, int32_t lh,
                                     int32_t viewMode, scriptViewRect& rect) const {
  // The view rectangle in window pixels: each axis scaled by s / l.
  int32_t sx = 1, lx = 1, sy = 1, ly = 1;
  // With a logical side of 0 the factors stay 1 / 1 and the view rectangle is taken as window
  // pixels.
  if (lw != 0 && lh != 0) {
    if (viewMode == scriptViewBestFit) {
      // Best Fit must use one ratio for both axes. The scales are compared as whole percentages:
      // for 1920 x 1200 over 1280 x 720 they are 150 and 166, so the width decides and both axes
      // use 1920 / 1280. On a tie the height decides.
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
  // These are offsets from the viewport's edge, not window positions. With the ratio 1920 / 1280,
  // a viewLeft of 128 becomes 192.
  const int32_t left = Div(Mul(viewLeft, sx), lx), width = Div(Mul(viewWidth, sx), lx);
  const int32_t top = Div(Mul(viewTop, sy), ly), height = Div(Mul(viewHeight, sy), ly);
  // The viewport's y grows upward; clip to the remembered viewport.
  int64_t x = static_cast<int64_t>(vp.x) + left, w = width;
  // Turns an offset from the top into a lower edge counted from the bottom. A viewport at y 60 and
  // 1080 high, with top 150 and height 300, gives 60 + 1080 - 150 - 300 = 690.
  int64_t y = static_cast<int64_t>(vp.y) + vp.height - top - height, h = height;
  // The part hanging over the left edge is taken off the width as well, which keeps the right edge
  // in place: left -40 with width 200 leaves 160 from the viewport's edge.
  if (left < 0) {
    w += left;
    x = vp.x;
  }
  if (x + w > static_cast<int64_t>(vp.x) + vp.width) w = static_cast<int64_t>(vp.x) + vp.width - x;
  if (y < vp.y) {
    h -= vp.y - y;
    y = vp.y;
  }
  // An overrun at the upper side only shortens the height. The start stays put, because y is the
  // lower edge.
  if (y + h > static_cast<int64_t>(vp.y) + vp.height) h = static_cast<int64_t>(vp.y) + vp.height - y;
  // Nothing of the view is left inside the viewport, so the rectangle is emptied and Render draws
  // nothing.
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
  // This return comes before the viewport or a matrix has been changed, so there is nothing to
  // restore on it.
  if (!ScreenRect({saved.x, saved.y, saved.width, saved.height}, ScriptDisplayWidthGet(), ScriptDisplayHeightGet(),
                  lw, lh, mode, rect))
    return;
  GraphicsViewportSet(rect.x, rect.y, rect.width, rect.height);
  // The window of the scene that the camera shows, in the coordinates MapPoint produces. With
  // cameraX 100, zoomPct 150 and viewWidth 640 it runs from 150 to 150 + 960 = 1110. Drawing and
  // hit testing agree only while both use the same formula.
  const double left = Div(Mul(cameraX, zoomPct), 100);
  const double top = Div(Mul(cameraY, zoomPct), 100);
  const double right = left + static_cast<double>(zoomPct) * viewWidth / 100.0;
  const double bottom = top + static_cast<double>(zoomPct) * viewHeight / 100.0;
  GraphicsMatrixModeSet(1);
  GraphicsMatrixPush();
  GraphicsMatrixIdentity();
  // The bottom is the larger value here, so y grows downward, as in the page's coordinates.
  GraphicsMatrixOrtho(left, right, bottom, top, -500, 500);
  GraphicsMatrixModeSet(0);
  GraphicsMatrixPush();
  GraphicsMatrixIdentity();
  // The view is drawn before the camera's own children, which puts the children on top.
  for (const auto& entry : view_) entry.object->Render();
  TScriptObject::Render();
  // A pop acts on the stack of the selected mode, so each needs its mode set first. The order
  // leaves mode 0 selected, as it was while the objects were drawn.
  GraphicsMatrixModeSet(1);
  GraphicsMatrixPop();
  GraphicsMatrixModeSet(0);
  GraphicsMatrixPop();
  GraphicsViewportSetRect(saved);
}

// Records the distances to the parent's four edges that the resize methods keep, so it has to run
// before them. In a parent 1280 wide, a view at 100 with width 800 has a right margin of 380.
void TScriptObjectCamera::AnchorsCapture(int32_t parentWidth, int32_t parentHeight) {
  marginLeft_ = viewLeft;
  marginRight_ = Sub(Sub(parentWidth, viewLeft), viewWidth);
  marginTop_ = viewTop;
  marginBottom_ = Sub(Sub(parentHeight, viewTop), viewHeight);
}

void TScriptObjectCamera::ParentWidthChanged(int32_t width) {
  // With both anchors the view stretches, with the right one alone it moves. If the parent in that
  // example grows to 1600, the first case gives a width of 1600 - 100 - 380 = 1120 and the second
  // a left of 1600 - 380 - 800 = 420. Without a right anchor nothing changes.
  if (anchorLeft_ && anchorRight_) viewWidth = Sub(Sub(width, marginLeft_), marginRight_);
  else if (anchorRight_) viewLeft = Sub(Sub(width, marginRight_), viewWidth);
  // For the objects below, the camera is the parent, so they are given its view width and not the
  // width that came in. This must follow the update above.
  TScriptObject::ParentWidthChanged(viewWidth);
}

void TScriptObjectCamera::ParentHeightChanged(int32_t height) {
  if (anchorTop_ && anchorBottom_) viewHeight = Sub(Sub(height, marginTop_), marginBottom_);
  else if (anchorBottom_) viewTop = Sub(Sub(height, marginBottom_), viewHeight);
  TScriptObject::ParentHeightChanged(viewHeight);
}

const scriptAttributeTable<TScriptObjectCamera>& TScriptObjectCamera::Attributes() {
  using O = TScriptObjectCamera;
  using P = TScriptParameter;
  constexpr scriptAttributeKind I = scriptAttributeInteger;
  // Most rows only store. The width and height setters also pass the change on to the children,
  // and a zoomPct of 0 or less is stored as 1, because 0 would make the projection in Render empty
  // and send every point in MapPoint to 0.
  static const scriptAttributeTable<O> table{
      EnabledRow<O>(0, 0),
      ScriptIntRow<O, &O::viewLeft>("viewLeft", 1, 1),
      ScriptIntRow<O, &O::viewTop>("viewTop", 2, 2),
      {{"viewWidth", 3, 3, I},
       [](O& o) { return ScriptInt(o.viewWidth); },
       [](O& o, const P& v) {
         o.viewWidth = v.AsInteger();
         o.ParentWidthChanged(o.viewWidth);
       }},
      {{"viewHeight", 4, 4, I},
       [](O& o) { return ScriptInt(o.viewHeight); },
       [](O& o, const P& v) {
         o.viewHeight = v.AsInteger();
         o.ParentHeightChanged(o.viewHeight);
       }},
      ScriptIntRow<O, &O::cameraX>("cameraX", 5, 5),
      ScriptIntRow<O, &O::cameraY>("cameraY", 6, 6),
      {{"zoomPct", 7, 7, I},
       [](O& o) { return ScriptInt(o.zoomPct); },
       [](O& o, const P& v) { o.zoomPct = v.AsInteger() <= 0 ? 1 : v.AsInteger(); }},
  };
  return table;
}

std::optional<TScriptParameter> TScriptObjectCamera::AttributeGet(uint8_t id) { return Attributes().Get(*this, id); }

void TScriptObjectCamera::AttributeSet(uint8_t id, const TScriptParameter* value) {
  Attributes().Set(*this, id, value);
}

// --- TScriptObjectPointer ------------------------------------------------------------------

uint8_t ScriptPointerFadeAlpha(int64_t elapsed, int32_t fadeDelay, int32_t fadeDuration) {
  // A duration of 0 or less means no fading and is turned away before it could be a divisor.
  if (fadeDuration <= 0 || elapsed <= fadeDelay) return 255;
  int64_t progress = elapsed - fadeDelay;
  // Capping the progress holds the result at 0 once the fade is over; otherwise it would go
  // negative and wrap in the cast to 8 bits.
  if (progress > fadeDuration) progress = fadeDuration;
  // Linear from 255 down to 0. With a delay of 1000 and a duration of 2000, an elapsed time of
  // 1500 gives a progress of 500 and (2000 - 500) * 255 / 2000 = 191.
  return static_cast<uint8_t>((fadeDuration - progress) * 255 / fadeDuration);
}

void TScriptObjectPointer::MoveTo(int32_t windowX, int32_t windowY) {
  // The click point is the spot inside the image that marks the position, so the image is shifted
  // back by it: window x 300 with clickX 12 puts the left edge at 288.
  frames.LeftSet(Sub(windowX, clickX));
  frames.TopSet(Sub(windowY, clickY));
}

bool TScriptObjectPointer::Compile() { return frames.Compile(displayId_, frame); }

// Relies on currentAlpha matching the colour last given to the frames. Code that sets the frames'
// colour has to update currentAlpha too, or this early return would skip a needed change.
void TScriptObjectPointer::Opaque() {
  if (currentAlpha == 255) return;
  currentAlpha = 255;
  frames.SetColor(255, 255, 255, 255);
}

void TScriptObjectPointer::Fade() {
  const uint32_t now = StateGetTime(StateGetCurrent());
  int32_t windowX, windowY, x, y;
  MousePositionGet(windowX, windowY, x, y);
  // Movement is judged in logical units, so a shift in window pixels that maps to the same logical
  // point does not restart the rest period.
  if (x != lastMouseX || y != lastMouseY) {
    lastMouseX = x;
    lastMouseY = y;
    lastMoveTime = now;
    Opaque();
    return;
  }
  // A state clock that went back (a new state) counts as no time elapsed.
  const int64_t elapsed = static_cast<int64_t>(now) - lastMoveTime;
  // The duration may be set to 0 in the middle of a fade, so the pointer is made opaque again and
  // does not stay half faded.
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
  // Nor while the system pointer is outside the window.
  if (!visible_ || InputMouseOutside()) return;
  const bool bestFit = ViewModeGet() == scriptViewBestFit;
  graphicsRect saved;
  if (bestFit) {
    // Window pixels over the whole client area, bars included.
    GraphicsViewportGet(saved);
    // GraphicsSet2D below replaces the projection, so both matrix stacks are pushed first and
    // popped after drawing. Objects drawn later then still find the display's logical projection.
    GraphicsMatrixModeSet(1);
    GraphicsMatrixPush();
    GraphicsMatrixModeSet(0);
    GraphicsMatrixPush();
    int32_t w = 1, h = 1;
    GraphicsDisplayGetDimensions(displayId_, w, h);
    GraphicsViewportSet(0, 0, w, h);
    GraphicsSet2D(w, h);
  }
  // Runs before the frame is drawn, so a new alpha shows in this same pass.
  if (fadeOnIdle) Fade();
  // Frame numbers start at 1 for scripts and at 0 for RenderFrame. Frame 0 draws nothing.
  if (frame >= 1) frames.RenderFrame(frame - 1);
  if (bestFit) {
    GraphicsViewportSetRect(saved);
    GraphicsMatrixModeSet(1);
    GraphicsMatrixPop();
    GraphicsMatrixModeSet(0);
    GraphicsMatrixPop();
  }
}

int32_t TScriptObjectPointer::MouseLogical(bool x) {
  int32_t windowX, windowY, logicalX, logicalY;
  MousePositionGet(windowX, windowY, logicalX, logicalY);
  return x ? logicalX : logicalY;
}

// Moves the mouse on one axis, the other staying where it is.
void TScriptObjectPointer::MouseLogicalSet(bool x, int32_t value) {
  int32_t windowX, windowY, logicalX, logicalY;
  // The current position supplies the coordinate of the axis that is not being set.
  MousePositionGet(windowX, windowY, logicalX, logicalY);
  if (x) MousePositionSet(value, logicalY);
  else MousePositionSet(logicalX, value);
}

// A new click point moves the pointer's frames at once.
void TScriptObjectPointer::ClickSet(int32_t& field, const TScriptParameter& value) {
  // The field is a reference to clickX or clickY, and MoveTo reads both, so the new value must be
  // stored before the move.
  field = value.AsInteger();
  int32_t windowX, windowY, x, y;
  MousePositionGet(windowX, windowY, x, y);
  MoveTo(windowX, windowY);
}

const scriptAttributeTable<TScriptObjectPointer>& TScriptObjectPointer::Attributes() {
  using O = TScriptObjectPointer;
  using P = TScriptParameter;
  constexpr scriptAttributeKind I = scriptAttributeInteger, B = scriptAttributeBoolean;
  // The two numbers in a row are separate numberings and need not agree: mouseX is 2 in the first
  // and 7 in the second. Reading mouseX or mouseY asks for the live mouse position, and writing
  // one moves the real pointer.
  static const scriptAttributeTable<O> table{
      VisibleRow<O>(0, 0),
      {{"frame", 1, 1, I},
       [](O& o) { return ScriptInt(o.frame); },
       [](O& o, const P& v) {
         o.frame =
             ScriptFrameChoose(o.frames, v.AsInteger(), [&] { ScriptObjectLog(objectMsg::PointerFrame, {o.name_}); });
       }},
      {{"mouseX", 2, 7, I},
       [](O& o) { return ScriptInt(o.MouseLogical(true)); },
       [](O& o, const P& v) { o.MouseLogicalSet(true, v.AsInteger()); }},
      {{"mouseY", 3, 8, I},
       [](O& o) { return ScriptInt(o.MouseLogical(false)); },
       [](O& o, const P& v) { o.MouseLogicalSet(false, v.AsInteger()); }},
      {{"fadeOnIdle", 4, 2, B},
       [](O& o) { return ScriptBool(o.fadeOnIdle); },
       [](O& o, const P& v) {
         o.fadeOnIdle = v.AsBoolean();
         // Once the flag is off, Render no longer calls Fade, so nothing else would bring a
         // half-faded pointer back to full opacity.
         if (!o.fadeOnIdle) o.Opaque();
       }},
      ScriptIntRow<O, &O::fadeDelay>("fadeDelay", 5, 3),
      ScriptIntRow<O, &O::fadeDuration>("fadeDuration", 6, 4),
      {{"clickX", 7, 5, I},
       [](O& o) { return ScriptInt(o.clickX); },
       [](O& o, const P& v) { o.ClickSet(o.clickX, v); }},
      {{"clickY", 8, 6, I},
       [](O& o) { return ScriptInt(o.clickY); },
       [](O& o, const P& v) { o.ClickSet(o.clickY, v); }},
  };
  return table;
}

std::optional<TScriptParameter> TScriptObjectPointer::AttributeGet(uint8_t id) { return Attributes().Get(*this, id); }

void TScriptObjectPointer::AttributeSet(uint8_t id, const TScriptParameter* value) {
  Attributes().Set(*this, id, value);
}

// --- TScriptObjectAnimatedTexture ---------------------------------------------------------------

TScriptObjectAnimatedTexture::~TScriptObjectAnimatedTexture() {
  // The model goes first because its polygons refer to the texture.
  ModelDelete(model);
  if (texture > 0) ModelTextureClose(texture);
}

bool TScriptObjectAnimatedTexture::Compile() {
  ModelDelete(model);
  if (texture > 0) ModelTextureClose(texture);
  // Marks the texture as closed, so that neither a later Compile nor the destructor closes it
  // again if this call returns early.
  texture = -1;
  // Without a display there is nothing to draw with (tools and headless
  // loads): the fields are kept and nothing is built, as for frames.
  if (!ModelManagerExists()) return true;
  texture = ModelTextureOpen(displayId_, textureFile, false, blend != 0, true);
  ModelTextureGetSize(texture, textureWidth, textureHeight);
  // Both sides are divisors for the texture coordinates below. The opened texture stays in its
  // field here and is closed by the next Compile or the destructor.
  if (textureWidth == 0 || textureHeight == 0) {
    ScriptObjectLog(objectMsg::AnimatedTextureSize, {textureFile});
    return false;
  }
  model = ModelNew(0, 0);
  if (model == 0) return false;
  ModelSetName(model, "Script Atex Object");
  const float tw = static_cast<float>(textureWidth), th = static_cast<float>(textureHeight);
  // Triangles share no vertices: triangle i owns vertices 3i to 3i + 2, so triangle 2 uses 6, 7
  // and 8.
  for (size_t i = 0; i < triangles.size(); ++i) {
    const float* t = triangles[i].values;
    const int32_t first = static_cast<int32_t>(i * 3);
    modelPolygon polygon = ModelPolygonInit();
    polygon.textures.push_back({texture, 0});
    for (int32_t k = 0; k < 3; ++k) {
      // Each corner takes four floats of the triangle's values: x, y and then the texture
      // position. All corners get the same depth of -5.
      ModelSetVertex(model, first + k, {t[k * 4], t[k * 4 + 1], -5});
      // The source gives texture positions in texels and the model wants fractions of the texture:
      // texel 64 of a 128 wide texture becomes 0.5.
      ModelSetUV(model, first + k, {t[k * 4 + 2] / tw, t[k * 4 + 3] / th});
      polygon.corners[k] = {first + k, 0, first + k};
    }
    ModelSetPolygon(model, static_cast<int32_t>(i), polygon);
  }
  ModelBuffersRebuild(model);
  // The setters only adjust a model that already exists, so position and colour held in the fields
  // have to be applied to the new one here.
  ModelSetPosition(model, static_cast<float>(left), static_cast<float>(top), 0);
  ModelSetColor(model, 255, 255, 255, static_cast<uint8_t>(UtilClamp(alpha, 0, 255)));
  return true;
}

bool TScriptObjectAnimatedTexture::Animate() {
  // The offset is negative, so a positive velocity lowers the coordinates. A uvelocity of 100
  // moves them by 3.3 texels on each call, whatever the texture's size, because the shift is
  // divided by that size.
  if (visible_ && model != 0 && textureWidth != 0 && textureHeight != 0)
    ModelTranslateUV(model, static_cast<float>(-static_cast<double>(uvelocity) * 0.033 / textureWidth),
                     static_cast<float>(-static_cast<double>(vvelocity) * 0.033 / textureHeight));
  return false;
}

void TScriptObjectAnimatedTexture::Render() {
  if (visible_ && model != 0) ModelRender(model);
}

// The texture coordinates of the first vertex in texels.
int32_t TScriptObjectAnimatedTexture::Offset(bool u) {
  vector2 uv{0, 0};
  // Read from the model and not from a field, so the result includes the movement added by
  // Animate. Without a model it is 0.
  if (model != 0) ModelGetUV(model, 0, uv);
  return u ? MathRound(static_cast<double>(textureWidth) * uv.x)
           : MathRound(static_cast<double>(textureHeight) * uv.y);
}

void TScriptObjectAnimatedTexture::Shift(bool u, int32_t texels) {
  if (model == 0) return;
  const int32_t size = u ? textureWidth : textureHeight;
  // The move is relative: writing 64 to u on a 256 wide texture adds 0.25 to the coordinates and
  // does not place them at texel 64.
  const float shift = static_cast<float>(static_cast<double>(texels) / (size == 0 ? 1 : size));
  if (u) ModelTranslateUV(model, shift, 0);
  else ModelTranslateUV(model, 0, shift);
}

// A scale read as 0 or less has no meaning to divide by: the new one is kept
// and the coordinates stay as they are.
void TScriptObjectAnimatedTexture::ScaleSet(bool u, int32_t value) {
  if (value <= 0) return;
  int32_t& scale = u ? uScale : vScale;
  if (scale > 0 && model != 0) {
    // The model's coordinates already contain the old scale, so only the ratio is applied: going
    // from 100 to 150 multiplies by 1.5. Multiplying by the whole new scale would compound with
    // each write.
    const float factor = static_cast<float>(static_cast<double>(value) / scale);
    if (u) ModelScaleUV(model, factor, 1);
    else ModelScaleUV(model, 1, factor);
  }
  scale = value;
}

const scriptAttributeTable<TScriptObjectAnimatedTexture>& TScriptObjectAnimatedTexture::Attributes() {
  using O = TScriptObjectAnimatedTexture;
  using P = TScriptParameter;
  constexpr scriptAttributeKind I = scriptAttributeInteger;
  static const scriptAttributeTable<O> table{
      {{"left", 0, 0, I},
       [](O& o) { return ScriptInt(o.left); },
       [](O& o, const P& v) {
         // The model is moved by the difference, so this must happen before the field is
         // overwritten: from 40 to 100 it shifts by 60. The difference is taken in 64 bits so that
         // it cannot overflow.
         if (o.model != 0)
           ModelTranslate(o.model, static_cast<float>(static_cast<int64_t>(v.AsInteger()) - o.left), 0, 0);
         o.left = v.AsInteger();
       }},
      {{"top", 1, 1, I},
       [](O& o) { return ScriptInt(o.top); },
       [](O& o, const P& v) {
         if (o.model != 0)
           ModelTranslate(o.model, 0, static_cast<float>(static_cast<int64_t>(v.AsInteger()) - o.top), 0);
         o.top = v.AsInteger();
       }},
      {{"alpha", 2, 2, I},
       [](O& o) { return ScriptInt(o.alpha); },
       [](O& o, const P& v) {
         // Stored after clamping, so a script that writes 300 reads back 255, and the cast to 8
         // bits below loses nothing.
         o.alpha = UtilClamp(v.AsInteger(), 0, 255);
         if (o.model != 0) ModelSetColor(o.model, 255, 255, 255, static_cast<uint8_t>(o.alpha));
       }},
      VisibleRow<O>(3, 3),
      ScriptIntRow<O, &O::uvelocity>("uvelocity", 4, 4),
      ScriptIntRow<O, &O::vvelocity>("vvelocity", 5, 5),
      {{"uScale", 6, 6, I},
       [](O& o) { return ScriptInt(o.uScale); },
       [](O& o, const P& v) { o.ScaleSet(true, v.AsInteger()); }},
      {{"vScale", 7, 7, I},
       [](O& o) { return ScriptInt(o.vScale); },
       [](O& o, const P& v) { o.ScaleSet(false, v.AsInteger()); }},
      {{"u", 8, 8, I},
       [](O& o) { return ScriptInt(o.Offset(true)); },
       [](O& o, const P& v) { o.Shift(true, v.AsInteger()); }},
      {{"v", 9, 9, I},
       [](O& o) { return ScriptInt(o.Offset(false)); },
       [](O& o, const P& v) { o.Shift(false, v.AsInteger()); }},
  };
  return table;
}

std::optional<TScriptParameter> TScriptObjectAnimatedTexture::AttributeGet(uint8_t id) {
  return Attributes().Get(*this, id);
}

void TScriptObjectAnimatedTexture::AttributeSet(uint8_t id, const TScriptParameter* value) {
  Attributes().Set(*this, id, value);
}

// --- TScriptObjectAppObj -------------------------------------------------------------------------

bool TScriptObjectAppObj::Animate() {
  // The routine is given the object's name and not the object, so one routine can serve several
  // objects.
  if (visible_ && enabled_ && animateRoutine) animateRoutine(name_);
  return false;
}

TScriptObject* TScriptObjectAppObj::ObjectAt(int32_t x, int32_t y) {
  // The application decides whether the point is in the object. If it says no, or has no routine,
  // the base class still gets to search.
  if (visible_ && enabled_ && inObjectRoutine && inObjectRoutine(name_, x, y)) return this;
  return TScriptObject::ObjectAt(x, y);
}

void TScriptObjectAppObj::Render() {
  // Only visibility counts here: a disabled object is still drawn, though it neither animates nor
  // claims a hit through its routine.
  if (visible_ && renderRoutine) renderRoutine(name_);
}

const scriptAttributeTable<TScriptObjectAppObj>& TScriptObjectAppObj::Attributes() {
  using O = TScriptObjectAppObj;
  static const scriptAttributeTable<O> table{
      EnabledRow<O>(0, 0),
      VisibleRow<O>(1, 1),
  };
  return table;
}

std::optional<TScriptParameter> TScriptObjectAppObj::AttributeGet(uint8_t id) { return Attributes().Get(*this, id); }

void TScriptObjectAppObj::AttributeSet(uint8_t id, const TScriptParameter* value) {
  Attributes().Set(*this, id, value);
}

// --- TScriptObjectRender ------------------------------------------------------------------------------

void TScriptObjectRender::Render() {
  if (procedure) procedure(displayId_, name_);
}

// --- TScriptObjectMat ----------------------------------------------------------------------------------

bool TScriptObjectMat::Compile() {
  map = MatOpen(fileName);
  // An unusable map is reported as a failed compile, unlike in TScriptObjectScene::Compile, which
  // returns true whatever it loads.
  return MatDataIsValid(map);
}

TScriptObject* TScriptObjectMat::ObjectAt(int32_t x, int32_t y) {
  if (enabled_ && MatDataIsValid(map)) {
    const int64_t px = static_cast<int64_t>(x) - left, py = static_cast<int64_t>(y) - top;
    // The pixel count is checked against width times height before indexing, so a map whose data
    // is shorter than its stated size is not read past its end.
    if (px >= 0 && py >= 0 && px < map.width && py < map.height &&
        map.pixels.size() == static_cast<size_t>(map.width) * static_cast<size_t>(map.height)) {
      // Pixels are stored row by row: in a map 100 wide, the point (5, 2) is at 2 * 100 + 5 = 205.
      const uint8_t index = map.pixels[static_cast<size_t>(py * map.width + px)];
      const std::string name = index < map.entries.size() ? map.entries[index].name : std::string();
      // Only a region with this name, in any case, lets the point through to the base class. An
      // index with no entry counts as a hit.
      if (UtilUpperCase(name) != "TRANSPARENT") {
        // Remembered for EventNameGet, which therefore reports the region of the last hit. A miss
        // does not reset it.
        region = index;
        return this;
      }
    }
  }
  return TScriptObject::ObjectAt(x, y);
}

void TScriptObjectMat::EventNameGet(std::string& name) {
  // The region's own name is used as the event name when it has one. Otherwise, or when the
  // remembered region is outside the current map's entries, the object's name stands in.
  if (region >= 0 && region < static_cast<int32_t>(map.entries.size()) && !map.entries[region].name.empty())
    name = map.entries[region].name;
  else
    name = name_;
}

std::string TScriptObjectMat::RegionNameAt(int32_t x, int32_t y) { return MatGetEntryName(map, x, y); }

const scriptAttributeTable<TScriptObjectMat>& TScriptObjectMat::Attributes() {
  using O = TScriptObjectMat;
  using P = TScriptParameter;
  constexpr scriptAttributeKind S = scriptAttributeString;
  static const scriptAttributeTable<O> table{
      ScriptIntRow<O, &O::left>("left", 0, 0),
      ScriptIntRow<O, &O::top>("top", 1, 1),
      EnabledRow<O>(2, 2),
      {{"fileName", 3, 3, S},
       [](O& o) { return ScriptText(o.fileName); },
       [](O& o, const P& v) {
         o.fileName = v.AsString();
         // The new map is loaded at once, without a Compile. A load that fails is not reported
         // here; ObjectAt checks the map's validity on each call instead.
         o.map = MatOpen(o.fileName);
       }},
  };
  return table;
}

std::optional<TScriptParameter> TScriptObjectMat::AttributeGet(uint8_t id) { return Attributes().Get(*this, id); }

void TScriptObjectMat::AttributeSet(uint8_t id, const TScriptParameter* value) { Attributes().Set(*this, id, value); }

// --- TScriptObjectModel -------------------------------------------------------------------------------

const scriptAttributeTable<TScriptObjectModel>& TScriptObjectModel::Attributes() {
  using O = TScriptObjectModel;
  static const scriptAttributeTable<O> table{
      EnabledRow<O>(0, 0),
      VisibleRow<O>(1, 1),
      ScriptThousandthsRow<O, &O::x>("x", 2, 2),
      ScriptThousandthsRow<O, &O::y>("y", 3, 3),
      ScriptThousandthsRow<O, &O::z>("z", 4, 4),
      ScriptIntRow<O, &O::pitch>("pitch", 5, 5),
      ScriptIntRow<O, &O::yaw>("yaw", 6, 6),
      ScriptIntRow<O, &O::roll>("roll", 7, 7),
  };
  return table;
}

std::optional<TScriptParameter> TScriptObjectModel::AttributeGet(uint8_t id) { return Attributes().Get(*this, id); }

void TScriptObjectModel::AttributeSet(uint8_t id, const TScriptParameter* value) { Attributes().Set(*this, id, value); }

// --- TScriptObjectScene --------------------------------------------------------------------------------

bool TScriptObjectScene::Compile() {
  map = MatOpen(matFile);
  return true;
}

TScriptObject* TScriptObjectScene::ObjectAt(int32_t px, int32_t py) {
  // A disabled scene hides everything below it from the hit test.
  return enabled_ ? TScriptObject::ObjectAt(px, py) : nullptr;
}

void TScriptObjectScene::Render() {}

const scriptAttributeTable<TScriptObjectScene>& TScriptObjectScene::Attributes() {
  using O = TScriptObjectScene;
  using P = TScriptParameter;
  constexpr scriptAttributeKind I = scriptAttributeInteger, B = scriptAttributeBoolean;
  // The row "zero" has a getter that returns 0 and no setter, and carries -1 as its second number.
  // The second numbering skips it, which is why scriptFlag is 5 in the first and 4 in the second.
  static const scriptAttributeTable<O> table{
      EnabledRow<O>(0, 0),
      ScriptThousandthsRow<O, &O::x>("x", 1, 1),
      ScriptThousandthsRow<O, &O::y>("y", 2, 2),
      ScriptThousandthsRow<O, &O::z>("z", 3, 3),
      {{"zero", 4, -1, I}, [](O&) { return ScriptInt(0); }},
      {{"scriptFlag", 5, 4, B},
       [](O& o) { return ScriptBool(o.scriptFlag); },
       [](O& o, const P& v) { o.scriptFlag = v.AsBoolean(); }},
  };
  return table;
}

std::optional<TScriptParameter> TScriptObjectScene::AttributeGet(uint8_t id) { return Attributes().Get(*this, id); }

void TScriptObjectScene::AttributeSet(uint8_t id, const TScriptParameter* value) { Attributes().Set(*this, id, value); }
