// fwkScriptObjectsInternal: what the files of the script-object classes
// share and nothing outside them includes: the attribute tables, the exact
// texts the classes log, and the small helpers of their arithmetic.
//
// Attribute tables. Each class lists its attributes once, one row per name:
// the id a script reads it by and the id it writes it by (-1 where it cannot
// be read or written), what it holds, and the routines that read and write
// it. The table indexes its rows by id when it is first used, so a read or a
// write is one lookup and one call; the common attributes (ids 251 to 255,
// the base class's table) are asked first, as every class has them. Rows of
// kind scriptAttributeItems are indexed: their routines take the index
// operand. The assembler's attribute names come from the same rows
// (ScriptObjectAttributes).
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fwkScriptObjects.h"
#include "fwkMath.h"

// --- texts ---------------------------------------------------------------------
// Every exact text the classes log. "{}" takes the arguments in order.
enum class objectMsg {
  ReadAttribute,
  ReadAttributeForObject,
  ReadDisplayId,
  ReadOrder,
  ChildAddCircular,
  FrameMat,
  FrameImageCount,
  FrameImage,
  FramesAttribute,
  TrianglesAttribute,
  ButtonAlign,
  ButtonFont,
  ButtonFrame,
  ImageFrame,
  LabelFont,
  ListKind,
  ListFont,
  ListFrame,
  ListLookFrame,
  ListTextMode,
  ListItemLimit,
  SliderFrame,
  PointerAttribute,
  PointerFrame,
  RenderNotProcedure,
  AnimatedTextureSize,
  CameraObjectName,
  CameraOwnView,
  CameraCircular,
  SceneModelName,
};
std::string ScriptObjectText(objectMsg msg, std::initializer_list<std::string> args = {});
// Logs the text as an error.
void ScriptObjectLog(objectMsg msg, std::initializer_list<std::string> args = {});

// --- arithmetic -------------------------------------------------------------------

// Rounding and saturation are fwkMath's MathRound and MathSaturate.
inline uint8_t ScriptRed(int32_t color) { return static_cast<uint8_t>(static_cast<uint32_t>(color) >> 16); }
inline uint8_t ScriptGreen(int32_t color) { return static_cast<uint8_t>(static_cast<uint32_t>(color) >> 8); }
inline uint8_t ScriptBlue(int32_t color) { return static_cast<uint8_t>(color); }

// --- attribute tables ----------------------------------------------------------------

template <class T>
struct scriptAttribute {
  scriptAttributeInfo info;
  TScriptParameter (*get)(T&) = nullptr;
  void (*set)(T&, const TScriptParameter&) = nullptr;
  // Rows of kind scriptAttributeItems.
  TScriptParameter (*getAt)(T&, int32_t index) = nullptr;
  void (*setAt)(T&, int32_t index, const TScriptParameter& value) = nullptr;
};

template <class T>
class scriptAttributeTable {
 public:
  explicit scriptAttributeTable(std::initializer_list<scriptAttribute<T>> rows) : rows_(rows) {
    std::fill(std::begin(getRow_), std::end(getRow_), uint8_t{0});
    std::fill(std::begin(setRow_), std::end(setRow_), uint8_t{0});
    for (size_t i = 0; i < rows_.size(); ++i) {
      const scriptAttributeInfo& info = rows_[i].info;
      if (info.getId >= 0) getRow_[info.getId] = static_cast<uint8_t>(i + 1);
      if (info.setId >= 0) setRow_[info.setId] = static_cast<uint8_t>(i + 1);
      names_.push_back(info);
    }
  }

