// Frames and controls compiled into real models with a recording GL table:
// frame sizes, hit maps, moves, stretches, list cells and regions, label
// metrics and font messages.
#include <gtest/gtest.h>

#include <memory>

#include "fwkFont.h"
#include "fwkModel.h"
#include "fwkScript.h"
#include "modelFixtures.h"
#include "vmcWriter.h"

namespace {

// A ".mat" file: entries {colour, name} and runs {length, index}.
std::string MatBytes(int32_t width, int32_t height, const std::vector<std::string>& names,
                     const std::vector<std::pair<uint16_t, uint8_t>>& runs) {
  // After the header comes the number of names in one byte, then for each name a zero colour, a
  // length byte and the text, so counts and lengths must stay below 256. The runs follow without a
  // count, and the caller has to make their lengths add up to width x height.
  ByteWriter out;
  out.bytes("MAT").u8(1).u8(0).i32(width).i32(height).u8(static_cast<uint8_t>(names.size()));
  for (const auto& name : names) out.u32(0).u8(static_cast<uint8_t>(name.size())).bytes(name);
  for (const auto& [length, index] : runs) out.u16(length).u8(index);
  return out.data();
}

uint32_t White(int32_t, int32_t) { return 0xFFFFFFFFu; }

// Every test gets a fresh ModelWorld, which supplies the folder, the log and the recorded draws.
// Tests either build a TScriptFrameSet by hand or describe objects with a VmcWriter, load them as
// a page and then check attributes, models and draws. The script system starts after the world and
// ends before it, so that scripts are shut down while the world they draw into still exists.
class ScriptControlsModels : public testing::Test {
 protected:
  void SetUp() override {
    world_ = std::make_unique<ModelWorld>();
    ScriptInit();
  }
  void TearDown() override {
    ScriptFinal();
    world_.reset();
  }
  const TestFolder& folder() const { return world_->folder; }
  GLRecorder& gl() { return world_->gl; }
  std::vector<std::string> Errors() const {
    std::vector<std::string> lines;
    std::string text = world_->log();
    size_t at = 0;
    // Each message runs from behind the 7 characters of "Error: " to the carriage return. If the
    // last line has none, end is npos: substr then takes the rest of the text and the next find
    // ends the loop.
    while ((at = text.find("Error: ", at)) != std::string::npos) {
      size_t end = text.find('\r', at);
      lines.push_back(text.substr(at + 7, end - at - 7));
      at = end;
    }
    return lines;
  }
  // Always writes the same page.vmc, so a later call in one test replaces the file. A failed build
  // is only recorded, as a fatal assertion cannot be used in a function that returns a value;
  // callers check for an ID of 0.
  scriptID Load(VmcWriter& w) {
    std::string bytes, error;
    EXPECT_TRUE(w.Build(bytes, error)) << error;
    folder().write("game/page.vmc", bytes);
    return ScriptLoad("page.vmc");
  }
  void Picture(const std::string& name, int32_t width, int32_t height) {
    WritePicture(folder(), name, width, height, White);
  }
  std::unique_ptr<ModelWorld> world_;
};

TEST_F(ScriptControlsModels, FramesTakeTheLargestImageAndMoveWithTheSet) {
  Picture("Bin\\wide.tga", 40, 20);
  Picture("Bin\\tall.tga", 30, 50);
  TScriptFrameSet set;
  set.frames.emplace_back();
  set.frames[0].imageFiles = {"Bin\\wide.tga", "Bin\\tall.tga"};
  set.frames.emplace_back();
  set.frames[1].imageFiles = {"Bin\\wide.tga", "Bin\\missing.tga"};
  set.frames.emplace_back();
  set.frames[2].imageFiles = {"Bin\\tall.tga"};
  // The position is set before compiling, and the models must be created there, at x = 100.
  set.LeftSet(100);
  EXPECT_FALSE(set.Compile(0, 1));  // the second frame fails; the third is not compiled
  // Width and height are taken separately from the largest image: 40 x 20 and 30 x 50 give 40 x
  // 50, a size neither picture has.
  EXPECT_EQ(set.frames[0].width, 40);
  EXPECT_EQ(set.frames[0].height, 50);
  EXPECT_EQ(set.width, 40);
  EXPECT_EQ(set.height, 50);
  // A failing frame keeps the models made before the failure; the missing picture leaves a 0 in
  // its own place.
  EXPECT_NE(set.frames[1].models[0], 0u);
  EXPECT_EQ(set.frames[1].models[1], 0u);
  EXPECT_TRUE(set.frames[2].models.empty());
  double x, y, z;
  ModelGetPosition(set.frames[0].models[0], x, y, z);
  EXPECT_EQ(x, 100);
  set.LeftSet(120);
  set.TopSet(7);
  // The position is read after a render, the point by which a pending move must have reached the
  // models.
  set.RenderFrame(0);
  ModelGetPosition(set.frames[0].models[1], x, y, z);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 7);
  // firstLeft keeps the position from the first LeftSet, although the set has since moved to 120.
  EXPECT_EQ(set.firstLeft, 100);
  // Drawing at an offset leaves the models where they stood.
  set.RenderFrameAt(0, 5, 5);
  ModelGetPosition(set.frames[0].models[0], x, y, z);
  EXPECT_EQ(x, 120);
  // Stretching frame 1 to 200 wide keeps its height.
  set.FrameSize(1, 200, 0);
  // FrameSize counts frames from 1, while RenderFrame and the frames vector count from 0, so frame
  // 1 is frames[0]. A height of 0 means unchanged.
  EXPECT_EQ(ModelGetSizeWidth(set.frames[0].models[0]), 200);
  EXPECT_EQ(ModelGetSizeHeight(set.frames[0].models[1]), 50);
  EXPECT_EQ(set.width, 200);
  EXPECT_EQ(set.height, 50);
  // Numbers outside 1 to 3 are ignored, so the set keeps the size of the frame it had.
  set.SelectFrame(0);
  set.SelectFrame(4);
  EXPECT_EQ(set.width, 200);
  // The thumb's placement is absolute, after any pending move.
  set.LeftSet(0);
  // The set still has a move from 120 to 0 waiting. Were that shift of -120 added after the
  // placement, x would end at -90 instead of 30.
  set.FramePosition(0, 30, 40);
  set.RenderFrame(0);
  ModelGetPosition(set.frames[0].models[0], x, y, z);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(z, -5);
}

