// Buttons, colours, images, labels, lists and sliders without a display:
// attribute tables, clamping messages, list and slider logic, hit tests and
// anchors. Frame sizes come from FrameSize on frames without images.
#include "scriptTestFixture.h"

namespace {

// Drives each control class directly through its numbered attributes and compares returned values,
// public fields and the messages collected by Errors(). Most tests build an object, give its
// frames sizes, write attributes through Write and then call hit, click, drag or anchor methods.
// Order matters in these sequences: frame sizes and limits come before the value that depends on
// them, and AnchorsCapture comes before the parent's size changes. Two tests build a whole page
// with VmcWriter instead, because they check what loading and camera membership do to an object.
class ScriptControls : public ScriptFixture {};

// A frame set of image-less frames of the given sizes.
void SizedFrames(TScriptFrameSet& set, const std::vector<std::pair<int32_t, int32_t>>& sizes) {
  // A frame has to exist before it can be sized, so each one is appended first. FrameSize counts
  // frames from 1, hence the i + 1.
  for (size_t i = 0; i < sizes.size(); ++i) {
    set.frames.emplace_back();
    set.FrameSize(static_cast<int32_t>(i) + 1, sizes[i].first, sizes[i].second);
  }
}

// The prefix keeps the value's kind in the comparison, so an integer 1 and a text "1" do not pass
// for each other. Kinds other than string and boolean get "i:", and an id without a value gives
// "none".
std::string Read(TScriptObject& o, uint8_t id) {
  auto p = o.AttributeGet(id);
  if (!p) return "none";
  return (p->Kind() == scriptValueString ? "s:" : p->Kind() == scriptValueBoolean ? "b:" : "i:") + p->AsString();
}

// Hands AttributeSet the address of the argument. A temporary such as I(2) lives until the call
// ends, which is long enough for the write itself.
void Write(TScriptObject& o, uint8_t id, const TScriptParameter& value) { o.AttributeSet(id, &value); }
TScriptParameter I(int32_t v) { return TScriptParameter::CreateInteger(v); }
TScriptParameter B(bool v) { return TScriptParameter::CreateBoolean(v); }
TScriptParameter S(const std::string& v) { return TScriptParameter::CreateString(v); }

// One write followed by one read of the same class.
struct attributeCase {
  int32_t type;
  // Written and read ids are kept apart because the two tables number the same attribute
  // differently: a button's text is written as 5 and read as 8.
  uint8_t writeId;
  TScriptParameter value;
  uint8_t readId;
  // In the tagged form that Read returns, such as "i:12" or "s:Play".
  std::string expected;
};

// Attributes that can only be read, such as frame sizes and item counts, are covered by pairing
// their read id with a write that sets up the state or does not disturb it.
TEST_F(ScriptControls, EveryWrittenAttributeReadsBack) {
  // Several rows expect something other than what was written. An image's attribute 5 keeps the
  // low byte, so 0x180 reads as 128; a list's negative attributes 4 and 7 become 0; the list kind
  // is upper-cased, with "diagonal" turned into VERTICAL; a slider's attribute 9 takes 7 as 0; and
  // a slider whose limits were not set reads value 1 back as 0.
  const attributeCase cases[] = {
      {scriptObjectButton, 0, I(12), 0, "i:12"},        {scriptObjectButton, 1, I(-4), 1, "i:-4"},
      {scriptObjectButton, 2, I(2), 2, "i:2"},          {scriptObjectButton, 3, B(false), 3, "b:false"},
      {scriptObjectButton, 4, B(false), 4, "b:false"},  {scriptObjectButton, 5, S("Play"), 8, "s:Play"},
      {scriptObjectButton, 6, I(0x123456), 9, "i:1193046"}, {scriptObjectButton, 7, I(80), 10, "i:80"},
      {scriptObjectButton, 8, I(0xFF0000), 12, "i:16711680"}, {scriptObjectButton, 9, I(128), 13, "i:128"},
      {scriptObjectButton, 10, I(45), 14, "i:45"},      {scriptObjectButton, 11, I(3), 15, "i:3"},
      {scriptObjectButton, 12, I(-3), 16, "i:-3"},      {scriptObjectButton, 0, I(7), 6, "i:7"},
      {scriptObjectButton, 1, I(9), 7, "i:9"},          {scriptObjectButton, 0, I(1), 11, "i:30"},
      {scriptObjectButton, 0, I(1), 5, "i:20"},
      {scriptObjectColor, 0, I(5), 0, "i:5"},           {scriptObjectColor, 1, I(6), 1, "i:6"},
      {scriptObjectColor, 2, I(0xABCDEF), 2, "i:11259375"}, {scriptObjectColor, 3, I(0x1FF), 3, "i:255"},
      {scriptObjectColor, 4, B(false), 4, "b:false"},   {scriptObjectColor, 5, B(false), 5, "b:false"},
      {scriptObjectColor, 6, I(70), 6, "i:70"},         {scriptObjectColor, 7, I(80), 7, "i:80"},
      {scriptObjectImage, 0, I(5), 0, "i:5"},           {scriptObjectImage, 1, I(6), 1, "i:6"},
      {scriptObjectImage, 2, I(90), 2, "i:90"},         {scriptObjectImage, 3, I(2), 3, "i:2"},
      {scriptObjectImage, 4, B(false), 4, "b:false"},   {scriptObjectImage, 5, I(0x180), 5, "i:128"},
      {scriptObjectImage, 6, I(0x00FF00), 9, "i:65280"}, {scriptObjectImage, 7, I(4), 10, "i:4"},
      {scriptObjectImage, 8, I(-4), 11, "i:-4"},        {scriptObjectImage, 3, I(2), 6, "i:30"},
      {scriptObjectImage, 3, I(2), 7, "i:20"},          {scriptObjectImage, 0, I(0), 8, "i:2"},
      {scriptObjectLabel, 0, I(5), 0, "i:5"},           {scriptObjectLabel, 1, I(6), 1, "i:6"},
      {scriptObjectLabel, 2, I(0x112233), 2, "i:1122867"}, {scriptObjectLabel, 3, S("Hello"), 3, "s:Hello"},
      {scriptObjectLabel, 4, B(false), 4, "b:false"},   {scriptObjectLabel, 5, I(100), 5, "i:100"},
      {scriptObjectLabel, 6, I(4), 6, "i:4"},           {scriptObjectLabel, 7, I(128), 7, "i:128"},
      {scriptObjectLabel, 8, I(60), 8, "i:60"},         {scriptObjectLabel, 9, I(2), 9, "i:2"},
      {scriptObjectLabel, 3, S("x"), 10, "i:0"},
      {scriptObjectList, 0, I(5), 0, "i:5"},            {scriptObjectList, 1, I(6), 1, "i:6"},
      {scriptObjectList, 2, I(0xFF), 2, "i:255"},       {scriptObjectList, 3, I(2), 3, "i:2"},
      {scriptObjectList, 4, I(-3), 4, "i:0"},           {scriptObjectList, 6, I(9), 6, "i:9"},
      {scriptObjectList, 7, I(-1), 7, "i:0"},           {scriptObjectList, 8, B(false), 8, "b:false"},
      {scriptObjectList, 9, B(false), 9, "b:false"},    {scriptObjectList, 10, I(7), 14, "i:7"},
      {scriptObjectList, 11, S("horizontal"), 15, "s:HORIZONTAL"}, {scriptObjectList, 11, S("diagonal"), 15, "s:VERTICAL"},
      {scriptObjectList, 12, I(8), 17, "i:8"},          {scriptObjectList, 13, I(9), 18, "i:9"},
      {scriptObjectList, 14, I(10), 19, "i:10"},        {scriptObjectList, 17, I(3), 22, "i:3"},
      {scriptObjectList, 18, I(0), 10, "i:0"},          {scriptObjectList, 19, I(2), 11, "i:2"},
      {scriptObjectList, 20, I(0x808080), 23, "i:8421504"}, {scriptObjectList, 23, I(0x10), 25, "i:16"},
      {scriptObjectList, 3, I(2), 12, "i:20"},          {scriptObjectList, 3, I(2), 13, "i:30"},
      {scriptObjectList, 0, I(0), 16, "s:"},            {scriptObjectList, 0, I(0), 26, "i:-1"},
      {scriptObjectList, 0, I(0), 24, "i:0"},
      {scriptObjectSlider, 0, I(5), 0, "i:5"},          {scriptObjectSlider, 1, I(6), 1, "i:6"},
      {scriptObjectSlider, 2, I(2), 2, "i:2"},          {scriptObjectSlider, 3, I(2), 3, "i:2"},
      {scriptObjectSlider, 4, I(-5), 4, "i:-5"},        {scriptObjectSlider, 5, I(50), 5, "i:50"},
      {scriptObjectSlider, 6, I(1), 6, "i:0"},          {scriptObjectSlider, 7, B(false), 7, "b:false"},
      {scriptObjectSlider, 8, B(false), 8, "b:false"},  {scriptObjectSlider, 9, I(7), 10, "i:0"},
      {scriptObjectSlider, 9, I(1), 10, "i:1"},         {scriptObjectSlider, 10, I(15), 11, "i:15"},
      {scriptObjectSlider, 11, I(2), 12, "i:2"},        {scriptObjectSlider, 12, I(2), 13, "i:2"},
      {scriptObjectSlider, 13, I(2), 14, "i:2"},        {scriptObjectSlider, 14, I(2), 15, "i:2"},
      {scriptObjectSlider, 15, I(300), 16, "i:300"},    {scriptObjectSlider, 16, I(30), 17, "i:30"},
      {scriptObjectSlider, 2, I(2), 9, "i:20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " write " + std::to_string(c.writeId) + " read " +
                 std::to_string(c.readId));
    // A new object for every row, so no row depends on what an earlier one wrote.
    auto object = ScriptObjectCreate(c.type, "obj", "page.vmc");
    // Two image-less frames of 10 x 10 and 30 x 20 wherever the class has frames.
    for (TScriptFrameSet* set : std::vector<TScriptFrameSet*>{
             c.type == scriptObjectButton ? &static_cast<TScriptObjectButton*>(object.get())->frames : nullptr,
             c.type == scriptObjectImage ? &static_cast<TScriptObjectImage*>(object.get())->frames : nullptr,
             c.type == scriptObjectList ? &static_cast<TScriptObjectList*>(object.get())->cells : nullptr,
             c.type == scriptObjectSlider ? &static_cast<TScriptObjectSlider*>(object.get())->range : nullptr,
             c.type == scriptObjectSlider ? &static_cast<TScriptObjectSlider*>(object.get())->slider : nullptr})
      if (set) SizedFrames(*set, {{10, 10}, {30, 20}});
    // Reads 5 and 11 give the height and width of the current frame, but these rows write the
    // position. Frame 2 is therefore selected first, which makes the expected results 20 and 30.
    // The image, list and slider rows select frame 2 through their own write.
    if (c.type == scriptObjectButton && c.writeId == 0 && (c.readId == 11 || c.readId == 5)) Write(*object, 2, I(2));
    Write(*object, c.writeId, c.value);
    EXPECT_EQ(Read(*object, c.readId), c.expected);
  }
}

// Id 200 belongs to none of these classes, while 251 and 255 are answered by all of them. 251
// starts out true and 255 stores an integer.
TEST_F(ScriptControls, UnknownIdsReadAsNothingAndCommonIdsComeFirst) {
  for (int32_t type : {scriptObjectButton, scriptObjectColor, scriptObjectImage, scriptObjectLabel, scriptObjectList,
                       scriptObjectSlider}) {
    SCOPED_TRACE(type);
    auto object = ScriptObjectCreate(type, "obj", "page.vmc");
    EXPECT_EQ(Read(*object, 200), "none");
    EXPECT_EQ(Read(*object, 251), "b:true");
    Write(*object, 255, I(4));
    EXPECT_EQ(Read(*object, 255), "i:4");
    object->AttributeSet(0, nullptr);  // no parameter: nothing happens
  }
  TScriptObjectList list("l", "page.vmc");
  EXPECT_EQ(Read(list, 5), "none");  // item texts are indexed only
  EXPECT_TRUE(Errors().empty());
}

// Each rejected write adds one message, and the whole list is compared at the end, so the order of
// the writes below is part of the test.
TEST_F(ScriptControls, InvalidFramesAndModesAreClampedWithTheirMessages) {
  TScriptObjectButton button("ok", "menu.vmc");
  TScriptObjectImage image("pic", "menu.vmc");
  TScriptObjectList list("items", "menu.vmc");
  TScriptObjectSlider slider("vol", "menu.vmc");
  SizedFrames(button.frames, {{10, 10}, {30, 20}});
  SizedFrames(image.frames, {{10, 10}});
  SizedFrames(list.cells, {{10, 10}});
  SizedFrames(slider.range, {{10, 10}});
  SizedFrames(slider.slider, {{5, 5}});
  Write(button, 2, I(2));
  // The button has two frames, so 2 was accepted without a message and 3 falls back to frame 1.
  Write(button, 2, I(3));
  EXPECT_EQ(button.frame, 1);
  EXPECT_EQ(button.frames.width, 10);  // frame 1 is shown
  // Calling FrameSet directly reports the same text as the attribute write, which is why the
  // button's message is expected twice.
  button.FrameSet(0);
  Write(image, 3, I(0));
  Write(list, 3, I(5));
  // An invalid text mode is handled differently from a frame number: the write is dropped and the
  // mode stays at 0 instead of being clamped.
  Write(list, 17, I(5));
  Write(list, 18, I(2));
  Write(list, 19, I(-1));
  Write(list, 18, I(1));  // 0 to the count are taken
  EXPECT_EQ(list.frameSelected, 1);
  EXPECT_EQ(list.textMode, 0);
  // Both slider frame sets hold a single frame, so 2 and 9 are above the range and 0 is below it.
  // The base frames do not accept 0, unlike a list's frameSelected.
  Write(slider, 2, I(2));
  Write(slider, 3, I(0));
  Write(slider, 11, I(9));
  Write(slider, 12, I(9));
  Write(slider, 13, I(9));
  Write(slider, 14, I(9));
  const std::string clamp = "  Clamping to first frame.";
  // Object names appear in upper case although they were given in lower case. The slider messages
  // and some of the list's name no object at all.
  EXPECT_EQ(Errors(),
            (std::vector<std::string>{
                "TScriptObjectButton.AttributeSet - Script \"menu.vmc\" attempted to set invalid frame number.  "
                "Clamping to first frame on object \"OK\".",
                "TScriptObjectButton.AttributeSet - Script \"menu.vmc\" attempted to set invalid frame number.  "
                "Clamping to first frame on object \"OK\".",
                "TScriptObjectImage.AttributeSet - Script attempted to set invalid frame number.  Clamping to first "
                "frame on object \"PIC\".",
                "TScriptObjectList.AttributeSet - Script attempted to set invalid frame number.  Clamping to first "
                "frame on object \"ITEMS\".",
                "TScriptObjectList.AttributeSet - Invalid text mode 5 ignored on list.",
                "TScriptObjectList.AttributeSet - Script attempted to set invalid frameSelected number." + clamp,
                "TScriptObjectList.AttributeSet - Script attempted to set invalid frameMouseOver number." + clamp,
                "TScriptObjectSlider.AttributeSet - Script attempted to set invalid frame range number." + clamp,
                "TScriptObjectSlider.AttributeSet - Script attempted to set invalid frame slider number." + clamp,
                "TScriptObjectSlider.AttributeSet - Script attempted to set invalid frame range cap 1 number." + clamp,
                "TScriptObjectSlider.AttributeSet - Script attempted to set invalid frame range cap 2 number." + clamp,
                "TScriptObjectSlider.AttributeSet - Script attempted to set invalid frame slider cap 1 number." + clamp,
                "TScriptObjectSlider.AttributeSet - Script attempted to set invalid frame slider cap 2 number." + clamp,
            }));
}

// --- lists ---------------------------------------------------------------------------

struct listFixture {
  TScriptObjectList list{"items", "page.vmc"};
  // Sets the fields directly, past the attribute checks, so kind has to be given in upper case
  // already. With one frame selected, the list covers cells times the cell's height or width,
  // depending on kind.
  listFixture(const std::string& kind, int32_t cellWidth, int32_t cellHeight, int32_t cells) {
    list.kind = kind;
    SizedFrames(list.cells, {{cellWidth, cellHeight}});
    list.frame = 1;
    list.cellCount = cells;
  }
};

TEST_F(ScriptControls, ListHitsAndItemsAtPoints) {
  struct pointCase {
    const char* kind;
    int32_t cellWidth, cellHeight, firstVisible, x, y;
    bool hit;
    // The expected item index, counted from the start of the list and not from the first visible
    // cell; -1 on a miss.
    int32_t item;
  };
  // The list stands at (100, 50). In the first row y 135 is 85 below the top, 85 / 40 gives cell
  // 2, and firstVisible 3 makes that item 5. In the horizontal row 130 / 60 is also cell 2, and
  // firstVisible 1 makes it item 3. Right and bottom edges are exclusive: five cells of 60 end
  // before x 400.
  const pointCase cases[] = {
      {"VERTICAL", 200, 40, 3, 150, 135, true, 5},    // cell 2 shows item 5
      {"VERTICAL", 200, 40, 0, 100, 50, true, 0},     // the first pixel
      {"VERTICAL", 200, 40, 0, 299, 249, true, 4},    // the last pixel of cell 4
      {"VERTICAL", 200, 40, 0, 300, 100, false, -1},  // right of the column
      {"VERTICAL", 200, 40, 0, 150, 250, false, -1},  // below the fifth cell
      {"HORIZONTAL", 60, 30, 1, 100 + 130, 60, true, 3},
      {"HORIZONTAL", 60, 30, 0, 100 + 300, 60, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
    listFixture f(c.kind, c.cellWidth, c.cellHeight, 5);
    Write(f.list, 0, I(100));
    Write(f.list, 1, I(50));
    f.list.firstVisible = c.firstVisible;
    // ObjectAt also records the hovered item as a side effect, so it has to run before
    // itemUnderMouse is checked.
    EXPECT_EQ(f.list.ObjectAt(c.x, c.y) == &f.list, c.hit);
    EXPECT_EQ(f.list.itemUnderMouse, c.item);
    if (c.hit) {
      EXPECT_EQ(f.list.ItemAtPoint(c.x, c.y), c.item);
    }
  }
  // Hidden, disabled or frameless lists are not hit, and forget the hover.
  listFixture f("VERTICAL", 200, 40, 5);
  // A leftover hover is planted so that the reset can be seen. The point (10, 10) lies inside the
  // first cell, so only the switched-off attribute 9 can cause the miss.
  f.list.itemUnderMouse = 2;
  Write(f.list, 9, B(false));
  EXPECT_EQ(f.list.ObjectAt(10, 10), nullptr);
  EXPECT_EQ(f.list.itemUnderMouse, -1);
}

// The cell under a point is found by dividing by the cell's side, so a side of 0 has to be caught
// first. Both kinds are tried because each divides along its own axis.
TEST_F(ScriptControls, ListCellSidesOfZeroGiveNoItemAndNoRegion) {
  for (const char* kind : {"VERTICAL", "HORIZONTAL"}) {
    SCOPED_TRACE(kind);
    listFixture f(kind, 0, 0, 5);
    // With a mat file named, the empty region below comes from the cell size and not from a
    // missing file name.
    f.list.matFile = "cells.mat";
    EXPECT_EQ(f.list.ItemAtPoint(10, 10), -1);
    EXPECT_EQ(f.list.MatRegionAtPoint(10, 10), "");
  }
  listFixture f("VERTICAL", 10, 10, 5);
  EXPECT_EQ(f.list.MatRegionAtPoint(3, 3), "");  // no mat file
  // The list has no items, yet 7 is stored as it is: SelectedSet does not check the index against
  // the item count.
  f.list.SelectedSet(7);
  f.list.RegionNameSet("HANDLE");
  EXPECT_EQ(Read(f.list, 6), "i:7");
  EXPECT_EQ(Read(f.list, 16), "s:HANDLE");
}

// Texts, pictures and data are separate arrays that may differ in length. Indexed writes 5, 15 and
// 16 fill them, plain writes 22 and 21 insert and delete an item, and read 24 gives the count.
TEST_F(ScriptControls, ListItemsGrowInsertAndDelete) {
  TScriptObjectList list("items", "page.vmc");
  auto setIndexed = [&](uint8_t id, int32_t index, const TScriptParameter& v) { list.AttributeSetIndexed(id, index, &v); };
  // Writing item 10 of an empty list grows it to 11 entries; the ones skipped over hold empty
  // text.
  setIndexed(5, 10, S("ten"));
  EXPECT_EQ(list.itemTexts.size(), 11u);
  EXPECT_EQ(list.AttributeGetIndexed(5, 3)->AsString(), "");
  EXPECT_EQ(list.AttributeGetIndexed(5, 10)->AsString(), "ten");
  EXPECT_EQ(Read(list, 24), "i:11");
  setIndexed(5, -1, S("never"));
  EXPECT_EQ(list.itemTexts.size(), 11u);

  TScriptObjectList other("other", "page.vmc");
  for (int32_t i = 0; i < 4; ++i) {
    TScriptParameter t = S("t" + std::to_string(i)), p = I(i);
    other.AttributeSetIndexed(5, i, &t);
    other.AttributeSetIndexed(15, i, &p);
    // Only two data entries are written against four texts and pictures, to show how inserting and
    // deleting treat a shorter array.
    if (i < 2) other.AttributeSetIndexed(16, i, &p);
  }
  // Inserts at index 2. Texts and pictures grow from 4 to 5 and the old "t2" moves to index 3,
  // with an empty text and picture -1 in the gap. The data array ends before index 2 and keeps its
  // 2 entries.
  Write(other, 22, I(2));
  EXPECT_EQ(other.itemTexts.size(), 5u);
  EXPECT_EQ(other.itemPictures.size(), 5u);
  EXPECT_EQ(other.itemData.size(), 2u);
  EXPECT_EQ(other.AttributeGetIndexed(5, 2)->AsString(), "");
  EXPECT_EQ(other.AttributeGetIndexed(20, 2)->AsInteger(), -1);
  EXPECT_EQ(other.AttributeGetIndexed(5, 3)->AsString(), "t2");
  // Deletes item 1, so the empty text inserted before moves down from index 2 to 1. The data array
  // does reach index 1 and shrinks to one entry.
  Write(other, 21, I(1));
  EXPECT_EQ(other.itemTexts.size(), 4u);
  EXPECT_EQ(other.itemData.size(), 1u);
  EXPECT_EQ(other.AttributeGetIndexed(5, 1)->AsString(), "");
  EXPECT_EQ(other.AttributeGetIndexed(21, 5)->AsString(), "");  // outside: empty text
  // Inserting or deleting at a negative index changes nothing.
  Write(other, 22, I(-1));
  Write(other, 21, I(-1));
  EXPECT_EQ(other.itemTexts.size(), 4u);
  EXPECT_EQ(Read(other, 24), "i:4");
}

TEST_F(ScriptControls, AnIndexedWriteBeyondTheItemLimitIsRefused) {
  TScriptObjectList list("items", "page.vmc");
  const TScriptParameter text = S("last");
  list.AttributeSetIndexed(5, 65535, &text);  // the 65,536th item
  EXPECT_EQ(list.itemTexts.size(), 65536u);
  EXPECT_TRUE(Errors().empty());
  // Index 65536 is the first one refused. The check comes before any growth, so both arrays stay
  // empty, and an index such as 2000000000 does not lead to a huge allocation.
  list.AttributeSetIndexed(16, 65536, &text);
  list.AttributeSetIndexed(15, 2000000000, &text);
  EXPECT_TRUE(list.itemData.empty());
  EXPECT_TRUE(list.itemPictures.empty());
  EXPECT_EQ(Errors(), (std::vector<std::string>{
                          "TScriptObjectList.AttributeSetIndexed - Item index 65536 on object \"ITEMS\" is beyond the "
                          "65536 items a list holds.  Write ignored.",
                          "TScriptObjectList.AttributeSetIndexed - Item index 2000000000 on object \"ITEMS\" is beyond "
                          "the 65536 items a list holds.  Write ignored."}));
}

TEST_F(ScriptControls, ListAnchoredRightMovesBothFrameSets) {
  listFixture f("HORIZONTAL", 50, 20, 4);  // 200 wide
  Write(f.list, 0, I(300));
  // A write without a parameter is ignored here as well; the anchors are set by the next two
  // writes.
  f.list.AttributeSet(252, nullptr);
  // Switches the left anchor off and the right one on, so that the list moves instead of holding
  // its left edge. Both have to be set before AnchorsCapture records the margin.
  Write(f.list, 251, B(false));
  Write(f.list, 252, B(true));
  f.list.AnchorsCapture(1000, 500);  // margin right 500
  // The new left is 800 - 500 - 200 = 100. The item pictures have a frame set of their own, which
  // must move along with the cells.
  f.list.ParentWidthChanged(800);
  EXPECT_EQ(f.list.cells.left, 100);
  EXPECT_EQ(f.list.pictures.left, 100);
}

// --- sliders --------------------------------------------------------------------------

// A slider with a track of the given length and a thumb of the given
// length (both 10 across), from 0 to 100.
struct sliderFixture {
  TScriptObjectSlider s{"vol", "page.vmc"};
  // Types 0 and 2 lie horizontally; any other type gets vertical frames. Limits and frames are set
  // as plain fields, so the thumb is not placed until a test writes the value through attribute 6.
  sliderFixture(int32_t type, int32_t track, int32_t thumb) {
    s.sliderType = type;
    const bool horizontal = type == 0 || type == 2;
    SizedFrames(s.range, {{horizontal ? track : 10, horizontal ? 10 : track}});
    SizedFrames(s.slider, {{horizontal ? thumb : 10, horizontal ? 10 : thumb}});
    s.frameRange = s.frameSlider = 1;
    s.minValue = 0;
    s.maxValue = 100;
  }
};

// Drag takes the new point followed by the previous one, and returns whether the thumb moved.
TEST_F(ScriptControls, SliderPlacesDragsAndClicks) {
  sliderFixture f(0, 200, 20);
  // The thumb travels 200 - 20 = 180 pixels, so value 50 puts it at 90.
  Write(f.s, 6, I(50));
  EXPECT_EQ(f.s.ThumbOffsetGet(), 90);
  // The engine's press on the thumb: hit, then the drag anchor.
  ASSERT_EQ(f.s.ObjectAt(95, 5), &f.s);
  EXPECT_TRUE(f.s.ThumbGrabbed());
  // Drag works from this anchor, so it has to be set to the thumb's offset before the first move.
  f.s.DragAnchorSet(f.s.ThumbOffsetGet());
  // A move of 45 pixels takes the thumb from 90 to 135, and 135 of 180 is value 75.
  EXPECT_TRUE(f.s.Drag(140, 5, 95, 5));
  EXPECT_EQ(f.s.ThumbOffsetGet(), 135);
  EXPECT_EQ(f.s.value, 75);
  EXPECT_FALSE(f.s.Drag(140, 9, 140, 5));  // across the slider: nothing
  // 30 beyond the end (offset 180) and 10 back: still at the end.
  EXPECT_TRUE(f.s.Drag(215, 5, 140, 5));
  EXPECT_EQ(f.s.ThumbOffsetGet(), 180);
  EXPECT_EQ(f.s.value, 100);
  // The anchor keeps the overshoot: it stood at 210 and is now 200, still past 180. The thumb does
  // not move, so Drag returns false.
  EXPECT_FALSE(f.s.Drag(205, 5, 215, 5));
  EXPECT_EQ(f.s.ThumbOffsetGet(), 180);
  // The track outside the thumb is hit without grabbing.
  EXPECT_EQ(f.s.ObjectAt(10, 5), &f.s);
  EXPECT_FALSE(f.s.ThumbGrabbed());
  EXPECT_EQ(f.s.ObjectAt(10, 10), nullptr);
}

TEST_F(ScriptControls, SliderTrackClicks) {
  struct clickCase {
    const char* name;
    // Page type 1 jumps to the click and 0 moves by pageSize. start is the value before the click
    // and value the one expected after it.
    int32_t type, pageType, pageSize, start, x, y, value;
  };
  // A jump centres the thumb on the click: 110 less half the thumb is 100, and 100 of 180 pixels
  // gives 55 after rounding down. Paging compares the click with the thumb's offset, 90 at value
  // 50: a click at 50 goes down to 40, one at exactly 90 goes up to 60. Results are held between 0
  // and 100.
  const clickCase cases[] = {
      {"jump horizontal", 0, 1, 0, 0, 110, 5, 55},
      {"jump vertical", 1, 1, 0, 0, 5, 110, 55},
      {"jump before the start clamps", 0, 1, 0, 50, 2, 5, 0},
      {"page down before the thumb", 0, 0, 10, 50, 50, 5, 40},
      {"page up on the thumb start", 0, 0, 10, 50, 90, 5, 60},
      {"page up clamps", 1, 0, 10, 95, 5, 199, 100},
      {"page down clamps", 0, 0, 10, 5, 0, 5, 0},
      {"unknown types do not move", 7, 1, 10, 50, 150, 150, 50},
      {"unknown types do not page", 7, 0, 10, 50, 150, 150, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sliderFixture f(c.type, 200, 20);
    Write(f.s, 9, I(c.pageType));
    Write(f.s, 10, I(c.pageSize));
    // Written last because this write also places the thumb that paging compares the click with.
    Write(f.s, 6, I(c.start));
    f.s.TrackClick(c.x, c.y);
    EXPECT_EQ(f.s.value, c.value);
  }
  // Stretched types jump over rangeSize - sliderSize.
  sliderFixture f(2, 10, 10);
  // Attributes 15 and 16 set the lengths of track and thumb for the stretched type, replacing the
  // 10-pixel size of the frames.
  Write(f.s, 15, I(200));
  Write(f.s, 16, I(20));
  EXPECT_EQ(f.s.range.width, 200);
  EXPECT_EQ(f.s.slider.width, 20);
  Write(f.s, 9, I(1));
  f.s.TrackClick(110, 5);
  EXPECT_EQ(f.s.value, 55);
  // The offset is computed back from the whole-number value, 55 * 180 / 100 = 99, so it ends one
  // pixel short of the 100 that was clicked.
  EXPECT_EQ(f.s.ThumbOffsetGet(), 99);
}

TEST_F(ScriptControls, SliderLimitsAndEmptyTravel) {
  sliderFixture f(0, 200, 20);
  f.s.value = 5;
  f.s.maxValue = 8;
  // A minimum above the maximum pushes the maximum up, and the value follows into the new range.
  Write(f.s, 4, I(10));
  EXPECT_EQ(f.s.maxValue, 10);
  EXPECT_EQ(f.s.value, 10);
  // The reverse case: a maximum below the minimum pulls both the minimum and the value down to 3.
  Write(f.s, 5, I(3));
  EXPECT_EQ(f.s.minValue, 3);
  EXPECT_EQ(f.s.value, 3);
  // Minimum = maximum: the thumb stays and can still be hit.
  EXPECT_EQ(f.s.ThumbOffsetGet(), 0);
  EXPECT_EQ(f.s.ObjectAt(5, 5), &f.s);
  EXPECT_TRUE(f.s.ThumbGrabbed());
  f.s.TrackClick(150, 5);
  EXPECT_EQ(f.s.value, 3);
  // A thumb as long as the track: no travel, no division.
  sliderFixture g(0, 20, 20);
  Write(g.s, 6, I(70));
  EXPECT_EQ(g.s.ThumbOffsetGet(), 0);
  Write(g.s, 9, I(1));
  g.s.TrackClick(15, 5);
  EXPECT_EQ(g.s.value, 0);
  g.s.DragAnchorSet(0);
  EXPECT_FALSE(g.s.Drag(30, 5, 10, 5));
  // Extreme values never overflow.
  sliderFixture h(0, 200, 20);
  // The span between these limits does not fit in 32 bits, and neither do its products with the
  // travel, so the arithmetic has to be wider than the fields.
  Write(h.s, 4, I(INT32_MIN));
  Write(h.s, 5, I(INT32_MAX));
  Write(h.s, 6, I(INT32_MAX));
  EXPECT_EQ(h.s.ThumbOffsetGet(), 180);
  Write(h.s, 9, I(1));
  h.s.TrackClick(INT32_MAX, 5);
  EXPECT_EQ(h.s.value, INT32_MAX);
}

TEST_F(ScriptControls, AStoredSliderValueShowsOnlyAfterAWrite) {
  VmcWriter w;
  vmcObject& o = w.Object(scriptObjectSlider, "vol");
  o.Set("maxValue", 100);
  o.Set("value", 70);
  o.Set("sliderType", 0);
  o.Set("frameRange", 1);
  o.Set("frameSlider", 1);
  vmcFrameSet one;
  one.frames.push_back({"", {}});
  o.SetFrames("range", one);
  o.SetFrames("slider", one);
  w.code.Ret();
  scriptID id = Load(w);
  ASSERT_NE(id, 0);
  auto* s = static_cast<TScriptObjectSlider*>(ScriptObjectGet(id, 0));
  // The stored frames have no images, so their sizes can only be given once the page is loaded.
  s->range.FrameSize(1, 200, 10);
  s->slider.FrameSize(1, 20, 10);
  EXPECT_EQ(s->value, 70);
  EXPECT_EQ(s->ThumbOffsetGet(), 0);
  // Writing the value it already has still has to place the thumb, at 70 * 180 / 100 = 126.
  // Skipping equal values here would leave it at 0.
  Write(*s, 6, I(70));
  EXPECT_EQ(s->ThumbOffsetGet(), 126);
}

TEST_F(ScriptControls, SliderAnchorsStretchTheTrack) {
  sliderFixture f(2, 10, 10);
  Write(f.s, 15, I(200));
  Write(f.s, 0, I(100));
  // The left anchor is still on by default, so with the right one added the track stretches
  // instead of moving.
  Write(f.s, 252, B(true));
  f.s.AnchorsCapture(1000, 720);  // margins 100 and 700
  // The new length is 1100 - 100 - 700 = 300.
  f.s.ParentWidthChanged(1100);
  EXPECT_EQ(f.s.rangeSize, 300);
  EXPECT_EQ(f.s.range.width, 300);
  sliderFixture g(1, 100, 10);
  Write(g.s, 1, I(50));
  // With the top anchor off and the bottom one on, this slider keeps its length of 100 and moves:
  // 820 - 570 - 100 = 150. Track and thumb have to arrive together.
  Write(g.s, 253, B(false));
  Write(g.s, 254, B(true));
  g.s.AnchorsCapture(0, 720);  // margin bottom 570
  g.s.ParentHeightChanged(820);
  EXPECT_EQ(g.s.range.top, 150);
  EXPECT_EQ(g.s.slider.top, 150);
}

// --- buttons, colours, labels ------------------------------------------------------------

TEST_F(ScriptControls, ColoursAndButtonsAreHitInsideTheirRectangles) {
  TScriptObjectColor color("box", "page.vmc");
  color.left = 10;
  color.top = 20;
  color.width = 30;
  color.height = 40;
  EXPECT_EQ(color.ObjectAt(10, 20), &color);
  EXPECT_EQ(color.ObjectAt(39, 59), &color);
  EXPECT_EQ(color.ObjectAt(40, 59), nullptr);
  EXPECT_TRUE(color.Animate());
  Write(color, 5, B(false));
  EXPECT_EQ(color.ObjectAt(15, 25), nullptr);
  EXPECT_TRUE(color.Animate());  // visible is enough

  TScriptObjectButton button("ok", "page.vmc");
  SizedFrames(button.frames, {{50, 20}});
  Write(button, 0, I(100));
  EXPECT_EQ(button.ObjectAt(149, 19), &button);
  EXPECT_EQ(button.ObjectAt(150, 10), nullptr);
  // The shift is vertical, so the 20-pixel-high button now covers y 5 to 24 while its columns stay
  // the same.
  Write(button, 12, I(5));  // the shift moves the hit rectangle
  EXPECT_EQ(button.ObjectAt(100, 2), nullptr);
  EXPECT_EQ(button.ObjectAt(104, 24), &button);
  EXPECT_TRUE(button.Animate());
  Write(button, 4, B(false));
  EXPECT_FALSE(button.Animate());
  EXPECT_EQ(button.ObjectAt(104, 24), nullptr);

  // Children of a control are searched when the control itself misses.
  TScriptObjectColor child("child", "page.vmc");
  child.width = child.height = 5;
  child.ParentSet(&button);
  // The button's attribute 4 is still off and (2, 2) lies outside its rectangle, but neither keeps
  // the child from being found.
  EXPECT_EQ(button.ObjectAt(2, 2), &child);
}

TEST_F(ScriptControls, ColourAnchoredBothWaysStretchesAndPassesItsWidth) {
  TScriptObject parent("camera", "page.vmc");
  TScriptObjectColor bar("bar", "page.vmc"), tail("tail", "page.vmc");
  bar.left = 10;
  bar.width = 180;
  bar.ParentSet(&parent);
  Write(bar, 252, B(true));
  bar.AnchorsCapture(200, 100);  // margins 10 and 10
  tail.left = 150;
  tail.width = 20;
  tail.ParentSet(&bar);
  Write(tail, 251, B(false));
  Write(tail, 252, B(true));
  // The margin is measured against the 190 passed here, 190 - 150 - 20 = 20, and not against the
  // bar's own width.
  tail.AnchorsCapture(190, 0);  // margin right 20
  // Only the bar is told of the change. It becomes 300 - 10 - 10 = 280 wide and passes that on to
  // its child, which the check on tail.left relies on.
  bar.ParentWidthChanged(300);
  EXPECT_EQ(bar.width, 280);
  EXPECT_EQ(tail.left, 280 - 20 - 20);
  EXPECT_EQ(bar.ObjectAt(289, 0), nullptr);  // height 0
}

TEST_F(ScriptControls, LabelsFollowTheirAnchors) {
  TScriptObjectLabel label("caption", "page.vmc");
  label.left = 100;
  label.wrapWidth = 300;
  Write(label, 252, B(true));
  label.AnchorsCapture(1000, 720);  // margins 100 and 600; wraps in width
  EXPECT_TRUE(label.wrapsInWidth);
  EXPECT_FALSE(label.wrapsInHeight);
  label.ParentWidthChanged(600);
  // 600 - 100 - 600 = -100 is stored as it is; the wrap width is not held at 0.
  EXPECT_EQ(label.wrapWidth, -100);
  Write(label, 5, I(0));
  // Whether the label stretches was decided when the anchors were captured, so clearing the wrap
  // width in between does not turn it into a moving label: 1100 - 100 - 600 = 400.
  label.ParentWidthChanged(1100);
  EXPECT_EQ(label.wrapWidth, 400);
  EXPECT_TRUE(label.wrapsInWidth);

  TScriptObjectLabel right("right", "page.vmc");
  right.left = 900;
  Write(right, 251, B(false));
  Write(right, 252, B(true));
  right.AnchorsCapture(1000, 720);  // no wrap: margin right 100 from the left edge
  right.ParentWidthChanged(1200);
  EXPECT_EQ(right.left, 1100);
}

// Objects that a camera shows are mapped by the camera only on their way to
// drawing and hit tests through it: a list's and a slider's own point
// conversion goes up through its parents (the display), which the camera is
// not, so the point comes back unmapped.
TEST_F(ScriptControls, PointsOfListsInACameraViewAreNotMappedByTheCamera) {
  VmcWriter w;
  w.Object(scriptObjectDisplay, "screen");
  vmcObject& camera = w.Object(scriptObjectCamera, "cam");
  camera.Set("viewWidth", 640);
  camera.Set("viewHeight", 360);
  camera.Set("cameraX", 50);
  camera.Set("cameraY", 40);
  // The offset and the zoom differ from the neutral 0 and 100, so a point that did pass through
  // the camera would come back changed.
  camera.Set("zoomPct", 200);
  camera.SetNames("objects", {"ITEMS", "VOL"});
  vmcObject& list = w.Object(scriptObjectList, "items");
  list.Set("left", 100);
  list.Set("top", 50);
  list.Set("cellCount", 5);
  vmcFrameSet one;
  one.frames.push_back({"", {}});
  list.SetFrames("cells", one);
  w.Object(scriptObjectSlider, "vol");
  w.code.Ret();
  scriptID id = Load(w);
  ASSERT_NE(id, 0);
  auto* items = static_cast<TScriptObjectList*>(ScriptObjectFind(ScriptIndexGet(id), "ITEMS"));
  auto* vol = static_cast<TScriptObjectSlider*>(ScriptObjectFind(ScriptIndexGet(id), "VOL"));
  ASSERT_TRUE(items && vol);
  // Makes sure that the camera really took the list; otherwise the unchanged points below would
  // prove nothing.
  ASSERT_TRUE(items->ShownByCamera());
  items->cells.FrameSize(1, 200, 40);
  int32_t x = 0, y = 0;
  items->PointToLocal(150, 135, x, y);
  EXPECT_EQ(x, 150);
  EXPECT_EQ(y, 135);
  // 135 lies 85 below the list's top at 50, and 85 / 40 is cell 2, so the unmapped point also
  // selects an item in page coordinates.
  EXPECT_EQ(items->ItemAtPoint(x, y), 2);
  vol->PointToLocal(10, 20, x, y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
}

}  // namespace
