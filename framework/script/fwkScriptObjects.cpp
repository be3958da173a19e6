// fwkScriptObjects: the base class, its common attributes, the tree
// operations, the anchors and the shared readers, and the attribute names of
// every class. The classes' own records are read in fwkScriptObjectsRead.cpp.
#include "fwkScriptObjects.h"

#include "fwkScriptObjectsInternal.h"
#include "fwkUtilities.h"

void ScriptObjectEntriesSort(std::vector<scriptObjectEntry>& entries) {
  const size_t n = entries.size();
  for (size_t pass = 1; pass < n; ++pass) {
    bool swapped = false;
    for (size_t i = 0; i + pass < n; ++i)
      if (entries[i + 1].order < entries[i].order) {
        std::swap(entries[i], entries[i + 1]);
        swapped = true;
      }
    if (!swapped) break;
  }
}

int32_t ScriptFileBytesLeft(dataFileId file) {
  int32_t size = DataFileGetSize(file), position = DataFileGetPosition(file);
  return size > position && position >= 0 ? size - position : 0;
}

void ScriptFileReadString(dataFileId file, std::string& value, int32_t& status) {
  status = 0;
  uint8_t length;
  if (!DataFileReadU8(file, length)) return;
  if (length == 0) {
    value.clear();
    status = 1;
    return;
  }
  char buffer[256];
  if (!DataFileReadExact(file, buffer, length)) return;
  value.assign(buffer, length);
  status = 1;
}

// --- TScriptObject -------------------------------------------------------------------

TScriptObject::TScriptObject(const std::string& name, const std::string& scriptFile, int32_t type)
    : name_(UtilUpperCase(name)), scriptFile_(scriptFile), type_(type) {}

TScriptObject::~TScriptObject() = default;

void TScriptObject::AnchorsCapture(int32_t, int32_t) {
  marginLeft_ = marginRight_ = marginTop_ = marginBottom_ = 0;
}

bool TScriptObject::Animate() { return false; }

std::optional<TScriptParameter> TScriptObject::AttributeGetIndexed(uint8_t, int32_t) { return std::nullopt; }

void TScriptObject::AttributeSetIndexed(uint8_t, int32_t, const TScriptParameter*) {}

// An anchor that is raised captures the margins to the parent as they are.
const scriptAttributeTable<TScriptObject>& TScriptObject::Attributes() {
  using O = TScriptObject;
  using P = TScriptParameter;
  static const scriptAttributeTable<O> table{
      {{"anchorLeft", scriptAttributeAnchorLeft, scriptAttributeAnchorLeft, scriptAttributeBoolean},
       [](O& o) { return ScriptBool(o.anchorLeft_); }, [](O& o, const P& v) { o.AnchorRaise(o.anchorLeft_, v); }},
      {{"anchorRight", scriptAttributeAnchorRight, scriptAttributeAnchorRight, scriptAttributeBoolean},
       [](O& o) { return ScriptBool(o.anchorRight_); }, [](O& o, const P& v) { o.AnchorRaise(o.anchorRight_, v); }},
      {{"anchorTop", scriptAttributeAnchorTop, scriptAttributeAnchorTop, scriptAttributeBoolean},
       [](O& o) { return ScriptBool(o.anchorTop_); }, [](O& o, const P& v) { o.AnchorRaise(o.anchorTop_, v); }},
      {{"anchorBottom", scriptAttributeAnchorBottom, scriptAttributeAnchorBottom, scriptAttributeBoolean},
       [](O& o) { return ScriptBool(o.anchorBottom_); }, [](O& o, const P& v) { o.AnchorRaise(o.anchorBottom_, v); }},
      {{"order", scriptAttributeOrder, scriptAttributeOrder, scriptAttributeInteger},
       [](O& o) { return ScriptInt(o.order_); }, [](O& o, const P& v) { o.OrderSet(v.AsInteger()); }},
  };
  return table;
}

