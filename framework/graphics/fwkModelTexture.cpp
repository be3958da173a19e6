// fwkModelTexture: the texture manager; see fwkModelTexture.h.
#include "fwkModelTexture.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "fwkDataFile.h"
#include "fwkGL.h"
#include "fwkGraphics.h"
#include "fwkLog.h"
#include "fwkUtilities.h"

namespace {

// Starts the log messages this class writes, so each message only adds the method and the detail.
const std::string kManager = "TModelTextureManager.";
// Texel sides are powers of two from 4 up, so even a row of three-byte pixels is a multiple of
// four bytes long (4 x 3 = 12), as GL's default unpack alignment expects.
constexpr int32_t kSmallestTexel = 4;
// Side used for both directions when the probe in CalcSize ends without an accepted size.
constexpr int32_t kFallbackTexel = 64;

// The smallest power of two above n (2 to the number of binary digits of n).
int64_t powerAbove(int64_t n) {
  // Strictly above: 64 gives 128, 63 gives 64 and 0 gives 1. CalcSize relies on this when it
  // halves the result or lowers the cap by one.
  int64_t power = 1;
  while (power <= n) power <<= 1;
  return power;
}

// Reads an image file into the list for the manager's own use. The file is
// preloaded under a name private to this call, so the memory file freed
// afterwards is always the one made here, never one that another module
// loaded. Executables are read from disk by their own reader.
void loadImageFile(const std::string& fileName, imageData*& list) {
  // Counts up on every preload, so two loads of the same file get different memory names.
  static uint32_t preloadCounter = 0;
  const std::string extension = ImageExtension(fileName);
  if (extension == ".DLL" || extension == ".EXE") {
    ImageOpen(fileName, list);
    return;
  }
  dataFileId file = DataFileOpen(fileName);
  if (!file) {
    // A failed read still leaves a list with one image in it, unless the caller already passed
    // one; callers tell failure from the image's state, not from a null list.
    if (!list) ImageAdd(list);
    return;
  }
  // A negative size counts as zero, since the cast to size_t would otherwise turn it into a huge
  // allocation.
  utilArrayByte bytes(static_cast<size_t>(std::max(DataFileGetSize(file), 0)));
  bool ok = DataFileReadExact(file, bytes.data(), static_cast<int32_t>(bytes.size()));
  // Closed before the result is looked at, so the failure path does not leave the file open.
  DataFileClose(file);
  if (!ok) {
    if (!list) ImageAdd(list);
    return;
  }
  // The original name stays at the end, so the memory name keeps the file's extension.
  const std::string memoryName = "TexturePreload" + std::to_string(++preloadCounter) + "\\" + fileName;
  DataFileMemoryAdd(memoryName, std::move(bytes));
  ImageOpen(memoryName, list);
  // Only after ImageOpen has read the image out of the memory file.
  DataFileMemoryFree(memoryName);
}

// Tells whether a reloaded image can be cut into texels. The pixel count must match the sides
// exactly, because TexelCopy computes its offsets from them; the product is taken in 64 bits so
// that large sides do not overflow.
bool imageUsable(const imageData* image) {
  return image && image->loaded && !image->error && image->width > 0 && image->height > 0 &&
         image->pixels.size() == size_t(int64_t(image->width) * image->height);
}

}  // namespace

// Takes the size cap from the command line, with 0 (no cap) as default. This works here because no
// texture exists yet.
TModelTextureManager::TModelTextureManager() { SetMaxDimension(0); }

// Handles go first, so each leftover texture is logged once here and not again by DeleteTexture
// for every open handle. Textures are deleted from the last to the first, which leaves the
// remaining indices unchanged. The rebuild nodes go last because textures hold plain pointers to
// them. GL names still held are deleted on the way, so their context must still be current.
TModelTextureManager::~TModelTextureManager() {
  handles_.clear();
  for (int32_t i = static_cast<int32_t>(textures_.size()) - 1; i >= 0; --i) {
    LogError(kManager + "Destroy - Deleting unreleased texture " + UtilQuoted(textures_[size_t(i)].name) + ".");
    DeleteTexture(i);
  }
  rebuilds_.clear();
}

// Fetching the error also clears it, so each Check placed right after a GL call reports that call
// and not an earlier one.
void TModelTextureManager::Check(const std::string& context) const {
  GraphicsLogError(GLTable().GetError(), context);
}

