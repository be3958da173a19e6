// fwkFont: bitmap fonts from ".fot" files, and text drawn with them.
//
// Each display has its own font list, made when the display is added and
// emptied when it is closed; font ids run from 1 across all displays and are
// never reused. A ".fot" file holds a header chunk "FNT" (name, character
// range, line height) and image chunks "IMG": a 64 x 64 RGBA picture and the
// widths of the glyphs cut from it, left to right in rows of the line height.
// The glyphs of all images are numbered on from the font's first character.
//
// Every glyph is a small textured quad model; drawing places each glyph's
// model at the pen and renders it, so one model serves every occurrence of its
// character. Texts are laid out in whole pixels: a glyph advances the pen by
// its width minus one. A glyph of width 0 is no glyph, so the pen never moves
// back. The font pictures are textures without files of their own: after a
// change of rendering context FontRebuild reads them again from the font file,
// at the position recorded for each image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fwkImage.h"

// Also registers the display hooks that keep a font list per display.
void FontInit();
void FontFinal();

void FontDisplayAdd(int32_t display);
void FontDisplayRemove(int32_t display);
int32_t FontOpen(int32_t display, const std::string& path);
void FontClose(int32_t font);
int32_t FontFind(int32_t display, const std::string& name);
int32_t FontGetHeight(int32_t font);
int32_t FontTextWidth(int32_t font, const std::string& text);
void FontSetColor(int32_t font, uint32_t color);
void FontWrapText(int32_t font, int32_t width, const std::string& text, std::vector<std::string>& lines);
void FontDrawText(int32_t font, int32_t x, int32_t y, const std::string& text);
void FontDrawTextClipped(int32_t font, int32_t x, int32_t y, const std::string& text, int32_t maxWidth);
void FontDrawLines(int32_t font, int32_t x, int32_t y, const std::vector<std::string>& lines, int32_t first,
                   int32_t width, int32_t heightLimit, int32_t alignment);
void FontDrawTextWrapped(int32_t font, int32_t x, int32_t y, const std::string& text, int32_t width);
void FontRebuild(int32_t texture, imageData*& image);
