// The texture manager against a recording OpenGL: the fake table keeps every
// call, hands out texture names, keeps the pixels of each upload and answers
// the probe with GL_INVALID_VALUE above a chosen size.
#include <gtest/gtest.h>

#include <map>

#include "fwkDataFile.h"
#include "fwkGL.h"
#include "fwkModelTexture.h"
#include "imageFixtures.h"
#include "platform.h"
#include "testSupport.h"

namespace {

// The bytes are a copy, tightly packed with 4 per pixel for GL_RGBA and 3 otherwise, so a check
// still sees what was uploaded after the manager has reused or freed its buffer.
struct upload {
  GLsizei width = 0, height = 0;
  GLenum format = 0;
  std::vector<uint8_t> bytes;
};

// All state behind the fake entry points. Probes go into their own list and leave no entry in
// calls, so a test can compare one without filtering out the other.
struct fakeGL {
  std::vector<std::string> calls;
  std::vector<std::pair<int, int>> probes;  // sizes of uploads without pixels
  std::map<GLuint, upload> uploads;         // by texture name, the last upload
  std::vector<GLuint> live;
  GLuint nextName = 1;
  GLuint bound = 0;
  // Holds a single error until fakeGetError reads it, which clears it, as glGetError does.
  GLenum pending = GL_NO_ERROR;
  int maxWidth = 1 << 20, maxHeight = 1 << 20;  // larger probes get GL_INVALID_VALUE
  GLenum probeError = GL_NO_ERROR;              // another error for every probe
};
// The table takes plain functions, which carry no object, so they reach the current fixture's
// state through this pointer. It is null outside SetUp and TearDown, and a fake called then would
// dereference null.
fakeGL* gl = nullptr;

GLenum fakeGetError() {
  GLenum e = gl->pending;
  gl->pending = GL_NO_ERROR;
  return e;
}
// Names count up and are not reused after a delete, so a stale name cannot match a newer texture,
// and 0 stays free to mean no texture. One "gen" is recorded per call, however many names it
// makes.
void fakeGen(GLsizei n, GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) {
    names[i] = gl->nextName++;
    gl->live.push_back(names[i]);
  }
  gl->calls.push_back("gen");
}
// Dropping the upload together with the name makes a later uploads.at() on a deleted texture throw
// instead of showing old pixels. The bound name is left alone, so it becomes 0 only through a bind
// call.
void fakeDelete(GLsizei n, const GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) {
    gl->live.erase(std::remove(gl->live.begin(), gl->live.end(), names[i]), gl->live.end());
    gl->uploads.erase(names[i]);
    gl->calls.push_back("delete " + std::to_string(names[i]));
  }
}
void fakeBind(GLenum, GLuint name) {
  gl->bound = name;
  gl->calls.push_back("bind " + std::to_string(name));
}
void fakeParameter(GLenum, GLenum parameter, GLint value) {
  gl->calls.push_back("param " + std::to_string(parameter) + " " + std::to_string(value));
}
// Null pixels mark a size probe: it is noted, may leave an error for the next fakeGetError, and
// returns before any upload is stored. Real pixels are copied under the bound name and replace
// what that name held before.
void fakeImage(GLenum, GLint, GLint, GLsizei w, GLsizei h, GLint, GLenum format, GLenum, const void* pixels) {
  if (!pixels) {
    gl->probes.push_back({w, h});
    // A forced error goes before the size limits, so with probeError set even a size that would
    // fit fails.
    if (gl->probeError) gl->pending = gl->probeError;
    else if (w > gl->maxWidth || h > gl->maxHeight) gl->pending = GL_INVALID_VALUE;
    return;
  }
  const size_t channels = format == GL_RGBA ? 4 : 3;
  const uint8_t* p = static_cast<const uint8_t*>(pixels);
  gl->uploads[gl->bound] = upload{w, h, format, std::vector<uint8_t>(p, p + size_t(w) * size_t(h) * channels)};
  gl->calls.push_back("image " + std::to_string(w) + "x" + std::to_string(h));
}
void fakeEnable(GLenum cap) { gl->calls.push_back("enable " + std::to_string(cap)); }
void fakeDisable(GLenum cap) { gl->calls.push_back("disable " + std::to_string(cap)); }
void fakeEnableClient(GLenum a) { gl->calls.push_back("client on " + std::to_string(a)); }
void fakeDisableClient(GLenum a) { gl->calls.push_back("client off " + std::to_string(a)); }
// Only the component count and the stride are recorded; the type and the pointer are dropped, so
// tests can pass nullptr as the coordinates.
void fakeTexCoord(GLint size, GLenum, GLsizei stride, const void*) {
  gl->calls.push_back("coords " + std::to_string(size) + " " + std::to_string(stride));
}

