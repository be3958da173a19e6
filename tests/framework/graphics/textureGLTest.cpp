// The texture manager on a real rendering context (Xvfb with Mesa's software
// renderer): texels read back with glGetTexImage, a change of context, and
// the renderer's own GL_INVALID_VALUE for a texture it cannot hold.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "displaySupport.h"
#include "fwkFont.h"
#include "fwkGraphics.h"
#include "fwkImage.h"
#include "fwkModel.h"
#include "fwkModelTexture.h"
#include "imageFixtures.h"
#include "platformVideo.h"
#include "testSupport.h"

namespace {

class TextureGL : public GLWindowTest {
 protected:
  TextureGL() : GLWindowTest(64, 64) {}
  void SetUp() override {
    GLWindowTest::SetUp();
    if (Ready()) manager_ = std::make_unique<TModelTextureManager>();
  }
  void TearDown() override {
    manager_.reset();
    GLWindowTest::TearDown();
  }

  // The texel as the GL holds it, 0xAARRGGBB per pixel.
  std::vector<uint32_t> readTexel(int32_t handle, int32_t texel) {
    const modelTexelDimension d = manager_->TexelDimensions(handle)[size_t(texel)];
    manager_->TextureBind(0, modelTextureRef{handle, texel});
    std::vector<uint8_t> bytes(size_t(d.width) * size_t(d.height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    std::vector<uint32_t> pixels;
    for (size_t i = 0; i < bytes.size(); i += 4)
      pixels.push_back(uint32_t(bytes[i + 3]) << 24 | uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2]);
    return pixels;
  }

  std::unique_ptr<TModelTextureManager> manager_;
};

TEST_F(TextureGL, BorderedCutReadsBackAndSurvivesAChangeOfContext) {
  const FixtureRows colors = FixtureColors(300, 200, true);
  TgaOptions tga;
  tga.depth = 32;
  tga.descriptor = 0x28;
  folder_->write("game/Bin/Room.tga", TgaBuild(colors, tga));
  const int32_t first = manager_->OpenTexture("Bin\\Room.tga", false, false, true);
  const int32_t second = manager_->OpenTexture("Bin\\Room.tga", false, false, true);
  ASSERT_GT(first, 0);
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(manager_->TextureCount(), 1);
  ASSERT_EQ(manager_->TexelCount(first), 4);

  auto image = [&](int x, int y) { return colors.values[size_t(y * 300 + x)]; };
  // Texel 3 holds columns 254..299 and rows 126..199 inside its frame.
  std::vector<uint32_t> texel = readTexel(first, 3);
  auto at = [&](int x, int y) { return texel[size_t(y * 64 + x)]; };
  EXPECT_EQ(at(1, 1), image(254, 126));
  EXPECT_EQ(at(46, 74), image(299, 199));
  EXPECT_EQ(at(0, 1), image(254, 126));    // left edge of the frame
  EXPECT_EQ(at(47, 74), image(299, 199));  // right edge
  EXPECT_EQ(at(10, 75), image(263, 199));  // bottom edge
  EXPECT_EQ(at(0, 0), image(254, 126));    // corner
  EXPECT_EQ(at(48, 10), 0u);               // past the frame
  EXPECT_EQ(at(10, 76), 0u);

  std::vector<std::vector<uint32_t>> before;
  for (int t = 0; t < 4; ++t) before.push_back(readTexel(first, t));
  manager_->AssetsRelease();
  GraphicsDisplaysFreeRC();
  GraphicsDisplaysRecreateRC();
  ASSERT_TRUE(GraphicsDisplayHasContext(display_));
  manager_->AssetsRecompile();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(readTexel(second, t), before[size_t(t)]) << t;
}

// 40000 x 4 asks for 32768-wide texels, more than the renderer holds: the
// probe halves on its GL_INVALID_VALUE until the renderer takes it.
TEST_F(TextureGL, ProbeFindsTheRenderersLimit) {
  GLint maximum = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximum);
  ASSERT_GT(maximum, 0);
  imageData* list = nullptr;
  imageData* r = ImageAdd(list);
  r->width = 40000;
  r->height = 4;
  r->pixels.assign(160000, 0xFF336699);
  int32_t tw = 0, th = 0;
  manager_->CalcSize(list, false, false, tw, th, "wide");
  EXPECT_EQ(th, 4);
  EXPECT_LE(tw, maximum);
  EXPECT_EQ(tw & (tw - 1), 0);
  if (maximum < 32768) {
    EXPECT_EQ(tw, maximum);
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  ImageFree(list);
}

}  // namespace