// --- handles and names -------------------------------------------------------

int32_t TModelTextureManager::IndexOfHandle(int32_t handle) const {
  // Bisection needs handles_ sorted by handle. HandleNew keeps it so by appending ever larger
  // numbers, and erasing entries does not disturb the order. The result is a position in handles_,
  // not a texture index; TextureOf makes that second step.
  if (handle <= 0) return -1;
  auto it = std::lower_bound(handles_.begin(), handles_.end(), handle,
                             [](const handleEntry& e, int32_t h) { return e.handle < h; });
  return it != handles_.end() && it->handle == handle ? static_cast<int32_t>(it - handles_.begin()) : -1;
}

int32_t TModelTextureManager::TextureOf(int32_t handle) const {
  int32_t at = IndexOfHandle(handle);
  return at < 0 ? -1 : handles_[size_t(at)].index;
}

int32_t TModelTextureManager::FindByName(const std::string& name) const {
  // With reuse off no name ever matches, so each open or build makes its own texture.
  if (!reuseByName_) return -1;
  const std::string upper = UtilUpperCase(name);
  for (size_t i = 0; i < textures_.size(); ++i)
    if (UtilUpperCase(textures_[i].name) == upper) return static_cast<int32_t>(i);
  return -1;
}

// Counts one reference for each handle given out; CloseTexture takes one away. The index must be
// valid, as it is not checked here.
int32_t TModelTextureManager::HandleNew(int32_t index) {
  ++textures_[size_t(index)].referenceCount;
  const int32_t handle = nextHandle_++;
  handles_.push_back({handle, index});
  return handle;
}

// Appends the record without texels and returns its first handle. The new record is the last one
// in textures_, which is how BuildTexture finds its index. Sizes come from the image as it is now,
// after any resizing.
int32_t TModelTextureManager::TextureNew(const std::string& name, const imageData* image,
                                         int32_t texelWidth, int32_t texelHeight, bool filter,
                                         bool wrap, bool border, TModelTextureRebuild* rebuild) {
  TModelTexture texture;
  texture.name = name;
  texture.imageWidth = image->width;
  texture.imageHeight = image->height;
  // Icons below 32 bits carry the alpha of their mask: it reaches the
  // texture as a 32-bit record's does.
  texture.sourceBits = ImageHasAlpha(image) ? 32 : image->sourceBits;
  texture.texelWidth = texelWidth;
  texture.texelHeight = texelHeight;
  texture.filter = filter;
  texture.wrap = wrap;
  texture.border = border;
  texture.rebuild = rebuild;
  textures_.push_back(std::move(texture));
  return HandleNew(static_cast<int32_t>(textures_.size()) - 1);
}

// Gives a second, independent handle to the same texture, which must be closed on its own. An
// unknown handle gives 0.
int32_t TModelTextureManager::AddReference(int32_t handle) {
  int32_t index = TextureOf(handle);
  return index < 0 ? 0 : HandleNew(index);
}

void TModelTextureManager::CloseTexture(int32_t& handle) {
  // Looked up before the caller's variable is cleared. An unknown or already closed handle is
  // ignored without a message.
  int32_t at = IndexOfHandle(handle);
  handle = 0;
  if (at < 0) return;
  // Copied out before the erase, which removes the entry it is read from.
  const int32_t index = handles_[size_t(at)].index;
  // The entry goes before DeleteTexture runs, which would otherwise report it as an unreleased
  // reference.
  handles_.erase(handles_.begin() + at);
  TModelTexture& texture = textures_[size_t(index)];
  --texture.referenceCount;
  if (texture.referenceCount < 0)
    LogError(kManager + "CloseTexture - Negative ref count on texture " + UtilQuoted(texture.name) + ".");
  if (texture.referenceCount < 1) DeleteTexture(index);
}