// The recorder for the entry points textures use; the others stay real and
// are never reached by these tests.
glTable fakeTable() {
  glTable table = GLTableReal();
  table.GetError = fakeGetError;
  table.GenTextures = fakeGen;
  table.DeleteTextures = fakeDelete;
  table.BindTexture = fakeBind;
  table.TexParameteri = fakeParameter;
  table.TexImage2D = fakeImage;
  table.Enable = fakeEnable;
  table.Disable = fakeDisable;
  table.EnableClientState = fakeEnableClient;
  table.DisableClientState = fakeDisableClient;
  table.TexCoordPointer = fakeTexCoord;
  return table;
}

// Runs the core and a fresh manager on the fake table for each test. Command line parameters go to
// the folder in the constructor, so they are in place before SetUp starts the core and creates the
// manager.
class TextureTest : public testing::Test {
 protected:
  explicit TextureTest(std::vector<std::string> params = {}) : folder(std::move(params)) {}
  void SetUp() override {
    // The state pointer and the table must be set before the manager exists, so that whatever it
    // calls lands in the fake.
    gl = &fake;
    GLTableSet(fakeTable());
    CoreStart();
    manager = std::make_unique<TModelTextureManager>();
  }
  void TearDown() override {
    // The manager goes first because its destructor deletes leftover textures and logs them, which
    // still needs the core, the fake table and the pointer. Resetting it again after a test has
    // already done so does nothing.
    manager.reset();
    CoreStop();
    GLTableReset();
    gl = nullptr;
  }
  std::string log() const { return FileText(folder.dataFolder() + "results.log"); }
  bool logged(const std::string& line) const { return log().find("Error: " + line + "\r\n") != std::string::npos; }

  // Makes a one-record list that the caller releases with ImageFree. Pixel i has colour i and
  // alpha i % 251, so each position can be told apart: pixel 255 is 0x040000FF. Pixel 0 is
  // entirely zero, which matters where a test takes zero to mean cleared. A zero width or height
  // gives no pixels.
  static imageData* image(int32_t width, int32_t height, uint8_t bits = 32, const std::string& name = "made") {
    imageData* list = nullptr;
    imageData* r = ImageAdd(list);
    r->name = name;
    r->width = width;
    r->height = height;
    r->sourceBits = bits;
    r->loaded = 1;
    for (int32_t i = 0; i < width * height; ++i) r->pixels.push_back(0x01000000u * uint32_t(i % 251) + uint32_t(i));
    return list;
  }
  // Puts the border first because it varies most here; BuildTexture itself takes filter, rebuild,
  // wrap, border, so check the order when adding an argument.
  int32_t build(imageData* list, bool border, bool filter = false, bool wrap = false,
                TModelTextureRebuild* rebuild = nullptr) {
    return manager->BuildTexture(list, filter, rebuild, wrap, border);
  }
  // The texel pixels of an upload as 0xAARRGGBB (alpha 0xFF for RGB).
  static uint32_t texelPixel(const upload& u, int x, int y) {
    const size_t channels = u.format == GL_RGBA ? 4 : 3;
    const uint8_t* p = &u.bytes[(size_t(y) * size_t(u.width) + size_t(x)) * channels];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2] | (channels == 4 ? uint32_t(p[3]) << 24 : 0xFF000000u);
  }
  // This has side effects: it adds a "bind" to calls and changes the bound name. For a handle or
  // texel the manager rejects there is no bind at all, and the result is the name left over from
  // the previous one.
  GLuint glNameOf(int32_t handle, int32_t texel) {
    // Binding through the manager tells the fake which GL name a texel has.
    manager->TextureBind(0, modelTextureRef{handle, texel});
    return gl->bound;
  }

  TestFolder folder;
  fakeGL fake;
  std::unique_ptr<TModelTextureManager> manager;
};

