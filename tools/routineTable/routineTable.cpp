// pallwick-routines: the game's routine table for content authors and tools.
//
//   pallwick-routines [--descriptions FILE] [--template FILE] [--reference OUT] [--names OUT]
//
// Runs the game's own registration (GameRoutinesRegister) and reads the
// script engine's registries back, so every list it writes is the game's
// table as built, never a copy kept by hand:
//   --names OUT       the names a script may call with callapp (routines of
//                     the standalone and object kinds), one a line, as
//                     registered; then the render procedures ("render: "
//                     before the name), the drawing routines of application
//                     objects ("objectRender: ") and their hit tests
//                     ("inObject: ");
//   --reference OUT   the template with its marker lines replaced by tables:
//                     @ROUTINES@ the callapp routines, @RENDER_PROCEDURES@
//                     the render procedures, @OBJECT_HOOKS@ the drawing and
//                     hit-test routines of application objects, @BUILTINS@
//                     the engine's built-ins by number.
// The descriptions file gives each routine's arguments and results, one
// routine a line: "Name | arguments | results and effect" ("#" starts a
// comment line). A registered routine without a description is listed all
// the same, marked as not described, and named on stderr; a description of a
// name that nothing registers is ignored. Outputs are rewritten only when
// their text changes, so that what depends on them is not rebuilt for
// nothing.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "UntGameRoutines.h"
#include "fwkScript.h"
#include "fwkUtilities.h"

namespace {

struct description {
  std::string arguments;
  std::string results;
};

bool ReadText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

bool WriteIfChanged(const std::string& path, const std::string& text) {
  std::string old;
  if (ReadText(path, old) && old == text) return true;
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Descriptions by upper-cased name.
std::map<std::string, description> ReadDescriptions(const std::string& text) {
  std::map<std::string, description> result;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (Trim(line).empty() || Trim(line)[0] == '#') continue;
    size_t a = line.find('|'), b = a == std::string::npos ? a : line.find('|', a + 1);
    if (b == std::string::npos) continue;
    result[UtilUpperCase(Trim(line.substr(0, a)))] = {Trim(line.substr(a + 1, b - a - 1)),
                                                      Trim(line.substr(b + 1))};
  }
  return result;
}

class page {
 public:
  explicit page(std::map<std::string, description> d) : descriptions_(std::move(d)) {}

  std::string Table(const std::vector<std::string>& names, const char* first = nullptr,
                    const std::vector<std::string>* numbers = nullptr) {
    if (names.empty()) return "None in this build.\n";
    std::string t = first ? std::string("| ") + first + " " : "";
    t += "| name | arguments | results and effect |\n";
    t += first ? "|---|---|---|---|\n" : "|---|---|---|\n";
    for (size_t i = 0; i < names.size(); ++i) {
      auto it = descriptions_.find(UtilUpperCase(names[i]));
      if (numbers) t += "| " + (*numbers)[i] + " ";
      t += "| `" + names[i] + "` | ";
      if (it == descriptions_.end()) {
        missing_.push_back(names[i]);
        t += "| not described yet |\n";
      } else {
        t += it->second.arguments + " | " + it->second.results + " |\n";
      }
    }
    return t;
  }

  const std::vector<std::string>& Missing() const { return missing_; }

