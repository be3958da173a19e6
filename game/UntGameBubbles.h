// UntGameBubbles: speech bubbles, for spoken lines and for dialog options.
//
// A bubble type is a row of thirteen piece textures loaded by the room script
// ("AppBubbleOpen"): the nine pieces of a frame (corners once, edges and the
// centre repeated) and four tails. A bubble is laid out once from its text
// (BubbleBuildCalc: the text wrapped greedily to a balanced width, the lines
// centred), meshed once into a model of nine tiled quads (BubbleBuildModel;
// the owner adds the tail quad) and drawn every frame (BubbleRender: its
// anchor, the middle of its lower edge, scaled by the room's zoom and the
// whole bubble held inside the 1280 x 720 layout, then its lines in black).
//
// The layout never loses words and never divides by zero: a maximum width of
// 0 or less means 400, at least one line is aimed at, a text ending in a
// blank keeps its last line, and no layout is made without an open interface
// font. Types outside 0 to 255 are refused (a bubble keeps its type in a
// byte).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fwkModel.h"

enum bubblePiece : int32_t {
  bubbleTopLeft,
  bubbleTop,
  bubbleTopRight,
  bubbleLeft,
  bubbleCenter,
  bubbleRight,
  bubbleBottomLeft,
  bubbleBottom,
  bubbleBottomRight,
  bubbleTailPointLeft,
  bubbleTailPointLeftTop,
  bubbleTailPointRight,
  bubbleTailPointRightTop,
  bubblePieceCount
};

struct bubbleType {
  int32_t pieceWidth = 0;
  int32_t pieceHeight = 0;
  int32_t textures[bubblePieceCount] = {};  // 0: not loaded
};

struct bubbleLine {
  std::string text;
  int32_t x = 0;  // offset inside the bubble
  int32_t y = 0;
};

struct dialogBubble {
  uint8_t type = 0;
  int32_t x = 0, y = 0;           // top-left corner in room coordinates, set by the caller
  int32_t width = 0, height = 0;  // W and H
  std::string text;
  std::vector<bubbleLine> lines;
  std::string voiceOverFile;  // dialog options only
  int32_t optionId = 0;       // dialog options only
  int32_t columns = 0;        // piece columns between the left and right edges
  int32_t rows = 0;           // piece rows, the edge rows included
  int32_t tailTexture = 0;
  int32_t tailX = 0, tailY = 0;
  bool tailVisible = false;
  modelHandle model = 0;  // owned by the bubble
};

// The layout's screen, in the game's own coordinates.
constexpr int32_t bubbleScreenWidth = 1280;
constexpr int32_t bubbleScreenHeight = 720;
constexpr int32_t bubbleDefaultWidth = 400;

// --- types ---------------------------------------------------------------------------

void BubbleTypeAdd();
// Opens the missing pieces of the type from "<base> Top Left.tga" ...;
// false for a type outside 0 to 255.
bool BubbleOpen(int32_t type, const std::string& baseName);
// Releases the type's textures and removes its row (later rows move down).
void BubbleTypeDelete(int32_t type);
// Every type deleted (the game state is cleared).
void BubbleTypesClear();
int32_t BubbleTypeCount();
// The row of a type, or nullptr outside the table.
const bubbleType* BubbleTypeGet(int32_t type);

// --- bubbles -------------------------------------------------------------------------

bool BubbleBuildCalc(const std::string& text, int32_t type, bool tailVisible, int32_t maximumWidth,
                     dialogBubble& bubble);
bool BubbleBuildModel(dialogBubble& bubble);
// Appends one quad of columns x rows repeats of the texture at z -5.
void BubbleQuadAdd(modelHandle& model, int32_t x, int32_t y, int32_t pieceWidth, int32_t pieceHeight,
                   int32_t columns, int32_t rows, int32_t texture, bool rebuild);
// Where the bubble's top-left corner is drawn: the anchor scaled by the zoom
// about the room's origin, then held inside the screen.
void BubbleScreenPosition(const dialogBubble& bubble, int32_t offsetX, int32_t offsetY, int32_t& x, int32_t& y);
void BubbleRender(const dialogBubble& bubble, int32_t offsetX, int32_t offsetY, modelHandle& model);
// Deletes the bubble's model and forgets its layout.
void BubbleFree(dialogBubble& bubble);

// How long a line of text stays: its length times the speech-speed setting
// in percent, plus 600 ms.
int32_t DialogDurationCalc(const std::string& text);

// "AppBubbleOpen".
void BubbleRoutinesRegister();