TEST_F(ScriptControlsModels, AHitMapDecidesInsideTheRectangle) {
  // 4 x 2: row 0 = 0 1 1 0, row 1 = 2 2 0 0.
  folder().write("game/Bin/hit.mat", MatBytes(4, 2, {"", "LID", ""}, {{1, 0}, {2, 1}, {1, 0}, {2, 2}, {2, 0}}));
  TScriptFrameSet set;
  set.frames.emplace_back();
  set.frames[0].matFile = "Bin\\hit.mat";
  set.frames.emplace_back();  // no map: its rectangle
  set.LeftSet(10);
  set.TopSet(20);
  ASSERT_TRUE(set.Compile(0, 1));
  // The second frame has neither picture nor map, so it gets its 4 x 2 rectangle here; HitTest
  // counts frames from 1 as well.
  set.FrameSize(2, 4, 2);
  // The set's corner is taken off first: 10, 20 is column 0 of row 0, entry 0, which counts as
  // outside.
  EXPECT_FALSE(set.HitTest(10, 20, 1));
  EXPECT_TRUE(set.HitTest(11, 20, 1));
  // Column 0 of row 1 is entry 2. It has no name but still hits, so the index decides and not the
  // name.
  EXPECT_TRUE(set.HitTest(10, 21, 1));
  EXPECT_FALSE(set.HitTest(12, 21, 1));
  // 14 is 10 + 4, the first column past the map; the right edge does not belong to it.
  EXPECT_FALSE(set.HitTest(14, 20, 1));
  EXPECT_TRUE(set.HitTest(10, 20, 2));
  // There is no third frame, which counts as a miss.
  EXPECT_FALSE(set.HitTest(10, 20, 3));
  set.Shift(1, 0);  // the shift moves the map with the picture
  // After the shift, x = 11 is column 0: row 1 holds entry 2 and hits, row 0 holds entry 0 and
  // misses.
  EXPECT_TRUE(set.HitTest(11, 21, 1));
  EXPECT_FALSE(set.HitTest(11, 20, 1));
}

