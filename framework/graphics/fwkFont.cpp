/*
 * Keeps the open fonts in one list per display and turns each font file into quad models that the
 * drawing calls move and render. FontOpen parses the file front to back, registers the record once
 * the header is good, then passes each picture to the texture manager and placeGlyphs; a failure
 * after that goes through FontClose, which removes the partial font. Text calls look the record up
 * by id and draw or measure nothing when it is unknown. FontRebuild goes the other way, from a
 * texture's name back to the record and a file position. FontInit empties the shared list and
 * restarts the ids, so it belongs before the first FontOpen.
 */
#include "fwkFont.h"

#include <algorithm>
#include <array>
#include <memory>

#include "fwkDataFile.h"
#include "fwkGraphics.h"
#include "fwkLog.h"
#include "fwkModel.h"
#include "fwkUtilities.h"

namespace {

constexpr int32_t kImageSide = 64;
// One slot for each value of an 8-bit character; a slot is the character minus the font's first
// one.
constexpr int32_t kGlyphSlots = 256;

struct fontData {
  int32_t id = 0;
  // Both the key by which FontOpen recognises a font already open on the display and the file
  // FontRebuild reads again.
  std::string path;
  std::string name;
  uint8_t first = 0;
  uint8_t last = 0;
  uint8_t color[4] = {255, 0, 0, 0};  // alpha, blue, green, red
  int32_t glyphCount = 0;             // slots filled so far (models may be empty)
  int32_t height = 0;
  uint8_t widths[kGlyphSlots] = {};
  // Stays 0 where the width is 0; drawing tests the width before it uses the handle.
  modelHandle glyphs[kGlyphSlots] = {};
  // File offset of each image's texels, indexed by the image number that is also written into the
  // texture's name.
  std::vector<int32_t> imagePositions;
};

// Fonts are appended with growing ids and erased in place, so each list stays sorted by id, which
// fontFind relies on. The unique_ptr keeps a record's address fixed while the vector grows.
struct displayFonts {
  int32_t display = 0;
  std::vector<std::unique_ptr<fontData>> fonts;
};

std::vector<displayFonts> displays;
int32_t nextFontId = 1;

int32_t displayIndex(int32_t display) {
  for (size_t i = 0; i < displays.size(); ++i)
    if (displays[i].display == display) return static_cast<int32_t>(i);
  return -1;
}

// Ids grow with the list, so the font sits at id - 1 or before it.
fontData* fontFind(int32_t id, int32_t* displayPosition = nullptr) {
  if (id <= 0) return nullptr;
  for (size_t d = 0; d < displays.size(); ++d) {
    auto& fonts = displays[d].fonts;
    if (fonts.empty()) continue;
    // Ids start at 1 and rise strictly, so the entry at index k has an id of at least k + 1. With
    // ids 1, 3, 4 and a search for 3, the probe is index 2 (id 4), and the binary search below
    // finds 3 at index 1.
    size_t probe = std::min<size_t>(static_cast<size_t>(id) - 1, fonts.size() - 1);
    if (fonts[probe]->id == id) {
      if (displayPosition) *displayPosition = static_cast<int32_t>(d);
      return fonts[probe].get();
    }
    // The probe itself has been compared, so the range stops before it; reaching its end means
    // this display lacks the id and the next one is tried.
    auto at = std::lower_bound(fonts.begin(), fonts.begin() + static_cast<std::ptrdiff_t>(probe), id,
                               [](const std::unique_ptr<fontData>& f, int32_t wanted) { return f->id < wanted; });
    if (at != fonts.begin() + static_cast<std::ptrdiff_t>(probe) && (*at)->id == id) {
      if (displayPosition) *displayPosition = static_cast<int32_t>(d);
      return at->get();
    }
  }
  return nullptr;
}

// The pixel width a character adds, 0 for characters the font has no glyph for.
int32_t advance(const fontData& font, unsigned char c) {
  if (c < font.first || c > font.last) return 0;
  int32_t width = font.widths[c - font.first];
  // Must stay in step with the pen movement in FontDrawTextClipped, or measured and drawn widths
  // would differ. A width of 8 adds 7.
  return width > 0 ? width - 1 : 0;
}

// Reads the 64 x 64 texels at the file's position into the head image.
bool readTexels(dataFileId file, imageData*& image) {
  // The whole picture is read before the image is touched, so a short file leaves the caller's
  // image as it was.
  std::vector<uint8_t> bytes(static_cast<size_t>(kImageSide) * kImageSide * 4);
  if (!DataFileReadExact(file, bytes.data(), static_cast<int32_t>(bytes.size()))) return false;
  if (!image) ImageAdd(image);
  ImageAllocate(image, kImageSide, kImageSide);
  image->loaded = 1;
  image->sourceBits = 32;
  for (size_t i = 0; i < image->pixels.size(); ++i) {
    const uint8_t* t = &bytes[i * 4];
    // The file's bytes are red, green, blue, alpha, and the pixel is packed with alpha on top: 10
    // 20 30 FF becomes FF102030.
    image->pixels[i] = (uint32_t(t[3]) << 24) | (uint32_t(t[0]) << 16) | (uint32_t(t[1]) << 8) | t[2];
  }
  return true;
}

// Skips the unread rest of a chunk; its count is 16 bits and wraps as it did
// in the files' writer.
bool skipRest(dataFileId file, uint16_t rest) {
  uint8_t buffer[1024];
  while (rest > 0) {
    // Reading in pieces instead of seeking makes a file that ends inside the chunk show up as a
    // failed read.
    uint16_t step = std::min<uint16_t>(rest, 1024);
    if (!DataFileReadExact(file, buffer, step)) return false;
    rest = static_cast<uint16_t>(rest - step);
  }
  return true;
}

// Cuts the glyphs of one image; each glyph's material takes its own reference
// on the image's texture, so the handle the build returned is the caller's.
void placeGlyphs(fontData& font, int32_t textureHandle, const std::vector<uint8_t>& widths, int32_t base) {
  int32_t x = 0, y = 0;
  int32_t h = font.height;
  for (size_t i = 0; i < widths.size(); ++i) {
    int32_t slot = base + static_cast<int32_t>(i);
    int32_t w = widths[i];
    font.widths[slot] = widths[i];
    font.glyphCount = slot + 1;
    if (w > 0) {
      modelHandle model = ModelNew(0, 0);
      ModelSetName(model, font.name);
      ModelSetColor(model, font.color[3], font.color[2], font.color[1], font.color[0]);
      // The quad spans one pixel less than the glyph each way, and the UVs span the same distance,
      // so texels map one to one. A glyph 8 wide and 16 high reaches corner (7, 15).
      const float corners[4][2] = {{0, 0}, {0, float(h - 1)}, {float(w - 1), float(h - 1)}, {float(w - 1), 0}};
      const float uvs[4][2] = {{float(x), float(y)},
                               {float(x), float(y + h - 1)},
                               {float(x + w - 1), float(y + h - 1)},
                               {float(x + w - 1), float(y)}};
      for (int32_t v = 0; v < 4; ++v) {
        ModelSetVertex(model, v, {corners[v][0], corners[v][1], -5});
        ModelSetUV(model, v, {uvs[v][0] / kImageSide, uvs[v][1] / kImageSide});
      }
      modelPolygon polygon = ModelPolygonInit();
      polygon.textures.push_back({textureHandle, 0});
      for (const auto& triangle : {std::array<int32_t, 3>{0, 1, 2}, std::array<int32_t, 3>{0, 2, 3}}) {
        for (int32_t c = 0; c < 3; ++c) polygon.corners[c] = {triangle[c], 0, triangle[c]};
        ModelSetPolygon(model, 0, polygon);
      }
      font.glyphs[slot] = model;
    }
    x += w;
    // The row ends when the next glyph would reach the right edge, even if it fits exactly: at x =
    // 50 a next width of 13 stays in the row, 14 starts a new one. This must match how the
    // pictures were packed, or later glyphs are cut from the wrong place.
    int32_t next = i + 1 < widths.size() ? widths[i + 1] : 0;
    if (x + next >= kImageSide) {
      x = 0;
      y += h;
    }
  }
}

}  // namespace

