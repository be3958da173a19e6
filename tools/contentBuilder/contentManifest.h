// contentManifest: the table of what the content builder writes.
//
// The manifest is a text file of the demo's sources ("content.manifest").
// One line per output file; "#" starts a comment; fields are separated by
// blanks, and a field with blanks is written between double quotes:
//
//   <kind> <path> <recipe> <arguments...>
//   patch <kind> <path> <recipe> <arguments...>
//
// kind is font, picture, map, sound, character or room; path is the content
// name as the game asks for it ("Bin\Common\Fonts\Hotspot.fot"), for a
// character or a room the folder that receives its files; the recipe and its arguments
// say how the file is made (contentRecipes). A line that starts with "patch"
// belongs to the patch folder and is written only when one is asked for.
#pragma once

#include <string>
#include <vector>

struct contentLine {
  int lineNumber = 0;
  bool patch = false;
  std::string kind;
  std::string path;
  std::string recipe;
  std::vector<std::string> arguments;
};

// Splits the manifest into lines; false with "line N: what" on a line that
// has too few fields, an unknown kind or an unclosed quote.
bool ContentManifestParse(const std::string& text, std::vector<contentLine>& lines,
                          std::string& error);
