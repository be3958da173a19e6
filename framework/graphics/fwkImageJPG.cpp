// fwkImageJPG: decodes baseline JPEG files (sequential Huffman coding, 8-bit
// samples, three components) into an image record.
//
// The whole file is read into memory and walked marker by marker. Frame
// header, Huffman tables, quantisation tables and the restart interval are
// kept for the one call; the scan then decodes MCU after MCU: components 1, 2
// and 3 in this order, each with its h x v blocks, every block entropy-decoded,
// dequantised, placed through the zig-zag order and inverse-transformed into
// the component's MCU plane of 8-bit samples (held to 0..255). The planes then
// give the pixels: a component sampled at half the MCU's resolution in a
// direction has each of its samples repeated twice there, and the fixed
// YCbCr conversion is rounded half to even and clamped; pixels right of or
// below the image are dropped.
//
// Entropy decoding keeps its bit buffer in locals while a block is decoded
// and refills it eight bytes at a time where no 0xFF is among them; one
// look-up of the next ten bits gives the code's length and symbol and, when
// the magnitude bits fit in the same ten, the coefficient itself. Near a
// marker or the end of the data it falls back to byte-wise reading, which
// handles restart markers met inside the data and never invents bits.
//
// The inverse DCT is separable and factorised into even and odd halves: a
// pass over the columns with 16-bit fixed-point cosines, its results rounded
// to 1/64 and held in 16 bits, then a pass over the rows with 15-bit cosines,
// rounded once at the end. Coefficients are 16-bit, dequantised values held
// to +-8191 (real files stay within +-2048). It is within a level of the
// exact transform and equal to its rounding almost everywhere. Blocks of only
// a DC value, and blocks whose coefficients all lie in the first four rows
// and columns, take shorter ways to the same integers. Two implementations
// give the same integers: SSE2 for eight columns at once, and plain C++ for
// other machines, for the rare block whose column-pass values do not fit 16
// bits, and for the tests (ImageJPGUsePlainCode). The colour conversion
// likewise has an SSE2 form (eight pixels a step, chroma repeated in the same
// step) and a plain form over the same fixed-point formulas, which give
// exactly the rounded conversion.
//
// Every table index, count and length read from the file is checked against
// the data held; predictors are 64-bit. Any error ends decoding at once and
// leaves the record with its size and the pixels decoded so far, not loaded
// and not the error picture. The record is marked loaded when the file ends,
// or the scan finishes, after a baseline frame header was read. Nothing is
// logged.
#include "fwkImageJPG.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fwkDataFile.h"
#include "fwkLog.h"
#include "fwkUtilities.h"

namespace {

const char* const kBanner = "fwkImageJPG - Version Alpha.0";

#if defined(__SSE2__)
bool plainCode = false;  // the SSE2 forms unless a test asks for the plain ones
#else
bool plainCode = true;
#endif

// --- inverse DCT -------------------------------------------------------------------

// kPass1[p][k] = C(k) / 2 * cos((2p + 1) k pi / 16) * 2^16 and kPass2 the same
// * 2^15, rounded symmetrically, C(0) = 1 / sqrt 2, C(k) = 1 otherwise: the
// sample at position p is the sum over k of the entry times the coefficient
// of frequency k. Positions 4 .. 7 follow from 0 .. 3: position 7 - p sees
// the even frequencies as p does and the odd ones negated.
constexpr int32_t kPass1[4][8] = {
    {23170, 32138, 30274, 27246, 23170, 18205, 12540, 6393},
    {23170, 27246, 12540, -6393, -23170, -32138, -30274, -18205},
    {23170, 18205, -12540, -32138, -23170, 6393, 30274, 27246},
    {23170, 6393, -30274, -18205, 23170, 27246, -12540, -32138},
};
constexpr int32_t kPass2[4][8] = {
    {11585, 16069, 15137, 13623, 11585, 9102, 6270, 3196},
    {11585, 13623, 6270, -3196, -11585, -16069, -15137, -9102},
    {11585, 9102, -6270, -16069, -11585, 3196, 15137, 13623},
    {11585, 3196, -15137, -9102, 11585, 13623, -6270, -16069},
};
// The column pass keeps 6 fraction bits: its sums carry 16, so it rounds by
// 2^9 and shifts by 10. The row pass halves its even and odd sums apart (so
// that 16-bit inputs cannot overflow 32 bits), then shifts by 14 + 6.
constexpr int32_t kFractionBits = 6;
constexpr int32_t kPass1Shift = 16 - kFractionBits;
constexpr int32_t kPass1Round = 1 << (kPass1Shift - 1);
constexpr int32_t kPass2Shift = 14 + kFractionBits;
constexpr int32_t kPass2Round = 1 << kPass2Shift;  // one half before the halving
constexpr int32_t kLevelShift = 128 << (kPass2Shift + 1);
constexpr int32_t kCoefficientHold = 8191;

// The even and odd sums of one plain pass over eight values 'stride' apart,
// for positions 0 .. 3: sums[p] even, sums[7 - p] odd.
template <typename T>
void PlainSums(const T* in, int32_t stride, const int32_t (&basis)[4][8], int64_t sums[8]) {
  for (int32_t p = 0; p < 4; ++p) {
    int64_t even = 0, odd = 0;
    for (int32_t k = 0; k < 8; k += 2) even += int64_t(basis[p][k]) * in[k * stride];
    for (int32_t k = 1; k < 8; k += 2) odd += int64_t(basis[p][k]) * in[k * stride];
    sums[p] = even;
    sums[7 - p] = odd;
  }
}

// The transform of a block of 64 dequantised coefficients held to +-8191
// (natural order), before the level shift, in the integers both forms give.
void InverseDctPlain(const int16_t in[64], int32_t out[64]) {
  int64_t columns[64];  // the column pass in 1/64: row y, column u
  for (int32_t u = 0; u < 8; ++u) {
    int64_t sums[8];
    PlainSums(in + u, 8, kPass1, sums);
    for (int32_t p = 0; p < 4; ++p) {
      const int64_t even = sums[p] + kPass1Round, odd = sums[7 - p];
      columns[p * 8 + u] = (even + odd) >> kPass1Shift;
      columns[(7 - p) * 8 + u] = (even - odd) >> kPass1Shift;
    }
  }
  for (int32_t y = 0; y < 8; ++y) {
    int64_t sums[8];
    PlainSums(columns + y * 8, 1, kPass2, sums);
    for (int32_t p = 0; p < 4; ++p) {
      const int64_t even = (sums[p] + kPass2Round) >> 1, odd = sums[7 - p] >> 1;
      out[y * 8 + p] = int32_t((even + odd) >> kPass2Shift);
      out[y * 8 + 7 - p] = int32_t((even - odd) >> kPass2Shift);
    }
  }
}

uint8_t Clamp255(int32_t value) { return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value); }

