/*
 * Turns manifest text into checked records, one per line that holds fields. ContentManifestParse()
 * reads line by line, lets splitFields() cut out the fields, then takes an optional leading patch
 * word, the kind, the path, the recipe and the remaining arguments in that order. It stops at the
 * first bad line, leaving the records before it in the output, so the result counts only when it
 * returns true.
 */
#include "contentManifest.h"

#include <cstddef>
#include <sstream>

namespace {

const char* const kKinds[] = {"font", "picture", "icon", "map", "sound", "character", "room", "page"};

// A carriage return counts as a blank, so CR LF text works. A quote opens a quoted field only at
// the field's start and has no escape; "" gives an empty field that still counts, and a # inside
// quotes is plain text.
bool splitFields(const std::string& line, std::vector<std::string>& fields, std::string& what) {
  fields.clear();
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == '#') break;
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    std::string field;
    if (c == '"') {
      size_t end = line.find('"', i + 1);
      if (end == std::string::npos) {
        what = "unclosed quote";
        return false;
      }
      field = line.substr(i + 1, end - i - 1);
      i = end + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
             line[i] != '#')
        field += line[i++];
    }
    fields.push_back(field);
  }
  return true;
}

}  // namespace

bool ContentManifestParse(const std::string& text, std::vector<contentLine>& lines,
                          std::string& error) {
  lines.clear();
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    // Blank and comment lines are counted too, so messages match the line numbers of an editor.
    ++number;
    std::vector<std::string> fields;
    std::string what;
    if (!splitFields(raw, fields, what)) {
      error = "line " + std::to_string(number) + ": " + what;
      return false;
    }
    if (fields.empty()) continue;
    contentLine line;
    line.lineNumber = number;
    size_t at = 0;
    if (fields[0] == "patch") {
      line.patch = true;
      at = 1;
    }
    // For "patch font a.fot ttf 12", at is 1: four fields are required, and the arguments start at
    // index 4 with "12".
    if (fields.size() < at + 3) {
      error = "line " + std::to_string(number) + ": expected a kind, a path and a recipe";
      return false;
    }
    line.kind = fields[at];
    bool known = false;
    for (const char* kind : kKinds) known = known || line.kind == kind;
    if (!known) {
      error = "line " + std::to_string(number) + ": unknown kind \"" + line.kind + "\"";
      return false;
    }
    line.path = fields[at + 1];
    line.recipe = fields[at + 2];
    line.arguments.assign(fields.begin() + static_cast<std::ptrdiff_t>(at + 3), fields.end());
    lines.push_back(line);
  }
  return true;
}
