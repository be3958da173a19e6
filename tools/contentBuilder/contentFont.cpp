/*
 * Opens typefaces through FreeType and turns single-byte text into coverage pixels, either blended
 * onto a canvas or packed into a bitmap font. The public functions get their typeface from face(),
 * which caches it by file name and sets the pixel size on the shared object before metrics or
 * glyphs are read. Bytes pass through codePoint() and then renderGlyph(); the font builder wraps
 * the result in fixed-height cells with cellOf() and writes them with imageChunk(). The library
 * handle and the cache are unguarded globals that live until ContentFontFinal(), so pointers from
 * face() must not be kept past that call.
 */
#include "contentFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <vector>

namespace {

FT_Library library = nullptr;
std::map<std::string, FT_Face> faces;

// Unicode of the code page's bytes 128 to 159; 0 where the page has none.
constexpr uint32_t kExtras[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The Unicode code point of a text byte, 0 for bytes that stand for nothing.
uint32_t codePoint(uint8_t byte) {
  if (byte < 32 || byte == 127) return 0;
  if (byte >= 128 && byte < 160) return kExtras[byte - 128];
  return byte;
}

// Returns the cached typeface set to this pixel size, or null when the library, the file or the
// size is refused. There is one FT_Face per file, so a later call with another size changes the
// metrics seen through earlier pointers to the same file; measure and draw before asking for a
// different size.
FT_Face face(const std::string& fontFile, int pixelSize) {
  if (!library && FT_Init_FreeType(&library) != 0) {
    library = nullptr;
    return nullptr;
  }
  FT_Face& f = faces[fontFile];
  if (!f && FT_New_Face(library, fontFile.c_str(), 0, &f) != 0) {
    // The entry was created by operator[] just above. Erasing it keeps null faces out of the map,
    // so a later call tries the file again and ContentFontFinal() has no null to release. The
    // reference f is dead after the erase.
    f = nullptr;
    faces.erase(fontFile);
    return nullptr;
  }
  if (FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixelSize)) != 0) return nullptr;
  return f;
}

// FreeType metrics are in 1/64 pixel, and adding 63 before the shift rounds up so that no partial
// row is lost: 950 units are 14.84 pixels and become 15. The descender is negative below the
// baseline, so its sign is turned first.
int ascender(FT_Face f) { return static_cast<int>((f->size->metrics.ascender + 63) >> 6); }
int descender(FT_Face f) { return static_cast<int>((-f->size->metrics.descender + 63) >> 6); }

// One rendered glyph: coverage rows, its placement against the pen and
// baseline, and its advance in whole pixels.
struct glyphImage {
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
  int advance = 0;
  std::vector<uint8_t> coverage;
};

// Loads the glyph at the typeface's current size and copies it out, because the glyph slot is
// overwritten by the next load. False means nothing to draw and leaves out at its zero defaults,
// advance included. A space succeeds with an empty bitmap and still has its advance.
bool renderGlyph(FT_Face f, uint8_t byte, glyphImage& out) {
  out = glyphImage{};
  uint32_t code = codePoint(byte);
  if (code == 0) return false;
  if (FT_Load_Char(f, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return false;
  FT_GlyphSlot slot = f->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  out.width = static_cast<int>(bitmap.width);
  out.height = static_cast<int>(bitmap.rows);
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  out.coverage.assign(static_cast<size_t>(out.width) * out.height, 0);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      // Rows are pitch bytes apart, which may differ from the width. One-bit bitmaps hold eight
      // pixels per byte with the leftmost in the high bit: x = 10 reads bit 5 of byte 1, giving 0
      // or 255.
      const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
      uint8_t value = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                          ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255
                          : row[x];
      out.coverage[static_cast<size_t>(y) * out.width + x] = value;
    }
  return true;
}

// A glyph's cell in the font file: width w (advance + the padding column) and
// h - 1 rows of coverage from the top of the line box.
struct fotGlyph {
  int width = 1;
  std::vector<uint8_t> cell;  // (width - 1) x (height - 1) coverage
};

// Places a glyph in a cell as tall as the line box, with the baseline ascender(f) rows down. A
// glyph 9 wide with left -2 and advance 6 is shifted by 2, so its cell is 9 columns and its stored
// width 10. The limit of 62 columns plus padding keeps a width at 63 or less, which fits an empty
// row of the image.
fotGlyph cellOf(FT_Face f, uint8_t byte, int lineHeight) {
  constexpr int kMaxWidth = kFotImageSide - 1;  // the reader wraps at x + w >= 64
  fotGlyph out;
  glyphImage g;
  if (!renderGlyph(f, byte, g)) return out;  // width 1: advance 0, nothing shown
  int shift = std::max(0, -g.left);          // overhang on the left is pulled in
  int cellWidth = std::max(g.advance, g.left + shift + g.width);
  cellWidth = std::clamp(cellWidth, 1, kMaxWidth - 1);
  out.width = cellWidth + 1;
  out.cell.assign(static_cast<size_t>(cellWidth) * lineHeight, 0);
  int baseline = ascender(f);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      int cx = x + g.left + shift;
      int cy = baseline - g.top + y;
      // Pixels outside the line box, or beyond a clamped width, are cut off; without this test
      // they would land in a neighbouring row or outside the vector.
      if (cx < 0 || cx >= cellWidth || cy < 0 || cy >= lineHeight) continue;
      out.cell[static_cast<size_t>(cy) * cellWidth + cx] =
          g.coverage[static_cast<size_t>(y) * g.width + x];
    }
  return out;
}

