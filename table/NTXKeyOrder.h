#pragma once
// The order of NTX keys: a (the new or searched key) against b (the stored
// key) over at most length bytes, as NUL-terminated byte strings: the bytes
// are compared as unsigned values and the comparison stops after a NUL byte
// in b. The result is the difference of the first unequal bytes (0 when none
// differ), negated for a descending index.
#include <cstdint>
#include <cstring>

namespace kvr {

// Whether any of the eight bytes of v is 0.
inline bool HasZeroByte(uint64_t v) {
  return ((v - 0x0101010101010101ULL) & ~v & 0x8080808080808080ULL) != 0;
}

inline int CompareNTXKeys(const uint8_t* a, const uint8_t* b, int length, bool descending) {
  int i = 0;
  // Keys share long prefixes: eight equal bytes without a NUL in b are
  // passed at once; the bytes of the first other group are compared singly.
  for (; i + 8 <= length; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y || HasZeroByte(y)) break;
  }
  for (; i < length; ++i) {
    const int d = int(a[i]) - int(b[i]);
    if (d != 0) return descending ? -d : d;
    if (b[i] == 0) break;
  }
  return 0;
}

}  // namespace kvr