// Removes a texture by index, whatever its reference count. Handles that still name it are logged
// and dropped, so they become unknown rather than pointing at another texture.
void TModelTextureManager::DeleteTexture(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(textures_.size())) {
    LogError(kManager + "DeleteTexture - Attempting to delete invalid texture IDX " + std::to_string(index));
    return;
  }
  TModelTexture& texture = textures_[size_t(index)];
  // Runs backwards so that an erase shifts only entries already visited.
  for (size_t i = handles_.size(); i-- > 0;) {
    if (handles_[i].index == index) {
      LogError(kManager + "DeleteTexture - Deleted texture " + UtilQuoted(texture.name) +
               " before releasing all references to it.");
      handles_.erase(handles_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // Erasing the record moves all later ones down by one. With textures 0, 1 and 2, deleting 1
  // turns a handle's index 2 into 1. Handles therefore stay valid across a deletion, while a
  // texture index kept elsewhere may not.
  for (handleEntry& entry : handles_)
    if (entry.index > index) --entry.index;
  for (modelTexel& texel : texture.texels)
    if (texel.glName) GLTable().DeleteTextures(1, &texel.glName);
  textures_.erase(textures_.begin() + index);
}

// --- queries -------------------------------------------------------------------

std::string TModelTextureManager::GetName(int32_t handle) const {
  int32_t index = TextureOf(handle);
  return index < 0 ? "" : textures_[size_t(index)].name;
}

// Reports the size recorded when the texture was built, which is the resized size if the image was
// fitted to the texel size. An unknown handle gives 0 by 0.
void TModelTextureManager::GetSize(int32_t handle, int32_t& width, int32_t& height) const {
  int32_t index = TextureOf(handle);
  width = index < 0 ? 0 : textures_[size_t(index)].imageWidth;
  height = index < 0 ? 0 : textures_[size_t(index)].imageHeight;
}

int32_t TModelTextureManager::TexelCount(int32_t handle) const {
  int32_t index = TextureOf(handle);
  return index < 0 ? 0 : static_cast<int32_t>(textures_[size_t(index)].texels.size());
}

// Returns copies in texel order, row by row from the first, so a position in the list is also the
// texel number used in modelTextureRef. An unknown handle gives an empty list.
TModelTexelDimensionList TModelTextureManager::TexelDimensions(int32_t handle) const {
  TModelTexelDimensionList list;
  int32_t index = TextureOf(handle);
  if (index < 0) return list;
  for (const modelTexel& t : textures_[size_t(index)].texels)
    list.push_back({t.firstColumn, t.lastColumn, t.firstRow, t.lastRow, t.width, t.height});
  return list;
}

// Checks handle and texel number together; TextureBind depends on it before it indexes the
// records.
bool TModelTextureManager::TexelValid(int32_t handle, int32_t texel) const {
  int32_t index = TextureOf(handle);
  return index >= 0 && texel >= 0 && texel < static_cast<int32_t>(textures_[size_t(index)].texels.size());
}

bool TModelTextureManager::GetBorder(int32_t handle) const {
  int32_t index = TextureOf(handle);
  return index >= 0 && textures_[size_t(index)].border != 0;
}

void TModelTextureManager::SetMaxDimension(int32_t defaultValue) {
  // Existing texels were cut under the old cap, so the cap is fixed once a texture exists.
  if (!textures_.empty()) {
    LogError(kManager +
             "SetMaxDimension - Max texture dimension can't be changed after textures have been created.");
    return;
  }
  int32_t value = UtilParamInteger("-maxTextureDimension", defaultValue);
  // Stored one lower because CalcSize takes the power of two strictly above the cap: 256 is kept
  // as 255, which leads to 256, while 256 itself would lead to 512. Zero or a negative value means
  // no cap.
  sizeCap_ = value > 0 ? value - 1 : value;
}

// Returns the same node for the same procedure. The manager owns the node, which lives until the
// manager is destroyed, so textures can store the bare pointer.
TModelTextureRebuild* TModelTextureManager::RebuildCallback(modelTextureRebuildProc procedure) {
  for (const auto& node : rebuilds_)
    if (node->Procedure() == procedure) return node.get();
  rebuilds_.push_back(std::make_unique<TModelTextureRebuild>(procedure));
  return rebuilds_.back().get();
}

// --- building ------------------------------------------------------------------

int32_t TModelTextureManager::OpenTexture(const std::string& fileName, bool filter, bool wrap,
                                          bool border) {
  // A file already open is not read again. The existing texture keeps the filter, wrap and border
  // it was first made with; the arguments of this call are not applied to it.
  int32_t existing = FindByName(fileName);
  if (existing >= 0) return HandleNew(existing);
  imageData* image = nullptr;
  loadImageFile(fileName, image);
  if (!image || !image->loaded || image->error) {
    ImageFree(image);
    LogError(kManager + "OpenTexture - Unable to open texture image " + UtilQuoted(fileName) +
             ".  No texture created.");
    return 0;
  }
  const size_t separator = fileName.find_last_of("\\/");
  // BuildTexture joins folder and name into the texture's name, and AssetsRecompile later uses
  // that name as the file to read. "art\skin.bmp" splits into "art\" and "skin.bmp". Setting both
  // here also replaces whatever the loader derived from the private memory name.
  image->folder = separator == std::string::npos ? "" : fileName.substr(0, separator + 1);
  image->name = separator == std::string::npos ? fileName : fileName.substr(separator + 1);
  int32_t handle = BuildTexture(image, filter, nullptr, wrap, border);
  // The GL holds its own copy of the pixels by now, so the image is freed whether or not the build
  // succeeded.
  ImageFree(image);
  return handle;
}

// May replace the caller's image with a smaller one. An image that already fits both sides is left
// as it is and not enlarged.
void TModelTextureManager::FitToTexelSize(imageData*& image, int32_t texelWidth, int32_t texelHeight) {
  // 64-bit sides keep the products below from overflowing.
  const int64_t w = image->width, h = image->height;
  if (w <= texelWidth && h <= texelHeight) return;
  // Keeps the proportions: the side with the smaller quotient is fitted.
  const int64_t qx = texelWidth / w, qy = texelHeight / h;
  if (qx < qy)
    ImageResize(image, texelWidth, static_cast<int32_t>(h * texelWidth / w));
  else
    ImageResize(image, static_cast<int32_t>(w * texelHeight / h), texelHeight);
}

// Checks the image, settles the texel size, records the texture, then cuts the image row by row
// and uploads each piece. With a border the image keeps its size and spreads over as many texels
// as it needs. Without one it is first fitted, which changes the caller's image.
int32_t TModelTextureManager::BuildTexture(imageData*& image, bool filter,
                                           TModelTextureRebuild* rebuild, bool wrap, bool border) {
  if (!image) {
    LogError(kManager + "BuildTexture - NULL texture image data passed.  No texture created.");
    return 0;
  }
  const std::string name = UtilPathAddSlash(image->folder) + image->name;
  // Same sharing as in OpenTexture, but by the image's folder and name; the pixels passed in are
  // then not used.
  int32_t existing = FindByName(name);
  if (existing >= 0) return HandleNew(existing);
  if (image->width <= 0 || image->height <= 0 ||
      image->pixels.size() != size_t(int64_t(image->width) * image->height)) {
    LogError(kManager + "BuildTexture - Invalid image dimensions " + std::to_string(image->width) + "x" +
             std::to_string(image->height) + " for texture " + UtilQuoted(name) + ".  No texture created.");
    return 0;
  }
  // A framed texel holds copied edge pixels and perhaps cleared padding, so repeating it would
  // show those instead of a continuing image.
  if (border) wrap = false;
  int32_t texelWidth = 0, texelHeight = 0;
  CalcSize(image, filter, wrap, texelWidth, texelHeight, name);
  // Must come before TextureNew and before width and height are read, since both take the size of
  // the fitted image.
  if (!border) FitToTexelSize(image, texelWidth, texelHeight);

  const int32_t handle =
      TextureNew(name, image, texelWidth, texelHeight, filter, wrap, border, rebuild);
  const int32_t index = static_cast<int32_t>(textures_.size()) - 1;
  // Pixels the frame takes from each direction, one per side. A texel 64 wide then covers 62 image
  // columns.
  const int32_t b = border ? 2 : 0;
  const int32_t width = image->width, height = image->height;
  std::vector<uint32_t> buffer;
  for (int32_t row = 0; row < height;) {
    // Texels at the lower and right edges shrink while half the size would still exceed what is
    // left. With a side of 64, no border and 20 rows left, 32 is above 20 but 16 is not, so the
    // texel is 32 high.
    int32_t th = texelHeight;
    while (th > kSmallestTexel && th / 2 - b > height - row) th /= 2;
    for (int32_t col = 0; col < width;) {
      int32_t tw = texelWidth;
      while (tw > kSmallestTexel && tw / 2 - b > width - col) tw /= 2;
      modelTexel texel;
      texel.firstColumn = col;
      // Inclusive and cut off at the image edge. An image 100 wide with a border and texels of 64
      // gives columns 0 to 61 and 62 to 99.
      texel.lastColumn = std::min(col + tw - b - 1, width - 1);
      texel.firstRow = row;
      texel.lastRow = std::min(row + th - b - 1, height - 1);
      texel.width = tw;
      texel.height = th;
      // The texel must be recorded first, since TexelSet finds its GL name through the record.
      const int32_t t = TexelAdd(index, texel);
      TexelCopy(image, col, row, tw, th, b, buffer);
      TexelSet(index, t, th, tw, buffer);
      // Counted in the first row only; each row is split into the same columns.
      if (row == 0) ++textures_[size_t(index)].texelsAcross;
      // Advances by the pixels covered, not by the texel size. The smallest texel with a border
      // still advances by 2, so the loop ends.
      col += tw - b;
    }
    ++textures_[size_t(index)].texelsDown;
    row += th - b;
  }
  return handle;
}

void TModelTextureManager::CalcSize(const imageData* image, bool filter, bool wrap,
                                    int32_t& texelWidth, int32_t& texelHeight, const std::string& name) {
  // Largest power of two not above the side, at least 4: 100 gives 128 and is halved to 64. With a
  // cap stored as 255, a side of 1000 gives 256 and is not halved, because the image is larger
  // than that.
  auto side = [this](int64_t imageSide) {
    int64_t n = imageSide;
    if (sizeCap_ > 0 && sizeCap_ < n) n = sizeCap_;
    int64_t w = powerAbove(n);
    if (imageSide < w) w /= 2;
    return static_cast<int32_t>(std::clamp<int64_t>(w, kSmallestTexel, int64_t(1) << 30));
  };
  int32_t w = side(image->width), h = side(image->height);
  // Nothing smaller could be tried, so no probe is made.
  if (w == kSmallestTexel && h == kSmallestTexel) {
    texelWidth = w;
    texelHeight = h;
    return;
  }
  const glTable& gl = GLTable();
  const std::string context = kManager + "CalcSize - " + name;
  // Discards an error left by earlier calls, which the first Check would otherwise blame on
  // glGenTextures.
  gl.GetError();
  GLuint probe = 0;
  gl.GenTextures(1, &probe);
  Check(context + ": glGenTextures()");
  gl.BindTexture(GL_TEXTURE_2D, probe);
  Check(context + ": glBindTexture(GL_TEXTURE_2D, " + std::to_string(probe) + ")");
  const GLint filterMode = filter ? GL_LINEAR : GL_NEAREST;
  const GLint wrapMode = wrap ? GL_REPEAT : GL_CLAMP;
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filterMode);
  Check(context + ": glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER)");
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filterMode);
  Check(context + ": glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER)");
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapMode);
  Check(context + ": glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S)");
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapMode);
  Check(context + ": glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T)");
  const GLenum format = ImageHasAlpha(image) ? GL_RGBA : GL_RGB;
  const int32_t startHeight = h;
  bool found = false;
  // Starting at 1024 by 512, refused sizes go on to 1024 by 256 and so down to 1024 by 4, then to
  // 512 by 512. The loop stops at 4 by 4 without trying it.
  while (w > kSmallestTexel || h > kSmallestTexel) {
    // A null pointer asks for storage without uploading pixels, so only the size and format are
    // tested.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, format, GL_UNSIGNED_BYTE, nullptr);
    const GLenum error = gl.GetError();
    if (error == GL_NO_ERROR) {
      found = true;
      break;
    }
    if (error == GL_INVALID_VALUE) {
      // Every height from the largest down for each width.
      h /= 2;
      if (h < kSmallestTexel) {
        w /= 2;
        if (w >= kSmallestTexel) h = startHeight;
      }
    } else {
      GraphicsLogError(error, context + ": glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, " + std::to_string(w) +
                                  ", " + std::to_string(h) + ", 0, " + std::to_string(format) +
                                  ", GL_UNSIGNED_BYTE, byteData)");
      // A smaller size would not cure another kind of error, so this ends the loop and leads to
      // the fallback size.
      w = h = kSmallestTexel;
    }
  }
  // Deleting the bound probe resets the binding to 0, so a texture bound before CalcSize is no
  // longer bound afterwards.
  gl.DeleteTextures(1, &probe);
  if (found) {
    Check(kManager + "CalcSize - glDeleteTexture - proxy created");
    texelWidth = w;
    texelHeight = h;
  } else {
    Check(kManager + "CalcSize - glDeleteTexture - proxy not created");
    texelWidth = texelHeight = kFallbackTexel;
  }
}