void InverseDctPlainSamples(const int16_t in[64], uint8_t* out, int32_t stride) {
  int32_t samples[64];
  InverseDctPlain(in, samples);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) out[y * stride + x] = Clamp255(samples[y * 8 + x] + 128);
}

// A block of only a DC value is flat: the same two roundings as above.
uint8_t FlatSample(int32_t dc) {
  int64_t column = (int64_t(kPass1[0][0]) * dc + kPass1Round) >> kPass1Shift;
  int64_t even = (int64_t(kPass2[0][0]) * column + kPass2Round) >> 1;
  return Clamp255(int32_t(even >> kPass2Shift) + 128);
}

#if defined(__SSE2__)

// Pairs of 16-bit constants for _mm_madd_epi16 over interleaved inputs.
inline __m128i Pair(int32_t low, int32_t high) {
  return _mm_set1_epi32(int32_t(uint32_t(uint16_t(low)) | uint32_t(uint16_t(high)) << 16));
}

// Eight registers of eight 16-bit values: rows become columns.
__attribute__((always_inline)) inline void Transpose(__m128i r[8]) {
  __m128i t0 = _mm_unpacklo_epi16(r[0], r[1]), t1 = _mm_unpackhi_epi16(r[0], r[1]);
  __m128i t2 = _mm_unpacklo_epi16(r[2], r[3]), t3 = _mm_unpackhi_epi16(r[2], r[3]);
  __m128i t4 = _mm_unpacklo_epi16(r[4], r[5]), t5 = _mm_unpackhi_epi16(r[4], r[5]);
  __m128i t6 = _mm_unpacklo_epi16(r[6], r[7]), t7 = _mm_unpackhi_epi16(r[6], r[7]);
  __m128i u0 = _mm_unpacklo_epi32(t0, t2), u1 = _mm_unpackhi_epi32(t0, t2);
  __m128i u2 = _mm_unpacklo_epi32(t1, t3), u3 = _mm_unpackhi_epi32(t1, t3);
  __m128i u4 = _mm_unpacklo_epi32(t4, t6), u5 = _mm_unpackhi_epi32(t4, t6);
  __m128i u6 = _mm_unpacklo_epi32(t5, t7), u7 = _mm_unpackhi_epi32(t5, t7);
  r[0] = _mm_unpacklo_epi64(u0, u4);
  r[1] = _mm_unpackhi_epi64(u0, u4);
  r[2] = _mm_unpacklo_epi64(u1, u5);
  r[3] = _mm_unpackhi_epi64(u1, u5);
  r[4] = _mm_unpacklo_epi64(u2, u6);
  r[5] = _mm_unpackhi_epi64(u2, u6);
  r[6] = _mm_unpacklo_epi64(u3, u7);
  r[7] = _mm_unpackhi_epi64(u3, u7);
}

// One pass over eight lanes: x[k] holds frequency k, the result y[p] position
// p. 'halve' selects the row pass's separate halving of the even and odd sums.
// The four lower lanes are done first and kept, then the four upper ones.
// 'quarter' says that frequencies 4 .. 7 are all zero: the same sums, fewer
// terms.
template <bool halve, bool quarter>
__attribute__((always_inline)) inline void Sse2Pass(const __m128i x[8], __m128i y[8], const int32_t (&c)[4][8],
                                                    int32_t round, int32_t shift) {
  const __m128i rounding = _mm_set1_epi32(round);
  const __m128i count = _mm_cvtsi32_si128(shift);
  __m128i lower[8];
  for (int32_t h = 0; h < 2; ++h) {
    auto interleave = [h](__m128i a, __m128i b) { return h ? _mm_unpackhi_epi16(a, b) : _mm_unpacklo_epi16(a, b); };
    // Positions p and 7 - p from the even and odd sums of p.
    auto put = [&](int32_t p, __m128i even, __m128i odd) {
      if (halve) {
        even = _mm_srai_epi32(even, 1);
        odd = _mm_srai_epi32(odd, 1);
      }
      const __m128i first = _mm_sra_epi32(_mm_add_epi32(even, odd), count);
      const __m128i last = _mm_sra_epi32(_mm_sub_epi32(even, odd), count);
      if (h == 0) {
        lower[p] = first;
        lower[7 - p] = last;
      } else {
        y[p] = _mm_packs_epi32(lower[p], first);
        y[7 - p] = _mm_packs_epi32(lower[7 - p], last);
      }
    };
    const __m128i a13 = interleave(x[1], x[3]);
    if (quarter) {
      const __m128i a02 = interleave(x[0], x[2]);
      for (int32_t p = 0; p < 4; ++p)
        put(p, _mm_add_epi32(_mm_madd_epi16(a02, Pair(c[p][0], c[p][2])), rounding),
            _mm_madd_epi16(a13, Pair(c[p][1], c[p][3])));
      continue;
    }
    const __m128i a04 = interleave(x[0], x[4]), a26 = interleave(x[2], x[6]), a57 = interleave(x[5], x[7]);
    // Positions 0 and 3 share the frequency-0 and -4 part, 1 and 2 likewise;
    // the frequency-2 and -6 part of 3 and 2 is that of 0 and 1 negated.
    const __m128i ee0 = _mm_add_epi32(_mm_madd_epi16(a04, Pair(c[0][0], c[0][4])), rounding);
    const __m128i ee1 = _mm_add_epi32(_mm_madd_epi16(a04, Pair(c[1][0], c[1][4])), rounding);
    const __m128i eo0 = _mm_madd_epi16(a26, Pair(c[0][2], c[0][6]));
    const __m128i eo1 = _mm_madd_epi16(a26, Pair(c[1][2], c[1][6]));
    const __m128i even[4] = {_mm_add_epi32(ee0, eo0), _mm_add_epi32(ee1, eo1), _mm_sub_epi32(ee1, eo1),
                             _mm_sub_epi32(ee0, eo0)};
    for (int32_t p = 0; p < 4; ++p)
      put(p, even[p],
          _mm_add_epi32(_mm_madd_epi16(a13, Pair(c[p][1], c[p][3])), _mm_madd_epi16(a57, Pair(c[p][5], c[p][7]))));
  }
}