// Only records with alpha upload it: 32-bit ones, and icons below 32 bits
// whose alpha came from their mask; other 24-bit records upload RGB.
TEST_F(TextureTest, IconMasksReachTheTexture) {
  struct Case {
    uint8_t bits;
    uint8_t maskAlpha;
    GLenum format;
  } cases[] = {{32, 0, GL_RGBA}, {24, 0, GL_RGB}, {24, 1, GL_RGBA}, {8, 1, GL_RGBA}, {4, 0, GL_RGB}};
  int n = 0;
  for (const Case& c : cases) {
    // Each case needs its own name, because building an image under a name that already exists
    // returns a handle on the old texture instead of uploading these pixels.
    imageData* list = image(4, 4, c.bits, "icon" + std::to_string(n++));
    list->maskAlpha = c.maskAlpha;
    // In a 4 x 4 image pixel 5 is (1, 1) and pixel 6 is (2, 1): one gets alpha 0, the other 0xFF,
    // and both are read back below.
    list->pixels[5] &= 0x00FFFFFFu;
    list->pixels[6] |= 0xFF000000u;
    fake.uploads.clear();
    int32_t handle = build(list, false);
    ASSERT_GT(handle, 0);
    const upload& u = fake.uploads.at(glNameOf(handle, 0));
    EXPECT_EQ(u.format, c.format) << int(c.bits) << " " << int(c.maskAlpha);
    if (c.format == GL_RGBA) {
      EXPECT_EQ(texelPixel(u, 1, 1) >> 24, 0u) << int(c.bits);
      EXPECT_EQ(texelPixel(u, 2, 1) >> 24, 0xFFu) << int(c.bits);
    }
    ImageFree(list);
  }
}

// Each side becomes the largest power of two not above the image, but at least 4: 300 gives 256,
// 513 gives 512, and 1 or 3 gives 4. A result of 4 x 4 is taken without asking the GL, hence the
// probed flag. The fake's limit is far above these sizes, so the first probe succeeds.
TEST_F(TextureTest, TexelSizes) {
  struct Case {
    int32_t w, h;
    int32_t tw, th;
    bool probed;
  } cases[] = {{300, 200, 256, 128, true}, {3, 3, 4, 4, false}, {4, 2, 4, 4, false},
               {512, 512, 512, 512, true}, {513, 1, 512, 4, true}, {40000, 4, 32768, 4, true}};
  for (const Case& c : cases) {
    fake.probes.clear();
    imageData* list = image(c.w, c.h);
    int32_t tw = 0, th = 0;
    manager->CalcSize(list, false, false, tw, th, "x");
    EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h;
    EXPECT_EQ(th, c.th) << c.w << "x" << c.h;
    EXPECT_EQ(!fake.probes.empty(), c.probed) << c.w << "x" << c.h;
    ImageFree(list);
  }
}

// The height is halved down to 4 before the width is halved and the height starts over. With a
// limit of 8 x 8, a 16 x 8 image tries 16 x 8 and 16 x 4, both too wide, then 8 x 8, which fits.
TEST_F(TextureTest, ProbeTriesEveryHeightForEachWidth) {
  fake.maxWidth = 8;
  fake.maxHeight = 8;
  imageData* list = image(16, 8);
  int32_t tw = 0, th = 0;
  manager->CalcSize(list, true, true, tw, th, "x");
  EXPECT_EQ(fake.probes, (std::vector<std::pair<int, int>>{{16, 8}, {16, 4}, {8, 8}}));
  EXPECT_EQ(tw, 8);
  EXPECT_EQ(th, 8);
  // The probe texture is made, set up and deleted again.
  EXPECT_EQ(fake.live.size(), 0u);
  // Filter and wrap were both passed as true, so the probe texture itself must have been given
  // GL_LINEAR and GL_REPEAT.
  EXPECT_NE(std::find(fake.calls.begin(), fake.calls.end(), "param " + std::to_string(GL_TEXTURE_MIN_FILTER) + " " +
                                                                 std::to_string(GL_LINEAR)),
            fake.calls.end());
  EXPECT_NE(std::find(fake.calls.begin(), fake.calls.end(),
                      "param " + std::to_string(GL_TEXTURE_WRAP_S) + " " + std::to_string(GL_REPEAT)),
            fake.calls.end());
  ImageFree(list);

  // Nothing fits down to 4 x 4: 64 x 64.
  fake.maxWidth = fake.maxHeight = 2;
  // Without this, front() would still show the first walk. The new one starts at 32 x 16 and ends
  // at width 4 with height 8.
  fake.probes.clear();
  list = image(32, 16);
  manager->CalcSize(list, false, false, tw, th, "x");
  EXPECT_EQ(tw, 64);
  EXPECT_EQ(th, 64);
  EXPECT_EQ(fake.probes.front(), (std::pair<int, int>{32, 16}));
  EXPECT_EQ(fake.probes.back(), (std::pair<int, int>{4, 8}));  // 4 x 4 is never probed
  ImageFree(list);
}

