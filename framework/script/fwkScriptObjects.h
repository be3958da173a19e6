// fwkScriptObjects: the script-object tree that every page of the game is
// made of, and the fifteen object classes: read from a compiled script file,
// compiled into models, fonts and hit maps, drawn, hit-tested, stepped on the
// tick, kept at their anchors and scripted through their attributes.
//
// TScriptObject holds what every object shares: its upper-case name, the
// script file that declared it (for messages), its place in the tree (a parent
// that is not owned and children kept sorted by order with a stable bubble
// sort), the enabled and visible flags, the display id, four anchors with
// their margins, mouse capture and the cameras that show it. The script that
// loads the objects owns them all; no object frees its parent, its children or
// its cameras.
//
// Every object goes through the twenty-five virtual operations below (their
// order is the slot order), so the engine reads, links, scripts and draws
// objects without knowing their classes; the base class's versions are what a
// class does that does not override them (draw and hit-test the children,
// read no attributes but the common ones, and so on).
//
// Reading. Read is the common header (display id; order from version 4;
// anchors and mouse capture from version 23) followed by the class's own
// fields in file order; a field added in a later version of the format is read
// only from that version on and keeps its default before it. Every failed
// field read logs the class's message and fails the read; counts read from the
// file are checked against the bytes that are left, and no array is sized from
// a count.
//
// Attributes. Each class declares its attributes once, in a table of rows
// {name, read id, write id, kind, read, write} (Attributes(); the machinery is
// in fwkScriptObjectsInternal.h). The interpreter's reads and writes look the
// id up in that table after the common attributes (ids 251 to 255) of the base
// class's table; an id without a row reads as nothing, which faults the
// thread, and writes nothing. The assembler and the disassembler name
// attributes from the same rows (ScriptObjectAttributes).
//
// Anchors. An object captures its margins to its parent's size when it is put
// under the parent and when a script raises an anchor; when the parent changes
// size an object anchored on both sides of an axis stretches (where its class
// can) and one anchored only on the right or bottom moves to keep that margin.
// The frame-set classes share the moving (FramesFollowWidth/Height).
//
// Files: fwkScriptObjects.cpp (the base class, the tree, the shared readers
// and the attribute names), fwkScriptObjectsRead.cpp (the constructors and
// record readers), fwkScriptObjectsFrames.cpp (frames, frame sets and what
// the button and the image share in TScriptObjectFramed), one
// file per interface control (fwkScriptObjectsButton, Color, Image, Label,
// List, Slider), fwkScriptObjectsView.cpp (display, camera, pointer and the
// remaining classes) and fwkScriptObjectsText.cpp (every text the classes
// log, in one table).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fwkDataFile.h"
#include "fwkMat.h"
#include "fwkModel.h"
#include "fwkScriptParameter.h"

// Object types as compiled scripts number them.
enum scriptObjectType : int32_t {
  scriptObjectButton = 0,
  scriptObjectColor = 1,
  scriptObjectDisplay = 2,
  scriptObjectImage = 3,
  scriptObjectLabel = 4,
  scriptObjectList = 5,
  scriptObjectPointer = 6,
  scriptObjectSlider = 7,
  scriptObjectMat = 8,
  scriptObjectRender = 9,
  scriptObjectAnimatedTexture = 10,
  scriptObjectAppObj = 11,
  scriptObjectCamera = 12,
  scriptObjectScene = 13,
  scriptObjectModel = 14,
  scriptObjectRoot = -1,  // the "<hierarchy>" root of a script
};
constexpr int32_t scriptObjectTypeCount = 15;

// Attribute ids that every class has, for reading and writing.
enum scriptCommonAttribute : uint8_t {
  scriptAttributeAnchorLeft = 251,
  scriptAttributeAnchorRight = 252,
  scriptAttributeAnchorTop = 253,
  scriptAttributeAnchorBottom = 254,
  scriptAttributeOrder = 255,
};

// What an attribute holds. Items are indexed: reads and writes take an
// index operand.
enum scriptAttributeKind : uint8_t {
  scriptAttributeInteger, scriptAttributeBoolean, scriptAttributeString, scriptAttributeItems
};
// An attribute of a class as scripts name it: the id it is read by and the
// id it is written by (-1 where it is not readable or not writable).
struct scriptAttributeInfo {
  const char* name;
  int16_t getId;
  int16_t setId;
  scriptAttributeKind kind;
};
// The attributes of a class (type 0 to 14) in their table's order; empty for
// another type. The common ones are ScriptObjectCommonAttributes.
const std::vector<scriptAttributeInfo>& ScriptObjectAttributes(int32_t type);
const std::vector<scriptAttributeInfo>& ScriptObjectCommonAttributes();
// The id of an attribute for reading (get) or writing by its name
// (case-blind), the common ones first; -1 when the class has none.
int32_t ScriptObjectAttributeId(int32_t type, bool get, const std::string& name);
// The name of an id, "" when the class has none.
std::string ScriptObjectAttributeName(int32_t type, bool get, int32_t id);
// Whether the attribute of that id takes an index operand.
bool ScriptObjectAttributeIndexed(int32_t type, bool get, int32_t id);

