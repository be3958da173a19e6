// fwkScriptObjectsSlider: the slider, a track (the range frames) and a thumb
// (the slider frames) whose place along the track shows a value between a
// minimum and a maximum. Types 0 and 2 run left to right, the others top to
// bottom; types 2 and 3 stretch their frames to the range and slider sizes.
//
// Products of script values are done in 128 bits and saturated, so no value
// a script writes can overflow; a travel of 0 is never divided by.
#include "fwkScriptObjectsInternal.h"

namespace {

// The 128-bit integer is an extension of GCC and Clang, not standard C++. The __extension__
// keyword keeps pedantic builds from warning about it.
__extension__ typedef __int128 wideInt;

// a * b div c, truncated toward zero; c must not be 0.
int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
  // One factor is widened before the multiplication, so the product of any two 64-bit values fits.
  // Only the quotient can be too large for the result, and it is limited below. For example 7 * 10
  // / 4 gives 17, and -7 * 10 / 4 gives -17.
  wideInt r = static_cast<wideInt>(a) * b / c;
  if (r > INT64_MAX) return INT64_MAX;
  if (r < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(r);
}

}  // namespace

// The distance the thumb can move: a track 200 wide with a thumb 20 wide gives 180. It is negative
// when the thumb is larger than the track. It is worked out on each call because both sizes change
// with the selected frames.
int32_t TScriptObjectSlider::Travel() const {
  return Horizontal() ? MathSaturate(static_cast<int64_t>(range.width) - slider.width)
                      : MathSaturate(static_cast<int64_t>(range.height) - slider.height);
}

bool TScriptObjectSlider::ThumbGrabbed() const { return thumbGrabbed; }
int32_t TScriptObjectSlider::ThumbOffsetGet() const { return thumbOffset; }
// Drag adds the pointer's movement to this position, so it must hold the thumb's offset when a
// drag begins. With any other value the thumb would jump on the first movement.
void TScriptObjectSlider::DragAnchorSet(int32_t offset) { dragPosition = offset; }

void TScriptObjectSlider::ThumbPut(int32_t offset) {
  // The offset is stored even when there is no valid frame to move, since ObjectAt, Drag and
  // TrackClick work from it.
  thumbOffset = offset;
  // frameSlider counts from 1 while FramePosition takes an index from 0. The check keeps the
  // subtraction inside the set.
  if (frameSlider < 1 || frameSlider > slider.Count()) return;
  if (Horizontal())
    slider.FramePosition(frameSlider - 1, MathSaturate(static_cast<int64_t>(slider.left) + offset), slider.top);
  else
    slider.FramePosition(frameSlider - 1, slider.left, MathSaturate(static_cast<int64_t>(slider.top) + offset));
}

// Turns the value into an offset: with a range of 0 to 100, a value of 25 and a travel of 180 the
// thumb goes to 45. When minimum and maximum are equal there is no span to divide by, so the thumb
// stays where it was, and Render leaves it out.
void TScriptObjectSlider::ThumbPlace() {
  if (minValue == maxValue) return;
  const int64_t span = static_cast<int64_t>(maxValue) - minValue;
  ThumbPut(MathSaturate(MulDiv(Travel(), static_cast<int64_t>(value) - minValue, span)));
}