// Only GL_INVALID_VALUE makes the probe try a smaller size. Any other error ends it after one
// attempt, is logged with the size tried (256 x 128 for 300 x 200) and gives 64 x 64. The format
// in the message is GL_RGB because the image has 24 bits.
TEST_F(TextureTest, OtherProbeErrorsAreLoggedAndFallBack) {
  fake.probeError = GL_OUT_OF_MEMORY;
  imageData* list = image(300, 200, 24);
  int32_t tw = 0, th = 0;
  manager->CalcSize(list, false, false, tw, th, "Bin\\pic.bmp");
  EXPECT_EQ(tw, 64);
  EXPECT_EQ(th, 64);
  EXPECT_EQ(fake.probes.size(), 1u);
  EXPECT_NE(log().find("Error: TModelTextureManager.CalcSize - Bin\\pic.bmp: glTexImage2D(GL_TEXTURE_2D, 0, "
                       "GL_RGBA, 256, 128, 0, " + std::to_string(GL_RGB) + ", GL_UNSIGNED_BYTE, byteData)  "),
            std::string::npos)
      << log();
  ImageFree(list);
}

// The 300 x 200 cut with a border: steps of 254 and 126 pixels.
TEST_F(TextureTest, CutWithBorder) {
  imageData* list = image(300, 200);
  // Wrap is asked for on purpose: the count of GL_REPEAT calls at the end must still be 0.
  const int32_t handle = build(list, true, false, true);
  ASSERT_GT(handle, 0);
  const TModelTexelDimensionList texels = manager->TexelDimensions(handle);
  ASSERT_EQ(texels.size(), 4u);
  auto same = [](const modelTexelDimension& d, std::array<int32_t, 6> want) {
    return std::array<int32_t, 6>{d.firstColumn, d.lastColumn, d.firstRow, d.lastRow, d.width, d.height} == want;
  };
  // The frame takes one pixel on each side, so a 256 x 128 texel carries 254 x 126 image pixels.
  // What remains is 300 - 254 = 46 columns and 200 - 126 = 74 rows; with the frame that is 48 and
  // 76, rounded up to 64 and 128. Texels run left to right, then down.
  EXPECT_TRUE(same(texels[0], {0, 253, 0, 125, 256, 128}));
  EXPECT_TRUE(same(texels[1], {254, 299, 0, 125, 64, 128}));
  EXPECT_TRUE(same(texels[2], {0, 253, 126, 199, 256, 128}));
  EXPECT_TRUE(same(texels[3], {254, 299, 126, 199, 64, 128}));
  EXPECT_EQ(manager->TexelCount(handle), 4);
  EXPECT_TRUE(manager->TexelValid(handle, 3));
  // Texel indices run from 0 to the count less one, so 4 is the first invalid one.
  EXPECT_FALSE(manager->TexelValid(handle, 4));
  int32_t w = 0, h = 0;
  manager->GetSize(handle, w, h);
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 200);

  // Texel 1: image column 254 sits at buffer column 1, the frame repeats it.
  const imageData* img = list;
  auto at = [&](int x, int y) { return img->pixels[size_t(y * 300 + x)]; };
  const upload& second = fake.uploads.at(glNameOf(handle, 1));
  EXPECT_EQ(second.format, GLenum(GL_RGBA));
  EXPECT_EQ(texelPixel(second, 1, 1), at(254, 0));
  EXPECT_EQ(texelPixel(second, 0, 1), at(254, 0));
  // Buffer positions are one ahead of the image part: the 46 columns 254 to 299 fill buffer
  // columns 1 to 46, and buffer row 5 holds image row 4.
  EXPECT_EQ(texelPixel(second, 46, 5), at(299, 4));
  EXPECT_EQ(texelPixel(second, 47, 5), at(299, 4));  // right edge of the frame
  EXPECT_EQ(texelPixel(second, 48, 5), 0u);         // past the frame
  EXPECT_EQ(texelPixel(second, 1, 0), at(254, 0));  // top row of the frame
  EXPECT_EQ(texelPixel(second, 0, 0), at(254, 0));  // corner
  // Wrapping is off with a border.
  EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(),
                       "param " + std::to_string(GL_TEXTURE_WRAP_S) + " " + std::to_string(GL_REPEAT)),
            0);
  ImageFree(list);
}