// Low byte first, whatever the byte order of the machine.
void put16(std::string& bytes, uint16_t v) {
  bytes += static_cast<char>(v & 0xFF);
  bytes += static_cast<char>(v >> 8);
}

// One "IMG" chunk: the texels of the glyphs [first, first + count).
std::string imageChunk(const std::vector<fotGlyph>& glyphs, size_t first, size_t count,
                       int height) {
  constexpr int side = kFotImageSide;
  // White everywhere, so filtering at glyph edges blends towards white.
  std::vector<uint32_t> texels(side * side, 0x00FFFFFFu);
  int x = 0, y = 0;
  for (size_t i = first; i < first + count; ++i) {
    const fotGlyph& g = glyphs[i];
    int cellWidth = g.width - 1;
    for (int cy = 0; cy < height - 1; ++cy)
      for (int cx = 0; cx < cellWidth && !g.cell.empty(); ++cx) {
        uint8_t a = g.cell[static_cast<size_t>(cy) * cellWidth + cx];
        texels[static_cast<size_t>(y + cy) * side + x + cx] = uint32_t(a) << 24 | 0x00FFFFFFu;
      }
    x += g.width;
    // With x at 54, a next glyph of width 10 reaches 64 and goes to a new row; from x = 53 it
    // would still fit.
    if (i + 1 < first + count && x + glyphs[i + 1].width >= side) {
      x = 0;
      y += height;
    }
  }
  std::string chunk = "IMG";
  // The length counts the whole chunk, with its three-letter tag and these two bytes as the 5.
  // With 224 glyphs it is 16615, well inside 16 bits.
  put16(chunk, static_cast<uint16_t>(5 + side * side * 4 + 2 + count));
  for (uint32_t t : texels) {
    // Texels are held as alpha, red, green, blue from the high byte down and written as red,
    // green, blue, alpha.
    chunk += static_cast<char>((t >> 16) & 0xFF);
    chunk += static_cast<char>((t >> 8) & 0xFF);
    chunk += static_cast<char>(t & 0xFF);
    chunk += static_cast<char>(t >> 24);
  }
  chunk += static_cast<char>(kFotFirstCharacter + first);
  chunk += static_cast<char>(kFotFirstCharacter + first + count - 1);
  for (size_t i = first; i < first + count; ++i) chunk += static_cast<char>(glyphs[i].width);
  return chunk;
}

}  // namespace

void ContentFontFinal() {
  // Faces belong to the library, so they are released before it. Clearing the map and the handle
  // lets a later call to face() start afresh.
  for (auto& [name, f] : faces) FT_Done_Face(f);
  faces.clear();
  if (library) FT_Done_FreeType(library);
  library = nullptr;
}

