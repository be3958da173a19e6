// fwkScriptObjectsImage: the image, a frame set shown one frame at a time,
// coloured, shifted and rotated as its fields say.
#include "fwkScriptObjectsInternal.h"

// Shows one frame of a set and lets scripts change it through a table of attributes. Compiling
// builds the models and applies the stored colour, offsets and rotation; after that, attribute
// writes alter the frames directly and drawing only picks the current one. The frame number counts
// from 1 and also decides the width and height that scripts read.
bool TScriptObjectImage::Compile() { return FramesCompile(); }

void TScriptObjectImage::Render() {
  if (visible_) frames.RenderFrame(frame - 1);
}

bool TScriptObjectImage::Animate() { return visible_; }

void TScriptObjectImage::FrameSet(int32_t frameNumber) {
  // A number the set lacks is logged and becomes 1, and selecting it afterwards brings the set's
  // size into line.
  frame = ScriptFrameChoose(frames, frameNumber, [&] { ScriptObjectLog(objectMsg::ImageFrame, {name_}); });
  frames.SelectFrame(frame);
}

const scriptAttributeTable<TScriptObjectImage>& TScriptObjectImage::Attributes() {
  using O = TScriptObjectImage;
  using P = TScriptParameter;
  constexpr scriptAttributeKind I = scriptAttributeInteger;
  static const scriptAttributeTable<O> table{
      ScriptFramesLeftRow<O>(0, 0),
      ScriptFramesTopRow<O>(1, 1),
      ScriptFramesRotationRow<O>(2, 2),
      {{"frame", 3, 3, I},
       [](O& o) { return ScriptInt(o.frame); },
       [](O& o, const P& v) { o.FrameSet(v.AsInteger()); }},
      VisibleRow<O>(4, 4),
      {{"alpha", 5, 5, I},
       [](O& o) { return ScriptInt(o.alpha); },
       [](O& o, const P& v) {
         // Only the low byte is kept, so 256 reads back as 0. The colour goes along because the
         // frames take both together.
         o.alpha = v.AsInteger() & 0xFF;
         o.frames.SetColorAlpha(o.color, o.alpha);
       }},
      {{"width", 6, -1, I}, [](O& o) { return ScriptInt(o.frames.width); }},
      {{"height", 7, -1, I}, [](O& o) { return ScriptInt(o.frames.height); }},
      {{"frameCount", 8, -1, I}, [](O& o) { return ScriptInt(o.frames.Count()); }},
      ScriptFramesColorRow<O>(9, 6),
      ScriptFramesOffsetXRow<O>(10, 7),
      ScriptFramesOffsetYRow<O>(11, 8),
  };
  return table;
}

std::optional<TScriptParameter> TScriptObjectImage::AttributeGet(uint8_t id) { return Attributes().Get(*this, id); }

void TScriptObjectImage::AttributeSet(uint8_t id, const TScriptParameter* value) { Attributes().Set(*this, id, value); }