void TScriptObject::AnchorRaise(bool& anchor, const TScriptParameter& value) {
  anchor = value.AsBoolean();
  if (anchor && parent_) AnchorsCapture(parent_->WidthGet(), parent_->HeightGet());
}

std::optional<TScriptParameter> TScriptObject::AttributeGet(uint8_t id) { return Attributes().OwnGet(*this, id); }

void TScriptObject::AttributeSet(uint8_t id, const TScriptParameter* value) { Attributes().OwnSet(*this, id, value); }

bool TScriptObject::Compile() { return true; }
int32_t TScriptObject::FrameGet() { return 0; }
void TScriptObject::FrameSet(int32_t) {}

TScriptObject* TScriptObject::ObjectAt(int32_t x, int32_t y) {
  for (size_t i = children_.size(); i-- > 0;) {
    TScriptObject* child = children_[i].object;
    if (child->ShownByCamera()) continue;
    if (TScriptObject* hit = child->ObjectAt(x, y)) return hit;
  }
  return nullptr;
}

TScriptObject* TScriptObject::ObjectAtAny(int32_t x, int32_t y) { return ObjectAt(x, y); }
bool TScriptObject::AttributeIsIndexedGet(uint8_t) { return false; }
bool TScriptObject::AttributeIsIndexedSet(uint8_t) { return false; }
void TScriptObject::EventNameGet(std::string& name) { name = name_; }

void TScriptObject::PointToLocal(int32_t x, int32_t y, int32_t& localX, int32_t& localY) {
  if (parent_) {
    parent_->PointToLocal(x, y, localX, localY);
    return;
  }
  localX = x;
  localY = y;
}

// At the root the pointer of the active control set gives the position,
// window and logical alike.
void TScriptObject::MousePositionGet(int32_t& windowX, int32_t& windowY, int32_t& x, int32_t& y) {
  if (parent_) {
    parent_->MousePositionGet(windowX, windowY, x, y);
    return;
  }
  int32_t display = 0;
  ScriptMousePointerGet(display, windowX, windowY);
  x = windowX;
  y = windowY;
}

void TScriptObject::MousePositionSet(int32_t x, int32_t y) {
  if (parent_) parent_->MousePositionSet(x, y);
}

bool TScriptObject::Read(dataFileId file, int32_t version) {
  if (!DataFileReadU8(file, displayId_)) {
    ScriptObjectLog(objectMsg::ReadDisplayId, {name_});
    return false;
  }
  if (version >= 4 && !DataFileReadI32(file, order_)) {
    ScriptObjectLog(objectMsg::ReadOrder);
    return false;
  }
  anchorLeft_ = true;
  anchorRight_ = false;
  anchorTop_ = true;
  anchorBottom_ = false;
  captureMouse_ = false;
  if (version >= 23) {
    struct {
      const char* name;
      bool* flag;
    } const fields[] = {{"anchorLeft", &anchorLeft_},
                        {"anchorRight", &anchorRight_},
                        {"anchorTop", &anchorTop_},
                        {"anchorBottom", &anchorBottom_},
                        {"captureMouse", &captureMouse_}};
    for (const auto& field : fields) {
      uint8_t v;
      if (!DataFileReadU8(file, v)) return ReadFailed("TScriptObject", field.name, true);
      *field.flag = v != 0;
    }
  }
  return true;
}

void TScriptObject::Render() {
  for (const auto& entry : children_)
    if (!entry.object->ShownByCamera()) entry.object->Render();
}

void TScriptObject::MarginsCapture(int32_t left, int32_t top, int32_t width, int32_t height, int32_t parentWidth,
                                   int32_t parentHeight) {
  marginLeft_ = left;
  marginRight_ = MathSaturate(int64_t(parentWidth) - left - width);
  marginTop_ = top;
  marginBottom_ = MathSaturate(int64_t(parentHeight) - top - height);
}

int32_t TScriptObject::LeftFromRightMargin(int32_t parentWidth, int32_t width) const {
  return MathSaturate(int64_t(parentWidth) - marginRight_ - width);
}

