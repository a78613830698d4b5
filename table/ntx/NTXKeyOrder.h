#pragma once
// The order of NTX keys: a (the new or searched key) against b (the stored
// key) over at most length bytes, as NUL-terminated byte strings: the bytes
// are compared as unsigned values and the comparison stops after a NUL byte
// in b. The result is the difference of the first unequal bytes (0 when none
// differ), negated for a descending index.
#include <bit>
#include <cstdint>
#include <cstring>

namespace kvr {

// Bit 7 of byte i of the result is set when byte i of v is 0, for the
// lowest such byte at least (bytes above it may be flagged falsely), which
// is all the comparison asks for.
inline uint64_t ZeroBytes(uint64_t v) { return (v - 0x0101010101010101ULL) & ~v & 0x8080808080808080ULL; }

inline int CompareNTXKeys(const uint8_t* a, const uint8_t* b, int length, bool descending) {
  int i = 0;
  // Keys share long prefixes: eight bytes are taken at once. Read as a
  // little-endian number, the lowest set bit of a mask names the first
  // byte in memory order.
  for (; i + 8 <= length; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if constexpr (std::endian::native != std::endian::little) {
      x = __builtin_bswap64(x);
      y = __builtin_bswap64(y);
    }
    const uint64_t differ = x ^ y, zero = ZeroBytes(y);
    if ((differ | zero) == 0) continue;
    const int at = __builtin_ctzll(differ | zero) / 8;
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

}  // namespace kvr
