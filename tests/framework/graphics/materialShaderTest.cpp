/*
 * Checks how shader programs, materials and textures are opened, shared, selected and released.
 * Each test first creates a ModelWorld, then fetches the managers through their getters; the world
 * supplies the folder for input files, the log, and a record of GL calls and lists to compare
 * against. A material file leads to textures and, through its passes, to program files, which in
 * turn name a legacy shader file. Much of the checking is about ownership: shared programs and
 * textures must last as long as their users and be gone afterwards, also when an open fails
 * halfway.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "fwkImage.h"
#include "fwkModel.h"
#include "fwkModelLight.h"
#include "fwkModelShader.h"
#include "modelFixtures.h"

namespace {

uint32_t grey(int32_t, int32_t) { return 0xFF808080u; }

// The appended line end ties the match to the end of the logged line, so a message followed by
// extra text doesn't count.
bool logHas(const ModelWorld& world, const std::string& line) {
  return world.log().find(line + "\r\n") != std::string::npos;
}

TEST(ShaderPrograms, DefaultProgramsAreSharedByTheirFlags) {
  ModelWorld world;
  TModelShaderManager& shaders = *ModelShaderManagerGet();
  // The fourth flag asks for the first diffuse UV set, as the program name below shows. The second
  // call returns the same program and raises its count to 2 instead of building another.
  int32_t first = shaders.GetDefaultShader(false, false, false, true, false);
  int32_t again = shaders.GetDefaultShader(false, false, false, true, false);
  EXPECT_EQ(first, again);
  ASSERT_NE(shaders.Program(first), nullptr);
  EXPECT_EQ(shaders.Program(first)->name, "DEFAULTSHADER_UVDIFFUSE1");
  EXPECT_EQ(shaders.Program(first)->referenceCount, 2);
  EXPECT_EQ(shaders.GetAttributeLocation(first, "vertexPosition_modelspace"), 0);
  // This built-in program packs its slots: position at 0, the UV set at 1. Names match without
  // regard to case, and -1 answers both an undeclared attribute and an unknown id.
  EXPECT_EQ(shaders.GetAttributeLocation(first, "VERTEXUVDIFFUSE1"), 1);
  EXPECT_EQ(shaders.GetAttributeLocation(first, "vertexColor"), -1);
  EXPECT_EQ(shaders.GetUniformLocation(first, "textureSampler1"), 0);
  EXPECT_EQ(shaders.GetAttributeLocation(99, "vertexColor"), -1);
  EXPECT_EQ(shaders.GetUniformLocation(99, "x"), -1);
  EXPECT_TRUE(logHas(world, "Error: TModelShaderManager.GetAttributeLocation - Unable to get attribute location.  "
                            "Invalid shader ID passed."));
  EXPECT_TRUE(logHas(world, "Error: TModelShaderManager.GetUniformLocation - Unable to get uniform location.  "
                            "Invalid shader ID specified."));

  // ProgramRelease sets the id it is given to 0, so a copy is passed and first stays usable for
  // lookups. The count goes from 2 to 1 to 0, and the last step also deletes the GL list.
  int32_t id = first;
  shaders.ProgramRelease(id);
  EXPECT_EQ(id, 0);
  EXPECT_NE(shaders.Program(first), nullptr);
  id = first;
  shaders.ProgramRelease(id);
  EXPECT_EQ(shaders.Program(first), nullptr);
  EXPECT_TRUE(world.gl.lists.empty());
  shaders.ProgramRelease(id);  // 0: nothing
  EXPECT_FALSE(std::filesystem::exists(world.folder.dataFolder() + "DefaultShader_UVDiffuse1.legacyShader"));
}

TEST(ShaderPrograms, WriteShadersWritesTheDeclarations) {
  ModelWorld world({"-writeShaders"});
  ModelShaderManagerGet()->GetDefaultShader(true, false, false, true, false);
  EXPECT_EQ(FileText(world.folder.dataFolder() + "DefaultShader_Color_UVDiffuse1.legacyShader"),
            "#version 100\r\nattribute vertexPosition_modelspace;\r\nattribute vertexColor;\r\n"
            "attribute vertexUVDiffuse1;\r\n");
}

TEST(ShaderPrograms, LegacyFilesDeclareAttributesAtFixedSlots) {
  ModelWorld world;
  world.folder.write("game/Bin/Shaders/uv.prog", "[1.0]\r\nlegacy=uv.legacyShader\r\n");
  world.folder.write("game/Bin/Shaders/uv.legacyShader",
                     "// header\r\n\tattribute vertexUVDiffuse1;\r\nattribute(vertexColor); // colour\r\n"
                     "attribute unknownThing;\r\nuniform sampler2D x;\r\n");
  world.folder.write("game/Bin/Shaders/broken.prog", "[1.0]\r\nother=1\r\n");
  TModelShaderManager& shaders = *ModelShaderManagerGet();
  int32_t id = shaders.OpenProgram("Bin\\Shaders\\uv.prog");
  ASSERT_GT(id, 0);
  const modelShaderProgram* program = shaders.Program(id);
  // Slots in a legacy program follow from the attribute's name, not from the order of declaration:
  // the UV set comes first in the file yet sits at 4, the color second yet sits at 0, with empty
  // strings between. The unknown attribute and the uniform leave no trace.
  EXPECT_EQ(program->attributes,
            (modelShaderAttributeList{"VERTEXCOLOR", "", "", "", "VERTEXUVDIFFUSE1"}));
  EXPECT_EQ(shaders.GetAttributeLocation(id, "vertexUVDiffuse1"), 4);
  EXPECT_EQ(shaders.OpenProgram("bin\\shaders\\UV.PROG"), id);

  // The definition lacks its legacy key, so the path to open is the bare folder. Two messages
  // result, one from opening the shader file and one from the program that needed it.
  EXPECT_EQ(shaders.OpenProgram("Bin\\Shaders\\broken.prog"), 0);
  EXPECT_TRUE(logHas(world, "Error: TModelShaderManager.OpenShader - Unable to open shader file "
                            "\"Bin\\Shaders\\\"."));
  EXPECT_TRUE(logHas(world, "Error: TModelShaderManager.GenerateProgram - Unable to open legacy shader "
                            "\"Bin\\Shaders\\\" as part of program definition \"Bin\\Shaders\\broken.prog\"."));

  // A change of context: lists go, and come back from the names alone.
  int32_t plain = shaders.GetDefaultShader(false, false, true, false, false);
  shaders.AssetsRelease();
  EXPECT_TRUE(world.gl.lists.empty());
  shaders.AssetsRecompile();
  // One list for uv.prog and one for plain; the program that failed to open left none.
  EXPECT_EQ(world.gl.lists.size(), 2u);
  EXPECT_EQ(shaders.GetAttributeLocation(id, "vertexUVDiffuse1"), 4);
  EXPECT_EQ(shaders.GetAttributeLocation(plain, "vertexNormal_modelspace"), 1);
}

TEST(Materials, DefaultBuilderAndSelection) {
  ModelWorld world;
  TModelMaterialManager& materials = *ModelMaterialManagerGet();
  int32_t plain = materials.BuildDefault(false, false, false, {0, 0}, {0, 0});
  ASSERT_EQ(plain, 1);
  EXPECT_TRUE(materials.Select(plain, "default"));
  EXPECT_FALSE(materials.HasUV1());
  EXPECT_FALSE(materials.Select(plain, "SHADOW"));
  EXPECT_FALSE(materials.HasColor());
  // The first flag asks for vertex colors, so HasColor tells which of the two materials is current
  // in the checks that follow.
  int32_t colored = materials.BuildDefault(true, false, false, {0, 0}, {0, 0});
  EXPECT_TRUE(materials.Select(colored, "DEFAULT"));
  EXPECT_TRUE(materials.HasColor());
  EXPECT_FALSE(materials.Select(77, "DEFAULT"));  // unknown: the current one stays
  EXPECT_TRUE(materials.HasColor());
  // Deleting the selected material must also drop the selection, or HasColor would go on answering
  // for a material that is gone.
  materials.Delete(colored);
  EXPECT_FALSE(materials.HasColor());
  EXPECT_EQ(materials.Get(colored), nullptr);
}

TEST(Materials, MaterialFilesCases) {
  struct Case {
    // Printed on failure, and also compared below to pick the extra checks for "two passes", so
    // renaming that label switches them off.
    const char* label;
    std::string text;
    bool opens;
    const char* message;
  } cases[] = {
      {"version 1, nothing else", "[Header]\r\nVersion=1\r\n", true, nullptr},
      {"version 2", "[Header]\r\nVersion=2\r\n", false,
       "TModelMaterial.Open - Unsupported file version \"2\" in material file \"Bin\\m.mtrl\"."},
      {"no version", "[Data]\r\nData 1=a=b\r\n", false,
       "TModelMaterial.Open - Unsupported file version \"--INVALID--\" in material file \"Bin\\m.mtrl\"."},
      {"reference past the textures",
       "[Header]\r\nVersion=1\r\n[Textures]\r\nTexture 1=t.tga\r\nTexture 2=\"t.tga\",REPEAT\r\n"
       "[Render Pass 1]\r\nPass Name=default\r\nShader Program=p.prog\r\nTexture Reference 1=3\r\n",
       false,
       "TModelMaterial.Open - Invalid 1-based texture reference index \"3\" in \"Render Pass 1\" of material file "
       "\"Bin\\m.mtrl\"."},
      {"reference 0", "[Header]\r\nVersion=1\r\n[Render Pass 1]\r\nPass Name=a\r\nTexture Reference 1=0\r\n", false,
       "TModelMaterial.Open - Invalid 1-based texture reference index \"0\" in \"Render Pass 1\" of material file "
       "\"Bin\\m.mtrl\"."},
      {"program missing", "[Header]\r\nVersion=1\r\n[Render Pass 1]\r\nPass Name=a\r\n", false,
       "TmodelMaterial.Build (shaderProgram) - Shader program file \"Bin\\--INVALID--\" does not exist.  Material "
       "not created."},
      {"program that fails", "[Header]\r\nVersion=1\r\n[Render Pass 1]\r\nPass Name=a\r\nShader Program=bad.prog\r\n",
       false, "TmodelMaterial.Build (shaderProgram) - Unable to open shader program \"Bin\\bad.prog\".  Material not "
              "created."},
      {"texture that fails", "[Header]\r\nVersion=1\r\n[Textures]\r\nTexture 1=none.tga\r\n", false,
       "TModelTextureManager.OpenTexture - Unable to open texture image \"Bin\\none.tga\".  No texture created."},
      {"two passes",
       "[Header]\r\nVersion=1\r\n[Textures]\r\nTexture 1=t.tga, blend , repeat\r\n[Render Pass 1]\r\n"
       "Pass Name=default\r\nShader Program=p.prog\r\nTexture Reference 1=1\r\n[Render Pass 2]\r\n"
       "Pass Name=glow\r\nShader Program=p.prog\r\n[Render Pass 4]\r\nPass Name=never\r\n",
       true, nullptr},
  };
  for (const Case& c : cases) {
    // A new world per case starts with its own log, so an earlier case's message can't satisfy the
    // search.
    ModelWorld world;
    WritePicture(world.folder, "Bin\\t.tga", 8, 8, grey);
    world.folder.write("game/Bin/p.prog", "[1.0]\r\nlegacy=p.legacyShader\r\n");
    world.folder.write("game/Bin/p.legacyShader", "attribute vertexUVDiffuse1;\r\n");
    world.folder.write("game/Bin/bad.prog", "[1.0]\r\nlegacy=nothing.legacyShader\r\n");
    world.folder.write("game/Bin/m.mtrl", c.text);
    TModelMaterialManager& materials = *ModelMaterialManagerGet();
    int32_t before = materials.NextId();
    // Open swaps the extension for .mtrl, so asking for m.jpg finds m.mtrl. A failed open returns
    // 0 and uses up no id.
    int32_t id = materials.Open("Bin\\m.jpg");
    EXPECT_EQ(id != 0, c.opens) << c.label;
    EXPECT_EQ(materials.NextId(), before + (c.opens ? 1 : 0)) << c.label;
    if (c.message) {
      EXPECT_TRUE(logHas(world, std::string("Error: ") + c.message)) << c.label << "\n" << world.log();
    }
    if (c.opens && std::string(c.label) == "two passes") {
      TModelMaterial* material = materials.Get(id);
      // Passes are read in sequence until a number is missing: with 3 absent, Render Pass 4 is
      // ignored and the count is 2.
      EXPECT_EQ(material->PassCount(), 2);
      EXPECT_TRUE(material->PassSelect("DEFAULT"));
      EXPECT_TRUE(material->HasUV1());
      EXPECT_EQ(material->TextureReferenceGet(0).texel, 0);
      EXPECT_TRUE(material->PassSelect("Glow"));
      EXPECT_EQ(material->TextureReferenceGet(0).handle, -1);
    }
    // Whatever happened, no texture outlives the materials that used it.
    materials.Delete(id);
    // After a failed open id is 0 and the delete has no material to remove, so Open itself must
    // have closed whatever it had opened.
    EXPECT_EQ(ModelTextureManagerGet()->TextureCount(), 0) << c.label;
  }
}

TEST(Materials, InitialTexturesShiftTheKeysAndStayAliveAfterAFailure) {
  ModelWorld world;
  WritePicture(world.folder, "Bin\\light.tga", 8, 8, grey);
  WritePicture(world.folder, "Bin\\t.tga", 8, 8, grey);
  TModelTextureManager& textures = *ModelTextureManagerGet();
  int32_t lightMap = textures.OpenTexture("Bin\\light.tga", true, false, false);
  world.folder.write("game/Bin/face.mtrl",
                     "[Header]\r\nVersion=1\r\n[Textures]\r\nTexture 1=ignored.tga\r\nTexture 2=t.tga\r\n");
  TModelMaterialManager& materials = *ModelMaterialManagerGet();
  // Textures passed in take the first keys. The light map fills key 1, so ignored.tga, which
  // doesn't exist, is not opened, and Texture 2 from the file becomes the second of two.
  int32_t id = materials.OpenFile("Bin\\face.tga", {{lightMap, 0}});
  ASSERT_NE(id, 0);
  EXPECT_EQ(materials.Get(id)->Textures().size(), 2u);
  materials.Delete(id);

  world.folder.write("game/Bin/bad.mtrl", "[Header]\r\nVersion=1\r\n[Render Pass 1]\r\nPass Name=a\r\n");
  // The material fails for want of a shader program. Its cleanup must leave the caller's hold on
  // the light map intact until CloseTexture below.
  EXPECT_EQ(materials.OpenFile("Bin\\bad.bsp", {{lightMap, 0}}), 0);
  EXPECT_TRUE(textures.TexelValid(lightMap, 0));  // the shared light map survives
  EXPECT_EQ(textures.TextureCount(), 1);
  textures.CloseTexture(lightMap);
  EXPECT_EQ(textures.TextureCount(), 0);
  EXPECT_EQ(materials.Open("Bin\\nomaterial.tga"), 0);  // no ".mtrl": 0 without a message
}

TEST(Materials, PerTexelBuilder) {
  ModelWorld world;
  WritePicture(world.folder, "Bin\\wide.tga", 300, 200, grey);
  WritePicture(world.folder, "Bin\\alpha.tga", 8, 8, grey);
  TModelMaterialManager& materials = *ModelMaterialManagerGet();
  std::vector<int32_t> ids;
  EXPECT_TRUE(materials.Build(false, false, true, "Bin\\wide.tga", true, false, true, "Bin\\alpha.tga", true, false,
                              ids));
  // The 300 x 200 picture is cut into four texels, and each gets its own material in texel order,
  // so ids[3] refers to texel 3.
  EXPECT_EQ(ids.size(), 4u);
  EXPECT_EQ(materials.Get(ids[3])->TextureReferenceGet(0).texel, 3);
  for (int32_t id : ids) materials.Delete(id);
  EXPECT_EQ(ModelTextureManagerGet()->TextureCount(), 0);

  int32_t next = materials.NextId();
  // ids still holds the four deleted ids here, so the failing call has to empty it.
  EXPECT_FALSE(materials.Build(false, false, false, "Bin\\wide.tga", true, false, true, "Bin\\none.tga", true, false,
                               ids));
  EXPECT_TRUE(ids.empty());
  EXPECT_TRUE(logHas(world, "Error: TModelMaterialManager.Build - Unable to open diffuse texture 2 "
                            "\"Bin\\none.tga\"."));
  EXPECT_EQ(ModelTextureManagerGet()->TextureCount(), 0);  // texture 1 is closed again
  EXPECT_EQ(materials.NextId(), next);
}

TEST(Lights, TheManagerChangesNoState) {
  ModelWorld world;
  // Counted after the world is set up, so that GL calls made during setup don't enter the
  // comparison.
  size_t before = world.gl.calls.size();
  ModelLightManagerGet()->Refresh();
  EXPECT_EQ(world.gl.calls.size(), before);
  EXPECT_FALSE(ModelLightManagerGet()->LightingOn());
  EXPECT_EQ(ModelLightManagerGet()->LightCount(), 0);
}

}  // namespace
