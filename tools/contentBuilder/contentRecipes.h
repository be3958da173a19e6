// contentRecipes: how each file of the manifest is made.
//
// Picture recipes take the picture's width and height as their first two
// arguments and draw onto a canvas of that size:
//   backdrop W H scene           full-screen scenes: night, dawn, credits,
//                                journal, initial, launcher
//   title W H text [subtitle]    the game's name in large gold letters
//   button W H look              framed button; look normal, hover, pressed
//   panel W H                    translucent framed panel for dialogs
//   track W H                    a slider's groove
//   knob W H look                a slider's handle
//   toggle W H on|off look       a check box
//   arrow W H up|down|left|right look   a small square arrow button
//   listpanel W H                the well behind a list
//   highlight W H hover|selected a list row's highlight
//   pointer W H normal|pressed   the mouse pointer (hot spot at 2, 2)
//   icon W H name                medal, bulb, magnifier, person, gear, star,
//                                gem, book
//   tab W H look icon            a journal tab carrying an icon
//   shade W H alpha              a flat black veil of the given alpha
//   emblem W H                   the game's emblem (the window icon)
//   bubble W H piece             a speech-bubble piece: topleft, top, topright,
//                                left, center, right, bottomleft, bottom,
//                                bottomright, tailleft, tailleftup, tailright,
//                                tailrightup
// Every look of one control has the same outline, so one hit map serves all.
// The battle board's pictures are listed in contentBoard.h.
// Icon files draw one picture recipe at several square sizes (the builder's
// "icon" lines).
//
// Sound recipes: tone HZ MS, chime HZ HZ MS, hum HZ MS, voice MS,
// music SECONDS [TRANSPOSE [NOTES]] (the menu's progression moved by TRANSPOSE
// semitones, NOTES arpeggio notes to a chord, 8 by default).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "contentCanvas.h"

// Draws a picture recipe. fontFolder holds the typefaces used for baked
// text. False with a message for an unknown recipe or bad arguments.
bool ContentPictureRecipe(const std::string& recipe, const std::vector<std::string>& arguments,
                          const std::string& fontFolder, std::unique_ptr<ContentCanvas>& canvas,
                          std::string& error);
bool ContentSoundRecipe(const std::string& recipe, const std::vector<std::string>& arguments,
                        std::vector<float>& samples, std::string& error);
