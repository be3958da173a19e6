// fwkImageGIF: the GIF reader and writer behind the image dispatcher.
//
// ImageOpenGIF and ImageSaveGIF are declared with the other formats in
// fwkImage.h; this header adds the module's start-up and the code packer that
// the writer uses, so that tests can pin its bit layout.
#pragma once

#include <cstdint>

#include "fwkImage.h"
#include "fwkUtilities.h"

// Logs the module's version banner.
void ImageGIFInit();
void ImageGIFFinal();

// Packs a code of the given bit width into the buffer, least significant bit
// first. bytePosition is the byte being filled and bitPosition the bits already
// in it (0..7); a new zero byte is started whenever eight bits are full, so the
// buffer always holds bytePosition + 1 bytes.
void ImageGIFWriteCode(uint32_t code, int32_t width, utilArrayByte& buffer, int32_t& bitPosition,
                       int32_t& bytePosition);
