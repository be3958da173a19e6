/*
 * Keeps a table of piece textures that the room script fills, and turns a text into a bubble that
 * is laid out, meshed and drawn. A type must be opened before BubbleBuildCalc runs, because the
 * layout counts in pieces and takes their size from the type's row. The layout leaves its lines,
 * columns and rows in the caller's dialogBubble, BubbleBuildModel turns those counts into quads,
 * and BubbleRender moves the finished model into place and draws the lines over it. The table is
 * shared by all bubbles, which refer to it by number.
 */
#include "UntGameBubbles.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "UntGameLayers.h"
#include "fwkFont.h"
#include "fwkLog.h"
#include "fwkMath.h"
#include "fwkModelTexture.h"
#include "fwkScript.h"

namespace {

// The index is the type number. Adding or erasing a row can move the others in memory, so a
// pointer from BubbleTypeGet must not be kept across such a call.
std::vector<bubbleType> types;

// The file suffixes of the pieces, in table order, and which of them repeat.
struct pieceFile {
  const char* suffix;
  bool tiled;
};
// The order must match bubblePiece: BubbleOpen uses one index for this table and for the textures
// of a row.
constexpr pieceFile pieceFiles[bubblePieceCount] = {
    {" Top Left.tga", false},        {" Top.tga", true},
    {" Top Right.tga", false},       {" Left.tga", true},
    {" Center.tga", true},           {" Right.tga", true},
    {" Bottom Left.tga", false},     {" Bottom.tga", true},
    {" Bottom Right.tga", false},    {" Tail Point Left.tga", false},
    {" Tail Point Left Top.tga", false}, {" Tail Point Right.tga", false},
    {" Tail Point Right Top.tga", false},
};

constexpr int32_t largestType = 255;

// Rounds up, for a of 0 or more and b above 0: 400 / 400 gives 1, 401 / 400 gives 2. The sum is
// made in 64 bits so that it can't overflow before the division.
int32_t ceilDiv(int64_t a, int64_t b) { return static_cast<int32_t>((a + b - 1) / b); }

// Splits at every blank: "a  b " gives "a", "", "b".
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  size_t start = 0;
  for (size_t blank = text.find(' '); blank != std::string::npos; blank = text.find(' ', start)) {
    words.push_back(text.substr(start, blank - start));
    start = blank + 1;
  }
  // Whatever follows the last blank is dropped, so a caller has to end its text with a blank to
  // get the last word.
  return words;
}

std::string trimmedBlanks(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

int32_t appBubbleOpen(scriptID s, threadID t) {
  BubbleOpen(ScriptParameterGetInteger(s, t, 1), ScriptParameterGetString(s, t, 2));
  return 1;
}

}  // namespace

// --- types ---------------------------------------------------------------------------

void BubbleTypeAdd() { types.emplace_back(); }

// Opening type 3 on an empty table adds rows 0 to 3; the filler rows keep a piece size of 0, which
// BubbleBuildCalc refuses. A second call for the same type fills just the pieces still at 0,
// whatever the base name.
bool BubbleOpen(int32_t type, const std::string& baseName) {
  if (type < 0 || type > largestType) {
    LogError("BubbleOpen - Invalid bubble type \"" + std::to_string(type) + "\" for \"" + baseName + "\".");
    return false;
  }
  while (static_cast<int32_t>(types.size()) <= type) BubbleTypeAdd();
  bubbleType& row = types[static_cast<size_t>(type)];
  for (int32_t piece = 0; piece < bubblePieceCount; ++piece) {
    if (row.textures[piece] != 0) continue;
    row.textures[piece] =
        ModelTextureOpen(WorldDisplay(), baseName + pieceFiles[piece].suffix, false, true, pieceFiles[piece].tiled);
  }
  int32_t width = 0, height = 0;
  ModelTextureGetSize(row.textures[bubbleTopLeft], width, height);
  // The top left piece sets the size for all pieces of the type: a texture 64 wide gives 31. Below
  // 4 pixels the result drops under 1 and is raised to 1, since the layout divides by it.
  row.pieceWidth = width / 2 - 1;
  row.pieceHeight = height / 2 - 1;
  if (row.pieceWidth < 1) {
    LogError("BubbleOpen - Invalid bubble width for \"" + baseName + "\".");
    row.pieceWidth = 1;
  }
  if (row.pieceHeight < 1) {
    LogError("BubbleOpen - Invalid bubble height for \"" + baseName + "\".");
    row.pieceHeight = 1;
  }
  return true;
}