// The smallest texel, 4 x 4, has room for 2 x 2 image pixels inside its frame, so 3 pixels split
// into 2 + 1 each way and give four texels. The last holds the single pixel at column 2, row 2.
TEST_F(TextureTest, ThreeByThreeWithBorder) {
  imageData* list = image(3, 3, 24);
  const int32_t handle = build(list, true);
  EXPECT_TRUE(fake.probes.empty());
  const TModelTexelDimensionList texels = manager->TexelDimensions(handle);
  ASSERT_EQ(texels.size(), 4u);
  EXPECT_EQ(texels[1].firstColumn, 2);
  EXPECT_EQ(texels[1].lastColumn, 2);
  EXPECT_EQ(texels[3].firstRow, 2);
  const upload& last = fake.uploads.at(glNameOf(handle, 3));
  EXPECT_EQ(last.format, GLenum(GL_RGB));
  // Column 2, row 2 is index 2 * 3 + 2 = 8. Its alpha is forced to 0xFF because texelPixel reports
  // that for RGB uploads.
  const uint32_t p = (list->pixels[8] & 0x00FFFFFF) | 0xFF000000;
  // With one pixel inside, all eight frame pixels around it repeat that pixel.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{1, 1}, {0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}})
    EXPECT_EQ(texelPixel(last, x, y), p) << x << "," << y;
  // Column 3 and row 3 lie past the frame and are cleared; the 0xFF is only the alpha texelPixel
  // adds for RGB.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(texelPixel(last, 3, i), 0xFF000000u);
    EXPECT_EQ(texelPixel(last, i, 3), 0xFF000000u);
  }
  ImageFree(list);
}

// Every texel holds its part of the image (and the repeated frame with a
// border) and nothing else: the buffer goes from texel to texel, so what a
// smaller texel leaves uncovered must come out cleared.
TEST_F(TextureTest, TexelsHoldTheirPartAndZerosElsewhere) {
  struct Case {
    int32_t w, h;
    bool border;
  } cases[] = {{300, 200, true}, {3, 3, true}, {600, 3, true}, {3, 3, false}, {2, 1, false}, {4, 3, false}};
  for (const Case& c : cases) {
    fake.uploads.clear();
    // Size and border both go into the name, since 3 x 3 appears with and without a border and an
    // equal name would share the earlier texture.
    imageData* list = image(c.w, c.h, 32, "part" + std::to_string(c.w) + "x" + std::to_string(c.h) + (c.border ? "b" : ""));
    // Zero can then only mean a cleared pixel, which the frame and outside checks below depend on.
    for (uint32_t& p : list->pixels) p |= 0x01000000u;  // never zero
    const int32_t handle = build(list, c.border);
    ASSERT_GT(handle, 0);
    int32_t iw = 0, ih = 0;
    manager->GetSize(handle, iw, ih);
    ASSERT_EQ(iw, c.w);  // cut, not resized
    const TModelTexelDimensionList texels = manager->TexelDimensions(handle);
    const int off = c.border ? 1 : 0;
    for (size_t t = 0; t < texels.size(); ++t) {
      const modelTexelDimension& d = texels[t];
      const upload& u = fake.uploads.at(glNameOf(handle, int32_t(t)));
      // The image part is m by rows pixels, shifted by off. With m = 46 and a border it fills
      // columns 1 to 46 and the frame adds columns 0 and 47.
      const int m = d.lastColumn - d.firstColumn + 1, rows = d.lastRow - d.firstRow + 1;
      int wrong = 0;
      for (int y = 0; y < u.height; ++y)
        for (int x = 0; x < u.width; ++x) {
          const bool inside = x >= off && x < off + m && y >= off && y < off + rows;
          // Three zones are told apart: inside must equal the image, the frame need only be
          // non-zero, and the rest must be zero. Mismatches are counted so that a bad texel gives
          // one failure, not thousands.
          const bool frame = c.border && !inside && x <= m + 1 && y <= rows + 1;
          const uint32_t got = texelPixel(u, x, y);
          if (inside) {
            // Maps a buffer position back to the image. In texel 3 of 300 x 200, position (1, 1)
            // is row 126, column 254, index 126 * 300 + 254 = 38054.
            const uint32_t want =
                list->pixels[size_t((d.firstRow + y - off) * c.w + d.firstColumn + x - off)];
            if (got != want) ++wrong;
          } else if (frame ? got == 0 : got != 0) {
            ++wrong;
          }
        }
      EXPECT_EQ(wrong, 0) << c.w << "x" << c.h << " texel " << t;
    }
    ImageFree(list);
  }
}