void FontInit() {
  LogVersion("fwkFont - Version 1.0");
  GraphicsDisplayHooksAdd(FontDisplayAdd, FontDisplayRemove);
  displays.clear();
  nextFontId = 1;
}

void FontFinal() {
  while (!displays.empty()) FontDisplayRemove(displays.front().display);
}

void FontDisplayAdd(int32_t display) {
  if (displayIndex(display) < 0) displays.push_back({display, {}});
}

// The fonts are closed while the display is still listed, because FontClose finds them through
// that list. Each close removes the front entry, which ends the loop.
void FontDisplayRemove(int32_t display) {
  int32_t index = displayIndex(display);
  if (index < 0) return;
  while (!displays[index].fonts.empty()) FontClose(displays[index].fonts.front()->id);
  displays.erase(displays.begin() + index);
}

// Returns the font's id, or 0 on failure. Opening the same path again on a display returns the
// same id without counting it, so a single FontClose ends it for every holder.
int32_t FontOpen(int32_t display, const std::string& path) {
  int32_t d = displayIndex(display);
  if (d < 0 || !ModelTextureManagerGet()) return 0;
  for (const auto& font : displays[d].fonts)
    if (UtilSameText(font->path, path)) return font->id;

  std::string failure;
  // A non-empty failure text is the error state: each later stage runs only while it is empty, and
  // it is logged once at the end.
  auto fail = [&](const std::string& what) { failure = "FontOpen - " + what; };
  auto endOf = [&](const std::string& what) {
    fail("Unexpected end of font " + UtilQuoted(path) + " when " + what + ".");
  };

  DataFileMemoryLoad(path);
  dataFileId file = DataFileOpen(path);
  if (!file) {
    DataFileMemoryFree(path);
    LogError("FontOpen - Unable to load font " + UtilQuoted(path) + ".");
    return 0;
  }

  int32_t id = 0;
  fontData* font = nullptr;
  uint8_t major, minor, first = 0, last = 0, height = 0;
  char chunk[3];
  uint16_t length = 0;
  std::string name;
  if (!DataFileReadU8(file, major)) fail("Unrecognized major version for font " + UtilQuoted(path) + ".");
  else if (!DataFileReadU8(file, minor)) fail("Unrecognized minor version for font " + UtilQuoted(path) + ".");
  else if (!DataFileReadExact(file, chunk, 3)) endOf("reading chunk ID");
  else if (std::string(chunk, 3) != "FNT")
    fail("Unreocgnized chunk ID " + UtilQuoted(std::string(chunk, 3)) + " in font " + UtilQuoted(path) + ".");
  else if (!DataFileReadU16(file, length)) endOf("reading header chunk length");
  if (failure.empty()) {
    // The chunk length includes the 3-byte ID and the 2-byte length itself. For the name "Ab" a
    // length of 11 leaves 6: three for the name with its terminator, three for range and height,
    // and nothing to skip.
    uint16_t rest = static_cast<uint16_t>(length - 5);
    char c = 0;
    if (!DataFileReadExact(file, &c, 1)) {
      endOf("reading font name length");
    } else {
      rest = static_cast<uint16_t>(rest - 1);
      while (c != '\0') {
        name += c;
        if (!DataFileReadExact(file, &c, 1)) {
          endOf("reading font name");
          break;
        }
        rest = static_cast<uint16_t>(rest - 1);
      }
    }
    if (failure.empty()) {
      if (!DataFileReadU8(file, first)) endOf("reading first character in set");
      else if (!DataFileReadU8(file, last)) endOf("reading last character in set");
      else if (!DataFileReadU8(file, height)) endOf("reading font height");
      else if (!skipRest(file, static_cast<uint16_t>(rest - 3))) endOf("skipping extra header bytes");
      else if (int32_t(last) - int32_t(first) + 1 < 1)
        failure = "FontOpen - No character widths defined in font " + UtilQuoted(path);
    }
  }
  // Registered before the images are read, because the texture names need the id and FontClose can
  // then clean up after a bad image.
  if (failure.empty()) {
    auto record = std::make_unique<fontData>();
    id = nextFontId++;
    record->id = id;
    record->path = path;
    record->name = name;
    record->first = first;
    record->last = last;
    record->height = height;
    font = record.get();
    displays[d].fonts.push_back(std::move(record));
  }
  // The next free slot, carried across images. An image's own first and last characters only give
  // its number of glyphs, not their slots.
  int32_t base = 0;
  bool tooMany = false;
  for (int32_t imageIndex = 0; failure.empty() && !DataFileEOF(file); ++imageIndex) {
    imageData* image = nullptr;
    uint8_t imageFirst, imageLast;
    std::vector<uint8_t> widths;
    if (!DataFileReadExact(file, chunk, 3)) endOf("reading image chunk ID");
    else if (std::string(chunk, 3) != "IMG")
      fail("Unrecognized image chunk \"" + std::string(chunk, 3) + " in font " + UtilQuoted(path) + ".");
    else if (!DataFileReadU16(file, length)) endOf("reading image chunk length");
    else {
      font->imagePositions.push_back(DataFileGetPosition(file));
      if (!readTexels(file, image)) endOf("reading image data");
      else if (!DataFileReadU8(file, imageFirst)) endOf("reading first character in image");
      else if (!DataFileReadU8(file, imageLast)) endOf("reading last character in image");
      else if (int32_t(imageLast) - int32_t(imageFirst) + 1 < 1)
        fail("No characters widths defined for image in font " + UtilQuoted(path) + ".");
      else {
        widths.resize(static_cast<size_t>(imageLast - imageFirst + 1));
        // With 26 widths the chunk takes 5 + 16384 + 2 + 26 = 16417 bytes, so that length leaves
        // nothing to skip.
        uint16_t rest = static_cast<uint16_t>(length - 5 - kImageSide * kImageSide * 4 - 2 - widths.size());
        if (!DataFileReadExact(file, widths.data(), static_cast<int32_t>(widths.size())))
          endOf("reading number of character widths in image");
        else if (!skipRest(file, rest))
          endOf("skipping extra image chunk bytes");
      }
    }
    if (failure.empty()) {
      // Keeps the slots inside the arrays: with base at 250 and 10 widths, 6 are kept. This is
      // reported after the loop but does not fail the font.
      if (base + static_cast<int32_t>(widths.size()) > kGlyphSlots) {
        widths.resize(static_cast<size_t>(std::max(0, kGlyphSlots - base)));
        tooMany = true;
      }
      // FontRebuild splits this name at the commas and needs the id and image number as its second
      // and third fields.
      image->name = "Font," + std::to_string(id) + "," + std::to_string(imageIndex) + "," + UtilQuoted(path);
      image->sourceBits = 32;
      TModelTextureManager* textures = ModelTextureManagerGet();
      int32_t handle = textures->BuildTexture(image, true, textures->RebuildCallback(FontRebuild), true, false);
      if (handle > 0) {
        placeGlyphs(*font, handle, widths, base);
        textures->CloseTexture(handle);
      }
      // Advances even when no texture was built, so the glyphs of later images keep their
      // characters; the skipped slots have width 0 and draw nothing.
      base += static_cast<int32_t>(widths.size());
    }
    ImageFree(image);
  }
  DataFileClose(file);
  DataFileMemoryFree(path);
  if (tooMany)
    LogError("FontOpen - Font " + UtilQuoted(path) + " defines more than 256 glyphs; the glyphs past 256 are ignored.");
  if (!failure.empty()) {
    LogError(failure);
    // A non-zero id means the record is in the list, so the models made so far go with it.
    if (id) FontClose(id);
    return 0;
  }
  return id;
}

