// fwkScriptObjectsLabel: the label, a text in one line or wrapped to a
// width, of which a window of lines is drawn.
#include "fwkFont.h"
#include "fwkScriptObjectsInternal.h"

// Draws a text either as a single line or as a window of lines wrapped to a width. The wrapped
// lines are a cache made from the font, the width and the text, so compiling, a new text, a new
// width and a resized parent each wrap again while the width is positive. Drawing and measuring
// use that cache, and the font has to be opened by compiling first. Anchors can stretch the
// wrapping box or move it with the parent.
void TScriptObjectLabel::Wrap() { FontWrapText(fontId, wrapWidth, text, wrappedLines); }

bool TScriptObjectLabel::Compile() {
  if (!ModelManagerExists()) return true;
  fontId = FontOpen(displayId_, fontFile);
  // A missing font is logged, yet the label still compiles, so one bad font does not fail it.
  if (!fontId) ScriptObjectLog(objectMsg::LabelFont, {fontFile, name_});
  if (wrapWidth > 0) Wrap();
  return true;
}

void TScriptObjectLabel::Render() {
  // A box that had a size when the anchors were captured can shrink to nothing with its parent. It
  // then draws nothing, rather than turning into an unwrapped line at width 0.
  if (!visible_ || (wrapsInWidth && wrapWidth <= 0) || (wrapsInHeight && wrapHeight <= 0)) return;
  // Alpha goes above the colour's three bytes: alpha 128 with 0x102030 gives 0x80102030.
  FontSetColor(fontId, (static_cast<uint32_t>(alpha) << 24) + static_cast<uint32_t>(color));
  if (wrapWidth == 0)
    FontDrawText(fontId, left, top, text);
  else
    FontDrawLines(fontId, left, top, wrappedLines, firstLine, wrapWidth, wrapHeight, align);
}

void TScriptObjectLabel::AnchorsCapture(int32_t parentWidth, int32_t parentHeight) {
  // Remembers that the label had a box, since a later resize may bring wrapWidth down to 0 or
  // below.
  if (wrapWidth > 0) wrapsInWidth = true;
  if (wrapHeight > 0) wrapsInHeight = true;
  MarginsCapture(left, top, wrapWidth, wrapHeight, parentWidth, parentHeight);
}

void TScriptObjectLabel::ParentWidthChanged(int32_t width) {
  if (wrapsInWidth) {
    if (anchorLeft_ && anchorRight_) {
      // Anchored on both sides, the box stretches: a parent of 800 with margins of 20 and 30
      // leaves 750. The lines depend on the width and are wrapped again.
      wrapWidth = MathSaturate(static_cast<int64_t>(width) - marginLeft_ - marginRight_);
      if (wrapWidth > 0) Wrap();
    } else if (anchorRight_) {
      left = LeftFromRightMargin(width, wrapWidth);
    }
  } else if (anchorRight_ && !anchorLeft_) {
    // Without a box there is no width to allow for, so left itself keeps the right margin.
    left = MathSaturate(static_cast<int64_t>(width) - marginRight_);
  }
  TScriptObject::ParentWidthChanged(width);
}

void TScriptObjectLabel::ParentHeightChanged(int32_t height) {
  if (wrapsInHeight) {
    if (anchorTop_ && anchorBottom_)
      wrapHeight = MathSaturate(static_cast<int64_t>(height) - marginTop_ - marginBottom_);
    else if (anchorBottom_)
      top = TopFromBottomMargin(height, wrapHeight);
  } else if (anchorBottom_ && !anchorTop_) {
    top = MathSaturate(static_cast<int64_t>(height) - marginBottom_);
  }
  TScriptObject::ParentHeightChanged(height);
}

const scriptAttributeTable<TScriptObjectLabel>& TScriptObjectLabel::Attributes() {
  using O = TScriptObjectLabel;
  using P = TScriptParameter;
  constexpr scriptAttributeKind I = scriptAttributeInteger, S = scriptAttributeString;
  static const scriptAttributeTable<O> table{
      ScriptIntRow<O, &O::left>("left", 0, 0),
      ScriptIntRow<O, &O::top>("top", 1, 1),
      ScriptIntRow<O, &O::color>("color", 2, 2),
      {{"text", 3, 3, S},
       [](O& o) { return ScriptText(o.text); },
       [](O& o, const P& v) {
         o.text = v.AsString();
         if (o.wrapWidth > 0) o.Wrap();
       }},
      VisibleRow<O>(4, 4),
      {{"wrapWidth", 5, 5, I},
       [](O& o) { return ScriptInt(o.wrapWidth); },
       [](O& o, const P& v) {
         o.wrapWidth = v.AsInteger();
         if (o.wrapWidth > 0) o.Wrap();
       }},
      ScriptIntRow<O, &O::wrapLineOffset>("wrapLineOffset", 6, 6),
      ScriptIntRow<O, &O::alpha>("alpha", 7, 7),
      ScriptIntRow<O, &O::wrapHeight>("wrapHeight", 8, 8),
      ScriptIntRow<O, &O::firstLine>("firstLine", 9, 9),
      {{"lineCount", 10, -1, I},
       [](O& o) { return ScriptInt(MathSaturate(static_cast<int64_t>(o.wrappedLines.size()))); }},
      {{"textHeight", 11, -1, I}, [](O& o) { return ScriptInt(o.TextHeight()); }},
      {{"textWidth", 12, -1, I}, [](O& o) { return ScriptInt(o.TextWidth()); }},
  };
  return table;
}

int32_t TScriptObjectLabel::TextHeight() const {
  const int64_t lines = static_cast<int64_t>(wrappedLines.size());
  const int64_t fontHeight = FontGetHeight(fontId);
  if (lines < 2) return MathSaturate(fontHeight);
  // The extra spacing goes between lines only: three lines of 20 with an offset of 4 make 68.
  return MathSaturate(fontHeight * lines + (lines - 1) * wrapLineOffset);
}

int32_t TScriptObjectLabel::TextWidth() const {
  // With fewer than two wrapped lines the whole text is measured; otherwise the widest line
  // counts.
  if (wrappedLines.size() < 2) return FontTextWidth(fontId, text);
  int32_t widest = 0;
  for (const std::string& line : wrappedLines) widest = std::max(widest, FontTextWidth(fontId, line));
  return widest;
}

std::optional<TScriptParameter> TScriptObjectLabel::AttributeGet(uint8_t id) { return Attributes().Get(*this, id); }

void TScriptObjectLabel::AttributeSet(uint8_t id, const TScriptParameter* value) { Attributes().Set(*this, id, value); }