// Without a border, an image larger than the texel size is resized first,
// and keeps its alpha.
TEST_F(TextureTest, LargeImagesWithoutBorderAreResized) {
  fake.maxWidth = fake.maxHeight = 512;
  imageData* list = image(1024, 512);
  // One flat colour survives any averaging during the resize, so an exact comparison is possible,
  // and the half alpha shows that alpha is carried along.
  for (uint32_t& p : list->pixels) p = 0x80FF0000;
  const int32_t handle = build(list, false);
  int32_t w = 0, h = 0;
  manager->GetSize(handle, w, h);
  // Both sides are halved, 1024 x 512 to 512 x 256, so the proportions stay and one texel is
  // enough.
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 256);
  ASSERT_EQ(manager->TexelCount(handle), 1);
  const upload& u = fake.uploads.at(glNameOf(handle, 0));
  EXPECT_EQ(texelPixel(u, 10, 10), 0x80FF0000u);
  ImageFree(list);

  // 2048 x 1024 into 512: the height is fitted, then the image is cut.
  list = image(2048, 1024, 32, "wide");
  const int32_t wide = build(list, false);
  manager->GetSize(wide, w, h);
  // Halving 1024 rows to 512 brings the width to 1024, which is left as it is and cut into two
  // texels of 512.
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 512);
  EXPECT_EQ(manager->TexelCount(wide), 2);
  ImageFree(list);
}

TEST_F(TextureTest, SharedByNameWithReferenceCounts) {
  folder.write("game/Bin/Pic.bmp", BmpBuild(FixtureColors(8, 4), BmpOptions{}));
  const int32_t first = manager->OpenTexture("Bin\\Pic.bmp", false, false, false);
  // Different case and different flags still find the existing texture: a new handle is issued,
  // but no second texture, and the name keeps the spelling of the first open.
  const int32_t second = manager->OpenTexture("BIN\\pic.BMP", true, true, true);
  ASSERT_GT(first, 0);
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(manager->TextureCount(), 1);
  EXPECT_EQ(manager->GetName(second), "Bin\\Pic.bmp");
  const int32_t third = manager->AddReference(first);
  EXPECT_EQ(third, second + 1);
  // An unknown handle gives 0 and uses up no number, as the handle expected after third shows.
  EXPECT_EQ(manager->AddReference(99), 0);

  int32_t h = first;
  // Closing ends this one handle and zeroes the variable passed in. The const copy in first keeps
  // the old number, which no longer names anything, while the texture lives on through second and
  // third.
  manager->CloseTexture(h);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(manager->TextureCount(), 1);
  EXPECT_EQ(manager->GetName(first), "");
  EXPECT_EQ(manager->GetName(third), "Bin\\Pic.bmp");
  h = second;
  manager->CloseTexture(h);
  h = third;
  manager->CloseTexture(h);
  EXPECT_EQ(manager->TextureCount(), 0);
  // The last reference takes the GL textures with it.
  EXPECT_TRUE(fake.live.empty());
  h = third;
  manager->CloseTexture(h);  // a second close only clears the variable
  EXPECT_EQ(h, 0);

  // Handles never come back.
  const int32_t again = manager->OpenTexture("Bin\\Pic.bmp", false, false, false);
  EXPECT_EQ(again, third + 1);
  // An image built with a name that exists gives a handle on that texture.
  imageData* list = image(2, 2, 32, "Pic.bmp");
  // Folder and name are joined into "Bin\Pic.bmp", the name under which the file was opened, so
  // the 2 x 2 pixels here are not made into a texture.
  list->folder = "Bin";
  EXPECT_EQ(build(list, false), again + 1);
  EXPECT_EQ(manager->TextureCount(), 1);
  ImageFree(list);
}

TEST_F(TextureTest, OpenFailuresAndForeignMemoryFiles) {
  EXPECT_EQ(manager->OpenTexture("Bin\\none.bmp", false, false, false), 0);
  EXPECT_TRUE(logged("TModelTextureManager.OpenTexture - Unable to open texture image \"Bin\\none.bmp\".  No "
                     "texture created."));
  // This file exists but holds no usable bitmap; the result is 0, as for a missing one.
  folder.write("game/Bin/bad.bmp", "BM not really");
  EXPECT_EQ(manager->OpenTexture("Bin\\bad.bmp", false, false, false), 0);

  // A memory file that another module loaded stays loaded.
  folder.write("game/Bin/mem.bmp", BmpBuild(FixtureColors(2, 2), BmpOptions{}));
  ASSERT_TRUE(DataFileMemoryLoad("Bin\\mem.bmp"));
  // With the file gone from disk only the memory copy can serve the open, and the DataFileOpen
  // afterwards proves that the manager did not unload it.
  PlatformDeleteFile(folder.game() + "Bin/mem.bmp");
  EXPECT_GT(manager->OpenTexture("Bin\\mem.bmp", false, false, false), 0);
  dataFileId stillThere = DataFileOpen("Bin\\mem.bmp");
  EXPECT_NE(stillThere, 0);
  DataFileClose(stillThere);
}

