// fwkImageJPG: the baseline JPEG reader behind the image dispatcher.
//
// ImageOpenJPG is declared with the other formats in fwkImage.h; this header
// adds the module's start-up and the two pieces of the decoder that tests
// check on their own.
#pragma once

#include <cstdint>

#include "fwkImage.h"

// Logs the module's version banner.
void ImageJPGInit();
void ImageJPGFinal();

// The signed value of an s-bit magnitude b as the entropy data stores it:
// b - (2^s - 1) when b < 2^(s - 1), else b. s of 0 or above 15 gives 0.
int32_t ImageJPGExtend(int32_t s, int32_t b);

// One sample of the inverse DCT of a block of 64 dequantised coefficients
// (natural order: row v, column u at block[v * 8 + u]) at column x and row y,
// before the level shift of 128, rounded to the nearest integer. The decoder
// computes every sample of a block the same way.
int32_t ImageJPGInverseDCT(const int64_t block[64], int32_t x, int32_t y);
