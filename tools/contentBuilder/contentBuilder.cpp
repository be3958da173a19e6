// contentBuilder: pallwick-content, the program that builds the demo game's
// content tree from its sources.
//
//   pallwick-content [--source DIR] [--fonts DIR] [--routines FILE] [--archive] [--patch] [--list] OUTPUT
//
// The sources are a folder (the demo folder of the checkout by default):
//   content.manifest   one line per font, picture, map image and sound, and
//                      one per character, which makes the character's
//                      pictures and exposure sheets, and one per room, which
//                      makes its background picture, layer maps and path
//                      tree (contentManifest, contentRecipes,
//                      contentCharacter, contentRoom);
//   **/*.vms           page scripts; "Interface/Main/Scripts/mainmenu.vms"
//                      becomes "Bin\Interface\Main\Scripts\mainmenu.vmc",
//                      unless a manifest line "page NAME assemble SOURCE"
//                      gives the page another content name;
//   patch/**/*.vms     page scripts of the patch folder;
//   any other file     the author's own content (pictures, sounds, fonts,
//                      map images, sheets, text), copied as it is to the
//                      same path below Bin ("Interface/Mine/Images/a.bmp"
//                      becomes "Bin\Interface\Mine\Images\a.bmp"), or below
//                      the patch's Bin when it lies under patch/. The
//                      folder's own files (content.manifest, CMakeLists.txt,
//                      *.md) and hidden files are not content.
//
// The steps, in this order:
//   1. every manifest line outside the patch is made into OUTPUT/Bin/...:
//      fonts rasterised with FreeType, pictures drawn on a canvas and written
//      by the framework's BMP or TGA writer (by the extension), icon files
//      (one picture recipe at several sizes) by its icon writer, map images
//      made from the coverage of a picture drawn earlier in the run and
//      written by the framework's map writer, sounds as WAV or Ogg Vorbis,
//      characters as TGA frames and their exposure sheets;
//   2. every page script is assembled into its ".vmc" (when the build has
//      the script assembler; without it this step reports the sources it
//      skipped and writes nothing);
//   3. every other file of the sources is copied;
//   4. with --archive, everything of steps 1 to 3 goes into OUTPUT/Demo.kvp
//      instead of loose files;
//   5. with --patch, the manifest's patch lines, the patch page scripts and
//      the files under patch/ are written loose into
//      OUTPUT/Patch000001/Bin/..., where the game's patch search finds them
//      before the archive and the loose tree;
//   6. every file of OUTPUT/Bin (loose runs) and OUTPUT/Patch000001 (patch
//      runs) that this run did not write is removed, so the trees hold
//      exactly what the sources give, with nothing left of a renamed or
//      removed source.
// --list prints the content names the run would write, one a line, and
// writes nothing. --routines FILE names the game's routine table (one name a
// line, as pallwick-routines writes it): a callapp of a name it does not hold,
// or a render or application-object hook it does not hold, is a warning with
// its file and line. The exit status is 0 when every file
// was written.
//
// The framework's writers log through the framework log only when a write
// fails; the builder runs them with "-userdatainapp", so such a line lands
// beside the builder and never in a player's data folder.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "contentArchive.h"
#include "contentCanvas.h"
#include "contentCharacter.h"
#include "contentFont.h"
#include "contentManifest.h"
#include "contentRecipes.h"
#include "contentRoom.h"
#include "contentSound.h"
#include "fwkDataFile.h"
#include "fwkImage.h"
#include "fwkMat.h"
#include "fwkUtilities.h"
#include "platform.h"
#ifdef PALLWICK_CONTENT_ASSEMBLER
#include "vmcAssembler.h"
#endif

namespace fs = std::filesystem;