// The SSE2 transform into 8-bit samples; false when a column-pass value does
// not fit 16 bits (it would have been held at the end of the range), and
// the plain form must do the block. 'quarter': rows and columns 4 .. 7 of the
// coefficients are zero.
template <bool quarter>
bool InverseDctSse2(const int16_t in[64], uint8_t* out, int32_t stride) {
  __m128i x[8], y[8];
  for (int32_t i = 0; i < 8; ++i) x[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(in + 8 * i));
  Sse2Pass<false, quarter>(x, y, kPass1, kPass1Round, kPass1Shift);
  __m128i high = _mm_max_epi16(_mm_max_epi16(_mm_max_epi16(y[0], y[1]), _mm_max_epi16(y[2], y[3])),
                               _mm_max_epi16(_mm_max_epi16(y[4], y[5]), _mm_max_epi16(y[6], y[7])));
  __m128i low = _mm_min_epi16(_mm_min_epi16(_mm_min_epi16(y[0], y[1]), _mm_min_epi16(y[2], y[3])),
                              _mm_min_epi16(_mm_min_epi16(y[4], y[5]), _mm_min_epi16(y[6], y[7])));
  __m128i held = _mm_or_si128(_mm_cmpeq_epi16(high, _mm_set1_epi16(32767)),
                              _mm_cmpeq_epi16(low, _mm_set1_epi16(-32768)));
  if (_mm_movemask_epi8(held)) return false;
  Transpose(y);
  Sse2Pass<true, quarter>(y, x, kPass2, kPass2Round + kLevelShift, kPass2Shift);
  Transpose(x);
  for (int32_t i = 0; i < 8; i += 2) {
    __m128i bytes = _mm_packus_epi16(x[i], x[i + 1]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i * stride), bytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (i + 1) * stride), _mm_unpackhi_epi64(bytes, bytes));
  }
  return true;
}

#endif

// --- colour conversion ----------------------------------------------------------

// R = Y + 1.402 (Cr - 128), G = Y - 0.34414 (Cb - 128) - 0.71414 (Cr - 128),
// B = Y + 1.772 (Cb - 128), rounded half to even and clamped. With samples
// 0..255 the parts added to Y are these fixed-point sums, each equal to the
// exact part rounded (found by search and checked over every input by the
// tests); an exact half rounds up here and is made even afterwards. Only Cb
// 3 and 253 give halves in B, and only (Cb, Cr) = (78, 178) and (178, 78) in G.
constexpr int32_t kRedScale = 5743, kRedRound = 2034;     // >> 12
constexpr int32_t kBlueScale = 7258, kBlueRound = 2066;   // >> 12
constexpr int32_t kGreenCb = -360857, kGreenCr = -748830; // >> 20
constexpr int32_t kGreenRound = 524298;
constexpr int32_t kColourShift = 12, kGreenShift = 20;
// The green sums split for 16-bit multipliers: scale = high * 2^10 + low.
constexpr int32_t kGreenCbHigh = -353, kGreenCbLow = 615, kGreenCrHigh = -732, kGreenCrLow = 738;
static_assert(kGreenCbHigh * 1024 + kGreenCbLow == kGreenCb && kGreenCrHigh * 1024 + kGreenCrLow == kGreenCr);

// The parts of one chroma pair added to Y, and whether they are exact halves.
struct jpgChroma {
  int32_t red, green, blue;
  bool greenHalf, blueHalf;
};

jpgChroma ChromaParts(int32_t cb, int32_t cr) {
  const int32_t b = cb - 128, r = cr - 128;
  jpgChroma parts;
  parts.red = (kRedScale * r + kRedRound) >> kColourShift;
  parts.blue = (kBlueScale * b + kBlueRound) >> kColourShift;
  parts.green = (kGreenCb * b + kGreenCr * r + kGreenRound) >> kGreenShift;
  parts.blueHalf = b == 125 || b == -125;
  parts.greenHalf = (b == 50 && r == -50) || (b == -50 && r == 50);
  return parts;
}

uint32_t PixelOf(int32_t luma, const jpgChroma& parts) {
  int32_t red = luma + parts.red;
  int32_t green = luma + parts.green;
  green -= parts.greenHalf & (green & 1);
  int32_t blue = luma + parts.blue;
  blue -= parts.blueHalf & (blue & 1);
  return uint32_t(Clamp255(red)) << 16 | uint32_t(Clamp255(green)) << 8 | Clamp255(blue);
}

// Where the samples of one component lie in the MCU planes.
struct jpgPlaneView {
  const uint8_t* samples;  // 16 samples a line
  int32_t shiftX, shiftY;  // 1 where the component is sampled at half the MCU's resolution
};

// One MCU of samples into pixels, every component read through its shifts.
void StorePlain(const jpgPlaneView (&views)[3], int32_t columns, int32_t lines, uint32_t* out, size_t width) {
  for (int32_t y = 0; y < lines; ++y, out += width) {
    const uint8_t* lineY = views[0].samples + (y >> views[0].shiftY) * 16;
    const uint8_t* lineCb = views[1].samples + (y >> views[1].shiftY) * 16;
    const uint8_t* lineCr = views[2].samples + (y >> views[2].shiftY) * 16;
    for (int32_t x = 0; x < columns; ++x)
      out[x] = PixelOf(lineY[x >> views[0].shiftX],
                       ChromaParts(lineCb[x >> views[1].shiftX], lineCr[x >> views[2].shiftX]));
  }
}

#if defined(__SSE2__)

// The parts of eight chroma pairs (16-bit lanes), as ChromaParts.
struct jpgChroma8 {
  __m128i red, green, blue, greenHalf, blueHalf;
};