template <class T>
class scriptAttributeTable;
template <class T>
struct scriptAttribute;

class TScriptObject;
class TScriptObjectCamera;
struct TScriptFrameSet;

// One entry of a children list or of a camera's view.
struct scriptObjectEntry {
  int32_t order = 0;
  TScriptObject* object = nullptr;
};
// Stable bubble sort by order ascending: swaps only when the next entry's
// order is smaller, so entries of equal order keep the order they were added.
void ScriptObjectEntriesSort(std::vector<scriptObjectEntry>& entries);

// Reads a u8 length and that many bytes; status 1 when everything was read.
// The string is assigned only on success.
void ScriptFileReadString(dataFileId file, std::string& value, int32_t& status);
// Bytes left between the file's position and its end (0 for a bad handle).
int32_t ScriptFileBytesLeft(dataFileId file);

class TScriptObject {
 public:
  TScriptObject(const std::string& name, const std::string& scriptFile,
                int32_t type = scriptObjectRoot);
  virtual ~TScriptObject();
  TScriptObject(const TScriptObject&) = delete;
  TScriptObject& operator=(const TScriptObject&) = delete;

  // --- the virtual operations, in slot order ---------------------------------
  virtual void AnchorsCapture(int32_t parentWidth, int32_t parentHeight);                  // 0
  virtual bool Animate();                                                                  // 1
  virtual std::optional<TScriptParameter> AttributeGetIndexed(uint8_t id, int32_t index);  // 2
  virtual void AttributeSetIndexed(uint8_t id, int32_t index, const TScriptParameter* value);  // 3
  virtual std::optional<TScriptParameter> AttributeGet(uint8_t id);                        // 4
  virtual void AttributeSet(uint8_t id, const TScriptParameter* value);                    // 5
  virtual bool Compile();                                                                  // 6
  virtual int32_t FrameGet();                                                              // 7
  virtual void FrameSet(int32_t frame);                                                    // 8
  virtual TScriptObject* ObjectAt(int32_t x, int32_t y);                                   // 9
  virtual TScriptObject* ObjectAtAny(int32_t x, int32_t y);                                // 10
  virtual bool AttributeIsIndexedGet(uint8_t id);                                          // 11
  virtual bool AttributeIsIndexedSet(uint8_t id);                                          // 12
  virtual void EventNameGet(std::string& name);                                            // 13
  virtual void PointToLocal(int32_t x, int32_t y, int32_t& localX, int32_t& localY);       // 14
  virtual void MousePositionGet(int32_t& windowX, int32_t& windowY, int32_t& x, int32_t& y);  // 15
  virtual void MousePositionSet(int32_t x, int32_t y);                                     // 16
  virtual bool Read(dataFileId file, int32_t version);                                     // 17
  virtual void Render();                                                                   // 18
  virtual void ParentHeightChanged(int32_t height);                                        // 19
  virtual int32_t HeightGet();                                                             // 20
  virtual void ParentWidthChanged(int32_t width);                                          // 21
  virtual int32_t WidthGet();                                                              // 22
  virtual int32_t ViewModeGet();                                                           // 23
  virtual void DisplaySizeGet(int32_t& width, int32_t& height, int32_t& viewMode);         // 24

  // --- tree and shared state ---------------------------------------------------
  int32_t ObjectType() const { return type_; }
  void NameGet(std::string& name) const { name = name_; }
  const std::string& Name() const { return name_; }
  const std::string& ScriptFile() const { return scriptFile_; }
  TScriptObject* Parent() const { return parent_; }
  const std::vector<scriptObjectEntry>& Children() const { return children_; }
  const std::vector<TScriptObjectCamera*>& Cameras() const { return cameras_; }

  bool ChildAdd(TScriptObject* child);
  void ChildRemove(TScriptObject* child);
  void ParentSet(TScriptObject* newParent);
  void ChildrenSort();
  void OrderSet(int32_t order);
  int32_t OrderGet() const { return order_; }
  TScriptObject* FindByName(const std::string& name);
  void CameraAdd(TScriptObject* camera);
  bool ShownByCamera() const { return !cameras_.empty(); }
  void AnchorsCaptureAll();
  bool IsAncestorOf(const TScriptObject* other) const;

  bool CaptureMouseGet() const { return captureMouse_; }
  bool EnabledGet() const { return enabled_; }
  bool VisibleGet() const { return visible_; }
  uint8_t DisplayIdGet() const { return displayId_; }
  bool AnchorLeft() const { return anchorLeft_; }
  bool AnchorRight() const { return anchorRight_; }
  bool AnchorTop() const { return anchorTop_; }
  bool AnchorBottom() const { return anchorBottom_; }