int32_t TScriptObject::TopFromBottomMargin(int32_t parentHeight, int32_t height) const {
  return MathSaturate(int64_t(parentHeight) - marginBottom_ - height);
}

void TScriptObject::FramesFollowWidth(int32_t parentWidth, int32_t width,
                                      std::initializer_list<TScriptFrameSet*> sets) {
  if (!anchorRight_ || anchorLeft_) return;
  const int32_t x = LeftFromRightMargin(parentWidth, width);
  for (TScriptFrameSet* set : sets) set->LeftSet(x);
}

void TScriptObject::FramesFollowHeight(int32_t parentHeight, int32_t height,
                                       std::initializer_list<TScriptFrameSet*> sets) {
  if (!anchorBottom_ || anchorTop_) return;
  const int32_t y = TopFromBottomMargin(parentHeight, height);
  for (TScriptFrameSet* set : sets) set->TopSet(y);
}

void TScriptObject::ParentHeightChanged(int32_t height) {
  for (const auto& entry : children_) entry.object->ParentHeightChanged(height);
}
int32_t TScriptObject::HeightGet() { return 0; }
void TScriptObject::ParentWidthChanged(int32_t width) {
  for (const auto& entry : children_) entry.object->ParentWidthChanged(width);
}
int32_t TScriptObject::WidthGet() { return 0; }
int32_t TScriptObject::ViewModeGet() { return parent_ ? parent_->ViewModeGet() : 0; }

// At the root the client size of display 1 answers, with view mode 0 (Fill).
void TScriptObject::DisplaySizeGet(int32_t& width, int32_t& height, int32_t& viewMode) {
  if (parent_) {
    parent_->DisplaySizeGet(width, height, viewMode);
    return;
  }
  width = ScriptDisplayWidthGet();
  height = ScriptDisplayHeightGet();
  viewMode = 0;
}

bool TScriptObject::IsAncestorOf(const TScriptObject* other) const {
  for (const TScriptObject* p = other ? other->parent_ : nullptr; p; p = p->parent_)
    if (p == this) return true;
  return false;
}

bool TScriptObject::ChildAdd(TScriptObject* child) {
  if (!child) return false;
  if (child == this || child->IsAncestorOf(this)) {
    ScriptObjectLog(objectMsg::ChildAddCircular, {child->name_, name_});
    return false;
  }
  if (child->parent_ != this) children_.push_back({child->order_, child});
  return true;
}