jpgChroma8 ChromaParts8(__m128i cb8, __m128i cr8) {
  const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi16(128), one = _mm_set1_epi16(1);
  const __m128i b = _mm_sub_epi16(_mm_unpacklo_epi8(cb8, zero), bias);
  const __m128i r = _mm_sub_epi16(_mm_unpacklo_epi8(cr8, zero), bias);
  auto scaled = [&](__m128i d, int32_t scale, int32_t round) {
    const __m128i factors = Pair(scale, round);
    __m128i low = _mm_madd_epi16(_mm_unpacklo_epi16(d, one), factors);
    __m128i high = _mm_madd_epi16(_mm_unpackhi_epi16(d, one), factors);
    return _mm_packs_epi32(_mm_srai_epi32(low, kColourShift), _mm_srai_epi32(high, kColourShift));
  };
  jpgChroma8 parts;
  parts.red = scaled(r, kRedScale, kRedRound);
  parts.blue = scaled(b, kBlueScale, kBlueRound);
  const __m128i highFactors = Pair(kGreenCbHigh, kGreenCrHigh), lowFactors = Pair(kGreenCbLow, kGreenCrLow);
  const __m128i round = _mm_set1_epi32(kGreenRound);
  __m128i green[2];
  for (int32_t h = 0; h < 2; ++h) {
    __m128i pairs = h ? _mm_unpackhi_epi16(b, r) : _mm_unpacklo_epi16(b, r);
    __m128i sum = _mm_slli_epi32(_mm_madd_epi16(pairs, highFactors), 10);
    sum = _mm_add_epi32(_mm_add_epi32(sum, _mm_madd_epi16(pairs, lowFactors)), round);
    green[h] = _mm_srai_epi32(sum, kGreenShift);
  }
  parts.green = _mm_packs_epi32(green[0], green[1]);
  const __m128i b125 = _mm_set1_epi16(125), b50 = _mm_set1_epi16(50);
  parts.blueHalf = _mm_or_si128(_mm_cmpeq_epi16(b, b125), _mm_cmpeq_epi16(b, _mm_sub_epi16(zero, b125)));
  __m128i opposite = _mm_cmpeq_epi16(_mm_add_epi16(b, r), zero);
  parts.greenHalf = _mm_and_si128(opposite, _mm_or_si128(_mm_cmpeq_epi16(b, b50),
                                                          _mm_cmpeq_epi16(b, _mm_sub_epi16(zero, b50))));
  parts.blueHalf = _mm_and_si128(parts.blueHalf, one);
  parts.greenHalf = _mm_and_si128(parts.greenHalf, one);
  return parts;
}

// Eight pixels of 8 luma samples and their chroma parts.
inline void Pixels8(__m128i luma8, const jpgChroma8& parts, uint32_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i luma = _mm_unpacklo_epi8(luma8, zero);
  __m128i red = _mm_add_epi16(luma, parts.red);
  __m128i green = _mm_add_epi16(luma, parts.green);
  green = _mm_sub_epi16(green, _mm_and_si128(parts.greenHalf, green));
  __m128i blue = _mm_add_epi16(luma, parts.blue);
  blue = _mm_sub_epi16(blue, _mm_and_si128(parts.blueHalf, blue));
  const __m128i red8 = _mm_packus_epi16(red, red);
  const __m128i blueGreen = _mm_unpacklo_epi8(_mm_packus_epi16(blue, blue), _mm_packus_epi16(green, green));
  const __m128i red0 = _mm_unpacklo_epi8(red8, zero);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(blueGreen, red0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(blueGreen, red0));
}

// The parts for the 8 pixels of group j of a line, from the line's chroma
// groups (8 pairs each): at half horizontal resolution each pair serves two
// pixels.
inline jpgChroma8 GroupParts(const jpgChroma8* line, int32_t j, int32_t shiftX) {
  if (!shiftX) return line[j];
  const jpgChroma8& c = line[j >> 1];
  auto twice = [&](__m128i v) { return (j & 1) ? _mm_unpackhi_epi16(v, v) : _mm_unpacklo_epi16(v, v); };
  return {twice(c.red), twice(c.green), twice(c.blue), twice(c.greenHalf), twice(c.blueHalf)};
}

// One MCU of samples into pixels where luma is at the MCU's resolution and
// both chroma components are sampled alike. The chroma parts of a line, each
// repeated as the pixels want it, are worked out once for every line that
// repeats it.
void StoreSse2(const jpgPlaneView (&views)[3], int32_t mcuWidth, int32_t columns, int32_t lines, uint32_t* out,
               size_t width) {
  const int32_t shiftX = views[1].shiftX, shiftY = views[1].shiftY;
  const int32_t groups = (columns + 7) >> 3;
  const int32_t chromaGroups = ((mcuWidth >> shiftX) + 7) >> 3;
  jpgChroma8 line[2], parts[2];
  for (int32_t y = 0; y < lines; ++y, out += width) {
    if (!(y & shiftY)) {
      const uint8_t* cb = views[1].samples + (y >> shiftY) * 16;
      const uint8_t* cr = views[2].samples + (y >> shiftY) * 16;
      for (int32_t g = 0; g < chromaGroups; ++g)
        line[g] = ChromaParts8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + 8 * g)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + 8 * g)));
      for (int32_t j = 0; j < groups; ++j) parts[j] = GroupParts(line, j, shiftX);
    }
    const uint8_t* luma = views[0].samples + y * 16;
    for (int32_t j = 0; j < groups; ++j) {
      const __m128i luma8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(luma + 8 * j));
      if (8 * j + 8 <= columns) {
        Pixels8(luma8, parts[j], out + 8 * j);
      } else {
        uint32_t rest[8];
        Pixels8(luma8, parts[j], rest);
        std::memcpy(out + 8 * j, rest, sizeof(uint32_t) * size_t(columns - 8 * j));
      }
    }
  }
}

#endif

// --- the decoder -----------------------------------------------------------------

// Zig-zag index -> natural position (row * 8 + column).
constexpr uint8_t kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Marker codes the reader acts on.
constexpr uint8_t kSOF0 = 0xC0;
constexpr uint8_t kDHT = 0xC4;
constexpr uint8_t kDAC = 0xCC;
constexpr uint8_t kRST0 = 0xD0;
constexpr uint8_t kRST7 = 0xD7;
constexpr uint8_t kEOI = 0xD9;
constexpr uint8_t kSOS = 0xDA;
constexpr uint8_t kDQT = 0xDB;
constexpr uint8_t kDRI = 0xDD;

// The look-up of the next kLookBits bits. An entry of 0: the code is longer
// (or no code starts so). Otherwise bits 0-4 are the bits to take, 5-9 the
// code's length, 10-17 the symbol; bit 18 set means the magnitude bits were
// in the same bits too and bits 19-31 hold the coefficient (signed).
constexpr int32_t kLookBits = 10;
constexpr int32_t kEntryResolved = 1 << 18;
// The fast path wants this many bits at hand: a code and its magnitude.
constexpr int32_t kBitsWanted = 32;