  // The common attributes (anchors and order).
  static const scriptAttributeTable<TScriptObject>& Attributes();

 protected:
  // Logs "<Class>.Read - Unable to read object attribute "<attr>"." or, with
  // forObject, "... "<attr>" for object "<NAME>"." and returns false.
  bool ReadFailed(const char* className, const std::string& attribute, bool forObject) const;
  // Anchors: the margins of a rectangle to the sides of a parent of the given
  // size, and where a rectangle kept at its right (bottom) margin starts when
  // the parent changes size. Saturated to 32 bits.
  void MarginsCapture(int32_t left, int32_t top, int32_t width, int32_t height, int32_t parentWidth,
                      int32_t parentHeight);
  int32_t LeftFromRightMargin(int32_t parentWidth, int32_t width) const;
  int32_t TopFromBottomMargin(int32_t parentHeight, int32_t height) const;
  // The enabled and visible rows of the classes' attribute tables.
  template <class T>
  static scriptAttribute<T> EnabledRow(int16_t getId, int16_t setId);
  template <class T>
  static scriptAttribute<T> VisibleRow(int16_t getId, int16_t setId);
  // Writes an anchor flag; one that is raised captures the margins anew.
  void AnchorRaise(bool& anchor, const TScriptParameter& value);
  // The objects drawn with frame sets (button, image, list, slider): when
  // only the right (bottom) side is anchored, every set moves to keep the
  // margin of a rectangle of that width (height) to the parent's new size.
  void FramesFollowWidth(int32_t parentWidth, int32_t width, std::initializer_list<TScriptFrameSet*> sets);
  void FramesFollowHeight(int32_t parentHeight, int32_t height, std::initializer_list<TScriptFrameSet*> sets);

  std::string name_;
  std::string scriptFile_;
  int32_t type_;
  TScriptObject* parent_ = nullptr;
  std::vector<scriptObjectEntry> children_;
  int32_t order_ = 0;
  bool enabled_ = true;
  bool visible_ = true;
  uint8_t displayId_ = 0;
  bool anchorLeft_ = true;
  bool anchorRight_ = false;
  bool anchorTop_ = true;
  bool anchorBottom_ = false;
  int32_t marginLeft_ = 0;
  int32_t marginRight_ = 0;
  int32_t marginTop_ = 0;
  int32_t marginBottom_ = 0;
  bool captureMouse_ = false;
  std::vector<TScriptObjectCamera*> cameras_;
};

// --- frames -------------------------------------------------------------------

// One frame: image files drawn on top of each other and an optional hit map.
// Models and the map are made when the owning object compiles.
struct TScriptFrame {
  std::string matFile;
  std::vector<std::string> imageFiles;
  int32_t width = 0;
  int32_t height = 0;
  int32_t shiftX = 0;
  int32_t shiftY = 0;
  matData mat;                      // loaded at compile time
  std::vector<modelHandle> models;  // one per image, owned (0 where an image failed)

  TScriptFrame() = default;
  ~TScriptFrame();
  TScriptFrame(TScriptFrame&& other) noexcept;
  TScriptFrame& operator=(TScriptFrame&& other) noexcept;
  TScriptFrame(const TScriptFrame&) = delete;
  TScriptFrame& operator=(const TScriptFrame&) = delete;

  bool Read(dataFileId file, int32_t version, int32_t frameIndex);
  // Loads the map and one model per image; true when every image gave one.
  bool Compile(int32_t displayId, uint8_t blend, uint8_t memory);
  // x, y relative to the frame set's left and top.
  bool HitTest(int32_t x, int32_t y) const;
  void SetSize(int32_t newWidth, int32_t newHeight);
  void SetPosition(int32_t x, int32_t y);
  void Shift(int32_t dx, int32_t dy);
  void Rotate(int32_t degrees);
  void TranslateX(int32_t dx);
  void TranslateY(int32_t dy);
  void SetColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
  void Render();
  void RenderAt(int32_t dx, int32_t dy);
};

// The frames of one object and the object's position.
struct TScriptFrameSet {
  uint8_t blend = 0;
  uint8_t memory = 0;
  std::vector<TScriptFrame> frames;
  int32_t left = 0;
  int32_t top = 0;
  int32_t firstLeft = 0;
  bool leftSet = false;
  int32_t firstTop = 0;
  bool topSet = false;
  int32_t width = 0;
  int32_t height = 0;

  // Where the models stand: LeftSet and TopSet change only the numbers, and
  // the models follow before they are next drawn, placed or hit (ModelsPlace).
  int32_t placedLeft = 0;
  int32_t placedTop = 0;

  int32_t Count() const { return static_cast<int32_t>(frames.size()); }
  void LeftSet(int32_t x);
  void TopSet(int32_t y);
  int32_t LeftGet() const { return left; }
  int32_t TopGet() const { return top; }
  int32_t FirstLeftGet() const { return firstLeft; }
  int32_t FirstTopGet() const { return firstTop; }
  int32_t WidthGet() const { return width; }
  int32_t HeightGet() const { return height; }
  void WidthSet(int32_t w) { width = w; }
  void HeightSet(int32_t h) { height = h; }

