// fwkScriptObjectsList: the list, a row or column of cells drawn with a frame
// set, each showing an item's picture and text; items are texts, picture
// numbers and data values in three indexed attributes.
#include "fwkFont.h"
#include "fwkScriptObjectsInternal.h"
#include "fwkUtilities.h"

namespace {

// Lists draw at most this many cells, whatever cellCount a script writes.
constexpr int32_t listCellsDrawnLimit = 65536;
// The most items an indexed write may make a list hold.
constexpr int32_t listItemLimit = 65536;

}  // namespace

// Cells repeat along the list's direction only: five cells of 40 make a horizontal list 200 wide,
// while a vertical one stays 40 wide.
int32_t TScriptObjectList::ListWidth() const {
  return kind == "HORIZONTAL" ? MathSaturate(static_cast<int64_t>(cells.width) * cellCount) : cells.width;
}

int32_t TScriptObjectList::ListHeight() const {
  return kind == "VERTICAL" ? MathSaturate(static_cast<int64_t>(cells.height) * cellCount) : cells.height;
}

// The three arrays grow independently, so the longest one sets the count: 3 texts and 5 pictures
// make 5 items.
int32_t TScriptObjectList::ItemCount() const {
  return static_cast<int32_t>(std::max({itemTexts.size(), itemPictures.size(), itemData.size()}));
}

bool TScriptObjectList::Compile() {
  // Without model managers the font and the hit map are not opened, but both sets still take the
  // size of the current frame.
  if (!ModelManagerExists()) return cells.Compile(displayId_, frame) && pictures.Compile(displayId_, frame);
  fontId = FontOpen(displayId_, fontFile);
  // A missing font is only logged; the result depends on the two frame sets.
  if (!fontId) ScriptObjectLog(objectMsg::ListFont, {fontFile, name_});
  if (!matFile.empty()) mat = MatOpen(matFile);
  if (!cells.Compile(displayId_, frame)) return false;
  // Colours are set after compiling because they belong to the models just built.
  cells.SetColorRGB(frameColor);
  if (!pictures.Compile(displayId_, frame)) return false;
  pictures.SetColorRGB(srcImagesColor);
  return true;
}

// A cell side of 0 (a frame without images, or one the script switched to
// between press and release) has no item under any point.
int32_t TScriptObjectList::ItemAtPoint(int32_t x, int32_t y) {
  if (kind == "HORIZONTAL") {
    if (cells.width == 0) return -1;
    // Whole cells from the left edge plus the scroll position: with left 100, width 40 and
    // firstVisible 3, an x of 190 gives 90 / 40 = 2, so item 5. The result is not held to the item
    // count, so an empty cell yields an index past the last item.
    return MathSaturate((static_cast<int64_t>(x) - cells.left) / cells.width + firstVisible);
  }
  if (cells.height == 0) return -1;
  return MathSaturate((static_cast<int64_t>(y) - cells.top) / cells.height + firstVisible);
}

void TScriptObjectList::SelectedSet(int32_t index) { selected = index; }

// Names the hit map region under a point. One map serves every cell, so the point is first reduced
// to its place within a cell.
std::string TScriptObjectList::MatRegionAtPoint(int32_t x, int32_t y) {
  if (matFile.empty()) return "";
  int64_t px = static_cast<int64_t>(x) - cells.left, py = static_cast<int64_t>(y) - cells.top;
  if (kind == "HORIZONTAL") {
    if (cells.width == 0) return "";
    // Only the list's direction repeats. With cells 40 wide, 90 pixels from the left edge is
    // column 10 of the map.
    px %= cells.width;
  } else {
    if (cells.height == 0) return "";
    py %= cells.height;
  }
  if (px < 0 || py < 0 || px >= mat.width || py >= mat.height) return "";
  const size_t at = static_cast<size_t>(py) * static_cast<size_t>(mat.width) + static_cast<size_t>(px);
  // Covers a pixel array shorter than the map's width and height say.
  if (at >= mat.pixels.size()) return "";
  const uint8_t entry = mat.pixels[at];
  // An entry without a name is reported by its number, so entry 7 gives "7"; names come back in
  // upper case.
  const std::string name = entry < mat.entries.size() ? mat.entries[entry].name : std::string();
  return name.empty() ? std::to_string(entry) : UtilUpperCase(name);
}

