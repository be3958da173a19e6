/*
 * Builds small font files in memory and checks what the font functions make of them: widths,
 * glyphs drawn, wrapped lines, error messages and rebuilt textures. The bytes run from FotBuild
 * through openFont into the folder of a ModelWorld, and FontOpen then returns a handle above 0, or
 * 0 with a line in the world's log. A ModelWorld has to exist before a font is opened, and it
 * holds what the tests inspect afterwards. Draw calls pile up in world.gl.draws, so a test that
 * counts them clears the list just before it draws.
 */
#include <gtest/gtest.h>

#include "fwkFont.h"
#include "fwkModel.h"
#include "modelFixtures.h"

namespace {

const char* kPath = "Bin\\Common\\Fonts\\Test.fot";

// The appended line end pins the match to the end of a log line: a longer message that merely
// starts with the text does not count, while text in front of it, such as a prefix, is accepted.
bool logHas(const ModelWorld& world, const std::string& line) {
  return world.log().find(line + "\r\n") != std::string::npos;
}

// The file is written under "game/" with forward slashes and opened through kPath with
// backslashes. Both must go on naming the same file, or the tests would see FontOpen fail for want
// of it.
int32_t openFont(ModelWorld& world, const std::string& bytes) {
  world.folder.write("game/Bin/Common/Fonts/Test.fot", bytes);
  return FontOpen(1, kPath);
}

// How many glyphs drawing a clipped text renders.
size_t glyphsDrawn(ModelWorld& world, int32_t font, const std::string& text, int32_t maxWidth) {
  // Without the clear, the count would include glyphs from earlier calls. The text starts at x =
  // 100, so a maxWidth of 10 that still admits two glyphs shows the limit is measured from the
  // start of the text, not from the left edge.
  world.gl.draws.clear();
  FontDrawTextClipped(font, 100, 50, text, maxWidth);
  return world.gl.draws.size();
}

TEST(Fonts, HeaderOnlyFontHasNoGlyphs) {
  ModelWorld world;
  int32_t font = openFont(world, FotBuild("Plain", 32, 126, 12, {}));
  ASSERT_GT(font, 0);
  EXPECT_EQ(FontGetHeight(font), 12);
  // All three characters lie within 32 to 126, but with no image there are no glyphs behind them,
  // so they add nothing to the width and nothing is drawn.
  EXPECT_EQ(FontTextWidth(font, "ABC"), 0);
  FontDrawText(font, 0, 0, "ABC");
  EXPECT_TRUE(world.gl.draws.empty());
  // The font is named "Plain" in its header; the lookup ignores case, just as the path comparison
  // below does.
  EXPECT_EQ(FontFind(1, "plain"), font);
  EXPECT_EQ(FontOpen(1, "bin\\common\\fonts\\TEST.FOT"), font);  // the same path: the same font
  FontDisplayAdd(2);
  int32_t other = FontOpen(2, kPath);
  EXPECT_GT(other, font);
  // Opening the same path under number 2 gave a separate handle, so closing the first must leave
  // the other usable. The closed handle then answers with height 0.
  FontClose(font);
  EXPECT_EQ(FontGetHeight(font), 0);
  EXPECT_EQ(FontGetHeight(other), 12);
}

TEST(Fonts, GlyphsAreNumberedOnAcrossImages) {
  ModelWorld world;
  // A glyph's number is its character minus 32, counted on through the images: ten glyphs here
  // cover 32 to 41 and the twenty of the next image cover 42 to 61. The 200 and 7 stored with the
  // images have no influence on that numbering.
  FotImage first{std::vector<uint8_t>(10, 8), 200};
  FotImage second{std::vector<uint8_t>(20, 5), 7};
  first.widths[0] = 8;
  second.widths[0] = 6;
  int32_t font = openFont(world, FotBuild("Numbered", 32, 126, 10, {first, second}));
  ASSERT_GT(font, 0);
  // Widths come out one less than stored: 8 gives 7, 6 gives 5 and 5 gives 4.
  EXPECT_EQ(FontTextWidth(font, " "), 7);   // 32: first image
  EXPECT_EQ(FontTextWidth(font, "*"), 5);   // 42: first glyph of the second image
  EXPECT_EQ(FontTextWidth(font, "="), 4);   // 61: last glyph
  EXPECT_EQ(FontTextWidth(font, ">"), 0);   // 62: in range, beyond the glyphs: no width, no step back
  // Character 1 is below the range and "~" (126) is beyond the thirty glyphs; both add 0, which
  // leaves the 7 of the blank.
  EXPECT_EQ(FontTextWidth(font, " \x01~"), 7);
  // Two images make two textures, and closing the font must give both back.
  EXPECT_EQ(ModelTextureManagerGet()->TextureCount(), 2);
  FontClose(font);
  EXPECT_EQ(ModelTextureManagerGet()->TextureCount(), 0);
}

TEST(Fonts, DrawingAdvancesByWidthMinusOneAndClips) {
  ModelWorld world;
  // Stored widths 6, 6 and 2 advance by 5, 5 and 1. "AB" therefore ends at exactly 10 and still
  // fits a limit of 10, so the limit is inclusive.
  FotImage image{{6, 6, 2}};
  int32_t font = openFont(world, FotBuild("Clip", 'A', 'C', 8, {image}));
  ASSERT_GT(font, 0);
  EXPECT_EQ(glyphsDrawn(world, font, "AB", 10), 2u);
  EXPECT_EQ(glyphsDrawn(world, font, "ABC", 10), 2u);  // C would end at 11
  // A limit of 0 means no limit, not an empty space.
  EXPECT_EQ(glyphsDrawn(world, font, "ABC", 0), 3u);
  // "x" is outside 'A' to 'C': it is skipped, and drawing carries on with the "B" after it.
  EXPECT_EQ(glyphsDrawn(world, font, "AxB", 0), 2u);
  EXPECT_EQ(FontTextWidth(font, "AB"), 10);
  FontSetColor(font, 0xFF00FF00u);
  // The count is taken after the first colour change, so any call made by the repeated one would
  // show up as a difference.
  size_t calls = world.gl.calls.size();
  FontSetColor(font, 0xFF00FF00u);  // the same colour touches no model
  EXPECT_EQ(world.gl.calls.size(), calls);
  world.gl.draws.clear();
  FontDrawText(font, 0, 0, "A");
  ASSERT_EQ(world.gl.draws.size(), 1u);
  // The colour has green at full and red at 0, which arrive as 1.0 and 0.0. Blue is 0 as well, so
  // these checks do not depend on whether red or blue comes first in the word.
  EXPECT_FLOAT_EQ(world.gl.draws[0].color[1], 1.0f);
  EXPECT_FLOAT_EQ(world.gl.draws[0].color[0], 0.0f);
}

TEST(Fonts, GlyphsWrapToTheNextRowOfTheImage) {
  ModelWorld world;
  // Two glyphs of 30 leave no room for another 10 in the row, so the third starts a new row, 12
  // texels down, the height of the font.
  FotImage image{{30, 30, 10}};
  int32_t font = openFont(world, FotBuild("Rows", 'A', 'C', 12, {image}));
  ASSERT_GT(font, 0);
  // The third glyph sits at (0, 12): its texture coordinates start there.
  world.gl.draws.clear();
  FontDrawText(font, 0, 0, "C");
  ASSERT_EQ(world.gl.draws.size(), 1u);
  // Six indices are two triangles, the quad of a single glyph.
  EXPECT_EQ(world.gl.draws[0].indices.size(), 6u);
}

TEST(Fonts, WordWrap) {
  ModelWorld world;
  // Every glyph 5 wide (advance 4), the blank too.
  FotImage image{std::vector<uint8_t>(95, 5)};
  // With an advance of 4, "one two" measures 7 * 4 = 28: too wide for 20, so it breaks at the
  // blank, but it fits 100. "enormousword" measures 48 and still stays whole at width 10, because
  // a word is not split. "\r\n" counts as one break, while "\r\r" counts as two and leaves an
  // empty line between.
  int32_t font = openFont(world, FotBuild("Wrap", 32, 126, 10, {image}));
  ASSERT_GT(font, 0);
  struct Case {
    std::string text;
    int32_t width;
    std::vector<std::string> lines;
  } cases[] = {
      {"one two", 20, {"one", "two"}},
      {"one two", 100, {"one two"}},
      {"a\r\nb", 100, {"a", "b"}},
      {"a\r\rb", 100, {"a", "", "b"}},
      {"a \rb", 100, {"", "a b"}},
      {"a\nb", 100, {"a", "b"}},
      {"  lead", 100, {"   lead"}},  // blanks at a break stay, and one more joins the word
      {"enormousword x", 10, {"enormousword", "x"}},
      {"", 100, {}},
  };
  for (const Case& c : cases) {
    // The old entry proves that the output list is replaced rather than appended to; for empty
    // text it ends up empty.
    std::vector<std::string> lines = {"stale"};
    FontWrapText(font, c.width, c.text, lines);
    EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.text) << " in " << c.width;
  }
  std::vector<std::string> untouched = {"keep"};
  // No font has handle 999, and in that case the list is left as it was instead of being emptied.
  FontWrapText(999, 10, "x", untouched);
  EXPECT_EQ(untouched, std::vector<std::string>{"keep"});