  // A read or a write: the common attributes first, then the class's rows.
  std::optional<TScriptParameter> Get(T& object, uint8_t id) const {
    if (auto common = object.TScriptObject::AttributeGet(id)) return common;
    return OwnGet(object, id);
  }
  void Set(T& object, uint8_t id, const TScriptParameter* value) const {
    object.TScriptObject::AttributeSet(id, value);
    OwnSet(object, id, value);
  }
  // The table's own rows only.
  std::optional<TScriptParameter> OwnGet(T& object, uint8_t id) const {
    const scriptAttribute<T>* row = Row(getRow_, id);
    if (!row || !row->get) return std::nullopt;
    return row->get(object);
  }
  void OwnSet(T& object, uint8_t id, const TScriptParameter* value) const {
    if (!value) return;
    const scriptAttribute<T>* row = Row(setRow_, id);
    if (row && row->set) row->set(object, *value);
  }
  bool IndexedGet(uint8_t id) const {
    const scriptAttribute<T>* row = Row(getRow_, id);
    return row && row->getAt;
  }
  bool IndexedSet(uint8_t id) const {
    const scriptAttribute<T>* row = Row(setRow_, id);
    return row && row->setAt;
  }
  std::optional<TScriptParameter> GetAt(T& object, uint8_t id, int32_t index) const {
    const scriptAttribute<T>* row = Row(getRow_, id);
    if (!row || !row->getAt) return std::nullopt;
    return row->getAt(object, index);
  }
  void SetAt(T& object, uint8_t id, int32_t index, const TScriptParameter* value) const {
    const scriptAttribute<T>* row = Row(setRow_, id);
    if (row && row->setAt && value) row->setAt(object, index, *value);
  }
  // The rows' names and ids without their routines.
  const std::vector<scriptAttributeInfo>& Names() const { return names_; }

 private:
  const scriptAttribute<T>* Row(const uint8_t (&rows)[256], uint8_t id) const {
    return rows[id] ? &rows_[rows[id] - 1] : nullptr;
  }

  std::vector<scriptAttribute<T>> rows_;
  std::vector<scriptAttributeInfo> names_;
  uint8_t getRow_[256];
  uint8_t setRow_[256];
};

// Short names for the rows' routines.
inline TScriptParameter ScriptInt(int32_t value) { return TScriptParameter::CreateInteger(value); }
inline TScriptParameter ScriptBool(bool value) { return TScriptParameter::CreateBoolean(value); }
inline TScriptParameter ScriptText(const std::string& value) { return TScriptParameter::CreateString(value); }

// A colour 0xRRGGBB with alpha 255, as the font module takes it.
inline uint32_t ScriptOpaque(int32_t color) { return 0xFF000000u | (static_cast<uint32_t>(color) & 0xFFFFFFu); }

// A frame number a script writes: kept when the set has it, else 1 after
// logging its message (the texts are made only then).
template <class Log>
int32_t ScriptFrameChoose(const TScriptFrameSet& set, int32_t frameNumber, Log&& log) {
  if (set.Has(frameNumber)) return frameNumber;
  log();
  return 1;
}

// --- framed objects -------------------------------------------------------------------
// Writes of the colour, rotation and offsets of a button or an image, which
// change its frames.

inline void ScriptFramesColorSet(TScriptObjectFramed& o, int32_t color) {
  if (color == o.color) return;
  o.color = color;
  o.frames.SetColorAlpha(o.color, o.alpha);
}
inline void ScriptFramesRotationSet(TScriptObjectFramed& o, int32_t rotation) {
  o.frames.Rotate(MathSaturate(static_cast<int64_t>(rotation) - o.rotation));
  o.rotation = rotation;
}
inline void ScriptFramesOffsetXSet(TScriptObjectFramed& o, int32_t offsetX) {
  o.frames.Shift(MathSaturate(static_cast<int64_t>(offsetX) - o.offsetX), 0);
  o.offsetX = offsetX;
}
inline void ScriptFramesOffsetYSet(TScriptObjectFramed& o, int32_t offsetY) {
  o.frames.Shift(0, MathSaturate(static_cast<int64_t>(offsetY) - o.offsetY));
  o.offsetY = offsetY;
}

// --- rows many classes share ----------------------------------------------------------