  // Compiles the frames in order until one fails (false); the current frame
  // number (from 1) gives the set's size. Without a display (no model
  // managers) nothing is built and the numbers alone are kept.
  bool Compile(int32_t displayId, int32_t currentFrame);
  // Moves the models by the change of left and top since they were placed.
  void ModelsPlace();
  // Frame numbers count from 1, frame indexes from 0; others are ignored.
  void SelectFrame(int32_t frameNumber);
  void FrameSize(int32_t frameNumber, int32_t newWidth, int32_t newHeight);
  void FramePosition(int32_t frameIndex, int32_t x, int32_t y);
  void SetColor(int32_t red, int32_t green, int32_t blue, int32_t alpha);
  void SetColorRGB(int32_t color);
  // 0xRRGGBB and an alpha.
  void SetColorAlpha(int32_t color, int32_t alpha);
  // Whether a frame number (from 1) is one of the set's.
  bool Has(int32_t frameNumber) const { return frameNumber >= 1 && frameNumber <= Count(); }
  void Shift(int32_t dx, int32_t dy);
  void Rotate(int32_t degrees);
  bool HitTest(int32_t x, int32_t y, int32_t frameNumber) const;
  void RenderFrame(int32_t frameIndex);
  void RenderFrameAt(int32_t frameIndex, int32_t dx, int32_t dy);
};
// Reads a frame-set record (blend from version 2, memory from 3, the frames)
// and appends its frames.
bool ScriptFileReadFrames(dataFileId file, int32_t version, TScriptFrameSet& frames);

// --- the fifteen classes ----------------------------------------------------
// Fields are the class's record; defaults are those at creation.

// What the button and the image share: a frame set shown one frame at a
// time, coloured, shifted and rotated as the fields say, kept at its anchors
// (fwkScriptObjectsFrames.cpp).
class TScriptObjectFramed : public TScriptObject {
 public:
  void AnchorsCapture(int32_t parentWidth, int32_t parentHeight) override;
  int32_t FrameGet() override { return frame; }
  void ParentHeightChanged(int32_t height) override;
  void ParentWidthChanged(int32_t width) override;

  int32_t rotation = 0;
  int32_t frame;
  int32_t color = 0xFFFFFF;
  int32_t alpha = 255;
  int32_t offsetX = 0;
  int32_t offsetY = 0;
  TScriptFrameSet frames;

 protected:
  TScriptObjectFramed(const std::string& name, const std::string& scriptFile, int32_t type, int32_t firstFrame);
  // Compiles the frames and gives them the object's look.
  bool FramesCompile();
};

class TScriptObjectButton : public TScriptObjectFramed {
 public:
  TScriptObjectButton(const std::string& name, const std::string& scriptFile);
  bool Read(dataFileId file, int32_t version) override;
  bool Animate() override;
  static const scriptAttributeTable<TScriptObjectButton>& Attributes();
  std::optional<TScriptParameter> AttributeGet(uint8_t id) override;
  void AttributeSet(uint8_t id, const TScriptParameter* value) override;
  bool Compile() override;
  void FrameSet(int32_t frameNumber) override;
  TScriptObject* ObjectAt(int32_t x, int32_t y) override;
  void Render() override;

  std::string fontFile;
  std::string text;
  int32_t textColor = 0;
  int32_t wrapWidth = 0;
  int32_t align = 0;
  int32_t fontId = 0;
  std::vector<std::string> wrappedLines;

 private:
  void Wrap();
};

class TScriptObjectColor : public TScriptObject {
 public:
  TScriptObjectColor(const std::string& name, const std::string& scriptFile);
  ~TScriptObjectColor() override;
  bool Read(dataFileId file, int32_t version) override;
  void AnchorsCapture(int32_t parentWidth, int32_t parentHeight) override;
  bool Animate() override;
  static const scriptAttributeTable<TScriptObjectColor>& Attributes();
  std::optional<TScriptParameter> AttributeGet(uint8_t id) override;
  void AttributeSet(uint8_t id, const TScriptParameter* value) override;
  bool Compile() override;
  TScriptObject* ObjectAt(int32_t x, int32_t y) override;
  void Render() override;
  void ParentHeightChanged(int32_t height) override;
  void ParentWidthChanged(int32_t width) override;

  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t color = 0xFFFFFF;
  int32_t alpha = 255;
  modelHandle model = 0;  // owned; made by Compile

 private:
  void Reshape();
  void Recolor();
  void MoveTo(int32_t newLeft, int32_t newTop);
};