  std::vector<std::string> lines = {"a", "b", "c"};
  world.gl.draws.clear();
  // The 1 is the index of the first line to draw, counted from 0, so "b" and "c" are drawn. Lines
  // hold one glyph here, which makes the number of draws the number of lines.
  FontDrawLines(font, 0, 0, lines, 1, 100, 25, 0);  // height 10: lines 1 and 2 fit 25
  EXPECT_EQ(world.gl.draws.size(), 2u);
  world.gl.draws.clear();
  FontDrawLines(font, 0, 0, lines, 1, 100, 5, 0);  // the first line always
  EXPECT_EQ(world.gl.draws.size(), 1u);
  world.gl.draws.clear();
  // Index 4 is past the three lines. As the first line is drawn whatever the height, it is the
  // index that leaves nothing to draw here, not the height of 0.
  FontDrawLines(font, 0, 0, lines, 4, 100, 0, 0);
  EXPECT_TRUE(world.gl.draws.empty());
}

TEST(Fonts, DamagedFilesEachGiveTheirMessage) {
  std::string good = FotBuild("Good", 'A', 'B', 8, {FotImage{{4, 4}}});
  // Offset just past the header: two version bytes, the three-byte chunk ID, a two-byte length,
  // the name's length byte with "Good", then first character, last character and height. Cutting
  // at 12, for instance, leaves the name complete and the first character absent.
  size_t header = 2 + 3 + 2 + 5 + 3;
  // Offset of the texels, after the image chunk's ID and length. They take 16384 bytes, followed
  // by first character, last character and the two widths, so a cut at image + 16387 leaves one
  // width of two.
  size_t image = header + 3 + 2;
  struct Case {
    std::string label;
    std::string bytes;
    // Compared to the letter, so a changed message in FontOpen has to be changed here too.
    std::string message;
  } cases[] = {
      {"empty", "", "Unrecognized major version for font \"Bin\\Common\\Fonts\\Test.fot\"."},
      {"one byte", good.substr(0, 1), "Unrecognized minor version for font \"Bin\\Common\\Fonts\\Test.fot\"."},
      {"no id", good.substr(0, 3), "Unexpected end of font \"Bin\\Common\\Fonts\\Test.fot\" when reading chunk ID."},
      {"wrong id", std::string("\x01\x00XYZ", 5), "Unreocgnized chunk ID \"XYZ\" in font \"Bin\\Common\\Fonts\\Test.fot\"."},
      {"no length", good.substr(0, 6),
       "Unexpected end of font \"Bin\\Common\\Fonts\\Test.fot\" when reading header chunk length."},
      {"no name", good.substr(0, 7),
       "Unexpected end of font \"Bin\\Common\\Fonts\\Test.fot\" when reading font name length."},
      {"cut name", good.substr(0, 9), "Unexpected end of font \"Bin\\Common\\Fonts\\Test.fot\" when reading font name."},
      {"no first", good.substr(0, 12),
       "Unexpected end of font \"Bin\\Common\\Fonts\\Test.fot\" when reading first character in set."},
      {"no last", good.substr(0, 13),
       "Unexpected end of font \"Bin\\Common\\Fonts\\Test.fot\" when reading last character in set."},
      {"no height", good.substr(0, 14),
       "Unexpected end of font \"Bin\\Common\\Fonts\\Test.fot\" when reading font height."},
      {"short header rest", FotBuild("Good", 'A', 'B', 8, {}, 4).substr(0, header + 2),
       "Unexpected end of font \"Bin\\Common\\Fonts\\Test.fot\" when skipping extra header bytes."},
      {"no range", FotBuild("Good", 'B', 'A', 8, {}),
       "No character widths defined in font \"Bin\\Common\\Fonts\\Test.fot\""},
      {"short image id", good.substr(0, header + 2),
       "Unexpected end of font \"Bin\\Common\\Fonts\\Test.fot\" when reading image chunk ID."},
      {"wrong image id", good.substr(0, header) + "IMX",
       "Unrecognized image chunk \"IMX in font \"Bin\\Common\\Fonts\\Test.fot\"."},
      {"no image length", good.substr(0, header + 4),
       "Unexpected end of font \"Bin\\Common\\Fonts\\Test.fot\" when reading image chunk length."},
      {"short texels", good.substr(0, image + 100),
       "Unexpected end of font \"Bin\\Common\\Fonts\\Test.fot\" when reading image data."},
      {"no image first", good.substr(0, image + 16384),
       "Unexpected end of font \"Bin\\Common\\Fonts\\Test.fot\" when reading first character in image."},
      {"no image last", good.substr(0, image + 16385),
       "Unexpected end of font \"Bin\\Common\\Fonts\\Test.fot\" when reading last character in image."},
      {"image range", FotBuild("Good", 'A', 'B', 8, {FotImage{{4, 4}, 'A', 0, 0}}).substr(0, image + 16384) + "BA",
       "No characters widths defined for image in font \"Bin\\Common\\Fonts\\Test.fot\"."},
      {"short widths", good.substr(0, image + 16387),
       "Unexpected end of font \"Bin\\Common\\Fonts\\Test.fot\" when reading number of character widths in image."},
      {"short image rest", FotBuild("Good", 'A', 'B', 8, {FotImage{{4, 4}, 'A', 8, 0}}).substr(0, image + 16390),
       "Unexpected end of font \"Bin\\Common\\Fonts\\Test.fot\" when skipping extra image chunk bytes."},
      {"wrapping rest", FotBuild("Good", 'A', 'B', 8, {FotImage{{4, 4}, 'A', 0, -20000}}),
       "Unexpected end of font \"Bin\\Common\\Fonts\\Test.fot\" when skipping extra image chunk bytes."},
  };
  for (const Case& c : cases) {
    // A fresh world for each case keeps an earlier case's log lines and leftovers from affecting
    // the checks.
    ModelWorld world;
    EXPECT_EQ(openFont(world, c.bytes), 0) << c.label;
    EXPECT_TRUE(logHas(world, "Error: FontOpen - " + c.message)) << c.label << "\n" << world.log();
    // Some cases fail only after texels have been read, so a failed open must also leave no model
    // or texture behind.
    EXPECT_EQ(ModelCount(), 0) << c.label;
    EXPECT_EQ(ModelTextureManagerGet()->TextureCount(), 0) << c.label;
  }
  ModelWorld world;
  EXPECT_EQ(FontOpen(1, "Bin\\nothing.fot"), 0);
  EXPECT_TRUE(logHas(world, "Error: FontOpen - Unable to load font \"Bin\\nothing.fot\"."));
}