int ContentLineHeight(const std::string& fontFile, int pixelSize) {
  FT_Face f = face(fontFile, pixelSize);
  return f ? ascender(f) + descender(f) : 0;
}

int ContentTextWidth(const std::string& fontFile, int pixelSize, const std::string& text) {
  FT_Face f = face(fontFile, pixelSize);
  if (!f) return 0;
  int64_t pen = 0;
  for (char c : text) {
    uint32_t code = codePoint(static_cast<uint8_t>(c));
    // Advances are summed in 1/64 pixel and rounded once at the end. Loading without rendering is
    // enough to get them.
    if (code && FT_Load_Char(f, code, FT_LOAD_DEFAULT) == 0) pen += f->glyph->advance.x;
  }
  return static_cast<int>((pen + 32) >> 6);
}

// Draws one line of text; control bytes such as a line feed are skipped. The width is measured
// first to move x for centred or right-aligned text, then the pen advances glyph by glyph in whole
// pixels. False means the typeface could not be had.
bool ContentDrawText(ContentCanvas& canvas, const std::string& fontFile, int pixelSize, float x,
                     float y, const std::string& text, uint32_t color, int alignment) {
  int width = ContentTextWidth(fontFile, pixelSize, text);
  FT_Face f = face(fontFile, pixelSize);
  if (!f) return false;
  if (alignment == 1) x -= width / 2.0f;
  if (alignment == 2) x -= width;
  int pen = static_cast<int>(std::lround(x));
  int baseline = static_cast<int>(std::lround(y)) + ascender(f);
  glyphImage g;
  for (char c : text) {
    if (!renderGlyph(f, static_cast<uint8_t>(c), g)) continue;
    for (int gy = 0; gy < g.height; ++gy)
      for (int gx = 0; gx < g.width; ++gx) {
        uint8_t a = g.coverage[static_cast<size_t>(gy) * g.width + gx];
        if (a) canvas.blend(pen + g.left + gx, baseline - g.top + gy, color, a / 255.0f);
      }
    pen += g.advance;
  }
  return true;
}

bool ContentFontBuild(const std::string& fontFile, int pixelSize, const std::string& name,
                      std::string& bytes, std::string& error) {
  FT_Face f = face(fontFile, pixelSize);
  if (!f) {
    error = "cannot read the font " + fontFile;
    return false;
  }
  const int lineHeight = ascender(f) + descender(f);
  const int height = lineHeight + 1;  // the reader shows h - 1 rows of a cell
  if (height > kFotImageSide) {
    error = "pixel size too large for the font images";
    return false;
  }
  std::vector<fotGlyph> glyphs;
  // The counter is an int because a byte could not pass 255 to end the loop. The glyphs' index is
  // the character minus 32, which imageChunk() relies on.
  for (int c = kFotFirstCharacter; c <= kFotLastCharacter; ++c)
    glyphs.push_back(cellOf(f, static_cast<uint8_t>(c), lineHeight));

  bytes.clear();
  bytes += static_cast<char>(1);  // major version
  bytes += static_cast<char>(0);  // minor version
  bytes += "FNT";
  // The length again includes the tag and itself: a 7-letter name gives 5 + 7 + 1 + 3 = 16.
  put16(bytes, static_cast<uint16_t>(5 + name.size() + 1 + 3));
  bytes += name;
  bytes += '\0';
  bytes += static_cast<char>(kFotFirstCharacter);
  bytes += static_cast<char>(kFotLastCharacter);
  bytes += static_cast<char>(height);

  // Images are filled as the reader places glyphs; a glyph that would end
  // below the image starts the next one.
  size_t first = 0;
  int x = 0, y = 0;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    x += glyphs[i].width;
    bool last = i + 1 == glyphs.size();
    if (!last && x + glyphs[i + 1].width >= kFotImageSide) {
      x = 0;
      y += height;
    }
    // The position is now that of the next glyph. With a height of 20, rows start at 0, 20 and 40;
    // a fourth would end at 80, so the image is closed with glyph i and the next one begins at the
    // top left of a new image.
    if (last || y + height > kFotImageSide) {
      bytes += imageChunk(glyphs, first, i + 1 - first, height);
      first = i + 1;
      x = 0;
      y = 0;
    }
  }
  return true;
}