TEST_F(TextureTest, BuildFailuresAndDeletes) {
  imageData* none = nullptr;
  EXPECT_EQ(build(none, false), 0);
  EXPECT_TRUE(logged("TModelTextureManager.BuildTexture - NULL texture image data passed.  No texture created."));
  // With zero width the helper adds no pixels, and the size check has to refuse the image. The
  // message joins folder and name, "Art/" and "flat".
  imageData* empty = image(0, 5, 32, "flat");
  empty->folder = "Art/";
  EXPECT_EQ(build(empty, false), 0);
  EXPECT_TRUE(logged("TModelTextureManager.BuildTexture - Invalid image dimensions 0x5 for texture \"Art/flat\".  "
                     "No texture created."));
  ImageFree(empty);

  imageData* a = image(4, 4, 32, "a");
  imageData* b = image(4, 4, 32, "b");
  const int32_t ha = build(a, false);
  const int32_t ha2 = manager->AddReference(ha);
  const int32_t hb = build(b, false);
  // DeleteTexture takes a position in the list, not a handle. It removes "a" whatever its
  // references, so both of its handles stop answering, and "b" moves from position 1 to 0.
  manager->DeleteTexture(0);
  EXPECT_TRUE(logged("TModelTextureManager.DeleteTexture - Deleted texture \"a\" before releasing all references to it."));
  EXPECT_EQ(manager->GetName(ha), "");
  EXPECT_EQ(manager->GetName(ha2), "");
  EXPECT_EQ(manager->GetName(hb), "b");  // the later texture moved down and still answers
  manager->DeleteTexture(5);
  EXPECT_TRUE(logged("TModelTextureManager.DeleteTexture - Attempting to delete invalid texture IDX 5"));

  // "b" still exists, so the change is refused and the cap stays at 0.
  manager->SetMaxDimension(512);
  EXPECT_TRUE(logged("TModelTextureManager.SetMaxDimension - Max texture dimension can't be changed after textures "
                     "have been created."));
  EXPECT_EQ(manager->MaxDimensionCap(), 0);
  ImageFree(a);
  ImageFree(b);

  // Destroying the manager by hand makes the message about the unreleased "b" checkable while the
  // core and the log are still up.
  manager.reset();
  EXPECT_TRUE(logged("TModelTextureManager.Destroy - Deleting unreleased texture \"b\"."));
  EXPECT_TRUE(fake.live.empty());
}

TEST_F(TextureTest, TextureUnits) {
  imageData* list = image(4, 4);
  const int32_t handle = build(list, false);
  // Building the texture recorded calls of its own, which would spoil the exact comparison below.
  fake.calls.clear();
  EXPECT_TRUE(manager->UnitSelect(0));
  // Only unit 0 is accepted. The calls for unit 1, for texel 1 of a one-texel texture and for an
  // unknown handle must all end before they reach the GL.
  EXPECT_FALSE(manager->UnitSelect(1));
  manager->TexCoordArrayEnable(1, nullptr, 8);
  manager->TexCoordArrayDisable(1);
  manager->TextureBind(1, modelTextureRef{handle, 0});
  manager->TextureBind(0, modelTextureRef{handle, 1});
  manager->TextureBind(0, modelTextureRef{handle + 1, 0});
  EXPECT_TRUE(fake.calls.empty());
  manager->TexCoordArrayEnable(0, nullptr, 8);
  manager->TexCoordArrayDisable(0);
  manager->TexturingSet(true);
  const std::string tex = std::to_string(GL_TEXTURE_2D), coords = std::to_string(GL_TEXTURE_COORD_ARRAY);
  // The order counts: texturing is switched on, then the coordinate array, then its pointer is
  // set, and disabling undoes the two switches in the same order.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"enable " + tex, "client on " + coords, "coords 2 8",
                                                  "disable " + tex, "client off " + coords, "enable " + tex}));
  ImageFree(list);
}

// The callback has no parameter for a size, so it reads the width here; set it before
// AssetsRecompile runs.
int32_t rebuildWidth = 0;
// Fills the record it is given with a flat colour, three rows high, whatever size the texture was
// first built with.
void rebuildSmaller(int32_t, imageData*& list) {
  list->width = rebuildWidth;
  list->height = 3;
  list->pixels.assign(size_t(rebuildWidth * 3), 0xFF123456);
  list->loaded = 1;
}
// Leaves the record as it came, which the manager must report as a failed rebuild.
void rebuildNothing(int32_t, imageData*&) {}

