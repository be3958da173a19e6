// fwkImageJPG: the baseline JPEG reader behind the image dispatcher.
//
// ImageOpenJPG is declared with the other formats in fwkImage.h; this header
// adds the module's start-up, the pieces of the decoder that tests check on
// their own, and the switch between its SSE2 and plain code.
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
// (natural order: row v, column u at block[v * 8 + u], each held to +-8191)
// at column x and row y, before the level shift of 128 and the hold to
// 0..255. The decoder computes every sample of a block the same way.
int32_t ImageJPGInverseDCT(const int64_t block[64], int32_t x, int32_t y);

// The pixel 0x00RRGGBB of samples Y, Cb and Cr (each held to 0..255), as the
// decoder converts it.
uint32_t ImageJPGColour(int32_t luma, int32_t cb, int32_t cr);

// Chooses the plain C++ code over the SSE2 code (both give the same pixels);
// returns whether the choice is available: the plain code always is, SSE2
// only where the machine has it.
bool ImageJPGUsePlainCode(bool plain);
