// The OBJ line drawings of the sample package (assimp-testmodels): lines end
// only at CR here, so the LF-only files as shipped read as one line and load
// empty, and a CR LF copy gives its strips.
#include <gtest/gtest.h>

#include <filesystem>

#include "fwkModel.h"
#include "modelFixtures.h"
#include "testSupport.h"

TEST(ObjSamples, LineDrawingsLoadOnceTheirLinesEndInCarriageReturns) {
  ModelWorld world;
  const std::string sample = "/usr/share/assimp/models/OBJ/testline.obj";
  ASSERT_TRUE(std::filesystem::exists(sample)) << "installed by setup.sh (assimp-testmodels)";
  const std::string text = FileText(sample);
  world.folder.write("game/Bin/shipped.obj", text);
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  world.folder.write("game/Bin/crlf.obj", crlf);

  modelHandle shipped = ModelOpen(1, "Bin\\shipped.obj");
  ASSERT_NE(shipped, 0u);
  EXPECT_EQ(ModelGetMeshCount(shipped), 0);
  modelHandle lines = ModelOpen(1, "Bin\\crlf.obj");
  ASSERT_NE(lines, 0u);
  EXPECT_EQ(ModelGetMeshCount(lines), 6);
  EXPECT_EQ(ModelGetVertexCount(lines), 24);
  vector3 v;
  ModelGetVertex(lines, 0, v);  // "l 4 3 2 1" starts at point 4
  EXPECT_FLOAT_EQ(v.x, -0.5f);
  EXPECT_FLOAT_EQ(v.y, 0.5f);
  EXPECT_FLOAT_EQ(v.z, 0.5f);
}
