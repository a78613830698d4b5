#pragma once
// The order of NTX keys: a (the new or searched key) against b (the stored
// key) over at most length bytes, as NUL-terminated byte strings: the bytes
// are compared as unsigned values and the comparison stops after a NUL byte
// in b. The result is the difference of the first unequal bytes (0 when none
// differ), negated for a descending index.
#include <cstdint>

namespace kvr {

inline int CompareNTXKeys(const uint8_t* a, const uint8_t* b, int length, bool descending) {
  for (int i = 0; i < length; ++i) {
    const int d = int(a[i]) - int(b[i]);
    if (d != 0) return descending ? -d : d;
    if (b[i] == 0) break;
  }
  return 0;
}

}  // namespace kvr