void FontClose(int32_t id) {
  int32_t d = -1;
  fontData* font = fontFind(id, &d);
  if (!font) return;
  for (int32_t i = 0; i < font->glyphCount; ++i) ModelDelete(font->glyphs[i]);
  auto& fonts = displays[d].fonts;
  std::erase_if(fonts, [id](const std::unique_ptr<fontData>& f) { return f->id == id; });
}

int32_t FontFind(int32_t display, const std::string& name) {
  int32_t d = displayIndex(display);
  if (d < 0) return 0;
  for (const auto& font : displays[d].fonts)
    if (UtilSameText(font->name, name)) return font->id;
  return 0;
}

int32_t FontGetHeight(int32_t id) {
  fontData* font = fontFind(id);
  return font ? font->height : 0;
}

int32_t FontTextWidth(int32_t id, const std::string& text) {
  fontData* font = fontFind(id);
  if (!font) return 0;
  int32_t width = 0;
  // Taking each byte as unsigned keeps characters above 127 comparable with the font's range.
  for (unsigned char c : text) width += advance(*font, c);
  return width;
}

void FontSetColor(int32_t id, uint32_t color) {
  fontData* font = fontFind(id);
  if (!font) return;
  // The argument has alpha on top, then red, green, blue: 0xFF102030 is stored as FF, 30, 20, 10.
  // The colour lives in the glyph models, so it holds for all later text in this font.
  uint8_t abgr[4] = {uint8_t(color >> 24), uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16)};
  if (std::equal(abgr, abgr + 4, font->color)) return;
  std::copy(abgr, abgr + 4, font->color);
  for (int32_t i = 0; i < font->glyphCount; ++i)
    ModelSetColor(font->glyphs[i], abgr[3], abgr[2], abgr[1], abgr[0]);
}

