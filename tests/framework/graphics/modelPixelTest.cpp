// Models, texels and glyphs drawn for real (Xvfb with Mesa's software
// renderer) and read back from the frame.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>

#include "displaySupport.h"
#include "fwkFont.h"
#include "fwkGraphics.h"
#include "fwkImage.h"
#include "fwkModel.h"
#include "modelFixtures.h"
#include "platform.h"
#include "platformVideo.h"

namespace {

constexpr int32_t kWidth = 320, kHeight = 240;

// Four flat quadrants, and one-pixel lines on both sides of the texel seams
// (the first texel holds columns 0 to 253 and rows 0 to 125).
uint32_t seams(int32_t x, int32_t y) {
  // The column tests come before the row tests, so the column wins where the lines cross: (253,
  // 125) is 0xFFFFFF00, not 0xFFFF00FF.
  if (x == 253) return 0xFFFFFF00u;
  if (x == 254) return 0xFF00FFFFu;
  if (y == 125) return 0xFFFF00FFu;
  if (y == 126) return 0xFF804020u;
  if (y < 100) return x < 150 ? 0xFFFF0000u : 0xFF00FF00u;
  return x < 150 ? 0xFF0000FFu : 0xFFFFFFFFu;
}

class ModelPixels : public GLWindowTest {
 protected:
  ModelPixels() : GLWindowTest(kWidth, kHeight) {}

  // Sets the 2D projection to the window's own size, so one model unit is one pixel and the
  // expected places follow directly from the ModelSetPosition calls.
  void begin() {
    GraphicsRenderBegin(display_);
    GraphicsViewportSet(0, 0, kWidth, kHeight);
    GraphicsSet2D(kWidth, kHeight);
  }

