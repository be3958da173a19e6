// What speech bubbles and dialog options need in a test folder: the
// interface font, and the thirteen pictures of a bubble type.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UntGameBubbles.h"
#include "UntGameLayers.h"
#include "fwkFont.h"
#include "modelFixtures.h"

// Writes "Interface Medium.fot" (height 14, glyphs 32 to 126 of the given
// widths, so that each advances its width less one), opens it as font 1 and
// makes it the world's interface font; the font's handle, 0 when it failed.
inline int32_t InterfaceFontWrite(const TestFolder& folder, const std::vector<uint8_t>& widths) {
  folder.write("game/Bin/Common/Fonts/Interface Medium.fot", FotBuild("Interface", 32, 126, 14, {FotImage{widths}}));
  const int32_t font = FontOpen(1, "Bin\\Common\\Fonts\\Interface Medium.fot");
  WorldInterfaceFontSet(font);
  return font;
}

// Widths whose layouts are easy to work out by hand: the blank advances 4,
// "a" 10 and "c" 4, every other glyph nothing.
inline std::vector<uint8_t> LayoutFontWidths() {
  std::vector<uint8_t> widths(95, 1);
  widths[0] = 5;
  widths['a' - 32] = 11;
  widths['c' - 32] = 5;
  return widths;
}

// Writes the pieces of the bubble type "Bin\Bubbles\<name>", each size x size.
inline void BubblePiecesWrite(const TestFolder& folder, const std::string& name, int32_t size, PixelFunction pixel) {
  for (const char* piece : {"Top Left", "Top", "Top Right", "Left", "Center", "Right", "Bottom Left", "Bottom",
                            "Bottom Right", "Tail Point Left", "Tail Point Left Top", "Tail Point Right",
                            "Tail Point Right Top"})
    WritePicture(folder, "Bin/Bubbles/" + name + " " + piece + ".tga", size, size, pixel);
}
