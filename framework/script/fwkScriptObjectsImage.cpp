// fwkScriptObjectsImage: the image, a frame set shown one frame at a time,
// coloured, shifted and rotated as its fields say.
#include "fwkScriptObjectsInternal.h"

bool TScriptObjectImage::Compile() { return ScriptFramesCompile(*this, displayId_); }

void TScriptObjectImage::Render() {
  if (visible_) frames.RenderFrame(frame - 1);
}

bool TScriptObjectImage::Animate() { return visible_; }

int32_t TScriptObjectImage::FrameGet() { return frame; }

void TScriptObjectImage::FrameSet(int32_t frameNumber) {
  frame = ScriptFrameChoose(frames, frameNumber, [&] { ScriptObjectLog(objectMsg::ImageFrame, {name_}); });
  frames.SelectFrame(frame);
}

void TScriptObjectImage::AnchorsCapture(int32_t parentWidth, int32_t parentHeight) {
  MarginsCapture(frames.left, frames.top, frames.width, frames.height, parentWidth, parentHeight);
}

void TScriptObjectImage::ParentWidthChanged(int32_t width) {
  FramesFollowWidth(width, frames.width, {&frames});
  TScriptObject::ParentWidthChanged(width);
}

void TScriptObjectImage::ParentHeightChanged(int32_t height) {
  FramesFollowHeight(height, frames.height, {&frames});
  TScriptObject::ParentHeightChanged(height);
}

const scriptAttributeTable<TScriptObjectImage>& TScriptObjectImage::Attributes() {
  using O = TScriptObjectImage;
  using P = TScriptParameter;
  constexpr scriptAttributeKind I = scriptAttributeInteger, B = scriptAttributeBoolean;
  static const scriptAttributeTable<O> table{
      {{"left", 0, 0, I},
       [](O& o) { return ScriptInt(o.frames.left); },
       [](O& o, const P& v) { o.frames.LeftSet(v.AsInteger()); }},
      {{"top", 1, 1, I},
       [](O& o) { return ScriptInt(o.frames.top); },
       [](O& o, const P& v) { o.frames.TopSet(v.AsInteger()); }},
      {{"rotation", 2, 2, I},
       [](O& o) { return ScriptInt(o.rotation); },
       [](O& o, const P& v) { ScriptFramesRotationSet(o, v.AsInteger()); }},
      {{"frame", 3, 3, I},
       [](O& o) { return ScriptInt(o.frame); },
       [](O& o, const P& v) { o.FrameSet(v.AsInteger()); }},
      {{"visible", 4, 4, B},
       [](O& o) { return ScriptBool(o.visible_); },
       [](O& o, const P& v) { o.visible_ = v.AsBoolean(); }},
      {{"alpha", 5, 5, I},
       [](O& o) { return ScriptInt(o.alpha); },
       [](O& o, const P& v) {
         o.alpha = v.AsInteger() & 0xFF;
         o.frames.SetColorAlpha(o.color, o.alpha);
       }},
      {{"width", 6, -1, I}, [](O& o) { return ScriptInt(o.frames.width); }},
      {{"height", 7, -1, I}, [](O& o) { return ScriptInt(o.frames.height); }},
      {{"frameCount", 8, -1, I}, [](O& o) { return ScriptInt(o.frames.Count()); }},
      {{"color", 9, 6, I},
       [](O& o) { return ScriptInt(o.color); },
       [](O& o, const P& v) { ScriptFramesColorSet(o, v.AsInteger()); }},
      {{"offsetX", 10, 7, I},
       [](O& o) { return ScriptInt(o.offsetX); },
       [](O& o, const P& v) { ScriptFramesOffsetXSet(o, v.AsInteger()); }},
      {{"offsetY", 11, 8, I},
       [](O& o) { return ScriptInt(o.offsetY); },
       [](O& o, const P& v) { ScriptFramesOffsetYSet(o, v.AsInteger()); }},
  };
  return table;
}

std::optional<TScriptParameter> TScriptObjectImage::AttributeGet(uint8_t id) { return Attributes().Get(*this, id); }

void TScriptObjectImage::AttributeSet(uint8_t id, const TScriptParameter* value) { Attributes().Set(*this, id, value); }
