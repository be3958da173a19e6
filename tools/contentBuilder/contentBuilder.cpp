// contentBuilder: pallwick-content, the program that builds the demo game's
// content tree from its sources.
//
//   pallwick-content [--source DIR] [--fonts DIR] [--archive] [--patch] [--list] OUTPUT
//
// The sources are a folder (the demo folder of the checkout by default):
//   content.manifest   one line per font, picture, map image and sound, and
//                      one per character, which makes the character's
//                      pictures and exposure sheets, and one per room, which
//                      makes its background picture, layer maps and path
//                      tree (contentManifest, contentRecipes,
//                      contentCharacter, contentRoom);
//   **/*.vms           page scripts; "Interface/Main/Scripts/mainmenu.vms"
//                      becomes "Bin\Interface\Main\Scripts\mainmenu.vmc";
//   patch/**/*.vms     page scripts of the patch folder.
//
// The steps, in this order:
//   1. every manifest line outside the patch is made into OUTPUT/Bin/...:
//      fonts rasterised with FreeType, pictures drawn on a canvas and written
//      by the framework's BMP or TGA writer (by the extension), map images
//      made from the coverage of a picture drawn earlier in the run and
//      written by the framework's map writer, sounds as WAV or Ogg Vorbis,
//      characters as TGA frames and their exposure sheets;
//   2. every page script is assembled into its ".vmc" (when the build has
//      the script assembler; without it this step reports the sources it
//      skipped and writes nothing);
//   3. with --archive, everything of steps 1 and 2 goes into OUTPUT/Demo.kvp
//      instead of loose files;
//   4. with --patch, the manifest's patch lines and the patch page scripts
//      are written loose into OUTPUT/Patch000001/Bin/..., where the game's
//      patch search finds them before the archive and the loose tree.
// --list prints the content names the run would write, one a line, and
// writes nothing. The exit status is 0 when every file was written.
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
  std::string output;
  bool archive = false;
  bool patch = false;
  bool list = false;
};

// A page script source and the content name it is assembled into.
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

// Page sources below the source folder, in name order so runs are repeatable.
std::vector<pageSource> findPages(const fs::path& source) {
  std::vector<pageSource> pages;
  std::error_code error;
  if (!fs::is_directory(source, error)) return pages;
  for (auto it = fs::recursive_directory_iterator(source, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (!it->is_regular_file() || lower(it->path().extension().string()) != kPageExtension) continue;
    fs::path relative = fs::relative(it->path(), source);
    pageSource page;
    page.file = it->path();
    auto part = relative.begin();
    if (part != relative.end() && lower(part->string()) == kPatchSources) {
      page.patch = true;
      relative = fs::relative(it->path(), source / *part);
    }
    relative.replace_extension(".vmc");
    page.name = "Bin";
    for (const fs::path& component : relative) page.name += "\\" + component.string();
    pages.push_back(page);
  }
  std::sort(pages.begin(), pages.end(), [](const pageSource& a, const pageSource& b) { return a.name < b.name; });
  return pages;
}

class builder {
 public:
  explicit builder(const options& o) : options_(o) {}

  bool run() {
    std::string manifestText, error;
    fs::path manifestPath = fs::path(options_.source) / kManifestName;
    if (!readFile(manifestPath, manifestText)) return fail("cannot read " + manifestPath.string());
    if (!ContentManifestParse(manifestText, lines_, error)) return fail(manifestPath.string() + ": " + error);
    pages_ = findPages(options_.source);
    if (!unique()) return false;
    if (options_.list) return list();

    root_ = fs::path(options_.output);
    stage_ = options_.archive ? root_ / kStageFolder : root_;
    std::error_code ignored;
    if (options_.archive) fs::remove_all(stage_, ignored);
    bool ok = true;
    for (const contentLine& line : lines_)
      if (!line.patch || options_.patch) ok = make(line) && ok;
    ok = assemble() && ok;
    if (options_.archive) ok = pack() && ok;
    if (options_.archive) fs::remove_all(stage_, ignored);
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
    for (const pageSource& page : pages_)
      if (!page.patch) std::printf("%s\n", page.name.c_str());
    if (options_.patch) {
      for (const contentLine& line : lines_)
        if (line.patch)
          for (const std::string& name : names(line)) std::printf("%s\\%s\n", kPatchFolder, name.c_str());
      for (const pageSource& page : pages_)
        if (page.patch) std::printf("%s\\%s\n", kPatchFolder, page.name.c_str());
    }
    return true;
  }

  // Where a content name is written: the patch folder, or the tree (the
  // stage folder when an archive is made from it).
  fs::path target(const std::string& name, bool patch) {
    if (!patch) staged_.push_back(name);
    return (patch ? root_ / kPatchFolder : stage_) / slashes(name);
  }

  bool make(const contentLine& line) {
    if (line.kind == "character") return makeCharacter(line);
    if (line.kind == "room") return makeRoom(line);
    fs::path path = target(line.path, line.patch);
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    std::string error;
    bool ok = false;
    if (line.kind == "font") ok = makeFont(line, path, error);
    else if (line.kind == "picture") ok = makePicture(line, path, error);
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
  bool makeMap(const contentLine& line, const fs::path& path, std::string& error) {
    const std::vector<std::string>& a = line.arguments;
    if (line.recipe != "coverage" || a.size() != 2) {
      error = "a map line reads: map PATH coverage PICTURE NAME";
      return false;
    }
    auto found = pictures_.find(UtilUpperCase(a[0]));
    if (found == pictures_.end()) {
      error = "the picture " + a[0] + " is not made before this line";
      return false;
    }
    const ContentCanvas& picture = *found->second;
    matData map;
    map.entries = {{"", 0}, {a[1], 0xFFFFFFFFu}};
    map.width = picture.width();
    map.height = picture.height();
    map.pixels.resize(picture.pixels().size());
    for (size_t i = 0; i < map.pixels.size(); ++i) map.pixels[i] = (picture.pixels()[i] >> 24) >= 128 ? 1 : 0;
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
      if (!VmcAssemble(source, bytes, error)) {
        ok = fail(page.file.string() + ": " + error);
        continue;
      }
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
  fs::path root_;
  fs::path stage_;
  std::vector<std::string> staged_;
  std::map<std::string, std::unique_ptr<ContentCanvas>> pictures_;
};

int usage() {
  std::fprintf(stderr,
               "usage: pallwick-content [--source DIR] [--fonts DIR] [--archive] [--patch] [--list] OUTPUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--source" || a == "--fonts") && i + 1 < argc) (a == "--source" ? o.source : o.fonts) = argv[++i];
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
