#pragma once
// The usual layout of a number field read from its last sixteen bytes at
// once: right-aligned, that is blanks, an optional '-' right before the
// digits, the integer digits, and for a field with decimals a '.' followed
// by exactly that many digits (e.g. "  -1234.50" in N(10,2), "   42" in
// N(5)). The sixteen bytes, the window, come in one SSE2 register (byte i
// is the window's byte i), with blanks in place of bytes before the field.
//
// Every such text has at most 15 digits here, so its sign and digits give
// the value the full text rules give: an exact integer, or an exact
// mantissa over an exact power of ten (one correctly rounded division).
// Any other text is refused and left to those rules.
#include <emmintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/FieldWords.h"

namespace kvr::window {

// The sign and digits of a number in the usual layout.
struct TWindowNumber {
  uint64_t mantissa = 0;  // the digits, the point dropped
  size_t digits = 0;
  bool negative = false;
};

// The bytes of a word below byte `count` (0..7), and from it up.
constexpr uint64_t BytesBelow(size_t count) { return (uint64_t{1} << (8 * count)) - 1; }
constexpr uint64_t BytesFrom(size_t count) { return ~BytesBelow(count); }

// A window with 0xFF in the bytes from..to-1 and 0 elsewhere.
constexpr std::array<uint8_t, 16> ByteRange(size_t from, size_t to) {
  std::array<uint8_t, 16> bytes{};
  for (size_t i = from; i < to; ++i) bytes[i] = 0xFF;
  return bytes;
}

inline __m128i Load(const std::array<uint8_t, 16>& bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data()));
}

// The window with its point (at byte 15 - Fraction) dropped: the bytes below
// it move up one and a blank takes byte 0.
template <size_t Fraction>
[[gnu::always_inline]] inline __m128i DropPoint(__m128i window) {
  static constexpr size_t kPoint = 15 - Fraction;
  static constexpr auto kBelow = ByteRange(0, kPoint), kAbove = ByteRange(kPoint + 1, 16);
  const __m128i below = _mm_and_si128(window, Load(kBelow));
  const __m128i above = _mm_and_si128(window, Load(kAbove));
  return _mm_or_si128(_mm_or_si128(_mm_slli_si128(below, 1), above), _mm_cvtsi32_si128(' '));
}

// The number that sixteen digit bytes write (byte 0 the most significant):
// digits combined in pairs, fours and eights by multiply-adds on 16-bit
// lanes, then the two eights.
[[gnu::always_inline]] inline uint64_t SixteenDigits(__m128i digits) {
  const __m128i values = _mm_sub_epi8(digits, _mm_set1_epi8('0'));
  const __m128i zero = _mm_setzero_si128();
  const __m128i tens = _mm_set1_epi32(10 | 1 << 16);
  const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(values, zero), tens),
                                        _mm_madd_epi16(_mm_unpackhi_epi8(values, zero), tens));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(100 | 1 << 16));
  const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(10000 | 1 << 16));
  const auto both = static_cast<uint64_t>(_mm_cvtsi128_si64(eights));
  return (both & 0xFFFFFFFF) * 100000000 + (both >> 32);
}

// Reads a window of a field with Fraction decimals (0..7) in the usual
// layout. With decimals, the '.' is dropped and a blank taken in below, so
// the digits must be the last n bytes (Fraction <= n <= 15); without, byte 0
// must lie before the field (a blank) for the same bound. At least one digit.
// A narrow window (the field has at most eight bytes) has its digits in its
// last eight bytes.
template <size_t Fraction>
[[gnu::always_inline]] inline bool ReadNumberWindow(__m128i window, bool narrow,
                                                   TWindowNumber& number) {
  static_assert(Fraction <= 7);
  if constexpr (Fraction > 0) {
    constexpr int kPoint = 15 - static_cast<int>(Fraction);
    const int pair = _mm_extract_epi16(window, kPoint / 2);
    if (static_cast<char>(pair >> (8 * (kPoint % 2))) != '.') return false;
    window = DropPoint<Fraction>(window);
  }
  const __m128i zeros = _mm_set1_epi8('0');
  const __m128i values = _mm_sub_epi8(window, zeros);
  const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
  const auto digitBytes = static_cast<unsigned>(_mm_movemask_epi8(isDigit));
  const auto blankBytes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(window, _mm_set1_epi8(' '))));
  const auto minusBytes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(window, _mm_set1_epi8('-'))));
  // The digits run from the last byte that is none to the end; byte 0 is
  // never one. Every byte before that one is a blank, and it a blank or '-'.
  const int last = 31 - __builtin_clz(~digitBytes & 0xFFFF);
  const unsigned upToLast = (2u << last) - 1, sign = minusBytes & (1u << last);
  if (((blankBytes | sign) & upToLast) != upToLast) return false;
  number.digits = static_cast<size_t>(15 - last);
  number.negative = sign != 0;
  // Blanks and the sign, all below '0', read as zeros.
  const __m128i digits = _mm_max_epu8(window, zeros);
  number.mantissa = narrow ? words::EightDigits(static_cast<uint64_t>(
                                 _mm_cvtsi128_si64(_mm_unpackhi_epi64(digits, digits))))
                           : SixteenDigits(digits);
  return number.digits >= (Fraction > 0 ? Fraction : 1);
}

}  // namespace kvr::window
