// fwkScriptObjectsColor: the colour rectangle, one model of two triangles
// that its anchors can stretch.
#include "fwkScriptObjectsInternal.h"

// Draws a coloured rectangle from one model that is kept in step with the stored position, size
// and colour. Compile builds the model; after that a setter changes its field and passes it on,
// through Reshape for size, Recolor for colour and alpha, and MoveTo for position. When the parent
// changes size, two opposite anchors together stretch the rectangle, while the right or bottom
// anchor alone moves it. Hit tests read only the fields, so they need no model.
TScriptObjectColor::~TScriptObjectColor() { ModelDelete(model); }

bool TScriptObjectColor::Compile() {
  ModelDelete(model);
  model = ModelNew(0, 0);
  if (!model) return true;
  ModelSetName(model, name_);
  Reshape();
  modelPolygon polygon = ModelPolygonInit();
  // Both triangles share the diagonal from corner 0 (top left) to corner 2 (bottom right), which
  // closes the rectangle.
  const int32_t triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (int32_t t = 0; t < 2; ++t) {
    for (int32_t c = 0; c < 3; ++c) polygon.corners[c] = {triangles[t][c], 0, triangles[t][c]};
    ModelSetPolygon(model, t, polygon);
  }
  // Reshape rebuilt the buffers before the polygons existed, so they are rebuilt once more here.
  ModelBuffersRebuild(model);
  ModelSetPosition(model, static_cast<float>(left), static_cast<float>(top), 0);
  Recolor();
  return true;
}

void TScriptObjectColor::Reshape() {
  if (!model) return;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  ModelSetVertex(model, 0, {0, 0, -5});
  ModelSetVertex(model, 1, {0, h, -5});
  ModelSetVertex(model, 2, {w, h, -5});
  ModelSetVertex(model, 3, {w, 0, -5});
  ModelBuffersRebuild(model);
}

void TScriptObjectColor::Recolor() {
  ModelSetColor(model, ScriptRed(color), ScriptGreen(color), ScriptBlue(color), static_cast<uint8_t>(alpha));
}

void TScriptObjectColor::MoveTo(int32_t newLeft, int32_t newTop) {
  // Moves by the difference from the old place, so this must run before left and top are
  // overwritten.
  ModelTranslate(model, static_cast<float>(static_cast<int64_t>(newLeft) - left),
                 static_cast<float>(static_cast<int64_t>(newTop) - top), 0);
  left = newLeft;
  top = newTop;
}

void TScriptObjectColor::Render() {
  if (visible_) ModelRender(model);
}

TScriptObject* TScriptObjectColor::ObjectAt(int32_t x, int32_t y) {
  // The right and bottom edges lie outside: left 10 with width 20 takes x from 10 to 29. The sums
  // are 64-bit so that a large left plus width cannot overflow.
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
  if (anchorLeft_ && anchorRight_) {
    width = MathSaturate(static_cast<int64_t>(newWidth) - marginLeft_ - marginRight_);
    Reshape();
  } else if (anchorRight_) {
    MoveTo(LeftFromRightMargin(newWidth, width), top);
  }
  // The base class receives this rectangle's own width, not the parent's.
  TScriptObject::ParentWidthChanged(width);
}

void TScriptObjectColor::ParentHeightChanged(int32_t newHeight) {
  if (anchorTop_ && anchorBottom_) {
    height = MathSaturate(static_cast<int64_t>(newHeight) - marginTop_ - marginBottom_);
    Reshape();
  } else if (anchorBottom_) {
    MoveTo(left, TopFromBottomMargin(newHeight, height));
  }
  TScriptObject::ParentHeightChanged(height);
}

const scriptAttributeTable<TScriptObjectColor>& TScriptObjectColor::Attributes() {
  using O = TScriptObjectColor;
  using P = TScriptParameter;
  constexpr scriptAttributeKind I = scriptAttributeInteger;
  static const scriptAttributeTable<O> table{
      {{"left", 0, 0, I},
       [](O& o) { return ScriptInt(o.left); },
       [](O& o, const P& v) { o.MoveTo(v.AsInteger(), o.top); }},
      {{"top", 1, 1, I},
       [](O& o) { return ScriptInt(o.top); },
       [](O& o, const P& v) { o.MoveTo(o.left, v.AsInteger()); }},
      {{"color", 2, 2, I},
       [](O& o) { return ScriptInt(o.color); },
       [](O& o, const P& v) {
         o.color = v.AsInteger();
         o.Recolor();
       }},
      {{"alpha", 3, 3, I},
       [](O& o) { return ScriptInt(o.alpha); },
       [](O& o, const P& v) {
         // Keeps the low byte only, so a written 300 is stored and read back as 44.
         o.alpha = v.AsInteger() & 0xFF;
         o.Recolor();
       }},
      VisibleRow<O>(4, 4),
      EnabledRow<O>(5, 5),
      {{"width", 6, 6, I},
       [](O& o) { return ScriptInt(o.width); },
       [](O& o, const P& v) {
         o.width = v.AsInteger();
         o.Reshape();
       }},
      {{"height", 7, 7, I},
       [](O& o) { return ScriptInt(o.height); },
       [](O& o, const P& v) {
         o.height = v.AsInteger();
         o.Reshape();
       }},
  };
  return table;
}

std::optional<TScriptParameter> TScriptObjectColor::AttributeGet(uint8_t id) { return Attributes().Get(*this, id); }

void TScriptObjectColor::AttributeSet(uint8_t id, const TScriptParameter* value) { Attributes().Set(*this, id, value); }