// A Huffman table in canonical form: for each code length the largest code
// and the offset from a code to its symbol, plus the look-up.
struct jpgHuffman {
  bool defined = false;
  int32_t maxCode[18];
  int32_t symbolOffset[17];
  uint8_t symbols[256];
  int32_t look[1 << kLookBits];
};

struct jpgComponent {
  bool framed = false;  // sampling factors came from a baseline frame header
  int32_t h = 0, v = 0;
  int32_t quant = 0;
  int32_t dc = 0, ac = 0;
  int64_t predictor = 0;
};

enum class jpgStatus { ok, finished, ended, failed };

int32_t LookEntry(int32_t length, int32_t symbol, int32_t size, int32_t rest, bool resolve) {
  // 'rest' holds the kLookBits - length bits after the code.
  int32_t entry = length | length << 5 | symbol << 10;
  if (resolve && length + size <= kLookBits) {
    int32_t magnitude = size ? (rest >> (kLookBits - length - size)) & ((1 << size) - 1) : 0;
    int32_t value = ImageJPGExtend(size, magnitude);
    entry = int32_t(uint32_t(length + size) | uint32_t(length) << 5 | uint32_t(symbol) << 10 |
                    uint32_t(kEntryResolved) | uint32_t(value) << 19);
  }
  return entry;
}

// Builds the canonical code. Codes are handed out in order of length; a code
// of all one bits means the code space is used up, which a valid table never
// reaches. DC symbols are magnitude sizes; an AC symbol's low nibble is.
bool BuildHuffman(jpgHuffman& table, const uint8_t counts[16], const uint8_t* symbols, int32_t total, bool ac) {
  std::memcpy(table.symbols, symbols, size_t(total));
  std::memset(table.look, 0, sizeof table.look);
  int32_t code = 0, index = 0;
  for (int32_t length = 1; length <= 16; ++length) {
    int32_t count = counts[length - 1];
    table.symbolOffset[length] = index - code;
    table.maxCode[length] = count ? code + count - 1 : -1;
    for (int32_t i = 0; i < count; ++i, ++code, ++index) {
      if (length <= kLookBits) {
        const int32_t symbol = table.symbols[index];
        const int32_t size = ac ? symbol & 15 : symbol;
        // AC symbols without magnitude bits (end of block, runs of zeros)
        // and DC sizes above 15 keep their own handling.
        const bool resolve = ac ? size != 0 : size <= 15;
        const int32_t shift = kLookBits - length;
        for (int32_t fill = 0; fill < (1 << shift); ++fill)
          table.look[(code << shift) | fill] = LookEntry(length, symbol, size, fill, resolve);
      }
      if (code == (1 << length) - 1) return false;
    }
    code <<= 1;
  }
  table.maxCode[17] = 0x7FFFFFFF;  // stops the search past 16
  table.defined = true;
  return true;
}

// The bit buffer while a block is decoded: bits from the most significant
// end of 'bits', 'count' of them valid. Bits below those are either zero or
// the data that follows, never anything else.
struct jpgBits {
  uint64_t bits;
  int32_t count;
  size_t position;
};

class jpgDecoder {
 public:
  jpgDecoder(const utilArrayByte& file, imageData* record)
      : data_(file.data()), size_(file.size()), record_(record) {}

  void run();

 private:
  // --- markers ---
  bool readFrame(size_t at, size_t end);
  bool readHuffman(size_t at, size_t end);
  bool readQuantisation(size_t at, size_t end);
  jpgStatus readScan(size_t at, size_t end);

  // --- entropy-coded data, byte-wise near markers and the end ---
  void fill();
  jpgStatus pendingMarker();
  jpgStatus bit(int32_t& value);
  jpgStatus bits(int32_t count, int32_t& value);
  jpgStatus symbol(const jpgHuffman& table, int32_t& value);
  jpgStatus restartDue();
  void restart();

  // --- entropy-coded data, the fast path ---
  void refill(jpgBits& b) const;
  void refillBytes(jpgBits& b) const;
  jpgStatus decodeBlock(jpgComponent& component, int16_t block[64], int32_t& last);
  void inverseDct(const int16_t block[64], int32_t last, uint8_t* out);
  void storePixels(int32_t mcuX, int32_t mcuY);

  const uint8_t* data_;
  size_t size_;
  imageData* record_;
  bool framed_ = false;

  uint16_t quant_[4][64] = {};
  jpgHuffman dcTables_[4];
  jpgHuffman acTables_[4];
  jpgComponent components_[6];  // by id 1..5
  int32_t restartInterval_ = 0;

  // Scan state.
  size_t position_ = 0;
  uint64_t accumulator_ = 0;  // bits from the most significant end
  int32_t bitCount_ = 0;
  bool markerAhead_ = false;  // a marker other than 0xFF 0x00 at position_
  int32_t mcusSinceRestart_ = 0;
  int32_t hMax_ = 1, vMax_ = 1;
  alignas(16) uint8_t planes_[3][16 * 16];
};

// --- markers -------------------------------------------------------------------

void jpgDecoder::run() {
  size_t at = 0;
  while (at < size_) {
    while (at < size_ && data_[at] != 0xFF) ++at;
    // Fill bytes: any run of 0xFF before the code.
    while (at < size_ && data_[at] == 0xFF) ++at;
    if (at >= size_) break;
    uint8_t code = data_[at++];
    if (code <= 0x01 || (code >= kRST0 && code <= kEOI)) continue;
    if (size_ - at < 2) return;  // an unreadable length
    size_t length = size_t(data_[at] << 8 | data_[at + 1]);
    if (length < 2) return;
    size_t body = at + 2, end = at + length;
    bool parsed = code == kSOF0 || code == kDHT || code == kDQT || code == kDRI || code == kSOS;
    if (parsed && end > size_) return;  // a segment cut by the end of the file
    switch (code) {
      case kSOF0:
        if (!readFrame(body, end)) return;
        break;
      case kDHT:
        if (!readHuffman(body, end)) return;
        break;
      case kDQT:
        if (!readQuantisation(body, end)) return;
        break;
      case kDRI:
        if (end - body < 2) return;
        restartInterval_ = data_[body] << 8 | data_[body + 1];
        break;
      case kDAC:
        return;
      case kSOS: {
        jpgStatus status = readScan(body, end);
        if (status == jpgStatus::failed) return;
        at = size_;  // the scan decoded as far as it goes
        continue;
      }
      default:
        break;  // everything else is skipped by its length
    }
    at = end;
  }
  if (framed_) record_->loaded = 1;
}

