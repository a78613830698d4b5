#pragma once
// The usual layout of a number field read from its last sixteen bytes at
// once: right-aligned, that is blanks, an optional '-' right before the
// digits, the integer digits, and for a field with decimals a '.' followed
// by exactly that many digits (e.g. "  -1234.50" in N(10,2), "   42" in
// N(5)). The sixteen bytes come as two words (FieldWords.h), low holding the
// first eight, with blanks in place of bytes before the field.
//
// Every such text has at most 15 digits here, so its sign and digits give
// the value the full text rules give: an exact integer, or an exact
// mantissa over an exact power of ten (one correctly rounded division).
// Any other text is refused and left to those rules.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "table/FieldWords.h"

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

// Reads the word of a number that holds its first digit: blanks, an
// optional '-' right before the digits, and digits to its end (nonDigits =
// NonDigitBytes(w), not 0). False for any other bytes.
[[gnu::always_inline]] inline bool LeadingDigits(uint64_t w, uint64_t nonDigits,
                                                TWindowNumber& number) {
  const int count = std::countl_zero(nonDigits) / 8;  // below 8
  const uint64_t before = ~uint64_t{0} >> (8 * count);
  const int signAt = 8 * (7 - count);
  number.negative = static_cast<char>(w >> signAt) == '-';
  uint64_t odd = (w ^ words::kBlanks) & before;
  if (number.negative) odd ^= uint64_t{' ' ^ '-'} << signAt;
  if (odd != 0) return false;
  number.digits = static_cast<size_t>(count);
  number.mantissa = words::EightDigits((w & ~before) | (words::kZeroDigits & before));
  return true;
}

// Reads the last sixteen bytes of a field with Fraction decimals (0..7)
// in the usual layout. With decimals, the '.' is dropped and a blank taken
// in below, so the digits must be the last n bytes (Fraction <= n <= 15);
// without, the lowest byte of low must lie before the field (a blank) for
// the same bound. At least one digit.
template <size_t Fraction>
[[gnu::always_inline]] inline bool ReadNumberWords(uint64_t low, uint64_t high,
                                                  TWindowNumber& number) {
  static_assert(Fraction <= 7);
  if constexpr (Fraction > 0) {
    constexpr size_t point = 7 - Fraction;  // in high
    if (static_cast<char>(high >> (8 * point)) != '.') return false;
    high = (high & BytesFrom(point + 1)) | (high & BytesBelow(point)) << 8 | low >> 56;
    low = low << 8 | ' ';
  }
  // The first digit lies in high unless all of high is digits; low is never
  // all digits (its lowest byte is a blank).
  if (const uint64_t highNonDigits = words::NonDigitBytes(high)) {
    if (low != words::kBlanks || !LeadingDigits(high, highNonDigits, number)) return false;
  } else {
    if (!LeadingDigits(low, words::NonDigitBytes(low), number)) return false;
    number.mantissa = number.mantissa * 100000000 + words::EightDigits(high);
    number.digits += 8;
  }
  return number.digits >= (Fraction > 0 ? Fraction : 1);
}

}  // namespace kvr::window