void TScriptObject::ChildRemove(TScriptObject* child) {
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i].object == child) {
      children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

void TScriptObject::ParentSet(TScriptObject* newParent) {
  if (!newParent || newParent == parent_) return;
  if (!newParent->ChildAdd(this)) return;
  TScriptObject* old = parent_;
  parent_ = newParent;
  AnchorsCapture(newParent->WidthGet(), newParent->HeightGet());
  if (old) old->ChildRemove(this);
}

void TScriptObject::ChildrenSort() {
  for (auto& entry : children_) entry.order = entry.object->order_;
  ScriptObjectEntriesSort(children_);
}

void TScriptObject::OrderSet(int32_t order) {
  order_ = order;
  if (parent_)
    for (auto& entry : parent_->children_)
      if (entry.object == this) {
        entry.order = order;
        ScriptObjectEntriesSort(parent_->children_);
        break;
      }
  for (TScriptObjectCamera* camera : cameras_) camera->ViewOrderChanged(this, order);
}

TScriptObject* TScriptObject::FindByName(const std::string& name) {
  if (name_ == name) return this;
  for (const auto& entry : children_)
    if (TScriptObject* found = entry.object->FindByName(name)) return found;
  return nullptr;
}

void TScriptObject::CameraAdd(TScriptObject* camera) {
  if (!camera || camera->type_ != scriptObjectCamera) return;
  auto* c = static_cast<TScriptObjectCamera*>(camera);
  for (TScriptObjectCamera* listed : cameras_)
    if (listed == c) return;
  cameras_.push_back(c);
}

void TScriptObject::AnchorsCaptureAll() {
  if (parent_) AnchorsCapture(parent_->WidthGet(), parent_->HeightGet());
  for (const auto& entry : children_) entry.object->AnchorsCaptureAll();
}

bool TScriptObject::ReadFailed(const char* className, const std::string& attribute, bool forObject) const {
  if (forObject) ScriptObjectLog(objectMsg::ReadAttributeForObject, {className, attribute, name_});
  else ScriptObjectLog(objectMsg::ReadAttribute, {className, attribute});
  return false;
}

bool ScriptFileReadTrianglesData(dataFileId file, std::vector<scriptTriangle>& triangles) {
  static const char* const names[12] = {"x1", "y1", "u1", "v1", "x2", "y2", "u2", "v2", "x3", "y3", "u3", "v3"};
  auto failed = [](const char* name) {
    ScriptObjectLog(objectMsg::TrianglesAttribute, {name});
    return false;
  };
  triangles.clear();
  int32_t count;
  if (!DataFileReadI32(file, count) || count > ScriptFileBytesLeft(file)) return failed("triangleCount");
  for (int32_t i = 0; i < count; ++i) {
    scriptTriangle t;
    for (int k = 0; k < 12; ++k)
      if (!DataFileReadFloat(file, t.values[k])) return failed(names[k]);
    triangles.push_back(t);
  }
  return true;
}

// --- attribute names ---------------------------------------------------------------------

const std::vector<scriptAttributeInfo>& ScriptObjectCommonAttributes() { return TScriptObject::Attributes().Names(); }

const std::vector<scriptAttributeInfo>& ScriptObjectAttributes(int32_t type) {
  static const std::vector<scriptAttributeInfo> none;
  static const std::vector<scriptAttributeInfo>* const byType[scriptObjectTypeCount] = {
      &TScriptObjectButton::Attributes().Names(),
      &TScriptObjectColor::Attributes().Names(),
      &TScriptObjectDisplay::Attributes().Names(),
      &TScriptObjectImage::Attributes().Names(),
      &TScriptObjectLabel::Attributes().Names(),
      &TScriptObjectList::Attributes().Names(),
      &TScriptObjectPointer::Attributes().Names(),
      &TScriptObjectSlider::Attributes().Names(),
      &TScriptObjectMat::Attributes().Names(),
      &none,  // a render hook has only the common attributes
      &TScriptObjectAnimatedTexture::Attributes().Names(),
      &TScriptObjectAppObj::Attributes().Names(),
      &TScriptObjectCamera::Attributes().Names(),
      &TScriptObjectScene::Attributes().Names(),
      &TScriptObjectModel::Attributes().Names(),
  };
  return type >= 0 && type < scriptObjectTypeCount ? *byType[type] : none;
}

namespace {
// The row of an id among the common attributes, then the class's.
const scriptAttributeInfo* AttributeById(int32_t type, bool get, int32_t id) {
  for (const auto* rows : {&ScriptObjectCommonAttributes(), &ScriptObjectAttributes(type)})
    for (const scriptAttributeInfo& row : *rows)
      if ((get ? row.getId : row.setId) == id && id >= 0) return &row;
  return nullptr;
}
}  // namespace

int32_t ScriptObjectAttributeId(int32_t type, bool get, const std::string& name) {
  for (const auto* rows : {&ScriptObjectCommonAttributes(), &ScriptObjectAttributes(type)})
    for (const scriptAttributeInfo& row : *rows)
      if (UtilSameText(name, row.name) && (get ? row.getId : row.setId) >= 0) return get ? row.getId : row.setId;
  return -1;
}

std::string ScriptObjectAttributeName(int32_t type, bool get, int32_t id) {
  const scriptAttributeInfo* row = AttributeById(type, get, id);
  return row ? row->name : "";
}

bool ScriptObjectAttributeIndexed(int32_t type, bool get, int32_t id) {
  const scriptAttributeInfo* row = AttributeById(type, get, id);
  return row && row->kind == scriptAttributeItems;
}