void BubbleTypeDelete(int32_t type) {
  if (type < 0 || type >= static_cast<int32_t>(types.size())) return;
  for (int32_t texture : types[static_cast<size_t>(type)].textures)
    if (texture != 0) ModelTextureClose(texture);
  types.erase(types.begin() + type);
}

// Deleting from the end means that no remaining row has to move.
void BubbleTypesClear() {
  while (!types.empty()) BubbleTypeDelete(static_cast<int32_t>(types.size()) - 1);
}

int32_t BubbleTypeCount() { return static_cast<int32_t>(types.size()); }

const bubbleType* BubbleTypeGet(int32_t type) {
  if (type < 0 || type >= static_cast<int32_t>(types.size())) return nullptr;
  return &types[static_cast<size_t>(type)];
}

// --- layout --------------------------------------------------------------------------

bool BubbleBuildCalc(const std::string& text, int32_t type, bool tailVisible, int32_t maximumWidth,
                     dialogBubble& bubble) {
  if (maximumWidth <= 0) maximumWidth = bubbleDefaultWidth;
  // These three fields are written before the checks, while the lines and sizes of an earlier
  // layout stay as they were when a check returns false.
  bubble.text = text;
  bubble.tailVisible = tailVisible;
  bubble.type = static_cast<uint8_t>(std::clamp(type, 0, largestType));
  const bubbleType* row = BubbleTypeGet(type);
  if (!row) {
    LogError("BubbleBuildCalc - Invalid bubble type \"" + std::to_string(type) + "\".  Dialog not run.");
    return false;
  }
  const int32_t pw = row->pieceWidth, ph = row->pieceHeight;
  if (pw <= 0 || ph < 1) {
    LogError("BubbleBuildCalc - Invlaid bubble dimensions " + std::to_string(pw) + "x" + std::to_string(ph) +
             ".  Dialog not run.");
    return false;
  }
  const int32_t font = WorldInterfaceFont();
  if (font == 0 || FontGetHeight(font) <= 0) {
    LogError("BubbleBuildCalc - No interface font is open.  Dialog not run.");
    return false;
  }
  const int32_t h = FontGetHeight(font) + 2;
  const int32_t sp = FontTextWidth(font, " ");
  bubble.lines.clear();

  // The added blank makes wordsOf return the last word.
  const std::string spaced = text + " ";
  const int64_t total = FontTextWidth(font, spaced);
  const int32_t count = std::max(1, ceilDiv(total, maximumWidth));
  // Aims at lines of equal length rather than full ones: a total of 900 with a maximum of 400
  // gives 3 lines of about 300, not 400, 400 and 100. A line may end a little past the target, so
  // the maximum is a guide and not a hard limit.
  const int64_t target = static_cast<int64_t>(std::nearbyint(static_cast<double>(total) / count));

  // Greedy fill: each line gathers words while they fit the target, and a
  // word that overshoots ends its line when the overshoot is smaller than
  // the shortfall would be.
  int32_t widest = 0;
  std::vector<std::string> lines;
  // A word too wide for any line starts its own instead of leaving an empty
  // line before it.
  auto endLine = [&](const std::string& line) {
    std::string trimmed = trimmedBlanks(line);
    if (trimmed.empty()) return;
    widest = std::max(widest, FontTextWidth(font, trimmed));
    lines.push_back(trimmed);
  };
  std::string current;
  // d is the width of the current line. Starting at minus one blank cancels the blank counted
  // before the first word, and endLine trims the one that is really put there.
  int64_t d = -sp;
  for (const std::string& word : wordsOf(spaced)) {
    const int64_t e = FontTextWidth(font, word);
    if (d + sp + e <= target) {
      current += " " + word;
      d += sp + e;
    } else if (d + sp + e - target < target - d) {
      // With target 300, d 270 and a blank of 5, a word of 45 reaches 320: 20 over is less than 30
      // short, so it still joins and ends the line. A word of 60 would be 35 over and starts the
      // next line.
      endLine(current + " " + word);
      current.clear();
      d = -sp;
    } else {
      endLine(current);
      // A word wider than the target leaves d above it, so neither test can pass for the next word
      // and the wide one stands alone.
      current = word;
      d = e;
    }
  }
  endLine(current);  // the last line too, whatever ends the text

  const int32_t lineCount = static_cast<int32_t>(lines.size());
  // The side edges lie outside these columns. With pieces 31 wide, a widest line of 290 needs 10
  // columns, 310 in all, and a line of 250 starts at 30 + 31 = 61. A blank text gives no lines, 0
  // columns and 0 rows.
  bubble.columns = ceilDiv(widest, pw);
  const int32_t inner = bubble.columns * pw;
  // The text also covers the top and bottom edge rows. Three lines of 20 on pieces 31 high take 2
  // rows, and the 2 pixels left over put the first line at y 1.
  bubble.rows = ceilDiv(static_cast<int64_t>(lineCount) * h, ph);
  for (int32_t i = 0; i < lineCount; ++i) {
    bubbleLine line;
    line.text = lines[static_cast<size_t>(i)];
    line.x = (inner - FontTextWidth(font, line.text)) / 2 + pw;
    line.y = i * h + (bubble.rows * ph - lineCount * h) / 2;
    bubble.lines.push_back(line);
  }
  bubble.width = (bubble.columns + 2) * pw;
  bubble.height = bubble.rows * ph;
  bubble.tailY = bubble.height - ph;
  return true;
}