void FontWrapText(int32_t id, int32_t width, const std::string& source, std::vector<std::string>& lines) {
  if (!fontFind(id)) return;
  lines.clear();
  // The pairs are replaced first; replacing "\n" alone first would turn each "\r\n" into two line
  // breaks.
  const std::string text = UtilStringReplace(UtilStringReplace(source, "\r\n", "\r"), "\n", "\r");
  std::string pending;
  int32_t pendingWidth = 0;
  int32_t blankWidth = FontTextWidth(id, " ");
  // True at the start of a source line, where blanks are kept as indentation instead of separating
  // words.
  bool atBreak = true;
  // The text is walked once: pos is where the unread part starts, and the
  // next CR is looked up again only when the walk has passed it.
  size_t pos = 0;
  size_t nextCr = text.find('\r');
  while (pos < text.size()) {
    if (nextCr != std::string::npos && nextCr < pos) nextCr = text.find('\r', pos);
    size_t cr = nextCr == std::string::npos ? text.size() : nextCr;
    size_t blank = text.find(' ', pos);
    if (blank == std::string::npos) blank = text.size();
    if (text[pos] == '\r') {
      lines.emplace_back();
      ++pos;
      atBreak = true;
      continue;
    }
    if (text[pos] == ' ' && atBreak) {
      ++pos;
      pending += ' ';
      pendingWidth += blankWidth;
      continue;
    }
    atBreak = false;
    // The two are equal only when neither is found and both are the text's length; the last word
    // then stays pending and is added after the loop.
    bool endedAtCr = cr < blank;
    if (endedAtCr) atBreak = true;
    size_t end = std::min(cr, blank);
    std::string word = text.substr(pos, end - pos);
    pos = std::min(end + 1, text.size());
    int32_t wordWidth = FontTextWidth(id, word);
    int32_t needed = pendingWidth + (pendingWidth > 0 ? blankWidth : 0) + wordWidth;
    // A line must stay below the width: with 60 pending, a blank of 4 and a limit of 100, a word
    // of 35 fits and one of 36 wraps.
    if (needed < width) {
      if (endedAtCr) {
        lines.push_back(pending + (pendingWidth > 0 ? " " : "") + word);
        pending.clear();
        pendingWidth = 0;
      } else {
        if (pendingWidth > 0) {
          pending += ' ';
          pendingWidth += blankWidth;
        }
        pending += word;
        pendingWidth += wordWidth;
      }
    } else if (pendingWidth == 0) {
      // A word too wide for any line gets one of its own and is not split.
      lines.push_back(word);
    } else {
      lines.push_back(pending);
      if (endedAtCr) {
        lines.push_back(word);
        pending.clear();
        pendingWidth = 0;
      } else {
        pending = word;
        pendingWidth = wordWidth;
      }
    }
  }
  if (!pending.empty()) lines.push_back(pending);
}