bool jpgDecoder::readFrame(size_t at, size_t end) {
  if (end - at < 6) return false;
  int32_t height = data_[at + 1] << 8 | data_[at + 2];
  int32_t width = data_[at + 3] << 8 | data_[at + 4];
  int32_t count = data_[at + 5];
  at += 6;
  if (end - at < size_t(count) * 3) return false;
  for (int32_t i = 0; i < count; ++i, at += 3) {
    int32_t id = data_[at];
    int32_t quant = data_[at + 2];
    if (id < 1 || id > 5 || quant > 3) return false;
    jpgComponent& component = components_[id];
    component.framed = true;
    component.h = data_[at + 1] >> 4;
    component.v = data_[at + 1] & 15;
    component.quant = quant;
  }
  if (!ImageAllocate(record_, width, height)) return false;
  record_->sourceBits = 24;
  framed_ = true;
  return true;
}

bool jpgDecoder::readHuffman(size_t at, size_t end) {
  while (at < end) {
    int32_t kind = data_[at] & 0x10;
    int32_t id = data_[at] & 0x0F;
    if (id > 3 || end - at < 17) return false;
    const uint8_t* counts = data_ + at + 1;
    int32_t total = 0;
    for (int32_t i = 0; i < 16; ++i) total += counts[i];
    at += 17;
    if (total > 256 || end - at < size_t(total)) return false;
    jpgHuffman& table = kind ? acTables_[id] : dcTables_[id];
    if (table.defined) return false;  // tables are not redefined
    if (!BuildHuffman(table, counts, data_ + at, total, kind != 0)) return false;
    at += size_t(total);
  }
  return true;
}

bool jpgDecoder::readQuantisation(size_t at, size_t end) {
  while (at < end) {
    bool wide = (data_[at] >> 4) != 0;
    int32_t id = data_[at] & 0x0F;
    ++at;
    if (id > 3 || end - at < (wide ? 128u : 64u)) return false;
    for (int32_t i = 0; i < 64; ++i)
      quant_[id][i] = wide ? uint16_t(data_[at + 2 * i] << 8 | data_[at + 2 * i + 1]) : data_[at + i];
    at += wide ? 128 : 64;
  }
  return true;
}

// --- entropy-coded data, byte-wise ------------------------------------------------

// Loads whole bytes into the accumulator up to a marker or the end of the data.
void jpgDecoder::fill() {
  while (bitCount_ <= 56 && !markerAhead_ && position_ < size_) {
    uint8_t byte = data_[position_];
    if (byte == 0xFF) {
      if (position_ + 1 >= size_) {
        position_ = size_;  // a lone 0xFF at the end carries no data
        return;
      }
      if (data_[position_ + 1] != 0x00) {
        markerAhead_ = true;
        return;
      }
      position_ += 2;
    } else {
      ++position_;
    }
    // The bits below the valid ones are zero or these very bits.
    accumulator_ |= uint64_t(byte) << (56 - bitCount_);
    bitCount_ += 8;
  }
}

// The accumulator is empty and more bits are needed: a restart marker met in
// the data restarts the predictors and the interval count and the data goes
// on after it; EOI finishes the scan; the end of the data ends it; any other
// marker is an error.
jpgStatus jpgDecoder::pendingMarker() {
  while (bitCount_ == 0) {
    if (!markerAhead_) {
      if (position_ >= size_) return jpgStatus::ended;
      fill();
      continue;
    }
    uint8_t code = data_[position_ + 1];
    if (code == kEOI) return jpgStatus::finished;
    if (code < kRST0 || code > kRST7) return jpgStatus::failed;
    position_ += 2;
    markerAhead_ = false;
    accumulator_ = 0;
    restart();
    fill();
  }
  return jpgStatus::ok;
}

jpgStatus jpgDecoder::bit(int32_t& value) {
  if (bitCount_ == 0) {
    fill();
    jpgStatus status = pendingMarker();
    if (status != jpgStatus::ok) return status;
  }
  value = int32_t(accumulator_ >> 63);
  accumulator_ <<= 1;
  --bitCount_;
  return jpgStatus::ok;
}

jpgStatus jpgDecoder::bits(int32_t count, int32_t& value) {
  if (bitCount_ < count) fill();
  if (bitCount_ >= count) {
    value = count ? int32_t(accumulator_ >> (64 - count)) : 0;
    accumulator_ = count ? accumulator_ << count : accumulator_;
    bitCount_ -= count;
    return jpgStatus::ok;
  }
  value = 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t one;
    jpgStatus status = bit(one);
    if (status != jpgStatus::ok) return status;
    value = value << 1 | one;
  }
  return jpgStatus::ok;
}

jpgStatus jpgDecoder::symbol(const jpgHuffman& table, int32_t& value) {
  if (bitCount_ < 16) fill();
  if (bitCount_ >= kLookBits) {
    int32_t entry = table.look[accumulator_ >> (64 - kLookBits)];
    if (entry) {
      int32_t length = (entry >> 5) & 31;
      accumulator_ <<= length;
      bitCount_ -= length;
      value = (entry >> 10) & 0xFF;
      return jpgStatus::ok;
    }
  }
  int32_t code = 0;
  for (int32_t length = 1; length <= 16; ++length) {
    int32_t one;
    jpgStatus status = bit(one);
    if (status != jpgStatus::ok) return status;
    code = code << 1 | one;
    if (code <= table.maxCode[length]) {
      value = table.symbols[code + table.symbolOffset[length]];
      return jpgStatus::ok;
    }
  }
  return jpgStatus::failed;  // no code of this table starts so
}

void jpgDecoder::restart() {
  for (jpgComponent& component : components_) component.predictor = 0;
  mcusSinceRestart_ = 0;
}

// After a full interval the rest of the current byte is dropped and a restart
// marker must follow.
jpgStatus jpgDecoder::restartDue() {
  int32_t drop = bitCount_ % 8;
  accumulator_ <<= drop;
  bitCount_ -= drop;
  fill();
  if (bitCount_ > 0) return jpgStatus::failed;
  if (!markerAhead_) return jpgStatus::ended;
  uint8_t code = data_[position_ + 1];
  if (code < kRST0 || code > kRST7) return jpgStatus::failed;
  position_ += 2;
  markerAhead_ = false;
  accumulator_ = 0;
  restart();
  return jpgStatus::ok;
}

