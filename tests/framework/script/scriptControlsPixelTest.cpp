// A page of controls drawn for real (Xvfb, Mesa's software renderer) at
// 1280 x 720 and read back: a button with a picture and a text, a label, a
// five-cell list filled by the page's script and a slider set to 50. The
// picture is saved as a test artefact.
#include <gtest/gtest.h>

#include "displaySupport.h"
#include "fwkFont.h"
#include "fwkGraphics.h"
#include "fwkImage.h"
#include "fwkModel.h"
#include "fwkScript.h"
#include "modelFixtures.h"
#include "platformVideo.h"
#include "vmcWriter.h"

namespace {

constexpr int32_t kWidth = 1280, kHeight = 720;

uint32_t White(int32_t, int32_t) { return 0xFFFFFFFFu; }
uint32_t Grey(int32_t, int32_t) { return 0xFF808080u; }
uint32_t Red(int32_t, int32_t) { return 0xFFFF0000u; }
uint32_t Blue(int32_t, int32_t) { return 0xFF2040C0u; }
uint32_t DarkBlue(int32_t, int32_t) { return 0xFF101060u; }

class ScriptControlsPixels : public GLWindowTest {
 protected:
  ScriptControlsPixels() : GLWindowTest(kWidth, kHeight) {}

  void saveScreenshot(const std::string& name) {
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(GraphicsReadPixels(0, 0, kWidth, kHeight, rgba));
    imageData* image = MakeImage(kWidth, kHeight, 0);
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        const uint8_t* p = &rgba[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4];
        image->pixels[static_cast<size_t>(y) * kWidth + x] =
            0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
      }
    ImageSave(TestArtefactFolder() + name, image);
    ImageFree(image);
  }
};