void TScriptObjectList::RegionNameSet(const std::string& name) { regionName = name; }

TScriptObject* TScriptObjectList::ObjectAt(int32_t x, int32_t y) {
  // Cleared before the test, so the hovered look goes away once the point leaves the list or the
  // list is hidden or disabled.
  itemUnderMouse = -1;
  if (visible_ && enabled_ && cells.Count() >= 1) {
    // In 64 bits, cell size times cell count cannot overflow, however large a count a script
    // writes.
    const int64_t cellWidth = cells.width, cellHeight = cells.height, count = cellCount;
    const int64_t w = kind == "HORIZONTAL" ? cellWidth * count : cellWidth;
    const int64_t h = kind == "HORIZONTAL" ? cellHeight : cellHeight * count;
    if (x >= cells.left && x < cells.left + w && y >= cells.top && y < cells.top + h) {
      // The cell sizes cannot be 0 here, as the rectangle just tested would then be empty.
      itemUnderMouse = ItemAtPoint(x, y);
      return this;
    }
  }
  return TScriptObject::ObjectAt(x, y);
}

bool TScriptObjectList::Animate() { return visible_ && enabled_; }

void TScriptObjectList::Render() {
  if (!visible_) return;
  const bool horizontal = kind == "HORIZONTAL";
  const int64_t cellWidth = cells.width, cellHeight = cells.height;
  const int64_t fontHeight = FontGetHeight(fontId);
  const int64_t left = cells.left, top = cells.top;
  // cellCount may be any non-negative number, so the loop is capped while the attribute keeps the
  // value written.
  const int32_t shown = std::min(cellCount, listCellsDrawnLimit);
  // 64 bits wide, so counting on from a large firstVisible cannot overflow.
  int64_t item = firstVisible;
  for (int32_t k = 0; k < shown; ++k) {
    const int32_t ox = horizontal ? MathSaturate(cellWidth * k) : 0;
    const int32_t oy = horizontal ? 0 : MathSaturate(cellHeight * k);
    // The selected look wins over the hovered one. A frameSelected of 0 means there is no such
    // look, and the hovered frame may then show on the selected item.
    const bool isSelected = item == selected && frameSelected > 0;
    int32_t background = isSelected ? frameSelected : frame;
    if (item == itemUnderMouse && frameMouseOver > 0 && !isSelected) background = frameMouseOver;
    if (background < 1 || background > cells.Count()) continue;  // empty cell; the item stays
    cells.RenderFrameAt(background - 1, ox, oy);
    // Each array has its own length, so an item may have a picture but no text, or the reverse.
    if (item >= 0 && item < static_cast<int64_t>(itemPictures.size())) {
      const int32_t picture = itemPictures[static_cast<size_t>(item)].AsInteger();
      // Picture numbers count from 0, unlike the background frames, and the filler -1 draws
      // nothing.
      if (picture >= 0 && picture < pictures.Count()) pictures.RenderFrameAt(picture, ox, oy);
    }
    if (item >= 0 && item < static_cast<int64_t>(itemTexts.size())) {
      // The selected text colour applies even when frameSelected is 0.
      FontSetColor(fontId, ScriptOpaque(item == selected ? colorSelected : color));
      const std::string itemText = itemTexts[static_cast<size_t>(item)].AsString();
      const int64_t textX = left + textOffsetX + ox, textTop = top + textOffsetY + oy;
      // Centres the line in the cell: a height of 30 and a font of 20 put it 5 below the top. A
      // font taller than the cell starts above it.
      const int64_t centredY = textTop + (cellHeight - fontHeight) / 2;
      switch (textMode) {
        case 0:
        case 2:
          FontDrawTextClipped(fontId, MathSaturate(textX), MathSaturate(centredY), itemText, textWidth);
          break;
        case 1: {
          // Centres within textWidth, or within the rest of the cell when that is not positive. A
          // cell of 100 with an offset of 10 leaves a box of 90, so a text 50 wide starts 20
          // further in.
          const int64_t box = textWidth > 0 ? textWidth : cellWidth - textOffsetX;
          const int64_t x = textX + (box - FontTextWidth(fontId, itemText)) / 2;
          FontDrawText(fontId, MathSaturate(x), MathSaturate(centredY), itemText);
          break;
        }
        // Wrapped text may take several lines, so it starts at the top offset instead of being
        // centred by one line's height.
        case 3: FontDrawTextWrapped(fontId, MathSaturate(textX), MathSaturate(textTop), itemText, textWidth); break;
        default: break;
      }
    }
    ++item;
  }
}