void TScriptObjectSlider::FramesSelect() {
  if (frameRange >= 1 && frameRange <= range.Count()) {
    range.SelectFrame(frameRange);
  } else {
    // With no valid frame the track counts as 1 by 1, as does the thumb below, so Travel and the
    // hit tests still have definite sizes to work with.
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
  if (sliderType == 2)
    range.FrameSize(frameRange, rangeSize, 0);
  else if (sliderType == 3)
    range.FrameSize(frameRange, 0, rangeSize);
}

void TScriptObjectSlider::SliderStretch() {
  if (sliderType == 2)
    slider.FrameSize(frameSlider, sliderSize, 0);
  else if (sliderType == 3)
    slider.FrameSize(frameSlider, 0, sliderSize);
}

bool TScriptObjectSlider::Compile() {
  if (!range.Compile(displayId_, frameRange) || !slider.Compile(displayId_, frameSlider)) return false;
  // Both sets are stretched before FramesSelect runs, so the selection is made on frames that
  // already have their final size.
  RangeStretch();
  SliderStretch();
  FramesSelect();
  return true;
}

void TScriptObjectSlider::Render() {
  if (!visible_) return;
  range.RenderFrame(frameRange - 1);
  // When minimum and maximum are equal there is nothing to choose, and only the track is drawn.
  if (minValue != maxValue) slider.RenderFrame(frameSlider - 1);
}

TScriptObject* TScriptObjectSlider::ObjectAt(int32_t x, int32_t y) {
  if (visible_ && enabled_ && slider.Count() > 0) {
    // The hit test also records whether the thumb was hit, for ThumbGrabbed to report. It is
    // cleared first so that a hit on the bare track does not keep an earlier grab.
    thumbGrabbed = false;
    int64_t thumbLeft = slider.left, thumbTop = slider.top;
    if (Horizontal())
      thumbLeft += thumbOffset;
    else
      thumbTop += thumbOffset;
    // The thumb is tested before the track because it lies on top of it. The far edges are
    // excluded: a thumb at 10 with width 20 covers 10 to 29.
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

bool TScriptObjectSlider::Drag(int32_t x, int32_t y, int32_t lastX, int32_t lastY) {
  const int64_t travel = Travel();
  const int64_t now = Horizontal() ? x : y, before = Horizontal() ? lastX : lastY;
  int64_t offset = thumbOffset;
  if (now != before) {
    // dragPosition is not limited to the track, only offset is. With a travel of 180, dragging to
    // 220 and back by 30 leaves it at 190, so the thumb waits at 180 until the pointer has come
    // back to it.
    dragPosition = MathSaturate(static_cast<int64_t>(dragPosition) + now - before);
    offset = dragPosition;
    if (offset > travel) offset = travel;
    // Tested after the upper limit so that a negative travel ends in an offset of 0.
    if (offset < 0) offset = 0;
  }
  if (offset == thumbOffset) return false;
  const int64_t span = static_cast<int64_t>(maxValue) - minValue;
  // The reverse of ThumbPlace: offset 45 of 180 on a range of 0 to 100 gives 25.
  int64_t v = travel == 0 ? minValue : static_cast<int64_t>(minValue) + MulDiv(offset, span, travel);
  if (v > maxValue) v = maxValue;
  if (v < minValue) v = minValue;
  value = static_cast<int32_t>(v);
  // The thumb is put at the dragged offset, not placed from the value, so it moves smoothly. With
  // a range of 0 to 3 and a travel of 180, offset 100 gives value 1, which ThumbPlace would draw
  // at 60.
  ThumbPut(static_cast<int32_t>(offset));
  return true;
}

void TScriptObjectSlider::TrackClick(int32_t x, int32_t y) {
  if (range.Count() == 0 || slider.Count() == 0) return;
  const int64_t span = static_cast<int64_t>(maxValue) - minValue;
  int64_t v = value;
  if (pageType == 1) {
    auto jump = [&](int64_t point, int64_t start, int64_t thumbHalf, int64_t travel) {
      // Centers the thumb on the clicked point. For a track at 10 that is 200 wide, a thumb of 20
      // and a range of 0 to 100, a click at 110 gives 110 - 10 - 10 = 90 of 180, so the value 50.
      v = travel <= 0 ? minValue : MulDiv(point - start - thumbHalf, span, travel) + minValue;
    };
    switch (sliderType) {
      case 0: jump(x, range.left, slider.width / 2, static_cast<int64_t>(range.width) - slider.width); break;
      case 1: jump(y, range.top, slider.height / 2, static_cast<int64_t>(range.height) - slider.height); break;
      // The stretching types measure with rangeSize and sliderSize instead of the frames' width or
      // height.
      case 2: jump(x, range.left, sliderSize / 2, static_cast<int64_t>(rangeSize) - sliderSize); break;
      case 3: jump(y, range.top, sliderSize / 2, static_cast<int64_t>(rangeSize) - sliderSize); break;
      default: break;
    }
  } else if (sliderType >= 0 && sliderType <= 3) {
    const int64_t start =
        (Horizontal() ? static_cast<int64_t>(slider.left) : static_cast<int64_t>(slider.top)) + thumbOffset;
    // A click before the thumb's near edge goes back by pageSize, any other click goes forward: 50
    // with a page of 10 becomes 40 or 60.
    v += (Horizontal() ? x : y) < start ? -static_cast<int64_t>(pageSize) : static_cast<int64_t>(pageSize);
  }
  // The limits are applied while the value is still 64 bits wide, before it is narrowed to the
  // 32-bit member.
  if (v > maxValue) v = maxValue;
  if (v < minValue) v = minValue;
  value = static_cast<int32_t>(v);
  ThumbPlace();
}

void TScriptObjectSlider::AnchorsCapture(int32_t parentWidth, int32_t parentHeight) {
  // In the direction it stretches, the slider's size is rangeSize. ParentWidthChanged and
  // ParentHeightChanged subtract these margins to get that size back.
  MarginsCapture(range.left, range.top, sliderType == 2 ? rangeSize : range.width,
                 sliderType == 3 ? rangeSize : range.height, parentWidth, parentHeight);
}

// A stretching slider anchored on both sides takes the parent's new size
// less its margins; otherwise the frames follow as any frame set's do.
void TScriptObjectSlider::ParentWidthChanged(int32_t width) {
  if (anchorLeft_ && anchorRight_ && sliderType == 2) {
    // With a parent 800 wide and margins of 50 and 150 the track becomes 600.
    rangeSize = MathSaturate(static_cast<int64_t>(width) - marginLeft_ - marginRight_);
    RangeStretch();
  } else {
    // Both sets are passed so that the thumb moves along with its track.
    FramesFollowWidth(width, range.width, {&range, &slider});
  }
  TScriptObject::ParentWidthChanged(width);
}

void TScriptObjectSlider::ParentHeightChanged(int32_t height) {
  if (anchorTop_ && anchorBottom_ && sliderType == 3) {
    rangeSize = MathSaturate(static_cast<int64_t>(height) - marginTop_ - marginBottom_);
    RangeStretch();
  } else {
    FramesFollowHeight(height, range.height, {&range, &slider});
  }
  TScriptObject::ParentHeightChanged(height);
}

// A frame number of the range or slider frames: 1 to the count, else 1.
void TScriptObjectSlider::FrameWrite(int32_t& field, const TScriptFrameSet& set, int32_t frameNumber,
                                     const char* what) {
  field = ScriptFrameChoose(set, frameNumber, [&] { ScriptObjectLog(objectMsg::SliderFrame, {what}); });
}

void TScriptObjectSlider::MinimumSet(int32_t v) {
  minValue = v;
  // The three setters keep minimum <= value <= maximum by moving the other numbers. With 0 to 100
  // and a value of 30, a minimum of 150 pulls the maximum and the value up to 150 as well.
  if (maxValue < v) maxValue = v;
  if (value < minValue) value = minValue;
  ThumbPlace();
}

void TScriptObjectSlider::MaximumSet(int32_t v) {
  maxValue = v;
  // The mirror case: a maximum below the minimum takes the minimum, and then the value, down with
  // it.
  if (minValue > v) minValue = v;
  if (value > maxValue) value = maxValue;
  ThumbPlace();
}

void TScriptObjectSlider::ValueSet(int32_t v) {
  value = v > maxValue ? maxValue : v;
  if (value < minValue) value = minValue;
  ThumbPlace();
}

const scriptAttributeTable<TScriptObjectSlider>& TScriptObjectSlider::Attributes() {
  using O = TScriptObjectSlider;
  using P = TScriptParameter;
  constexpr scriptAttributeKind I = scriptAttributeInteger;
  // Built on the first call and shared by all sliders, so each row takes the object as an
  // argument. The rangeHeight row has no setter and -1 as its second number; from there on the
  // second number is one behind the first.
  static const scriptAttributeTable<O> table{
      {{"left", 0, 0, I},
       [](O& o) { return ScriptInt(o.range.left); },
       [](O& o, const P& v) {
         o.range.LeftSet(v.AsInteger());
         o.slider.LeftSet(v.AsInteger());
       }},
      {{"top", 1, 1, I},
       [](O& o) { return ScriptInt(o.range.top); },
       [](O& o, const P& v) {
         o.range.TopSet(v.AsInteger());
         o.slider.TopSet(v.AsInteger());
       }},
      {{"frameRange", 2, 2, I},
       [](O& o) { return ScriptInt(o.frameRange); },
       [](O& o, const P& v) {
         o.FrameWrite(o.frameRange, o.range, v.AsInteger(), "range");
         // The newly chosen frame may not have the stretched size yet, so it is stretched before
         // FramesSelect selects it. The rows for frameSlider and the two sizes keep the same
         // order.
         o.RangeStretch();
         o.FramesSelect();
       }},
      {{"frameSlider", 3, 3, I},
       [](O& o) { return ScriptInt(o.frameSlider); },
       [](O& o, const P& v) {
         o.FrameWrite(o.frameSlider, o.slider, v.AsInteger(), "slider");
         o.SliderStretch();
         o.FramesSelect();
       }},
      {{"minValue", 4, 4, I},
       [](O& o) { return ScriptInt(o.minValue); },
       [](O& o, const P& v) { o.MinimumSet(v.AsInteger()); }},
      {{"maxValue", 5, 5, I},
       [](O& o) { return ScriptInt(o.maxValue); },
       [](O& o, const P& v) { o.MaximumSet(v.AsInteger()); }},
      {{"value", 6, 6, I},
       [](O& o) { return ScriptInt(o.value); },
       [](O& o, const P& v) { o.ValueSet(v.AsInteger()); }},
      VisibleRow<O>(7, 7),
      EnabledRow<O>(8, 8),
      {{"rangeHeight", 9, -1, I}, [](O& o) { return ScriptInt(o.range.height); }},
      {{"pageType", 10, 9, I},
       [](O& o) { return ScriptInt(o.pageType); },
       [](O& o, const P& v) { o.pageType = v.AsInteger() == 1 ? 1 : 0; }},
      ScriptIntRow<O, &O::pageSize>("pageSize", 11, 10),
      {{"frameRangeCap1", 12, 11, I},
       [](O& o) { return ScriptInt(o.frameRangeCap1); },
       [](O& o, const P& v) { o.FrameWrite(o.frameRangeCap1, o.range, v.AsInteger(), "range cap 1"); }},
      {{"frameRangeCap2", 13, 12, I},
       [](O& o) { return ScriptInt(o.frameRangeCap2); },
       [](O& o, const P& v) { o.FrameWrite(o.frameRangeCap2, o.range, v.AsInteger(), "range cap 2"); }},
      {{"frameSliderCap1", 14, 13, I},
       [](O& o) { return ScriptInt(o.frameSliderCap1); },
       [](O& o, const P& v) { o.FrameWrite(o.frameSliderCap1, o.slider, v.AsInteger(), "slider cap 1"); }},
      {{"frameSliderCap2", 15, 14, I},
       [](O& o) { return ScriptInt(o.frameSliderCap2); },
       [](O& o, const P& v) { o.FrameWrite(o.frameSliderCap2, o.slider, v.AsInteger(), "slider cap 2"); }},
      {{"rangeSize", 16, 15, I},
       [](O& o) { return ScriptInt(o.rangeSize); },
       [](O& o, const P& v) {
         o.rangeSize = v.AsInteger();
         o.RangeStretch();
         o.FramesSelect();
       }},
      {{"sliderSize", 17, 16, I},
       [](O& o) { return ScriptInt(o.sliderSize); },
       [](O& o, const P& v) {
         o.sliderSize = v.AsInteger();
         o.SliderStretch();
         o.FramesSelect();
       }},
  };
  return table;
}

std::optional<TScriptParameter> TScriptObjectSlider::AttributeGet(uint8_t id) { return Attributes().Get(*this, id); }

void TScriptObjectSlider::AttributeSet(uint8_t id, const TScriptParameter* value) {
  Attributes().Set(*this, id, value);
}