void FontDrawText(int32_t id, int32_t x, int32_t y, const std::string& text) {
  FontDrawTextClipped(id, x, y, text, 0);
}

void FontDrawTextClipped(int32_t id, int32_t x, int32_t y, const std::string& text, int32_t maxWidth) {
  fontData* font = fontFind(id);
  if (!font) return;
  int32_t pen = 0;
  for (unsigned char c : text) {
    if (c < font->first || c > font->last) continue;
    int32_t slot = c - font->first;
    int32_t width = font->widths[slot];
    if (width <= 0) continue;
    // Stops at the first glyph that would pass the limit, so no narrower one follows after a gap.
    // With glyphs of width 8 and a limit of 20, two are drawn, since a third would end at 21. A
    // limit of 0 or less means none.
    if (maxWidth > 0 && pen + width - 1 > maxWidth) break;
    ModelSetPosition(font->glyphs[slot], static_cast<float>(x + pen), static_cast<float>(y), -5);
    ModelRender(font->glyphs[slot]);
    pen += width - 1;
  }
}

void FontDrawLines(int32_t id, int32_t x, int32_t y, const std::vector<std::string>& lines, int32_t first,
                   int32_t width, int32_t heightLimit, int32_t alignment) {
  fontData* font = fontFind(id);
  if (!font || first < 1 || first > static_cast<int32_t>(lines.size())) return;
  // Counts the line about to be drawn, so the first one appears whatever the limit. With height 16
  // and a limit of 40, two lines are drawn, as a third would bring the total to 48.
  int32_t total = font->height;
  for (size_t i = static_cast<size_t>(first) - 1; i < lines.size(); ++i) {
    int32_t offset = 0;
    int32_t textWidth = FontTextWidth(id, lines[i]);
    // 1 centres, 2 aligns right, other values align left. A line wider than the width gets a
    // negative offset and starts left of x.
    if (alignment == 1) offset = (width - textWidth) / 2;
    else if (alignment == 2) offset = width - textWidth;
    FontDrawTextClipped(id, x + offset, y, lines[i], 0);
    y += font->height;
    total += font->height;
    if (heightLimit > 0 && total > heightLimit) break;
  }
}