// Margins are taken from the whole run of cells, not from a single one.
void TScriptObjectList::AnchorsCapture(int32_t parentWidth, int32_t parentHeight) {
  MarginsCapture(cells.left, cells.top, ListWidth(), ListHeight(), parentWidth, parentHeight);
}

void TScriptObjectList::ParentWidthChanged(int32_t width) {
  // Both sets are handed over together, as the pictures must stay on top of their cells.
  FramesFollowWidth(width, ListWidth(), {&cells, &pictures});
  TScriptObject::ParentWidthChanged(width);
}

void TScriptObjectList::ParentHeightChanged(int32_t height) {
  FramesFollowHeight(height, ListHeight(), {&cells, &pictures});
  TScriptObject::ParentHeightChanged(height);
}

// Selecting the frame also changes the cell size, and with it the list's extent and the item found
// under a point.
void TScriptObjectList::FrameWrite(int32_t frameNumber) {
  frame = ScriptFrameChoose(cells, frameNumber, [&] { ScriptObjectLog(objectMsg::ListFrame, {name_}); });
  cells.SelectFrame(frame);
}

// Frame numbers for the selected and hovered looks: 0 (none) to the count.
void TScriptObjectList::LookFrameWrite(int32_t& field, int32_t frameNumber, const char* attribute) {
  if (frameNumber >= 0 && frameNumber <= cells.Count()) {
    field = frameNumber;
    return;
  }
  // A number out of range becomes 1, a visible look, and not 0, which would switch the look off.
  field = 1;
  ScriptObjectLog(objectMsg::ListLookFrame, {attribute});
}

std::vector<TScriptParameter>& TScriptObjectList::Items(int32_t which) {
  return which == 0 ? itemTexts : which == 1 ? itemPictures : itemData;
}

// An item out of range reads as an empty text.
TScriptParameter TScriptObjectList::ItemGet(int32_t which, int32_t index) {
  const std::vector<TScriptParameter>& items = Items(which);
  if (index < 0 || index >= static_cast<int32_t>(items.size())) return TScriptParameter::CreateString("");
  // The script gets a copy, so what it does with the value leaves the list's item alone.
  return TScriptParameter::CreateCopy(&items[index]);
}

// New places are empty texts, picture -1 or data 0. The index comes from
// script code: one that would make the list hold more than the limit is
// refused rather than allocating for it.
void TScriptObjectList::ItemSet(int32_t which, int32_t index, const TScriptParameter& value) {
  // A negative index is ignored without a message, while one past the limit is logged. The highest
  // index accepted is 65535.
  if (index < 0) return;
  if (index >= listItemLimit) {
    ScriptObjectLog(objectMsg::ListItemLimit, {std::to_string(index), name_, std::to_string(listItemLimit)});
    return;
  }
  std::vector<TScriptParameter>& items = Items(which);
  // Places between the old end and the index must hold something harmless. Writing index 4 to an
  // array of 2 appends three fillers, and the last is then overwritten by the value.
  const TScriptParameter filler = which == 0   ? TScriptParameter::CreateString("")
                                  : which == 1 ? TScriptParameter::CreateInteger(-1)
                                               : TScriptParameter::CreateInteger(0);
  while (static_cast<int32_t>(items.size()) <= index) items.push_back(filler);
  items[index].Assign(&value);
}