 private:
  std::map<std::string, description> descriptions_;
  std::vector<std::string> missing_;
};

int Usage() {
  std::fprintf(stderr,
               "usage: pallwick-routines [--descriptions FILE] [--template FILE] [--reference OUT] [--names OUT]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string descriptionsPath, templatePath, referencePath, namesPath;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return Usage();
    if (a == "--descriptions") descriptionsPath = argv[++i];
    else if (a == "--template") templatePath = argv[++i];
    else if (a == "--reference") referencePath = argv[++i];
    else if (a == "--names") namesPath = argv[++i];
    else return Usage();
  }

  GameRoutinesRegister();
  std::vector<std::string> callable, renderProcedures;
  const std::vector<std::string> all = ScriptRoutineNames();
  for (size_t i = 0; i < all.size(); ++i)
    (ScriptRoutineKindGet(static_cast<int32_t>(i)) == scriptRoutineRenderProcedure ? renderProcedures : callable)
        .push_back(all[i]);
  auto byName = [](const std::string& a, const std::string& b) { return UtilUpperCase(a) < UtilUpperCase(b); };
  std::sort(callable.begin(), callable.end(), byName);
  std::sort(renderProcedures.begin(), renderProcedures.end(), byName);
  std::vector<std::string> renders = ScriptAppObjRenderNames(), hitTests = ScriptAppObjInObjectNames();
  std::sort(renders.begin(), renders.end(), byName);
  std::sort(hitTests.begin(), hitTests.end(), byName);

  if (!namesPath.empty()) {
    std::string text;
    for (const std::string& name : callable) text += name + "\n";
    for (const std::string& name : renderProcedures) text += "render: " + name + "\n";
    for (const std::string& name : renders) text += "objectRender: " + name + "\n";
    for (const std::string& name : hitTests) text += "inObject: " + name + "\n";
    if (!WriteIfChanged(namesPath, text)) {
      std::fprintf(stderr, "pallwick-routines: cannot write %s\n", namesPath.c_str());
      return 1;
    }
  }
  if (referencePath.empty()) return 0;

  std::string descriptions, templ;
  if (!descriptionsPath.empty() && !ReadText(descriptionsPath, descriptions)) {
    std::fprintf(stderr, "pallwick-routines: cannot read %s\n", descriptionsPath.c_str());
    return 1;
  }
  if (!ReadText(templatePath, templ)) {
    std::fprintf(stderr, "pallwick-routines: cannot read the template %s\n", templatePath.c_str());
    return 1;
  }
  page p(ReadDescriptions(descriptions));
  std::vector<std::string> builtins, numbers;
  for (int32_t n = 0; n <= scriptSystemRoutineLast; ++n) {
    builtins.push_back(ScriptSystemRoutineName(n));
    numbers.push_back(std::to_string(n));
  }
  std::vector<std::string> hooks;
  std::vector<std::string> hookKinds;
  for (const std::string& name : renders) {
    hooks.push_back(name);
    hookKinds.push_back("scriptRender");
  }
  for (const std::string& name : hitTests) {
    hooks.push_back(name);
    hookKinds.push_back("scriptInObject");
  }
  const std::map<std::string, std::string> tables = {
      {"@ROUTINES@", p.Table(callable)},
      {"@RENDER_PROCEDURES@", p.Table(renderProcedures)},
      {"@OBJECT_HOOKS@", p.Table(hooks, "field", &hookKinds)},
      {"@BUILTINS@", p.Table(builtins, "no.", &numbers)},
      {"@COUNTS@", std::to_string(callable.size()) + " routines, " + std::to_string(renderProcedures.size()) +
                       " render procedures, " + std::to_string(renders.size()) +
                       " application-object renders and " + std::to_string(hitTests.size()) + " hit tests"},
  };
  std::string out;
  std::istringstream in(templ);
  std::string line;
  while (std::getline(in, line)) {
    auto it = tables.find(Trim(line));
    if (it != tables.end()) {
      out += it->second;
      if (it->second.back() != '\n') out += "\n";
    } else {
      for (const auto& [marker, text] : tables) {
        size_t at = line.find(marker);
        if (at != std::string::npos && marker == "@COUNTS@") line.replace(at, marker.size(), text);
      }
      out += line + "\n";
    }
  }
  if (!WriteIfChanged(referencePath, out)) {
    std::fprintf(stderr, "pallwick-routines: cannot write %s\n", referencePath.c_str());
    return 1;
  }
  if (!p.Missing().empty()) {
    std::string list;
    for (const std::string& name : p.Missing()) list += " " + name;
    std::fprintf(stderr, "pallwick-routines: %zu routine(s) have no description yet:%s\n", p.Missing().size(),
                 list.c_str());
  }
  return 0;
}