// An integer field read and written as it is.
template <class T, int32_t T::*Field>
scriptAttribute<T> ScriptIntRow(const char* name, int16_t getId, int16_t setId) {
  return {{name, getId, setId, scriptAttributeInteger},
          [](T& o) { return ScriptInt(o.*Field); },
          [](T& o, const TScriptParameter& v) { o.*Field = v.AsInteger(); }};
}

// A position kept as a float that scripts see in thousandths.
template <class T, float T::*Field>
scriptAttribute<T> ScriptThousandthsRow(const char* name, int16_t getId, int16_t setId) {
  return {{name, getId, setId, scriptAttributeInteger},
          [](T& o) { return ScriptInt(MathRound(static_cast<double>(o.*Field) * 1000.0)); },
          [](T& o, const TScriptParameter& v) { o.*Field = static_cast<float>(v.AsInteger()) / 1000.0f; }};
}

// The left and top of a frame-set object (button, image).
template <class T>
scriptAttribute<T> ScriptFramesLeftRow(int16_t getId, int16_t setId) {
  return {{"left", getId, setId, scriptAttributeInteger},
          [](T& o) { return ScriptInt(o.frames.left); },
          [](T& o, const TScriptParameter& v) { o.frames.LeftSet(v.AsInteger()); }};
}
template <class T>
scriptAttribute<T> ScriptFramesTopRow(int16_t getId, int16_t setId) {
  return {{"top", getId, setId, scriptAttributeInteger},
          [](T& o) { return ScriptInt(o.frames.top); },
          [](T& o, const TScriptParameter& v) { o.frames.TopSet(v.AsInteger()); }};
}
// Rotation, colour and offsets of a frame-set object, changed on its frames.
template <class T>
scriptAttribute<T> ScriptFramesRotationRow(int16_t getId, int16_t setId) {
  return {{"rotation", getId, setId, scriptAttributeInteger},
          [](T& o) { return ScriptInt(o.rotation); },
          [](T& o, const TScriptParameter& v) { ScriptFramesRotationSet(o, v.AsInteger()); }};
}
template <class T>
scriptAttribute<T> ScriptFramesColorRow(int16_t getId, int16_t setId) {
  return {{"color", getId, setId, scriptAttributeInteger},
          [](T& o) { return ScriptInt(o.color); },
          [](T& o, const TScriptParameter& v) { ScriptFramesColorSet(o, v.AsInteger()); }};
}
template <class T>
scriptAttribute<T> ScriptFramesOffsetXRow(int16_t getId, int16_t setId) {
  return {{"offsetX", getId, setId, scriptAttributeInteger},
          [](T& o) { return ScriptInt(o.offsetX); },
          [](T& o, const TScriptParameter& v) { ScriptFramesOffsetXSet(o, v.AsInteger()); }};
}
template <class T>
scriptAttribute<T> ScriptFramesOffsetYRow(int16_t getId, int16_t setId) {
  return {{"offsetY", getId, setId, scriptAttributeInteger},
          [](T& o) { return ScriptInt(o.offsetY); },
          [](T& o, const TScriptParameter& v) { ScriptFramesOffsetYSet(o, v.AsInteger()); }};
}

// The enabled and visible flags of the base class.
template <class T>
scriptAttribute<T> TScriptObject::EnabledRow(int16_t getId, int16_t setId) {
  return {{"enabled", getId, setId, scriptAttributeBoolean},
          [](T& o) { return ScriptBool(o.TScriptObject::enabled_); },
          [](T& o, const TScriptParameter& v) { o.TScriptObject::enabled_ = v.AsBoolean(); }};
}
template <class T>
scriptAttribute<T> TScriptObject::VisibleRow(int16_t getId, int16_t setId) {
  return {{"visible", getId, setId, scriptAttributeBoolean},
          [](T& o) { return ScriptBool(o.TScriptObject::visible_); },
          [](T& o, const TScriptParameter& v) { o.TScriptObject::visible_ = v.AsBoolean(); }};
}