class TScriptObjectDisplay : public TScriptObject {
 public:
  TScriptObjectDisplay(const std::string& name, const std::string& scriptFile);
  bool Read(dataFileId file, int32_t version) override;
  int32_t ViewModeGet() override { return viewMode; }
  void DisplaySizeGet(int32_t& w, int32_t& h, int32_t& mode) override;
  static const scriptAttributeTable<TScriptObjectDisplay>& Attributes();
  std::optional<TScriptParameter> AttributeGet(uint8_t id) override;
  void AttributeSet(uint8_t id, const TScriptParameter* value) override;
  void MousePositionGet(int32_t& windowX, int32_t& windowY, int32_t& x, int32_t& y) override;
  void MousePositionSet(int32_t x, int32_t y) override;
  void Render() override;

  int32_t width = 0;
  int32_t height = 0;
  int32_t viewMode = 0;  // 0 Fill, 1 Best Fit
};

// --- display geometry (pure; the display, camera and pointer use it) --------

enum scriptViewMode : int32_t { scriptViewFill = 0, scriptViewBestFit = 1 };

// A window rectangle in OpenGL order (x, y from the bottom left).
struct scriptViewRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
};
// Where a logical lw x lh surface lands on a w x h client: Fill covers the
// client, Best Fit is the largest centred rectangle of the same proportions.
// False (nothing mapped) for another mode, a logical side of 0 or a fitted
// side that rounds to 0 or less.
bool ScriptDisplayViewport(int32_t clientWidth, int32_t clientHeight, int32_t logicalWidth,
                           int32_t logicalHeight, int32_t viewMode, scriptViewRect& viewport);
// Window pixels to logical coordinates and back. An unmappable surface leaves
// a window point as it is (to logical) or gives false (to window).
void ScriptDisplayToLogical(int32_t clientWidth, int32_t clientHeight, int32_t logicalWidth,
                            int32_t logicalHeight, int32_t viewMode, int32_t windowX, int32_t windowY,
                            int32_t& x, int32_t& y);
bool ScriptDisplayToWindow(int32_t clientWidth, int32_t clientHeight, int32_t logicalWidth,
                           int32_t logicalHeight, int32_t viewMode, int32_t x, int32_t y, int32_t& windowX,
                           int32_t& windowY);
// The client size of display 1.
int32_t ScriptDisplayWidthGet();
int32_t ScriptDisplayHeightGet();
// The pointer of the active control set: its display and window position.
void ScriptMousePointerGet(int32_t& displayId, int32_t& windowX, int32_t& windowY);

class TScriptObjectImage : public TScriptObjectFramed {
 public:
  TScriptObjectImage(const std::string& name, const std::string& scriptFile);
  bool Read(dataFileId file, int32_t version) override;
  bool Animate() override;
  static const scriptAttributeTable<TScriptObjectImage>& Attributes();
  std::optional<TScriptParameter> AttributeGet(uint8_t id) override;
  void AttributeSet(uint8_t id, const TScriptParameter* value) override;
  bool Compile() override;
  void FrameSet(int32_t frameNumber) override;
  void Render() override;
};

class TScriptObjectLabel : public TScriptObject {
 public:
  TScriptObjectLabel(const std::string& name, const std::string& scriptFile);
  bool Read(dataFileId file, int32_t version) override;
  void AnchorsCapture(int32_t parentWidth, int32_t parentHeight) override;
  static const scriptAttributeTable<TScriptObjectLabel>& Attributes();
  std::optional<TScriptParameter> AttributeGet(uint8_t id) override;
  void AttributeSet(uint8_t id, const TScriptParameter* value) override;
  bool Compile() override;
  void Render() override;
  void ParentHeightChanged(int32_t height) override;
  void ParentWidthChanged(int32_t width) override;

  int32_t left = 0;
  int32_t top = 0;
  std::string fontFile;
  int32_t color = 0;
  int32_t alpha = 255;
  std::string text;
  int32_t wrapWidth = 0;
  int32_t wrapHeight = 0;
  int32_t wrapLineOffset = 0;
  int32_t firstLine = 1;
  int32_t align = 0;
  int32_t fontId = 0;
  std::vector<std::string> wrappedLines;
  bool wrapsInWidth = false;   // raised by AnchorsCapture, never lowered
  bool wrapsInHeight = false;

 private:
  void Wrap();
  // The height of the lines and the width of the widest (one line: the text).
  int32_t TextHeight() const;
  int32_t TextWidth() const;
};

class TScriptObjectList : public TScriptObject {
 public:
  TScriptObjectList(const std::string& name, const std::string& scriptFile);
  bool Read(dataFileId file, int32_t version) override;
  bool AttributeIsIndexedGet(uint8_t id) override;
  bool AttributeIsIndexedSet(uint8_t id) override;
  // Item texts, pictures and data: the indexed attributes of the table.
  std::optional<TScriptParameter> AttributeGetIndexed(uint8_t id, int32_t index) override;
  void AttributeSetIndexed(uint8_t id, int32_t index, const TScriptParameter* value) override;
  void AnchorsCapture(int32_t parentWidth, int32_t parentHeight) override;
  bool Animate() override;
  static const scriptAttributeTable<TScriptObjectList>& Attributes();
  std::optional<TScriptParameter> AttributeGet(uint8_t id) override;
  void AttributeSet(uint8_t id, const TScriptParameter* value) override;
  bool Compile() override;
  TScriptObject* ObjectAt(int32_t x, int32_t y) override;
  void Render() override;
  void ParentHeightChanged(int32_t height) override;
  void ParentWidthChanged(int32_t width) override;

