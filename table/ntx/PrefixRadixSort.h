#pragma once
// PrefixRadixSort: puts items with a TNTXKeyPrefix member `prefix` in the
// prefixes' order (ascending, or descending), stably: items of equal
// prefixes keep the order they came in. A least-significant-digit radix
// sort over the prefix's sixteen bytes, one byte a pass; the bytes every
// item shares are skipped (keys share long prefixes, and short keys end in
// zeros), so a pass is made only for the bytes that tell items apart.
// SortEqualPrefixes then orders the items the prefixes do not tell apart.
// Memory: scratch grows to items' size; the byte counts are on the stack.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "table/ntx/NTXKeyOrder.h"

namespace kvr {

namespace prefix_radix {

constexpr int kDigits = 16;  // bytes of a prefix, least significant first

inline uint8_t Digit(const TNTXKeyPrefix& prefix, int digit, bool descending) {
  const uint64_t word = digit < 8 ? prefix.low : prefix.high;
  const uint8_t byte = uint8_t(word >> (8 * (digit % 8)));
  return descending ? uint8_t(~byte) : byte;
}

}  // namespace prefix_radix

template <typename TItem>
void PrefixRadixSort(std::vector<TItem>& items, std::vector<TItem>& scratch, bool descending) {
  using namespace prefix_radix;
  const size_t n = items.size();
  if (n < 2) return;
  std::array<std::array<uint32_t, 256>, kDigits> counts{};
  for (const TItem& item : items)
    for (int d = 0; d < kDigits; ++d) ++counts[d][Digit(item.prefix, d, descending)];
  scratch.resize(n);
  std::vector<TItem>* from = &items;
  std::vector<TItem>* to = &scratch;
  for (int d = 0; d < kDigits; ++d) {
    std::array<uint32_t, 256>& count = counts[d];
    if (count[Digit(from->front().prefix, d, descending)] == n) continue;  // a byte all share
    uint32_t start = 0;
    for (uint32_t& c : count) {
      const uint32_t here = c;
      c = start;
      start += here;
    }
    for (const TItem& item : *from) (*to)[count[Digit(item.prefix, d, descending)]++] = item;
    std::swap(from, to);
  }
  if (from != &items) items.swap(scratch);
}

// Puts each stretch of items of equal prefixes in the order before gives.
template <typename TItem, typename TBefore>
void SortEqualPrefixes(std::vector<TItem>& items, TBefore before) {
  auto begin = items.begin();
  while (begin != items.end()) {
    auto end = begin + 1;
    while (end != items.end() && end->prefix == begin->prefix) ++end;
    if (end - begin > 1) std::sort(begin, end, before);
    begin = end;
  }
}

}  // namespace kvr
