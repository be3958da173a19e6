// The demo content builder, run for real: every file it writes is read back
// through the framework's own readers (images, map images, the data-file
// layer with its archives and patches) and a structural check of the font,
// WAV, Ogg and exposure-sheet files. The builder is found through
// PALLWICK_BUILD_DIR; the tests skip when it has not been built.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

#include "fwkDataFile.h"
#include "fwkImage.h"
#include "fwkMat.h"
#include "fwkPath.h"
#include "fwkUtilities.h"
#include "imageFixtures.h"
#include "testSupport.h"

namespace {

namespace fs = std::filesystem;

// An empty result covers both an unset variable and a builder that is not there; SetUp turns it
// into a skip.
std::string BuilderPath() {
  const char* build = std::getenv("PALLWICK_BUILD_DIR");
  if (!build) return "";
  std::string path = std::string(build) + "/tools/contentBuilder/pallwick-content";
  return fs::exists(path) ? path : "";
}

// Single quotes keep the shell from touching spaces and backslashes. The text itself must hold no
// single quote, which would end the quoting early.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Runs a command; returns its exit status and leaves stdout and stderr in
// output.
int RunCommand(const std::string& command, std::string& output);

// Runs the builder.
int RunBuilder(const std::string& arguments, std::string& output) {
  // The arguments reach the shell as they are, so that they can hold several switches; callers put
  // paths through Quoted themselves.
  return RunCommand(Quoted(BuilderPath()) + " " + arguments, output);
}

int RunCommand(const std::string& program, std::string& output) {
  // Merging stderr into stdout lets a test look for results and messages in one string.
  std::string command = program + " 2>&1";
  // Tests pass the same string to several runs, so the text of the run before must go.
  output.clear();
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  // Reading up to the end of the pipe first lets the command write everything before it is waited
  // for.
  int status = ::pclose(pipe);
  // A command that a signal ended gives -1, which no exit status (0 to 255) can equal, so a crash
  // does not pass for an expected failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// The dot stays and the case is raised: "Bin\A.tga" gives ".TGA", the form that the comparisons in
// CheckContent use.
std::string Extension(const std::string& name) {
  std::string e = UtilUpperCase(fs::path(name).extension().string());
  return e;
}

// The whole content file through the data-file layer (patches, archives and
// loose files as the game sees them).
bool ReadContent(const std::string& name, std::string& bytes) {
  // The data-file layer must be running, so the core has to be started on the built folder before
  // this is called.
  dataFileId file = DataFileOpen(name);
  if (!file) return false;
  bytes.assign(static_cast<size_t>(DataFileGetSize(file)), '\0');
  // The result is kept rather than returned at once, so that the file is closed after a short read
  // too.
  bool ok = DataFileReadExact(file, bytes.data(), static_cast<int32_t>(bytes.size()));
  DataFileClose(file);
  return ok;
}

// The casts to uint8_t keep a char of 0x80 or more from being sign-extended over the other byte.
// Callers check the size first; the bytes 34 12 give 0x1234.
uint32_t U16(const std::string& b, size_t at) {
  return uint8_t(b[at]) | uint32_t(uint8_t(b[at + 1])) << 8;
}
uint32_t U32(const std::string& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

// The ".fot" layout as the game's font reader walks it: the header chunk,
// then image chunks whose glyphs, placed by the reader's pen rule, stay
// inside the 64 x 64 texels; white texels; every printable glyph inks.
void CheckFont(const std::string& name, const std::string& b) {
  SCOPED_TRACE(name);
  ASSERT_GT(b.size(), 10u);
  ASSERT_EQ(b.substr(2, 3), "FNT");
  // The header chunk starts at byte 2 with its tag, and the length at byte 5 counts the whole
  // chunk. A name follows from byte 7, then a NUL and three bytes. A name of 5 characters has its
  // NUL at 12, so the header ends at 16 and the stored length is 14.
  size_t headerEnd = 2 + U16(b, 5);
  size_t nul = b.find('\0', 7);
  ASSERT_NE(nul, std::string::npos);
  ASSERT_EQ(nul + 4, headerEnd);
  int first = uint8_t(b[nul + 1]), last = uint8_t(b[nul + 2]), height = uint8_t(b[nul + 3]);
  EXPECT_LE(first, 33);
  EXPECT_GE(last, 126);
  ASSERT_GT(height, 4);
  ASSERT_LE(height, 64);
  size_t at = headerEnd;
  int glyph = first;
  while (at < b.size()) {
    // Covers the tag, the length, 64 x 64 x 4 = 16384 bytes of texels and the pair of glyph codes,
    // so the reads up to the glyph count stay inside the file.
    ASSERT_LE(at + 5 + 16384 + 2, b.size());
    ASSERT_EQ(b.substr(at, 3), "IMG");
    size_t length = U16(b, at + 3);
    const size_t texels = at + 5;
    int k = uint8_t(b[texels + 16385]) - uint8_t(b[texels + 16384]) + 1;
    ASSERT_GE(k, 1);
    // One width byte for each glyph closes the chunk: 95 glyphs make it 5 + 16384 + 2 + 95 = 16486
    // bytes long.
    ASSERT_EQ(length, 5 + 16384 + 2 + size_t(k));
    ASSERT_LE(at + length, b.size());
    const size_t widths = texels + 16386;
    int x = 0, y = 0;
    for (int i = 0; i < k; ++i, ++glyph) {
      int w = uint8_t(b[widths + i]);
      ASSERT_GE(w, 1);
      ASSERT_LE(x + w, 64) << "glyph " << glyph;
      ASSERT_LE(y + height, 64) << "glyph " << glyph;
      int ink = 0;
      // The last row and the last column of a glyph's cell are left out of both the ink count and
      // the white check.
      for (int gy = 0; gy < height - 1; ++gy)
        for (int gx = 0; gx < w - 1; ++gx) {
          size_t t = texels + (size_t(y + gy) * 64 + size_t(x + gx)) * 4;
          ink += uint8_t(b[t + 3]) > 128;
          // The colour must be white even where the fourth byte is 0, so a blank texel differs
          // from an inked one in that byte alone.
          ASSERT_EQ(b.substr(t, 3), "\xFF\xFF\xFF");
        }
      // The space and codes from 127 up may be blank.
      if (glyph > 32 && glyph < 127) {
        EXPECT_GT(ink, 0) << "glyph " << glyph << " is blank";
      }
      x += w;
      // The pen looks ahead at the next width, and a glyph that would end exactly at 64 already
      // goes to the next row: at x = 54 a width of 9 stays and a width of 10 wraps. A glyph that
      // runs past 64 can therefore only be one at the start of a row.
      if (i + 1 < k && x + uint8_t(b[widths + i + 1]) >= 64) {
        x = 0;
        y += height;
      }
    }
    at += length;
  }
  // The counter runs on through all image chunks and ends one past the last glyph. For a header of
  // 32 to 126 the chunks must hold 95 glyphs together.
  EXPECT_EQ(glyph - 1, last) << "glyph count";
}

void CheckPicture(const std::string& name) {
  SCOPED_TRACE(name);
  imageData* image = nullptr;
  ImageOpen(name, image);
  // This is the one check that returns early; those below are expectations, so that ImageFree is
  // reached after a failure.
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->loaded, 1);
  EXPECT_EQ(image->error, 0);
  EXPECT_GT(image->width, 0);
  EXPECT_GT(image->height, 0);
  if (Extension(name) == ".TGA") {
    EXPECT_EQ(image->sourceBits, 32);
    bool seen = false;
    // One pixel with a non-zero alpha is enough; a picture whose alpha was lost would have none.
    for (uint32_t p : image->pixels) seen = seen || (p >> 24) != 0;
    EXPECT_TRUE(seen) << "fully transparent";
  }
  ImageFree(image);
}

// A room layer: the room's size; a walk area holds floor and what blocks it.
void CheckRoomLayer(const std::string& name, const matData& map) {
  EXPECT_EQ(map.width, 1280);
  EXPECT_EQ(map.height, 720);
  // Other room layers are held to the size alone, since their entries are not fixed here.
  if (UtilUpperCase(name).find("WALK AREA") == std::string::npos) return;
  ASSERT_EQ(map.entries.size(), 2u);
  EXPECT_EQ(map.entries[0].color, pathWalkColorDefault);
  EXPECT_EQ(map.entries[1].color, pathBlockColorDefault);
  // Both points lie on the middle column: low in the room there must be floor, and high up a
  // blocked area.
  EXPECT_EQ(MatGetEntryName(map, 640, 600), "Floor");
  EXPECT_EQ(MatGetEntryName(map, 640, 100), "Block");
}

// A path tree: one room; where it has nodes, every pair is joined.
void CheckPathTree(const std::string& name) {
  SCOPED_TRACE(name);
  TPathData tree;
  ASSERT_TRUE(tree.PathsLoad(name));
  ASSERT_EQ(tree.RoomCount(), 1);
  const TPathRoom& room = *tree.Room(0);
  // Each pair is looked up in both directions, so a path that leads one way only fails. With fewer
  // than two nodes there is nothing to check.
  for (int32_t s = 0; s < room.NodeCount(); ++s)
    for (int32_t e = 0; e < room.NodeCount(); ++e)
      if (s != e) EXPECT_GE(room.LookupEntry(s, e).pathIndex, 0) << s << " to " << e;
}

void CheckMap(const std::string& name) {
  SCOPED_TRACE(name);
  matData map = MatOpen(name);
  ASSERT_TRUE(MatDataIsValid(map));
  const std::string upper = UtilUpperCase(name);
  // rfind with position 0 matches at the start of the name and nowhere else. Room layers leave
  // here, before the demand for exactly two entries that fog and control maps must meet.
  if (upper.rfind("BIN\\ROOMS\\", 0) == 0 && upper.find("\\BACKGROUND\\") != std::string::npos)
    return CheckRoomLayer(name, map);
  ASSERT_EQ(map.entries.size(), 2u);
  if (upper.find("\\FOG\\") != std::string::npos) {
    // A fog layer's map: covered everywhere, the uncovered entry last.
    EXPECT_EQ(map.entries[0].name, "FOG");
    EXPECT_EQ(map.entries[1].color & 0xFFu, 0u);
    // Pixels are entry indices, so a count of 0 equal to the number of pixels means that the first
    // entry, "FOG", covers the whole map.
    EXPECT_EQ(std::count(map.pixels.begin(), map.pixels.end(), 0), static_cast<long>(map.pixels.size()));
    return;
  }
  // With two entries an index is 0 or 1, so the sum counts the pixels of the second entry. It must
  // lie strictly between none and all, or the map would not separate a control from its
  // surroundings.
  size_t inside = 0;
  for (uint8_t p : map.pixels) inside += p;
  EXPECT_GT(inside, 0u);
  EXPECT_LT(inside, map.pixels.size());
  // The centre of a control is inside, its corner outside.
  EXPECT_EQ(MatGetEntryName(map, map.width / 2, map.height / 2), map.entries[1].name);
  EXPECT_EQ(MatGetEntryName(map, 0, 0), "");
}

void CheckWav(const std::string& name, const std::string& b) {
  SCOPED_TRACE(name);
  // A 44-byte header and at least one 16-bit sample.
  ASSERT_GE(b.size(), 46u);
  EXPECT_EQ(b.substr(0, 4), "RIFF");
  EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(U16(b, 20), 1u);  // PCM
  EXPECT_EQ(U16(b, 22), 1u);  // mono
  EXPECT_EQ(U16(b, 34), 16u);
  EXPECT_EQ(b.substr(36, 4), "data");
  // The data chunk must reach exactly to the end of the file: a file of 46 bytes states 2.
  EXPECT_EQ(U32(b, 40), b.size() - 44);
}

void CheckOgg(const std::string& name, const std::string& b) {
  SCOPED_TRACE(name);
  ASSERT_GT(b.size(), 100u);
  EXPECT_EQ(b.substr(0, 4), "OggS");
  // The first page's header takes 27 bytes and one segment size, so the first packet begins at
  // byte 28.
  EXPECT_EQ(b.substr(28, 7), "\x01vorbis");
  size_t lastPage = b.rfind("OggS");
  ASSERT_NE(lastPage, std::string::npos);
  // Byte 5 of a page header holds its flags, and the bit of value 4 marks the end of the stream. A
  // file cut off between pages would lack it.
  EXPECT_TRUE(uint8_t(b[lastPage + 5]) & 4) << "no end-of-stream page";
}

// An exposure sheet: version 1.0 in CR LF lines, and every frame's picture
// beside the sheet.
void CheckSheet(const std::string& name, const std::string& b) {
  SCOPED_TRACE(name);
  std::vector<std::string> lines;
  for (size_t at = 0; at < b.size();) {
    size_t end = b.find("\r\n", at);
    // The last line needs its CR LF as well; text after the final line end fails here.
    ASSERT_NE(end, std::string::npos) << "a line without CR LF";
    lines.push_back(b.substr(at, end - at));
    at = end + 2;
  }
  // The shortest sheet with a frame: version, frame count, image and property count.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "1.0");
  size_t frames = std::stoul(lines[1]), at = 2;
  // The backslash stays at the end of the folder, ready for the image name. For a name without
  // one, npos + 1 is 0 and the folder is empty.
  std::string folder = name.substr(0, name.rfind('\\') + 1);
  for (size_t i = 0; i < frames; ++i) {
    ASSERT_LT(at + 1, lines.size());
    EXPECT_TRUE(DataFileExists(folder + lines[at])) << lines[at];
    // Steps over the image, the property count and the properties. With one frame of 2 properties,
    // at goes from 2 to 6, which must equal the number of lines; a wrong count shows up at the end
    // of the loop or as a missing picture.
    at += 2 + std::stoul(lines[at + 1]);
  }
  EXPECT_EQ(at, lines.size());
}

// A file of the demo folder that the builder copies: the content holds its
// bytes unchanged.
bool CopiedAsItIs(const std::string& name, const std::string& bytes) {
  const fs::path demo = fs::path(PALLWICK_TEST_SOURCE_DIR).parent_path() / "demo";
  fs::path source = demo;
  // The first part of the content name has no counterpart in the demo folder:
  // "Bin\Interface\A.tga" is looked up as Interface/A.tga there. Joining part by part turns the
  // backslashes into the host's separators.
  std::string rest = name.substr(name.find('\\') + 1);
  for (size_t at = 0; at <= rest.size();) {
    size_t end = rest.find('\\', at);
    if (end == std::string::npos) end = rest.size();
    source /= rest.substr(at, end - at);
    at = end + 1;
  }
  std::error_code error;
  // False means that the builder made the file itself, and the caller goes on to check it by its
  // kind.
  if (!fs::is_regular_file(source, error)) return false;
  std::ifstream in(source, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Comparing inside EXPECT_TRUE keeps whole binary files out of the failure message. The function
  // returns true after a mismatch too, because the file is still a copied one.
  EXPECT_TRUE(text.str() == bytes) << name;
  return true;
}

// An icon file: square entries, each with transparent corners and an opaque
// middle.
void CheckIcon(const std::string& name) {
  SCOPED_TRACE(name);
  imageData* icon = nullptr;
  ImageOpen(name, icon);
  ASSERT_NE(icon, nullptr);
  int entries = 0;
  // The images of an icon file hang together through next, and freeing the first is left to the
  // end of the walk.
  for (imageData* r = icon; r; r = r->next) {
    ++entries;
    EXPECT_EQ(r->loaded, 1);
    ASSERT_EQ(r->error, 0);
    ASSERT_EQ(r->width, r->height);
    // Must hold before the corner and the middle are indexed below.
    ASSERT_EQ(r->pixels.size(), size_t(r->width) * size_t(r->height));
    EXPECT_EQ(r->sourceBits, 24);
    EXPECT_EQ(r->pixels[0] >> 24, 0u) << r->width;
    // Row times width plus column: in a 16 x 16 entry the middle is pixel 8 x 16 + 8 = 136.
    EXPECT_EQ(r->pixels[size_t(r->height / 2) * size_t(r->width) + size_t(r->width / 2)] >> 24, 0xFFu) << r->width;
  }
  EXPECT_GE(entries, 2);
  ImageFree(icon);
}

// Reads one content name back by its kind.
void CheckContent(const std::string& name) {
  std::string bytes;
  ASSERT_TRUE(ReadContent(name, bytes)) << name;
  std::string extension = Extension(name);
  // Copied files must be sorted out before the choice by extension: a plain text by the author
  // also ends in ".txt" and would fail as an exposure sheet.
  if (CopiedAsItIs(name, bytes)) {
    // The author's own file: its bytes are checked; a picture must also load.
    if (extension == ".BMP" || extension == ".TGA") CheckPicture(name);
    return;
  }
  // A kind without a branch here ends in a failure, so a new kind of builder output needs its own
  // check.
  if (extension == ".FOT") CheckFont(name, bytes);
  else if (extension == ".BMP" || extension == ".TGA") CheckPicture(name);
  else if (extension == ".ICO") CheckIcon(name);
  else if (extension == ".MAT") CheckMap(name);
  else if (extension == ".WAV") CheckWav(name, bytes);
  else if (extension == ".OGG") CheckOgg(name, bytes);
  else if (extension == ".VMC") EXPECT_GT(bytes.size(), 8u) << name;
  else if (extension == ".TXT") CheckSheet(name, bytes);
  else if (extension == ".PTH") CheckPathTree(name);
  else ADD_FAILURE() << "unexpected file " << name;
}

class ContentBuilderTest : public testing::Test {
 protected:
  void SetUp() override {
    if (BuilderPath().empty()) GTEST_SKIP() << "pallwick-content is not built";
  }
  void TearDown() override {
    // A test that was skipped, or whose build failed, never started the core, so there is nothing
    // to stop.
    if (started) CoreStop();
  }
  // Builds into the folder's game directory, then starts the core on it so
  // the data-file layer scans what was written.
  void build(TestFolder& folder, const std::string& switches) {
    std::string output;
    // A failed assertion leaves build() but not the test that called it; started then stays false.
    ASSERT_EQ(RunBuilder(switches + " " + Quoted(folder.game()), output), 0) << output;
    CoreStart();
    started = true;
  }
  std::vector<std::string> listed(const std::string& switches) {
    std::string output;
    // An expectation, since ASSERT macros cannot be used in a function that returns a value.
    // Whatever the builder prints on stderr would end up among the names as well.
    EXPECT_EQ(RunBuilder("--list " + switches, output), 0) << output;
    return Lines(output);
  }
  bool started = false;
};

TEST_F(ContentBuilderTest, EveryFileOfTheTreeReadsBack) {
  TestFolder folder;
  build(folder, "");
  std::vector<std::string> names = listed("");
  // The names come from the builder's own list, so a file missing from both list and tree would go
  // unnoticed. These fonts and the minimum count below guard against that.
  for (const char* font : {"Bin\\Common\\Fonts\\Interface Medium.fot", "Bin\\Common\\Fonts\\Achievements.fot",
                           "Bin\\Common\\Fonts\\Hotspot.fot"})
    EXPECT_NE(std::find(names.begin(), names.end(), font), names.end()) << font;
  ASSERT_GT(names.size(), 20u);
  for (const std::string& name : names) CheckContent(name);
  // Without switches the builder must make neither a patch nor an archive.
  EXPECT_FALSE(folder.exists("game/Patch000001"));
  EXPECT_FALSE(folder.exists("game/Demo.kvp"));
}

// The pictures read back the right way up: the night sky is dark at the top
// and glows towards the horizon; the pointer's tip is at its top left.
TEST_F(ContentBuilderTest, PicturesReadBackUpright) {
  TestFolder folder;
  build(folder, "");
  imageData* sky = nullptr;
  ImageOpen("Bin\\Interface\\Main\\Images\\Background.bmp", sky);
  ASSERT_NE(sky, nullptr);
  ASSERT_EQ(sky->width, 1280);
  ASSERT_EQ(sky->height, 720);
  // Pixels run row by row from the top, and red is in bits 16 to 23.
  auto red = [&](int x, int y) { return (sky->pixels[size_t(y) * 1280 + x] >> 16) & 0xFF; };
  // Row 470 near the horizon must be more than 50 steps redder than row 5; an upside-down picture
  // would compare rows 249 and 714 instead.
  EXPECT_GT(red(20, 470), red(20, 5) + 50);
  ImageFree(sky);

  imageData* pointer = nullptr;
  ImageOpen("Bin\\Interface\\Common\\Images\\Pointer.tga", pointer);
  ASSERT_NE(pointer, nullptr);
  ASSERT_EQ(pointer->width, 32);
  auto alpha = [&](int x, int y) { return pointer->pixels[size_t(y) * 32 + x] >> 24; };
  EXPECT_GT(alpha(3, 4), 200u);
  // Read upside down, this point would show row 31 - 28 = 3, close to the tip.
  EXPECT_EQ(alpha(3, 28), 0u);
  EXPECT_EQ(alpha(30, 2), 0u);
  ImageFree(pointer);
}

TEST_F(ContentBuilderTest, TheArchiveHoldsTheSameBytesAsTheTree) {
  TestFolder loose;
  std::string output;
  ASSERT_EQ(RunBuilder(Quoted(loose.game()), output), 0) << output;
  // Must be declared after loose: each TestFolder points the platform at itself, and the core has
  // to start on the packed one.
  TestFolder packed;
  build(packed, "--archive");
  EXPECT_TRUE(packed.exists("game/Demo.kvp"));
  // With no loose files beside it, what ReadContent returns below can only come from the archive.
  EXPECT_FALSE(packed.exists("game/Bin"));
  for (const std::string& name : listed("")) {
    std::string bytes;
    ASSERT_TRUE(ReadContent(name, bytes)) << name;
    EXPECT_TRUE(bytes == loose.read("game/" + name)) << name;
    CheckContent(name);
  }
}

TEST_F(ContentBuilderTest, ThePatchFolderOverridesTheBackground) {
  TestFolder folder;
  build(folder, "--patch");
  const std::string name = "Bin\\Interface\\Main\\Images\\Background.bmp";
  std::vector<std::string> names = listed("--patch");
  EXPECT_NE(std::find(names.begin(), names.end(), "Patch000001\\" + name), names.end());
  ASSERT_TRUE(folder.exists("game/Patch000001/" + name));
  std::string patched, original;
  ASSERT_TRUE(ReadContent(name, patched));
  original = folder.read("game/" + name);
  // The plain name must yield the patch's bytes, and these must differ from the tree's; without
  // the second check, equal files would hide a patch that is ignored.
  EXPECT_TRUE(patched == folder.read("game/Patch000001/" + name));
  EXPECT_FALSE(patched == original);
  CheckContent(name);
}

TEST_F(ContentBuilderTest, PageSourcesAreAssembledIntoTheTreeAndThePatch) {
  TestFolder folder;
  folder.write("source/content.manifest", "picture Bin\\Images\\Dot.tga icon 16 16 star\n");
  const std::string page = "version 29\ncode\nmain:\n  ret\n";
  folder.write("source/Interface/Test/Scripts/page.vms", page);
  folder.write("source/patch/Interface/Test/Scripts/page.vms", page);
  std::string output;
  ASSERT_EQ(RunBuilder("--patch --source " + Quoted(folder.root() + "/source") + " " + Quoted(folder.game()), output),
            0)
      << output;
  // Without an assembler the builder still succeeds and says so in its output, hence the skip
  // comes after the check of the status.
  if (output.find("no script assembler") != std::string::npos) GTEST_SKIP() << output;
  EXPECT_TRUE(folder.exists("game/Bin/Interface/Test/Scripts/page.vmc"));
  EXPECT_TRUE(folder.exists("game/Patch000001/Bin/Interface/Test/Scripts/page.vmc"));
  EXPECT_TRUE(folder.exists("game/Bin/Images/Dot.tga"));
}

// Bad sources stop the build with a message that names the line.
TEST_F(ContentBuilderTest, BadSourcesFailWithTheirLine) {
  struct badCase {
    const char* manifest;
    const char* page;
    const char* message;
  };
  // Must outlive the table, which keeps a pointer to its characters.
  const std::string longText = "object Label L\n  text \"" + std::string(300, 'a') + "\"\nend\n";
  // A null page means that no page file is written. The empty lines in the second case show that
  // blank lines count towards the line number, and the pair Bin\A.tga and bin\a.TGA that output
  // names are compared without regard to case.
  const badCase cases[] = {
      {"picture Bin\\A.tga nosuchrecipe 8 8\n", nullptr, "content.manifest:1:"},
      {"\n\nsound Bin\\A.mp3 tone 440 100\n", nullptr, "content.manifest:3:"},
      {"map Bin\\A.mat coverage Bin\\Missing.tga X\n", nullptr, "is not made before"},
      {"colour Bin\\A.tga icon 8 8 star\n", nullptr, "unknown kind"},
      {"picture \"Bin\\A.tga icon 8 8 star\n", nullptr, "unclosed quote"},
      {"picture Bin\\A.tga icon 8 8 star\npicture bin\\a.TGA icon 8 8 gem\n", nullptr, "is also made by content.manifest:1"},
      {"", "code\n  frobnicate 1\n", "page.vms: line 2: unknown mnemonic \"frobnicate\""},
      {"", "object Label L\n  text \"x\"\n", "page.vms: line 1: object L has no end"},
      {"", longText.c_str(), "page.vms: line 2: the text of field text is 300 bytes long; it holds at most 255"},
  };
  for (const badCase& c : cases) {
    SCOPED_TRACE(c.manifest);
    TestFolder folder;
    folder.write("source/content.manifest", c.manifest);
    if (c.page) folder.write("source/Interface/page.vms", c.page);
    std::string output;
    int status = RunBuilder("--source " + Quoted(folder.root() + "/source") + " " + Quoted(folder.game()), output);
    // The pages with mistakes cannot fail when nothing assembles them; the manifest cases are
    // checked all the same.
    if (c.page && output.find("no script assembler") != std::string::npos) continue;
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
  }

  // Every page with a mistake is reported before the build stops.
  TestFolder folder;
  folder.write("source/content.manifest", "");
  // A good page stands between two bad ones, so the message for c.vms shows that the builder went
  // on after a.vms failed.
  folder.write("source/Interface/a.vms", "code\n  jmp nowhere\n");
  folder.write("source/Interface/b.vms", "code\n  ret\n");
  folder.write("source/Interface/c.vms", "object Label L\n  colour 1\nend\n");
  std::string output;
  int status = RunBuilder("--source " + Quoted(folder.root() + "/source") + " " + Quoted(folder.game()), output);
  if (output.find("no script assembler") == std::string::npos) {
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("a.vms: line 2: undefined label \"nowhere\""), std::string::npos) << output;
    EXPECT_NE(output.find("c.vms: line 2: unknown field colour"), std::string::npos) << output;
  }
}

// The author's own files: every file of the sources that the builder does
// not compile or draw is copied to the same path below Bin (or the patch's
// Bin), and packed into the archive; the folder's own files are not.
class AuthorFilesTest : public ContentBuilderTest {
 protected:
  void SetUp() override {
    ContentBuilderTest::SetUp();
    // The skip in the base class returns from that SetUp alone, so this one has to stop by itself.
    if (IsSkipped()) return;
    FixtureRows rows = FixtureColors(3, 2, true);
    TgaOptions tga;
    tga.depth = 32;
    tga.descriptor = 0x28;
    picture = TgaBuild(rows, tga);
    folder.write("source/content.manifest", "picture Bin\\Images\\Dot.tga icon 16 16 star\n");
    folder.write("source/Interface/Mine/Images/Picture.tga", picture);
    folder.write("source/Interface/Mine/Sounds/notes.txt", "a text of the author\r\n");
    // The added text makes the patch's copy differ from the tree's, so a test can tell which of
    // the two it reads.
    folder.write("source/patch/Interface/Mine/Images/Picture.tga", picture + "patched");
    // None of these three may reach the output: two files that belong to the folder itself and a
    // hidden folder.
    folder.write("source/README.md", "about the folder");
    folder.write("source/CMakeLists.txt", "# build file");
    folder.write("source/.hidden/skip.tga", picture);
  }
  std::string source() { return "--source " + Quoted(folder.root() + "/source") + " "; }
  // As a member the folder outlives TearDown, so it is still there when the core stops.
  TestFolder folder;
  std::string picture;
};

TEST_F(AuthorFilesTest, ArePickedUpInTheTreeTheArchiveAndThePatch) {
  std::string output;
  ASSERT_EQ(RunBuilder(source() + "--patch " + Quoted(folder.game()), output), 0) << output;
  EXPECT_EQ(folder.read("game/Bin/Interface/Mine/Images/Picture.tga"), picture);
  EXPECT_EQ(folder.read("game/Bin/Interface/Mine/Sounds/notes.txt"), "a text of the author\r\n");
  EXPECT_EQ(folder.read("game/Patch000001/Bin/Interface/Mine/Images/Picture.tga"), picture + "patched");
  EXPECT_FALSE(folder.exists("game/Bin/README.md"));
  EXPECT_FALSE(folder.exists("game/Bin/CMakeLists.txt"));
  EXPECT_FALSE(folder.exists("game/Bin/.hidden"));
  EXPECT_FALSE(folder.exists("game/Bin/patch"));

  std::vector<std::string> names = listed(source() + "--patch");
  for (const char* name : {"Bin\\Interface\\Mine\\Images\\Picture.tga", "Bin\\Interface\\Mine\\Sounds\\notes.txt",
                           "Patch000001\\Bin\\Interface\\Mine\\Images\\Picture.tga"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;

  // Created after the fixture's folder, so the platform now points here and the core starts on the
  // archive.
  TestFolder packed;
  ASSERT_EQ(RunBuilder(source() + "--archive " + Quoted(packed.game()), output), 0) << output;
  EXPECT_FALSE(packed.exists("game/Bin"));
  CoreStart();
  started = true;
  std::string bytes;
  ASSERT_TRUE(ReadContent("Bin\\Interface\\Mine\\Images\\Picture.tga", bytes));
  EXPECT_EQ(bytes, picture);
  CheckPicture("Bin\\Interface\\Mine\\Images\\Picture.tga");
}

TEST_F(AuthorFilesTest, AFileMadeTwiceIsRefused) {
  folder.write("source/Images/Dot.tga", picture);
  std::string output;
  EXPECT_EQ(RunBuilder(source() + Quoted(folder.game()), output), 1);
  EXPECT_NE(output.find("Bin\\Images\\Dot.tga is also made by content.manifest:1"), std::string::npos) << output;
}

// A page line assembles a page script under a content name of its own, and
// one that names no page script stops the build at its line.
TEST_F(AuthorFilesTest, APageLineGivesItsScriptAnotherName) {
  folder.write("source/content.manifest", "page Bin\\Pages\\Named.vmc assemble Interface/Mine/page.vms\n");
  folder.write("source/Interface/Mine/page.vms", "code\nmain:\n  ret\n");
  std::string output;
  ASSERT_EQ(RunBuilder(source() + Quoted(folder.game()), output), 0) << output;
  if (output.find("no script assembler") == std::string::npos) {
    EXPECT_TRUE(folder.exists("game/Bin/Pages/Named.vmc"));
    // The script must appear under its given name instead of its usual path, not in addition to
    // it.
    EXPECT_FALSE(folder.exists("game/Bin/Interface/Mine/page.vmc"));
  }
  folder.write("source/content.manifest", "page Bin\\Pages\\Named.vmc assemble Interface/Mine/missing.vms\n");
  // This half runs without an assembler too, since the missing script is noticed before anything
  // is assembled.
  EXPECT_EQ(RunBuilder(source() + Quoted(folder.game()), output), 1);
  EXPECT_NE(output.find("content.manifest:1: Bin\\Pages\\Named.vmc: no page script Interface/Mine/missing.vms"),
            std::string::npos)
      << output;
}

// After a rename or a removal the next build leaves nothing of the old name.
TEST_F(AuthorFilesTest, OutputsOfRemovedSourcesAreGoneAfterTheNextBuild) {
  folder.write("source/Interface/Old/Scripts/page.vms", "code\nmain:\n  ret\n");
  std::string output;
  ASSERT_EQ(RunBuilder(source() + "--patch " + Quoted(folder.game()), output), 0) << output;
  const bool assembled = output.find("no script assembler") == std::string::npos;
  if (assembled) {
    EXPECT_TRUE(folder.exists("game/Bin/Interface/Old/Scripts/page.vmc"));
  }
  // The outputs must exist after the first build, or their absence after the second would prove
  // nothing.
  ASSERT_TRUE(folder.exists("game/Bin/Interface/Mine/Images/Picture.tga"));

  // Four ways for an output to lose its source: a page removed, a picture renamed, a patch file
  // removed and a manifest line replaced. The second build goes into the same folder.
  fs::remove_all(folder.root() + "/source/Interface/Old");
  fs::rename(folder.root() + "/source/Interface/Mine/Images/Picture.tga",
             folder.root() + "/source/Interface/Mine/Images/Renamed.tga");
  fs::remove(folder.root() + "/source/patch/Interface/Mine/Images/Picture.tga");
  folder.write("source/content.manifest", "picture Bin\\Images\\Other.tga icon 16 16 star\n");
  ASSERT_EQ(RunBuilder(source() + "--patch " + Quoted(folder.game()), output), 0) << output;
  // The folder itself must be gone, not just the page in it.
  EXPECT_FALSE(folder.exists("game/Bin/Interface/Old"));
  EXPECT_FALSE(folder.exists("game/Bin/Interface/Mine/Images/Picture.tga"));
  EXPECT_EQ(folder.read("game/Bin/Interface/Mine/Images/Renamed.tga"), picture);
  EXPECT_FALSE(folder.exists("game/Bin/Images/Dot.tga"));
  EXPECT_TRUE(folder.exists("game/Bin/Images/Other.tga"));
  EXPECT_FALSE(folder.exists("game/Patch000001/Bin/Interface/Mine/Images/Picture.tga"));
  // A file whose source did not change has to survive the clean-up.
  EXPECT_TRUE(folder.exists("game/Bin/Interface/Mine/Sounds/notes.txt"));
}

// A callapp of a name the game's routine table does not hold is a warning
// with its file and line; the build still succeeds.
TEST_F(AuthorFilesTest, AnUnknownRoutineIsAWarningWithItsLine) {
  // The warnings are matched by line number, so a line added or removed here shifts them. The
  // callapp lines are 13 to 16.
  folder.write("source/Interface/Mine/Scripts/page.vms",
               "object Render R\n  appRoutineName \"AppRenderNothing\"\nend\n"
               "object AppObj A\n  scriptRender \"AppRenderAgents\"\n  scriptInObject \"AppLog\"\nend\n"
               "object Render Fine\n  appRoutineName \"AppRenderDialog\"\nend\n"
               "code\nmain:\n  callapp AppLog\n  callapp appmainmenu\n  callapp AppNoSuchThing\n"
               "  callapp AppRenderDialog\n  ret\n");
  folder.write("routines.txt",
               "AppLog\nAppMainMenu\nrender: AppRenderDialog\nobjectRender: AppRenderAgents\ninObject: AppIn\n");
  std::string output;
  ASSERT_EQ(RunBuilder(source() + "--routines " + Quoted(folder.root() + "/routines.txt") + " " +
                           Quoted(folder.game()),
                       output),
            0)
      << output;
  if (output.find("no script assembler") != std::string::npos) GTEST_SKIP() << output;
  const std::string page = folder.root() + "/source/Interface/Mine/Scripts/page.vms";
  const char* const warnings[] = {
      ": line 2: warning: AppRenderNothing is not a render procedure of the game",
      ": line 6: warning: AppLog is not a hit test of application objects of the game",
      ": line 15: warning: AppNoSuchThing is not a routine of the game",
      ": line 16: warning: AppRenderDialog is not a routine of the game",
  };
  for (const char* warning : warnings) EXPECT_NE(output.find(page + warning), std::string::npos) << warning << output;
  EXPECT_EQ(output.find("AppLog is not a routine"), std::string::npos) << output;
  // The page writes appmainmenu and the table AppMainMenu: case must not matter.
  EXPECT_EQ(output.find("appmainmenu is not"), std::string::npos) << output;
  EXPECT_EQ(output.find("AppRenderAgents is not"), std::string::npos) << output;
  EXPECT_EQ(output.find("AppRenderDialog is not a render"), std::string::npos) << output;
  EXPECT_TRUE(folder.exists("game/Bin/Interface/Mine/Scripts/page.vmc"));
}

// vmcasm on the command line: a text too long for its field stops it with
// the file, the line and what does not fit, status 1 and no output file.
TEST(VmcasmTool, RefusesWhatDoesNotFitWithFileAndLine) {
  // Not a fixture test: it needs vmcasm alone, neither the content builder nor a running core.
  const char* build = std::getenv("PALLWICK_BUILD_DIR");
  const std::string vmcasm = build ? std::string(build) + "/tools/vmcasm" : "";
  if (vmcasm.empty() || !fs::exists(vmcasm)) GTEST_SKIP() << "vmcasm is not built";
  TestFolder folder;
  const std::string source = folder.root() + "/long.vms", output = folder.root() + "/long.vmc";
  folder.write("long.vms", "object Label L\n  text \"" + std::string(300, 'a') + "\"\nend\n");
  std::string text;
  EXPECT_EQ(RunCommand(Quoted(vmcasm) + " " + Quoted(source) + " " + Quoted(output), text), 1);
  // The whole output is compared, so an extra message on stdout or stderr fails as well.
  EXPECT_EQ(text, source + ": line 2: the text of field text is 300 bytes long; it holds at most 255\n");
  EXPECT_FALSE(fs::exists(output));

  // 255 bytes is the longest text that fits, so together with the 300 above this checks both sides
  // of the limit.
  folder.write("ok.vms", "object Label L\n  text \"" + std::string(255, 'a') + "\"\nend\n");
  const std::string fits = folder.root() + "/ok.vms";
  EXPECT_EQ(RunCommand(Quoted(vmcasm) + " " + Quoted(fits) + " " + Quoted(output), text), 0) << text;
  // The text must be in the output in one piece and at its full length.
  EXPECT_NE(folder.read("long.vmc").find(std::string(255, 'a')), std::string::npos);
}

}  // namespace