  std::string kind = "VERTICAL";
  std::string fontFile;
  int32_t color = static_cast<int32_t>(0xFF000000u);
  int32_t colorSelected = static_cast<int32_t>(0xFF000000u);
  int32_t frame = 0;
  int32_t frameSelected = 0;
  int32_t frameMouseOver = 0;
  int32_t frameColor = -1;
  int32_t srcImagesColor = -1;
  int32_t cellCount = 0;
  int32_t textOffsetX = 5;
  int32_t textOffsetY = 0;
  int32_t textWidth = 0;
  uint8_t textMode = 0;
  std::vector<TScriptParameter> itemTexts;
  std::vector<TScriptParameter> itemPictures;
  std::vector<TScriptParameter> itemData;
  int32_t firstVisible = 0;
  int32_t selected = 0;
  int32_t itemUnderMouse = -1;
  std::string regionName;
  std::string matFile;
  TScriptFrameSet cells;
  TScriptFrameSet pictures;

  // Used by the engine's mouse handling, in the list's own coordinates.
  int32_t ItemAtPoint(int32_t x, int32_t y);
  void SelectedSet(int32_t index);
  std::string MatRegionAtPoint(int32_t x, int32_t y);
  void RegionNameSet(const std::string& name);

  int32_t fontId = 0;
  matData mat;  // the hot-spot map, loaded at compile time

  // Cell and list sizes (the cell frame set's current frame).
  int32_t CellWidth() const { return cells.width; }
  int32_t CellHeight() const { return cells.height; }
  int32_t ListWidth() const;
  int32_t ListHeight() const;
  int32_t ItemCount() const;
 private:
  void FrameWrite(int32_t frameNumber);
  void LookFrameWrite(int32_t& field, int32_t frameNumber, const char* attribute);
  // The item arrays: 0 texts, 1 pictures, 2 data.
  std::vector<TScriptParameter>& Items(int32_t which);
  TScriptParameter ItemGet(int32_t which, int32_t index);
  void ItemSet(int32_t which, int32_t index, const TScriptParameter& value);
  void ItemDelete(int32_t index);
  void ItemInsert(int32_t index);
};

class TScriptObjectPointer : public TScriptObject {
 public:
  TScriptObjectPointer(const std::string& name, const std::string& scriptFile);
  bool Read(dataFileId file, int32_t version) override;

  int32_t frame = 1;
  bool fadeOnIdle = false;
  int32_t fadeDelay = 2000;
  int32_t fadeDuration = 1000;
  int32_t clickX = 0;
  int32_t clickY = 0;
  TScriptFrameSet frames;

  // Moves the pointer to a window position (the engine's mouse step).
  void MoveTo(int32_t windowX, int32_t windowY);

  static const scriptAttributeTable<TScriptObjectPointer>& Attributes();
  std::optional<TScriptParameter> AttributeGet(uint8_t id) override;
  void AttributeSet(uint8_t id, const TScriptParameter* value) override;
  bool Compile() override;
  int32_t FrameGet() override { return frame; }
  void Render() override;

  // Idle fade state: the last logical mouse position, when it last moved (the
  // current state's clock) and the alpha the frames carry.
  int32_t lastMouseX = 0;
  int32_t lastMouseY = 0;
  uint32_t lastMoveTime = 0;
  uint8_t currentAlpha = 255;

 private:
  void Fade();
  void Opaque();
  int32_t MouseLogical(bool x);
  void MouseLogicalSet(bool x, int32_t value);
  void ClickSet(int32_t& field, const TScriptParameter& value);
};

// The idle fade's alpha, elapsed ms after the last move: 255 until the delay
// has passed, then falling to 0 over the duration. A duration of 0 or less
// means no fade (255).
uint8_t ScriptPointerFadeAlpha(int64_t elapsed, int32_t fadeDelay, int32_t fadeDuration);

class TScriptObjectSlider : public TScriptObject {
 public:
  TScriptObjectSlider(const std::string& name, const std::string& scriptFile);
  bool Read(dataFileId file, int32_t version) override;
  void AnchorsCapture(int32_t parentWidth, int32_t parentHeight) override;
  static const scriptAttributeTable<TScriptObjectSlider>& Attributes();
  std::optional<TScriptParameter> AttributeGet(uint8_t id) override;
  void AttributeSet(uint8_t id, const TScriptParameter* value) override;
  bool Compile() override;
  TScriptObject* ObjectAt(int32_t x, int32_t y) override;
  void Render() override;
  void ParentHeightChanged(int32_t height) override;
  void ParentWidthChanged(int32_t width) override;