// --- entropy-coded data, the fast path ----------------------------------------------

// Takes eight bytes at once when none of them is 0xFF; else byte-wise up to
// a marker or the end (then fewer than kBitsWanted bits may be at hand).
__attribute__((always_inline)) inline void jpgDecoder::refill(jpgBits& b) const {
  if (!markerAhead_ && b.position + 8 <= size_) {
    uint64_t word;
    std::memcpy(&word, data_ + b.position, 8);
    const uint64_t inverted = ~word;
    if (!((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull)) {
#if defined(__GNUC__)
      word = __builtin_bswap64(word);
#else
      word = (word >> 56) | ((word >> 40) & 0xFF00) | ((word >> 24) & 0xFF0000) | ((word >> 8) & 0xFF000000) |
             ((word << 8) & 0xFF00000000ull) | ((word << 24) & 0xFF0000000000ull) |
             ((word << 40) & 0xFF000000000000ull) | (word << 56);
#endif
      b.bits |= word >> b.count;
      const int32_t taken = (63 - b.count) >> 3;
      b.position += size_t(taken);
      b.count += 8 * taken;
      return;
    }
  }
  refillBytes(b);
}

__attribute__((noinline)) void jpgDecoder::refillBytes(jpgBits& b) const {
  while (b.count <= 56 && b.position < size_) {
    const uint8_t byte = data_[b.position];
    if (byte == 0xFF) {
      if (b.position + 1 >= size_ || data_[b.position + 1] != 0x00) return;
      b.position += 2;
    } else {
      ++b.position;
    }
    b.bits |= uint64_t(byte) << (56 - b.count);
    b.count += 8;
  }
}

// The symbol of the code at the top of 'bits' (at least 16 bits at hand)
// from its look-up entry, or for longer codes from the canonical form, and
// the code's length; -1 when no code of the table starts so.
inline int32_t CodeSymbol(const jpgHuffman& table, int32_t entry, uint64_t bits, int32_t& length) {
  if (entry) {
    length = (entry >> 5) & 31;
    return (entry >> 10) & 0xFF;
  }
  length = kLookBits + 1;
  while (int32_t(bits >> (64 - length)) > table.maxCode[length]) ++length;
  if (length > 16) return -1;
  return table.symbols[int32_t(bits >> (64 - length)) + table.symbolOffset[length]];
}

// Decodes one block's coefficients, dequantised and held, into 'block'
// (zeroed by the caller, natural order); 'last' is the zig-zag index of the
// last coefficient coded after the DC value, 0 when there is none.
jpgStatus jpgDecoder::decodeBlock(jpgComponent& component, int16_t block[64], int32_t& last) {
  const uint16_t* quant = quant_[component.quant];
  jpgBits b{accumulator_, bitCount_, position_};
  auto take = [&b](int32_t count) {
    b.bits <<= count;
    b.count -= count;
  };
  auto save = [&] {
    accumulator_ = b.bits;
    bitCount_ = b.count;
    position_ = b.position;
  };
  auto load = [&] { b = jpgBits{accumulator_, bitCount_, position_}; };
  jpgStatus status;
  last = 0;

  int32_t dc;
  if (b.count < kBitsWanted) refill(b);
  if (b.count >= kBitsWanted) {
    const jpgHuffman& table = dcTables_[component.dc];
    const int32_t entry = table.look[b.bits >> (64 - kLookBits)];
    if (entry & kEntryResolved) {
      take(entry & 31);
      dc = entry >> 19;
    } else {
      int32_t length;
      const int32_t s = CodeSymbol(table, entry, b.bits, length);
      if (s < 0 || s > 16) return jpgStatus::failed;
      take(length);
      int32_t magnitude = s ? int32_t(b.bits >> (64 - s)) : 0;
      take(s);
      dc = ImageJPGExtend(s, magnitude);
    }
  } else {
    save();
    int32_t s, magnitude;
    if ((status = symbol(dcTables_[component.dc], s)) != jpgStatus::ok) return status;
    if (s > 16) return jpgStatus::failed;
    if ((status = bits(s, magnitude)) != jpgStatus::ok) return status;
    dc = ImageJPGExtend(s, magnitude);
    load();
  }
  component.predictor += dc;
  block[0] = int16_t(std::clamp<int64_t>(component.predictor * quant[0], -kCoefficientHold, kCoefficientHold));

  const jpgHuffman& ac = acTables_[component.ac];
  for (int32_t k = 1; k < 64;) {
    int32_t value;
    if (b.count < kBitsWanted) refill(b);
    if (b.count >= kBitsWanted) {
      const int32_t entry = ac.look[b.bits >> (64 - kLookBits)];
      if (entry & kEntryResolved) {
        take(entry & 31);
        k += (entry >> 14) & 15;
        value = entry >> 19;
      } else {
        int32_t length;
        const int32_t rs = CodeSymbol(ac, entry, b.bits, length);
        if (rs < 0) return jpgStatus::failed;
        take(length);
        if (rs == 0) break;  // end of block
        const int32_t size = rs & 15;
        if (size == 0) {
          k += rs == 0xF0 ? 16 : rs >> 4;
          continue;
        }
        k += rs >> 4;
        const int32_t magnitude = int32_t(b.bits >> (64 - size));
        take(size);
        value = ImageJPGExtend(size, magnitude);
      }
    } else {
      // Near a marker or the end of the data: byte-wise.
      save();
      int32_t rs, magnitude;
      if ((status = symbol(ac, rs)) != jpgStatus::ok) return status;
      if (rs == 0) {
        load();
        break;
      }
      const int32_t size = rs & 15;
      if (size == 0) {
        k += rs == 0xF0 ? 16 : rs >> 4;
        load();
        continue;
      }
      k += rs >> 4;
      if ((status = bits(size, magnitude)) != jpgStatus::ok) return status;
      value = ImageJPGExtend(size, magnitude);
      load();
    }
    if (k < 64) {
      int32_t dequantised = value * int32_t(quant[k]);
      if (uint32_t(dequantised + kCoefficientHold) > uint32_t(2 * kCoefficientHold))
        dequantised = dequantised < 0 ? -kCoefficientHold : kCoefficientHold;
      block[kZigZag[k]] = int16_t(dequantised);
      last = k;
    }
    ++k;
  }
  save();
  return jpgStatus::ok;
}

// Zig-zag indices up to 9 lie in rows and columns 0 .. 3.
constexpr int32_t kLastOfLowQuarter = 9;

void jpgDecoder::inverseDct(const int16_t block[64], int32_t last, uint8_t* out) {
  if (last == 0) {
    const uint64_t sample = FlatSample(block[0]) * 0x0101010101010101ull;
    for (int32_t y = 0; y < 8; ++y) std::memcpy(out + y * 16, &sample, 8);
    return;
  }
#if defined(__SSE2__)
  if (!plainCode) {
    if (last <= kLastOfLowQuarter ? InverseDctSse2<true>(block, out, 16) : InverseDctSse2<false>(block, out, 16))
      return;
  }
#endif
  InverseDctPlainSamples(block, out, 16);
}

// One MCU of planes into pixels; each component's sample is repeated when it
// is sampled at half the MCU's resolution in a direction. Samples are held to
// 0..255 before the conversion, as the format's reference decoding does: a
// chroma sample that rings past the range on a saturated edge would
// otherwise move red or blue by up to 1.772 times its excess.
void jpgDecoder::storePixels(int32_t mcuX, int32_t mcuY) {
  const int32_t mcuWidth = 8 * hMax_, mcuHeight = 8 * vMax_;
  const int32_t x0 = mcuX * mcuWidth, y0 = mcuY * mcuHeight;
  const int32_t columns = std::min(mcuWidth, record_->width - x0);
  const int32_t lines = std::min(mcuHeight, record_->height - y0);
  jpgPlaneView views[3];
  for (int32_t c = 0; c < 3; ++c)
    views[c] = {planes_[c], components_[c + 1].h == hMax_ ? 0 : 1, components_[c + 1].v == vMax_ ? 0 : 1};
  const size_t width = size_t(record_->width);
  uint32_t* out = record_->pixels.data() + size_t(y0) * width + size_t(x0);
#if defined(__SSE2__)
  if (!plainCode && !views[0].shiftX && !views[0].shiftY && views[1].shiftX == views[2].shiftX &&
      views[1].shiftY == views[2].shiftY) {
    StoreSse2(views, mcuWidth, columns, lines, out, width);
    return;
  }
#endif
  StorePlain(views, columns, lines, out, width);
}

jpgStatus jpgDecoder::readScan(size_t at, size_t end) {
  if (end - at < 1) return jpgStatus::failed;
  int32_t count = data_[at++];
  if (end - at < size_t(count) * 2) return jpgStatus::failed;
  // The scan must interleave components 1, 2 and 3, in this order, each with
  // sampling factors from a baseline frame header and defined tables.
  if (count != 3) return jpgStatus::failed;
  for (int32_t i = 0; i < count; ++i, at += 2) {
    int32_t id = data_[at];
    int32_t dc = data_[at + 1] >> 4, ac = data_[at + 1] & 15;
    if (id != i + 1 || dc > 3 || ac > 3) return jpgStatus::failed;
    jpgComponent& component = components_[id];
    if (!component.framed || component.h < 1 || component.h > 2 || component.v < 1 || component.v > 2)
      return jpgStatus::failed;
    if (!dcTables_[dc].defined || !acTables_[ac].defined) return jpgStatus::failed;
    component.dc = dc;
    component.ac = ac;
  }
  hMax_ = vMax_ = 1;
  for (int32_t id = 1; id <= 3; ++id) {
    hMax_ = std::max(hMax_, components_[id].h);
    vMax_ = std::max(vMax_, components_[id].v);
  }
  const int32_t mcusX = (record_->width + 8 * hMax_ - 1) / (8 * hMax_);
  const int32_t mcusY = (record_->height + 8 * vMax_ - 1) / (8 * vMax_);

  position_ = end;
  accumulator_ = 0;
  bitCount_ = 0;
  markerAhead_ = false;
  restart();
  alignas(16) int16_t block[64];
  for (int32_t mcuY = 0; mcuY < mcusY; ++mcuY) {
    for (int32_t mcuX = 0; mcuX < mcusX; ++mcuX) {
      if (restartInterval_ > 0 && mcusSinceRestart_ == restartInterval_) {
        jpgStatus status = restartDue();
        if (status != jpgStatus::ok) return status;
      }
      for (int32_t c = 0; c < 3; ++c) {
        jpgComponent& component = components_[c + 1];
        for (int32_t by = 0; by < component.v; ++by)
          for (int32_t bx = 0; bx < component.h; ++bx) {
            std::memset(block, 0, sizeof block);
            int32_t last;
            jpgStatus status = decodeBlock(component, block, last);
            if (status != jpgStatus::ok) return status;
            inverseDct(block, last, planes_[c] + by * 8 * 16 + bx * 8);
          }
      }
      storePixels(mcuX, mcuY);
      ++mcusSinceRestart_;
    }
  }
  return jpgStatus::finished;
}

}  // namespace

