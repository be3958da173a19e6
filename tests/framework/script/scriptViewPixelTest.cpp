// A Best Fit display drawn for real (Xvfb with Mesa's software renderer) on a
// 400 x 300 window, which is not 16:9: the logical 1280 x 720 surface lands
// in (0, 37, 400, 225) with black bars above and below; a camera draws its
// view into its own rectangle; the pointer follows the mouse over the bars.
#include <gtest/gtest.h>

#include "displaySupport.h"
#include "fwkFont.h"
#include "fwkGraphics.h"
#include "fwkImage.h"
#include "fwkInput.h"
#include "fwkMat.h"
#include "fwkModel.h"
#include "fwkScript.h"
#include "modelFixtures.h"
#include "platformVideo.h"
#include "vmcAssembler.h"

namespace {

constexpr int32_t kWidth = 400, kHeight = 300;

uint32_t red(int32_t, int32_t) { return 0xFFFF0000u; }
uint32_t green(int32_t, int32_t) { return 0xFF00FF00u; }
uint32_t blue(int32_t, int32_t) { return 0xFF0000FFu; }

std::string Page(displayId display) {
  const std::string d = std::to_string(display);
  return "object Display SCREEN\n displayId " + d +
         "\n width 1280\n height 720\n viewMode 1\nend\n"
         "object AnimatedTexture BACKDROP\n displayId " + d +
         "\n texture \"red.tga\"\n blend 0\n"
         " triangle 0 0 0 0  1280 0 64 0  0 720 0 64\n"
         " triangle 1280 0 64 0  1280 720 64 64  0 720 0 64\nend\n"
         "object Camera CAM\n displayId " + d +
         "\n order 1\n enabled true\n viewLeft 640\n viewTop 0\n viewWidth 640\n viewHeight 360\n"
         " cameraX 0\n cameraY 0\n zoomPct 100\n objects \"INSET\"\nend\n"
         "object AnimatedTexture INSET\n displayId " + d +
         "\n texture \"green.tga\"\n blend 0\n"
         " triangle 0 0 0 0  320 0 64 0  0 360 0 64\n"
         " triangle 320 0 64 0  320 360 64 64  0 360 0 64\nend\n"
         "object Pointer ARROW\n displayId " + d +
         "\n order 2\n frame 1\n visible true\n frames {\n  frame \"\" \"blue.tga\"\n }\nend\n"
         "code\n ret\n";
}

class ScriptViewPixels : public GLWindowTest {
 protected:
  ScriptViewPixels() : GLWindowTest(kWidth, kHeight) {}
  void SetUp() override {
    GLWindowTest::SetUp();
    if (!Ready()) return;
    InputSetActivate(InputSetGetMenu());
    // Cameras scale by the size of display 1.
    GraphicsSetDimensionsHandler([](displayId, int32_t& w, int32_t& h) {
      w = kWidth;
      h = kHeight;
    });
  }
  void TearDown() override {
    if (id_ > 0) ScriptUnload(id_);
    GraphicsSetDimensionsHandler(nullptr);
    GLWindowTest::TearDown();
  }

  scriptID id_ = 0;
};

TEST_F(ScriptViewPixels, BestFitBarsCameraViewAndPointer) {
  WritePicture(*folder_, "red.tga", 64, 64, red);
  WritePicture(*folder_, "green.tga", 64, 64, green);
  WritePicture(*folder_, "blue.tga", 16, 16, blue);
  std::string bytes, error;
  ASSERT_TRUE(VmcAssemble(Page(display_), bytes, error)) << error;
  folder_->write("game/page.vmc", bytes);
  id_ = ScriptLoad("page.vmc");
  ASSERT_GT(id_, 0) << FileText(folder_->dataFolder() + "results.log");

  // The mouse in the top bar: the pointer follows it there.
  InputPointerSet(display_, 100, 5);
  ScriptUpdate(id_);

  GraphicsClearColor(0, 0, 0, 1);
  GraphicsRenderBegin(display_);
  GraphicsViewportSet(0, 0, kWidth, kHeight);
  ScriptRender(id_);
  const uint32_t black = 0xFF000000u, r = 0xFFFF0000u, g = 0xFF00FF00u, b = 0xFF0000FFu;
  // Bars: rows 0 to 37 and 263 to 299; the surface in between.
  EXPECT_EQ(Pixel(200, 10), black);
  EXPECT_EQ(Pixel(200, 36), black);
  EXPECT_EQ(Pixel(150, 39), r);
  EXPECT_EQ(Pixel(150, 38), r);
  EXPECT_EQ(Pixel(150, 37), black);
  EXPECT_EQ(Pixel(0, 150), r);
  EXPECT_EQ(Pixel(399, 150), r);
  EXPECT_EQ(Pixel(200, 261), r);
  EXPECT_EQ(Pixel(200, 264), black);
  EXPECT_EQ(Pixel(200, 299), black);
  // The camera's rectangle is window (200, 38) to (400, 150); its view shows
  // the inset at logical (640, 0) to (960, 360): window x 200 to 300.
  EXPECT_EQ(Pixel(250, 100), g);
  EXPECT_EQ(Pixel(202, 42), g);
  EXPECT_EQ(Pixel(297, 146), g);
  EXPECT_EQ(Pixel(350, 100), r);
  EXPECT_EQ(Pixel(250, 160), r);
  EXPECT_EQ(Pixel(150, 100), r);
  // The pointer is drawn in window pixels, over the bar.
  EXPECT_EQ(Pixel(105, 10), b);
  EXPECT_EQ(Pixel(100, 5), b);
  EXPECT_EQ(Pixel(99, 5), black);
  EXPECT_EQ(Pixel(116, 10), black);
  // The display put the viewport back.
  graphicsRect viewport;
  GraphicsViewportGet(viewport);
  EXPECT_EQ(viewport.width, kWidth);
  EXPECT_EQ(viewport.height, kHeight);
  GraphicsRenderEnd(display_);

  // Zoom 200 shows the inset at half size; the pointer moved with the mouse.
  TScriptParameter zoom = TScriptParameter::CreateInteger(200);
  ScriptObjectFind(ScriptIndexGet(id_), "CAM")->AttributeSet(7, &zoom);
  InputPointerSet(display_, 30, 280);
  ScriptUpdate(id_);
  GraphicsRenderBegin(display_);
  GraphicsViewportSet(0, 0, kWidth, kHeight);
  ScriptRender(id_);
  EXPECT_EQ(Pixel(225, 60), g);
  EXPECT_EQ(Pixel(275, 60), r);
  EXPECT_EQ(Pixel(225, 100), r);
  EXPECT_EQ(Pixel(35, 285), b);
  EXPECT_EQ(Pixel(105, 10), black);
  GraphicsRenderEnd(display_);
}

}  // namespace