// --- models --------------------------------------------------------------------------

void BubbleQuadAdd(modelHandle& model, int32_t x, int32_t y, int32_t pw, int32_t ph, int32_t columns, int32_t rows,
                   int32_t texture, bool rebuild) {
  if (model == 0 || texture == 0) return;
  // Fewer than one piece (a bubble under two rows has none between its edge
  // rows) gives no quad.
  if (columns > 0 && rows > 0) {
    const int32_t first = ModelGetVertexCount(model);
    const float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
    const float x1 = static_cast<float>(x + columns * pw), y1 = static_cast<float>(y + rows * ph);
    // Texture coordinates count repeats: 3 columns run from 1/64 to 3 - 1/64, the inset keeping
    // the samples off the outer border.
    const float inset = 1.0f / 64, u = static_cast<float>(columns), v = static_cast<float>(rows);
    const std::array<vector3, 4> corners = {{{x0, y0, -5}, {x0, y1, -5}, {x1, y0, -5}, {x1, y1, -5}}};
    const std::array<vector2, 4> uvs = {{{inset, inset}, {inset, v - inset}, {u - inset, inset}, {u - inset, v - inset}}};
    for (int32_t i = 0; i < 4; ++i) {
      ModelSetVertex(model, first + i, corners[static_cast<size_t>(i)]);
      ModelSetUV(model, first + i, uvs[static_cast<size_t>(i)]);
    }
    // The triangles' material holds its own reference on the texture.
    modelPolygon polygon = ModelPolygonInit();
    polygon.textures.push_back({texture, 0});
    // The corners are stored top left, bottom left, top right, bottom right, so both triangles
    // share the diagonal 1-2 and wind the same way. Adding first keeps them off the vertices of
    // earlier quads.
    for (const auto& triangle : {std::array<int32_t, 3>{0, 1, 2}, std::array<int32_t, 3>{2, 1, 3}}) {
      for (int32_t c = 0; c < 3; ++c) polygon.corners[c] = {first + triangle[c], 0, first + triangle[c]};
      ModelSetPolygon(model, ModelGetPolygonCount(model), polygon);
    }
  }
  if (rebuild) ModelBuffersRebuild(model);
}

