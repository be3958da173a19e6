// fwkScriptObjectsButton: the button, a frame set with an optional text
// drawn over it (centred on the frame, or wrapped to a width and aligned).
#include "fwkFont.h"
#include "fwkScriptObjectsInternal.h"

// Draws a scripted button as one picture of a frame set with optional text over it, and answers
// hit tests and attribute access for it. Compile prepares the frames first, then opens the font
// and wraps the text, so that Render can draw from stored lines. Render does no wrapping itself,
// which is why writing the text or a positive wrapWidth wraps again at once. Attribute reads and
// writes by id share one static table.
bool TScriptObjectButton::Compile() {
  const bool ok = FramesCompile();
  if (!fontFile.empty() && ModelManagerExists()) {
    fontId = FontOpen(displayId_, fontFile);
    if (!fontId)
      ScriptObjectLog(objectMsg::ButtonFont, {fontFile, name_});
    else if (wrapWidth > 0)
      Wrap();
  }
  // A font that fails to open is only logged; the result tells of the frames alone.
  return ok;
}

void TScriptObjectButton::Wrap() { FontWrapText(fontId, wrapWidth, text, wrappedLines); }

void TScriptObjectButton::Render() {
  if (!visible_) return;
  frames.RenderFrame(frame - 1);
  if (fontFile.empty()) return;
  FontSetColor(fontId, ScriptOpaque(textColor));
  const int64_t frameWidth = frames.width, frameHeight = frames.height;
  const int64_t fontHeight = FontGetHeight(fontId);
  const std::vector<std::string> whole{text};
  const std::vector<std::string>& lines = wrapWidth != 0 ? wrappedLines : whole;
  const int64_t boxWidth = wrapWidth != 0 ? wrapWidth : frameWidth;
  const int64_t inset = wrapWidth != 0 ? (frameWidth - wrapWidth) / 2 : 0;
  const int64_t left = frames.left;
  // The block of lines is centred on the frame's height: 3 lines of 20 in a frame 100 high start
  // 20 below its top.
  int64_t y = frames.top + (frameHeight - static_cast<int64_t>(lines.size()) * fontHeight) / 2;
  for (const std::string& line : lines) {
    const int64_t lineWidth = FontTextWidth(fontId, line);
    int64_t x = left;
    if (align == 1)
      x = left + inset + (boxWidth - lineWidth) / 2;
    else if (align == 2)
      x = left + frameWidth - lineWidth;
    FontDrawText(fontId, MathSaturate(x), MathSaturate(y), line);
    y += fontHeight;
  }
}

TScriptObject* TScriptObjectButton::ObjectAt(int32_t x, int32_t y) {
  if (visible_ && enabled_ && frames.HitTest(x, y, frame)) return this;
  return TScriptObject::ObjectAt(x, y);
}

bool TScriptObjectButton::Animate() { return visible_ && enabled_; }

void TScriptObjectButton::FrameSet(int32_t frameNumber) {
  frame = ScriptFrameChoose(frames, frameNumber, [&] {
    ScriptObjectLog(objectMsg::ButtonFrame, {scriptFile_, name_});
  });
  // Refreshes the set's width and height, on which Render centres the text.
  frames.SelectFrame(frame);
}

const scriptAttributeTable<TScriptObjectButton>& TScriptObjectButton::Attributes() {
  using O = TScriptObjectButton;
  using P = TScriptParameter;
  constexpr scriptAttributeKind I = scriptAttributeInteger, S = scriptAttributeString;
  // Each row gives a name, its read id, its write id and its kind. The two ids are numbered apart,
  // so text is read as 8 and written as 5; -1 marks a row without a setter.
  static const scriptAttributeTable<O> table{
      ScriptFramesLeftRow<O>(0, 0),
      ScriptFramesTopRow<O>(1, 1),
      {{"frame", 2, 2, I},
       [](O& o) { return ScriptInt(o.frame); },
       [](O& o, const P& v) { o.FrameSet(v.AsInteger()); }},
      VisibleRow<O>(3, 3),
      EnabledRow<O>(4, 4),
      {{"height", 5, -1, I}, [](O& o) { return ScriptInt(o.frames.height); }},
      {{"firstLeft", 6, -1, I}, [](O& o) { return ScriptInt(o.frames.firstLeft); }},
      {{"firstTop", 7, -1, I}, [](O& o) { return ScriptInt(o.frames.firstTop); }},
      {{"text", 8, 5, S},
       [](O& o) { return ScriptText(o.text); },
       [](O& o, const P& v) {
         o.text = v.AsString();
         if (o.wrapWidth > 0) o.Wrap();
       }},
      ScriptIntRow<O, &O::textColor>("textColor", 9, 6),
      {{"wrapWidth", 10, 7, I},
       [](O& o) { return ScriptInt(o.wrapWidth); },
       [](O& o, const P& v) {
         o.wrapWidth = v.AsInteger();
         if (o.wrapWidth > 0) o.Wrap();
       }},
      {{"width", 11, -1, I}, [](O& o) { return ScriptInt(o.frames.width); }},
      ScriptFramesColorRow<O>(12, 8),
      {{"alpha", 13, 9, I},
       [](O& o) { return ScriptInt(o.alpha); },
       [](O& o, const P& v) {
         o.alpha = v.AsInteger();
         o.frames.SetColorAlpha(o.color, o.alpha);
       }},
      ScriptFramesRotationRow<O>(14, 10),
      ScriptFramesOffsetXRow<O>(15, 11),
      ScriptFramesOffsetYRow<O>(16, 12),
  };
  return table;
}

std::optional<TScriptParameter> TScriptObjectButton::AttributeGet(uint8_t id) { return Attributes().Get(*this, id); }

void TScriptObjectButton::AttributeSet(uint8_t id, const TScriptParameter* value) {
  Attributes().Set(*this, id, value);
}
