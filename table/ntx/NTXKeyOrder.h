#pragma once
// The order of NTX keys: a (the new or searched key) against b (the stored
// key) over at most length bytes, as NUL-terminated byte strings: the bytes
// are compared as unsigned values and the comparison stops after a NUL byte
// in b. The result is the difference of the first unequal bytes (0 when none
// differ), negated for a descending index.
#include <bit>
#include <cstdint>

#include "platform/FieldWords.h"

namespace kvr {

inline int CompareNTXKeys(const uint8_t* a, const uint8_t* b, int length, bool descending) {
  int i = 0;
  // Keys share long prefixes: eight bytes are taken at once. Read as a
  // little-endian number, the lowest set bit of a mask names the first
  // byte in memory order; of the zero bytes of b only the first counts,
  // which is the one FirstZeroByte flags for sure.
  for (; i + 8 <= length; i += 8) {
    const uint64_t x = ReadLE64(a + i), y = ReadLE64(b + i);
    const uint64_t differ = x ^ y, zero = words::FirstZeroByte(y);
    if ((differ | zero) == 0) continue;
    const int at = std::countr_zero(differ | zero) / 8;
    if (a[i + at] == b[i + at]) return 0;  // b ends here: a NUL in both
    const int d = int(a[i + at]) - int(b[i + at]);
    return descending ? -d : d;
  }
  for (; i < length; ++i) {
    const int d = int(a[i]) - int(b[i]);
    if (d != 0) return descending ? -d : d;
    if (b[i] == 0) break;
  }
  return 0;
}

// The first sixteen bytes of a key of length bytes as two numbers in the
// order CompareNTXKeys gives keys (ascending): big-endian, the bytes after
// the first NUL taken as zeros, as are the bytes past length. Keys whose
// prefixes differ are in the prefixes' order; equal prefixes tell nothing
// unless the keys are no longer than sixteen bytes, and the keys are then
// compared in full.
struct TNTXKeyPrefix {
  uint64_t high = 0, low = 0;
  auto operator<=>(const TNTXKeyPrefix&) const = default;
};

// Eight bytes of a key from at on; ended tells whether a NUL came before
// them, and is set when one comes among them.
inline uint64_t NTXKeyWord(const uint8_t* key, int length, int at, bool& ended) {
  if (ended || at >= length) return 0;
  uint64_t w = 0;
  if (length - at >= 8) {
    w = ReadLE64(key + at);
  } else {
    for (int i = at; i < length; ++i) w |= uint64_t(key[i]) << (8 * (i - at));
  }
  if (const uint64_t zero = words::FirstZeroByte(w)) {
    const int bytes = std::countr_zero(zero) / 8;
    w = bytes == 0 ? 0 : w & (~uint64_t(0) >> (64 - 8 * bytes));
    ended = true;
  }
  return __builtin_bswap64(w);
}

inline TNTXKeyPrefix NTXKeyPrefix(const uint8_t* key, int length) {
  bool ended = false;
  const uint64_t high = NTXKeyWord(key, length, 0, ended);
  return {high, NTXKeyWord(key, length, 8, ended)};
}

}  // namespace kvr