  // Every pixel of the picture, read back where the model drew it.
  void expectPicture(int32_t left, int32_t top) {
    std::vector<uint8_t> rgba;
    GraphicsReadPixels(0, 0, kWidth, kHeight, rgba);
    int wrong = 0;
    for (int32_t y = 0; y < 200; ++y) {
      for (int32_t x = 0; x < 300; ++x) {
        // The buffer begins with the bottom row of the window, so rows are flipped: with top 20,
        // picture row 0 lies in buffer row 240 - 1 - 20 = 219.
        const uint8_t* p = &rgba[(static_cast<size_t>(kHeight - 1 - top - y) * kWidth + left + x) * 4];
        uint32_t got = 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        // The counter grows on each mismatch but only the first five are printed, so a wholly
        // wrong picture does not flood the output.
        if (got != seams(x, y) && wrong++ < 5)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got << " not " << seams(x, y);
      }
    }
    EXPECT_EQ(wrong, 0);
  }
};

TEST_F(ModelPixels, TexelQuadsShowTheExactPictureAcrossSeamsAndAfterANewContext) {
  WritePicture(*folder_, "Bin\\seams.tga", 300, 200, seams);
  modelHandle picture = ModelOpen(display_, "Bin\\seams.tga");
  ASSERT_NE(picture, 0u);
  ModelSetPosition(picture, 10, 20, 0);

  modelHandle rectangle = ModelNew(0, 0);
  // Gives the corners (0, 0), (8, 0), (0, 6) and (8, 6). The triangles 0, 1, 3 and 0, 3, 2 below
  // share the diagonal from corner 0 to corner 3.
  for (int i = 0; i < 4; ++i) ModelSetVertex(rectangle, i, {float(i % 2) * 8, float(i / 2) * 6, -5});
  modelPolygon polygon = ModelPolygonInit();
  polygon.corners[0] = {0, 0, 0};
  polygon.corners[1] = {1, 0, 1};
  polygon.corners[2] = {3, 0, 3};
  ModelSetPolygon(rectangle, 0, polygon);
  polygon.corners[1] = {3, 0, 3};
  polygon.corners[2] = {2, 0, 2};
  ModelSetPolygon(rectangle, 1, polygon);
  ModelSetColor(rectangle, 255, 128, 0, 255);
  // The picture covers columns 10 to 309 and rows 20 to 219, so the two small models at column 312
  // cannot disturb its pixels.
  ModelSetPosition(rectangle, 312, 230, 0);

  // Static, so that the lambda below can count its calls without a capture.
  static int rebuilds = 0;
  imageData* image = MakeImage(4, 4, 0xFF336699u);
  image->name = "captured";
  modelHandle captured = ModelNewFromImage(display_, image,
                                           [](int32_t, imageData*& blank) {
                                             ++rebuilds;
                                             ImageAllocate(blank, 4, 4);
                                             blank->loaded = 1;
                                             for (uint32_t& p : blank->pixels) p = 0xFF336699u;
                                           },
                                           true);
  // The caller's image may go at once: after the context is lost the pixels come from the
  // callback, not from this copy.
  ImageFree(image);
  ModelSetPosition(captured, 312, 2, 0);

  // The first pass draws with the textures as first built, the second with those rebuilt in the
  // new context; both must give the same pixels.
  for (int pass = 0; pass < 2; ++pass) {
    begin();
    ModelRender(picture);
    ModelRender(rectangle);
    ModelRender(captured);
    expectPicture(10, 20);
    EXPECT_EQ(Pixel(315, 233), 0xFFFF8000u) << "pass " << pass;
    EXPECT_EQ(Pixel(313, 3), 0xFF336699u) << "pass " << pass;
    GraphicsRenderEnd(display_);
    if (pass == 0) {
      // A full-screen switch: every asset released, the context made anew.
      ModelAssetsRelease();
      // GL textures and display lists belong to their context, so the assets are released while
      // the old one still exists and are rebuilt only after the new one is made.
      GraphicsDisplaysFreeRC();
      GraphicsDisplaysRecreateRC();
      ModelAssetsRecompile();
    }
  }
  // The first build used the image passed in, so only the recompile between the passes calls back.
  EXPECT_EQ(rebuilds, 1);

  // ModelDelete sets the caller's variable to 0, so a copy is needed to try a stale handle
  // afterwards.
  modelHandle stale = picture;
  ModelDelete(picture);
  ModelDelete(rectangle);
  ModelDelete(captured);
  EXPECT_EQ(ModelTextureManagerGet()->TextureCount(), 0);
  ModelRender(stale);
  EXPECT_NE(FileText(folder_->dataFolder() + "results.log").find("Error: ModelRender - Invalid model!\r\n"),
            std::string::npos);
}

TEST_F(ModelPixels, GlyphsAdvanceByWidthMinusOneAndWrapRowsOfTheAtlas) {
  // Solid blocks 40, 30 wide: "B" cannot follow "A" on the first atlas row.
  FotImage blocks{{40, 30}};
  folder_->write("game/Bin/Common/Fonts/Blocks.fot", FotBuild("Blocks", 'A', 'B', 10, {blocks}));
  int32_t font = FontOpen(display_, "Bin\\Common\\Fonts\\Blocks.fot");
  ASSERT_GT(font, 0);
  FontSetColor(font, 0xFFFFFFFFu);
  for (int pass = 0; pass < 2; ++pass) {
    begin();
    FontDrawTextClipped(font, 10, 100, "ABA", 200);
    // A covers 10..48, B 49..77, the second A 78..116.
    EXPECT_EQ(Pixel(10, 105), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(48, 105), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(60, 105), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(116, 105), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(118, 105), 0xFF000000u);
    EXPECT_EQ(Pixel(60, 99), 0xFF000000u);
    EXPECT_EQ(Pixel(60, 108), 0xFFFFFFFFu);  // a glyph quad is height - 1 tall
    EXPECT_EQ(Pixel(60, 109), 0xFF000000u);
    // One "AB" advances 39 + 29 = 68 pixels, so a second one does not fit into 80 and moves to the
    // line starting at row 160.
    FontDrawTextWrapped(font, 10, 150, "AB AB", 80);
    EXPECT_EQ(Pixel(60, 155), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(60, 165), 0xFFFFFFFFu);  // the second line, one height lower
    EXPECT_EQ(Pixel(100, 155), 0xFF000000u);
    GraphicsRenderEnd(display_);
    if (pass == 0) {
      ModelAssetsRelease();
      GraphicsDisplaysFreeRC();
      GraphicsDisplaysRecreateRC();
      ModelAssetsRecompile();
    }
  }
}

TEST_F(ModelPixels, ARasterisedFontReadsBackTheSameAfterANewContext) {
  const char* build = std::getenv("PALLWICK_BUILD_DIR");
  // A null pointer must not reach std::string, and the path is built before the test for an unset
  // variable.
  std::string path = std::string(build ? build : "") + "/game-root/Bin/Common/Fonts/Interface Medium.fot";
  if (!build || !PlatformFileExists(path)) GTEST_SKIP() << "the demo content is not built";
  int32_t font = FontOpen(display_, path);
  ASSERT_GT(font, 0);
  FontSetColor(font, 0xFFFFFFFFu);
  int32_t width = FontTextWidth(font, "ABA");
  // Widths add up letter by letter, without any kerning between neighbours.
  EXPECT_EQ(width, 2 * FontTextWidth(font, "A") + FontTextWidth(font, "B"));
  std::vector<uint8_t> frames[2];
  for (int pass = 0; pass < 2; ++pass) {
    begin();
    FontDrawTextClipped(font, 20, 30, "ABA", 0);
    // The read starts from the bottom left: a font of height 12 would give y = 240 - 30 - 12 =
    // 198, that is window rows 30 to 41. It starts at column 0, so the column in the buffer is the
    // window column.
    GraphicsReadPixels(0, kHeight - 30 - FontGetHeight(font), 200, FontGetHeight(font), frames[pass]);
    GraphicsRenderEnd(display_);
    if (pass == 0) {
      ModelAssetsRelease();
      GraphicsDisplaysFreeRC();
      GraphicsDisplaysRecreateRC();
      ModelAssetsRecompile();
    }
  }
  EXPECT_EQ(frames[0], frames[1]);
  // Something was drawn, and nothing right of the text's advance.
  int lit = 0, beyond = 0;
  for (int32_t y = 0; y < FontGetHeight(font); ++y)
    for (int32_t x = 0; x < 200; ++x) {
      // Red alone is enough for white text on black, and the threshold leaves out the faint edge
      // pixels.
      bool on = frames[0][(static_cast<size_t>(y) * 200 + x) * 4] > 128;
      lit += on;
      // One column of slack is allowed: with an advance of 30, pixels up to column 51 pass.
      if (on && x > 20 + width + 1) ++beyond;
    }
  EXPECT_GT(lit, 20);
  EXPECT_EQ(beyond, 0);
}

}  // namespace
