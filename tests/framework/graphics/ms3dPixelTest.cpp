// A MilkShape sample drawn for real (Xvfb with Mesa's software renderer):
// each group in its material's diffuse colour, and nothing around it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "displaySupport.h"
#include "fwkGraphics.h"
#include "fwkModel.h"
#include "testSupport.h"

namespace {

constexpr int32_t kWidth = 320, kHeight = 240;

class MilkShapePixels : public GLWindowTest {
 protected:
  MilkShapePixels() : GLWindowTest(kWidth, kHeight) {}
};

void expectColour(uint32_t got, uint32_t want, const char* where) {
  for (int shift : {16, 8, 0})
    EXPECT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), 1)
        << where << ": " << std::hex << got << " not " << want;
}

}  // namespace

TEST_F(MilkShapePixels, TwoSpheresShowTheirDiffuseColours) {
  const std::string sample = "/usr/share/assimp/models/MS3D/twospheres_withmats.ms3d";
  ASSERT_TRUE(std::filesystem::exists(sample)) << "installed by setup.sh (assimp-testmodels)";
  folder_->write("game/Bin/spheres.ms3d", FileText(sample));
  modelHandle spheres = ModelOpen(display_, "Bin\\spheres.ms3d");
  ASSERT_NE(spheres, 0u);
  // The small sphere lies around (-24, 25) with radius 39, the large one
  // around (73, 87) with radius 94; both fit the window from (100, 20).
  ModelSetPosition(spheres, 100, 20, 0);
  for (int pass = 0; pass < 2; ++pass) {
    GraphicsRenderBegin(display_);
    GraphicsViewportSet(0, 0, kWidth, kHeight);
    GraphicsSet2D(kWidth, kHeight);
    const uint32_t background = Pixel(250, 15);
    ModelRender(spheres);
    EXPECT_EQ(ModelMeshesDrawn(spheres), 2);
    // Group Sphere01 has material 1, Sphere03 material 0.
    expectColour(Pixel(100 - 50, 20 + 25), 0xFD9BAA, "small sphere");
    expectColour(Pixel(100 + 120, 20 + 150), 0xA6F2B7, "large sphere");
    EXPECT_EQ(Pixel(250, 15), background);
    GraphicsRenderEnd(display_);
  }
  ModelDelete(spheres);
}