// Appends the texel and gives it a fresh GL name. The name has no image until TexelSet uploads
// one.
int32_t TModelTextureManager::TexelAdd(int32_t index, const modelTexel& texel) {
  TModelTexture& texture = textures_[size_t(index)];
  texture.texels.push_back(texel);
  GLuint name = 0;
  GLTable().GenTextures(1, &name);
  Check(kManager + "TexelAdd - glGenTextures()");
  texture.texels.back().glName = name;
  return static_cast<int32_t>(texture.texels.size()) - 1;
}

void TModelTextureManager::TexelCopy(const imageData* image, int32_t firstColumn, int32_t firstRow,
                                     int32_t texelWidth, int32_t texelHeight, int32_t border,
                                     std::vector<uint32_t>& buffer) const {
  // Example with a border: a texel 8 wide and 4 image columns left give m = min(6, 4) = 4. The
  // pixels land in columns 1 to 4, the frame in 0 and 5, and columns 6 and 7 stay clear.
  const int64_t tw = texelWidth, th = texelHeight;
  // The buffer comes back texel after texel: what the image does not cover
  // is cleared, the rest is copied over without being cleared first.
  buffer.resize(static_cast<size_t>(tw * th));
  uint32_t* out = buffer.data();
  // The rectangle is clamped to the image in hand, which a rebuild may have
  // made smaller than the one the texel was cut from, and to the buffer.
  const int64_t m = std::clamp<int64_t>(std::min<int64_t>(tw - border, int64_t(image->width) - firstColumn), 0, tw);
  const int64_t rows = std::clamp<int64_t>(std::min<int64_t>(th - border, int64_t(image->height) - firstRow), 0, th);
  // When the image no longer reaches this texel, the whole texel becomes zero, which is
  // transparent where alpha is uploaded.
  if (m == 0 || rows == 0 || firstColumn < 0 || firstRow < 0) {
    std::fill_n(out, size_t(tw * th), 0u);
    return;
  }
  // 1 with a border and 0 without, so the fills for the frame row and column write nothing in the
  // plain case.
  const int64_t off = border / 2;
  std::fill_n(out, size_t(off * tw), 0u);
  for (int64_t y = 0; y < rows; ++y) {
    const uint32_t* in = &image->pixels[size_t((firstRow + y) * image->width + firstColumn)];
    uint32_t* line = out + (y + off) * tw;
    std::fill_n(line, size_t(off), 0u);
    std::copy_n(in, m, line + off);
    std::fill_n(line + off + m, size_t(tw - off - m), 0u);
  }
  std::fill_n(out + (rows + off) * tw, size_t((th - rows - off) * tw), 0u);
  if (!border) return;
  // With a border m is at most tw - 2 and rows at most th - 2, so the frame at m + 1 and rows + 1
  // stays inside the buffer.
  auto px = [&](int64_t x, int64_t y) -> uint32_t& { return buffer[size_t(y * tw + x)]; };
  for (int64_t x = 1; x <= m; ++x) {
    px(x, 0) = px(x, 1);
    px(x, rows + 1) = px(x, rows);
  }
  for (int64_t y = 1; y <= rows; ++y) {
    px(0, y) = px(1, y);
    px(m + 1, y) = px(m, y);
  }
  // The corners copy from the top and bottom frame rows, so they must come after the first loop
  // has filled those.
  px(0, 0) = px(1, 0);
  px(m + 1, 0) = px(m, 0);
  px(0, rows + 1) = px(1, rows + 1);
  px(m + 1, rows + 1) = px(m, rows + 1);
}