void FontDrawTextWrapped(int32_t id, int32_t x, int32_t y, const std::string& text, int32_t width) {
  std::vector<std::string> lines;
  FontWrapText(id, width, text, lines);
  FontDrawLines(id, x, y, lines, 1, width, 0, 0);
}

// Returns without touching the image when the name does not parse or its font is no longer open.
void FontRebuild(int32_t texture, imageData*& image) {
  TModelTextureManager* textures = ModelTextureManagerGet();
  if (!textures) return;
  utilArrayString fields;
  UtilCSVSplit(textures->GetName(texture), fields);
  if (fields.strings.size() < 3) return;
  int32_t id, imageIndex;
  if (!UtilStringToInt32(fields.strings[1], id) || !UtilStringToInt32(fields.strings[2], imageIndex)) return;
  if (id < 0 || imageIndex < 0) return;
  fontData* font = fontFind(id);
  if (!font || imageIndex >= static_cast<int32_t>(font->imagePositions.size())) return;
  int32_t position = font->imagePositions[imageIndex];
  DataFileMemoryLoad(font->path);
  dataFileId file = DataFileOpen(font->path);
  if (file && DataFileSeek(file, position)) {
    if (DataFileGetPosition(file) != position)
      LogError("FontRebuild - Attempted to seek to " + std::to_string(position) + " but seeked to " +
               std::to_string(DataFileGetPosition(file)) + " instead.");
    if (!image) ImageAdd(image);
    image->error = 0;
    readTexels(file, image);
  }
  DataFileClose(file);
  DataFileMemoryFree(font->path);
}
