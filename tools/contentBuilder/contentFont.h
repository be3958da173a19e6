// contentFont: the FreeType rasteriser of the content builder.
//
// One typeface per font file is opened on first use and kept until
// ContentFontFinal. Characters are the bytes of the program's texts, which
// are Windows-1252: 32 to 126 are ASCII, 160 to 255 Latin-1, and 128 to 159
// the typographic extras of that code page (dashes, quotes, the euro sign).
//
// Two users:
//   - ContentDrawText / ContentTextWidth draw and measure a text at any pixel
//     size onto a canvas (titles and labels baked into pictures);
//   - ContentFontBuild rasterises the bitmap font file ".fot": an "FNT"
//     header (versions 1 and 0, name, first and last character, height) and
//     "IMG" chunks of 64 x 64 RGBA texels holding the glyphs white, their
//     coverage in the alpha channel, with one width byte per glyph.
//
// Glyph cells follow the game's font reader exactly: a glyph of width w is
// drawn from w - 1 texel columns and h - 1 rows (its last column and row are
// padding that the reader never shows), the pen advances by w - 1, and inside
// an image the glyphs sit left to right from (0, 0), going to the next row
// when x plus the next width reaches 64. A glyph that would cross the
// image's bottom starts the next image.
#pragma once

#include <cstdint>
#include <string>

#include "contentCanvas.h"

void ContentFontFinal();

// Horizontal alignment of ContentDrawText's x: 0 left, 1 centre, 2 right.
// y is the top of the text's line box (ascender above the baseline).
bool ContentDrawText(ContentCanvas& canvas, const std::string& fontFile, int pixelSize, float x,
                     float y, const std::string& text, uint32_t color, int alignment = 0);
int ContentTextWidth(const std::string& fontFile, int pixelSize, const std::string& text);
// Ascender plus descender of the size, in whole pixels.
int ContentLineHeight(const std::string& fontFile, int pixelSize);

// Builds the bytes of a ".fot" file for characters 32 to 255 at the pixel
// size. False with a message when the font file cannot be read.
bool ContentFontBuild(const std::string& fontFile, int pixelSize, const std::string& name,
                      std::string& bytes, std::string& error);

// The layout facts that the builder and its checker share.
constexpr int kFotImageSide = 64;
constexpr int kFotFirstCharacter = 32;
constexpr int kFotLastCharacter = 255;