  int32_t frameRange = -1;
  int32_t frameRangeCap1 = -1;
  int32_t frameRangeCap2 = -1;
  int32_t frameSlider = -1;
  int32_t frameSliderCap1 = -1;
  int32_t frameSliderCap2 = -1;
  int32_t minValue = 0;
  int32_t maxValue = 0;
  int32_t value = 0;
  int32_t sliderType = 1;
  int32_t pageType = 0;
  int32_t pageSize = 0;
  int32_t rangeSize = 0;
  int32_t sliderSize = 0;
  TScriptFrameSet range;
  TScriptFrameSet slider;
  int32_t thumbOffset = 0;
  int32_t dragPosition = 0;
  bool thumbGrabbed = false;

  // Used by the engine's mouse handling, in the slider's own coordinates.
  bool ThumbGrabbed() const;
  int32_t ThumbOffsetGet() const;
  void DragAnchorSet(int32_t offset);
  // True when the value changed.
  bool Drag(int32_t x, int32_t y, int32_t lastX, int32_t lastY);
  void TrackClick(int32_t x, int32_t y);

  // Types 0 and 2 run left to right; every other type top to bottom.
  bool Horizontal() const { return sliderType == 0 || sliderType == 2; }
  // Track length minus thumb length along the slider.
  int32_t Travel() const;

 private:
  void ThumbPlace();                 // from the value
  void ThumbPut(int32_t offset);     // at an offset
  void FramesSelect();
  void RangeStretch();
  void SliderStretch();
  void FrameWrite(int32_t& field, const TScriptFrameSet& set, int32_t frameNumber, const char* what);
  void MinimumSet(int32_t v);
  void MaximumSet(int32_t v);
  void ValueSet(int32_t v);
};

class TScriptObjectMat : public TScriptObject {
 public:
  TScriptObjectMat(const std::string& name, const std::string& scriptFile);
  bool Read(dataFileId file, int32_t version) override;

  int32_t left = 0;
  int32_t top = 0;
  std::string fileName;
  int32_t region = -1;

  // The name of the map entry at (x, y) in the map's own coordinates (left
  // and top not subtracted); "" outside the map or beyond its entries. Used
  // by the built-in routine SysMatRegionAt.
  std::string RegionNameAt(int32_t x, int32_t y);

  matData map;  // loaded by Compile and by a file-name write

  static const scriptAttributeTable<TScriptObjectMat>& Attributes();
  std::optional<TScriptParameter> AttributeGet(uint8_t id) override;
  void AttributeSet(uint8_t id, const TScriptParameter* value) override;
  bool Compile() override;
  TScriptObject* ObjectAt(int32_t x, int32_t y) override;
  void EventNameGet(std::string& name) override;
};

// Render procedures and application-object callbacks (see fwkScript.h).
using scriptAppRenderProcedure = void (*)(uint8_t displayId, const std::string& objectName);
using scriptAppObjInObjectFunction = bool (*)(const std::string& objectName, int32_t x, int32_t y);
using scriptAppObjRenderProcedure = void (*)(const std::string& objectName);

class TScriptObjectRender : public TScriptObject {
 public:
  TScriptObjectRender(const std::string& name, const std::string& scriptFile);
  bool Read(dataFileId file, int32_t version) override;

  std::string appRoutineName;
  scriptAppRenderProcedure procedure = nullptr;

  void Render() override;
};

struct scriptTriangle {
  float values[12] = {};  // x1 y1 u1 v1 x2 y2 u2 v2 x3 y3 u3 v3
};
// Empties the array, reads an i32 count and that many triangles; a count of 0
// or less reads none and succeeds.
bool ScriptFileReadTrianglesData(dataFileId file, std::vector<scriptTriangle>& triangles);

class TScriptObjectAnimatedTexture : public TScriptObject {
 public:
  TScriptObjectAnimatedTexture(const std::string& name, const std::string& scriptFile);
  bool Read(dataFileId file, int32_t version) override;

  int32_t left = 0;
  int32_t top = 0;
  int32_t alpha = 255;
  std::string textureFile;
  uint8_t blend = 1;
  int32_t uvelocity = 0;
  int32_t vvelocity = 0;
  int32_t uScale = 100;
  int32_t vScale = 100;
  std::vector<scriptTriangle> triangles;

  ~TScriptObjectAnimatedTexture() override;
  bool Animate() override;
  static const scriptAttributeTable<TScriptObjectAnimatedTexture>& Attributes();
  std::optional<TScriptParameter> AttributeGet(uint8_t id) override;
  void AttributeSet(uint8_t id, const TScriptParameter* value) override;
  bool Compile() override;
  void Render() override;

