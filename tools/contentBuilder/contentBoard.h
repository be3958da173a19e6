// contentBoard: the pictures of the back rooms: the battle board in the
// dressing room, and the fog over the alley.
//
//   boardtile W H clear|reach       an isometric floor tile: a diamond that
//                                   fills the picture (the board's hit map is
//                                   traced from the clear one)
//   mannequin W H player|computer [outline]
//                                   a stack's figure, standing on the bottom
//                                   centre; "outline" draws only the gold
//                                   rim laid over the current stack
//   dressingroom W H                the back room behind the shop
//   fog W H                         the night mist of a fog layer (its map:
//                                   "map PATH fog PICTURE")
#pragma once

#include <string>
#include <vector>

#include "contentCanvas.h"

// True for the names of the recipes above.
bool ContentBoardRecipe(const std::string& recipe);
// Draws a board recipe onto a canvas of its size; false with a message for
// bad arguments.
bool ContentBoardPicture(const std::string& recipe, const std::vector<std::string>& words, ContentCanvas& canvas,
                         std::string& error);