// Converts the pixels to bytes and uploads them to the texel's GL name, setting filter and wrap as
// recorded in the texture. Note that height comes before width. A bad index or too few pixels
// returns without a message. The texel stays bound afterwards.
void TModelTextureManager::TexelSet(int32_t index, int32_t texel, int32_t height, int32_t width,
                                    const std::vector<uint32_t>& pixels) {
  if (index < 0 || index >= static_cast<int32_t>(textures_.size())) return;
  const TModelTexture& texture = textures_[size_t(index)];
  if (texel < 0 || texel >= static_cast<int32_t>(texture.texels.size())) return;
  const size_t count = size_t(int64_t(width) * height);
  if (pixels.size() < count) return;
  const glTable& gl = GLTable();
  const std::string context = kManager + "TexelSet - ";
  gl.GetError();
  const bool alpha = texture.sourceBits == 32;
  const size_t channels = alpha ? 4 : 3;
  // Written whole, so not cleared first; one loop per layout, so that the
  // compiler can vectorise each.
  std::unique_ptr<uint8_t[]> bytes = std::make_unique_for_overwrite<uint8_t[]>(count * channels);
  uint8_t* out = bytes.get();
  const uint32_t* in = pixels.data();
  if (alpha && std::endian::native == std::endian::little) {
    // 0xAARRGGBB to the bytes R, G, B, A: red and blue change places.
    for (size_t i = 0; i < count; ++i) {
      const uint32_t p = in[i];
      // Alpha and green stay in place. 0x80FF4020 becomes 0x802040FF, which lies in memory as FF
      // 40 20 80 on a little-endian machine.
      const uint32_t rgba = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
      std::memcpy(out + i * 4, &rgba, 4);
    }
  } else if (alpha) {
    // Shifts pick the channels by value, so this gives the same byte order whatever the machine's
    // own.
    for (size_t i = 0; i < count; ++i) {
      const uint32_t p = in[i];
      out[i * 4] = static_cast<uint8_t>(p >> 16);
      out[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
      out[i * 4 + 2] = static_cast<uint8_t>(p);
      out[i * 4 + 3] = static_cast<uint8_t>(p >> 24);
    }
  } else {
    // Without alpha the top byte is dropped and the bytes are R, G, B.
    for (size_t i = 0; i < count; ++i) {
      const uint32_t p = in[i];
      out[i * 3] = static_cast<uint8_t>(p >> 16);
      out[i * 3 + 1] = static_cast<uint8_t>(p >> 8);
      out[i * 3 + 2] = static_cast<uint8_t>(p);
    }
  }
  const GLuint name = texture.texels[size_t(texel)].glName;
  gl.BindTexture(GL_TEXTURE_2D, name);
  Check(context + "glBindTexture(GL_TEXTURE_2D, " + std::to_string(name) + ")");
  const GLint filterMode = texture.filter ? GL_LINEAR : GL_NEAREST;
  const GLint wrapMode = texture.wrap ? GL_REPEAT : GL_CLAMP;
  // Only level 0 is uploaded, so the minifying filter must be set to one without mipmaps; with
  // GL's default the texture would be incomplete.
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filterMode);
  Check(context + "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER)");
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filterMode);
  Check(context + "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER)");
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapMode);
  Check(context + "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S)");
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapMode);
  Check(context + "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T)");
  const GLenum format = alpha ? GL_RGBA : GL_RGB;
  gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format,
                GL_UNSIGNED_BYTE, bytes.get());
  Check(context + "glTexImage2D(GL_TEXTURE_2D, 0, " + std::to_string(format) + ", " + std::to_string(width) +
        ", " + std::to_string(height) + ", 0, " + std::to_string(format) + ", GL_UNSIGNED_BYTE, byteData)");
}