  modelHandle model = 0;    // owned; made by Compile
  int32_t texture = -1;     // owned handle; -1 until compiled
  int32_t textureWidth = 0;
  int32_t textureHeight = 0;

 private:
  int32_t Offset(bool u);
  void Shift(bool u, int32_t texels);
  void ScaleSet(bool u, int32_t value);
};

class TScriptObjectAppObj : public TScriptObject {
 public:
  TScriptObjectAppObj(const std::string& name, const std::string& scriptFile);
  bool Read(dataFileId file, int32_t version) override;

  std::string scriptAnimate;
  std::string scriptInObject;
  std::string scriptRender;
  scriptAppObjRenderProcedure animateRoutine = nullptr;
  scriptAppObjInObjectFunction inObjectRoutine = nullptr;
  scriptAppObjRenderProcedure renderRoutine = nullptr;

  bool Animate() override;
  static const scriptAttributeTable<TScriptObjectAppObj>& Attributes();
  std::optional<TScriptParameter> AttributeGet(uint8_t id) override;
  void AttributeSet(uint8_t id, const TScriptParameter* value) override;
  TScriptObject* ObjectAt(int32_t x, int32_t y) override;
  void Render() override;
};

class TScriptObjectCamera : public TScriptObject {
 public:
  TScriptObjectCamera(const std::string& name, const std::string& scriptFile);
  bool Read(dataFileId file, int32_t version) override;
  int32_t WidthGet() override { return viewWidth; }
  int32_t HeightGet() override { return viewHeight; }
  void AnchorsCapture(int32_t parentWidth, int32_t parentHeight) override;
  static const scriptAttributeTable<TScriptObjectCamera>& Attributes();
  std::optional<TScriptParameter> AttributeGet(uint8_t id) override;
  void AttributeSet(uint8_t id, const TScriptParameter* value) override;
  TScriptObject* ObjectAt(int32_t x, int32_t y) override;
  TScriptObject* ObjectAtAny(int32_t x, int32_t y) override;
  void PointToLocal(int32_t x, int32_t y, int32_t& localX, int32_t& localY) override;
  void Render() override;
  void ParentHeightChanged(int32_t height) override;
  void ParentWidthChanged(int32_t width) override;
  // A point of the parent's coordinates in those of the objects shown.
  void MapPoint(int32_t x, int32_t y, int32_t& localX, int32_t& localY) const;
  // The window rectangle the view draws into inside the display's viewport;
  // false when it is clipped away.
  bool ScreenRect(const scriptViewRect& viewport, int32_t clientWidth, int32_t clientHeight,
                  int32_t logicalWidth, int32_t logicalHeight, int32_t viewMode, scriptViewRect& rect) const;

  std::string ObjectNameGet(int32_t index) const;
  bool CameraChildAdd(TScriptObject* object);
  void ViewSort();
  // The first view entry of the object takes the new order; the view is sorted.
  void ViewOrderChanged(TScriptObject* object, int32_t order);
  const std::vector<scriptObjectEntry>& View() const { return view_; }

  int32_t viewLeft = 0;
  int32_t viewTop = 0;
  int32_t viewWidth = 0;
  int32_t viewHeight = 0;
  int32_t cameraX = 0;
  int32_t cameraY = 0;
  int32_t zoomPct = 100;
  std::vector<std::string> viewNames;

 private:
  std::vector<scriptObjectEntry> view_;
};

class TScriptObjectScene : public TScriptObject {
 public:
  TScriptObjectScene(const std::string& name, const std::string& scriptFile);
  bool Read(dataFileId file, int32_t version) override;

  float x = 0;
  float y = 0;
  float z = 0;
  std::string matFile;
  std::vector<std::string> modelNames;
  bool scriptFlag = false;
  matData map;  // loaded by Compile

  static const scriptAttributeTable<TScriptObjectScene>& Attributes();
  std::optional<TScriptParameter> AttributeGet(uint8_t id) override;
  void AttributeSet(uint8_t id, const TScriptParameter* value) override;
  bool Compile() override;
  TScriptObject* ObjectAt(int32_t x, int32_t y) override;
  void Render() override;
};

class TScriptObjectModel : public TScriptObject {
 public:
  TScriptObjectModel(const std::string& name, const std::string& scriptFile);
  bool Read(dataFileId file, int32_t version) override;

  float x = 0;
  float y = 0;
  float z = 0;
  int32_t pitch = 0;
  int32_t yaw = 0;
  int32_t roll = 0;
  std::string modelFile;

  static const scriptAttributeTable<TScriptObjectModel>& Attributes();
  std::optional<TScriptParameter> AttributeGet(uint8_t id) override;
  void AttributeSet(uint8_t id, const TScriptParameter* value) override;
};

// A new object of the given type (0 to 14), or none for another type.
std::unique_ptr<TScriptObject> ScriptObjectCreate(int32_t type, const std::string& name,
                                                  const std::string& scriptFile);