// Removes the item from each array that reaches it. Shorter arrays have nothing at that index, and
// the later items stay matched across all three.
void TScriptObjectList::ItemDelete(int32_t index) {
  for (int32_t which = 0; which < 3; ++which) {
    std::vector<TScriptParameter>& items = Items(which);
    if (index >= 0 && index < static_cast<int32_t>(items.size())) items.erase(items.begin() + index);
  }
}

// An empty text, picture -1 and data 0 go in before the index in every item
// array that reaches past it.
void TScriptObjectList::ItemInsert(int32_t index) {
  if (index < 0) return;
  const TScriptParameter fillers[3] = {TScriptParameter::CreateString(""), TScriptParameter::CreateInteger(-1),
                                       TScriptParameter::CreateInteger(0)};
  for (int32_t which = 0; which < 3; ++which) {
    std::vector<TScriptParameter>& items = Items(which);
    // An array of 3 entries takes an insertion at 0 to 2; at 3 nothing lies behind the index to be
    // pushed back, so the array stays as it is.
    if (static_cast<int32_t>(items.size()) > index) items.insert(items.begin() + index, fillers[which]);
  }
}

const scriptAttributeTable<TScriptObjectList>& TScriptObjectList::Attributes() {
  using O = TScriptObjectList;
  using P = TScriptParameter;
  constexpr scriptAttributeKind I = scriptAttributeInteger, S = scriptAttributeString, X = scriptAttributeItems;
  // Built once, on first use, and shared by all lists. Reading and writing ids are separate and
  // may differ: frameSelected is read as 10 but written as 18.
  static const scriptAttributeTable<O> table{
      {{"left", 0, 0, I},
       [](O& o) { return ScriptInt(o.cells.left); },
       [](O& o, const P& v) {
         // Cells and pictures keep separate positions, so each write goes to both.
         o.cells.LeftSet(v.AsInteger());
         o.pictures.LeftSet(v.AsInteger());
       }},
      {{"top", 1, 1, I},
       [](O& o) { return ScriptInt(o.cells.top); },
       [](O& o, const P& v) {
         o.cells.TopSet(v.AsInteger());
         o.pictures.TopSet(v.AsInteger());
       }},
      ScriptIntRow<O, &O::color>("color", 2, 2),
      {{"frame", 3, 3, I},
       [](O& o) { return ScriptInt(o.frame); },
       [](O& o, const P& v) { o.FrameWrite(v.AsInteger()); }},
      {{"cellCount", 4, 4, I},
       [](O& o) { return ScriptInt(o.cellCount); },
       [](O& o, const P& v) { o.cellCount = std::max(v.AsInteger(), 0); }},
      {{"itemText", 5, 5, X},
       nullptr,
       nullptr,
       [](O& o, int32_t index) { return o.ItemGet(0, index); },
       [](O& o, int32_t index, const P& v) { o.ItemSet(0, index, v); }},
      ScriptIntRow<O, &O::selected>("selected", 6, 6),
      {{"firstVisible", 7, 7, I},
       [](O& o) { return ScriptInt(o.firstVisible); },
       [](O& o, const P& v) { o.firstVisible = std::max(v.AsInteger(), 0); }},
      VisibleRow<O>(8, 8),
      EnabledRow<O>(9, 9),
      {{"frameSelected", 10, 18, I},
       [](O& o) { return ScriptInt(o.frameSelected); },
       [](O& o, const P& v) { o.LookFrameWrite(o.frameSelected, v.AsInteger(), "frameSelected"); }},
      {{"frameMouseOver", 11, 19, I},
       [](O& o) { return ScriptInt(o.frameMouseOver); },
       [](O& o, const P& v) { o.LookFrameWrite(o.frameMouseOver, v.AsInteger(), "frameMouseOver"); }},
      {{"cellHeight", 12, -1, I}, [](O& o) { return ScriptInt(o.cells.height); }},
      {{"cellWidth", 13, -1, I}, [](O& o) { return ScriptInt(o.cells.width); }},
      ScriptIntRow<O, &O::colorSelected>("colorSelected", 14, 10),
      {{"kind", 15, 11, S},
       [](O& o) { return ScriptText(o.kind); },
       [](O& o, const P& v) {
         const std::string upper = UtilUpperCase(v.AsString());
         // Case does not matter, and any other word leaves the direction unchanged. The rest of
         // the class compares kind with these exact upper-case words.
         if (upper == "HORIZONTAL" || upper == "VERTICAL") o.kind = upper;
       }},
      {{"regionName", 16, -1, S}, [](O& o) { return ScriptText(o.regionName); }},
      ScriptIntRow<O, &O::textOffsetX>("textOffsetX", 17, 12),
      ScriptIntRow<O, &O::textOffsetY>("textOffsetY", 18, 13),
      ScriptIntRow<O, &O::textWidth>("textWidth", 19, 14),
      {{"itemPicture", 20, 15, X},
       nullptr,
       nullptr,
       [](O& o, int32_t index) { return o.ItemGet(1, index); },
       [](O& o, int32_t index, const P& v) { o.ItemSet(1, index, v); }},
      {{"itemData", 21, 16, X},
       nullptr,
       nullptr,
       [](O& o, int32_t index) { return o.ItemGet(2, index); },
       [](O& o, int32_t index, const P& v) { o.ItemSet(2, index, v); }},
      {{"textMode", 22, 17, I},
       [](O& o) { return ScriptInt(o.textMode); },
       [](O& o, const P& v) {
         const int32_t mode = v.AsInteger();
         // Checked before the narrowing cast, which would otherwise turn 256 into mode 0.
         if (mode >= 0 && mode <= 3)
           o.textMode = static_cast<uint8_t>(mode);
         else
           ScriptObjectLog(objectMsg::ListTextMode, {std::to_string(mode)});
       }},
      {{"frameColor", 23, 20, I},
       [](O& o) { return ScriptInt(o.frameColor); },
       [](O& o, const P& v) {
         // The field is kept as well as applied, since Compile colours the newly built models from
         // it.
         o.frameColor = v.AsInteger();
         o.cells.SetColorRGB(o.frameColor);
       }},
      {{"itemCount", 24, -1, I}, [](O& o) { return ScriptInt(o.ItemCount()); }},
      {{"srcImagesColor", 25, 23, I},
       [](O& o) { return ScriptInt(o.srcImagesColor); },
       [](O& o, const P& v) {
         o.srcImagesColor = v.AsInteger();
         o.pictures.SetColorRGB(o.srcImagesColor);
       }},
      {{"itemUnderMouse", 26, -1, I}, [](O& o) { return ScriptInt(o.itemUnderMouse); }},
      {{"deleteItem", -1, 21, I}, nullptr, [](O& o, const P& v) { o.ItemDelete(v.AsInteger()); }},
      {{"insertItem", -1, 22, I}, nullptr, [](O& o, const P& v) { o.ItemInsert(v.AsInteger()); }},
  };
  return table;
}

std::optional<TScriptParameter> TScriptObjectList::AttributeGet(uint8_t id) { return Attributes().Get(*this, id); }

void TScriptObjectList::AttributeSet(uint8_t id, const TScriptParameter* value) { Attributes().Set(*this, id, value); }

bool TScriptObjectList::AttributeIsIndexedGet(uint8_t id) { return Attributes().IndexedGet(id); }
bool TScriptObjectList::AttributeIsIndexedSet(uint8_t id) { return Attributes().IndexedSet(id); }

// Gives no value when the id does not belong to an indexed attribute; a valid id with an index out
// of range gives an empty text.
std::optional<TScriptParameter> TScriptObjectList::AttributeGetIndexed(uint8_t id, int32_t index) {
  return Attributes().GetAt(*this, id, index);
}

// A null value or an id that is not an indexed attribute changes nothing.
void TScriptObjectList::AttributeSetIndexed(uint8_t id, int32_t index, const TScriptParameter* value) {
  Attributes().SetAt(*this, id, index, value);
}
