/*
 * Turns a spec into sheet text, one CR LF line after another, taking a count from the data when
 * the spec leaves it empty. SheetFramePoints prepares frames for such a spec, and SheetLineStarts
 * finds where the lines of finished text begin.
 */
#include "spriteSheetWriter.h"

namespace {
void line(std::string& out, const std::string& text) { out += text + "\r\n"; }
}  // namespace

std::string SheetBuild(const SheetSpec& spec) {
  std::string out;
  line(out, spec.version);
  if (!spec.repeatLine.empty()) line(out, spec.repeatLine);
  line(out, spec.frameCount.empty() ? std::to_string(spec.frames.size()) : spec.frameCount);
  for (const SheetFrame& frame : spec.frames) {
    line(out, frame.image);
    line(out, frame.propertyCount.empty() ? std::to_string(frame.properties.size()) : frame.propertyCount);
    // With an empty key the "=" goes too, which gives a property line without a separator.
    for (const auto& [key, value] : frame.properties) line(out, key.empty() ? value : key + "=" + value);
  }
  return out;
}

SheetFrame SheetFramePoints(const std::string& image, std::vector<SheetPoint> points, int32_t repeat) {
  SheetFrame frame{image, {}, ""};
  for (const SheetPoint& p : points)
    frame.properties.push_back({p.key, std::to_string(p.x) + "," + std::to_string(p.y)});
  if (repeat != 0) frame.properties.push_back({"repeat", std::to_string(repeat)});
  return frame;
}

std::vector<size_t> SheetLineStarts(const std::string& sheet) {
  std::vector<size_t> starts;
  // The size test leaves out the line end that closes the sheet: "a\r\nb\r\n" has 6 bytes and
  // gives {3}, not {3, 6}.
  for (size_t at = sheet.find("\r\n"); at != std::string::npos && at + 2 < sheet.size();
       at = sheet.find("\r\n", at + 2))
    starts.push_back(at + 2);
  return starts;
}
