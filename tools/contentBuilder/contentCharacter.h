// contentCharacter: the demo's characters, drawn by the builder with their
// exposure sheets.
//
// One manifest line makes a whole character under its folder:
//
//   character <folder> figure <style>        style: detective, witness
//
// and writes, for each direction d from 1 to 8 (up-left, up, up-right,
// right, down-right, down, down-left, left):
//   Stand\Stand<d>.txt        one frame: anchor at the feet, "HEAD" at the neck
//   Walk\Walk<d>.txt          a six-frame cycle, the head drawn in, with
//                             "prev" and "next" step points half a stride
//                             behind and ahead of the anchor
//   Head\Head<d>.txt          eleven frames: the closed mouth, then the
//                             mouths of the lip-sync table (A, O, E, U,
//                             other, L, QW, BMP, FV, space); "HEAD" at the
//                             chin and, facing the viewer, "EYES"
//   Eyes\Eyes<d>.txt          open eyes with their "EYES" point (the
//   Eyes\Blink<d>.txt         directions that show a face: 4 to 8), and a
//                             three-frame blink
//   Idle\Idle<d>A.txt         two fidgets: a hand raised to the hat or hair,
//   Idle\Idle<d>B.txt         and the weight shifted from foot to foot
// with each frame's picture beside its sheet ("Stand\Stand5.tga", ...).
// Sheets are version 1.0 text with CR LF lines, as the game reads them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "contentCanvas.h"

struct contentCharacterFile {
  std::string name;                                       // the content name
  std::string text;                                       // a sheet (when draw is empty)
  std::function<std::unique_ptr<ContentCanvas>()> draw;  // a picture, drawn when written
};

// The files of a character; false with a message for an unknown style.
bool ContentCharacterPlan(const std::string& folder, const std::string& recipe,
                          const std::vector<std::string>& arguments, std::vector<contentCharacterFile>& files,
                          std::string& error);