bool BubbleBuildModel(dialogBubble& bubble) {
  ModelDelete(bubble.model);
  const bubbleType* row = BubbleTypeGet(bubble.type);
  if (!row) return false;
  bubble.model = ModelNew(WorldDisplay(), 0);
  const int32_t pw = row->pieceWidth, ph = row->pieceHeight, c = bubble.columns, r = bubble.rows;
  struct quad {
    bubblePiece piece;
    int32_t x, y, columns, rows;
  };
  // The positions follow from the layout's counts: with 10 columns of 31 the right edge starts at
  // 341 and ends at 372, the bubble's width. At 2 rows the three middle entries have 0 rows and
  // add nothing.
  const quad quads[] = {
      {bubbleTopLeft, 0, 0, 1, 1},
      {bubbleTop, pw, 0, c, 1},
      {bubbleTopRight, pw * (c + 1), 0, 1, 1},
      {bubbleLeft, 0, ph, 1, r - 2},
      {bubbleCenter, pw, ph, c, r - 2},
      {bubbleRight, pw * (c + 1), ph, 1, r - 2},
      {bubbleBottomLeft, 0, ph * (r - 1), 1, 1},
      {bubbleBottom, pw, ph * (r - 1), c, 1},
      {bubbleBottomRight, pw * (c + 1), ph * (r - 1), 1, 1},
  };
  // The buffers are rebuilt once, with the last entry, so bubbleBottomRight has to stay at the end
  // of the list.
  for (const quad& q : quads)
    BubbleQuadAdd(bubble.model, q.x, q.y, pw, ph, q.columns, q.rows, row->textures[q.piece],
                  q.piece == bubbleBottomRight);
  return true;
}

void BubbleScreenPosition(const dialogBubble& bubble, int32_t offsetX, int32_t offsetY, int32_t& x, int32_t& y) {
  const int64_t z = RoomZoomPercent();
  const int64_t w = bubble.width, h = bubble.height;
  // The zoom divides the anchor but not the bubble's size, and must not be 0. At 200 percent a
  // bubble 200 wide at x 500 has its anchor at 600, drawn at 300, so its left side lands at 200
  // plus the offset.
  int64_t px = offsetX + ((bubble.x + w / 2) * 100) / z - w / 2;
  int64_t py = offsetY + ((bubble.y + h) * 100) / z - h;
  if (px < 0) px = 0;
  // This test comes after the one for the left side and wins for a bubble wider than the screen: a
  // width of 1400 gives -120.
  if (px + w > bubbleScreenWidth) px = bubbleScreenWidth - w;
  if (py < 0) py = 0;
  if (py + h > bubbleScreenHeight) py = bubbleScreenHeight - h;
  x = static_cast<int32_t>(px);
  y = static_cast<int32_t>(py);
}

void BubbleRender(const dialogBubble& bubble, int32_t offsetX, int32_t offsetY, modelHandle& model) {
  // A bubble without lines, such as one emptied by BubbleFree, draws neither frame nor text.
  if (bubble.lines.empty()) return;
  int32_t x = 0, y = 0;
  BubbleScreenPosition(bubble, offsetX, offsetY, x, y);
  ModelSetPosition(model, static_cast<float>(x), static_cast<float>(y), -5);
  ModelRender(model);
  const int32_t font = WorldInterfaceFont();
  FontSetColor(font, 0xFF000000u);
  for (const bubbleLine& line : bubble.lines) FontDrawText(font, x + line.x, y + line.y, line.text);
}

void BubbleFree(dialogBubble& bubble) {
  ModelDelete(bubble.model);
  bubble.lines.clear();
  bubble.width = bubble.height = bubble.columns = bubble.rows = 0;
}

int32_t DialogDurationCalc(const std::string& text) {
  // 30 bytes of text at 100 percent give 3600 ms, at 50 percent 2100 ms. The product is made in 64
  // bits.
  int64_t ms = static_cast<int64_t>(text.size()) * 100 * WorldSpeechSpeed() / 100 + 600;
  return MathSaturate(ms);
}

void BubbleRoutinesRegister() { ScriptAppRoutineRegister("AppBubbleOpen", appBubbleOpen); }