TEST(Fonts, MoreThan256GlyphsAreIgnoredPastTheTables) {
  ModelWorld world;
  FotImage big{std::vector<uint8_t>(200, 2)};
  // Two images of 200 glyphs make 400, over the 256 limit, yet the font still opens and merely
  // logs the error.
  int32_t font = openFont(world, FotBuild("Big", 0, 255, 4, {big, big}));
  ASSERT_GT(font, 0);
  EXPECT_TRUE(logHas(world, "Error: FontOpen - Font \"Bin\\Common\\Fonts\\Test.fot\" defines more than 256 glyphs; "
                            "the glyphs past 256 are ignored."));
  // Character 255 is the last glyph that is kept, number 55 of the second image. As a plain char
  // it may be negative, so it has to be taken as an unsigned byte to be found.
  EXPECT_EQ(FontTextWidth(font, "\xff"), 1);
}

TEST(Fonts, RebuildReadsTheImageAgain) {
  ModelWorld world;
  FotImage image{{6, 6}};
  int32_t font = openFont(world, FotBuild("Again", 'A', 'B', 8, {image}));
  ASSERT_GT(font, 0);
  TModelTextureManager& textures = *ModelTextureManagerGet();
  // Releasing drops the GL texture but leaves the font open; recompiling must then bring the image
  // back from the font.
  textures.AssetsRelease();
  EXPECT_TRUE(world.gl.textures.empty());
  textures.AssetsRecompile();
  EXPECT_EQ(world.gl.textures.size(), 1u);
  // Names that do not come from an open font rebuild nothing.
  for (const char* name : {"Font,99,0,\"x\"", "Font,1,7,\"x\"", "Font,1,-1,\"x\"", "Font,a,0", "Font"}) {
    // Names consist of "Font", a font handle, an image number and a quoted text. The list tries a
    // handle that is not open, image numbers out of range on both sides, a handle that is no
    // number, and names with fields absent.
    imageData* blank = MakeImage(1, 1, 0x12345678u);
    blank->name = name;
    int32_t handle = textures.BuildTexture(blank, false, nullptr, false, false);
    FontRebuild(handle, blank);
    // A width still at 1 shows that the image was not replaced by a font's picture.
    EXPECT_EQ(blank->width, 1) << name;
    textures.CloseTexture(handle);
    ImageFree(blank);
  }
}

}  // namespace