// --- texture units -------------------------------------------------------------

void TModelTextureManager::TexturingSet(bool on) {
  if (on) GLTable().Enable(GL_TEXTURE_2D);
  else GLTable().Disable(GL_TEXTURE_2D);
}

// Selects two floats per vertex, with the stride in bytes. GL keeps the pointer and reads through
// it when drawing, so the data must still be there then. Units other than 0 are ignored.
void TModelTextureManager::TexCoordArrayEnable(int32_t unit, const void* pointer, int32_t stride) {
  if (!UnitSelect(unit)) return;
  const glTable& gl = GLTable();
  gl.Enable(GL_TEXTURE_2D);
  gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
  gl.TexCoordPointer(2, GL_FLOAT, stride, pointer);
}

// Turns texturing off together with the array, undoing both switches of TexCoordArrayEnable.
void TModelTextureManager::TexCoordArrayDisable(int32_t unit) {
  if (!UnitSelect(unit)) return;
  GLTable().Disable(GL_TEXTURE_2D);
  GLTable().DisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void TModelTextureManager::TextureBind(int32_t unit, const modelTextureRef& ref) {
  // An invalid reference, such as the default (-1, -1), leaves the current binding as it is. Past
  // this test TextureOf cannot return -1.
  if (!UnitSelect(unit) || !TexelValid(ref.handle, ref.texel)) return;
  const TModelTexture& texture = textures_[size_t(TextureOf(ref.handle))];
  GLTable().BindTexture(GL_TEXTURE_2D, texture.texels[size_t(ref.texel)].glName);
}

// --- change of context -----------------------------------------------------------

void TModelTextureManager::AssetsRelease() {
  // Must run while the old context is current, since glDeleteTextures acts on the current one.
  for (TModelTexture& texture : textures_)
    for (modelTexel& texel : texture.texels)
      if (texel.glName) {
        GLTable().DeleteTextures(1, &texel.glName);
        // Zero marks the texel as released: AssetsRecompile looks for it, and a later release or
        // delete skips it.
        texel.glName = 0;
      }
}

void TModelTextureManager::AssetsRecompile() {
  // Walks the handles, not the textures, because a rebuild procedure is called with a handle.
  for (size_t at = 0; at < handles_.size(); ++at) {
    const int32_t handle = handles_[at].handle;
    const int32_t index = handles_[at].index;
    // Each released texture once, through the first handle that names it.
    if (textures_[size_t(index)].texels.empty() || textures_[size_t(index)].texels[0].glName != 0)
      continue;
    imageData* image = nullptr;
    // Both ways of filling the image expect a list that already has a blank head.
    ImageAdd(image);
    TModelTextureRebuild* rebuild = textures_[size_t(index)].rebuild;
    if (rebuild) rebuild->Invoke(handle, image);
    else loadImageFile(textures_[size_t(index)].name, image);
    if (!imageUsable(image)) {
      LogError(kManager + "AssetsRecompile - Unable to rebuild image " + UtilQuoted(textures_[size_t(index)].name) +
               " for model.");
      ImageFree(image);
      // The GL names stay 0, so a later call tries this texture again.
      continue;
    }
    // Fetched by index only after the rebuild procedure has run, so a reference taken earlier
    // cannot be left dangling if the procedure adds textures.
    const TModelTexture& texture = textures_[size_t(index)];
    // Uses the recorded texel size rather than calling CalcSize again, because the stored
    // rectangles were cut for that size.
    if (!texture.border) FitToTexelSize(image, texture.texelWidth, texture.texelHeight);
    const int32_t b = texture.border ? 2 : 0;
    std::vector<uint32_t> buffer;
    for (size_t t = 0; t < textures_[size_t(index)].texels.size(); ++t) {
      modelTexel& texel = textures_[size_t(index)].texels[t];
      GLuint name = 0;
      GLTable().GenTextures(1, &name);
      Check(kManager + "AssetsRecompile - glGenTextures()");
      texel.glName = name;
      TexelCopy(image, texel.firstColumn, texel.firstRow, texel.width, texel.height, b, buffer);
      TexelSet(index, static_cast<int32_t>(t), texel.height, texel.width, buffer);
    }
    ImageFree(image);
  }
}

// --- the process-wide instance ------------------------------------------------------

namespace {

// Freed only by ModelTextureManagerFree: it is not a static object, so no destructor of it
// runs at exit after the managers it calls are gone.
TModelTextureManager* textureManager = nullptr;

}  // namespace

// Gives nullptr before the manager is created and from the start of its destruction, so callers
// must test for it.
TModelTextureManager* ModelTextureManagerGet() { return textureManager; }

void ModelTextureManagerCreate() {
  // A second call keeps the existing manager and its textures.
  if (!textureManager) textureManager = new TModelTextureManager();
}

void ModelTextureManagerFree() {
  // The getter answers nullptr while the manager is being destroyed.
  TModelTextureManager* old = textureManager;
  textureManager = nullptr;
  delete old;
}