TEST_F(TextureTest, ReleaseAndRecompile) {
  folder.write("game/Bin/Room.bmp", BmpBuild(FixtureColors(300, 200), BmpOptions{}));
  const int32_t fromFile = manager->OpenTexture("Bin\\Room.bmp", false, false, true);
  const int32_t other = manager->AddReference(fromFile);
  ASSERT_GT(fromFile, 0);
  std::vector<upload> before;
  // Copies are needed because the release deletes the GL names, and the fake drops their uploads
  // with them.
  for (int t = 0; t < 4; ++t) before.push_back(fake.uploads.at(glNameOf(fromFile, t)));

  TModelTextureRebuild* smaller = manager->RebuildCallback(rebuildSmaller);
  // Asking again for the same function returns the same object, so textures can share one
  // callback.
  EXPECT_EQ(manager->RebuildCallback(rebuildSmaller), smaller);
  TModelTextureRebuild* nothing = manager->RebuildCallback(rebuildNothing);
  EXPECT_NE(nothing, smaller);
  imageData* made = image(6, 6, 32, "made");
  const int32_t rebuilt = build(made, true, false, false, smaller);
  imageData* lost = image(6, 6, 32, "lost");
  const int32_t failing = build(lost, false, false, false, nothing);

  manager->AssetsRelease();
  EXPECT_TRUE(fake.live.empty());
  // Handles outlive the release, but their texels bind name 0 until they are recompiled.
  EXPECT_EQ(glNameOf(fromFile, 0), 0u);

  rebuildWidth = 2;  // the rebuilt image is smaller than the texel rectangle
  const size_t gens = size_t(std::count(fake.calls.begin(), fake.calls.end(), "gen"));
  manager->AssetsRecompile();
  // Each texture once, though two handles name the first.
  // 300 x 200 in 4 texels, 6 x 6 with a border in 3 x 3 texels of 4 x 4.
  EXPECT_EQ(size_t(std::count(fake.calls.begin(), fake.calls.end(), "gen")) - gens, 4u + 9u);
  for (int t = 0; t < 4; ++t) {
    // Compared through the second handle, which shares the texture, so both must see the pixels
    // read from the file again.
    const upload& now = fake.uploads.at(glNameOf(other, t));
    EXPECT_EQ(now.bytes, before[size_t(t)].bytes) << t;
  }
  // The texel rectangles stay those of the 6 x 6 image. Texel 0 covers columns 0 to 1, which the
  // 2-wide rebuilt image still fills; texel 1 starts at column 2 and finds nothing.
  const upload& clamped = fake.uploads.at(glNameOf(rebuilt, 0));
  EXPECT_EQ(texelPixel(clamped, 1, 1), 0xFF123456u);
  EXPECT_EQ(texelPixel(clamped, 3, 1), 0xFF123456u);  // frame
  EXPECT_EQ(texelPixel(clamped, 1, 3), 0xFF123456u);  // frame below row 1 of 2
  // The second texel's columns lie past the rebuilt image: nothing to copy.
  const upload& outside = fake.uploads.at(glNameOf(rebuilt, 1));
  EXPECT_EQ(texelPixel(outside, 1, 1), 0u);
  // The bind before this one used a real name, so 0 shows that the failed texture was bound
  // without any GL texture.
  EXPECT_EQ(glNameOf(failing, 0), 0u);
  EXPECT_TRUE(logged("TModelTextureManager.AssetsRecompile - Unable to rebuild image \"lost\" for model."));
  ImageFree(made);
  ImageFree(lost);
}

class TextureCapTest : public TextureTest {
 protected:
  // The switch reaches the folder before SetUp, so the manager already sees it when it is created.
  TextureCapTest() : TextureTest({"-maxTextureDimension", "512"}) {}
};

TEST_F(TextureCapTest, SwitchCapsTexels) {
  // The switch value is stored less one, 512 as 511, yet texels may still be 512 wide: a width of
  // 2048 comes down to 512, while a height of 8 is untouched.
  EXPECT_EQ(manager->MaxDimensionCap(), 511);
  imageData* list = image(2048, 8);
  int32_t tw = 0, th = 0;
  manager->CalcSize(list, false, false, tw, th, "x");
  EXPECT_EQ(tw, 512);
  EXPECT_EQ(th, 8);
  ImageFree(list);
}

class TextureNoCapTest : public TextureTest {
 protected:
  TextureNoCapTest() : TextureTest({"-maxTextureDimension", "1"}) {}
};

TEST_F(TextureNoCapTest, OneMeansNoCap) {
  // Less one, the switch value 1 becomes 0, which stands for no cap, so 2048 passes unchanged.
  EXPECT_EQ(manager->MaxDimensionCap(), 0);
  imageData* list = image(2048, 8);
  int32_t tw = 0, th = 0;
  manager->CalcSize(list, false, false, tw, th, "x");
  EXPECT_EQ(tw, 2048);
  ImageFree(list);
}

}  // namespace