namespace {

constexpr const char* kManifestName = "content.manifest";
constexpr const char* kArchiveName = "Demo.kvp";
constexpr const char* kPatchFolder = "Patch000001";
constexpr const char* kPatchSources = "patch";
constexpr const char* kStageFolder = ".content-stage";
constexpr const char* kPageExtension = ".vms";

struct options {
  std::string source = PALLWICK_DEMO_SOURCE;
  std::string fonts = PALLWICK_FONT_FOLDER;
  std::string routines;
  std::string output;
  bool archive = false;
  bool patch = false;
  bool list = false;
};

// A source file (a page script, or a file copied as it is) and the content
// name it becomes.
struct pageSource {
  fs::path file;
  std::string name;
  bool patch = false;
};

std::string slashes(std::string name) {
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool readFile(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  bytes = text.str();
  return true;
}

bool writeFile(const fs::path& path, const std::string& bytes) {
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

// The folder's own files, which are not content: the manifest, the build
// file and the documentation.
bool folderFile(const fs::path& relative) {
  const std::string name = lower(relative.filename().string());
  if (relative.begin() != relative.end() && std::next(relative.begin()) == relative.end() &&
      name == kManifestName)
    return true;
  return name == "cmakelists.txt" || lower(relative.extension().string()) == ".md";
}

bool hidden(const fs::path& relative) {
  for (const fs::path& component : relative)
    if (!component.empty() && component.string()[0] == '.') return true;
  return false;
}

// The source files below the source folder, in name order so runs are
// repeatable: page scripts (to assemble) in pages, every other content file
// (to copy) in copies.
void findSources(const fs::path& source, std::vector<pageSource>& pages, std::vector<pageSource>& copies) {
  std::error_code error;
  if (!fs::is_directory(source, error)) return;
  for (auto it = fs::recursive_directory_iterator(source, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (!it->is_regular_file()) continue;
    fs::path relative = fs::relative(it->path(), source);
    if (hidden(relative) || folderFile(relative)) continue;
    const bool page = lower(it->path().extension().string()) == kPageExtension;
    pageSource found;
    found.file = it->path();
    auto part = relative.begin();
    if (part != relative.end() && std::next(part) != relative.end() && lower(part->string()) == kPatchSources) {
      found.patch = true;
      relative = fs::relative(it->path(), source / *part);
    }
    if (page) relative.replace_extension(".vmc");
    found.name = "Bin";
    for (const fs::path& component : relative) found.name += "\\" + component.string();
    (page ? pages : copies).push_back(found);
  }
  auto byName = [](const pageSource& a, const pageSource& b) { return a.name < b.name; };
  std::sort(pages.begin(), pages.end(), byName);
  std::sort(copies.begin(), copies.end(), byName);
}

// The game's routine names, one a line ("kind: name" for the hooks, as
// pallwick-routines writes them), kept as "kind:NAME" upper-cased; empty
// lines and "#" lines skipped.
bool readRoutines(const std::string& path, std::set<std::string>& names) {
  std::string text;
  if (!readFile(path, text)) return false;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string kind;
    size_t colon = line.find(": ");
    if (colon != std::string::npos) {
      kind = line.substr(0, colon);
      line = line.substr(colon + 2);
    }
    names.insert(kind + ":" + UtilUpperCase(line));
  }
  return true;
}

// What a routine use names, for the warning.
const char* hookWhat(const std::string& kind) {
  if (kind == "render") return "render procedure";
  if (kind == "objectRender") return "drawing routine of application objects";
  if (kind == "inObject") return "hit test of application objects";
  return "routine";
}

class builder {
 public:
  explicit builder(const options& o) : options_(o) {}

  bool run() {
    std::string manifestText, error;
    fs::path manifestPath = fs::path(options_.source) / kManifestName;
    if (!readFile(manifestPath, manifestText)) return fail("cannot read " + manifestPath.string());
    if (!ContentManifestParse(manifestText, lines_, error)) return fail(manifestPath.string() + ": " + error);
    findSources(options_.source, pages_, copies_);
    if (!renamePages()) return false;
    if (!unique()) return false;
    if (options_.list) return list();
    if (!options_.routines.empty() && !readRoutines(options_.routines, routines_))
      return fail("cannot read the routine table " + options_.routines);

    root_ = fs::path(options_.output);
    stage_ = options_.archive ? root_ / kStageFolder : root_;
    std::error_code ignored;
    if (options_.archive) fs::remove_all(stage_, ignored);
    bool ok = true;
    for (const contentLine& line : lines_)
      if (!line.patch || options_.patch) ok = make(line) && ok;
    ok = assemble() && ok;
    ok = copy() && ok;
    if (options_.archive) ok = pack() && ok;
    if (options_.archive) fs::remove_all(stage_, ignored);
    if (!options_.archive) prune(root_ / "Bin");
    if (options_.patch) prune(root_ / kPatchFolder);
    return ok;
  }

 private:
  bool fail(const std::string& what) {
    std::fprintf(stderr, "pallwick-content: %s\n", what.c_str());
    return false;
  }
  bool failLine(const contentLine& line, const std::string& what) {
    return fail(kManifestName + std::string(":") + std::to_string(line.lineNumber) + ": " + line.path + ": " +
                what);
  }

  // "page NAME assemble SOURCE": the page script SOURCE (below the source
  // folder) is assembled into NAME instead of the name its path gives.
  bool renamePages() {
    bool ok = true;
    for (const contentLine& line : lines_) {
      if (line.kind != "page") continue;
      if (line.recipe != "assemble" || line.arguments.size() != 1) {
        ok = failLine(line, "a page line reads: page NAME assemble SOURCE") && ok;
        continue;
      }
      const fs::path wanted = (fs::path(options_.source) / line.arguments[0]).lexically_normal();
      auto found = std::find_if(pages_.begin(), pages_.end(),
                                [&](const pageSource& page) { return page.file.lexically_normal() == wanted; });
      if (found == pages_.end()) {
        ok = failLine(line, "no page script " + line.arguments[0]) && ok;
        continue;
      }
      found->name = line.path;
      found->patch = line.patch;
    }
    return ok;
  }

  // Every content name is made once per tree (names compare case-blind, as
  // the game finds them), so no line silently replaces another.
  bool unique() {
    std::map<std::string, std::string> seen;
    auto claim = [&](const std::string& name, bool patch, const std::string& where) {
      std::string key = (patch ? "P:" : "T:") + UtilUpperCase(name);
      auto [it, fresh] = seen.emplace(key, where);
      return fresh || fail(where + ": " + name + " is also made by " + it->second);
    };
    bool ok = true;
    for (const contentLine& line : lines_)
      for (const std::string& name : names(line))
        ok = claim(name, line.patch, kManifestName + std::string(":") + std::to_string(line.lineNumber)) && ok;
    for (const pageSource& page : pages_) ok = claim(page.name, page.patch, page.file.string()) && ok;
    for (const pageSource& file : copies_) ok = claim(file.name, file.patch, file.file.string()) && ok;
    return ok;
  }

  // The content names a line makes: its path, or a character's or a room's files.
  std::vector<std::string> names(const contentLine& line) {
    if (line.kind == "room") {
      std::vector<contentRoomFile> files;
      std::string error;
      ContentRoomPlan(line.path, line.recipe, line.arguments, files, error);
      std::vector<std::string> result;
      for (const contentRoomFile& file : files) result.push_back(file.name);
      return result;
    }
    if (line.kind == "page") return {};  // the page script claims its name
    if (line.kind != "character") return {line.path};
    std::vector<contentCharacterFile> files;
    std::string error;
    ContentCharacterPlan(line.path, line.recipe, line.arguments, files, error);
    std::vector<std::string> result;
    for (const contentCharacterFile& file : files) result.push_back(file.name);
    return result;
  }

  bool list() {
    for (const contentLine& line : lines_)
      if (!line.patch)
        for (const std::string& name : names(line)) std::printf("%s\n", name.c_str());
    for (const auto* sources : {&pages_, &copies_})
      for (const pageSource& page : *sources)
        if (!page.patch) std::printf("%s\n", page.name.c_str());
    if (options_.patch) {
      for (const contentLine& line : lines_)
        if (line.patch)
          for (const std::string& name : names(line)) std::printf("%s\\%s\n", kPatchFolder, name.c_str());
      for (const auto* sources : {&pages_, &copies_})
        for (const pageSource& page : *sources)
          if (page.patch) std::printf("%s\\%s\n", kPatchFolder, page.name.c_str());
    }
    return true;
  }

  // Where a content name is written: the patch folder, or the tree (the
  // stage folder when an archive is made from it).
  fs::path target(const std::string& name, bool patch) {
    if (!patch) staged_.push_back(name);
    fs::path path = (patch ? root_ / kPatchFolder : stage_) / slashes(name);
    written_.insert(path.lexically_normal().string());
    return path;
  }

  // Copies the author's files as they are.
  bool copy() {
    bool ok = true;
    for (const pageSource& file : copies_) {
      if (file.patch && !options_.patch) continue;
      fs::path path = target(file.name, file.patch);
      std::error_code error;
      fs::create_directories(path.parent_path(), error);
      if (!fs::copy_file(file.file, path, fs::copy_options::overwrite_existing, error))
        ok = fail("cannot copy " + file.file.string() + " to " + path.string() + ": " + error.message());
    }
    return ok;
  }

  // Removes every file below folder that this run did not write, then the
  // folders left empty: nothing stays of a source renamed or removed.
  void prune(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) return;
    std::vector<fs::path> stale, folders;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (it->is_directory(error)) folders.push_back(it->path());
      else if (!written_.count(it->path().lexically_normal().string())) stale.push_back(it->path());
    }
    for (const fs::path& path : stale) fs::remove(path, error);
    // Deepest first, so a folder is empty once its children are gone.
    std::sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) {
      return a.string().size() > b.string().size();
    });
    for (const fs::path& path : folders)
      if (fs::is_empty(path, error)) fs::remove(path, error);
  }

  bool make(const contentLine& line) {
    if (line.kind == "page") return true;  // assembled with the other pages
    if (line.kind == "character") return makeCharacter(line);
    if (line.kind == "room") return makeRoom(line);
    fs::path path = target(line.path, line.patch);
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    std::string error;
    bool ok = false;
    if (line.kind == "font") ok = makeFont(line, path, error);
    else if (line.kind == "picture") ok = makePicture(line, path, error);
    else if (line.kind == "icon") ok = makeIcon(line, path, error);
    else if (line.kind == "map") ok = makeMap(line, path, error);
    else if (line.kind == "sound") ok = makeSound(line, path, error);
    return ok || failLine(line, error);
  }

  // font PATH rasterise TYPEFACE PIXEL-SIZE NAME (the typeface file is looked
  // up in the fonts folder)
  bool makeFont(const contentLine& line, const fs::path& path, std::string& error) {
    const std::vector<std::string>& a = line.arguments;
    if (line.recipe != "rasterise" || a.size() != 3) {
      error = "a font line reads: font PATH rasterise TYPEFACE PIXEL-SIZE NAME";
      return false;
    }
    int size = std::atoi(a[1].c_str());
    if (size < 6 || size > 48) {
      error = "pixel size must be 6 to 48";
      return false;
    }
    std::string bytes;
    if (!ContentFontBuild(options_.fonts + "/" + a[0], size, a[2], bytes, error)) return false;
    if (!writeFile(path, bytes)) {
      error = "cannot write " + path.string();
      return false;
    }
    return true;
  }

  // character FOLDER figure STYLE: every frame and sheet of the character.
  bool makeCharacter(const contentLine& line) {
    std::vector<contentCharacterFile> files;
    std::string error;
    if (!ContentCharacterPlan(line.path, line.recipe, line.arguments, files, error)) return failLine(line, error);
    for (contentCharacterFile& file : files) {
      fs::path path = target(file.name, line.patch);
      std::error_code ignored;
      fs::create_directories(path.parent_path(), ignored);
      bool ok = file.draw ? writePicture(*file.draw(), path, error) : writeFile(path, file.text);
      if (!ok) return failLine(line, file.name + ": " + (error.empty() ? "cannot write " + path.string() : error));
    }
    return true;
  }

  // room FOLDER scene NAME: the background, layer maps and path tree.
  bool makeRoom(const contentLine& line) {
    std::vector<contentRoomFile> files;
    std::string error;
    if (!ContentRoomPlan(line.path, line.recipe, line.arguments, files, error)) return failLine(line, error);
    for (contentRoomFile& file : files) {
      fs::path path = target(file.name, line.patch);
      std::error_code ignored;
      fs::create_directories(path.parent_path(), ignored);
      bool ok = file.draw ? writePicture(*file.draw(), path, error)
                : file.map ? writeMap(file.map(), path, error)
                           : writeFile(path, file.bytes);
      if (!ok) return failLine(line, file.name + ": " + (error.empty() ? "cannot write " + path.string() : error));
    }
    return true;
  }

  bool makePicture(const contentLine& line, const fs::path& path, std::string& error) {
    std::unique_ptr<ContentCanvas> canvas;
    if (!ContentPictureRecipe(line.recipe, line.arguments, options_.fonts, canvas, error)) return false;
    if (!writePicture(*canvas, path, error)) return false;
    pictures_[UtilUpperCase(line.path)] = std::move(canvas);
    return true;
  }

  // icon PATH RECIPE SIZE...: one icon file (".ico") holding the picture
  // recipe drawn square at every size, in the order given, written by the
  // framework's icon writer. Each entry is 24-bit colour with the icon's
  // transparency mask: pixels of less than half alpha are transparent
  // (alpha 0 in the record, which the writer turns into the mask).
  bool makeIcon(const contentLine& line, const fs::path& path, std::string& error) {
    if (lower(path.extension().string()) != ".ico") {
      error = "icons are written as .ico";
      return false;
    }
    if (line.arguments.empty()) {
      error = "an icon line reads: icon PATH RECIPE SIZE...";
      return false;
    }
    imageData* list = nullptr;
    bool ok = true;
    for (const std::string& size : line.arguments) {
      int side = std::atoi(size.c_str());
      if (side < 8 || side > 256 || std::to_string(side) != size) {
        error = "icon sizes must be 8 to 256";
        ok = false;
        break;
      }
      std::unique_ptr<ContentCanvas> canvas;
      if (!ContentPictureRecipe(line.recipe, {size, size}, options_.fonts, canvas, error)) {
        ok = false;
        break;
      }
      imageData* record = ImageAdd(list);
      ImageAllocate(record, side, side);
      record->sourceBits = 24;
      record->maskAlpha = 1;  // an icon record: its alpha becomes the mask
      record->loaded = 1;
      const std::vector<uint32_t>& pixels = canvas->pixels();
      for (size_t i = 0; i < pixels.size(); ++i)
        record->pixels[i] = (pixels[i] >> 24) < 128 ? 0u : (0xFF000000u | (pixels[i] & 0x00FFFFFFu));
    }
    if (ok) {
      std::error_code ignored;
      fs::remove(path, ignored);
      ImageSaveICO(path.string(), list);
      if (!fs::is_regular_file(path, ignored)) {
        error = "the icon writer wrote nothing";
        ok = false;
      }
    }
    ImageFree(list);
    return ok;
  }

  // Writes a canvas through the framework's writers: BMP opaque, TGA with
  // its alpha, by the extension.
  bool writePicture(const ContentCanvas& canvas, const fs::path& path, std::string& error) {
    std::string extension = lower(path.extension().string());
    if (extension != ".bmp" && extension != ".tga") {
      error = "pictures are written as .bmp (opaque) or .tga (with alpha)";
      return false;
    }
    imageData* image = nullptr;
    imageData* record = ImageAdd(image);
    ImageAllocate(record, canvas.width(), canvas.height());
    record->pixels = canvas.pixels();
    record->loaded = 1;
    std::error_code ignored;
    fs::remove(path, ignored);
    if (extension == ".bmp") {
      record->sourceBits = 24;
      ImageSaveBMP(path.string(), image);
    } else {
      record->sourceBits = 32;
      ImageSaveTGA(path.string(), image);
    }
    ImageFree(image);
    if (!fs::is_regular_file(path, ignored)) {
      error = "the image writer wrote nothing";
      return false;
    }
    return true;
  }

  // map PATH coverage PICTURE NAME: entry 0 (no name) where the picture is
  // transparent, entry 1 with the name where its alpha is at least half.
  //
  // map PATH fog PICTURE: the map of a fog layer the size of its picture,
  // covered everywhere: entry 0 "FOG" lies behind the fog picture (low byte
  // 200), entry 1 "CLEAR" is the uncovered entry (low byte 0).
  bool makeMap(const contentLine& line, const fs::path& path, std::string& error) {
    const std::vector<std::string>& a = line.arguments;
    const bool fog = line.recipe == "fog" && a.size() == 1;
    if (!fog && (line.recipe != "coverage" || a.size() != 2)) {
      error = "a map line reads: map PATH coverage PICTURE NAME, or map PATH fog PICTURE";
      return false;
    }
    auto found = pictures_.find(UtilUpperCase(a[0]));
    if (found == pictures_.end()) {
      error = "the picture " + a[0] + " is not made before this line";
      return false;
    }
    const ContentCanvas& picture = *found->second;
    matData map;
    map.width = picture.width();
    map.height = picture.height();
    map.pixels.resize(picture.pixels().size());
    if (fog) {
      map.entries = {{"FOG", 200}, {"CLEAR", 0}};
    } else {
      map.entries = {{"", 0}, {a[1], 0xFFFFFFFFu}};
      for (size_t i = 0; i < map.pixels.size(); ++i) map.pixels[i] = (picture.pixels()[i] >> 24) >= 128 ? 1 : 0;
    }
    return writeMap(map, path, error);
  }

  // Writes a map image through the framework's map writer.
  bool writeMap(const matData& map, const fs::path& path, std::string& error) {
    std::error_code ignored;
    fs::remove(path, ignored);
    rawFileId file = DataFileRawCreate(path.string());
    if (!file) {
      error = "cannot create " + path.string();
      return false;
    }
    int32_t result = MatDirectSave(file, map);
    DataFileRawClose(file);
    if (result != 3) {
      error = "the map writer failed";
      return false;
    }
    return true;
  }

  bool makeSound(const contentLine& line, const fs::path& path, std::string& error) {
    std::vector<float> samples;
    if (!ContentSoundRecipe(line.recipe, line.arguments, samples, error)) return false;
    std::string extension = lower(path.extension().string()), bytes;
    if (extension == ".wav") {
      bytes = ContentWavBytes(samples, kContentSoundRate);
    } else if (extension == ".ogg") {
      if (!ContentOggBytes(samples, kContentSoundRate, 0.4f, bytes, error)) return false;
    } else {
      error = "sounds are written as .wav or .ogg";
      return false;
    }
    if (!writeFile(path, bytes)) {
      error = "cannot write " + path.string();
      return false;
    }
    return true;
  }

  bool assemble() {
    bool ok = true;
    size_t skipped = 0;
    for (const pageSource& page : pages_) {
      if (page.patch && !options_.patch) continue;
#ifdef PALLWICK_CONTENT_ASSEMBLER
      std::string source, bytes, error;
      if (!readFile(page.file, source)) {
        ok = fail("cannot read " + page.file.string());
        continue;
      }
      std::vector<vmcRoutineUse> uses;
      if (!VmcAssemble(source, bytes, error, &uses)) {
        ok = fail(page.file.string() + ": " + error);
        continue;
      }
      if (!options_.routines.empty())
        for (const vmcRoutineUse& use : uses)
          if (!routines_.count(use.kind + ":" + UtilUpperCase(use.name)))
            std::fprintf(stderr, "pallwick-content: %s: line %d: warning: %s is not a %s of the game\n",
                         page.file.string().c_str(), use.line, use.name.c_str(), hookWhat(use.kind));
      fs::path path = target(page.name, page.patch);
      if (!writeFile(path, bytes)) ok = fail("cannot write " + path.string());
#else
      ++skipped;
#endif
    }
    if (skipped)
      std::fprintf(stderr, "pallwick-content: this build has no script assembler; %zu page source(s) skipped\n",
                   skipped);
    return ok;
  }

  bool pack() {
    std::vector<contentArchiveEntry> entries;
    for (const std::string& name : staged_) {
      contentArchiveEntry entry{name, ""};
      if (!readFile(stage_ / slashes(name), entry.data)) return fail("cannot read back " + name);
      entries.push_back(std::move(entry));
    }
    std::string bytes;
    if (!ContentArchiveBytes(std::move(entries), bytes)) return fail("the archive is too large");
    fs::path path = root_ / kArchiveName;
    if (!writeFile(path, bytes)) return fail("cannot write " + path.string());
    return true;
  }

  options options_;
  std::vector<contentLine> lines_;
  std::vector<pageSource> pages_;
  std::vector<pageSource> copies_;
  std::set<std::string> routines_;
  std::set<std::string> written_;  // every path this run wrote
  fs::path root_;
  fs::path stage_;
  std::vector<std::string> staged_;
  std::map<std::string, std::unique_ptr<ContentCanvas>> pictures_;
};

int usage() {
  std::fprintf(stderr,
               "usage: pallwick-content [--source DIR] [--fonts DIR] [--routines FILE] [--archive] [--patch] [--list] "
               "OUTPUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--source" || a == "--fonts" || a == "--routines") && i + 1 < argc)
      (a == "--source" ? o.source : a == "--fonts" ? o.fonts : o.routines) = argv[++i];
    else if (a == "--archive") o.archive = true;
    else if (a == "--patch") o.patch = true;
    else if (a == "--list") o.list = true;
    else if (!a.empty() && a[0] != '-' && o.output.empty()) o.output = a;
    else return usage();
  }
  if (o.output.empty() && !o.list) return usage();

  // The framework sees only the switch that keeps its log beside the builder.
  char selfSwitch[] = "-userdatainapp";
  char* frameworkArgs[] = {argv[0], selfSwitch};
  PlatformInitProcess(2, frameworkArgs);
  DataFileInit();
  bool ok = builder(o).run();
  DataFileFinal();
  ContentFontFinal();
  return ok ? 0 : 1;
}
