// fwkScriptObjectsButton: the button, a frame set with an optional text
// drawn over it (centred on the frame, or wrapped to a width and aligned).
#include "fwkFont.h"
#include "fwkScriptObjectsInternal.h"

bool TScriptObjectButton::Compile() {
  const bool ok = ScriptFramesCompile(*this, displayId_);
  if (!fontFile.empty() && ModelManagerExists()) {
    fontId = FontOpen(displayId_, fontFile);
    if (!fontId)
      ScriptObjectLog(objectMsg::ButtonFont, {fontFile, name_});
    else if (wrapWidth > 0)
      Wrap();
  }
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
  int64_t y = frames.top + (frameHeight - static_cast<int64_t>(lines.size()) * fontHeight) / 2;
  for (const std::string& line : lines) {
    const int64_t lineWidth = FontTextWidth(fontId, line);
    int64_t x = left;
    if (align == 1)
      x = left + inset + (boxWidth - lineWidth) / 2;
    else if (align == 2)
      x = left + frameWidth - lineWidth;
    FontDrawText(fontId, ScriptSaturate(x), ScriptSaturate(y), line);
    y += fontHeight;
  }
}

TScriptObject* TScriptObjectButton::ObjectAt(int32_t x, int32_t y) {
  if (visible_ && enabled_ && frames.HitTest(x, y, frame)) return this;
  return TScriptObject::ObjectAt(x, y);
}

bool TScriptObjectButton::Animate() { return visible_ && enabled_; }

int32_t TScriptObjectButton::FrameGet() { return frame; }

void TScriptObjectButton::FrameSet(int32_t frameNumber) {
  frame = ScriptFrameChoose(frames, frameNumber, [&] {
    ScriptObjectLog(objectMsg::ButtonFrame, {scriptFile_, name_});
  });
  frames.SelectFrame(frame);
}

void TScriptObjectButton::AnchorsCapture(int32_t parentWidth, int32_t parentHeight) {
  MarginsCapture(frames.left, frames.top, frames.width, frames.height, parentWidth, parentHeight);
}

void TScriptObjectButton::ParentWidthChanged(int32_t width) {
  FramesFollowWidth(width, frames.width, {&frames});
  TScriptObject::ParentWidthChanged(width);
}

void TScriptObjectButton::ParentHeightChanged(int32_t height) {
  FramesFollowHeight(height, frames.height, {&frames});
  TScriptObject::ParentHeightChanged(height);
}

const scriptAttributeTable<TScriptObjectButton>& TScriptObjectButton::Attributes() {
  using O = TScriptObjectButton;
  using P = TScriptParameter;
  constexpr scriptAttributeKind I = scriptAttributeInteger, B = scriptAttributeBoolean, S = scriptAttributeString;
  static const scriptAttributeTable<O> table{
      {{"left", 0, 0, I},
       [](O& o) { return ScriptInt(o.frames.left); },
       [](O& o, const P& v) { o.frames.LeftSet(v.AsInteger()); }},
      {{"top", 1, 1, I},
       [](O& o) { return ScriptInt(o.frames.top); },
       [](O& o, const P& v) { o.frames.TopSet(v.AsInteger()); }},
      {{"frame", 2, 2, I},
       [](O& o) { return ScriptInt(o.frame); },
       [](O& o, const P& v) { o.FrameSet(v.AsInteger()); }},
      {{"visible", 3, 3, B},
       [](O& o) { return ScriptBool(o.visible_); },
       [](O& o, const P& v) { o.visible_ = v.AsBoolean(); }},
      {{"enabled", 4, 4, B},
       [](O& o) { return ScriptBool(o.enabled_); },
       [](O& o, const P& v) { o.enabled_ = v.AsBoolean(); }},
      {{"height", 5, -1, I}, [](O& o) { return ScriptInt(o.frames.height); }},
      {{"firstLeft", 6, -1, I}, [](O& o) { return ScriptInt(o.frames.firstLeft); }},
      {{"firstTop", 7, -1, I}, [](O& o) { return ScriptInt(o.frames.firstTop); }},
      {{"text", 8, 5, S},
       [](O& o) { return ScriptText(o.text); },
       [](O& o, const P& v) {
         o.text = v.AsString();
         if (o.wrapWidth > 0) o.Wrap();
       }},
      {{"textColor", 9, 6, I},
       [](O& o) { return ScriptInt(o.textColor); },
       [](O& o, const P& v) { o.textColor = v.AsInteger(); }},
      {{"wrapWidth", 10, 7, I},
       [](O& o) { return ScriptInt(o.wrapWidth); },
       [](O& o, const P& v) {
         o.wrapWidth = v.AsInteger();
         if (o.wrapWidth > 0) o.Wrap();
       }},
      {{"width", 11, -1, I}, [](O& o) { return ScriptInt(o.frames.width); }},
      {{"color", 12, 8, I},
       [](O& o) { return ScriptInt(o.color); },
       [](O& o, const P& v) { ScriptFramesColorSet(o, v.AsInteger()); }},
      {{"alpha", 13, 9, I},
       [](O& o) { return ScriptInt(o.alpha); },
       [](O& o, const P& v) {
         o.alpha = v.AsInteger();
         o.frames.SetColorAlpha(o.color, o.alpha);
       }},
      {{"rotation", 14, 10, I},
       [](O& o) { return ScriptInt(o.rotation); },
       [](O& o, const P& v) { ScriptFramesRotationSet(o, v.AsInteger()); }},
      {{"offsetX", 15, 11, I},
       [](O& o) { return ScriptInt(o.offsetX); },
       [](O& o, const P& v) { ScriptFramesOffsetXSet(o, v.AsInteger()); }},
      {{"offsetY", 16, 12, I},
       [](O& o) { return ScriptInt(o.offsetY); },
       [](O& o, const P& v) { ScriptFramesOffsetYSet(o, v.AsInteger()); }},
  };
  return table;
}

std::optional<TScriptParameter> TScriptObjectButton::AttributeGet(uint8_t id) { return Attributes().Get(*this, id); }

void TScriptObjectButton::AttributeSet(uint8_t id, const TScriptParameter* value) {
  Attributes().Set(*this, id, value);
}