TEST_F(ScriptControlsModels, ListCellsChooseTheirFramesAndNameTheirRegions) {
  Picture("Bin\\cell.tga", 20, 10);
  Picture("Bin\\selected.tga", 20, 10);
  Picture("Bin\\hover.tga", 20, 10);
  // 20 x 10 map of one cell: the left half entry 1 "knob", the right half 3 (no name).
  std::vector<std::pair<uint16_t, uint8_t>> runs;
  // Every row is 10 pixels of entry 1 and 10 of entry 3, so the runs cover 20 x 10 = 200 pixels.
  for (int row = 0; row < 10; ++row) runs.insert(runs.end(), {{10, 1}, {10, 3}});
  folder().write("game/Bin/cell.mat", MatBytes(20, 10, {"", "knob", "", ""}, runs));
  VmcWriter w;
  vmcObject& o = w.Object(scriptObjectList, "items");
  o.displayId = 1;
  o.Set("left", 100);
  o.Set("top", 50);
  o.Set("cellCount", 4);
  // The frame attributes count from 1, so 1, 2 and 3 stand for the cell, selected and hover
  // pictures, which RenderFrame further down addresses as 0, 1 and 2.
  o.Set("frame", 1);
  o.Set("frameSelected", 2);
  o.Set("frameMouseOver", 3);
  o.SetString("mat", "Bin\\cell.mat");
  vmcFrameSet cells;
  cells.frames = {{"", {"Bin\\cell.tga"}}, {"", {"Bin\\selected.tga"}}, {"", {"Bin\\hover.tga"}}};
  o.SetFrames("cells", cells);
  w.code.Ret();
  scriptID id = Load(w);
  ASSERT_NE(id, 0);
  auto* list = static_cast<TScriptObjectList*>(ScriptObjectGet(id, 0));
  // No font file was set. The failure is logged, with the object's name in capitals, but the page
  // still loads and the list still draws its cells.
  EXPECT_EQ(Errors(), (std::vector<std::string>{
                          "FontOpen - Unable to load font \"\".",
                          "TScriptObjectList.Compile - Unable to compile font \"\" for object \"ITEMS\"."}));
  // Four cells of 10 pixels, one below the other.
  EXPECT_EQ(list->ListHeight(), 40);

  // The map repeats in every cell: y = 75 is 25 below the top, so row 5 of the third cell, and x =
  // 105 is column 5, in the left half. The name comes back in capitals.
  EXPECT_EQ(list->MatRegionAtPoint(105, 75), "KNOB");
  // Column 15 lies in entry 3, which has no name, so its number is returned as text.
  EXPECT_EQ(list->MatRegionAtPoint(115, 55), "3");
  // The list spans x from 100 up to 120; points on either side of it give an empty string.
  EXPECT_EQ(list->MatRegionAtPoint(95, 55), "");
  EXPECT_EQ(list->MatRegionAtPoint(125, 55), "");

  // The textures each frame draws with (a picture may be cut into texels).
  using textures = std::vector<GLuint>;
  // Reads and empties the record, so that the next call sees only newer draws.
  auto drawn = [&] {
    textures t;
    for (const auto& d : gl().draws) t.push_back(d.texture);
    gl().draws.clear();
    return t;
  };
  auto texturesOf = [&](int32_t frameIndex) {
    gl().draws.clear();
    list->cells.RenderFrame(frameIndex);
    return drawn();
  };
  // Each frame is drawn alone first, to learn its textures; the lists expected below are put
  // together from these.
  const textures normal = texturesOf(0), selected = texturesOf(1), hover = texturesOf(2);
  ASSERT_FALSE(normal.empty());
  // If two frames shared textures, the cases below could not tell which look was drawn.
  ASSERT_NE(normal, selected);
  ASSERT_NE(normal, hover);
  auto cat = [](std::initializer_list<textures> parts) {
    textures all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  struct lookCase {
    int32_t selected, underMouse;
    textures expected;
  };
  // Both indices count from 0, so selected = 1 is the second cell. In the last case 9 is past the
  // four cells, so no cell looks selected and only the first shows the hover frame.
  const lookCase cases[] = {
      {1, 1, cat({normal, selected, normal, normal})},  // the selected look wins
      {1, 2, cat({normal, selected, hover, normal})},
      {9, 0, cat({hover, normal, normal, normal})},
  };
  for (const auto& c : cases) {
    list->selected = c.selected;
    list->itemUnderMouse = c.underMouse;
    gl().draws.clear();
    list->Render();
    EXPECT_EQ(drawn(), c.expected);
  }
  // A cell whose frame is invalid stays empty and the item does not advance.
  list->frameSelected = 0;
  // There are only three frames, so 7 is invalid and the hover frame of the item under the mouse
  // is all that may be drawn.
  list->frame = 7;
  list->itemUnderMouse = 0;
  gl().draws.clear();
  list->Render();
  EXPECT_EQ(drawn(), hover);
}

TEST_F(ScriptControlsModels, ButtonsAndLabelsMeasureTheirText) {
  // Glyphs 'A' to 'Z' 6 pixels wide, 20 high: a word of n letters is 5n wide.
  folder().write("game/Bin/f.fot", FotBuild("Plain", 'A', 'Z', 20, {FotImage{std::vector<uint8_t>(26, 6)}}));
  Picture("Bin\\b.tga", 100, 40);
  VmcWriter w;
  vmcObject& label = w.Object(scriptObjectLabel, "caption");
  label.displayId = 1;
  label.SetString("fontFile", "Bin\\f.fot");
  label.SetString("text", "AAAA BBBB");
  // Each word is 4 x 5 = 20 wide. Both together need 40, more than 30, so the text breaks at the
  // blank into two lines.
  label.Set("wrapWidth", 30);
  label.Set("wrapLineOffset", 4);
  vmcObject& single = w.Object(scriptObjectLabel, "single");
  single.displayId = 1;
  single.SetString("fontFile", "Bin\\f.fot");
  single.SetString("text", "AAAA BBBB");
  vmcObject& button = w.Object(scriptObjectButton, "ok");
  button.displayId = 1;
  // This font file is never written, which shows that a button without its font still loads and
  // keeps its picture.
  button.SetString("fontFile", "Bin\\nofont.fot");
  vmcFrameSet frames;
  frames.frames = {{"", {"Bin\\b.tga"}}};
  button.SetFrames("frames", frames);
  w.code.Ret();
  scriptID id = Load(w);
  ASSERT_NE(id, 0);
  EXPECT_EQ(Errors(), (std::vector<std::string>{
                          "FontOpen - Unable to load font \"Bin\\nofont.fot\".",
                          "TScriptObjectButton.Compile - Unable to compile font \"Bin\\nofont.fot\" for object \"OK\"."}));
  TScriptObject* caption = ScriptObjectGet(id, 0);
  TScriptObject* one = ScriptObjectGet(id, 1);
  auto read = [](TScriptObject* o, uint8_t attribute) { return o->AttributeGet(attribute)->AsInteger(); };
  // Attributes 10, 11 and 12 give the lines, height and width of the text: 2 lines, 2 x 20 + 4 =
  // 44 high, and 20 wide for the longer line.
  EXPECT_EQ(read(caption, 10), 2);
  EXPECT_EQ(read(caption, 11), 44);
  EXPECT_EQ(read(caption, 12), 20);
  // Without a wrap width the line count stays 0, though the height is still that of one line.
  EXPECT_EQ(read(one, 10), 0);
  EXPECT_EQ(read(one, 11), 20);
  EXPECT_EQ(read(one, 12), 40);  // the blank has no glyph
  // A wrap width stretched to nothing after capture hides the label.
  auto* l = static_cast<TScriptObjectLabel*>(caption);
  EXPECT_TRUE(l->wrapsInWidth);
  gl().draws.clear();
  l->Render();
  // One draw for each of the eight letters.
  EXPECT_EQ(gl().draws.size(), 8u);
  TScriptParameter zero = TScriptParameter::CreateInteger(0);
  // Attribute 5 is the wrap width. The label was loaded as a wrapping one, so 0 leaves no room for
  // text instead of switching the wrapping off.
  l->AttributeSet(5, &zero);
  gl().draws.clear();
  l->Render();
  EXPECT_TRUE(gl().draws.empty());
  // The button still draws its picture, tinted by its colour and alpha.
  auto* b = static_cast<TScriptObjectButton*>(ScriptObjectGet(id, 2));
  TScriptParameter orange = TScriptParameter::CreateInteger(0xFF8000), half = TScriptParameter::CreateInteger(128);
  b->AttributeSet(8, &orange);
  b->AttributeSet(9, &half);
  gl().draws.clear();
  b->Render();
  ASSERT_FALSE(gl().draws.empty());
  // The colour is read as red, green, blue: FF gives 1, 80 gives 128 / 255 and 00 gives 0. The
  // fourth value is the alpha, 128 / 255.
  for (const auto& d : gl().draws) EXPECT_EQ(d.color, (std::vector<float>{1.0f, 128 / 255.0f, 0, 128 / 255.0f}));
  EXPECT_EQ(b->frames.width, 100);
}

TEST_F(ScriptControlsModels, AColourIsTwoTrianglesThatFollowItsSize) {
  VmcWriter w;
  vmcObject& o = w.Object(scriptObjectColor, "box");
  o.Set("left", 10);
  o.Set("top", 20);
  o.Set("width", 30);
  o.Set("height", 40);
  o.Set("color", 0x00FF00);
  // Only the low byte of the alpha counts: 0x17F becomes 0x7F, which is the 127 / 255 expected in
  // the draw.
  o.Set("alpha", 0x17F);
  w.code.Ret();
  scriptID id = Load(w);
  ASSERT_NE(id, 0);
  auto* box = static_cast<TScriptObjectColor*>(ScriptObjectGet(id, 0));
  ASSERT_NE(box->model, 0u);
  EXPECT_EQ(ModelGetPolygonCount(box->model), 2);
  gl().draws.clear();
  box->Render();
  ASSERT_EQ(gl().draws.size(), 1u);
  // Four corners are shared by two triangles that meet along the diagonal from 0 to 2.
  EXPECT_EQ(gl().draws[0].indices, (std::vector<GLuint>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(gl().draws[0].color, (std::vector<float>{0, 1, 0, 127 / 255.0f}));
  TScriptParameter w60 = TScriptParameter::CreateInteger(60), left = TScriptParameter::CreateInteger(15);
  // Attributes 6 and 0 are width and left. Both are checked on the model without a render in
  // between, so setting them must reach the model directly.
  box->AttributeSet(6, &w60);
  box->AttributeSet(0, &left);
  EXPECT_EQ(ModelGetSizeWidth(box->model), 60);
  double x, y, z;
  ModelGetPosition(box->model, x, y, z);
  EXPECT_EQ(x, 15);
  EXPECT_EQ(y, 20);
  TScriptParameter hidden = TScriptParameter::CreateBoolean(false);
  // Attribute 4 is the visibility; a hidden box keeps its model but must not issue any draw.
  box->AttributeSet(4, &hidden);
  gl().draws.clear();
  box->Render();
  EXPECT_TRUE(gl().draws.empty());
}

}  // namespace