void ImageJPGInit() { LogVersion(kBanner); }

void ImageJPGFinal() {}

int32_t ImageJPGExtend(int32_t s, int32_t b) {
  if (s <= 0 || s > 15) return 0;
  return b < (1 << (s - 1)) ? b - ((1 << s) - 1) : b;
}

int32_t ImageJPGInverseDCT(const int64_t block[64], int32_t x, int32_t y) {
  if (x < 0 || x > 7 || y < 0 || y > 7) return 0;
  int16_t held[64];
  for (int32_t i = 0; i < 64; ++i)
    held[i] = int16_t(std::clamp<int64_t>(block[i], -kCoefficientHold, kCoefficientHold));
  int32_t samples[64];
  InverseDctPlain(held, samples);
  return samples[y * 8 + x];
}

uint32_t ImageJPGColour(int32_t luma, int32_t cb, int32_t cr) {
  return PixelOf(Clamp255(luma), ChromaParts(Clamp255(cb), Clamp255(cr)));
}

bool ImageJPGUsePlainCode(bool plain) {
#if defined(__SSE2__)
  plainCode = plain;
  return true;
#else
  return plain;
#endif
}

void ImageOpenJPG(const std::string& fileName, imageData*& list) {
  utilArrayByte file;
  if (!DataFileReadWhole(fileName, file)) return;
  if (!list) ImageAdd(list);
  jpgDecoder decoder(file, list);
  decoder.run();
}
