#pragma once
// Field bytes eight at a time: fields are short, and a library search
// (memchr, string_view's finds) or a loop over single bytes costs more per
// field than a few tests on 64-bit words.
//
// A word is eight bytes read as a little-endian number whatever the host's
// order: the byte at offset i is bits 8i..8i+7, so the first byte of a text
// is the lowest byte of its word. Byte masks hold 0xFF in the bytes they
// flag and 0 elsewhere.
#include <cstdint>

#include "platform/ByteOrder.h"

namespace kvr::words {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = kOnes * 0x80;
constexpr uint64_t kBlanks = kOnes * ' ';
constexpr uint64_t kZeroDigits = kOnes * '0';

inline uint64_t Word(const char* p) { return ReadLE64(p); }
inline uint32_t HalfWord(const char* p) { return ReadLE32(p); }

// Bit 7 set in the bytes of w that are not 0; exact in every byte (no
// borrow runs from one byte into the next).
constexpr uint64_t NonZeroBytes(uint64_t w) {
  return (((w & ~kHighBits) + ~kHighBits) | w) & kHighBits;
}

// Bit 7 set in the lowest byte of w that is 0 (bytes above it may be set
// too); 0 when no byte is 0.
constexpr uint64_t FirstZeroByte(uint64_t w) { return (w - kOnes) & ~w & kHighBits; }

// 0xFF in the bytes of w that are not the digits '0'..'9'. A digit is a
// byte 0x30..0x39: high nibble 3, and low nibble plus 6 still below 16. The
// addition carries out of a byte only from bytes 0xFA..0xFF; the carry can
// make the next byte fail the test, never pass it, so a byte may be flagged
// wrongly only next to a byte that is no digit.
constexpr uint64_t NonDigitBytes(uint64_t w) {
  const uint64_t highNibble = (w & kOnes * 0xF0) ^ kOnes * 0x30;
  const uint64_t lowNibble = ((w + kOnes * 0x06) & kOnes * 0xF0) ^ kOnes * 0x30;
  return (NonZeroBytes(highNibble | lowNibble) >> 7) * 0xFF;
}

// Whether all eight bytes of w are digits: the test above without marking
// the bytes. A carry out of a byte comes only from a byte that is no digit,
// which fails the test whatever the carry does to the byte after it.
constexpr bool AllDigits(uint64_t w) {
  constexpr uint64_t kHighNibbles = kOnes * 0xF0;
  return ((w & kHighNibbles) | ((w + kOnes * 0x06) & kHighNibbles) >> 4) == kOnes * 0x33;
}

// The number written by eight digit bytes, the first the most significant:
// digits paired (byte 2k holds 10 d[2k] + d[2k+1]), then the pairs combined
// in two multiplications whose upper halves sum the four parts.
constexpr uint64_t EightDigits(uint64_t w) {
  w -= kZeroDigits;
  w = w * 10 + (w >> 8);
  constexpr uint64_t kPairs = 0x000000FF000000FFULL;
  return ((w & kPairs) * (100 + (1000000ULL << 32)) +
          ((w >> 16) & kPairs) * (1 + (10000ULL << 32))) >> 32;
}

}  // namespace kvr::words