TEST_F(ScriptControlsPixels, APageOfControlsDrawsWhereItsNumbersSay) {
  WritePicture(*folder_, "Bin\\button.tga", 160, 48, White);
  WritePicture(*folder_, "Bin\\cell.tga", 240, 40, Blue);
  WritePicture(*folder_, "Bin\\cellSelected.tga", 240, 40, DarkBlue);
  WritePicture(*folder_, "Bin\\track.tga", 200, 20, Grey);
  WritePicture(*folder_, "Bin\\thumb.tga", 20, 20, Red);
  folder_->write("game/Bin/blocks.fot", FotBuild("Blocks", 'A', 'Z', 12, {FotImage{std::vector<uint8_t>(26, 7)}}));

  VmcWriter w;
  vmcObject& button = w.Object(scriptObjectButton, "play");
  button.displayId = 1;
  button.Set("left", 100);
  button.Set("top", 100);
  button.Set("color", 0xFF8000);
  button.SetString("fontFile", "Bin\\blocks.fot");
  button.SetString("text", "PLAY");
  button.Set("textColor", 0x000000);
  vmcFrameSet buttonFrames;
  buttonFrames.frames = {{"", {"Bin\\button.tga"}}};
  button.SetFrames("frames", buttonFrames);

  vmcObject& label = w.Object(scriptObjectLabel, "title");
  label.displayId = 1;
  label.Set("left", 400);
  label.Set("top", 100);
  label.SetString("fontFile", "Bin\\blocks.fot");
  label.SetString("text", "OPTIONS");
  label.Set("color", 0x00FF00);

  vmcObject& list = w.Object(scriptObjectList, "saves");
  list.displayId = 1;
  list.Set("left", 700);
  list.Set("top", 100);
  list.Set("cellCount", 5);
  list.Set("frame", 1);
  list.Set("frameSelected", 2);
  list.SetString("fontFile", "Bin\\blocks.fot");
  list.Set("color", 0xFFFFFF);
  list.Set("colorSelected", 0xFFFF00);
  vmcFrameSet cells;
  cells.frames = {{"", {"Bin\\cell.tga"}}, {"", {"Bin\\cellSelected.tga"}}};
  list.SetFrames("cells", cells);

  vmcObject& slider = w.Object(scriptObjectSlider, "volume");
  slider.displayId = 1;
  slider.Set("left", 100);
  slider.Set("top", 400);
  slider.Set("sliderType", 0);
  slider.Set("maxValue", 100);
  vmcFrameSet track, thumb;
  track.frames = {{"", {"Bin\\track.tga"}}};
  thumb.frames = {{"", {"Bin\\thumb.tga"}}};
  slider.SetFrames("range", track);
  slider.SetFrames("slider", thumb);

  // The page's script fills the list, selects item 2 and sets the volume.
  const uint8_t itemText = static_cast<uint8_t>(VmcAttributeId(scriptObjectList, false, "itemText"));
  const uint8_t selected = static_cast<uint8_t>(VmcAttributeId(scriptObjectList, false, "selected"));
  const uint8_t value = static_cast<uint8_t>(VmcAttributeId(scriptObjectSlider, false, "value"));
  const char* const names[5] = {"ONE", "TWO", "THREE", "FOUR", "FIVE"};
  for (int32_t i = 0; i < 5; ++i) {
    vmcIndex index{3, i};
    w.code.SetProp(2, itemText, &index, VmcStr(names[i]));
  }
  w.code.SetProp(2, selected, nullptr, VmcInt(2));
  w.code.SetProp(3, value, nullptr, VmcInt(50));
  w.code.Ret();
  std::string bytes, error;
  ASSERT_TRUE(w.Build(bytes, error)) << error;
  folder_->write("game/page.vmc", bytes);
  scriptID id = ScriptLoad("page.vmc");
  ASSERT_NE(id, 0);
  auto* volume = static_cast<TScriptObjectSlider*>(ScriptObjectGet(id, 3));
  EXPECT_EQ(volume->ThumbOffsetGet(), 90);
  EXPECT_EQ(static_cast<TScriptObjectList*>(ScriptObjectGet(id, 2))->ItemCount(), 5);

  GraphicsRenderBegin(display_);
  GraphicsViewportSet(0, 0, kWidth, kHeight);
  GraphicsSet2D(kWidth, kHeight);
  ScriptRootGet(id)->Render();
  GraphicsFinish();

  // The white picture tinted by the button's colour, with black text in its
  // middle: "PLAY" is 4 x 6 = 24 wide, centred at x 168, y 118 to 129.
  EXPECT_EQ(Pixel(105, 105), 0xFFFF8000u);
  EXPECT_EQ(Pixel(255, 145), 0xFFFF8000u);
  EXPECT_EQ(Pixel(170, 123), 0xFF000000u);
  EXPECT_EQ(Pixel(261, 123), 0xFF000000u);  // right of the picture
  // The label's green text from (400, 100).
  EXPECT_EQ(Pixel(402, 105), 0xFF00FF00u);
  // List cells: ordinary, and the selected item 2 in the third cell.
  EXPECT_EQ(Pixel(930, 102), 0xFF2040C0u);
  EXPECT_EQ(Pixel(930, 182), 0xFF101060u);
  EXPECT_EQ(Pixel(930, 262), 0xFF2040C0u);
  EXPECT_EQ(Pixel(930, 301), 0xFF000000u);  // below the fifth cell
  EXPECT_EQ(Pixel(707, 119), 0xFFFFFFFFu);  // text of item 0 at textOffsetX 5
  EXPECT_EQ(Pixel(707, 199), 0xFFFFFF00u);  // the selected item's colour
  // Value 50 of 0..100 puts the 20-pixel thumb 90 pixels along the track.
  EXPECT_EQ(Pixel(185, 410), 0xFF808080u);
  EXPECT_EQ(Pixel(190, 410), 0xFFFF0000u);
  EXPECT_EQ(Pixel(209, 410), 0xFFFF0000u);
  EXPECT_EQ(Pixel(210, 410), 0xFF808080u);
  saveScreenshot("scriptControlsPage.tga");
  GraphicsRenderEnd(display_);
  ScriptUnload(id);
}

}  // namespace
