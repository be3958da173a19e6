// fwkImage: pictures in memory, and the file formats they come from.
//
// An image is a list of imageData records: one record per picture, several
// for files that hold several (icon and cursor entries, animated-cursor
// frames, the icons of an executable). The list is owned through a variable
// that holds its head; every routine takes that variable by reference, and
// records are made only by ImageAdd and freed only by ImageFree.
//
// Pixels are 0xAARRGGBB, rows from the top row down, each row left to right.
// A file that opens but cannot be read turns the record in hand into the
// error picture (16 x 16, red frame and diagonals on white, error flag set),
// so callers test the flag and still have something to show; nothing here
// logs or returns a code.
//
// The dispatcher picks a reader or writer by the upper-cased extension of the
// file name (the text after the last "." that follows the last "\" or "/").
// The formats live in their own files: fwkImageBMP, fwkImageTGA, fwkImageICO
// (ICO, CUR, ANI), fwkImagePCX, fwkImagePE (icons of executables), and the
// GIF and JPEG readers in fwkImageGIF and fwkImageJPG.
//
// Every reader sizes its pixels through ImageAllocate, the one guard against
// sides and pixel counts that no real file of this program has: a side from
// 1 to 16384 and at most 2^26 pixels, computed in 64 bits. A file past it
// gives the error picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One picture, or one frame of a file that holds several.
struct imageData {
  std::string name;        // set by the owner; readers leave it empty
  std::string folder;      // with name, the key of a texture built from it
  uint8_t loaded = 0;      // 1 once a reader filled the record (error picture too)
  uint8_t error = 0;       // 1 when the record holds the error picture
  int32_t width = 0;       // pixels per row
  int32_t height = 0;      // rows
  uint8_t sourceBits = 32; // bits per pixel of the file the pixels came from
  uint8_t maskAlpha = 0;   // 1 when an icon's mask gave a record below 32 bits its alpha
  int32_t entryIndex = 1;  // 1-based number of this picture inside its file
  std::vector<uint32_t> pixels;  // width * height values 0xAARRGGBB, top row first
  uint32_t palette[256] = {};    // 0x00RRGGBB entries of a palette file
  imageData* next = nullptr;     // the pictures of one file, head first
  imageData* previous = nullptr; // the head has none
};

// The allocation guard shared by every reader (and by map images).
constexpr int32_t kImageMaxSide = 16384;
constexpr int64_t kImageMaxPixels = int64_t(1) << 26;

void ImageInit();
void ImageFinal();

// Whether the record's alpha means something: 32-bit records, and records
// whose alpha came from an icon's mask. The others leave alpha 0 (opaque).
bool ImageHasAlpha(const imageData* image);

// --- records and lists -----------------------------------------------------

// Appends a blank record (creating the head when the list is empty).
imageData* ImageAdd(imageData*& list);
// Links a blank record right after record and returns it; a reader that
// keeps its list's last record appends in constant time this way.
imageData* ImageAddAfter(imageData* record);
// Frees every record from the head on and empties the variable.
void ImageFree(imageData*& list);
// Copies the source head's name, folder, flags, size, source bits, pixels and
// palette into the destination head; links and entry index stay. Nothing
// happens unless both heads exist.
void ImageCopy(imageData*& destination, imageData*& source);
// Sets the record's size and gives it width * height zero pixels; false (and
// nothing changed) when a side is outside 1..kImageMaxSide or the pixel count
// passes kImageMaxPixels.
bool ImageAllocate(imageData* record, int64_t width, int64_t height);
// Turns the head into the error picture (loaded 1, error 1, 16 x 16); the
// other fields keep their values. The record form serves readers that hold a
// record other than the head.
void ImageSetError(imageData*& list);
void ImageSetErrorRecord(imageData* record);

// --- the dispatcher ----------------------------------------------------------

// The upper-cased extension with its ".", or "" when the name has none.
std::string ImageExtension(const std::string& fileName);
// Creates the head when the list is empty, then reads every entry.
void ImageOpen(const std::string& fileName, imageData*& list);
// first/last choose the entries of icon and cursor files (0 = every entry).
void ImageOpenByExtension(const std::string& fileName, imageData*& list, int32_t first,
                          int32_t last);
void ImageSave(const std::string& fileName, imageData*& list);
void ImageSaveByExtension(const std::string& fileName, imageData*& list);
// True for ".ANI", ".AVI", ".BMP", ".CUR", ".DLL", ".EXE", ".GIF", ".ICO",
// ".JPG", ".PCX" and ".TGA".
bool ImageIsSupported(const std::string& fileName);

// --- pixels ------------------------------------------------------------------

// Box-filtered resample of the head to width x height (sides below 1 count
// as 1). All four channels are averaged and every field but the size and the
// pixels is kept. A head with a side below 1 is left alone.
void ImageResize(imageData*& list, int32_t width, int32_t height);
// The first palette entry nearest to the colour (sum of absolute differences
// of red, green and blue); 0 for images of more than 8 source bits.
int32_t ImagePaletteNearest(const imageData* image, uint32_t color);
// How many times value divides by base while above 1 (0 for a base below 2).
int32_t ImageIntLog(int32_t base, int32_t value);
int32_t ImageIntPower(int32_t base, int32_t exponent);

// --- formats -----------------------------------------------------------------

void ImageOpenBMP(const std::string& fileName, imageData*& list);
void ImageSaveBMP(const std::string& fileName, imageData*& list);
void ImageOpenTGA(const std::string& fileName, imageData*& list);
void ImageSaveTGA(const std::string& fileName, imageData*& list);
// ICO and CUR files share one reader; the writer's extension picks the type.
void ImageOpenICO(const std::string& fileName, imageData*& list, int32_t first, int32_t last);
void ImageSaveICO(const std::string& fileName, imageData*& list);
// Every frame is read; the entry range is taken and not used.
void ImageOpenANI(const std::string& fileName, imageData*& list, int32_t first, int32_t last);
void ImageOpenPCX(const std::string& fileName, imageData*& list);
// The icons of a ".DLL" or ".EXE", read from its resource directory as data.
void ImageOpenLibrary(const std::string& fileName, imageData*& list);
// ".AVI" is recognised and neither read nor written.
void ImageOpenAVI(const std::string& fileName, imageData*& list);
void ImageSaveAVI(const std::string& fileName, imageData*& list);
// GIF and JPEG (fwkImageGIF, fwkImageJPG).
void ImageOpenGIF(const std::string& fileName, imageData*& list);
void ImageSaveGIF(const std::string& fileName, imageData*& list);
void ImageOpenJPG(const std::string& fileName, imageData*& list);
